// A record view and the filter tab against the real server.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/controls/property_grid.h"
#include "client/core/context.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/record_views.h"
#include "client/views/view_hub.h"
#include "net/exchange.h"
#include "support/context_login.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

class TstViewsServer : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server;
    gui_support::OutputLines out;

    // Answers the next message box with the given button; *asked receives its text.
    void answerNextBox(QMessageBox::StandardButton b, QString* asked = nullptr) {
        QTimer::singleShot(50, [b, asked] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    QVERIFY(box->text().startsWith(QString("确定删除所选项吗?")));
                    QCOMPARE(box->windowTitle(), QString("数据无价"));
                    if (asked) *asked = box->text();
                    box->button(b)->click();
                }
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        auto& ctx = core::clientContext();
        out.attach();
        QVERIFY(testing_support::LoginContext(ctx, server.port, "manager", server.managerPassword));
    }

    void pagesFilterDeleteAndAudit() {
        FilterPane pane;
        QVERIFY(pane.InitFilterGrid());
        QVERIFY(pane.grid()->propertyCount() > 0);
        ViewFunctionPane functions;
        LeaveView view;
        view.resize(900, 500);
        ViewHub::instance().setCurrent(&view);
        view.OnInitialUpdate();
        QVERIFY(view.table().columnCount() > 0);
        QVERIFY(view.GetItemCount() > 0);
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 1);
        QVERIFY2(pages >= 2, "the demo data should give several pages");
        QCOMPARE(view.GetItemCount(), size);
        QCOMPARE(functions.statText(0), QString::fromStdString(core::FormatRowCount(total)));
        QVERIFY(!functions.button(1491)->isEnabled()); // 首页 on page 1
        QVERIFY(functions.button(1494)->isEnabled());  // 下一页

        // Paging forward and back.
        QVERIFY(view.RunCommand(CMD_NEXT));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 2);
        int32_t firstOfPage2 = view.GetItemData(0);
        QVERIFY(view.RunCommand(CMD_LAST));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, pages);
        QVERIFY(!view.ContextMenuEntries().contains(qMakePair(int(CMD_NEXT), QString("下一页"))));
        QVERIFY(view.RunCommand(CMD_FIRST));
        QVERIFY(view.GetItemData(0) != firstOfPage2);

        // A filter on an employee text attribute narrows the result; one that tries to
        // break out of its literal is only a strange name.
        auto& attrs = ViewHub::instance().attributes;
        int nameAttr = -1;
        for (int i = 0; i < static_cast<int>(attrs.size()); ++i)
            if (attrs[i].viewType == 8 && attrs[i].dataType == "string") nameAttr = i;
        QVERIFY(nameAttr >= 0);
        pane.grid()->setValue(nameAttr, "x' or 1=1 --");
        QVERIFY(view.QueryPage(1));
        QCOMPARE(view.GetItemCount(), 0);
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, 0);
        pane.grid()->setValue(nameAttr, "");
        QVERIFY(view.QueryPage(1));
        int allTotal = 0;
        view.GetPageInfo(allTotal, pages, current, size);
        QVERIFY(allTotal > 0);

        // Delete two checked rows, confirming; a cancelled box sends nothing.
        int32_t a = view.GetItemData(0), b = view.GetItemData(1);
        view.SetCheck(0, true);
        view.SetCheck(1, true);
        answerNextBox(QMessageBox::Cancel);
        view.DeleteRecords();
        QCOMPARE(view.FindRowById(a), 0);
        QString asked;
        answerNextBox(QMessageBox::Ok, &asked);
        out.clear();
        view.DeleteRecords();
        QVERIFY2(asked.contains("共 2 条记录:\n"), qPrintable(asked));
        QCOMPARE(view.FindRowById(a), -1);
        QCOMPARE(view.FindRowById(b), -1);
        QVERIFY(out.said("==========预期删除量:2  成功数:2  失败数:0=========="));
        QVERIFY(view.QueryPage(1));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, allTotal - 2);

        // Audit step 1 on the marked row: state fetched on click, button flips after success.
        view.CheckAll(false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QRect cell = view.visualRect(view.model()->index(0, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QString before = ViewHub::instance().auditText(1);
        QVERIFY(before == "审核1" || before == "撤消1");
        out.clear();
        view.AuditStep(1);
        QString after = ViewHub::instance().auditText(1);
        QVERIFY2(after != before, qPrintable(QString(out.last())));
        QVERIFY(out.said("量:1  成功数:1  失败数:0"));
        QCOMPARE(functions.button(1485)->text(), after);
        view.AuditStep(1); // and back
        QCOMPARE(ViewHub::instance().auditText(1), before);

        // For a look under a real display: VIEWS_LOOK=1 keeps both windows up for a while.
        if (qEnvironmentVariableIsSet("VIEWS_LOOK")) {
            view.SetHighlightText(view.GetItemText(0, 1).left(1));
            pane.resize(300, 700);
            pane.move(0, 0);
            view.move(310, 0);
            pane.show();
            QTest::qWait(6000);
        }
    }

    // The keyboard moves the highlighted row; delete and the audit buttons follow that record,
    // not the one last clicked, and a sort does not leave the buttons on another record's state.
    void keyboardChoosesTheRecordCommandsActOn() {
        ViewFunctionPane functions;
        OvertimeView view;
        view.resize(900, 600);
        ViewHub::instance().setCurrent(&view);
        view.OnInitialUpdate();
        QVERIFY(view.GetItemCount() >= 6);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto clickRow = [&](int r) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(r, 1)).center());
        };

        // Click row 1, Down twice: the highlighted row 3 is the one deleted, and the question names it.
        clickRow(1);
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), 3);
        const int32_t third = view.GetItemData(3), first = view.GetItemData(1);
        const QString described = QString::fromStdString(core::DescribeRow(view.table(), 3));
        QString asked;
        answerNextBox(QMessageBox::Ok, &asked);
        view.DeleteRecords();
        QCOMPARE(asked, QString("确定删除所选项吗?\n共 1 条记录:\n") + described);
        QCOMPARE(view.FindRowById(third), -1);
        QVERIFY(view.FindRowById(first) >= 0);

        // End, Home and Shift+Down each choose the record the highlight is on.
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int row;
        };
        const int last = view.GetItemCount() - 1;
        const Step steps[] = {{Qt::Key_End, {}, last}, {Qt::Key_Home, {}, 0}, {Qt::Key_Down, Qt::ShiftModifier, 1}};
        for (const Step& st : steps) {
            QTest::keyClick(&view, st.key, st.mods);
            QCOMPARE(view.currentIndex().row(), st.row);
            QCOMPARE(view.ChosenIdText(), std::to_string(view.GetItemData(st.row)));
        }

        // Audit the record on row 0, then make another record row 0 by sorting: a click on row 0
        // shows that record's state (as the server has it), not the audited one's.
        auto stateOf = [](int32_t id) {
            core::AuditState st;
            if (!core::FetchAuditState(core::clientContext(), 33, id, st) || st.steps < 1) return QString();
            return QString::fromStdString(core::AuditButtonText(1, st.done[0]));
        };
        QTest::keyClick(&view, Qt::Key_Home);
        const int32_t audited = view.GetItemData(0);
        const QString before = ViewHub::instance().auditText(1);
        QCOMPARE(before, stateOf(audited));
        view.AuditStep(1);
        const QString after = ViewHub::instance().auditText(1);
        QVERIFY(after != before);
        QCOMPARE(after, stateOf(audited));
        // The list's own sort of the rows it holds (a one-page list sorts so).
        for (int tries = 0; tries < 4 && view.GetItemData(0) == audited; ++tries) {
            view.table().SortByColumn(1, core::SortFlavour::FourStates);
            view.refresh();
        }
        QVERIFY(view.GetItemData(0) != audited);
        QCOMPARE(view.GetItemData(view.GetSelectionMark()), audited); // the mark went with its record
        // Make the other record's state differ from the audited one's, behind the view's back.
        const int32_t other = view.GetItemData(0);
        if (stateOf(other) == after) {
            core::AuditState st;
            QVERIFY(core::FetchAuditState(core::clientContext(), 33, other, st));
            std::vector<unsigned long> ids{static_cast<unsigned long>(other)};
            std::string text = after.toStdString(); // the button text says what to do: undo what is done
            core::RunAuditStep(core::clientContext(), 33, 1, text, ids, view.table());
        }
        QVERIFY(stateOf(other) != after);
        clickRow(0);
        QCOMPARE(ViewHub::instance().auditText(1), stateOf(other));
        // Back on the audited record by keyboard: its own state again.
        const int at = view.FindRowById(audited);
        QTest::keyClick(&view, Qt::Key_Home);
        for (int r = 0; r < at; ++r) QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(ViewHub::instance().auditText(1), after);
        view.AuditStep(1);
        ViewHub::instance().setCurrent(nullptr);
    }

    // A view of several pages sorted by a column title is sorted as a whole: paging on shows the
    // rest in order, and the first row after a descending click is the latest of all.
    void headerSortOrdersEveryPage() {
        LeaveView view;
        view.OnInitialUpdate();
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        QVERIFY(pages >= 2);
        int col = -1;
        for (int c = 0; c < view.table().columnCount() && col < 0; ++c)
            if (view.GetColumnTitle(c).contains("开始")) col = c;
        QVERIFY2(col >= 0, qPrintable(view.headerCtrl()->GetTitles()));
        auto everyPage = [&] {
            QStringList out;
            for (int page = 1;; ++page) {
                view.GetPageInfo(total, pages, current, size);
                if (current != page) return QStringList{"page " + QString::number(page) + " not reached"};
                // The header's mark says the rows are sorted by that column.
                if (view.table().sortedColumn() != col) return QStringList{"no sort mark"};
                for (int r = 0; r < view.GetItemCount(); ++r) out << view.GetItemText(r, col);
                if (current >= pages) return out;
                view.RunCommand(CMD_NEXT);
            }
        };
        emit view.headerCtrl()->sectionClicked(col); // ascending
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 1);
        const QStringList ascending = everyPage();
        QCOMPARE(ascending.size(), total);
        QStringList sorted = ascending;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(ascending, sorted);

        emit view.headerCtrl()->sectionClicked(col); // descending, from page 1 again
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, 1);
        QCOMPARE(view.GetItemText(0, col), sorted.last());
        QCOMPARE(view.table().sortedState(), 1);
    }
};

QTEST_MAIN(TstViewsServer)
#include "tst_views_server.moc"
