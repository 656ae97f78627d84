/*
 * Sets up the application process. The constructor fixes the application's identity, icon,
 * translations and dialog habits. parseOptions copies command-line values into the shared login
 * setup. InitInstance then installs the output routine, takes the single-instance lock, creates
 * the connection and runs the login dialog. Only after an accepted login does it build and show
 * the main frame, which the application owns and destroys before the rest of itself.
 */
#include "client/app/client_app.h"

#include <QCommandLineParser>
#include <QIcon>
#include <QLockFile>
#include <QScreen>

#include "client/app/login_dialog.h"
#include "client/app/main_window.h"
#include "client/app/instance_lock.h"
#include "client/app/translations.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/shell/dialog_habits.h"

ClientApp::ClientApp(int& argc, char** argv) : QApplication(argc, argv) {
    setOrganizationName(QStringLiteral("DOZUV"));
    setApplicationName(QStringLiteral("Client"));
    setApplicationDisplayName(QStringLiteral("DOZUV"));
    // The installed package's menu entry and icon: the desktop groups the windows under the
    // entry, and every window (the login dialog first) shows the icon. Uninstalled builds
    // find no icon and keep the default.
    setDesktopFileName(QStringLiteral("dozuv-client"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("dozuv-client")));
    installQtChineseTranslations(this);
    shell::installDialogHabits();
}

ClientApp::~ClientApp() {
    // The frame goes first: its panes still report through the output routine while closing.
    frame_.reset();
}

void ClientApp::parseOptions() {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("DOZUV client of the VIRud human-resources server."));
    p.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Server address shown in the login dialog."),
                                    QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port shown in the login dialog."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name shown in the login dialog."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Keep the client settings in this INI file instead of the "
                                                     "user's DOZUV/Client.conf."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption trust(QStringLiteral("trust-fingerprint"),
                                   QStringLiteral("Trust the server certificate with this SHA-256 fingerprint "
                                                  "(as the server printed it) without asking."),
                                   QStringLiteral("FINGERPRINT"));
    const QCommandLineOption plain(QStringLiteral("no-tls"),
                                   QStringLiteral("Connect without encryption this time (for a server started "
                                                  "with --no-tls)."));
    p.addOptions({server, port, user, settings, trust, plain});
    p.process(arguments());
    // Options that are not given stay empty, and the login dialog treats an empty value as absent
    // and keeps its saved one.
    LoginSetup& s = LoginSetup::current();
    s.server = p.value(server);
    s.port = p.value(port);
    s.user = p.value(user);
    s.settingsFile = p.value(settings);
    s.trustedFingerprint = p.value(trust);
    // Only the off case is set here; without --no-tls the encryption choice in the setup is left
    // untouched.
    if (p.isSet(plain)) s.encryption = LoginSetup::Encryption::Off;
    // Passes on the chosen settings file, so this must come after the option is read; an empty
    // path is passed unchanged.
    shell::rememberDialogSizes(s.settingsFile);
}

bool ClientApp::InitInstance() {
    output::install();
    // The lock is kept in lock_ for the whole run. A null result means another client holds it,
    // and the user has already been told.
    lock_ = acquireInstanceLock();
    if (!lock_) return false;
    setFont(output::sharedFont(), "QAbstractItemView");

    auto& ctx = core::clientContext();
    if (!ctx.conn.create()) {
        output::messageBox(QStringLiteral("初始化通讯模块失败 !"));
        return false;
    }
    {
        LoginDialog login;
        // Cancelling the login, or an accepted dialog that left the user id at -1, ends start-up
        // before any frame exists.
        if (login.exec() != QDialog::Accepted || ctx.userId == -1) return false;
    }
    frame_ = std::make_unique<MainWindow>();
    // Without a window manager "maximized" means nothing; start with the whole screen anyway.
    if (QScreen* screen = primaryScreen()) frame_->setGeometry(screen->availableGeometry());
    frame_->showMaximized();
    // The frame is shown and maximized before initialize runs on it.
    frame_->initialize();
    return true;
}
