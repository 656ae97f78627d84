/*
 * Builds a page that sets rest days for the chosen employees in three ways: ticked weekdays with a
 * big/small-week flag, a list of day numbers in each month, or the last N days of each month. Each
 * save first requires ids through needEmployees and passes lestDayCalot from the no-hours box. It
 * reloads the grid through refreshList when the core call returns zero or more. The day list is
 * built locally by addDay and clearDays and sent only by saveMonthDays; clearRest asks through the
 * replaceable confirm callback before wiping the settings.
 */
#include "client/attendance/rest_days_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/attendance/attendance_ui.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/core/schedule.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }

// Every page button gets an object name and has autoDefault turned off, so it does not become a
// dialog's default button.
QPushButton* button(QWidget* parent, const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

RestDaysPage::RestDaysPage(QWidget* parent)
    : QWidget(parent), m_employees(new QLineEdit(this)), m_bigSmall(new QCheckBox(QStringLiteral("区分大小周"), this)),
      m_noHours(new QCheckBox(QStringLiteral("休息日打卡不计算工时"), this)), m_day(new QLineEdit(this)),
      m_dayList(new QLineEdit(this)), m_lastDays(new QLineEdit(this)), m_list(new EditableGrid(this)) {
    m_employees->setObjectName(QStringLiteral("employees"));
    m_employees->setReadOnly(true);
    m_bigSmall->setObjectName(QStringLiteral("bigSmall"));
    m_noHours->setObjectName(QStringLiteral("noHours"));
    m_day->setObjectName(QStringLiteral("day"));
    m_dayList->setObjectName(QStringLiteral("dayList"));
    m_lastDays->setObjectName(QStringLiteral("lastDays"));
    m_dayList->setReadOnly(true);
    // Both edits accept up to two digits or nothing; the value itself is judged later by
    // AddRestDayNumber or CheckLastDays.
    for (auto* e : {m_day, m_lastDays}) {
        e->setMaxLength(2);
        e->setFixedWidth(48);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    }
    // m_days index 0 is Sunday, and saveWeekly passes the ticks in that order.
    const char* names[7] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    for (int d = 0; d < 7; ++d) {
        m_days[d] = new QCheckBox(QString::fromUtf8(names[d]), this);
        m_days[d]->setObjectName(QStringLiteral("day%1").arg(d));
    }

    m_list->setObjectName(QStringLiteral("rests"));
    m_list->SetCheckBoxes(false);
    m_list->SetRowHeight(22);
    m_list->SetGridLines(true);
    const char* titles[16] = {"ID号", "工号", "姓名", "职位", "部门", "大小周|区分", "一|周", "二|周", "三|周", "四|周",
                              "五|周", "六|周", "日|周", "最后N天|月份", "N号|月份", "计算工时|信息日打卡"};
    for (int i = 0; i < 16; ++i)
        m_list->InsertColumn(i, QString::fromUtf8(titles[i]), i >= 5 ? core::AlignCenter : core::AlignLeft,
                             i < 5 ? 80 : i == 14 ? 160 : i == 15 || i == 13 ? 80 : 40);

    auto* choose = button(this, "员工选择", "choose");
    auto* top = new QHBoxLayout;
    top->addWidget(choose);
    top->addWidget(m_employees, 1);

    auto* weekly = new QGroupBox(QStringLiteral("按周休息"), this);
    auto* wl = new QHBoxLayout(weekly);
    // Laid out Monday to Saturday, then Sunday, while the indices stay Sunday-first.
    for (int d = 1; d <= 6; ++d) wl->addWidget(m_days[d]);
    wl->addWidget(m_days[0]);
    wl->addWidget(m_bigSmall);
    auto* saveWeeklyB = button(weekly, "保存", "saveWeekly");
    wl->addStretch();
    wl->addWidget(saveWeeklyB);

    auto* monthly = new QGroupBox(QStringLiteral("按月份休N号"), this);
    auto* ml = new QHBoxLayout(monthly);
    ml->addWidget(new QLabel(QStringLiteral("日期号"), monthly));
    ml->addWidget(m_day);
    auto* addDayB = button(monthly, "添加", "addDay");
    auto* clearDaysB = button(monthly, "清除", "clearDays");
    ml->addWidget(addDayB);
    ml->addWidget(m_dayList, 1);
    ml->addWidget(clearDaysB);
    auto* saveDaysB = button(monthly, "保存", "saveDays");
    ml->addWidget(saveDaysB);

    auto* last = new QGroupBox(QStringLiteral("按月份休最后N天"), this);
    auto* ll = new QHBoxLayout(last);
    ll->addWidget(new QLabel(QStringLiteral("最后"), last));
    ll->addWidget(m_lastDays);
    ll->addWidget(new QLabel(QStringLiteral("天"), last));
    ll->addStretch();
    auto* saveLastB = button(last, "保存", "saveLast");
    ll->addWidget(saveLastB);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_noHours);
    bottom->addStretch();
    auto* refreshB = button(this, "刷新列表", "refresh");
    auto* clearB = button(this, "清除已设定休息", "clearRest");
    bottom->addWidget(refreshB);
    bottom->addWidget(clearB);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(weekly);
    lay->addWidget(monthly);
    lay->addWidget(last);
    lay->addLayout(bottom);
    lay->addWidget(m_list, 1);

    // clearRest asks no question when confirm is empty.
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("提示"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    connect(choose, &QPushButton::clicked, this, &RestDaysPage::chooseEmployees);
    connect(saveWeeklyB, &QPushButton::clicked, this, &RestDaysPage::saveWeekly);
    connect(addDayB, &QPushButton::clicked, this, &RestDaysPage::addDay);
    connect(clearDaysB, &QPushButton::clicked, this, &RestDaysPage::clearDays);
    connect(saveDaysB, &QPushButton::clicked, this, &RestDaysPage::saveMonthDays);
    connect(saveLastB, &QPushButton::clicked, this, &RestDaysPage::saveLastDays);
    connect(refreshB, &QPushButton::clicked, this, &RestDaysPage::refreshList);
    connect(clearB, &QPushButton::clicked, this, &RestDaysPage::clearRest);
}

void RestDaysPage::setEmployees(const QString& ids, const QString& names) {
    m_ids = ids;
    m_employees->setText(names);
}

// The shown names change only when the chooser is accepted.
void RestDaysPage::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted) setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

// Shows the tip and refuses when no employees are chosen.
bool RestDaysPage::needEmployees(const char* tip) {
    if (!m_ids.isEmpty()) return true;
    ctx().OutputMessage(net::MsgTip, tip);
    return false;
}

// Returns 1 while the no-hours box is clear and 0 when it is ticked.
int RestDaysPage::lestDayCalot() const { return m_noHours->isChecked() ? 0 : 1; }

void RestDaysPage::saveWeekly() {
    if (!needEmployees("请选择要设置的员工")) return;
    std::array<bool, 7> days{};
    for (int d = 0; d < 7; ++d) days[d] = m_days[d]->isChecked();
    // Any result of zero or more reloads the list; a negative one leaves the list as it was.
    if (core::SaveWeeklyRest(ctx(), m_ids.toStdString(),
                             core::WeeklyRestText(days, m_bigSmall->isChecked(), lestDayCalot())) >= 0)
        refreshList();
}

void RestDaysPage::addDay() {
    // Works on a copy: the list and the day edit change only when AddRestDayNumber accepts the
    // number; otherwise its tip is shown.
    std::string list = m_dayList->text().toStdString(), tip;
    if (!core::AddRestDayNumber(list, m_day->text().toStdString(), tip)) {
        ctx().OutputMessage(net::MsgTip, tip);
        return;
    }
    m_dayList->setText(QString::fromStdString(list));
    m_day->clear();
}

// Clears only the local list; nothing is sent.
void RestDaysPage::clearDays() { m_dayList->clear(); }

void RestDaysPage::saveMonthDays() {
    if (!needEmployees("请选择要设置的员工")) return;
    // An empty list is refused before any request.
    if (m_dayList->text().isEmpty()) {
        ctx().OutputMessage(net::MsgTip, "请填休息日期号");
        return;
    }
    if (core::SaveMonthRestDays(ctx(), m_ids.toStdString(), m_dayList->text().toStdString(), lestDayCalot()) >= 0)
        refreshList();
}

void RestDaysPage::saveLastDays() {
    if (!needEmployees("请选择要设置的员工")) return;
    int n = 0;
    std::string tip;
    // CheckLastDays turns the text into n or gives the tip to show.
    if (!core::CheckLastDays(m_lastDays->text().toStdString(), n, tip)) {
        ctx().OutputMessage(net::MsgTip, tip);
        return;
    }
    if (core::SaveLastDaysRest(ctx(), m_ids.toStdString(), n, lestDayCalot()) >= 0) refreshList();
}

void RestDaysPage::refreshList() {
    if (!needEmployees("请选择要查看的员工")) return;
    // Rows go into the grid's table, then the grid redraws.
    core::LoadRestList(ctx(), m_ids.toStdString(), m_list->table());
    m_list->refresh();
}

void RestDaysPage::clearRest() {
    if (!needEmployees("请选择要设置的员工")) return;
    // whoText names the employees in the question; Cancel leaves the settings untouched.
    if (confirm && !confirm(QStringLiteral("确定清空%1的休息设置?").arg(attendance_ui::whoText(m_ids, m_employees->text()))))
        return;
    if (core::ClearRest(ctx(), m_ids.toStdString()) >= 0) refreshList();
}
