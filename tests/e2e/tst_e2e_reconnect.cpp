// A server that vanishes under a logged-in client: the client says so on the next request,
// keeps saying so without hanging, and the ribbon's reconnect logs in again once the server is
// back on the same address.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "client/core/rights.h"
#include "e2e_fixture.h"
#include "client/views/record_view.h"

using namespace e2e;

namespace {
enum Ribbon { kReconnect = 40081, kEmployees = 40019, kResignations = 40032 };
const QString kLost = QStringLiteral("-->错误: 网络错误:与服务器失联...");
} // namespace

class TestE2eReconnect : public QObject {
    Q_OBJECT
    e2e::Session s;

    RecordView* employeeView() {
        s.clickRibbon(kEmployees);
        auto* v = qobject_cast<RecordView*>(s.frame->currentView());
        return v && QTest::qWaitFor([v] { return v->GetItemCount() > 0; }, 5000) ? v : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY2(s.start(), "virud-server did not start");
        QVERIFY(s.openFrame("manager", s.server.managerPassword));
    }

    void reconnectAfterTheServerCameBack() {
        auto& ctx = core::clientContext();
        const int port = s.server.port;
        s.server.crash();
        s.clearLines();

        // Two requests after the loss: each reports it, neither blocks.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights), 0);
            QCOMPARE(s.lines().last(), kLost);
            QCOMPARE(ctx.conn.handle(), 0);
        }

        QVERIFY2(s.server.restart(), "virud-server did not start again");
        QCOMPARE(s.server.port, port);
        bool asked = false;
        const std::string pw = s.server.adminPassword;
        QString shownPort;
        whenModal<LoginDialog>([&asked, &shownPort, pw](LoginDialog* d) {
            asked = true;
            shownPort = d->findChild<QLineEdit*>("tcpPort")->text();
            d->findChild<QLineEdit*>("userName")->setText("admin");
            d->findChild<QLineEdit*>("password")->setText(QString::fromStdString(pw));
            QTest::mouseClick(d->findChild<QPushButton*>("loginButton"), Qt::LeftButton);
        });
        s.clickRibbon(kReconnect);
        QVERIFY(asked);
        // The dialog offered the address saved at the first login; nothing was typed there.
        QCOMPARE(shownPort, QString::number(port));
        QVERIFY(ctx.conn.isOpen());
        QCOMPARE(ctx.userName, std::string("admin"));
        QCOMPARE(s.lines().last(), QStringLiteral("-->成功: 重连服务器 "));

        // The new session serves requests: rights, and a view's rows.
        QCOMPARE(core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights), 1);
        QVERIFY(employeeView());
        QVERIFY(!s.said(QStringLiteral("网络错误")));
    }

    // The ribbon's reconnect, answered in the login dialog as the given user.
    void reconnectAs(const QString& user, const std::string& pw) {
        bool asked = false;
        whenModal<LoginDialog>([&asked, user, pw](LoginDialog* d) {
            asked = true;
            d->findChild<QLineEdit*>("userName")->setText(user);
            d->findChild<QLineEdit*>("password")->setText(QString::fromStdString(pw));
            QTest::mouseClick(d->findChild<QPushButton*>("loginButton"), Qt::LeftButton);
        });
        s.clickRibbon(kReconnect);
        QVERIFY(asked);
        QCOMPARE(core::clientContext().userName, user.toStdString());
    }
    QStringList openViewClasses() const {
        QStringList out;
        for (QMdiSubWindow* w : s.frame->mdiArea()->subWindowList())
            if (w->isVisible()) out << w->objectName();
        return out;
    }

    // Someone else logging in on the same client meets none of the previous user's rows: the
    // views close, the pane's lines go; the same user again finds the windows reloaded.
    void anotherUserMeetsNoneOfThePreviousWindows() {
        reconnectAs("admin", s.server.adminPassword);
        RecordView* staff = employeeView();
        QVERIFY(staff);
        QPointer<QWidget> staffWindow = staff;
        s.clickRibbon(kResignations);
        QPointer<QWidget> resignations = s.frame->currentView();
        QVERIFY(qobject_cast<RecordView*>(resignations.data()));
        QVERIFY(QTest::qWaitFor([&] { return static_cast<RecordView*>(resignations.data())->GetItemCount() > 0; }, 5000));
        QVERIFY(s.said(QStringLiteral("符合查询条件结果")));

        reconnectAs("clerk", s.server.clerkPassword);
        QTRY_VERIFY(staffWindow.isNull() && resignations.isNull());
        // What opens by itself after a login is the new user's; nothing of the old session stays.
        QVERIFY2(!openViewClasses().contains("EmployeeView") && !openViewClasses().contains("ResignationView"),
                 qPrintable(openViewClasses().join(',')));
        QVERIFY(!s.said(QStringLiteral("符合查询条件结果")));
        QVERIFY(!s.said(QStringLiteral("登陆 admin")));

        // The same user again: the window stays, asks the server again, and shows its rows.
        RecordView* own = employeeView();
        QVERIFY(own);
        QPointer<QWidget> ownWindow = own;
        reconnectAs("clerk", s.server.clerkPassword);
        QCoreApplication::processEvents();
        QVERIFY(!ownWindow.isNull());
        QVERIFY(openViewClasses().contains("EmployeeView"));
        QVERIFY(s.said(QStringLiteral("符合查询条件结果")));
        QVERIFY(own->GetItemCount() > 0);
    }

    void cleanupTestCase() { s.frame.reset(); }
};

QTEST_MAIN(TestE2eReconnect)
#include "tst_e2e_reconnect.moc"
