/*
 * Edits shift groups and their member shifts on the server through core calls. Three grids sit
 * side by side: shifts available to add, the groups with their member count, and the members of
 * the group last clicked. Each action clears the output pane, checks selections and input, checks
 * a right, asks confirm before removing anything, calls the server, and only on success updates
 * the grids so they follow the stored data. m_shownGroup records whose members are loaded so that
 * a repeat click does not reload them.
 */
#include "client/attendance/shift_groups_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/attendance/shifts_page.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/shift_form.h"
#include "net/message.h"

namespace {

core::ClientContext& ctx() { return core::clientContext(); }
void tip(const char* text) { ctx().OutputMessage(net::MsgTip, text); }
void clearPane() {
    if (ctx().clearOutput) ctx().clearOutput();
}

// Every grid on this page is set up alike: no check boxes, 22-pixel rows and grid lines; the
// object name lets each be found by name.
EditableGrid* list(QWidget* parent, const char* name) {
    auto* l = new EditableGrid(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->SetCheckBoxes(false);
    l->SetRowHeight(22);
    l->SetGridLines(true);
    return l;
}

} // namespace

ShiftGroupsPage::ShiftGroupsPage(ShiftsPage* shifts, QWidget* parent)
    : QWidget(parent), m_shiftPage(shifts), m_available(list(this, "available")), m_groups(list(this, "groups")),
      m_members(list(this, "members")), m_name(new QLineEdit(this)) {
    m_name->setObjectName(QStringLiteral("groupName"));
    m_available->InsertColumn(0, QStringLiteral("可用班次"), core::AlignLeft, 130);
    m_available->InsertColumn(1, QStringLiteral("夜班"), core::AlignCenter, 50);
    m_groups->InsertColumn(0, QStringLiteral("班组"), core::AlignLeft, 130);
    m_groups->InsertColumn(1, QStringLiteral("数量|班次"), core::AlignLeft, 50);
    m_members->InsertColumn(0, QStringLiteral("班组"), core::AlignLeft, 250);
    m_members->InsertColumn(1, QStringLiteral("班次"), core::AlignLeft, 250);

    auto* ops = new QGroupBox(QStringLiteral("操作"), this);
    auto* g = new QGridLayout(ops);
    g->addWidget(new QLabel(QStringLiteral("*班组名称:"), ops), 0, 0);
    g->addWidget(m_name, 0, 1, 1, 3);
    // Pairs each caption with the member it runs; the loop lays them out three per row in columns
    // 1 to 3 under the name edit, e.g. index 4 ("修改班组名") lands at row 1 + 4/3 = 2, column 4%3 + 1
    // = 2.
    struct B {
        const char* caption;
        void (ShiftGroupsPage::*fn)();
    };
    const B buttons[] = {{"添加班组", &ShiftGroupsPage::addGroup},          {"添加班次到班组", &ShiftGroupsPage::addMember},
                         {"删除班组", &ShiftGroupsPage::deleteGroup},       {"从班组中移除班次", &ShiftGroupsPage::removeMember},
                         {"修改班组名", &ShiftGroupsPage::renameGroup},     {"刷新班次列表", &ShiftGroupsPage::refreshShifts}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(buttons[i].caption), ops);
        b->setObjectName(QString::fromUtf8(buttons[i].caption));
        // Keeps these buttons from becoming the dialog's default, so Enter in the name edit does
        // not press one of them.
        b->setAutoDefault(false);
        auto fn = buttons[i].fn;
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        g->addWidget(b, 1 + i / 3, i % 3 + 1);
    }

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_available, 2);
    lists->addWidget(m_groups, 2);
    lists->addWidget(m_members, 5);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(lists, 1);
    lay->addWidget(ops);

    // The default confirm is an Ok/Cancel question; it can be replaced, and when it is empty
    // deletions go ahead without asking.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("提示"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    // A click on a group loads its members; clicks on the other two grids only move their
    // selection mark, which the buttons read.
    connect(m_groups, &RowListBase::rowClicked, this, [this](int row, int) { selectGroup(row); });
    connect(m_available, &RowListBase::rowClicked, this, [this](int row, int) { m_available->SetSelectionMark(row); });
    connect(m_members, &RowListBase::rowClicked, this, [this](int row, int) { m_members->SetSelectionMark(row); });
}

// Loads the groups and redraws; the grid is refreshed whatever LoadGroups returns, but only a
// result of 1 counts as success.
bool ShiftGroupsPage::OnInitDialog() {
    const bool ok = core::LoadGroups(ctx(), m_groups->table()) == 1;
    m_groups->refresh();
    return ok;
}

// Each time the page is shown the available list is rebuilt from the shifts page, so shifts added
// or renamed there appear here.
void ShiftGroupsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    copyShifts();
}

// Copies each row's name, night flag and the shift id kept as item data; with no shifts page the
// list stays empty.
void ShiftGroupsPage::copyShifts() {
    m_available->DeleteAllItems();
    if (!m_shiftPage) return;
    EditableGrid* from = m_shiftPage->shiftList();
    for (int r = 0; r < from->GetItemCount(); ++r) {
        m_available->InsertItem(r, from->GetItemText(r, 0), from->GetItemData(r));
        m_available->SetItemText(r, 1, from->GetItemText(r, 1));
    }
}

// Unlike copyShifts, this reloads the shifts from the server instead of copying the shifts page's
// grid.
void ShiftGroupsPage::refreshShifts() {
    m_available->DeleteAllItems();
    core::LoadShifts(ctx(), m_available->table());
    m_available->refresh();
}

// Out-of-range rows are ignored. The selection mark moves even on a repeat click, but the name
// edit and members change only when the row differs from m_shownGroup.
void ShiftGroupsPage::selectGroup(int row) {
    if (row < 0 || row >= m_groups->GetItemCount()) return;
    m_groups->SetSelectionMark(row);
    if (row == m_shownGroup) return;
    m_shownGroup = row;
    m_name->setText(m_groups->GetItemText(row, 0));
    m_members->DeleteAllItems();
    core::LoadGroupMembers(ctx(), m_groups->GetItemData(row), m_members->table());
    m_members->refresh();
}

// Creates a group (kind 2) named by the trimmed edit text; a negative id means it failed and
// nothing changes. The new row starts with a member count of "0" and is not selected.
void ShiftGroupsPage::addGroup() {
    clearPane();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return tip("名称必填");
    if (const auto t = core::NameTooLong(name.toStdString(), core::kShiftNameBytes, "班组名称"); !t.empty())
        return tip(t.c_str());
    if (!ctx().HasRight(25, 1)) return;
    const int id = core::AddShiftOrGroup(ctx(), 2, name.toStdString());
    if (id < 0) return;
    const int row = m_groups->InsertItem(m_groups->GetItemCount(), name, id);
    m_groups->SetItemText(row, 1, QStringLiteral("0"));
}

// Needs a selected group and a selected available shift; a duplicate is found by shift id among
// the members now shown. After the server accepts, the member row is appended and the group's
// count column is set to the members' row count.
void ShiftGroupsPage::addMember() {
    clearPane();
    const int g = m_groups->GetSelectionMark();
    if (g < 0) return tip("添加班次到班组 请选择被添加的班组");
    const int s = m_available->GetSelectionMark();
    if (s < 0) return tip("添加班次到班组 请选择要添加的班次");
    const int32_t shift = m_available->GetItemData(s);
    if (m_members->FindRowById(shift) >= 0) return tip("添加班次到班组 班次已经存在,不用重复添加");
    if (!ctx().HasRight(25, 3)) return;
    if (core::AddGroupMember(ctx(), m_groups->GetItemData(g), shift) < 0) return;
    const int row = m_members->InsertItem(m_members->GetItemCount(), m_groups->GetItemText(g, 0), shift);
    m_members->SetItemText(row, 1, m_available->GetItemText(s, 0));
    m_groups->SetItemInt(g, 1, m_members->GetItemCount());
}

// Needs a selected group and right 25/2; the question names the group and its count column.
void ShiftGroupsPage::deleteGroup() {
    clearPane();
    const int g = m_groups->GetSelectionMark();
    if (g < 0) return tip("请选择要删除的班组");
    if (!ctx().HasRight(25, 2)) return;
    // Members of a group not shown yet are not loaded: the count column says how many there are.
    const QString q = QStringLiteral("确定删除班组(%1)? 它的 %2 个班次随之移出, 班次本身保留")
                          .arg(m_groups->GetItemText(g, 0), m_groups->GetItemText(g, 1));
    if (confirm && !confirm(q)) return;
    // Kind 2 with the group id deletes the group; on success its row and the shown members go, and
    // m_shownGroup is reset so the next click on any row reloads.
    if (core::DeleteShiftObject(ctx(), 2, m_groups->GetItemData(g), 0) < 0) return;
    m_groups->DeleteItem(g);
    m_members->DeleteAllItems();
    m_shownGroup = -1;
}

// Kind 3 with the member's shift id and the group id removes one membership; on success the count
// column is set from the rows left.
void ShiftGroupsPage::removeMember() {
    clearPane();
    const int g = m_groups->GetSelectionMark();
    if (g < 0) return tip("请选择班组项");
    const int m = m_members->GetSelectionMark();
    if (m < 0) return tip("请选择班组明细项");
    if (!ctx().HasRight(25, 3)) return;
    const QString q = QStringLiteral("确定从班组(%1)移除班次(%2)?").arg(m_groups->GetItemText(g, 0), m_members->GetItemText(m, 1));
    if (confirm && !confirm(q)) return;
    if (core::DeleteShiftObject(ctx(), 3, m_members->GetItemData(m), m_groups->GetItemData(g)) < 0) return;
    m_members->DeleteItem(m);
    m_groups->SetItemInt(g, 1, m_members->GetItemCount());
}

// Renames on the server first; only on success do the group row and the group column of every
// shown member row take the new name.
void ShiftGroupsPage::renameGroup() {
    clearPane();
    const int g = m_groups->GetSelectionMark();
    if (g < 0) return tip("请选择要修改的班组");
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) return tip("名称不能为空");
    if (const auto t = core::NameTooLong(name.toStdString(), core::kShiftNameBytes, "班组名称"); !t.empty())
        return tip(t.c_str());
    if (!ctx().HasRight(25, 3)) return;
    if (core::RenameShiftOrGroup(ctx(), 2, m_groups->GetItemData(g), name.toStdString()) < 0) return;
    m_groups->SetItemText(g, 0, name);
    for (int r = 0; r < m_members->GetItemCount(); ++r) m_members->SetItemText(r, 0, name);
}
