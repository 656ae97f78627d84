/*
 * Builds the daily attendance computation and punch-patching page and the dialog that hosts it as
 * a single tab. Each button runs one core call, built from the current key text (employee ids or a
 * record key), the "all employees" box and the date pickers. A non-empty key at construction puts
 * the page in record mode: employee names come from that key, and most pickers and choices are
 * locked. The view type also disables some buttons. OpenAttendancePage shows the dialog only when
 * the page reports it initialised.
 */
#include "client/attendance/dlg_tpl_attendance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/admin/chool_peopel.h"
#include "client/core/attendanceforms.h"
#include "client/core/context.h"
#include "client/core/exfun.h"
#include "client/shell/formmessage.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }

// Date-only picker starting at today, with a drop-down calendar.
QDateEdit* dateEdit(QWidget* p) {
    auto* e = new QDateEdit(QDate::currentDate(), p);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}
// Date-time picker starting at today's midnight, shown to the second.
QDateTimeEdit* dateTimeEdit(QWidget* p) {
    auto* e = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), p);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e->setCalendarPopup(true);
    return e;
}
// Local midnight of the date as seconds since the epoch, so a day range runs from the start of the
// first day to the start of the last.
int64_t secs(const QDate& d) { return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch(); }
} // namespace

// A non-empty keyText is what puts the page in record mode.
Page_Attendance::Page_Attendance(const QString& keyText, int viewType, QWidget* parent)
    : QWidget(parent), m_key(keyText), m_viewType(viewType), m_recordMode(!keyText.isEmpty()) {
    auto btn = [this](const char* t, bool (Page_Attendance::*fn)()) {
        auto* b = new QPushButton(QString::fromUtf8(t), this);
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        return b;
    };
    m_choose = new QPushButton(QStringLiteral("员工选择"), this);
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseEmployees(); });
    m_names = new QLineEdit(this);
    m_names->setReadOnly(true);
    m_all = new QCheckBox(QStringLiteral("所有职员"), this);
    // The choose button is usable only when not all employees are ticked and not in record mode.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) { m_choose->setEnabled(!on && !m_recordMode); });
    m_dayFrom = dateEdit(this), m_dayTo = dateEdit(this), m_autoFrom = dateEdit(this), m_autoTo = dateEdit(this);
    m_clearFrom = dateTimeEdit(this), m_clearTo = dateTimeEdit(this), m_when = dateTimeEdit(this);
    m_year = new QComboBox(this), m_month = new QComboBox(this);
    const QDate today = QDate::currentDate();
    // Five years, from two before to two after the current year, written as four digits. Months
    // are two digits, so March shows as "03"; monthlyStatistics sends these texts as they are.
    for (int y = today.year() - 2; y <= today.year() + 2; ++y) m_year->addItem(QString::asprintf("%04d", y));
    m_year->setCurrentText(QString::asprintf("%04d", today.year()));
    for (int m = 1; m <= 12; ++m) m_month->addItem(QString::asprintf("%02d", m));
    m_month->setCurrentText(QString::asprintf("%02d", today.month()));
    m_daily = btn("开始计算", &Page_Attendance::dailyCompute);
    m_monthly = btn("开始计算", &Page_Attendance::monthlyStatistics);
    m_clear = btn("清除", &Page_Attendance::deletePatches);
    m_patchOne = btn("补卡", &Page_Attendance::patchAtTime);
    m_patchAuto = btn("补卡", &Page_Attendance::patchBySegments);
    const char* flagTexts[] = {"班1上班", "班1下班", "班2上班", "班2下班", "班3上班", "班3下班",
                               "班4上班", "班4下班", "迟到补卡", "早退补卡", "加班班段也补卡"};
    for (int i = 0; i < 11; ++i) m_flags[i] = new QCheckBox(QString::fromUtf8(flagTexts[i]), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_choose);
    top->addWidget(m_names, 1);
    top->addWidget(m_all);

    auto group = [this](const char* title) { return new QGroupBox(QString::fromUtf8(title), this); };
    auto* daily = group("日考勤计算");
    auto* dl = new QHBoxLayout(daily);
    dl->addWidget(m_dayFrom);
    dl->addWidget(new QLabel(QStringLiteral("->"), this));
    dl->addWidget(m_dayTo);
    dl->addStretch(1);
    dl->addWidget(m_daily);
    auto* monthly = group("月考勤计算");
    auto* ml = new QHBoxLayout(monthly);
    ml->addWidget(m_year);
    ml->addWidget(new QLabel(QStringLiteral("年"), this));
    ml->addWidget(m_month);
    ml->addWidget(new QLabel(QStringLiteral("月"), this));
    ml->addStretch(1);
    ml->addWidget(m_monthly);
    auto* clear = group("清除补卡");
    auto* cl = new QHBoxLayout(clear);
    cl->addWidget(m_clearFrom);
    cl->addWidget(new QLabel(QStringLiteral("->"), this));
    cl->addWidget(m_clearTo);
    cl->addStretch(1);
    cl->addWidget(m_clear);
    auto* one = group("指定时间补单张卡");
    auto* ol = new QHBoxLayout(one);
    ol->addWidget(m_when);
    ol->addStretch(1);
    ol->addWidget(m_patchOne);
    auto* autoG = group("自动按班段上下班时间补卡");
    auto* al = new QGridLayout(autoG);
    al->addWidget(new QLabel(QStringLiteral("开始日期"), this), 0, 0);
    al->addWidget(m_autoFrom, 0, 1);
    al->addWidget(new QLabel(QStringLiteral("结束日期"), this), 0, 2);
    al->addWidget(m_autoTo, 0, 3);
    // The eight shift flags stack in pairs by column: flag i goes to row 1 + i % 2 and column i /
    // 2. Flag 0 (shift 1 on) lands at (1,0), flag 1 (shift 1 off) at (2,0), and flag 2 at (1,1).
    for (int i = 0; i < 8; ++i) al->addWidget(m_flags[i], 1 + i % 2, i / 2);
    al->addWidget(m_flags[8], 3, 0);
    al->addWidget(m_flags[9], 3, 1);
    al->addWidget(m_flags[10], 3, 2);
    al->addWidget(m_patchAuto, 3, 3);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    for (auto* g : {daily, monthly, clear, one, autoG}) lay->addWidget(g);

    // In record mode the names come from the record key. If that lookup fails, the constructor
    // returns before m_ok is set.
    if (m_recordMode) {
        std::string names;
        if (!core::GetEmpNameList(ctx(), names, m_key.toStdString(), m_viewType)) return;
        m_names->setText(QString::fromStdString(names));
        m_choose->setText(QStringLiteral("记录号"));
        m_choose->setEnabled(false);
        // The date pickers, the all-employees box and the single patch stay at their defaults. The
        // compute, clear and segment-patch buttons remain usable.
        for (QWidget* w : std::initializer_list<QWidget*>{m_dayFrom, m_dayTo, m_clearFrom, m_clearTo, m_when,
                                                          m_autoFrom, m_autoTo, m_all, m_patchOne})
            w->setEnabled(false);
    }
    // View type 42 loses monthly statistics; view type 50 keeps only monthly statistics and the
    // employee choice.
    if (m_viewType == 42) m_monthly->setEnabled(false);
    if (m_viewType == 50)
        for (QWidget* w : std::initializer_list<QWidget*>{m_daily, m_clear, m_patchOne, m_patchAuto, m_all})
            w->setEnabled(false);
    m_ok = true;
}

void Page_Attendance::chooseEmployees() {
    Chool_Peopel dlg(this);
    dlg.setWindowTitle(QStringLiteral("员工选择"));
    if (dlg.exec() == QDialog::Accepted) setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

void Page_Attendance::setEmployees(const QString& ids, const QString& names) {
    m_key = ids;
    m_names->setText(names);
}

bool Page_Attendance::dailyCompute() {
    // Both ends are whole days at midnight, from m_dayFrom and m_dayTo.
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, m_all->isChecked(), secs(m_dayFrom->date()),
                              secs(m_dayTo->date())};
    // With every employee chosen the text stays empty.
    if (r.allEmployees && !m_recordMode) r.keyText.clear();
    return core::DailyCompute(ctx(), r);
}

bool Page_Attendance::monthlyStatistics() {
    return core::MonthlyStatistics(ctx(), m_year->currentText().toStdString(), m_month->currentText().toStdString());
}

bool Page_Attendance::deletePatches() {
    // Unlike the daily computation, this passes exact date-times and never the all-employees
    // choice.
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, false, m_clearFrom->dateTime().toSecsSinceEpoch(),
                              m_clearTo->dateTime().toSecsSinceEpoch()};
    return core::DeletePatches(ctx(), r);
}

bool Page_Attendance::patchAtTime() {
    return core::PatchAtTime(ctx(), m_key.toStdString(), m_when->dateTime().toSecsSinceEpoch());
}

bool Page_Attendance::patchBySegments() {
    // The eleven flags go in checkbox order: the eight shift on/off boxes, then late, early-leave
    // and overtime-segment.
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, false, secs(m_autoFrom->date()), secs(m_autoTo->date())};
    bool flags[11];
    for (int i = 0; i < 11; ++i) flags[i] = m_flags[i]->isChecked();
    return core::PatchBySegments(ctx(), r, flags);
}

Dlg_Tpl_Attendance::Dlg_Tpl_Attendance(const QString& keyText, int viewType, QWidget* parent)
    : QDialog(parent), m_page(new Page_Attendance(keyText, viewType, this)) {
    // View type 50 gets the monthly title; every other type is called daily.
    setWindowTitle(viewType == 50 ? QStringLiteral("月考勤计算") : QStringLiteral("日考勤计算"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, QStringLiteral("日考勤计算\\补卡"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    shell::addMessageLine(this);
}

void OpenAttendancePage(QWidget* view, int viewType, const QString& ids) {
    Dlg_Tpl_Attendance dlg(ids, viewType, view);
    // The dialog is shown only when the page reports it initialised.
    if (dlg.page()->initialised()) dlg.exec();
}
