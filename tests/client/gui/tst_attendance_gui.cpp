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

#include "client/attendance/dlg_calender.h"
#include "client/attendance/dlg_tpl_afleave.h"
#include "client/attendance/dlg_tpl_attendance.h"
#include "client/attendance/page_afleave_add.h"
#include "client/attendance/page_ban.h"
#include "client/attendance/page_paiban.h"
#include "client/attendance/page_parameterhr.h"
#include "client/attendance/page_paramterb.h"
#include "client/controls/dlistctrl.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/shell/formmessage.h"
#include "server/store/database.h"
#include "support/context_login.h"
#include "support/server_db.h"
#include "support/server_process.h"

namespace {

std::vector<std::pair<int, std::string>> g_lines;

bool said(const std::string& part) {
    for (const auto& l : g_lines)
        if (l.second.find(part) != std::string::npos) return true;
    return false;
}

QPushButton* button(QWidget* in, const QString& text, const QString& group = {}) {
    for (auto* b : in->findChildren<QPushButton*>()) {
        if (b->text() != text) continue;
        auto* g = qobject_cast<QGroupBox*>(b->parentWidget());
        if (group.isEmpty() || (g && g->title().contains(group))) return b;
    }
    return nullptr;
}

int rowOf(DListCtrl* l, int column, const QString& text) {
    for (int r = 0; r < l->GetItemCount(); ++r)
        if (l->GetItemText(r, column) == text) return r;
    return -1;
}

void capture() {
    core::clientContext().setOutput([](int l, const std::string& t) { g_lines.emplace_back(l, t); });
}

} // namespace

class TestAttendanceGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    std::unique_ptr<store::Database> db;

    std::string text(const std::string& sql) { return db->scalarText(sql).value_or(""); }
    bool login(const std::string& user, const std::string& pw) {
        core::clientContext().conn.close();
        return testing_support::LoginContext(core::clientContext(), server.port, user, pw);
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        db = testing_support::openServerDb(server);
        capture();
        QVERIFY(login("admin", server.adminPassword));
    }
    void init() {
        g_lines.clear();
        capture();
    }

    // A date type gets the kind chosen before it is added, shows it, paints days and asks
    // before it goes, naming itself and its days.
    void calendarKindsPaintingAndAskedDelete() {
        Dlg_Calender dlg;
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
        QVERIFY(said("类型名不能超过20个字节"));
        dlg.beginRename(k);
        dlg.renameEdit()->clear();
        dlg.renameEdit()->insert(QStringLiteral("公司年会"));
        QTest::keyClick(dlg.renameEdit(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(dlg.dateTypes().back().name), QString("公司年会"));

        // Choose it in the legend, paint Monday the 3rd, save with the button.
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, Dlg_Calender::legendNameRect(k).center());
        QCOMPARE(dlg.currentType(), k);
        int third = -1;
        for (int i = 0; i < 42; ++i)
            if (dlg.cells()[i].date == year + "0203") third = i;
        QVERIFY(third >= 0);
        QTest::mouseClick(&dlg, Qt::LeftButton, {}, Dlg_Calender::cellRect(third).center());
        QCOMPARE(dlg.cells()[third].type, k);
        QTest::mouseClick(button(&dlg, "保存"), Qt::LeftButton);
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
        Page_Ban page;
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
        auto* add = button(&page, "添加", "班次名称");
        QVERIFY(add);
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Space);
        const int row = rowOf(shifts, 0, "测试夜班A");
        QVERIFY(row >= 0);
        QCOMPARE(shifts->GetItemText(row, 1), QString("是"));
        QCOMPARE(text("SELECT Ban_Night FROM shifts WHERE Ban_Name='测试夜班A'"), std::string("1"));
        QCOMPARE(text("SELECT Ban_Night FROM shifts WHERE Ban_Name='" + first.toStdString() + "'"),
                 std::string(firstNight == "是" ? "1" : "0"));

        // A right-click on a shift with segments loads them, as a click would.
        page.selectShift(row); // the new shift has no segments
        QCOMPARE(page.segmentList()->GetItemCount(), 0);
        const int withSegments = rowOf(shifts, 0, first);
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
        QVERIFY(said("班次名称不能超过30个字节"));
    }

    void nightBoxRefusedStaysAsTheShiftIs() {
        db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT id, 24, 3, 0 FROM users WHERE name='clerk' "
                "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=0");
        db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT id, 24, 4, 1 FROM users WHERE name='clerk' "
                "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=1");
        QVERIFY(login("clerk", server.clerkPassword));
        Page_Ban page;
        QVERIFY(page.OnInitDialog());
        page.show();
        page.selectShift(0);
        const bool was = page.nightBox()->isChecked();
        QTest::mouseClick(page.nightBox(), Qt::LeftButton);
        QCOMPARE(page.nightBox()->isChecked(), was);
        QVERIFY(login("admin", server.adminPassword));
    }

    // A schedule record that cannot be fetched leaves an empty month, not a crash.
    void scheduleThatCannotBeFetchedShowsAnEmptyMonth() {
        Page_Paiban page(9, "99999999", nullptr);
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
        Page_ParamterB page;
        QVERIFY(page.OnInitDialog());
        page.resize(1000, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* list = page.list();
        const int row = rowOf(list, 1, "月考勤截止日");
        QVERIFY(row >= 0);
        const QString stored = list->GetItemText(row, 3);
        list->SetItemText(row, 3, "40");
        page.cellChanged(row, 3, list->GetItemData(row));
        QVERIFY(said("月考勤截止日应为1到31之间的整数"));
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
        Page_ParameterHR page;
        QVERIFY(page.OnInitDialog());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.edit(13)->clear();
        QTest::keyClicks(page.edit(13), "7.5");
        QTest::mouseClick(button(&page, "保存"), Qt::LeftButton);
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("7.5"));
        page.edit(11)->clear();
        QTest::keyClicks(page.edit(11), "7.5");
        QTest::mouseClick(button(&page, "保存"), Qt::LeftButton);
        QVERIFY(said("参数11的值"));
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("7.5")); // nothing of that save
        page.edit(11)->setText("30");
        page.edit(13)->setText("8");
        QTest::mouseClick(button(&page, "保存"), Qt::LeftButton);
        QCOMPARE(text("SELECT value FROM hr_parameters WHERE no=13"), std::string("8"));
    }

    // The daily computation says how far it is and, when it ends, "完成: N 人 M 天", and offers to
    // refresh the view.
    void dailyComputationReportsItsEnd() {
        Dlg_Tpl_Attendance dlg(QString(), 42);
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
        Dlg_Tpl_Attendance dlg(QString(), 42);
        Page_Attendance* page = dlg.page();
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
        Dlg_Tpl_Afleave dlg(nullptr, 31, 1, QString());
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
