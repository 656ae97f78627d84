/*
 * Builds the page for daily computation, monthly statistics and supplementary punches, and the
 * dialog that holds it in a single tab. Each action button reads the page's key text and the dates
 * in its own group, then sends one core request. The daily computation runs on the server: after
 * it starts, a 500 ms timer calls pollDaily until the server stops reporting it as running, and
 * then the page shows the result and may offer a view refresh. When the key text is not empty
 * (record mode), the constructor looks up the records' employee names and locks the chooser and
 * most date fields; OpenAttendancePage runs the dialog only if that setup succeeded.
 */
#include "client/attendance/attendance_calc_dialog.h"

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
#include <QTimer>
#include <QVBoxLayout>

#include "client/admin/employee_chooser_dialog.h"
#include "client/core/attendance_forms.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/shell/form_message.h"
#include "client/views/record_view.h"
#include "net/message.h"

namespace {
core::ClientContext& ctx() { return core::clientContext(); }

// Date-only editor that starts at today and has a calendar popup; its value is turned into
// whole-day bounds by secs().
QDateEdit* dateEdit(QWidget* p) {
    auto* e = new QDateEdit(QDate::currentDate(), p);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}
QDateTimeEdit* dateTimeEdit(QWidget* p) {
    auto* e = new QDateTimeEdit(QDateTime(QDate::currentDate(), QTime(0, 0)), p);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e->setCalendarPopup(true);
    return e;
}
// Seconds since the epoch at midnight, local time, at the start of d, so a date range covers whole
// days from the first day's start.
int64_t secs(const QDate& d) { return QDateTime(d, QTime(0, 0)).toSecsSinceEpoch(); }
} // namespace

AttendanceCalcPage::AttendanceCalcPage(const QString& keyText, int viewType, QWidget* parent)
    : QWidget(parent), m_key(keyText), m_viewType(viewType), m_recordMode(!keyText.isEmpty()) {
    // Makes a button whose click calls the given member action; the bool result is discarded
    // because each action reports its own outcome through the client context.
    auto btn = [this](const char* t, bool (AttendanceCalcPage::*fn)()) {
        auto* b = new QPushButton(QString::fromUtf8(t), this);
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        return b;
    };
    m_choose = new QPushButton(QStringLiteral("员工选择"), this);
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseEmployees(); });
    m_choose->setAutoDefault(false); // Enter in a field opens no chooser
    m_names = new QLineEdit(this);
    m_names->setReadOnly(true);
    m_all = new QCheckBox(QStringLiteral("所有职员"), this);
    // The chooser is enabled only while "所有职员" is unchecked and the page is not in record mode, so
    // in record mode the checkbox never re-enables it.
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) { m_choose->setEnabled(!on && !m_recordMode); });
    m_dayFrom = dateEdit(this), m_dayTo = dateEdit(this), m_autoFrom = dateEdit(this), m_autoTo = dateEdit(this);
    m_clearFrom = dateTimeEdit(this), m_clearTo = dateTimeEdit(this), m_when = dateTimeEdit(this);
    m_year = new QComboBox(this), m_month = new QComboBox(this);
    const QDate today = QDate::currentDate();
    // Offers the current year Y and the two years on either side, five entries from Y-2 to Y+2,
    // and preselects Y.
    for (int y = today.year() - 2; y <= today.year() + 2; ++y) m_year->addItem(QString::asprintf("%04d", y));
    m_year->setCurrentText(QString::asprintf("%04d", today.year()));
    for (int m = 1; m <= 12; ++m) m_month->addItem(QString::asprintf("%02d", m));
    m_month->setCurrentText(QString::asprintf("%02d", today.month()));
    m_daily = btn("开始计算", &AttendanceCalcPage::dailyCompute);
    m_monthly = btn("开始计算", &AttendanceCalcPage::monthlyStatistics);
    m_clear = btn("清除", &AttendanceCalcPage::deletePatches);
    m_patchOne = btn("补卡", &AttendanceCalcPage::patchAtTime);
    m_patchAuto = btn("补卡", &AttendanceCalcPage::patchBySegments);
    // The order matters: patchBySegments passes these eleven check states by index, so flag i must
    // keep the meaning of text i.
    const char* flagTexts[] = {"班1上班", "班1下班", "班2上班", "班2下班", "班3上班", "班3下班",
                               "班4上班", "班4下班", "迟到补卡", "早退补卡", "加班班段也补卡"};
    for (int i = 0; i < 11; ++i) m_flags[i] = new QCheckBox(QString::fromUtf8(flagTexts[i]), this);

    auto* top = new QHBoxLayout;
    top->addWidget(m_choose);
    top->addWidget(m_names, 1);
    top->addWidget(m_all);

    auto group = [this](const char* title) { return new QGroupBox(QString::fromUtf8(title), this); };
    auto* daily = group("日考勤计算");
    auto* dv = new QVBoxLayout(daily);
    auto* dl = new QHBoxLayout;
    dv->addLayout(dl);
    dl->addWidget(m_dayFrom);
    dl->addWidget(new QLabel(QStringLiteral("->"), this));
    dl->addWidget(m_dayTo);
    dl->addStretch(1);
    dl->addWidget(m_daily);
    // The computation runs on the server; the page asks how far it is until it ends, then says
    // so and offers to show the new figures.
    auto* pl = new QHBoxLayout;
    dv->addLayout(pl);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("dailyProgress"));
    m_refreshView = new QPushButton(QStringLiteral("刷新视图"), this);
    m_refreshView->setObjectName(QStringLiteral("refreshView"));
    m_refreshView->hide();
    connect(m_refreshView, &QPushButton::clicked, this, [this] {
        if (m_refresh) m_refresh();
        m_refreshView->hide();
    });
    pl->addWidget(m_progress, 1);
    pl->addWidget(m_refreshView);
    m_poll = new QTimer(this);
    m_poll->setInterval(500);
    connect(m_poll, &QTimer::timeout, this, [this] {
        if (!pollDaily()) m_poll->stop();
    });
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
    // Each of the first eight flags goes to row 1 + i % 2 and column i / 2, so a column pairs one
    // shift's on and off punches. For example, i=2 ("班2上班") lands at row 1, column 1, and i=3
    // lands just below it.
    for (int i = 0; i < 8; ++i) al->addWidget(m_flags[i], 1 + i % 2, i / 2);
    al->addWidget(m_flags[8], 3, 0);
    al->addWidget(m_flags[9], 3, 1);
    al->addWidget(m_flags[10], 3, 2);
    al->addWidget(m_patchAuto, 3, 3);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    for (auto* g : {daily, monthly, clear, one, autoG}) lay->addWidget(g);

    // If the name lookup fails, the constructor returns before m_ok is set, so initialised() stays
    // false and the dialog is never shown.
    if (m_recordMode) {
        std::string names;
        if (!core::GetEmpNameList(ctx(), names, m_key.toStdString(), m_viewType)) return;
        m_names->setText(QString::fromStdString(names));
        m_choose->setText(QStringLiteral("记录号"));
        m_choose->setEnabled(false);
        // The daily, monthly, clear and auto-patch buttons stay usable and act on the records' key
        // text, while every field that selects employees or a single time is locked.
        for (QWidget* w : std::initializer_list<QWidget*>{m_dayFrom, m_dayTo, m_clearFrom, m_clearTo, m_when,
                                                          m_autoFrom, m_autoTo, m_all, m_patchOne})
            w->setEnabled(false);
    }
    // View type 42 cannot run the monthly statistics, and view type 50 keeps only the monthly
    // statistics and the chooser.
    if (m_viewType == 42) m_monthly->setEnabled(false);
    if (m_viewType == 50)
        for (QWidget* w : std::initializer_list<QWidget*>{m_daily, m_clear, m_patchOne, m_patchAuto, m_all})
            w->setEnabled(false);
    m_ok = true;
}

void AttendanceCalcPage::chooseEmployees() {
    EmployeeChooserDialog dlg(this);
    if (dlg.exec() == QDialog::Accepted) setEmployees(dlg.chosenIds(), dlg.chosenNames());
}

void AttendanceCalcPage::setEmployees(const QString& ids, const QString& names) {
    m_key = ids;
    m_names->setText(names);
}

bool AttendanceCalcPage::dailyCompute() {
    // Only this action uses the "所有职员" checkbox. deletePatches and patchBySegments always send
    // false for it.
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, m_all->isChecked(), secs(m_dayFrom->date()),
                              secs(m_dayTo->date())};
    // With every employee chosen the text stays empty.
    if (r.allEmployees && !m_recordMode) r.keyText.clear();
    // On a refused start, the label and the refresh button are left as they were.
    if (!core::DailyCompute(ctx(), r)) return false;
    m_refreshView->hide();
    m_progress->setText(QStringLiteral("计算中..."));
    // Polls once right away, and the timer starts only if that first answer still says the
    // computation is running, so a computation that ends at once needs no timer.
    if (pollDaily()) m_poll->start();
    return true;
}

// Maps the server state to the label and returns whether to keep polling. State 2 means running,
// state 1 means finished with a summary text, and state 0 leaves the label untouched. Any other
// state clears the label.
bool AttendanceCalcPage::pollDaily() {
    std::string text;
    const int st = core::DailyComputeState(ctx(), text);
    if (st == 2) {
        // The running text is "done/total", split at its first slash; for example "12/40" is shown
        // as "计算中: 12 / 40 人". Text without a slash shows only "计算中...".
        const auto slash = text.find('/');
        m_progress->setText(slash == std::string::npos
                                ? QStringLiteral("计算中...")
                                : QStringLiteral("计算中: %1 / %2 人")
                                      .arg(QString::fromStdString(text.substr(0, slash)),
                                           QString::fromStdString(text.substr(slash + 1))));
        return true;
    }
    if (st == 1) {
        m_progress->setText(QString::fromStdString(text));
        ctx().OutputMessage(net::MsgSuccess, "日考勤计算 " + text);
        // The refresh button appears only when a refresh callback has been set, which
        // OpenAttendancePage does only for view type 42.
        m_refreshView->setVisible(static_cast<bool>(m_refresh));
    } else if (st != 0) {
        m_progress->clear();
    }
    return false;
}

bool AttendanceCalcPage::monthlyStatistics() {
    return core::MonthlyStatistics(ctx(), m_year->currentText().toStdString(), m_month->currentText().toStdString());
}

bool AttendanceCalcPage::deletePatches() {
    // Unlike the daily computation, this uses the full date-times of the two editors rather than
    // midnight bounds.
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, false, m_clearFrom->dateTime().toSecsSinceEpoch(),
                              m_clearTo->dateTime().toSecsSinceEpoch()};
    return core::DeletePatches(ctx(), r);
}

bool AttendanceCalcPage::patchAtTime() {
    return core::PatchAtTime(ctx(), m_key.toStdString(), m_when->dateTime().toSecsSinceEpoch());
}

bool AttendanceCalcPage::patchBySegments() {
    core::AttendanceRequest r{m_key.toStdString(), m_recordMode, false, secs(m_autoFrom->date()), secs(m_autoTo->date())};
    bool flags[11];
    for (int i = 0; i < 11; ++i) flags[i] = m_flags[i]->isChecked();
    return core::PatchBySegments(ctx(), r, flags);
}

AttendanceCalcDialog::AttendanceCalcDialog(const QString& keyText, int viewType, QWidget* parent)
    : QDialog(parent), m_page(new AttendanceCalcPage(keyText, viewType, this)) {
    // The title follows the opening view: type 50 reads "月考勤计算", and every other type reads
    // "日考勤计算".
    setWindowTitle(viewType == 50 ? QStringLiteral("月考勤计算") : QStringLiteral("日考勤计算"));
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_page, QStringLiteral("日考勤计算\\补卡"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabs);
    shell::addMessageLine(this);
}

// Shows the dialog modally for the view's ids. When the opener is a record view of type 42, "刷新视图"
// re-queries that view's current page.
void OpenAttendancePage(QWidget* view, int viewType, const QString& ids) {
    AttendanceCalcDialog dlg(ids, viewType, view);
    if (auto* v = qobject_cast<RecordView*>(view); v && v->viewType() == 42)
        dlg.page()->setRefresh([v] {
            int total = 0, pages = 0, current = 1, size = 0;
            v->GetPageInfo(total, pages, current, size);
            // Re-queries the current page, and at least page 1 when the view reports a current
            // page below 1.
            v->QueryPage(std::max(1, current));
        });
    // A page whose record-mode setup failed is never shown, so no action can run with an
    // unresolved key.
    if (dlg.page()->initialised()) dlg.exec();
}
