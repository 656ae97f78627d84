/*
 * A frameless login dialog that paints its own title band, close cross and settings button, and
 * lets the user drag it by the band. Settings come from an INI file, either a given path or the
 * per-user default, and command-line values override them; passwords go only to a secret store.
 * The first press of the settings button shows the server section; the next press, if not yet
 * connected, connects and saves the server values. Login connects when needed, optionally starts
 * TLS with trust-on-first-use pinning, checks the server's greeting, sends the name and password,
 * and on success records the user in the client context.
 */
#include "client/app/login_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>

#include "client/app/password_store.h"
#include "client/app/wait_cursor.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/shell/form_message.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/tls.h"

namespace {
// The five keys of the [info] group. On first use all five are written empty so the file has the
// expected shape.
const char* const kValues[] = {"ServerIP", "Port", "Udp", "User", "Pwd"};
// Height of the coloured band at the top, which is also the area that drags the window.
constexpr int kBandHeight = 100;
const QColor kBand(50, 80, 255);
const QColor kBody(230, 230, 230);
const QColor kButtonShown(80, 110, 255);
const QColor kCross(255, 0, 10);

// Names written by other tools may differ in case ("pwd"); the first match counts.
QString readValue(QSettings& s, const QString& name) {
    for (const QString& k : s.childKeys())
        if (k.compare(name, Qt::CaseInsensitive) == 0) return s.value(k).toString();
    // An absent key gives an empty string, which the caller then ignores.
    return {};
}

// A single keychain-backed store for the whole process, used only when the setup provides none.
PasswordStore* defaultStore() {
    static KeychainPasswordStore store(QStringLiteral("DOZUV Client"));
    return &store;
}

// Band texts use the shared font at a pixel size, so they keep their size whatever the font's
// point size is.
QFont bandFont(int px, bool bold = false) {
    QFont f = output::sharedFont();
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}
} // namespace

// The single setup that parseOptions fills and the one-argument constructor reads.
LoginSetup& LoginSetup::current() {
    static LoginSetup s;
    return s;
}

LoginDialog::LoginDialog(QWidget* parent)
    : LoginDialog(core::clientContext().conn, LoginSetup::current(), parent) {}

LoginDialog::LoginDialog(net::Connection& conn, const LoginSetup& setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), conn_(conn), setup_(setup) {
    // A caller may give its own store; otherwise the process-wide keychain store is used.
    if (!setup_.passwords) setup_.passwords = defaultStore();
    setWindowTitle(QStringLiteral("用户登陆"));
    // The fixed size matters: the hit rectangles below and layoutControls use absolute coordinates
    // for a 505 by 300 window.
    setFixedSize(505, 300);
    setMouseTracking(true);

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    userLabel_ = new QLabel(QStringLiteral("用户名"), this);
    passwordLabel_ = new QLabel(QStringLiteral("密  码"), this);
    user_ = edit("userName");
    password_ = edit("password");
    password_->setEchoMode(QLineEdit::Password);
    serverLabel_ = new QLabel(QStringLiteral("服务器"), this);
    tcpLabel_ = new QLabel(QStringLiteral("TCP端口"), this);
    udpLabel_ = new QLabel(QStringLiteral("UDP端口"), this);
    server_ = edit("serverAddress");
    tcpPort_ = edit("tcpPort");
    udpPort_ = edit("udpPort");
    savePassword_ = new QCheckBox(QStringLiteral("保存密码"), this);
    savePassword_->setObjectName(QStringLiteral("savePassword"));
    encrypted_ = new QCheckBox(QStringLiteral("加密连接"), this);
    encrypted_->setObjectName(QStringLiteral("encrypted"));
    encrypted_->setChecked(true);
    encrypted_->setToolTip(QStringLiteral("密码和数据加密传输; 仅当服务器不支持加密时取消"));
    login_ = new QPushButton(QStringLiteral("登陆"), this);
    login_->setObjectName(QStringLiteral("loginButton"));
    login_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // A reconnect runs this dialog over the frame, whose pane would hide the server's answer.
    message_ = new shell::FormMessageLine(this);
    shell::markField(user_, QStringLiteral("用户名"));
    shell::markField(password_, QStringLiteral("密码"));
    connect(login_, &QPushButton::clicked, this, &LoginDialog::OnLogin);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const QRect c = rect();
    // Worked example: with rect x 0..504 and y 0..299, the drag band is x 0..504, y 0..100; the
    // close box is x 479..499, y 3..23; the settings button is x 439..499, y 73..98.
    dragRect_ = QRect(QPoint(c.left(), c.top()), QPoint(c.right(), kBandHeight));
    closeRect_ = QRect(QPoint(c.right() - 25, c.top() + 3), QPoint(c.right() - 5, c.top() + 23));
    settingsRect_ = QRect(QPoint(c.right() - 65, 73), QPoint(c.right() - 5, 98));

    QString why;
    // available reports why a store cannot be used, and that reason becomes the disabled box's
    // tooltip.
    canSavePassword_ = setup_.passwords->available(&why);
    if (!canSavePassword_) {
        savePassword_->setEnabled(false);
        savePassword_->setToolTip(why);
    }
    // Starts collapsed, then loads the file, then lets command-line values win; the order matters
    // because each step overwrites the fields.
    showServerSection(false);
    LoadSettings();
    if (!setup_.server.isEmpty()) server_->setText(setup_.server);
    if (!setup_.port.isEmpty()) tcpPort_->setText(setup_.port);
    // Saved keeps whatever the file said, while On and Off override it.
    if (setup_.encryption != LoginSetup::Encryption::Saved)
        encrypted_->setChecked(setup_.encryption == LoginSetup::Encryption::On);
    if (!setup_.user.isEmpty() && setup_.user != user_->text()) {
        // A saved password belongs to the saved user only.
        user_->setText(setup_.user);
        password_->clear();
        savePassword_->setChecked(false);
    }
    (user_->text().isEmpty() ? user_ : password_)->setFocus();
}

LoginDialog::~LoginDialog() = default;

// Each caller gets its own QSettings. With no path given, it is the per-user INI file for the
// organization and application names passed here.
std::unique_ptr<QSettings> LoginDialog::openSettings() const {
    if (!setup_.settingsFile.isEmpty())
        return std::make_unique<QSettings>(setup_.settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DOZUV"),
                                       QStringLiteral("Client"));
}

// Example: with --settings /tmp/a.ini the key becomes info/Pwd@/tmp/a.ini, so passwords saved for
// different settings files do not overwrite each other.
QString LoginDialog::passwordKey() const {
    return setup_.settingsFile.isEmpty() ? QStringLiteral("info/Pwd")
                                         : QStringLiteral("info/Pwd@") + setup_.settingsFile;
}

void LoginDialog::LoadSettings() {
    auto s = openSettings();
    // A file that cannot be written or read is reported and loading stops, which leaves the
    // defaults in place.
    if (!s->isWritable() || s->status() != QSettings::NoError) {
        output::messageBox(QStringLiteral("无法打开设置文件 %1").arg(s->fileName()), this);
        return;
    }
    // Kept apart from the five values of [info], which other tools read and write.
    encrypted_->setChecked(s->value(QStringLiteral("tls/Enabled"), true).toBool());
    s->beginGroup(QStringLiteral("info"));
    // A new or empty group is seeded with the five keys set to empty, and no field is filled.
    if (s->childKeys().isEmpty()) {
        for (const char* v : kValues) s->setValue(QLatin1String(v), QString());
        s->sync();
        return;
    }
    auto fill = [&](QLineEdit* e, const char* name) {
        const QString v = readValue(*s, QLatin1String(name));
        // An empty stored value leaves the field as it is.
        if (!v.isEmpty()) e->setText(v);
    };
    fill(server_, "ServerIP");
    fill(tcpPort_, "Port");
    fill(udpPort_, "Udp");
    fill(user_, "User");
    // The password is read from the secret store only when the store works. Finding one also ticks
    // the save box, so the next save keeps it.
    if (canSavePassword_) {
        const QString pw = setup_.passwords->read(passwordKey());
        if (!pw.isEmpty()) {
            password_->setText(pw);
            savePassword_->setChecked(true);
        }
    }
}

// Every mode saves the server values and the encryption flag; mode 3, used after a login, also
// saves the user and the password choice.
void LoginDialog::SaveSettings(int mode) {
    auto s = openSettings();
    if (!s->isWritable()) {
        output::messageBox(QStringLiteral("无法写入设置文件 %1").arg(s->fileName()), this);
        return;
    }
    s->beginGroup(QStringLiteral("info"));
    auto put = [&](const char* name, QLineEdit* e) {
        // Empty fields are skipped, so clearing a field does not erase the value already saved.
        if (!e->text().isEmpty()) s->setValue(QLatin1String(name), e->text());
    };
    put("ServerIP", server_);
    put("Port", tcpPort_);
    put("Udp", udpPort_);
    // The group is left so that the encryption flag lands under tls/, and it is entered again for
    // the user values.
    s->endGroup();
    s->setValue(QStringLiteral("tls/Enabled"), encrypted_->isChecked());
    s->beginGroup(QStringLiteral("info"));
    if (mode == 3) {
        put("User", user_);
        // The file never holds the password; a saved one lives in the secret store.
        s->setValue(QStringLiteral("Pwd"), QString());
        if (canSavePassword_) {
            // An unticked box removes the stored password, so saving without it forgets an older
            // one.
            if (savePassword_->isChecked())
                setup_.passwords->write(passwordKey(), password_->text());
            else
                setup_.passwords->remove(passwordKey());
        }
    }
    s->sync();
}

// Checks the port and then the host, connects, optionally starts TLS, and then reads the server's
// greeting packet. It returns false after telling the user which step failed.
bool LoginDialog::ConnectToServer() {
    const QString port = tcpPort_->text().trimmed();
    if (port.isEmpty()) {
        output::messageBox(QStringLiteral("请输入通讯端口"), this);
        return false;
    }
    const QString host = server_->text().trimmed();
    if (host.isEmpty()) {
        output::messageBox(QStringLiteral("请输入服务器IP ！"), this);
        return false;
    }
    net::NetPacket greeting;
    {
        WaitCursor wait;
        // After a lost connection this connects on a fresh socket, so the dialog can try again.
        if (!net::ConnectServer(conn_, host.toStdString(), port.toStdString())) {
            output::messageBox(QStringLiteral("Error: Tcp 连接服务器失败"), this);
            return false;
        }
    }
    // The greeting is read only after TLS has been set up on the connection.
    if (encrypted_->isChecked() && !encrypt(host, port)) return false;
    {
        WaitCursor wait;
        if (!net::RecvPacket(conn_, greeting)) {
            output::messageBox(QStringLiteral("启动失败"), this);
            return false;
        }
    }
    // A status of -1 in the greeting is a refusal. The connection is closed so the next attempt
    // starts on a fresh one.
    if (greeting.status == -1) {
        conn_.close();
        // The server says why it turns us away (its database, its connections, or encryption).
        const QString why = QString::fromStdString(greeting.payloadStr());
        output::messageBox(why.isEmpty() ? QStringLiteral("数据库连接失败") : why, this);
        return false;
    }
    return true;
}

namespace {
// Pins are kept per host and port, for example known_servers/hr_9000 for host hr, so two servers
// on one host keep separate certificates.
QString pinKey(const QString& host, const QString& port) {
    return QStringLiteral("known_servers/") + host + QLatin1Char('_') + port;
}
QString shownFingerprint(const QString& f) {
    // Two lines of sixteen pairs read better than one of 95 characters.
    const int half = f.size() / 2;
    return f.size() > 60 ? f.left(half) + QLatin1Char('\n') + f.mid(half + 1) : f;
}
} // namespace

// Trust on first use, as ssh does: a certificate no CA vouches for is shown by its fingerprint
// the first time and pinned; a different one later is refused, since it is what a man in the
// middle would present.
bool LoginDialog::trustCertificate(const QString& host, const QString& port, const QString& fingerprint) {
    auto s = openSettings();
    const QString key = pinKey(host, port);
    const QString seen = QString::fromStdString(net::normalizeFingerprint(fingerprint.toStdString()));
    const QString given = QString::fromStdString(net::normalizeFingerprint(setup_.trustedFingerprint.toStdString()));
    // A fingerprint given on the command line that matches, after both are normalized, is pinned
    // and accepted without asking. A given one that does not match falls through to the pin and
    // the question.
    if (!given.isEmpty() && given == seen) {
        s->setValue(key, fingerprint);
        return true;
    }
    const QString pinned = s->value(key).toString();
    // A pinned fingerprint must match after normalizing. On a mismatch the connection is refused
    // with both fingerprints shown, and the old pin is kept.
    if (!pinned.isEmpty()) {
        if (QString::fromStdString(net::normalizeFingerprint(pinned.toStdString())) == seen) return true;
        output::messageBox(QStringLiteral("服务器证书已改变, 连接已拒绝!\n\n"
                                          "记住的指纹 (SHA-256):\n%1\n\n收到的指纹:\n%2\n\n"
                                          "可能有人冒充该服务器。请向系统管理员核实; "
                                          "若管理员确已更换证书, 请按其说明信任新证书。")
                               .arg(shownFingerprint(pinned), shownFingerprint(fingerprint)),
                           this);
        return false;
    }
    // Nothing is pinned yet, so the user is asked. Cancel is both the default and the escape
    // button, so Enter or Esc refuses.
    QMessageBox ask(QMessageBox::Question, QStringLiteral("首次连接服务器"),
                    QStringLiteral("首次连接服务器 %1:%2。\n\n服务器证书指纹 (SHA-256):\n%3\n\n"
                                   "请与服务器管理员给出的指纹核对, 一致才信任。以后连接将只接受此证书。")
                        .arg(host, port, shownFingerprint(fingerprint)),
                    QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("trustCertificate"));
    QPushButton* yes = ask.addButton(QStringLiteral("信任此服务器"), QMessageBox::AcceptRole);
    QPushButton* no = ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    ask.setDefaultButton(no);
    ask.setEscapeButton(no);
    ask.exec();
    // Closing the box without pressing the trust button counts as a refusal, and nothing is
    // pinned.
    if (ask.clickedButton() != yes) return false;
    s->setValue(key, fingerprint);
    return true;
}

bool LoginDialog::encrypt(const QString& host, const QString& port) {
    std::string why;
    net::NetPacket plain;
    bool refusedByUser = false;
    // Called back with the peer's certificate during startClientTls; its answer decides whether
    // the handshake goes on.
    const auto decide = [&](const net::PeerCertificate& cert) {
        refusedByUser = !trustCertificate(host, port, QString::fromStdString(cert.fingerprint));
        return !refusedByUser;
    };
    // No wait cursor: the question about a new certificate comes up in the middle of this.
    const net::TlsOutcome outcome = net::startClientTls(conn_, host.toStdString(), decide, &why, &plain);
    switch (outcome) {
    case net::TlsOutcome::ok: return true;
    case net::TlsOutcome::refused: return false; // the user was told, or said no
    // The server answered in plain text. A refusal packet that carries a message is shown as sent;
    // otherwise the user is told to turn encryption off.
    case net::TlsOutcome::notTls:
        if (plain.status == -1 && !plain.payloadStr().empty()) {
            output::messageBox(QString::fromStdString(plain.payloadStr()), this);
        } else {
            output::messageBox(QStringLiteral("服务器未启用加密连接。若管理员确认该服务器只接受未加密的连接, "
                                              "请在设置中取消\"加密连接\"。"),
                               this);
        }
        return false;
    case net::TlsOutcome::failed: break;
    }
    output::messageBox(QStringLiteral("加密连接失败, 请检查服务器地址和端口"), this);
    return false;
}

// Only the press that would close the server section while not yet connected tries to connect. On
// failure the section stays open so the values can be corrected, and the values are saved only
// after a success.
void LoginDialog::OnSettingsButton() {
    if (expanded_ && !connected_) {
        if (!ConnectToServer()) return;
        connected_ = true;
        SaveSettings(1);
    }
    showServerSection(!expanded_);
    update(settingsRect_);
}

void LoginDialog::OnLogin() {
    // A connection made for an earlier attempt may have been closed by the server meanwhile (it
    // waits only so long for a login); that is no news for the user, so it is tried quietly.
    const bool reusing = connected_;
    if (!connected_) {
        if (!ConnectToServer()) return;
        connected_ = true;
    }
    const QString name = user_->text().trimmed();
    const QString pw = password_->text().trimmed();
    // Both the message box and the line under the fields report it, and the line points at the
    // first empty field.
    if (name.isEmpty() || pw.isEmpty()) {
        output::messageBox(QStringLiteral("用户名、密码不能为空 !"), this);
        message_->showMessage(net::MsgTip, QStringLiteral("用户名、密码不能为空 !"), name.isEmpty() ? user_ : password_);
        return;
    }
    // The limit is that of the packet fields, which count bytes of the wire text.
    if (net::gbkLength(name.toStdString()) >= 20 || net::gbkLength(pw.toStdString()) >= 20) {
        output::messageBox(QStringLiteral("用户名，密码限长20 ！"), this);
        message_->showMessage(net::MsgTip, QStringLiteral("用户名，密码限长20 ！"),
                              net::gbkLength(name.toStdString()) >= 20 ? user_ : password_);
        return;
    }
    // The packet is built by a lambda so the retry after a reconnect sends a fresh one, because
    // RoundTrip leaves the reply in p.
    auto request = [&] {
        net::NetPacket p(0x01, 0x01);
        p.setText1(name.toStdString());
        p.setText2(pw.toStdString());
        return p;
    };
    net::NetPacket p = request();
    {
        WaitCursor wait;
        bool answered;
        if (reusing) {
            // On a reused connection the sink is emptied for the first try, so a failure caused by
            // the server closing the connection shows no message; the sink is restored afterwards.
            const net::MessageSink sink = conn_.sink();
            conn_.setSink({});
            answered = net::RoundTrip(conn_, p);
            conn_.setSink(sink);
            // There is one reconnect and one retry only, and the retry runs with the sink back in
            // place.
            if (!answered) {
                connected_ = false;
                if (!ConnectToServer()) return;
                connected_ = true;
                p = request();
                answered = net::RoundTrip(conn_, p);
            }
        } else {
            answered = net::RoundTrip(conn_, p);
        }
        // connected_ is cleared so that the next press connects again.
        if (!answered) {
            connected_ = false;
            return;
        }
    }
    net::ReportReplyStatus(conn_, p, "登陆 ", true);
    // A negative status ends here with the dialog still open for another attempt.
    if (p.status < 0) return;
    SaveSettings(3);
    auto& ctx = core::clientContext();
    // On success the status carries the user id and length carries the user's level; InitInstance
    // checks the id against -1.
    ctx.userId = p.status;
    ctx.userName = name.toStdString();
    ctx.level = static_cast<int>(p.length);
    accept();
}

void LoginDialog::showServerSection(bool show) {
    expanded_ = show;
    for (QWidget* w : {static_cast<QWidget*>(serverLabel_), static_cast<QWidget*>(tcpLabel_),
                       static_cast<QWidget*>(udpLabel_), static_cast<QWidget*>(server_),
                       static_cast<QWidget*>(tcpPort_), static_cast<QWidget*>(udpPort_),
                       static_cast<QWidget*>(encrypted_)})
        w->setVisible(show);
    layoutControls();
}

void LoginDialog::layoutControls() {
    // The login fields sit in the middle, and move left to make room for the server section.
    const int x = expanded_ ? 30 : 120;
    const int rows[] = {125, 162};
    userLabel_->setGeometry(x, rows[0], 60, 26);
    user_->setGeometry(x + 60, rows[0], 190, 26);
    passwordLabel_->setGeometry(x, rows[1], 60, 26);
    password_->setGeometry(x + 60, rows[1], 190, 26);
    savePassword_->setGeometry(x + 60, 198, 190, 24);
    const int sx = 300;
    serverLabel_->setGeometry(sx, 112, 60, 26);
    server_->setGeometry(sx + 62, 112, 128, 26);
    tcpLabel_->setGeometry(sx, 142, 60, 26);
    tcpPort_->setGeometry(sx + 62, 142, 128, 26);
    udpLabel_->setGeometry(sx, 172, 60, 26);
    udpPort_->setGeometry(sx + 62, 172, 128, 26);
    encrypted_->setGeometry(sx + 62, 200, 128, 22);
    // mid is 252 for the 505-pixel width, so the buttons sit at x 137..236 and 267..366.
    const int mid = width() / 2;
    login_->setGeometry(mid - 115, 250, 100, 30);
    cancel_->setGeometry(mid + 15, 250, 100, 30);
    message_->setGeometry(30, 224, width() - 60, 24);
}

void LoginDialog::paintEvent(QPaintEvent*) {
    // QWidget painting is double-buffered already.
    QPainter p(this);
    p.fillRect(rect(), kBody);
    p.fillRect(dragRect_, kBand);

    p.setPen(Qt::white);
    p.setFont(bandFont(24, true));
    p.drawText(QRect(30, 18, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DOZUV 人力资源管理"));
    p.setFont(bandFont(13));
    p.drawText(QRect(32, 58, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("用户登陆"));

    // With antialiasing off, the one-pixel cross lines stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kCross, 1));
    // The cross fills the close box inset by 5 pixels, which is x 484..494 and y 8..18.
    const QRect x = closeRect_.adjusted(5, 5, -5, -5);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());

    // The button reads "保存" while the section is open, because the next press saves, and "设置"
    // otherwise.
    p.fillRect(settingsRect_, expanded_ ? kButtonShown : kBand);
    // The band and the hidden-state button share a colour; a thin edge shows where to click.
    p.setPen(QColor(140, 160, 255));
    p.drawRect(settingsRect_.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.setFont(bandFont(14));
    p.drawText(settingsRect_, Qt::AlignCenter | Qt::TextSingleLine,
               expanded_ ? QStringLiteral("保存") : QStringLiteral("设置"));
}

void LoginDialog::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // A drag starts only in the band outside the two painted buttons, so presses on those buttons
    // pass on and are handled at release.
    if (e->button() == Qt::LeftButton && dragRect_.contains(pt) && !settingsRect_.contains(pt) &&
        !closeRect_.contains(pt)) {
        dragging_ = true;
        // dragFrom_ is the press point's offset from the frame's corner, kept so the window
        // follows the cursor without jumping.
        dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(e);
}

void LoginDialog::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        move(e->globalPosition().toPoint() - dragFrom_);
        return;
    }
    const QPoint pt = e->position().toPoint();
    // Over the two painted buttons the cursor turns to a hand, because they are drawn areas and
    // not real buttons.
    setCursor(settingsRect_.contains(pt) || closeRect_.contains(pt) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QDialog::mouseMoveEvent(e);
}

void LoginDialog::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // A release that ends a drag never counts as a click, even when it ends over a button.
    const bool wasDragging = dragging_;
    dragging_ = false;
    if (e->button() == Qt::LeftButton && !wasDragging) {
        if (settingsRect_.contains(pt)) {
            OnSettingsButton();
            return;
        }
        if (closeRect_.contains(pt)) {
            // The painted cross closes the dialog the same way Cancel does.
            reject();
            return;
        }
    }
    QDialog::mouseReleaseEvent(e);
}
