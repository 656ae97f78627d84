/*
 * A modal editor for the department tree. It copies the navigation pane's tree into a widget of
 * its own. Each of the five buttons runs one member that checks its input and sends one command
 * built by departmentPacket. Only after the server accepts does that member change the dialog's
 * tree and, matched by id, the main tree, and then announce organizationChanged on the bus. Adds
 * share addDepartment, while renames and head changes share changeText.
 */
#include "client/admin/organization_setup_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/core/context.h"
#include "client/core/field_check.h"
#include "client/shell/form_message.h"
#include "client/shell/registry.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace {

// Trimmed, so leading and trailing spaces never reach the server or either tree.
std::string textOf(const QLineEdit* e) { return core::Trim(e->text().toStdString()); }

// All department commands share this header; status carries the department the command acts on,
// which is the parent for an add.
net::NetPacket departmentPacket(uint16_t op, int32_t id) {
    net::NetPacket p(0x33, op);
    p.selector = 7;
    p.status = id;
    return p;
}

} // namespace

OrganizationSetupDialog::OrganizationSetupDialog(OrganizationTreeWidget* mainTree, QWidget* parent)
    : QDialog(parent), m_main(mainTree), m_tree(new OrganizationTreeWidget(this)), m_sibling(new QLineEdit(this)),
      m_child(new QLineEdit(this)), m_selected(new QLineEdit(this)), m_rename(new QLineEdit(this)),
      m_head(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("设置组织架构"));
    resize(560, 460);
    // The copy starts at the main tree's first root; with no main tree the dialog starts with an
    // empty tree.
    if (m_main) core::CopyTree(*m_main, m_main->firstRoot(), *m_tree, nullptr);
    m_tree->expandAll();
    m_selected->setReadOnly(true);

    auto* grid = new QGridLayout;
    // Each box says what it holds: five bare boxes beside five buttons left users guessing.
    auto addRow = [&](int row, const char* label, const char* caption, QLineEdit* edit,
                      bool (OrganizationSetupDialog::*action)()) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(edit);
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(caption));
        // The member pointer lets one lambda serve all five buttons; the bool result is dropped
        // here and matters only to direct callers.
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(b, row, 2);
    };
    addRow(0, "同级部门名称", "增加同级部门", m_sibling, &OrganizationSetupDialog::addSibling);
    addRow(1, "下级部门名称", "增加下级部门", m_child, &OrganizationSetupDialog::addChild);
    addRow(2, "选中的部门", "删除部门", m_selected, &OrganizationSetupDialog::deleteDepartment);
    addRow(3, "部门新名称", "修改部门名称", m_rename, &OrganizationSetupDialog::renameDepartment);
    addRow(4, "负责人姓名", "修改部门负责人", m_head, &OrganizationSetupDialog::setHead);
    grid->setRowStretch(5, 1);
    // Only an Ok answer confirms; any other answer keeps the department.
    confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("信息提示"), question, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };

    auto* body = new QHBoxLayout;
    body->addWidget(m_tree, 1);
    body->addLayout(grid);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(body, 1);
    shell::addMessageLine(this);
    shell::markField(m_rename, QStringLiteral("部门新名称"));
    shell::markField(m_head, QStringLiteral("负责人姓名"));
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &OrganizationSetupDialog::showSelected);
}

void OrganizationSetupDialog::showSelected() {
    core::TreeItem sel = m_tree->selectedNode();
    m_selected->setText(sel ? QString::fromStdString(core::SelectedDepartmentName(m_tree->itemText(sel))) : QString());
}

void OrganizationSetupDialog::changed() { emit shell::Bus::instance().organizationChanged(); }

bool OrganizationSetupDialog::addSibling() { return addDepartment(false); }
bool OrganizationSetupDialog::addChild() { return addDepartment(true); }

bool OrganizationSetupDialog::addDepartment(bool child) {
    auto& ctx = core::clientContext();
    core::TreeItem sel = m_tree->selectedNode();
    // The plan yields the parent node, its id and the top-level id. The sibling plan also weighs
    // the user's level, and a refused plan carries its own message and level for the output pane.
    core::AddPlan plan = child ? core::PlanAddChild(*m_tree, sel) : core::PlanAddSibling(*m_tree, sel, ctx.level);
    if (!plan.ok) {
        admin::output(plan.level, plan.message);
        return false;
    }
    QLineEdit* edit = child ? m_child : m_sibling;
    const std::string name = textOf(edit);
    if (!core::CheckFieldText("部门名", 40, name, admin::outputSink())) {
        // Both add boxes check the same label: the one whose button was pressed is at fault.
        shell::focusField(edit);
        return false;
    }

    net::NetPacket p = departmentPacket(0x01, plan.parentId);
    p.length = static_cast<uint32_t>(plan.topId); // this request carries the top-level id here
    net::putField(p.payload, sizeof p.payload, net::toGbk(name));
    // newId is the server's id for the new department; a negative result means the command failed
    // and neither tree is touched.
    int newId = net::SendCommand(ctx.conn, p, child ? "添加下级部门 " : "添加同级部门 ", true);
    if (newId < 0) return false;

    const std::string text = core::NewDepartmentText(name);
    // A null plan.parent makes the new item a top-level row.
    core::TreeItem added = m_tree->appendItem(plan.parent, text, newId);
    if (plan.parent) m_tree->itemOf(plan.parent)->setExpanded(true);
    m_tree->selectNode(added);
    if (m_main) {
        // The two trees hold separate items, so the main tree's parent is looked up by id; a
        // parentId of 0 appends at its top level.
        core::TreeItem mainParent = plan.parentId ? core::FindById(*m_main, m_main->firstRoot(), plan.parentId) : nullptr;
        m_main->appendItem(mainParent, text, newId);
        if (mainParent) m_main->itemOf(mainParent)->setExpanded(true);
    }
    changed();
    return true;
}

bool OrganizationSetupDialog::deleteDepartment() {
    core::TreeItem sel = m_tree->selectedNode();
    if (!sel) {
        admin::output(net::MsgTip, "删除部门 请选择删除项");
        return false;
    }
    const int32_t id = m_tree->itemId(sel);
    // The name as the user knows it, without the head count the tree shows after it.
    QString name = QString::fromStdString(core::SelectedDepartmentName(m_tree->itemText(sel)));
    name.remove(QRegularExpression(QStringLiteral("\\(\\d+\\)$")));
    // Any child widens the question so the user knows the lower departments are named in the
    // deletion.
    const bool hasChildren = m_tree->firstChild(sel) != nullptr;
    if (!confirm(QStringLiteral("确定删除部门：") + name +
                 (hasChildren ? QStringLiteral(" 及其全部下级部门") : QString()) + QStringLiteral("?")))
        return false;
    net::NetPacket p = departmentPacket(0x02, id);
    if (net::SendCommand(core::clientContext().conn, p, "删除部门 ", true) < 0) return false;
    // The next selection is worked out before removeItem deletes sel; deleting a QTreeWidgetItem
    // also deletes its children.
    const core::TreeItem next = core::SelectionAfterRemoval(*m_tree, sel);
    m_tree->removeItem(sel);
    if (next) m_tree->selectNode(next);
    if (m_main)
        if (core::TreeItem m = core::FindById(*m_main, m_main->firstRoot(), id)) m_main->removeItem(m);
    changed();
    return true;
}

bool OrganizationSetupDialog::renameDepartment() {
    core::TreeItem sel = m_tree->selectedNode();
    if (!sel) {
        admin::output(net::MsgTip, "修改部门名称 请选择修改项");
        return false;
    }
    const std::string name = textOf(m_rename);
    if (!core::CheckFieldText("部门新名称", 40, name, admin::outputSink())) return false;
    if (!changeText(sel, 0x03, "修改部门名称 ", name, core::RenamedDepartmentText)) return false;
    // The selection did not change, so itemSelectionChanged will not fire; the read-only box is
    // refreshed by hand to show the new name.
    showSelected();
    return true;
}

bool OrganizationSetupDialog::setHead() {
    const std::string head = textOf(m_head);
    // The name is checked before the selection here, with a limit of 19 rather than the 40 used
    // for department names.
    if (!core::CheckFieldText("负责人姓名", 19, head, admin::outputSink())) return false;
    core::TreeItem sel = m_tree->selectedNode();
    if (!sel) {
        admin::output(net::MsgTip, "设置部门负责人 请选择部门");
        return false;
    }
    return changeText(sel, 0x05, "设置部门负责人 ", head, core::HeadDepartmentText);
}

// The rule is applied to each tree's own current text rather than copying the dialog's result, so
// each tree derives its new text from what it shows.
bool OrganizationSetupDialog::changeText(core::TreeItem sel, uint16_t op, const char* opName, const std::string& arg,
                                std::string (*rule)(std::string_view, std::string_view)) {
    const int32_t id = m_tree->itemId(sel);
    net::NetPacket p = departmentPacket(op, id);
    p.setPayloadText(arg);
    if (net::SendCommand(core::clientContext().conn, p, opName, true) < 0) return false;
    m_tree->setItemText(sel, rule(m_tree->itemText(sel), arg));
    if (m_main)
        if (core::TreeItem m = core::FindById(*m_main, m_main->firstRoot(), id))
            m_main->setItemText(m, rule(m_main->itemText(m), arg));
    changed();
    return true;
}

void OpenOrganizationEditor(QWidget* frame) {
    // Level 0 users get a tip in the output pane and no dialog.
    if (core::clientContext().level < 1) {
        admin::output(net::MsgTip, "设置组织架构 需要管理员 或 超级管理员权限");
        return;
    }
    // The dialog lives on the stack and is destroyed when exec returns; the main tree, possibly
    // null, is kept in step while it runs.
    OrganizationSetupDialog dlg(mainOrganizationTree(), frame);
    dlg.exec();
}
