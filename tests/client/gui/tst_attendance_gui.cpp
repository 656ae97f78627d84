// The attendance windows against the real server, driven through their own controls: the
// calendar, the shift designer, the scheduling grid, the extended parameters, the computation
// page and the leave form.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "client/attendance/calendar_dialog.h"
#include "client/attendance/absence_dialog.h"
#include "client/attendance/attendance_calc_dialog.h"
#include "client/attendance/absence_page.h"
#include "client/attendance/shifts_page.h"
#include "client/attendance/shift_groups_page.h"
#include "client/attendance/manual_schedule_page.h"
#include "client/attendance/default_schedule_page.h"
#include "client/attendance/rest_days_page.h"
#include "client/attendance/hr_parameters_page.h"
#include "client/attendance/extended_parameters_page.h"
#include "client/controls/editable_grid.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/shell/form_message.h"
#include "server/store/database.h"
#include "support/context_login.h"
#include "support/server_db.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {

gui_support::OutputLines g_out;

void clickRow(EditableGrid* l, int row, int column = 1) {
    const QModelIndex at = l->model()->index(row, column);
    l->scrollTo(at);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(at).center());
}

// A button pressed from the keyboard: focus, then the space bar.
void press(QPushButton* b) {
    QVERIFY(b);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

void capture() {
    g_out.attach();
}

} // namespace

class TestAttendanceGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    std::unique_ptr<store::Database> db;

    std::string text(const std::string& sql) { return db->scalarText(sql).value_or(""); }
private slots:
    void initTestCase() {
        QVERIFY(server.start());
        db = testing_support::openServerDb(server);
        capture();
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword));
    }
    void init() {
        g_out.clear();
        capture();
    }

    // A date type gets the kind chosen before it is added, shows it, paints days and asks
    // before it goes, naming itself and its days.
    void calendarKindsPaintingAndAskedDelete() {
        CalendarDialog dlg;
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const std::string year = dlg.yearCombo()->currentText().toStdString();
        dlg.monthCombo()->setFocus();
        dlg.monthCombo()->setCurrentIndex(0);
        QTest::keyClick(dlg.monthCombo(), Qt::Key_Down); // January -> February
        QCOMPARE(dlg.monthCombo()->currentText(), QString("02"));
        QCOMPARE(dlg.kindCombo()->currentText(), QString("休息日")); // the default kind
        dlg.kindCombo()->setFocus();
        QTest::keyClick(dlg.kindCombo(), Qt::Key_Down);
        QCOMPARE(dlg.kindCombo()->currentText(), QString("工作日"));
        QTest::keyClick(dlg.kindCombo(), Qt::Key_Up);
        const size_t before = dlg.dateTypes().size();
        dlg.addDateType();
        QCOMPARE(dlg.dateTypes().size(), before + 1);
        const auto added = dlg.dateTypes().back();
        QCOMPARE(added.kind, 1);
        QCOMPARE(text("SELECT Dt_Kind FROM date_types WHERE Dt_Id=" + std::to_string(added.id)), std::string("1"));

        // Rename it in place by keyboard; a name longer than 20 bytes is refused before sending.
        const int k = static_cast<int>(dlg.dateTypes().size()) - 1;
        dlg.beginRename(k);
        dlg.renameEdit()->clear();
        dlg.renameEdit()->insert(QStringLiteral("公司年会公司年会公司年会")); // typed through an input method
        QTest::keyClick(dlg.renameEdit(), Qt::Key_Return);
        QVERIFY(g_out.said("类型名不能超过20个字节"));
        dlg.beginRename(k);
        dlg.renameEdit()->clear();
        dlg.renameEdit()->insert(QStringLiteral("公司年会"));
        QTest::keyClick(dlg.renameEdit(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(dlg.dateTypes().back().name), QString("公司年会"));

        // Choose it in the legend, paint Monday the 3rd, save with the button.
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, CalendarDialog::legendNameRect(k).center());
        QCOMPARE(dlg.currentType(), k);
        int third = -1;
        for (int i = 0; i < 42; ++i)
            if (dlg.cells()[i].date == year + "0203") third = i;
        QVERIFY(third >= 0);
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, CalendarDialog::cellRect(third).center());
        QCOMPARE(dlg.cells()[third].type, k);
        QTest::mouseClick(gui_support::button(&dlg, "保存"), Qt::LeftButton);
        QCOMPARE(text("SELECT Dt_Id FROM calendar_days WHERE Cal_Date='" + year + "-02-03'"), std::to_string(added.id));

        // Deleting asks, names the type, its kind and its days; "no" keeps everything.
        QString asked;
        dlg.confirm = [&](const QString& q) {
            asked = q;
            return false;
        };
        dlg.deleteDateType(k);
        QVERIFY(asked.contains("公司年会"));
        QVERIFY(asked.contains("休息日"));
        QVERIFY(asked.contains("本月有 1 天"));
        QCOMPARE(dlg.dateTypes().size(), before + 1);
        dlg.confirm = [](const QString&) { return true; };
        dlg.deleteDateType(k);
        QCOMPARE(dlg.dateTypes().size(), before);
        QCOMPARE(text("SELECT COUNT(*) FROM calendar_days WHERE Cal_Date='" + year + "-02-03'"), std::string("0"));
    }

    // The "夜班" box ticked while a new name is typed belongs to the new shift; a right-click on
    // another shift shows that shift's segments; a refused click leaves the box as the shift is.
    void shiftDesignerNightBoxAndRightClick() {
        ShiftsPage page;
        QVERIFY(page.OnInitDialog());
        page.resize(1300, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* shifts = page.shiftList();
        QVERIFY(shifts->GetItemCount() >= 2);
        page.selectShift(0);
        const QString first = shifts->GetItemText(0, 0), firstNight = shifts->GetItemText(0, 1);
        page.nameEdit()->clear();
        page.nameEdit()->insert(QStringLiteral("测试夜班A")); // typed through an input method
        page.nightBox()->setFocus();
        QTest::keyClick(page.nightBox(), Qt::Key_Space); // ticked for the shift being typed
        QVERIFY(page.nightBox()->isChecked());
        QCOMPARE(shifts->GetItemText(0, 1), firstNight); // the selected shift is untouched
        auto* add = gui_support::button(&page, "添加", "班次名称");
        QVERIFY(add);
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Space);
        const int row = gui_support::gridRow(shifts, 0, "测试夜班A");
        QVERIFY(row >= 0);
        QCOMPARE(shifts->GetItemText(row, 1), QString("是"));
        QCOMPARE(text("SELECT Ban_Night FROM shifts WHERE Ban_Name='测试夜班A'"), std::string("1"));
        QCOMPARE(text("SELECT Ban_Night FROM shifts WHERE Ban_Name='" + first.toStdString() + "'"),
                 std::string(firstNight == "是" ? "1" : "0"));

        // A right-click on a shift with segments loads them, as a click would.
        page.selectShift(row); // the new shift has no segments
        QCOMPARE(page.segmentList()->GetItemCount(), 0);
        const int withSegments = gui_support::gridRow(shifts, 0, first);
        const QPoint at = shifts->visualRect(shifts->model()->index(withSegments, 1)).center();
        QTimer::singleShot(200, [] {
            if (auto* menu = QApplication::activePopupWidget()) menu->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, shifts->viewport()->mapToGlobal(at));
        QApplication::sendEvent(shifts->viewport(), &e);
        QVERIFY(page.segmentList()->GetItemCount() > 0);
        QCOMPARE(page.nameEdit()->text(), first);

        // A long name is refused in bytes before anything is sent.
        page.nameEdit()->setText(QStringLiteral("一二三四五六七八九十一二三四五六"));
        page.addShift();
        QVERIFY(g_out.said("班次名称不能超过30个字节"));
    }

    void nightBoxRefusedStaysAsTheShiftIs() {
        db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT id, 24, 3, 0 FROM users WHERE name='clerk' "
                "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=0");
        db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT id, 24, 4, 1 FROM users WHERE name='clerk' "
                "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=1");
        QVERIFY(gui_support::login(server.port, "clerk", server.clerkPassword));
        ShiftsPage page;
        QVERIFY(page.OnInitDialog());
        page.show();
        page.selectShift(0);
        const bool was = page.nightBox()->isChecked();
        QTest::mouseClick(page.nightBox(), Qt::LeftButton);
        QCOMPARE(page.nightBox()->isChecked(), was);
        QVERIFY(gui_support::login(server.port, "admin", server.adminPassword));
    }

    // "班组设置": a group typed and added from the keyboard, a shift from the copied shift list
    // put into it (once), renamed, the member removed and the group deleted, each delete asked
    // first and named.
    void shiftGroupsThroughTheirButtons() {
        ShiftsPage shifts;
        QVERIFY(shifts.OnInitDialog());
        ShiftGroupsPage page(&shifts);
        QVERIFY(page.OnInitDialog());
        page.resize(1100, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.availableList()->GetItemCount(), shifts.shiftList()->GetItemCount()); // copied on show
        QVERIFY(page.availableList()->GetItemCount() > 0);
        QStringList asked;
        bool answer = false;
        page.confirm = [&](const QString& q) {
            asked << q;
            return answer;
        };

        page.nameEdit()->setFocus();
        QTest::keyClicks(page.nameEdit(), "GroupT");
        press(page.findChild<QPushButton*>("添加班组"));
        const int g = gui_support::gridRow(page.groupList(), 0, "GroupT");
        QVERIFY(g >= 0);
        const std::string id = text("SELECT Bg_Id FROM shift_groups WHERE Bg_Name='GroupT'");
        QVERIFY(!id.empty());

        // Nothing chosen in the shift list yet: the tip, nothing sent.
        clickRow(page.groupList(), g);
        QCOMPARE(page.memberList()->GetItemCount(), 0);
        press(page.findChild<QPushButton*>("添加班次到班组"));
        QVERIFY(g_out.said("添加班次到班组 请选择要添加的班次"));
        const QString shift = page.availableList()->GetItemText(0, 0);
        clickRow(page.availableList(), 0, 0);
        press(page.findChild<QPushButton*>("添加班次到班组"));
        QCOMPARE(page.memberList()->GetItemCount(), 1);
        QCOMPARE(page.memberList()->GetItemText(0, 1), shift);
        QCOMPARE(page.groupList()->GetItemText(g, 1), QString("1"));
        QCOMPARE(text("SELECT COUNT(*) FROM shift_group_members WHERE Bg_Id=" + id), std::string("1"));
        press(page.findChild<QPushButton*>("添加班次到班组"));
        QVERIFY(g_out.said("班次已经存在,不用重复添加"));
        QCOMPARE(page.memberList()->GetItemCount(), 1);

        page.nameEdit()->selectAll();
        QTest::keyClicks(page.nameEdit(), "GroupU");
        press(page.findChild<QPushButton*>("修改班组名"));
        QCOMPARE(text("SELECT Bg_Name FROM shift_groups WHERE Bg_Id=" + id), std::string("GroupU"));
        QCOMPARE(page.memberList()->GetItemText(0, 0), QString("GroupU"));

        // Removing the member asks, naming group and shift; "no" keeps it.
        clickRow(page.memberList(), 0);
        press(page.findChild<QPushButton*>("从班组中移除班次"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.back().contains("GroupU") && asked.back().contains(shift));
        QCOMPARE(page.memberList()->GetItemCount(), 1);
        answer = true;
        press(page.findChild<QPushButton*>("从班组中移除班次"));
        QCOMPARE(page.memberList()->GetItemCount(), 0);
        QCOMPARE(text("SELECT COUNT(*) FROM shift_group_members WHERE Bg_Id=" + id), std::string("0"));

        answer = false;
        press(page.findChild<QPushButton*>("删除班组"));
        QVERIFY(asked.back().contains("删除班组(GroupU)"));
        QCOMPARE(text("SELECT COUNT(*) FROM shift_groups WHERE Bg_Id=" + id), std::string("1"));
        answer = true;
        press(page.findChild<QPushButton*>("删除班组"));
        QCOMPARE(gui_support::gridRow(page.groupList(), 0, "GroupU"), -1);
        QCOMPARE(text("SELECT COUNT(*) FROM shift_groups WHERE Bg_Id=" + id), std::string("0"));
    }

    // "默认排班": a shift chosen from the keyboard becomes two employees' default; the lists of
    // who has one and who has none follow; clearing asks first, naming them.
    void defaultScheduleSavedListedAndClearedOnlyWhenAsked() {
        DefaultSchedulePage page;
        QVERIFY(page.OnInitDialog());
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.paletteCombo()->count() > 0);
        QCOMPARE(page.paletteCombo()->currentIndex(), -1);
        const std::string a = text("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId LIMIT 1");
        const std::string b = text("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId LIMIT 1 OFFSET 1");
        const std::string na = text("SELECT EmpName FROM employees WHERE EmpId=" + a);
        const std::string nb = text("SELECT EmpName FROM employees WHERE EmpId=" + b);
        db->run("UPDATE employees SET DefaultScheduleId=0 WHERE EmpId IN (" + a + "," + b + ")");

        press(page.findChild<QPushButton*>("保存"));
        QVERIFY(g_out.said("保存默认排班:请选择默认班次"));
        page.paletteCombo()->setFocus();
        QTest::keyClick(page.paletteCombo(), Qt::Key_Down);
        QCOMPARE(page.paletteCombo()->currentIndex(), 0);
        const QString shift = page.paletteCombo()->currentText();
        const std::string shiftId = std::to_string(page.paletteCombo()->currentData().toInt());
        press(page.findChild<QPushButton*>("保存"));
        QVERIFY(g_out.said("保存默认排班:请选择员工"));

        page.setEmployees(QString::fromStdString(a + "," + b), QString::fromStdString(na + "," + nb));
        press(page.findChild<QPushButton*>("保存"));
        QCOMPARE(text("SELECT COUNT(*) FROM employees WHERE DefaultScheduleId=" + shiftId + " AND EmpId IN (" + a + "," +
                      b + ")"),
                 std::string("2"));
        QCOMPARE(page.list()->GetItemCount(), 2); // the two, listed at once
        QCOMPARE(page.list()->GetItemText(0, 5), shift);

        press(page.findChild<QPushButton*>("查看已默认排班的员工"));
        QVERIFY(gui_support::gridRow(page.list(), 0, QString::fromStdString(a)) >= 0);
        press(page.findChild<QPushButton*>("没有设置默认排班的员工"));
        QCOMPARE(gui_support::gridRow(page.list(), 0, QString::fromStdString(a)), -1);

        QString asked;
        page.confirm = [&](const QString& q) {
            asked = q;
            return false;
        };
        press(page.findChild<QPushButton*>("清除默认班次"));
        QVERIFY2(asked.contains("2 名员工") && asked.contains(QString::fromStdString(na)) &&
                     asked.contains(QString::fromStdString(nb)),
                 qPrintable(asked));
        QCOMPARE(text("SELECT DefaultScheduleId FROM employees WHERE EmpId=" + a), shiftId);
        page.confirm = [](const QString&) { return true; };
        press(page.findChild<QPushButton*>("清除默认班次"));
        QCOMPARE(text("SELECT COUNT(*) FROM employees WHERE DefaultScheduleId<>0 AND EmpId IN (" + a + "," + b + ")"),
                 std::string("0"));
    }

    // "设置员工休息日": weekdays ticked with the space bar, day numbers typed and added (a wrong
    // one refused), the last N days, each saved; clearing asks first.
    void restDaysSavedByWeekDayNumberAndLastDays() {
        RestDaysPage page;
        page.resize(1000, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        press(page.findChild<QPushButton*>("saveWeekly"));
        QVERIFY(g_out.said("请选择要设置的员工"));
        const std::string e = text("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId DESC LIMIT 1");
        const std::string name = text("SELECT EmpName FROM employees WHERE EmpId=" + e);
        page.setEmployees(QString::fromStdString(e), QString::fromStdString(name));
        auto rule = [&](const char* column) { return text(std::string("SELECT ") + column + " FROM rest_rules WHERE EmpId=" + e); };

        for (int d : {0, 6}) {
            page.weekdayBox(d)->setChecked(false);
            page.weekdayBox(d)->setFocus();
            QTest::keyClick(page.weekdayBox(d), Qt::Key_Space);
        }
        for (int d = 1; d <= 5; ++d) page.weekdayBox(d)->setChecked(false);
        press(page.findChild<QPushButton*>("saveWeekly"));
        QCOMPARE(rule("xs_z0"), std::string("1"));
        QCOMPARE(rule("xs_z6"), std::string("1"));
        QCOMPARE(rule("xs_z3"), std::string("0"));
        QCOMPARE(gui_support::gridRow(page.list(), 0, QString::fromStdString(e)), 0); // listed at once

        page.dayEdit()->setFocus();
        QTest::keyClicks(page.dayEdit(), "40");
        press(page.findChild<QPushButton*>("addDay"));
        QVERIFY(g_out.said("日期号数不能大于31或者小于1"));
        QCOMPARE(page.dayListEdit()->text(), QString());
        page.dayEdit()->clear();
        QTest::keyClicks(page.dayEdit(), "15");
        press(page.findChild<QPushButton*>("addDay"));
        QTest::keyClicks(page.dayEdit(), "1");
        press(page.findChild<QPushButton*>("addDay"));
        QCOMPARE(page.dayListEdit()->text(), QString("15,01"));
        press(page.findChild<QPushButton*>("saveDays"));
        QCOMPARE(rule("Rest_Days"), std::string("15,01"));

        QTest::keyClicks(page.lastDaysEdit(), "29");
        press(page.findChild<QPushButton*>("saveLast"));
        QVERIFY(g_out.said("不能填大于28或者小于1的数字"));
        page.lastDaysEdit()->clear();
        QTest::keyClicks(page.lastDaysEdit(), "2");
        press(page.findChild<QPushButton*>("saveLast"));
        QCOMPARE(rule("Rest_LastN"), std::string("2"));

        QString asked;
        page.confirm = [&](const QString& q) {
            asked = q;
            return false;
        };
        press(page.findChild<QPushButton*>("clearRest"));
        QVERIFY2(asked.contains(QString::fromStdString(name)), qPrintable(asked));
        QCOMPARE(rule("Rest_LastN"), std::string("2"));
        page.confirm = [](const QString&) { return true; };
        press(page.findChild<QPushButton*>("clearRest"));
        QCOMPARE(text("SELECT COUNT(*) FROM rest_rules WHERE EmpId=" + e + " AND (xs_z0=1 OR Rest_LastN>0)"),
                 std::string("0"));
    }

    // A schedule record that cannot be fetched leaves an empty month, not a crash.
    void scheduleThatCannotBeFetchedShowsAnEmptyMonth() {
        ManualSchedulePage page(9, "99999999", nullptr);
        QVERIFY(page.OnInitDialog());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.grab(); // paints every cell
        int dated = 0;
        for (const auto& c : page.cells()) dated += c.date.size() == 8;
        QCOMPARE(dated, 42);
    }

    // A value the server refuses goes back to the stored one in the cell.
    void refusedExtendedValueGoesBack() {
        ExtendedParametersPage page;
        QVERIFY(page.OnInitDialog());
        page.resize(1000, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* list = page.list();
        const int row = gui_support::gridRow(list, 1, "月考勤截止日");
        QVERIFY(row >= 0);
        const QString stored = list->GetItemText(row, 3);
        list->SetItemText(row, 3, "40");
        page.cellChanged(row, 3, list->GetItemData(row));
        QVERIFY(g_out.said("月考勤截止日应为1到31之间的整数"));
        QCOMPARE(list->GetItemText(row, 3), stored);
        list->SetItemText(row, 3, "25");
        page.cellChanged(row, 3, list->GetItemData(row));
        QCOMPARE(text("SELECT Par_Value FROM ext_parameters WHERE Par_Key='attendance.month_end_day'"), std::string("25"));
        list->SetItemText(row, 3, "x");
        page.cellChanged(row, 3, list->GetItemData(row));
        QCOMPARE(list->GetItemText(row, 3), QString("25"));
        // The value column is wide enough for a date.
        QVERIFY(QFontMetrics(list->font()).horizontalAdvance("2025-01-01") < 130);
        page.list()->SetItemText(row, 3, "31");
        page.cellChanged(row, 3, list->GetItemData(row));
    }

    // Hour limits take decimals as typed; the precision in minutes takes whole numbers only.
    void hrParametersTakeDecimalHours() {
        HrParametersPage page;
        QVERIFY(page.OnInitDialog());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.edit(13)->clear();
        QTest::keyClicks(page.edit(13), "7.5");
        QTest::mouseClick(gui_support::button(&page, "保存"), Qt::LeftButton);
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("7.5"));
        page.edit(11)->clear();
        QTest::keyClicks(page.edit(11), "7.5");
        QTest::mouseClick(gui_support::button(&page, "保存"), Qt::LeftButton);
        QVERIFY(g_out.said("参数11的值"));
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("7.5")); // nothing of that save
        page.edit(11)->setText("30");
        page.edit(13)->setText("8");
        QTest::mouseClick(gui_support::button(&page, "保存"), Qt::LeftButton);
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("8"));
    }

    // The daily computation says how far it is and, when it ends, "完成: N 人 M 天", and offers to
    // refresh the view.
    void dailyComputationReportsItsEnd() {
        AttendanceCalcDialog dlg(QString(), 42);
        auto* page = dlg.page();
        bool refreshed = false;
        page->setRefresh([&] { refreshed = true; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const std::string emps = text("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId LIMIT 1");
        page->setEmployees(QString::fromStdString(emps), "someone");
        page->m_dayFrom->setDate(QDate::currentDate().addDays(-3));
        page->m_dayTo->setDate(QDate::currentDate().addDays(-2));
        page->m_daily->setFocus();
        QTest::keyClick(page->m_daily, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(page->m_progress->text().startsWith("完成:"), 20000);
        QCOMPARE(page->m_progress->text(), QString("完成: 1 人 2 天"));
        QVERIFY(page->m_refreshView->isVisible());
        QTest::mouseClick(page->m_refreshView, Qt::LeftButton);
        QVERIFY(refreshed);
    }

    // A picker steps to the next section by itself once one is full; the separator typed after
    // it was taken as one more step ("17:45:30" saved 17:00:45). Typed as a user types, dates and
    // times land as typed; a separator after a short section still moves on.
    void typedTimesLandAsTyped() {
        AttendanceCalcDialog dlg(QString(), 42);
        AttendanceCalcPage* page = dlg.page();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QDateTimeEdit* when = page->m_when;
        const QDate day = when->date();
        struct Case {
            QDateTimeEdit::Section from;
            const char* typed;
            QDateTime expect;
        };
        const Case cases[] = {
            {QDateTimeEdit::HourSection, "17:45:30", QDateTime(day, QTime(17, 45, 30))},
            {QDateTimeEdit::HourSection, "9:05:07", QDateTime(day, QTime(9, 5, 7))},
            {QDateTimeEdit::YearSection, "2026-03-09 08:05:00", QDateTime(QDate(2026, 3, 9), QTime(8, 5, 0))},
        };
        for (const Case& c : cases) {
            when->setDateTime(QDateTime(day, QTime(0, 0)));
            when->setFocus();
            when->setSelectedSection(c.from);
            QTest::keyClicks(when, QString::fromLatin1(c.typed));
            QCOMPARE(when->dateTime(), c.expect);
        }

        // The chooser opened from here has the one title every chooser has.
        QString title;
        QTimer::singleShot(200, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                title = w->windowTitle();
                w->close();
            }
        });
        QTest::mouseClick(page->m_choose, Qt::LeftButton);
        QCOMPARE(title, QString("选择员工"));
    }

    // A leave refused by the server shows its reason in the form's own message line.
    void refusedLeaveShowsItsReasonInTheForm() {
        output::install();
        output::setMessageBox([](QWidget*, const QString&) {}); // no pane here: nothing may block
        const std::string emp = text("SELECT EmpId FROM employees WHERE LeaveDate IS NULL ORDER BY EmpId DESC LIMIT 1");
        AbsenceDialog dlg(nullptr, 31, 1, QString());
        auto* page = dlg.page();
        QVERIFY(page->initialised());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The form fits a 1366 x 768 screen and shows the end-time picker whole.
        QVERIFY(dlg.width() <= 1366 && dlg.height() <= 768);
        QVERIFY(page->endEdit()->width() >= page->endEdit()->sizeHint().width() - 2);
        page->setEmployees(QString::fromStdString(emp), "someone");
        page->typeCombo()->setCurrentIndex(0);
        page->startEdit()->setDateTime(QDateTime(QDate(2031, 5, 6), QTime(8, 0)));
        page->endEdit()->setDateTime(QDateTime(QDate(2031, 5, 6), QTime(12, 0)));
        QVERIFY(page->save());
        QVERIFY(!page->save()); // the same time again
        auto* line = shell::messageLineOf(&dlg);
        QVERIFY(line);
        QVERIFY2(line->message().contains("已有请假单"), qPrintable(line->message()));
        capture();
    }
};

QTEST_MAIN(TestAttendanceGui)
#include "tst_attendance_gui.moc"
