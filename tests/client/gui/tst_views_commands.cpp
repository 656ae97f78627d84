// What a record view and the view function pane do with commands a user cannot or may not use
// yet, with pages that are gone, and with the panes' view when another window comes forward.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/shell/registry.h"
#include "client/controls/editable_grid.h"
#include "client/views/view_settings_dialog.h"
#include "client/views/view_function_pane.h"
#include "client/views/record_view.h"
#include "client/views/record_views.h"
#include "client/views/register.h"
#include "client/views/view_hub.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "support/context_login.h"
#include "support/peer.h"
#include "support/server_process.h"
#include "tests/client/gui/gui_support.h"

namespace {
// Builds a row stream: each field is GBK-encoded and ended by a NUL, rows follow back to back, and
// one more NUL closes the stream. So {{"7","7","新人"}} gives "7\0", "7\0", the encoded name and
// "\0", then the closing "\0".
std::string stream(std::initializer_list<std::initializer_list<std::string>> rows) {
    std::string s;
    for (const auto& r : rows)
        for (const auto& t : r) s += net::toGbk(t) + '\0';
    return s + '\0';
}
// A status-1 packet carrying the total, the page size and the page count as texts, turned into raw
// bytes so that a peer can send it after the rows.
std::string summary(const std::string& total, const std::string& size, const std::string& pages) {
    net::NetPacket p;
    p.status = 1;
    p.setText1(total);
    p.setText2(size);
    p.setPayloadText(pages);
    return testing_support::packetBytes(p);
}
// Copies at most sizeof(NetPacket) bytes of a request read from the peer into a packet, so its
// header fields can be compared.
net::NetPacket asPacket(const std::string& bytes) {
    net::NetPacket p;
    std::memcpy(&p, bytes.data(), std::min(bytes.size(), sizeof p));
    return p;
}
void answerNextBox(QMessageBox::StandardButton b) {
    // The box is modal and blocks the call that shows it, so this must be armed before that call.
    // After 50 ms the timer fires inside the box's own event loop and clicks the given button on
    // every visible box.
    QTimer::singleShot(50, [b] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->button(b)->click();
    });
}
// A view of one page of rows made here, without asking a server.
void fill(RecordView& v, std::initializer_list<int32_t> ids, int total, int pages, int current) {
    // The rows are changed between beginChange and endChange; the page figures are set afterwards,
    // with a page size of 10.
    v.listModel()->beginChange();
    v.table().DeleteAllColumns();
    v.table().InsertColumn(0, "编号");
    v.table().InsertColumn(1, "姓名");
    for (int32_t id : ids) v.table().InsertRow(v.table().rowCount(), id, {std::to_string(id), "某人"});
    v.listModel()->endChange();
    v.SetPageInfo(total, pages, current, 10);
}
} // namespace

class TestViewsCommands : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server_;
    // Every output line as (level, text), collected through the context's output hook.
    std::vector<std::pair<int, std::string>> lines_;
    // Counts clearOutput calls; each clear also empties lines_, so texts() shows only what came
    // after the last clear.
    int clears_ = 0;

    QStringList texts() const {
        QStringList out;
        for (const auto& l : lines_) out << QString::fromStdString(l.second);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        auto& ctx = core::clientContext();
        // For the whole run, all context output and clearing come to this object, so the tests
        // read the messages from lines_.
        ctx.setOutput([this](int l, const std::string& t) { lines_.emplace_back(l, t); });
        ctx.clearOutput = [this] {
            ++clears_;
            lines_.clear();
        };
        // Registers the views with the shell, so createView can build them by name.
        registerViewsWindows();
    }
    void init() {
        lines_.clear();
        clears_ = 0;
        // Filter attributes left behind by one test would apply to the next query, so they are
        // emptied before each test.
        ViewHub::instance().attributes.clear();
    }

    void viewsTheUserMayNotQueryDoNotOpen() {
        QVERIFY(gui_support::login(server_.port, "clerk", server_.clerkPassword));
        // A clerk may not query base salaries: no view is made, and one level 2 line names the
        // missing right.
        QWidget* refused = shell::createView(QStringLiteral("BaseSalaryView"), nullptr);
        QVERIFY(!refused);
        QCOMPARE(lines_.size(), size_t(1));
        QCOMPARE(lines_[0].first, 2);
        QVERIFY2(lines_[0].second.rfind("没有权限 ", 0) == 0, lines_[0].second.c_str());
        QVERIFY(lines_[0].second.find("请联系管理员") != std::string::npos);
        std::unique_ptr<QWidget> allowed(shell::createView(QStringLiteral("EmployeeView"), nullptr));
        QVERIFY(allowed);
    }

    // The base salaries are computed: 修改 opens nothing there and says where changes are made.
    void baseSalaryCommandsSayWhereChangesAreMade() {
        QVERIFY(gui_support::login(server_.port, "manager", server_.managerPassword));
        std::unique_ptr<QWidget> w(shell::createView(QStringLiteral("BaseSalaryView"), nullptr));
        auto* view = qobject_cast<RecordView*>(w.get());
        QVERIFY(view);
        // Discards what opening the view printed, so only the command's output is checked.
        lines_.clear();
        QVERIFY(view->RunCommand(CMD_MODIFY));
        QVERIFY2(!texts().isEmpty(), "no word at all");
        QCOMPARE(texts().last(), QStringLiteral("基础薪资不在此修改: 调整请在 薪资调整 中进行"));
        QVERIFY(!texts().join('\n').contains(QString::fromUtf8(shell::kNotYetProvided)));
    }

    void filterMessagesStayAfterThePageArrives() {
        QVERIFY(gui_support::login(server_.port, "manager", server_.managerPassword));
        core::FilterAttribute age;
        age.viewType = 8;
        age.dataType = "int";
        age.displayName = "年龄";
        age.field = "Age";
        age.value = "20至";
        ViewHub::instance().attributes.push_back(age);
        EmployeeView view;
        QVERIFY(view.LoadColumns());
        QVERIFY(view.QueryPage(1));
        // QueryPage clears the output once, and the filter message is still first afterwards, so
        // the clear came before the message.
        QCOMPARE(clears_, 1);
        QVERIFY2(texts().size() == 2, qPrintable(texts().join('\n')));
        // "20至" has nothing after 至, so that condition is dropped before the query instead of
        // failing it.
        QCOMPARE(texts()[0], QStringLiteral("系统自动放弃筛选条件 年龄 20至 至 运算符两边必需有值"));
        QVERIFY(texts()[1].startsWith(QStringLiteral("=======符合查询条件结果:")));
    }

    void aPageBeyondTheLastShowsTheLast() {
        QVERIFY(gui_support::login(server_.port, "manager", server_.managerPassword));
        LeaveView view;
        QVERIFY(view.LoadColumns());
        QVERIFY(view.QueryPage(1));
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        QVERIFY(pages >= 2);
        // Asking for five pages past the end lands on the last page, which has rows.
        QVERIFY(view.QueryPage(pages + 5));
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(current, pages);
        QVERIFY(view.GetItemCount() > 0);
    }

    void commandsWithoutTheirFormSaySo() {
        QVERIFY(gui_support::login(server_.port, "manager", server_.managerPassword));
        ContractView view; // contracts: its form is not registered in this program
        // Two rows on one page, made without a server.
        fill(view, {5, 6}, 2, 1, 1);
        ViewFunctionPane pane;
        ViewHub::instance().setCurrent(&view);
        QPushButton* add = pane.button(1482);
        QVERIFY(!add->isHidden()); // the view offers the command...
        // The button's enabled state and tooltip follow whether an editor is registered for the
        // view, as the registration below shows.
        QVERIFY(!add->isEnabled()); // ...but cannot run it yet, and says why
        QCOMPARE(add->toolTip(), QString::fromUtf8(shell::kNotYetProvided));
        QVERIFY(pane.button(1484)->isEnabled()); // delete is built in
        view.SetSelectionMark(0);
        QVERIFY(view.RunCommand(CMD_MODIFY));
        // RunCommand still returns true, and its only output is the not-yet-provided text.
        QCOMPARE(texts(), QStringList{QString::fromUtf8(shell::kNotYetProvided)});

        // Once a module registers the form, the same command opens it.
        QList<int> modes;
        // After the editor is registered and the pane refreshed, the button is enabled, and a
        // click calls the editor with mode 1.
        shell::registerRecordEditor(83, [&](QWidget*, int mode, const QString&) { modes << mode; });
        pane.refresh();
        QVERIFY(add->isEnabled());
        QVERIFY(add->toolTip().isEmpty());
        lines_.clear();
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(modes, QList<int>{1});
        // The view is a local, so the hub's current view is cleared to keep no pointer to it after
        // the test.
        ViewHub::instance().setCurrent(nullptr);
    }

    void anotherWindowInFrontTakesThePanesViewAway() {
        ContractView view;
        fill(view, {5}, 1, 1, 1);
        ViewFunctionPane pane;
        ViewHub::instance().setCurrent(&view);
        QVERIFY(!pane.button(1484)->isHidden());
        QLabel homePage(QStringLiteral("首页"));
        // A widget that is not a RecordView coming forward clears the hub's view: 1482 to 1484 are
        // hidden and the other buttons checked here are disabled.
        emit shell::Bus::instance().currentViewChanged(&homePage);
        QCOMPARE(ViewHub::instance().current(), static_cast<RecordView*>(nullptr));
        for (int id : {1482, 1483, 1484}) QVERIFY(pane.button(id)->isHidden());
        for (int id : {1480, 1481, 1491, 1492, 1493, 1494, 1533, 1534, 1561}) QVERIFY(!pane.button(id)->isEnabled());
        emit shell::Bus::instance().currentViewChanged(&view);
        QCOMPARE(ViewHub::instance().current(), &view);
        ViewHub::instance().setCurrent(nullptr);
    }

    void pagingButtonsFollowThePagesThatExist() {
        ContractView view;
        ViewFunctionPane pane;
        ViewHub::instance().setCurrent(&view);
        struct Case {
            int pages, current;
            bool back, forward;
        };
        // The total is pages × 10 with a page size of 10. Buttons 1491 and 1493 follow back, on
        // only when the current page is past 1; 1492 and 1494 follow forward, on only when pages
        // remain after it. Zero or one page leaves all four off.
        const Case cases[] = {{0, 0, false, false}, {1, 1, false, false}, {3, 1, false, true},
                              {3, 2, true, true},   {3, 3, true, false}};
        for (const Case& c : cases) {
            view.SetPageInfo(c.pages * 10, c.pages, c.current, 10);
            QCOMPARE(pane.button(1491)->isEnabled(), c.back);
            QCOMPARE(pane.button(1493)->isEnabled(), c.back);
            QCOMPARE(pane.button(1492)->isEnabled(), c.forward);
            QCOMPARE(pane.button(1494)->isEnabled(), c.forward);
        }
        view.SetPageInfo(0, 0, 0, 0);
        // With no pages, the context menu offers no command from CMD_FIRST through CMD_NEXT.
        for (const auto& [id, text] : view.ContextMenuEntries())
            QVERIFY2(id < CMD_FIRST || id > CMD_NEXT, qPrintable(text));
        ViewHub::instance().setCurrent(nullptr);
    }

    // A width, order or place count the stored record cannot hold is refused with the row and
    // field named, the cell opened for correcting; nothing is sent. The move commands act on the
    // row the keyboard highlighted.
    void displaySettingsRefuseWhatCannotBeStored() {
        QVERIFY(gui_support::login(server_.port, "manager", server_.managerPassword));
        ViewSettingsDialog dlg(8);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        EditableGrid* grid = dlg.showSet()->grid();
        QVERIFY(grid->GetItemCount() >= 3);
        // Grid row 1 is what the messages call 第2行, since rows count from 1 for the user; the
        // caption comes from column 2.
        const QString caption = grid->GetItemText(1, 2).trimmed();
        struct Case {
            int column;
            const char* text;
            QString expect;
        };
        // Going by the messages, column 7 is the width, 5 the order and 8 the place count; an
        // empty width is refused just like an out-of-range one.
        const Case cases[] = {
            {7, "1200", "第2行 " + caption + " 的列宽必须是0到999的整数"},
            {5, "1005", "第2行 " + caption + " 的排序必须是0到999的整数"},
            {8, "11", "第2行 " + caption + " 的取位必须是0到10的整数"},
            {7, "", "第2行 " + caption + " 的列宽必须是0到999的整数"},
        };
        for (const Case& c : cases) {
            const QString kept = grid->GetItemText(1, c.column);
            grid->SetItemText(1, c.column, QString::fromUtf8(c.text));
            lines_.clear();
            QVERIFY(!dlg.showSet()->Save());
            QCOMPARE(texts(), QStringList{c.expect});
            // The failing row is selected, and its bad column is the current cell, opened for
            // correcting.
            QCOMPARE(grid->GetSelectionMark(), 1);
            QCOMPARE(grid->currentIndex().column(), c.column);
            grid->setFocus(); // the opened cell closes unchanged
            QCoreApplication::processEvents();
            // Restores the value, so the next case starts from a row that would save.
            grid->SetItemText(1, c.column, kept);
        }
        lines_.clear();
        QVERIFY(dlg.showSet()->Save());
        QVERIFY(texts().contains(QStringLiteral("数据保存完毕")));

        // End highlights the last row by keyboard; "上移" moves that row, not the one clicked before.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        const int last = grid->GetItemCount() - 1;
        const int32_t lastId = grid->GetItemData(last);
        // End moves the keyboard highlight to the last row after the click on row 0;
        // MoveCommand(0) then moves that row up one place, and the selection follows it.
        QTest::keyClick(grid, Qt::Key_End);
        dlg.showSet()->MoveCommand(0);
        QCOMPARE(grid->GetItemData(last - 1), lastId);
        QCOMPARE(grid->GetSelectionMark(), last - 1);
    }

    void plainUserReadsViewSettingsOnly() {
        QVERIFY(gui_support::login(server_.port, "clerk", server_.clerkPassword));
        ViewSettingsDialog dlg(8);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* line = dlg.showSet()->findChild<QLabel*>("readOnlyLine");
        QVERIFY(line && line->isVisible());
        QVERIFY(line->text().contains(QStringLiteral("管理员")));
        QVERIFY(!dlg.showSet()->findChild<QPushButton*>("save")->isEnabled());
        QVERIFY(dlg.showSet()->pageSizeBox()->isReadOnly());
        // beginEdit refuses to open a cell for a plain user.
        QVERIFY(!dlg.showSet()->grid()->beginEdit(0, 2));
        // Captions only: the column names and table aliases are not shown to a plain user, nor
        // the filters' internal type names.
        QVERIFY(dlg.showSet()->grid()->isColumnHidden(0));
        QVERIFY(dlg.showSet()->grid()->isColumnHidden(1));
        QVERIFY(!dlg.showSet()->grid()->isColumnHidden(2));
        // A tick in the filter settings does not change (nor go out).
        dlg.findChild<QTabWidget*>()->setCurrentWidget(dlg.property());
        QCoreApplication::processEvents();
        EditableGrid* filters = dlg.property()->grid();
        QVERIFY(filters->GetItemCount() > 0);
        for (int r = 0; r < filters->GetItemCount(); ++r)
            QVERIFY2(filters->GetItemText(r, 1).endsWith(QStringLiteral("类型")), qPrintable(filters->GetItemText(r, 1)));
        const bool before = filters->GetCheck(0);
        lines_.clear();
        QTest::mouseClick(filters->viewport(), Qt::LeftButton, {}, filters->checkBoxRect(0).center());
        // The click leaves the tick as it was and prints nothing.
        QCOMPARE(filters->GetCheck(0), before);
        QVERIFY(texts().isEmpty());
    }

    // Scripted replies from here on: the process's connection talks to a peer.
    void deletingTheLastPageMovesBackAPage() {
        testing_support::ScriptedPeer peer;
        auto& ctx = core::clientContext();
        // From here on the context's connection talks to a scripted peer, and ctx.level is set
        // directly instead of logging in.
        peer.attach(ctx.conn);
        ctx.level = 2;
        ContractView view;
        // One row, id 27, on the third of three pages holding 21 records.
        fill(view, {27}, 21, 3, 3);
        ViewFunctionPane pane;
        ViewHub::instance().setCurrent(&view);
        view.SetSelectionMark(0);
        // The reply is queued before DeleteRecords runs, since that call waits for it;
        // answerNextBox confirms the question box the call shows.
        peer.send(testing_support::reply(27, net::toGbk("已删除")));
        answerNextBox(QMessageBox::Ok);
        view.DeleteRecords();
        QCOMPARE(asPacket(peer.read(sizeof(net::NetPacket))).operation, 0x02);
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        // 21 records minus the deleted one leaves 20, which fills exactly 2 pages of 10. Page 3 no
        // longer exists, so the view steps back to page 2, now the last page, and 1494 is off.
        QCOMPARE(total, 20);
        QCOMPARE(pages, 2);
        QCOMPARE(current, 2);
        QVERIFY(!pane.button(1494)->isEnabled());
        QCOMPARE(view.GetItemCount(), 0);
        ViewHub::instance().setCurrent(nullptr);
    }

    // A form's new record joins the rows and the figures: 数据量 20 -> 21 on pages of 10 makes a
    // third page, and "下一页" on page 2 becomes available.
    void aRecordAddedByAFormCountsInTheFigures() {
        testing_support::ScriptedPeer peer;
        auto& ctx = core::clientContext();
        peer.attach(ctx.conn);
        ctx.level = 2;
        ContractView view;
        fill(view, {5, 6}, 20, 2, 2);
        ViewFunctionPane pane;
        ViewHub::instance().setCurrent(&view);
        QCOMPARE(pane.statText(0), QString("20"));
        QVERIFY(!pane.button(1494)->isEnabled());
        // Replies to the record fetch: one row for id 7, then the figures.
        peer.send(testing_support::reply(1, stream({{"7", "7", "新人"}})) + summary("1", "10", "1"));
        // What a record form does once the server saved its record.
        QVERIFY(core::ReportRowItemUOI(ctx, 7, view.viewType(), view.table(), -1));
        view.refresh();
        int total, pages, current, size;
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, 21);
        QCOMPARE(pages, 3);
        // 21 records on pages of 10 need ceil(21 / 10) = 3 pages while the user stays on page 2,
        // so 1494 turns on.
        QCOMPARE(current, 2);
        QCOMPARE(pane.statText(0), QString("21"));
        QCOMPARE(pane.statText(1), QString("3"));
        QVERIFY(pane.button(1494)->isEnabled());
        // A changed record (same rows) leaves the figures alone.
        view.refresh();
        view.GetPageInfo(total, pages, current, size);
        QCOMPARE(total, 21);
        ViewHub::instance().setCurrent(nullptr);
    }

    void auditOfAViewWithoutKeyReloadsThePage() {
        testing_support::ScriptedPeer peer;
        auto& ctx = core::clientContext();
        peer.attach(ctx.conn);
        ctx.level = 2;
        // Monthly salary rows have no key for refreshing one row at a time, so the audit reloads
        // the whole page.
        MonthlySalaryView view; // monthly salaries: rows have no key to refresh one by one
        fill(view, {41, 42}, 25, 3, 2);
        view.SetCheck(0, true);
        // Audit step 1 with the caption "审核1"; after a successful audit its caption becomes "撤消1".
        ViewHub::instance().setAudit(1, QStringLiteral("审核1"), true);
        // Three replies are queued before the blocking call: the audit result, the page's rows
        // with row 41 changed, and the figures.
        peer.send(testing_support::reply(0, net::toGbk("审核完成")) +
                  testing_support::reply(1, stream({{"41", "41", "张三 已审核"}, {"42", "42", "李四"}})) +
                  summary("25", "10", "3"));
        view.AuditStep(1);
        const net::NetPacket audit = asPacket(peer.read(sizeof(net::NetPacket)));
        QCOMPARE(audit.requestClass, 0x05);
        QCOMPARE(audit.operation, 0x08);
        const net::NetPacket reload = asPacket(peer.read(sizeof(net::NetPacket)));
        QCOMPARE(reload.requestClass, 0x10);
        QCOMPARE(reload.operation, 0x02);
        // The reload asks for page 2, the page set by fill.
        QCOMPARE(reload.text1Str(), std::string("2")); // the page the user is on
        // The page reload does not clear the output, so the audit's summary is still there.
        QCOMPARE(clears_, 0);                           // the audit's summary stays in the pane
        QVERIFY(texts().join('\n').contains(QStringLiteral("审核量:1  成功数:1  失败数:0")));
        QCOMPARE(view.GetItemText(0, 1), QStringLiteral("张三 已审核"));
        QCOMPARE(ViewHub::instance().auditText(1), QStringLiteral("撤消1"));
    }

    void cleanupTestCase() {
        // Closes the connection used by the scripted tests before stopping the server.
        core::clientContext().conn.close();
        server_.stop();
    }
};

QTEST_MAIN(TestViewsCommands)
#include "tst_views_commands.moc"
