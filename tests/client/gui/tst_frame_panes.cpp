// The main frame as a user meets it after logging in: what start-up asks the server for, where
// the panes sit, the ribbon's icons and Qt's own texts in Chinese.
#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "client/admin/organization_tree_widget.h"
#include "client/admin/organization_page.h"
#include "client/admin/register.h"
#include "client/app/login_dialog.h"
#include "client/app/main_window.h"
#include "client/app/navigation_pane.h"
#include "client/app/ribbon_bar.h"
#include "client/app/translations.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/register.h"
#include "client/views/view_hub.h"
#include "shell_fixture.h"
#include "support/counting_relay.h"
#include "support/server_process.h"

// Every slot shares one server, one relay and one logged-in client connection. initTestCase sets
// them up once and cleanupTestCase tears them down, so each slot relies on that login having
// succeeded.
class TestFramePanes : public QObject {
    Q_OBJECT
    testing_support::ServerProcess server_;
    // Sits between the client and the server and records what the client sends as pairs of ints;
    // clear() empties the record before each measured step.
    testing_support::CountingRelay relay_;
    // Holds the client settings file named in the login setup, so it lives as long as the test
    // object.
    QTemporaryDir dir_;
    // LoginSetup keeps only its address, so it is a member rather than a local that would go away
    // after initTestCase.
    MemoryPasswordStore store_;

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        // The relay forwards to the server's port while the dialog logs in on the relay's port, so
        // every request from this client passes through the relay.
        QVERIFY(relay_.start(server_.port));
        output::install();
        registerAdminWindows();
        registerViewsWindows();
        LoginSetup& s = LoginSetup::current();
        s.encryption = LoginSetup::Encryption::Off; // the relay counts plain packets
        s.settingsFile = dir_.filePath("client.ini");
        s.passwords = &store_;
        auto& ctx = core::clientContext();
        // The connection object must exist before the dialog logs in; cleanupTestCase closes it.
        ctx.conn.create();
        LoginDialog d;
        d.findChild<QLineEdit*>("serverAddress")->setText("127.0.0.1");
        d.findChild<QLineEdit*>("tcpPort")->setText(QString::number(relay_.port));
        d.findChild<QLineEdit*>("userName")->setText("manager");
        d.findChild<QLineEdit*>("password")->setText(QString::fromStdString(server_.managerPassword));
        // The login slot is called directly, and an Accepted result is the sign that the server
        // took the manager's credentials.
        d.OnLogin();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // Tree, then rights, then the filter with its choices: each once, nothing else.
    void startUpAsksForEverythingOnceInOrder() {
        relay_.clear();
        MainWindow f;
        // Constructing the window must send nothing; requests start only with initialize().
        QVERIFY(relay_.requests().empty()); // the panes do not load themselves
        QVERIFY(f.initialize());
        const auto seen = relay_.requests();
        int combos = 0;
        // Each comparison adds 1 or 0, so combos counts the "combo" attributes; with three of
        // them, three (0x05, 0x02) entries follow the fixed three.
        for (const auto& a : ViewHub::instance().attributes) combos += a.dataType == "combo";
        QVERIFY(combos > 0);
        std::vector<std::pair<int, int>> expected = {{0x05, 0x19}, {0x01, 0x03}, {0x0B, 0x04}};
        for (int i = 0; i < combos; ++i) expected.emplace_back(0x05, 0x02);
        // What other modules ask for once everything is loaded is theirs; these come first, once.
        QVERIFY(seen.size() >= expected.size());
        // The size check above keeps this slice inside seen.
        const std::vector<std::pair<int, int>> first(seen.begin(), seen.begin() + expected.size());
        QCOMPARE(first, expected);
        // Requests after the expected prefix may be anything except a repeat of the first three,
        // so another module may ask for more, but a second load fails the test.
        for (size_t i = expected.size(); i < seen.size(); ++i)
            QVERIFY(seen[i] != std::make_pair(0x05, 0x19) && seen[i] != std::make_pair(0x01, 0x03) &&
                    seen[i] != std::make_pair(0x0B, 0x04));
        // Tab 0 must be the organization page, and initialize() must already have filled its tree.
        auto* page = qobject_cast<OrganizationPage*>(f.navigationPane()->tabs()->widget(0));
        QVERIFY(page && page->tree()->topLevelItemCount() > 0);

        // Loading the tree again asks once more, not twice.
        relay_.clear();
        QVERIFY(page->loadFromServer());
        QCOMPARE(relay_.requests(), (std::vector<std::pair<int, int>>{{0x05, 0x19}}));
    }

    void viewFunctionPaneIsTheReportTab() {
        MainWindow f;
        QTabWidget* tabs = f.navigationPane()->tabs();
        // The tab order is fixed: the filter pane at 1 and the view functions at 2.
        QCOMPARE(tabs->tabText(2), QStringLiteral("报表功能"));
        auto* functions = qobject_cast<ViewFunctionPane*>(tabs->widget(2));
        QVERIFY(functions);
        QVERIFY(functions->button(1480));
        QVERIFY(qobject_cast<FilterPane*>(tabs->widget(1)));
        // The function pane must be a tab of its own, not nested inside the filter tab.
        QVERIFY(!tabs->widget(1)->findChild<ViewFunctionPane*>());
    }

    void ribbonCommandsShowThemeIcons() {
        MainWindow f;
        RibbonBar* r = f.ribbon();
        // An id whose button() is null has no tool button and is skipped.
        for (int id : r->ids()) {
            QToolButton* b = r->button(id);
            if (!b) continue; // the highlight text box
            const QString name = b->property("iconName").toString();
            QVERIFY2(!name.isEmpty(), qPrintable(b->text()));
            // This fails, naming the icon, when the installed icon theme lacks it, so the result
            // depends on the theme on the machine.
            QVERIFY2(QIcon::hasThemeIcon(name), qPrintable(name));
            QVERIFY(!b->icon().isNull());
        }
    }

    void standardTextsAreChinese() {
        // Installed before the boxes below are built, since they take their standard button texts
        // when they are made.
        QVERIFY(installQtChineseTranslations(qApp));
        QMessageBox box(QMessageBox::Question, QStringLiteral("数据无价"), QStringLiteral("确定删除所选项吗?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Close);
        QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    }

    void cleanupTestCase() {
        // Shut down in reverse order of start-up: client, then relay, then server.
        core::clientContext().conn.close();
        relay_.stop();
        server_.stop();
    }
};

// Supplies main(), which creates the QApplication the widgets need and runs the private slots in
// the order they are declared.
QTEST_MAIN(TestFramePanes)
#include "tst_frame_panes.moc"
