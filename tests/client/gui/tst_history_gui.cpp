// "修改记录" against the real server: a salary adjustment changed by the manager and then by the
// administrator shows both changes from the view's context menu, opened with the keyboard; the
// employee editor's tab shows the employee's changes; the super administrator's window filters
// the list and exports it to a workbook, and nobody else opens it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include "client/admin/history_window.h"
#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/personnel/employee_dialog.h"
#include "client/views/record_history_dialog.h"
#include "client/views/record_history_panel.h"
#include "client/views/record_views.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/records/payroll.h"
#include "server/store/history.h"
#include "support/context_login.h"
#include "support/server_db.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {

// The record views' "修改记录" command.
constexpr int kHistoryCommand = 40211;

// Leaves the window up for a look on a real display (HOLD_MS=3000 under Xvfb).
void holdForALook() {
    if (const int hold = qEnvironmentVariableIntValue("HOLD_MS"); hold > 0) QTest::qWait(hold);
}

// Runs check on the next modal window of type W once it shows, then closes it with Escape.
template <class W> void onNextModal(std::function<void(W*)> check, bool* seen) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    int tries = 0;
    QObject::connect(timer, &QTimer::timeout, [timer, check, seen, tries]() mutable {
        if (++tries > 500) {
            timer->deleteLater();
            return;
        }
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        holdForALook();
        check(w);
        *seen = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    timer->start();
}

QStringList rowOf(QTableWidget* t, int r) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return out;
}

} // namespace

class TstHistoryGui : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    gui_support::OutputLines out;
    int32_t adjustId = 0;
    QString person; // the adjustment's employee as users know them: job number and name

    bool login(const std::string& user) {
        auto& ctx = core::clientContext();
        ctx.conn.close();
        const std::string& pw = user == "admin" ? server.adminPassword : user == "manager" ? server.managerPassword
                                                                                           : server.clerkPassword;
        return testing_support::LoginContext(ctx, server.port, user, pw);
    }
    // Writes the adjustment through the form request, as the adjustment form sends it.
    int32_t writeAdjust(uint16_t op, const std::string& ids, const net::SalaryAdjustRecord& r) {
        auto& c = core::clientContext().conn;
        net::NetPacket p(0x30, op);
        p.selector = 73;
        if (!net::SendWithText(p, c, ids) || !net::SendAll(c, &r, sizeof r)) return -100;
        net::NetPacket q;
        if (!net::RecvPacket(c, q)) return -100;
        return q.status;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        out.attach();
        auto db = testing_support::openServerDb(server);
        const int64_t emp = *db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE LeaveDate IS NULL");
        person = QString::fromStdString(*db->scalarText("SELECT Jobnum || ' ' || EmpName FROM employees WHERE EmpId=?", emp));

        // Entered by the administrator, changed by the manager, then by the administrator.
        net::SalaryAdjustRecord adj{};
        adj.amounts[0] = 4000;
        net::setField(adj.date, "2030-07-01");
        net::setField(adj.remark, "试用");
        QVERIFY(login("admin"));
        adjustId = writeAdjust(1, std::to_string(emp), adj);
        QVERIFY(adjustId > 0);
        adj.amounts[0] = 4500;
        QVERIFY(login("manager"));
        QVERIFY(writeAdjust(3, std::to_string(adjustId), adj) > 0);
        adj.amounts[0] = 5200;
        net::setField(adj.remark, "转正");
        QVERIFY(login("admin"));
        QVERIFY(writeAdjust(3, std::to_string(adjustId), adj) > 0);
    }

    void contextMenuShowsBothChangesNewestFirst() {
        QVERIFY(login("manager"));
        SalaryAdjustmentView view;
        view.resize(900, 500);
        view.show();
        view.OnInitialUpdate();
        // The record may be on any page.
        int row = -1;
        for (int page = 0; page < 1000 && row < 0; ++page) {
            for (int r = 0; r < view.GetItemCount(); ++r)
                if (view.GetItemData(r) == adjustId) row = r;
            if (row >= 0) break;
            int total, pages, current, size;
            view.GetPageInfo(total, pages, current, size);
            if (current >= pages) break;
            QVERIFY(view.RunCommand(CMD_NEXT));
        }
        QVERIFY2(row >= 0, "the adjustment is listed");
        view.SetSelectionMark(row);
        QVERIFY(view.ContextMenuEntries().contains(qMakePair(kHistoryCommand, QStringLiteral("修改记录"))));

        bool shown = false;
        onNextModal<RecordHistoryDialog>(
            [&](RecordHistoryDialog* dlg) {
                QTableWidget* t = dlg->panel()->table();
                QCOMPARE(dlg->windowTitle(), QStringLiteral("修改记录"));
                QStringList base;
                QString remarkChange;
                for (int r = 0; r < t->rowCount(); ++r) {
                    const QStringList c = rowOf(t, r);
                    // time, user, address, kind, field, old, new
                    if (c[3] == QStringLiteral("修改") && c[5] != c[6] && c[4] == QStringLiteral("底薪"))
                        base << c[1] + ":" + c[5] + "->" + c[6];
                    if (c[3] == QStringLiteral("修改") && c[6] == QStringLiteral("转正")) remarkChange = c[5];
                }
                const QStringList expect = {"admin:4500->5200", "manager:4000->4500"};
                QCOMPARE(base, expect);
                QCOMPARE(remarkChange, QStringLiteral("试用"));
                QCOMPARE(rowOf(t, t->rowCount() - 1)[3], QStringLiteral("添加"));
                // An addition and two changes: three entries, not three changes.
                auto* summary = dlg->panel()->findChild<QLabel*>();
                QVERIFY(summary);
                QCOMPARE(summary->text(), QStringLiteral("共 3 条修改记录"));
                // Fields the view does not show go by the users' names too.
                for (int r = 0; r < t->rowCount(); ++r) QVERIFY2(rowOf(t, r)[4] != "EmpId", qPrintable(rowOf(t, r).join('|')));
                // The employee the addition names shows as users know them, not by a number.
                bool employeeShown = false;
                for (int r = 0; r < t->rowCount(); ++r)
                    if (rowOf(t, r)[4] == QStringLiteral("员工")) {
                        QCOMPARE(rowOf(t, r)[6], person);
                        employeeShown = true;
                    }
                QVERIFY(employeeShown);
            },
            &shown);
        // The context menu by keyboard: the menu key, then the last entry (修改记录 closes the
        // list while paging is impossible, else the paging entries follow it).
        QTimer::singleShot(100, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("修改记录")) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            QFAIL("no 修改记录 in the menu");
        });
        // What the menu key sends to the focused view.
        view.setFocus();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(20, 20), view.mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&view, &menuKey);
        QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
    }

    void employeeEditorHasAHistoryTab() {
        QVERIFY(login("admin"));
        auto db = testing_support::openServerDb(server);
        const int64_t emp = *db->scalarInt("SELECT MIN(EmpId) FROM employees WHERE LeaveDate IS NULL");
        store::HistoryContext who;
        who.userId = 1;
        who.userName = "admin";
        store::setHistoryContext(*db, who);
        db->run("UPDATE employees SET Phone='13900009999' WHERE EmpId=?", emp);

        EmployeeDialog dlg(nullptr, static_cast<int32_t>(emp));
        QVERIFY(dlg.opened());
        dlg.show();
        auto* tabs = dlg.findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(1), QStringLiteral("修改记录"));
        QCOMPARE(dlg.history()->table()->rowCount(), 0); // not asked for until shown
        tabs->setFocus();
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        holdForALook();
        QTableWidget* t = dlg.history()->table();
        QVERIFY(t->rowCount() > 0);
        const QStringList newest = rowOf(t, 0);
        QCOMPARE(newest[1], QStringLiteral("admin"));
        QCOMPARE(newest[6], QStringLiteral("13900009999"));
        // The view's caption, not the column name.
        QCOMPARE(newest[4], QStringLiteral("电话"));
    }

    void adminWindowFiltersAndExports() {
        // Nobody but a super administrator opens it.
        QVERIFY(login("manager"));
        out.clear();
        OpenHistoryWindow(nullptr);
        QVERIFY(out.said("需要超级管理员权限"));
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(login("admin"));
        HistoryWindow w;
        QVERIFY(w.load());
        w.show();
        QVERIFY(w.list()->rowCount() > 0);
        const int tableIndex = w.tableBox()->findData(QStringLiteral("salary_adjust"));
        QVERIFY(tableIndex > 0);
        // The filter offers tables by the users' name for them alone.
        QCOMPARE(w.tableBox()->itemText(tableIndex), QStringLiteral("工资调整"));
        w.tableBox()->setCurrentIndex(tableIndex);
        w.userEdit()->setFocus();
        QTest::keyClicks(w.userEdit(), "manager");
        QTest::keyClick(w.userEdit(), Qt::Key_Return);
        QVERIFY(w.list()->rowCount() >= 1);
        holdForALook();
        bool found = false;
        for (int r = 0; r < w.list()->rowCount(); ++r) {
            const QStringList c = rowOf(w.list(), r);
            QCOMPARE(c[1], QStringLiteral("manager"));
            if (c[4] == QString::number(adjustId) && c[6].contains(QStringLiteral("4000 → 4500"))) found = true;
        }
        QVERIFY(found);
        // A range in the past matches nothing.
        w.rangeBox()->setChecked(true);
        w.fromEdit()->setDate(QDate(2001, 1, 1));
        w.toEdit()->setDate(QDate(2001, 12, 31));
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        QCOMPARE(w.list()->rowCount(), 0);
        w.rangeBox()->setChecked(false);
        QTest::mouseClick(w.queryButton(), Qt::LeftButton);
        const int shown = w.list()->rowCount();
        QVERIFY(shown >= 1);

        QTemporaryDir dir;
        std::string opened;
        Workbook::setDocumentDir(dir.path().toStdString());
        Workbook::setOpener([&](const std::string& p) {
            opened = p;
            return true;
        });
        QTest::mouseClick(w.exportButton(), Qt::LeftButton);
        Workbook::setOpener(nullptr);
        Workbook::setDocumentDir("");
        QVERIFY(!opened.empty());
        Workbook book;
        book.SetFilePath(opened);
        QVERIFY(book.InitExce());
        QCOMPARE(book.GetRowsCount(), shown + 1);
        std::string cell;
        book.GetItemVal(1, 7, cell);
        QCOMPARE(QString::fromStdString(cell), QStringLiteral("修改内容"));
        book.GetItemVal(2, 2, cell);
        QCOMPARE(QString::fromStdString(cell), QStringLiteral("manager"));
    }

    void cleanupTestCase() {
        core::clientContext().conn.close();
        server.stop();
    }
};

QTEST_MAIN(TstHistoryGui)
#include "tst_history_gui.moc"
