/*
 * Qt Test suite that drives the login dialog against real server processes and checks what it
 * shows, saves and reports. Before each test, init gives the fixture a fresh settings file, an
 * emptied in-memory password store and a new connection whose reports are recorded in wire_.
 * Helpers build dialogs from setup_, fill fields and click the login button. Each check then reads
 * the dialog's result, the client context, the INI file and the texts collected by a MessageBoxes
 * object. Encryption cases use a second TLS server started on first use, and a polling timer
 * answers the certificate question while the dialog's modal box blocks the click.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QApplication>
#include <QTest>

#include "client/app/login_dialog.h"
#include "client/app/instance_lock.h"
#include "client/core/context.h"
#include "net/connection.h"
#include "net/tls.h"
#include "shell_fixture.h"
#include "support/server_process.h"

using testing_support::ServerProcess;

namespace {
// Keys the info group must hold after a first run; firstRunCreatesTheFiveEmptySettings expects
// exactly these five, each with an empty value.
const char* const kFive[] = {"ServerIP", "Port", "Udp", "User", "Pwd"};
}

class TestLogin : public QObject {
    Q_OBJECT

    ServerProcess server_;
    // Holds every settings file of the run, one per test and data row.
    QTemporaryDir dir_;
    // Incremented in init, so each test or data row gets its own file, e.g. the third gets
    // client3.ini, and no test sees another's saved settings.
    int round_ = 0;
    // Reached by every dialog through setup_.passwords; init sets works back to true and clears
    // secrets, so a saved password never leaks into the next test.
    MemoryPasswordStore store_;
    LoginSetup setup_;
    // Each entry is a level and a text, appended by the callback installed in init.
    std::vector<std::pair<int, std::string>> wire_; // what the connection reported
    // Replaced in init; dialogs hold a reference to *conn_, so a dialog must not outlive the test
    // that made it.
    std::unique_ptr<net::Connection> conn_;

    QString port() const { return QString::number(server_.port); }
    // A dialog on a fresh settings file, with the server section filled in.
    std::unique_ptr<LoginDialog> dialog(bool fillServer = true) {
        // Built from setup_ as it stands now, so any change to setup_ must come before this call.
        auto d = std::make_unique<LoginDialog>(*conn_, setup_);
        // With fillServer false the address and port stay as the dialog loaded them from the
        // settings file or from setup_.
        if (fillServer) {
            field(*d, "serverAddress")->setText(QStringLiteral("127.0.0.1"));
            field(*d, "tcpPort")->setText(port());
        }
        return d;
    }
    // The name must match an object name inside the dialog: the result is used without a null
    // check.
    static QLineEdit* field(LoginDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }
    static QCheckBox* saveBox(LoginDialog& d) { return d.findChild<QCheckBox*>("savePassword"); }
    // Checks run straight after the click, so the whole attempt, boxes included, has finished by
    // the time mouseClick returns.
    static void login(LoginDialog& d, const QString& user, const QString& pw) {
        field(d, "userName")->setText(user);
        field(d, "password")->setText(pw);
        QTest::mouseClick(d.findChild<QPushButton*>("loginButton"), Qt::LeftButton);
    }
    // Opens the INI anew on each call, so it reads what the dialog has written; a temporary used
    // for setValue writes when it is destroyed.
    QSettings saved() const { return QSettings(setup_.settingsFile, QSettings::IniFormat); }

    // An encrypting server for the cases of encryption, started on first use.
    ServerProcess secure_;
    // A positive pid marks a server already running, so the TLS server is started once and shared
    // by every later encryption test.
    bool secureUp() {
        if (secure_.pid > 0) return true;
        secure_.tls = true;
        return secure_.start();
    }
    std::unique_ptr<LoginDialog> secureDialog() {
        // Set here because init resets it to Off before each test.
        setup_.encryption = LoginSetup::Encryption::Saved; // the setting's default: on
        auto d = std::make_unique<LoginDialog>(*conn_, setup_);
        field(*d, "serverAddress")->setText(QStringLiteral("127.0.0.1"));
        field(*d, "tcpPort")->setText(QString::number(secure_.port));
        return d;
    }
    // Answers the question about a new certificate, once it shows, as a user would: Enter on
    // the trust button, or Escape. What it said goes to *text; nothing when no question came.
    struct Answer {
        QString text;
        bool asked = false;
    };
    // Must be called before login: the click blocks inside the dialog's modal box, and this timer
    // only fires from the event loop that box runs. It polls every 20 ms and gives up after 500
    // ticks, about ten seconds, leaving asked false.
    static std::shared_ptr<Answer> answerTrust(bool trust) {
        auto out = std::make_shared<Answer>();
        auto* timer = new QTimer;
        timer->setInterval(20);
        // Shared so that every copy of the lambda counts on the same number.
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, out, trust, tries] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Any other modal box, such as an error, is ignored and polling goes on.
            if (box && box->objectName() == QLatin1String("trustCertificate")) {
                out->asked = true;
                out->text = box->text();
                if (trust) {
                    QPushButton* yes = nullptr;
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QStringLiteral("信任此服务器")) yes = qobject_cast<QPushButton*>(b);
                    yes->setFocus();
                    // Space presses a focused push button, which answers the question with trust.
                    QTest::keyClick(yes, Qt::Key_Space);
                } else {
                    // Escape closes the box without choosing trust.
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            } else if (++*tries < 500) {
                // Returning keeps the timer running until the next tick; a handled question or the
                // 500th miss falls through to stop it.
                return;
            }
            timer->stop();
            // deleteLater, not delete, because this runs inside the timer's own timeout.
            timer->deleteLater();
        });
        timer->start();
        return out;
    }

private slots:
    // Runs once before any test; server_ then serves every test that does not start its own.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(server_.start(), "virud-server did not start");
    }
    void init() {
        setup_ = LoginSetup();
        setup_.encryption = LoginSetup::Encryption::Off; // server_ speaks the plain wire
        // e.g. round 7 gives client7.ini in the temporary directory.
        setup_.settingsFile = dir_.filePath(QStringLiteral("client%1.ini").arg(++round_));
        setup_.passwords = &store_;
        store_.works = true;
        store_.secrets.clear();
        wire_.clear();
        // Every report is both recorded in wire_ and forwarded to the normal output.
        conn_ = std::make_unique<net::Connection>([this](int l, const std::string& t) {
            wire_.emplace_back(l, t);
            output::OutputMessage(l, QString::fromStdString(t));
        });
        // -1 is the value the checks read as no user logged in; a failed login must leave it
        // untouched.
        core::clientContext().userId = -1;
    }

    // Nothing is typed, so the five empty keys come from building the dialog alone.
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
        // A first run starts collapsed, with the server fields hidden.
        QVERIFY(!d->isExpanded());
        QVERIFY(!field(*d, "serverAddress")->isVisibleTo(d.get()));
        QVERIFY(boxes.texts.isEmpty());
    }

    // Each row gives the text expected as the last box; validation requires every row to end
    // rejected.
    void validation_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("tcp");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString p = QString::number(server_.port);
        // 19 characters pass the dialog's length check and 20 do not.
        const QString n19(19, 'u'), n20(20, 'u');
        QTest::newRow("empty port") << "127.0.0.1" << "" << "admin" << "x" << "请输入通讯端口";
        QTest::newRow("blank port") << "127.0.0.1" << "   " << "admin" << "x" << "请输入通讯端口";
        QTest::newRow("empty address") << "" << p << "admin" << "x" << "请输入服务器IP ！";
        QTest::newRow("blank address") << "  " << p << "admin" << "x" << "请输入服务器IP ！";
        // Port 1 has no listener and the .invalid domain never resolves, so both rows fail at the
        // TCP connect.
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
        // 23 characters with the spaces, yet the row reaches the server, so the spaces are not
        // counted toward the limit.
        QTest::newRow("padded 19") << "127.0.0.1" << p << "  " + n19 + "  " << "x" << "提示: 登陆 用户名或密码错误";
    }
    // Every row leaves the dialog rejected and the user id at -1, whichever step refused it.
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
        // Saved to show that the second attempt goes over the same socket.
        const int socket = conn_->fd();
        // The wrong password may come back under either of two prefixes; both are accepted.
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
        // The Pwd key exists but stays empty: without the save box checked no password is written.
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
        // Picks the server's password for that demo user; the row's level is then compared with
        // the one in the client context.
        const std::string pw = user == "clerk" ? server_.clerkPassword : server_.managerPassword;
        login(*d, user, QString::fromStdString(pw));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(core::clientContext().level, level);
    }

    // Three steps: save the password, then uncheck the box and log in again, which removes the
    // secret, then confirm that a new dialog shows neither the password nor a checked box.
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
        // The whole file is searched for the password's UTF-8 bytes.
        QVERIFY(!ini.readAll().contains(pw.toUtf8()));

        // Closed so that the next dialog must connect anew.
        conn_->close();
        {
            auto d = dialog(false);
            // Prefilled from the store, though fillServer is false.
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
        // An unavailable store disables the save box, and a login still succeeds while saving
        // nothing.
        store_.works = false;
        auto d = dialog();
        QVERIFY(!saveBox(*d)->isEnabled());
        QVERIFY(saveBox(*d)->toolTip().contains(QStringLiteral("密钥环")));
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(store_.secrets.isEmpty());
    }

    // Values from setup_ override the saved ones in the fields, but only an accepted login writes
    // them to the INI.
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

    // The settings point toggles the dialog: from collapsed it expands, and from expanded it acts
    // as save, connecting first and collapsing only when the connection succeeds.
    void settingsButtonConnectsAndSavesTheServerSection() {
        MessageBoxes boxes;
        auto d = dialog(false);
        // Shown so that the rectangle has real geometry to click on.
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
        // Still empty from the first run: a failed connection saves nothing.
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

        // The close point rejects and hides the dialog.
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
        // The first click expands the dialog and the second saves, which opens the connection.
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->settingsRect().center());
        QVERIFY(d->isConnected());
        // The dialog's open connection now leads to a stopped server.
        other.stop();
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!d->isConnected());
        // The dialog tried a fresh connection before saying anything: what it reports is that
        // the server cannot be reached now, not the loss of a connection the user never saw.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Error: Tcp 连接服务器失败")});

        // Back to the shared server; the same dialog logs in on a new connection.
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
        // The server is started with a one-second login timeout, and the 2500 ms wait below
        // outlasts it.
        impatient.extraArgs = {"--login-timeout", "1"};
        QVERIFY(impatient.start());
        auto d = dialog(false);
        field(*d, "serverAddress")->setText("127.0.0.1");
        field(*d, "tcpPort")->setText(QString::number(impatient.port));
        login(*d, "admin", "wrong-password");
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // The one box is the wrong password; the later quiet reconnect adds none.
        QCOMPARE(boxes.texts.size(), 1);
        QTest::qWait(2500);
        login(*d, "admin", QString::fromStdString(impatient.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(conn_->isOpen());
        QCOMPARE(boxes.texts.size(), 1);
        // Every connection report is also scanned, so the reconnect leaves no trace of that text
        // there either.
        for (const auto& [level, text] : wire_) QVERIFY2(text.find("失联") == std::string::npos, text.c_str());
    }

    // Three logins to the TLS server: refuse the question, trust it, then log in again with the
    // pin in place.
    void firstEncryptedConnectionAsksThenPinsTheCertificate() {
        QVERIFY(secureUp());
        MessageBoxes boxes;
        {
            // Escape: not trusted, nothing remembered, no login.
            auto d = secureDialog();
            QVERIFY(d->findChild<QCheckBox*>("encrypted")->isChecked());
            auto answer = answerTrust(false);
            login(*d, "admin", QString::fromStdString(secure_.adminPassword));
            QVERIFY(answer->asked);
            QCOMPARE(d->result(), int(QDialog::Rejected));
            QVERIFY(!conn_->isOpen());
            // Pins live under known_servers/ followed by the address, an underscore and the port.
            QVERIFY(saved().value("known_servers/127.0.0.1_" + QString::number(secure_.port)).toString().isEmpty());
        }
        {
            auto d = secureDialog();
            auto answer = answerTrust(true);
            login(*d, "admin", QString::fromStdString(secure_.adminPassword));
            QVERIFY(answer->asked);
            // The question shows the fingerprint the server printed, to compare with.
            const QString fp = QString::fromStdString(secure_.fingerprint);
            // Only the first half of the fingerprint needs to appear in the question text.
            QVERIFY2(answer->text.contains(fp.left(fp.size() / 2)), qPrintable(answer->text));
            QCOMPARE(d->result(), int(QDialog::Accepted));
            QVERIFY(conn_->encrypted());
        }
        QCOMPARE(saved().value("known_servers/127.0.0.1_" + QString::number(secure_.port)).toString(),
                 QString::fromStdString(secure_.fingerprint));
        // An accepted encrypted login also saves encryption as enabled.
        QCOMPARE(saved().value("tls/Enabled").toBool(), true);
        conn_->close();
        // The next time nothing is asked.
        auto d = secureDialog();
        auto answer = answerTrust(true);
        login(*d, "admin", QString::fromStdString(secure_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The saved pin matches, so no question and no box come.
        QVERIFY(!answer->asked);
        QVERIFY(boxes.texts.isEmpty());
    }

    void changedCertificateIsRefusedWithoutAsking() {
        QVERIFY(secureUp());
        MessageBoxes boxes;
        // A fingerprint that differs from the TLS server's.
        const QString other = QStringLiteral("AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99");
        // The temporary writes the pin when it is destroyed at the end of this line, before the
        // dialog reads the file.
        saved().setValue("known_servers/127.0.0.1_" + QString::number(secure_.port), other);
        auto d = secureDialog();
        auto answer = answerTrust(true);
        login(*d, "admin", QString::fromStdString(secure_.adminPassword));
        QVERIFY(!answer->asked);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!conn_->isOpen());
        // One box, which starts with the changed-certificate text and quotes the stored pin.
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("服务器证书已改变")), qPrintable(boxes.last()));
        QVERIFY(boxes.last().contains(QStringLiteral("AA:BB:CC")));
        // The pin stays as it was: a refused certificate replaces nothing.
        QCOMPARE(saved().value("known_servers/127.0.0.1_" + QString::number(secure_.port)).toString(), other);
    }

    // What scripts/run does: the fingerprint of the server it started comes on the command line.
    void fingerprintGivenOnTheCommandLineIsTrustedWithoutAsking() {
        QVERIFY(secureUp());
        MessageBoxes boxes;
        // The normalized fingerprint is passed in lower case, and the dialog still matches it.
        setup_.trustedFingerprint = QString::fromStdString(net::normalizeFingerprint(secure_.fingerprint)).toLower();
        auto d = secureDialog();
        // Escape would refuse the certificate if asked, so the accepted login shows the question
        // never came.
        auto answer = answerTrust(false);
        login(*d, "admin", QString::fromStdString(secure_.adminPassword));
        QVERIFY(!answer->asked);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(boxes.texts.isEmpty());
    }

    void eachSideOfTheWireSaysWhatTheOtherSpeaks_data() {
        QTest::addColumn<bool>("encrypting");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain client, encrypting server") << false << QStringLiteral("服务器只接受加密连接");
        QTest::newRow("encrypting client, plain server") << true << QStringLiteral("服务器未启用加密连接");
    }
    void eachSideOfTheWireSaysWhatTheOtherSpeaks() {
        QFETCH(bool, encrypting);
        QFETCH(QString, message);
        QVERIFY(secureUp());
        MessageBoxes boxes;
        auto d = secureDialog();
        d->findChild<QCheckBox*>("encrypted")->setChecked(encrypting);
        // The encrypting row is pointed at the plain server; the other row keeps secure_'s port
        // from secureDialog.
        if (encrypting) field(*d, "tcpPort")->setText(port()); // server_ runs --no-tls
        login(*d, "admin", QString::fromStdString(server_.adminPassword));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(boxes.texts.size(), 1);
        // Each mismatch gives one box, whose opening text names what the other side speaks.
        QVERIFY2(boxes.last().startsWith(message), qPrintable(boxes.last()));
    }

    // The setting is the user's: cleared with the keyboard and saved by "保存".
    void encryptionSettingIsSavedWithTheServerSection() {
        MessageBoxes boxes;
        setup_.encryption = LoginSetup::Encryption::Saved;
        auto d = dialog();
        d->show();
        // Waits until the window is shown, so the coordinate clicks land on it.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->settingsRect().center());
        auto* box = d->findChild<QCheckBox*>("encrypted");
        QVERIFY(box->isVisible());
        QVERIFY(box->isChecked());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!box->isChecked());
        // The second click saves: it connects and writes the server section, the unchecked box
        // included.
        QTest::mouseClick(d.get(), Qt::LeftButton, {}, d->settingsRect().center());
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.last()));
        QVERIFY(d->isConnected());
        QCOMPARE(saved().value("tls/Enabled").toBool(), false);
        // Same settings file, since setup_ is unchanged, so the saved false is read back.
        auto again = dialog();
        QVERIFY(!again->findChild<QCheckBox*>("encrypted")->isChecked());
    }

    // The lock is taken in a given runtime directory: a second attempt there is refused with a
    // box, and once the first lock is released a new one succeeds.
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

// QTEST_MAIN creates the QApplication and runs the private slots in order, with init before each
// test; the moc include is needed because Q_OBJECT is declared in this file.
QTEST_MAIN(TestLogin)
#include "tst_shell_login.moc"
