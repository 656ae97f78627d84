#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "client/app/dlg_userlogin.h"
#include "client/app/instance_lock.h"
#include "client/core/context.h"
#include "net/connection.h"
#include "shell_fixture.h"
#include "support/server_process.h"

using testing_support::ServerProcess;

namespace {
const char* const kFive[] = {"ServerIP", "Port", "Udp", "User", "Pwd"};
}

class TestLogin : public QObject {
    Q_OBJECT

    ServerProcess server_;
    QTemporaryDir dir_;
    int round_ = 0;
    MemoryPasswordStore store_;
    LoginSetup setup_;
    std::vector<std::pair<int, std::string>> wire_; // what the connection reported
    std::unique_ptr<net::Connection> conn_;

    QString port() const { return QString::number(server_.port); }
    // A dialog on a fresh settings file, with the server section filled in.
    std::unique_ptr<Dlg_UserLogin> dialog(bool fillServer = true) {
        auto d = std::make_unique<Dlg_UserLogin>(*conn_, setup_);
        if (fillServer) {
            field(*d, "serverAddress")->setText(QStringLiteral("127.0.0.1"));
            field(*d, "tcpPort")->setText(port());
        }
        return d;
    }
    static QLineEdit* field(Dlg_UserLogin& d, const char* name) { return d.findChild<QLineEdit*>(name); }
    static QCheckBox* saveBox(Dlg_UserLogin& d) { return d.findChild<QCheckBox*>("savePassword"); }
    static void login(Dlg_UserLogin& d, const QString& user, const QString& pw) {
        field(d, "userName")->setText(user);
        field(d, "password")->setText(pw);
        QTest::mouseClick(d.findChild<QPushButton*>("loginButton"), Qt::LeftButton);
    }
    QSettings saved() const { return QSettings(setup_.settingsFile, QSettings::IniFormat); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(server_.start(), "virud-server did not start");
    }
    void init() {
        setup_ = LoginSetup();
        setup_.settingsFile = dir_.filePath(QStringLiteral("client%1.ini").arg(++round_));
        setup_.passwords = &store_;
        store_.works = true;
        store_.secrets.clear();
        wire_.clear();
        conn_ = std::make_unique<net::Connection>([this](int l, const std::string& t) {
            wire_.emplace_back(l, t);
            output::OutputMessage(l, QString::fromStdString(t));
        });
        core::clientContext().userId = -1;
    }

    void firstRunCreatesTheFiveEmptySettings() {
        MessageBoxes boxes;
        auto d = dialog(false);
        QSettings s = saved();
        s.beginGroup("info");
        QCOMPARE(s.childKeys().size(), 5);
        for (const char* name : kFive) {
            QVERIFY2(s.contains(name), name);
            QCOMPARE(s.value(name).toString(), QString());
        }
        QVERIFY(field(*d, "userName")->text().isEmpty());
        QVERIFY(field(*d, "serverAddress")->text().isEmpty());
        QVERIFY(!d->isExpanded());
        QVERIFY(!field(*d, "serverAddress")->isVisibleTo(d.get()));
        QVERIFY(boxes.texts.isEmpty());
    }

    void validation_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tcp");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString p = QString::number(server_.port);
        const QString n19(19, 'u'), n20(20, 'u');
        QTest::newRow("empty port") << "127.0.0.1" << "" << "admin" << "x" << "请输入通讯端口";
        QTest::newRow("blank port") << "127.0.0.1" << "   " << "admin" << "x" << "请输入通讯端口";
        QTest::newRow("empty address") << "" << p << "admin" << "x" << "请输入服务器IP ！";
        QTest::newRow("blank address") << "  " << p << "admin" << "x" << "请输入服务器IP ！";
        QTest::newRow("nobody listens") << "127.0.0.1" << "1" << "admin" << "x" << "Error: Tcp 连接服务器失败";
        QTest::newRow("unknown host") << "no-such-host.invalid" << p << "admin" << "x" << "Error: Tcp 连接服务器失败";
        QTest::newRow("empty name") << "127.0.0.1" << p << "" << "x" << "用户名、密码不能为空 !";
        QTest::newRow("blank name") << "127.0.0.1" << p << "   " << "x" << "用户名、密码不能为空 !";
        QTest::newRow("blank password") << "127.0.0.1" << p << "admin" << "  \t" << "用户名、密码不能为空 !";
        QTest::newRow("name of 20") << "127.0.0.1" << p << n20 << "x" << "用户名，密码限长20 ！";
        QTest::newRow("password of 20") << "127.0.0.1" << p << "admin" << n20 << "用户名，密码限长20 ！";
        // Ten Chinese characters are twenty bytes on the wire.
        QTest::newRow("ten chinese") << "127.0.0.1" << p << "张三李四王五赵六孙七" << "x" << "用户名，密码限长20 ！";
        // Accepted by the dialog and sent: the server is the one that refuses it.
        QTest::newRow("name of 19") << "127.0.0.1" << p << n19 << "x" << "提示: 登陆 用户名或密码错误";
        QTest::newRow("padded 19") << "127.0.0.1" << p << "  " + n19 + "  " << "x" << "提示: 登陆 用户名或密码错误";
    }
    void validation() {
        QFETCH(QString, address);
        QFETCH(QString, tcp);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        MessageBoxes boxes;
        auto d = dialog(false);
        field(*d, "serverAddress")->setText(address);
        field(*d, "tcpPort")->setText(tcp);
        login(*d, user, password);
        QCOMPARE(boxes.last(), message);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(core::clientContext().userId, -1);
    }

    void wrongPasswordKeepsTheDialogOpenAndConnected() {
        MessageBoxes boxes;
        auto d = dialog();
        login(*d, "admin", "wrong-password");
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(d->isConnected());
        QVERIFY(conn_->isOpen());
        const int socket = conn_->fd();
        QVERIFY(boxes.last().startsWith(QStringLiteral("提示: 登陆 ")) || boxes.last().startsWith("错误: 登陆 "));

        // The second attempt reuses the connection: no second greeting is read, which would hang
        // or fail if the dialog connected again.
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(conn_->fd(), socket);
        QVERIFY(core::clientContext().userId > 0);
        QCOMPARE(core::clientContext().userName, std::string("admin"));
        QCOMPARE(core::clientContext().level, 2);
        // The success report has no pane to go to and is dropped, not boxed.
        QCOMPARE(boxes.texts.size(), 1);

        QSettings s = saved();
        s.beginGroup("info");
        QCOMPARE(s.value("ServerIP").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(s.value("Port").toString(), port());
        QCOMPARE(s.value("User").toString(), QStringLiteral("admin"));
        QCOMPARE(s.value("Pwd").toString(), QString());
    }

    void levelOfEachDemoUser_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("level");
        QTest::newRow("clerk") << "clerk" << 0;
        QTest::newRow("manager") << "manager" << 1;
    }
    void levelOfEachDemoUser() {
        QFETCH(QString, user);
        QFETCH(int, level);
        MessageBoxes boxes;
        auto d = dialog();
        const std::string pw = user == "clerk" ? server_.clerkPassword : server_.managerPassword;
        login(*d, user, QString::fromStdString(pw));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(core::clientContext().level, level);
    }

    void savedPasswordLivesInTheSecretStoreOnly() {
        MessageBoxes boxes;
        const QString pw = QString::fromStdString(server_.adminPassword);
        {
            auto d = dialog();
            saveBox(*d)->setChecked(true);
            login(*d, "admin", pw);
            QCOMPARE(d->result(), int(QDialog::Accepted));
        }
        QCOMPARE(store_.secrets.size(), 1);
        QCOMPARE(store_.secrets.first(), pw);
        QFile ini(setup_.settingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(pw.toUtf8()));

        conn_->close();
        {
            auto d = dialog(false);
            QCOMPARE(field(*d, "password")->text(), pw);
            QVERIFY(saveBox(*d)->isChecked());
            QCOMPARE(field(*d, "serverAddress")->text(), QStringLiteral("127.0.0.1"));
            saveBox(*d)->setChecked(false);
            login(*d, "admin", pw);
            QCOMPARE(d->result(), int(QDialog::Accepted));
        }
        QVERIFY(store_.secrets.isEmpty());
        auto d = dialog(false);
        QVERIFY(field(*d, "password")->text().isEmpty());
        QVERIFY(!saveBox(*d)->isChecked());
    }

    void withoutSecretStoreTheBoxIsDisabledAndSaysWhy() {
        MessageBoxes boxes;
        store_.works = false;
        auto d = dialog();
        QVERIFY(!saveBox(*d)->isEnabled());
        QVERIFY(saveBox(*d)->toolTip().contains(QStringLiteral("密钥环")));
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(store_.secrets.isEmpty());
    }

    void commandLineValuesAreSavedOnlyByASuccessfulLogin() {
        MessageBoxes boxes;
        {
            QSettings s = saved();
            s.setValue("info/ServerIP", "10.0.0.9");
            s.setValue("info/Port", "7000");
            s.setValue("info/User", "clerk");
        }
        setup_.server = QStringLiteral("127.0.0.1");
        setup_.port = port();
        setup_.user = QStringLiteral("admin");
        {
            auto d = dialog(false);
            QCOMPARE(field(*d, "serverAddress")->text(), QStringLiteral("127.0.0.1"));
            QCOMPARE(field(*d, "userName")->text(), QStringLiteral("admin"));
            d->reject();
        }
        QCOMPARE(saved().value("info/ServerIP").toString(), QStringLiteral("10.0.0.9"));
        auto d = dialog(false);
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(saved().value("info/ServerIP").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(saved().value("info/User").toString(), QStringLiteral("admin"));
    }

    void settingsButtonConnectsAndSavesTheServerSection() {
        MessageBoxes boxes;
        auto d = dialog(false);
        d->show();
        const QPoint button = d->settingsRect().center();
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, button);
        QVERIFY(d->isExpanded());
        QVERIFY(field(*d, "serverAddress")->isVisible());

        // "保存" with a port nobody listens on: stays open and expanded, nothing saved.
        field(*d, "serverAddress")->setText("127.0.0.1");
        field(*d, "tcpPort")->setText("1");
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, button);
        QCOMPARE(boxes.last(), QStringLiteral("Error: Tcp 连接服务器失败"));
        QVERIFY(d->isExpanded());
        QCOMPARE(saved().value("info/Port").toString(), QString());

        field(*d, "tcpPort")->setText(port());
        field(*d, "udpPort")->setText("7532");
        field(*d, "userName")->setText("manager");
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, button);
        QVERIFY(!d->isExpanded());
        QVERIFY(d->isConnected());
        QCOMPARE(saved().value("info/Port").toString(), port());
        QCOMPARE(saved().value("info/Udp").toString(), QStringLiteral("7532"));
        QCOMPARE(saved().value("info/User").toString(), QString()); // only a login saves the user

        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->closeRect().center());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isVisible());
    }

    void afterALostConnectionTheDialogConnectsAgain() {
        MessageBoxes boxes;
        ServerProcess other;
        QVERIFY(other.start());
        auto d = dialog(false);
        field(*d, "serverAddress")->setText("127.0.0.1");
        field(*d, "tcpPort")->setText(QString::number(other.port));
        // Connect through the settings button, then lose the server before the login goes out.
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->settingsRect().center());
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->settingsRect().center());
        QVERIFY(d->isConnected());
        other.stop();
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isConnected());
        // The dialog tried a fresh connection before saying anything: what it reports is that
        // the server cannot be reached now, not the loss of a connection the user never saw.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Error: Tcp 连接服务器失败")});

        field(*d, "tcpPort")->setText(port());
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(conn_->isOpen());
    }

    // The server closes a connection that has not logged in after a while; a user who mistyped
    // the password and came back later simply logs in.
    void loginAfterAPauseReconnectsQuietly() {
        MessageBoxes boxes;
        ServerProcess impatient;
        impatient.extraArgs = {"--login-timeout", "1"};
        QVERIFY(impatient.start());
        auto d = dialog(false);
        field(*d, "serverAddress")->setText("127.0.0.1");
        field(*d, "tcpPort")->setText(QString::number(impatient.port));
        login(*d, "admin", "wrong-password");
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(boxes.texts.size(), 1);
        QTest::qWait(2500);
        login(*d, "admin", QString::fromStdString(impatient.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(conn_->isOpen());
        QCOMPARE(boxes.texts.size(), 1);
        for (const auto& [level, text] : wire_) QVERIFY2(text.find("失联") == std::string::npos, text.c_str());
    }

    void aSecondInstanceIsRefused() {
        MessageBoxes boxes;
        QTemporaryDir runtime;
        auto first = acquireInstanceLock(runtime.path());
        QVERIFY(first);
        QVERIFY(boxes.texts.isEmpty());
        auto second = acquireInstanceLock(runtime.path());
        QVERIFY(!second);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("程序不支持多开")});
        QVERIFY(first->isLocked());
        first.reset();
        QVERIFY(acquireInstanceLock(runtime.path()));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_shell_login.moc"
