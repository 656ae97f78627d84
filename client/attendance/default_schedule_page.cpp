/*
 * Lets the user give chosen employees a default shift or shift group, clear it, and list who has
 * one and who hasn't. The chosen employees' ids are kept in m_ids, and their names are shown in
 * the read-only edit. The palette combo is filled once by OnInitDialog. save, clearDefault and
 * refreshList all work only on those ids. The two list buttons ignore the choice and fill the same
 * grid. After each successful change refreshList runs, so the grid shows the chosen employees' new
 * state.
 */
#include "client/attendance/default_schedule_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/attendance/attendance_ui.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/schedule.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }
} // namespace

DefaultSchedulePage::DefaultSchedulePage(QWidget* parent)
    : QWidget(parent), m_employees(new QLineEdit(this)), m_palette(new QComboBox(this)), m_list(new EditableGrid(this)) {
    m_employees->setObjectName(QStringLiteral("employees"));
    m_employees->setReadOnly(true);
    m_palette->setObjectName(QStringLiteral("defaultShift"));
    m_list->setObjectName(QStringLiteral("defaults"));
    m_list->SetCheckBoxes(false);
    m_list->SetRowHeight(22);
    m_list->SetGridLines(true);
    // Titles and widths pair by index, so both arrays must keep six entries to match the loop
    // bound.
    const char* titles[] = {"ID号", "工号", "姓名", "部门", "职位", "默认班次"};
    const int widths[] = {60, 80, 80, 120, 100, 120};
    for (int i = 0; i < 6; ++i) m_list->InsertColumn(i, QString::fromUtf8(titles[i]), core::AlignLeft, widths[i]);

    // Each button calls a member through a pointer-to-member. Its object name is its caption, so
    // it can be found by that text. autoDefault is off so Enter in a hosting dialog does not press
    // it.
    auto button = [this](const char* caption, void (DefaultSchedulePage::*fn)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(caption));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        return b;
    };
    auto* g = new QGridLayout;
    g->addWidget(button("员工选择", &DefaultSchedulePage::chooseEmployees), 0, 0);
    g->addWidget(m_employees, 0, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("默认排班"), this), 1, 0);
    g->addWidget(m_palette, 1, 1);
    g->addWidget(button("保存", &DefaultSchedulePage::save), 1, 2);
    g->addWidget(button("清除默认班次", &DefaultSchedulePage::clearDefault), 1, 3);
    g->addWidget(button("刷新列表", &DefaultSchedulePage::refreshList), 1, 4);
    g->addWidget(button("没有设置默认排班的员工", &DefaultSchedulePage::listWithout), 2, 1, 1, 2);
    g->addWidget(button("查看已默认排班的员工", &DefaultSchedulePage::listWith), 2, 3, 1, 2);
    g->setColumnStretch(1, 1);
    // Used by clearDefault; replacing or nulling this callable changes or skips the question.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("提示"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addWidget(m_list, 1);
}

bool DefaultSchedulePage::OnInitDialog() {
    // The palette without the eraser: a default must name a shift or a group.
    std::vector<core::PaletteEntry> entries;
    const int ok = core::LoadPalette(ctx(), entries, false);
    for (const auto& e : entries) m_palette->addItem(QString::fromStdString(e.name), e.id);
    // No shift is preselected, so save refuses until the user picks one. The combo is filled with
    // whatever entries came back even if the load reports failure.
    m_palette->setCurrentIndex(-1);
    // True only when LoadPalette returns exactly 1.
    return ok == 1;
}

void DefaultSchedulePage::setEmployees(const QString& ids, const QString& names) {
    m_ids = ids;
    m_employees->setText(names);
}

void DefaultSchedulePage::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted) setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

void DefaultSchedulePage::save() {
    // The shift is checked before the employees, so with neither chosen only the shift tip
    // appears.
    if (m_palette->currentIndex() < 0) {
        ctx().OutputMessage(net::MsgTip, "保存默认排班:请选择默认班次");
        return;
    }
    if (m_ids.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "保存默认排班:请选择员工");
        return;
    }
    // The item data is the palette entry id. A negative result leaves the grid as it was; zero or
    // more refreshes it.
    if (core::SaveDefaultSchedule(ctx(), m_palette->currentData().toInt(), m_ids.toStdString()) >= 0) refreshList();
}

void DefaultSchedulePage::clearDefault() {
    if (m_ids.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "请选择员工");
        return;
    }
    // Without a confirm callable the defaults are cleared without asking. The question names the
    // employees through whoText, built from the ids and the shown names.
    if (confirm && !confirm(QStringLiteral("确定清除%1的默认班次?").arg(attendance_ui::whoText(m_ids, m_employees->text()))))
        return;
    if (core::ClearDefaultSchedule(ctx(), m_ids.toStdString()) >= 0) refreshList();
}

void DefaultSchedulePage::refreshList() {
    if (m_ids.isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "请选择员工");
        return;
    }
    // Reloads the grid's table for the chosen ids only, then redraws it; each of the three list
    // loads passes its own request code.
    core::LoadDefaultList(ctx(), 0x0D, m_ids.toStdString(), m_list->table());
    m_list->refresh();
}

void DefaultSchedulePage::listWithout() {
    // No ids are sent, so the list covers employees independent of the current choice.
    core::LoadDefaultList(ctx(), 0x0A, std::string(), m_list->table());
    m_list->refresh();
}

void DefaultSchedulePage::listWith() {
    core::LoadDefaultList(ctx(), 0x0B, std::string(), m_list->table());
    m_list->refresh();
}
