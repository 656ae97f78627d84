/*
 * Qt Test suite for the client's main window shell, run against a test server process that starts
 * once for the whole run. initTestCase points the login setup at that server without encryption,
 * then registers stub commands that record their id and two label views that carry a window title,
 * so ribbon ids have something to open. Each test builds its own MainWindow and checks the window
 * through what it leaves behind: output pane lines, shell::Bus signals caught by QSignalSpy, and
 * the process-wide client context. That context (connection, level, rights, user) is shared by all
 * tests and only partly reset by init, so tests that need a session log in first through loginAs.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "client/app/view_tab.h"
#include "client/app/login_dialog.h"
#include "client/app/main_window.h"
#include "client/app/navigation_pane.h"
#include "client/app/ribbon_bar.h"
#include "client/core/context.h"
#include "client/output/output_list.h"
#include "client/output/output_pane.h"
#include "client/shell/registry.h"
#include "net/exchange.h"
#include "shell_fixture.h"
#include "support/server_process.h"

using testing_support::ServerProcess;

namespace {
// Reads the output pane's rows in display order, so tests can compare whole messages exactly; an
// empty list means nothing was reported.
QStringList lines(MainWindow& f) {
    QStringList out;
    OutputList* list = f.outputPane()->listBox();
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Answers the next modal dialog from inside its event loop.
void whenDialogOpens(std::function<void(LoginDialog*)> act) {
    // The caller's next call blocks in a modal event loop, so this runs 50 ms later from inside
    // it; act is captured by value because this function returns long before the timer fires. If
    // no LoginDialog is active by then, act is skipped and the test's own checks catch it.
    QTimer::singleShot(50, [act] {
        auto* d = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (d) act(d);
    });
}
} // namespace

// Slots run in declaration order against one shared client context, so a test inherits whatever
// connection state the one before it left.
class TestFrame : public QObject {
    Q_OBJECT

    ServerProcess server_;
    // Holds client.ini for the run; it must be valid before the setup at initTestCase points at
    // it.
    QTemporaryDir dir_;
    // LoginSetup keeps a pointer to this store, so it lives as a member for the whole run rather
    // than inside one test.
    MemoryPasswordStore store_;
    // Ids appended by the stub commands registered in initTestCase; init empties it so each test
    // sees only its own runs.
    QStringList commandsRun_;

    // Logs the process-wide connection in as user, the way start-up leaves it.
    bool loginAs(const QString& user, const std::string& pw) {
        // create() comes first, so a login still has a connection to use after an earlier test has
        // closed it.
        auto& ctx = core::clientContext();
        ctx.conn.create();
        LoginDialog d;
        d.findChild<QLineEdit*>("serverAddress")->setText("127.0.0.1");
        d.findChild<QLineEdit*>("tcpPort")->setText(QString::number(server_.port));
        d.findChild<QLineEdit*>("userName")->setText(user);
        d.findChild<QLineEdit*>("password")->setText(QString::fromStdString(pw));
        // OnLogin is called directly instead of clicking, so no event loop is needed; the dialog
        // ends Accepted only when the login went through.
        d.OnLogin();
        return d.result() == QDialog::Accepted;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The server must be running before its port is copied into the login setup below.
        QVERIFY2(server_.start(), "virud-server did not start");
        // Installed before any MainWindow exists, so every message reaches the output pane that
        // lines() reads.
        output::install();
        LoginSetup& s = LoginSetup::current();
        s.encryption = LoginSetup::Encryption::Off; // the test server speaks the plain wire
        s.settingsFile = dir_.filePath("client.ini");
        s.passwords = &store_;
        s.server = "127.0.0.1";
        s.port = QString::number(server_.port);
        // 40013 and 40056 stand in for the level-checked commands and 40143 for the rights-checked
        // one; each records its own id.
        for (int id : {40013, 40056, 40143})
            shell::registerCommand(id, [this, id](QWidget*) { commandsRun_ << QString::number(id); });
        // The window title set here is what the tests expect as the current view's title and as
        // the start of the main window's title.
        shell::registerView("EmployeeView", [](QWidget* p) {
            auto* w = new QLabel(QStringLiteral("employees"), p);
            w->setWindowTitle(QStringLiteral("人事信息"));
            return w;
        });
        shell::registerView("ContractView", [](QWidget* p) {
            auto* w = new QLabel(QStringLiteral("contracts"), p);
            w->setWindowTitle(QStringLiteral("劳动合同"));
            return w;
        });
    }
    // Only the highlight text is reset; level and rights are set by each test that depends on
    // them.
    void init() {
        commandsRun_.clear();
        core::clientContext().highlightText.clear();
    }

    void ribbonLayout() {
        MainWindow f;
        RibbonBar* r = f.ribbon();
        const QList<int> ids = r->ids();
        QCOMPARE(ids.first(), 40013);
        QCOMPARE(ids.last(), 40203);
        // 41 ids, from 40013 first to 40203 last.
        QCOMPARE(ids.size(), 41);
        QCOMPARE(r->panelOf(40019), QStringLiteral("人事管理"));
        QCOMPARE(r->panelOf(40085), QStringLiteral("高级工具"));
        QCOMPARE(r->button(40087)->text(), QStringLiteral("月  报  表"));
        QCOMPARE(r->edit(40203)->width(), 80);
        QCOMPARE(f.navigationPane()->windowTitle(), QStringLiteral("导航窗格"));
        QTabWidget* tabs = f.navigationPane()->tabs();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("组织架构"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("报表功能"));
        QCOMPARE(f.outputPane()->windowTitle(), QStringLiteral("输出"));
        QCOMPARE(f.mdiArea()->viewMode(), QMdiArea::TabbedView);
    }

    void commandsWithoutTheirWindowAreDisabledWithATip_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("registered dialog") << 40013 << true;
        QTest::newRow("registered view") << 40019 << true;
        QTest::newRow("view still to come") << 40139 << false;
        QTest::newRow("dialog still to come") << 40202 << false;
        QTest::newRow("sql editor to come") << 40085 << false;
        QTest::newRow("frame's own") << 40081 << true;
    }
    // A button is enabled only when its command or view is registered or the frame handles it
    // itself; each disabled one explains why in its tooltip.
    void commandsWithoutTheirWindowAreDisabledWithATip() {
        QFETCH(int, id);
        QFETCH(bool, enabled);
        MainWindow f;
        QToolButton* b = f.ribbon()->button(id);
        QCOMPARE(b->isEnabled(), enabled);
        QCOMPARE(b->toolTip().contains(QStringLiteral("后续版本")), !enabled);
    }

    void levelChecksOfOrganizationAndParameters_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("refusal"); // empty: the dialog opens
        QTest::newRow("user, organization") << 0 << 40013 << "-->提示: 设置组织架构 需要管理员 或 超级管理员权限";
        QTest::newRow("admin, organization") << 1 << 40013 << "";
        QTest::newRow("super, organization") << 2 << 40013 << "";
        QTest::newRow("user, parameters") << 0 << 40056 << "-->提示: 设置全局参数 需要超级管理员权限";
        QTest::newRow("admin, parameters") << 1 << 40056 << "-->提示: 设置全局参数 需要超级管理员权限";
        QTest::newRow("super, parameters") << 2 << 40056 << "";
    }
    // Levels 0, 1 and 2 are user, admin and super; on refusal the stub must not run and exactly
    // one line is output.
    void levelChecksOfOrganizationAndParameters() {
        QFETCH(int, level);
        QFETCH(int, id);
        QFETCH(QString, refusal);
        MessageBoxes boxes;
        MainWindow f;
        core::clientContext().level = level;
        f.OnCommand(id);
        if (refusal.isEmpty()) {
            QCOMPARE(commandsRun_, QStringList{QString::number(id)});
            QVERIFY(lines(f).isEmpty());
        } else {
            QVERIFY(commandsRun_.isEmpty());
            QCOMPARE(lines(f), QStringList{refusal});
        }
    }

    // A right with its third field 0 refuses the command, naming the right in the message; with 1,
    // the same command runs.
    void rightsGuardedDialogAsksTheRightsTable() {
        MessageBoxes boxes;
        MainWindow f;
        auto& ctx = core::clientContext();
        ctx.level = 0;
        ctx.rights.clear();
        ctx.rights.add({76, 4, 0, "宿舍信息查询"});
        f.OnCommand(40143);
        QVERIFY(commandsRun_.isEmpty());
        QCOMPARE(lines(f), QStringList{"-->提示: 没有权限 宿舍信息查询 请联系管理员"});
        ctx.rights.clear();
        ctx.rights.add({76, 4, 1, "宿舍信息查询"});
        f.OnCommand(40143);
        QCOMPARE(commandsRun_, QStringList{"40143"});
    }

    // Opening the same view twice must reuse and activate the first window rather than add a
    // second.
    void aViewOpensOnceAndBecomesTheCurrentView() {
        MainWindow f;
        QSignalSpy current(&shell::Bus::instance(), &shell::Bus::currentViewChanged);
        f.show();
        f.OnCommand(40019);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QWidget* view = f.mdiArea()->subWindowList().first()->widget();
        QCOMPARE(f.currentView(), view);
        QVERIFY(!current.isEmpty());
        QCOMPARE(current.last().first().value<QWidget*>(), view);
        QVERIFY(f.windowTitle().startsWith(QStringLiteral("人事信息")));

        f.OnCommand(40019);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(f.mdiArea()->activeSubWindow()->widget(), view);

        // A closed window is gone for good, even before Qt has deleted it.
        f.mdiArea()->closeAllSubWindows();
        // Sent before the deferred delete is processed, so the frame must itself treat the closed
        // window as gone and open a new, visible one.
        f.OnCommand(40019);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QVERIFY(f.mdiArea()->subWindowList().first()->isVisible());
        QCOMPARE(f.currentView(), f.mdiArea()->subWindowList().first()->widget());
    }

    void closingTheLastViewClearsTheCurrentView() {
        MainWindow f;
        f.show();
        f.OnCommand(40019);
        QSignalSpy current(&shell::Bus::instance(), &shell::Bus::currentViewChanged);
        f.mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Polls while processing events, since the current view may clear only once the deleted
        // window's events have run.
        QTRY_VERIFY(!f.currentView());
        QVERIFY(!current.isEmpty());
        QCOMPARE(current.last().first().value<QWidget*>(), nullptr);
        // With no view open, the title falls back to the bare application name.
        QCOMPARE(f.windowTitle(), QStringLiteral("DOZUV"));
    }

    void highlightTextGoesToTheCurrentViewOnly() {
        MainWindow f;
        QSignalSpy changed(&shell::Bus::instance(), &shell::Bus::highlightTextChanged);
        f.ribbon()->edit(40203)->setText(QStringLiteral("  张三 "));
        // With no view open the text is neither emitted nor stored, even though the box holds one.
        f.OnCommand(40204);
        QVERIFY(changed.isEmpty());
        QVERIFY(core::clientContext().highlightText.empty());

        f.show();
        f.OnCommand(40019);
        f.OnCommand(40204);
        QCOMPARE(changed.size(), 1);
        // The box's leading and trailing spaces are trimmed: "  张三 " becomes "张三".
        QCOMPARE(changed.first().first().toString(), QStringLiteral("张三"));
        QCOMPARE(core::clientContext().highlightText, std::string("张三"));
        f.OnCommand(40204); // unchanged text: nothing to tell
        QCOMPARE(changed.size(), 1);

        // Each view keeps its own highlight: one opened later has none yet, so the same text
        // is news to it, and then no longer news to the first view.
        f.OnCommand(40150);
        QCOMPARE(f.currentView()->windowTitle(), QStringLiteral("劳动合同"));
        f.OnCommand(40204);
        QCOMPARE(changed.size(), 2);
        f.OnCommand(40019);
        QCOMPARE(f.currentView()->windowTitle(), QStringLiteral("人事信息"));
        f.OnCommand(40204);
        QCOMPARE(changed.size(), 2);
    }

    // 40071 toggles the output pane's visibility each time it is run.
    void outputCommands() {
        MessageBoxes boxes;
        MainWindow f;
        f.show();
        QVERIFY(f.outputPane()->isVisible());
        f.OnCommand(40071);
        QVERIFY(!f.outputPane()->isVisible());
        f.OnCommand(40071);
        QVERIFY(f.outputPane()->isVisible());

        // Clearing with an empty highlight box sends nothing: on a dead connection a request
        // would report the loss.
        core::clientContext().conn.close();
        output::OutputMessage(1, "旧的一行");
        f.OnCommand(40205);
        QVERIFY(lines(f).isEmpty());
        // The first clear removed the old line, so the only line left is the one this request's
        // failure reports.
        f.ribbon()->edit(40203)->setText("x");
        f.OnCommand(40205);
        QCOMPARE(lines(f), QStringList{"-->错误: 网络错误:与服务器失联..."});
    }

    void startUpFetchesRightsAndShowsTheUser() {
        MessageBoxes boxes;
        QVERIFY(loginAs("clerk", server_.clerkPassword));
        MainWindow f;
        QSignalSpy loggedIn(&shell::Bus::instance(), &shell::Bus::loggedIn);
        // After a login, initialize fetches rights, sends one loggedIn, shows the user on 40041,
        // and reports two successes without a message box.
        QVERIFY(f.initialize());
        QCOMPARE(loggedIn.size(), 1);
        auto& ctx = core::clientContext();
        QVERIFY(!ctx.rights.table().empty());
        QCOMPARE(f.ribbon()->text(40041), QStringLiteral("clerk"));
        const QStringList out = lines(f);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0], QStringLiteral("-->成功: 登陆 clerk"));
        QVERIFY(out[1].startsWith(QStringLiteral("-->成功: 获取应用权限 ")));
        QVERIFY(boxes.texts.isEmpty());
    }

    void reconnectWithCancelledLoginLeavesTheClientDisconnected() {
        MessageBoxes boxes;
        QVERIFY(loginAs("manager", server_.managerPassword));
        MainWindow f;
        QVERIFY(f.initialize());
        QSignalSpy dropped(&shell::Bus::instance(), &shell::Bus::disconnected);
        QSignalSpy loggedIn(&shell::Bus::instance(), &shell::Bus::loggedIn);
        bool asked = false;
        whenDialogOpens([&](LoginDialog* d) {
            asked = true;
            d->reject();
        });
        // The reconnect first resets the session, so a rejected login leaves userId -1, handle 0,
        // empty rights, one disconnected signal and the ribbon's default text.
        f.OnReconnect();
        QVERIFY(asked);
        auto& ctx = core::clientContext();
        QCOMPARE(ctx.userId, -1);
        QCOMPARE(ctx.conn.handle(), 0);
        QVERIFY(ctx.rights.table().empty());
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(loggedIn.size(), 0);
        QCOMPARE(f.ribbon()->text(40041), QStringLiteral("用户管理"));
        QCOMPARE(lines(f), QStringList{"-->信息: 重连服务器 资源重置..."});

        // Over the closed connection the fetch returns 0 and reports the loss in the output pane,
        // not in a box.
        QCOMPARE(core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights), 0);
        QCOMPARE(lines(f).last(), QStringLiteral("-->错误: 网络错误:与服务器失联..."));
        QVERIFY(boxes.texts.isEmpty());
    }

    void reconnectLogsInAgain() {
        MessageBoxes boxes;
        QVERIFY(loginAs("manager", server_.managerPassword));
        MainWindow f;
        QVERIFY(f.initialize());
        QSignalSpy loggedIn(&shell::Bus::instance(), &shell::Bus::loggedIn);
        const std::string pw = server_.adminPassword;
        // Logs in as another user than before, so the checks below prove the context now follows
        // the reconnect's login.
        whenDialogOpens([pw](LoginDialog* d) {
            d->findChild<QLineEdit*>("userName")->setText("admin");
            d->findChild<QLineEdit*>("password")->setText(QString::fromStdString(pw));
            QTest::mouseClick(d->findChild<QPushButton*>("loginButton"), Qt::LeftButton);
        });
        f.OnReconnect();
        auto& ctx = core::clientContext();
        QCOMPARE(ctx.userName, std::string("admin"));
        QCOMPARE(ctx.level, 2);
        QVERIFY(ctx.conn.isOpen());
        QCOMPARE(loggedIn.size(), 1);
        QCOMPARE(f.ribbon()->text(40041), QStringLiteral("admin"));
        const QStringList out = lines(f);
        QCOMPARE(out.first(), QStringLiteral("-->信息: 重连服务器 资源重置..."));
        QVERIFY(out.contains(QStringLiteral("-->成功: 登陆 ")));
        QCOMPARE(out.last(), QStringLiteral("-->成功: 重连服务器 "));
    }

    void closingLogsOut() {
        MessageBoxes boxes;
        QVERIFY(loginAs("admin", server_.adminPassword));
        // Created on the heap so it is deleted right after close, before the next request is sent
        // over the same connection.
        auto* f = new MainWindow;
        QVERIFY(f->initialize());
        f->show();
        QVERIFY(f->close());
        delete f;
        // The session is no longer logged in: the server turns the next request away.
        auto& ctx = core::clientContext();
        // The connection is still open but logged out, so the server answers with a refusal (-1)
        // shown in a message box.
        QCOMPARE(core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights), -1);
        QCOMPARE(boxes.last(), QStringLiteral("错误: 获取应用权限 请先登录"));
    }

    // The closed connection must not stop the window closing, and the loss is reported exactly
    // once.
    void closingWhileDisconnectedReportsOnceAndCloses() {
        MessageBoxes boxes;
        core::clientContext().conn.close();
        MainWindow f;
        f.show();
        QVERIFY(f.close());
        QVERIFY(!f.isVisible());
        QCOMPARE(lines(f), QStringList{"-->错误: 网络错误:与服务器失联..."});
    }
};

// Creates the QApplication the widgets need and runs the slots above in order.
QTEST_MAIN(TestFrame)
#include "tst_shell_frame.moc"
