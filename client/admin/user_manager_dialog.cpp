/*
 * A dialog for managing users and their rights. open fetches the user list and the four rights
 * trees: functions, home panels and reports come from the server, and departments are copied from
 * the main organization tree. It then sets the buttons for the login level. Choosing a row loads
 * that user's checks into all four trees, unless the row is the logged-in user's own, and then
 * lets SelectUser decide whether checking is allowed. Each command sends one packet built from the
 * fields and the selected row's item data, and changes the grid or a tree only when the server
 * accepts. m_lastRow is the shared selection that every command reads.
 */
#include "client/admin/user_manager_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/app/wait_cursor.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/field_check.h"
#include "client/core/organization_tree.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"

namespace {

using core::RightsTree;

// The operation name put in front of the tips from selectAll and clickNode.
const std::string kRights = "权限管理 ";

// Sends parse and field-check messages to the client's output at the level they carry.
net::MessageSink sink() {
    return [](int level, const std::string& text) { core::clientContext().OutputMessage(level, text); };
}
void tip(const std::string& text) { core::clientContext().OutputMessage(net::MsgTip, text); }

// Gives each tree its change opcode; clickNode uses all four. The trailing 0 is reached only for a
// value outside the enum.
uint16_t changeOp(RightsTree t) {
    switch (t) {
    case RightsTree::Functions: return 0x09;
    case RightsTree::Departments: return 0x0A;
    case RightsTree::Home: return 0x10;
    case RightsTree::Reports: return 0x12;
    }
    return 0;
}

// The operation name shown for a node change; the functions and departments trees share the
// general one.
const char* changeName(RightsTree t) {
    switch (t) {
    case RightsTree::Home: return "首页功能权限管理 ";
    case RightsTree::Reports: return "报表功能权限管理 ";
    default: return "权限管理 ";
    }
}

// RequestTreeRows / RequestTreeChecks: a chain into a tree.
int requestTreeRows(net::NetPacket& p, const char* opName, OrganizationTreeWidget* tree) {
    // Each chunk of the reply is appended as rows to the given tree; the result is ReceiveChain's
    // status, which open requires to be 1.
    return net::ReceiveChain(opName, core::clientContext().conn, p,
                             [&](std::span<const char> b) { core::AppendDepartmentRows(*tree, b); });
}
int requestTreeChecks(net::NetPacket& p, const char* opName, OrganizationTreeWidget* tree) {
    // Each chunk sets checks on nodes already in the tree, so the tree must hold its rows before
    // this runs.
    return net::ReceiveChain(opName, core::clientContext().conn, p,
                             [&](std::span<const char> b) { core::ApplyTreeChecks(*tree, b, sink()); });
}
bool sent(net::NetPacket& p) { return net::SendPacket(core::clientContext().conn, p); }

} // namespace

UserManagerDialog::UserManagerDialog(QWidget* parent)
    : QDialog(parent), m_users(new EditableGrid(this)), m_id(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("用户管理"));
    resize(900, 600);
    m_password->setEchoMode(QLineEdit::Password);
    m_users->SetFullRowSelect(true);
    m_users->SetRowNumber(true);
    m_users->InsertColumn(0, QStringLiteral("用户名"), core::AlignLeft, 150);
    m_users->InsertColumn(1, QStringLiteral("管理员"), core::AlignCenter, 60);
    m_users->InsertColumn(2, QStringLiteral("员工ID"), core::AlignRight, 60);
    // The list's stars chose nothing here: every command works on the selected user.
    m_users->SetCheckBoxes(false);
    m_users->setFixedWidth(320);

    // The tab order must follow RightsTree, because tree(kind) indexes m_trees by the enum value
    // and the loop casts i back to it.
    const char* titles[] = {"功能权限", "部门权限", "首页统计\\提醒", "报表权限"};
    for (int i = 0; i < 4; ++i) {
        m_trees[i] = new OrganizationTreeWidget(m_tabs);
        m_trees[i]->setShowChecks(true);
        m_trees[i]->setItemHeight(16);
        m_tabs->addTab(m_trees[i], QString::fromUtf8(titles[i]));
        const auto kind = static_cast<RightsTree>(i);
        // After the revert, clickNode sets the new state itself only when the server accepts, so a
        // refused change leaves the check where it was.
        connect(m_trees[i], &OrganizationTreeWidget::checkToggled, this, [this, kind](QTreeWidgetItem* it, bool on) {
            // The control has toggled already; clickNode judges from the state before the click.
            tree(kind)->setChecked(it, !on);
            clickNode(kind, it);
        });
        // A refused click changes nothing, but clickNode still runs so it can give its tip.
        connect(m_trees[i], &OrganizationTreeWidget::checkRefused, this, [this, kind](QTreeWidgetItem* it) { clickNode(kind, it); });
    }

    // Each button's object name is its caption, so button() and applyButtons find it by the same
    // text.
    auto button = [this](const char* caption, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(caption));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("ID号*"), this), 0, 0);
    fields->addWidget(m_id, 0, 1);
    QPushButton* chooseEmployeeButton = button("选择员工", [this] { chooseEmployee(); });
    chooseEmployeeButton->setAutoDefault(false); // Enter in a field opens no chooser
    fields->addWidget(chooseEmployeeButton, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("用户名*"), this), 1, 0);
    fields->addWidget(m_name, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码*"), this), 2, 0);
    fields->addWidget(m_password, 2, 1);

    auto* userButtons = new QGridLayout;
    userButtons->addWidget(button("添加用户", [this] { addUser(); }), 0, 0);
    userButtons->addWidget(button("删除用户", [this] { deleteUser(); }), 0, 1);
    userButtons->addWidget(button("修改用户名密码", [this] { renameUser(); }), 0, 2);
    userButtons->addWidget(button("设置管理员", [this] { setAdministrator(true); }), 1, 0);
    userButtons->addWidget(button("取消管理员", [this] { setAdministrator(false); }), 1, 1);

    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(button("全选功能权限", [this] { selectAll(RightsTree::Functions, true); }));
    treeButtons->addWidget(button("反选功能权限", [this] { selectAll(RightsTree::Functions, false); }));
    treeButtons->addWidget(button("功能 展开\\收宿", [this] { toggleExpansion(RightsTree::Functions); }));
    treeButtons->addWidget(button("全选部门权限", [this] { selectAll(RightsTree::Departments, true); }));
    treeButtons->addWidget(button("反选部门权限", [this] { selectAll(RightsTree::Departments, false); }));
    treeButtons->addWidget(button("部门 展开\\收宿", [this] { toggleExpansion(RightsTree::Departments); }));

    auto* left = new QVBoxLayout;
    left->addWidget(m_users, 1);
    left->addLayout(fields);
    left->addLayout(userButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(m_tabs, 1);
    right->addLayout(treeButtons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);

    // Follows the current row rather than mouse clicks, so moving with the keyboard also loads the
    // user.
    connect(m_users->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid()) selectUser(cur.row());
    });

    confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("信息提示"), question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    // Only the id and name lists are read, even after a cancel; chooseEmployee treats empty ids as
    // cancelled.
    chooser = [this]() -> std::pair<QString, QString> {
        EmployeeChooserDialog dlg(this);
        dlg.exec();
        return {dlg.chosenIds(), dlg.chosenNames()};
    };
    shell::addMessageLine(this);
}

// Looks the button up by object name; the result is null when no button has that caption.
QPushButton* UserManagerDialog::button(const QString& caption) const { return findChild<QPushButton*>(caption); }

void UserManagerDialog::applyButtons() {
    // The four select buttons follow one flag. Rename and the two expand buttons have no entry
    // here and are never disabled.
    const std::pair<const char*, bool> states[] = {
        {"选择员工", m_buttons.chooseEmployee}, {"添加用户", m_buttons.addUser},
        {"删除用户", m_buttons.deleteUser},     {"设置管理员", m_buttons.setAdmin},
        {"取消管理员", m_buttons.unsetAdmin},   {"全选功能权限", m_buttons.selectButtons},
        {"反选功能权限", m_buttons.selectButtons}, {"全选部门权限", m_buttons.selectButtons},
        {"反选部门权限", m_buttons.selectButtons},
    };
    for (const auto& [name, on] : states)
        if (QPushButton* b = button(QString::fromUtf8(name))) b->setEnabled(on);
}

void UserManagerDialog::setChecksActive(bool on) {
    for (OrganizationTreeWidget* t : m_trees) t->setChecksActive(on);
}

// Item data of the last chosen row; callers check that m_lastRow is not negative before calling
// this.
int32_t UserManagerDialog::selectedUserId() const { return m_users->GetItemData(m_lastRow); }

// Compares the row's item data with the logged-in user's id.
bool UserManagerDialog::ownRow(int row) const { return m_users->GetItemData(row) == core::clientContext().userId; }

void UserManagerDialog::open() {
    WaitCursor wait;
    auto& ctx = core::clientContext();
    m_users->DeleteAllItems();
    net::NetPacket users(0x1B, 0x0D);
    if (!sent(users)) return;
    // Rows arrive in chunks. A status of 0 from the chain stops opening, with the grid filled only
    // as far as it got.
    if (net::ReceiveChain("获取用户信息 ", ctx.conn, users, [&](std::span<const char> b) {
            m_users->AppendRows(b.data(), b.size(), true);
        }) == 0)
        return;

    // All four trees are emptied before any is refilled, so opening again never doubles their
    // rows.
    for (OrganizationTreeWidget* t : m_trees) t->removeAll();
    net::NetPacket fns(0x1B, 0x07);
    // Any result other than 1 stops here, which leaves the later trees empty and the buttons
    // unapplied.
    if (!sent(fns) || requestTreeRows(fns, "被始化模块功能权限 ", tree(RightsTree::Functions)) != 1) return;
    // Department rights reuse the main window's organization tree instead of a request; without
    // that tree the tab stays empty.
    if (OrganizationTreeWidget* org = mainOrganizationTree())
        core::CopyTree(*org, org->firstRoot(), *tree(RightsTree::Departments), nullptr);

    m_buttons = core::ButtonsAtOpening(ctx.level);
    applyButtons();

    net::NetPacket home(0x1B, 0x0E);
    if (!sent(home) || requestTreeRows(home, "被始化首页功能权限 ", tree(RightsTree::Home)) != 1) return;
    net::NetPacket reports(0x1B, 0x13);
    if (!sent(reports) || requestTreeRows(reports, "被始化报表权限 ", tree(RightsTree::Reports)) != 1) return;
    // Checking stays refused until a user row is chosen and SelectUser allows it.
    setChecksActive(false);
}

void UserManagerDialog::selectUser(int row) {
    // Choosing the row that is already chosen does nothing, so the trees are not reloaded.
    if (row < 0 || row >= m_users->GetItemCount() || row == m_lastRow) return;
    m_lastRow = row;
    const int32_t id = m_users->GetItemData(row);
    // The box takes an employee id when adding, so it shows the employee's id, not the user's.
    m_id->setText(m_users->GetItemText(row, 2).trimmed());
    m_name->setText(m_users->GetItemText(row, 0));
    m_password->clear();
    const bool own = ownRow(row);
    // Nothing is fetched for the logged-in user's own row; SelectUser then decides the checking
    // state with own set.
    if (!own) {
        WaitCursor wait;
        struct Load {
            uint16_t op;
            const char* name;
            RightsTree tree;
        };
        const Load loads[] = {{0x05, "获取用户模块权限 ", RightsTree::Functions},
                              {0x06, "获取用户部门权限 ", RightsTree::Departments},
                              {0x0F, "获取用户首页功能权限 ", RightsTree::Home},
                              {0x11, "获取用户报表权限 ", RightsTree::Reports}};
        for (const auto& l : loads) {
            net::NetPacket p(0x1B, l.op);
            // status carries the chosen user's id, and the opcode picks which of the four sets
            // comes back.
            p.status = id;
            // A lost connection stops the rest; after a server error the next set is still asked.
            if (!sent(p) || requestTreeChecks(p, l.name, tree(l.tree)) == 0) return;
        }
    }
    // effect may leave checking as it is; the buttons are applied in either case.
    auto effect = core::SelectUser(core::clientContext().level, own, m_buttons);
    if (effect.changeChecks) setChecksActive(effect.checksActive);
    applyButtons();
    // Repaints the shown tree, whose check marks changed without the item being edited.
    m_tabs->currentWidget()->update();
}

bool UserManagerDialog::addUser() {
    int empId = 0;
    net::NetPacket p(0x1B, 0x01);
    // The three fields are read in this order, and the first bad one ends the call with its own
    // message. The id read here is an employee id.
    if (!core::ReadIntField(empId, m_id->text().toStdString(), "用户ID", sink())) return false;
    if (!core::ReadShortField(m_name->text().toStdString(), p.text1, "用户名", sink())) return false;
    if (!core::ReadShortField(m_password->text().toStdString(), p.text2, "用户密码", sink())) return false;
    p.status = empId;
    // A non-negative status is the new user's id. It becomes the row's item data, so later
    // commands can send it.
    const int status = net::SendCommand(core::clientContext().conn, p, "添加新用户 ", true);
    if (status < 0) return false;
    const int row = m_users->InsertItem(m_users->GetItemCount(), m_name->text().trimmed(), status);
    // Column 1 starts blank, the same as for a non-administrator, and column 2 shows the employee
    // id that was entered.
    m_users->SetItemText(row, 1, QString());
    m_users->SetItemText(row, 2, QString::number(empId));
    return true;
}

bool UserManagerDialog::renameUser() {
    const std::string op = "修改用户名密码 ";
    // The comma expression shows the tip and then returns false.
    if (m_lastRow < 0) return tip(op + " 请选择用户"), false;
    net::NetPacket p(0x1B, 0x03);
    if (!core::ReadShortField(m_name->text().toStdString(), p.text1, op, sink())) return false;
    if (!core::ReadShortField(m_password->text().toStdString(), p.text2, op, sink())) return false;
    p.status = selectedUserId();
    if (net::SendCommand(core::clientContext().conn, p, op, true) < 0) return false;
    // Only the name column changes; the grid never shows the password.
    m_users->SetItemText(m_lastRow, 0, m_name->text().trimmed());
    return true;
}

bool UserManagerDialog::deleteUser() {
    const std::string op = "删除操作用户 ";
    if (m_lastRow < 0) return tip(op + "请选择用户"), false;
    if (!confirm(QStringLiteral("确定删除用户：") + m_users->GetItemText(m_lastRow, 0))) return false;
    net::NetPacket p(0x1B, 0x02);
    p.selector = 1;
    p.status = selectedUserId();
    if (net::SendCommand(core::clientContext().conn, p, op, true) < 0) return false;
    // m_lastRow is reset because the rows below the deleted one move up.
    m_users->DeleteItem(m_lastRow);
    m_lastRow = -1;
    // Nothing of the deleted user stays in the boxes to be added or renamed by mistake.
    m_id->clear();
    m_name->clear();
    m_password->clear();
    return true;
}

bool UserManagerDialog::setAdministrator(bool grant) {
    if (m_lastRow < 0) return tip(std::string(grant ? "给予 " : "取消 ") + "请选择用户"), false;
    const QString name = m_users->GetItemText(m_lastRow, 0);
    const bool isAdmin = m_users->GetItemText(m_lastRow, 1).trimmed() == QStringLiteral("是");
    if (grant == isAdmin) return false; // already as asked: nothing to send
    net::NetPacket p(0x1B, grant ? 0x0B : 0x0C);
    p.status = selectedUserId();
    const std::string op = std::string(grant ? "给予 " : "取消 ") + name.toStdString() + " 管理员权限 ";
    if (net::SendCommand(core::clientContext().conn, p, op, true) < 0) return false;
    m_users->SetItemText(m_lastRow, 1, grant ? QStringLiteral("是") : QString());
    return true;
}

bool UserManagerDialog::selectAll(RightsTree kind, bool on) {
    if (m_lastRow < 0) return tip(kRights + "请选择用户"), false;
    // Changing one's own rights is refused before anything is sent.
    if (ownRow(m_lastRow)) return tip(kRights + "任何用户均不允许设置自己的权限"), false;
    net::NetPacket p(0x1B, kind == RightsTree::Functions ? 0x09 : 0x0A);
    p.status = selectedUserId();
    p.selector = 0;
    p.length = on ? 5 : 4;
    const int status = net::SendCommand(core::clientContext().conn, p, kRights, true);
    // The tree changes only after the server accepts; on a refusal the checks stay as they were.
    if (!core::RightChangeAccepted(kind, status)) return false;
    OrganizationTreeWidget* t = tree(kind);
    // The local tree is updated from its first root so that it matches what the server now holds.
    core::SetSubtreeChecks(*t, t->firstRoot(), on);
    return true;
}

bool UserManagerDialog::clickNode(RightsTree kind, QTreeWidgetItem* item) {
    OrganizationTreeWidget* t = tree(kind);
    if (!item) return false;
    // Only the functions tree shows a tip for a missing user or for refused checks; the other
    // trees fail silently.
    if (m_lastRow < 0) {
        if (kind == RightsTree::Functions) tip(kRights + "请先选择用户");
        return false;
    }
    if (!t->checksActive()) {
        if (kind == RightsTree::Functions) tip(kRights + "无法没置自己的权限");
        return false;
    }
    // before is the state from before the click, because the signal handler reverted the control's
    // own toggle.
    const bool before = t->isChecked(item);
    const bool hasChildren = item->childCount() > 0;
    // The code depends on the old state and on whether the node has children, so a click on a
    // parent may change its whole subtree.
    const int code = core::RightChangeCode(kind, before, hasChildren);
    net::NetPacket p(0x1B, changeOp(kind));
    p.status = selectedUserId();
    // The node id is narrowed to 16 bits to fit the selector field.
    p.selector = static_cast<uint16_t>(t->itemId(item));
    p.length = static_cast<uint32_t>(code);
    const int status = net::SendCommand(core::clientContext().conn, p, changeName(kind), true);
    if (!core::RightChangeAccepted(kind, status)) return false;
    const bool now = core::NewCheckState(before);
    t->setChecked(item, now);
    // When the code covers the subtree, every node from the first child down is set to the same
    // new state.
    if (core::ChangeCoversSubtree(code)) core::SetSubtreeChecks(*t, t->firstChild(item), now);
    return true;
}

void UserManagerDialog::chooseEmployee() {
    auto [ids, names] = chooser();
    if (ids.isEmpty()) return;
    // Only the first entry of each comma-separated list is used; for example, ids "12, 15" put 12
    // in the box.
    m_id->setText(ids.section(',', 0, 0).trimmed());
    m_name->setText(names.section(',', 0, 0).trimmed());
}

void UserManagerDialog::toggleExpansion(RightsTree kind) {
    OrganizationTreeWidget* t = tree(kind);
    // Each top-level item flips on its own, so a mix of open and closed items stays mixed instead
    // of all opening or all closing.
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = t->topLevelItem(i);
        it->setExpanded(!it->isExpanded());
    }
}

// Loads before exec so the dialog is already filled when it appears; the dialog exists only for
// the length of this call.
void OpenUserManager(QWidget* parent) {
    UserManagerDialog dlg(parent);
    dlg.open();
    dlg.exec();
}
