/*
 * Declares a dialog that loads and saves login settings, connects through a net::Connection and
 * sends the login. Its painted caption, close box and settings button are tracked as rectangles
 * that the paint and mouse handlers share and the accessors expose. The press, move and release
 * handlers share the drag state, and expanded_ and connected_ can be read from outside.
 */
#pragma once
// The login dialog: server settings, the connection and its greeting, and the login request.
// It paints its own caption band, close box and settings button.
#include <QDialog>
#include <QRect>
#include <memory>

#include "client/app/login_setup.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
namespace shell {
class FormMessageLine;
}
namespace net {
class Connection;
}

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    LoginDialog(net::Connection& conn, const LoginSetup& setup, QWidget* parent = nullptr);
    ~LoginDialog() override;

    void LoadSettings();
    void SaveSettings(int mode); // 1 server address and ports, 3 also user name and password
    bool ConnectToServer();

    void OnLogin();
    void OnSettingsButton();

    bool isExpanded() const { return expanded_; }
    bool isConnected() const { return connected_; }
    QRect dragRect() const { return dragRect_; }
    QRect closeRect() const { return closeRect_; }
    QRect settingsRect() const { return settingsRect_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    // Returns a unique_ptr, so each caller owns the QSettings it gets, and that object is
    // destroyed when the pointer goes.
    std::unique_ptr<QSettings> openSettings() const;
    QString passwordKey() const;
    bool encrypt(const QString& host, const QString& port);
    bool trustCertificate(const QString& host, const QString& port, const QString& fingerprint);
    void showServerSection(bool show);
    void layoutControls();

    // Held by reference and not owned: the connection must outlive the dialog, and it cannot be
    // rebound after construction.
    net::Connection& conn_;
    LoginSetup setup_;
    bool expanded_ = false;
    bool connected_ = false;
    bool canSavePassword_ = false;
    // Areas of the painted caption band, close box and settings button; the accessors return
    // copies of them.
    QRect dragRect_, closeRect_, settingsRect_;
    QPoint dragFrom_;
    bool dragging_ = false;

    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* cancel_;
    QLabel* serverLabel_;
    QLabel* tcpLabel_;
    QLabel* udpLabel_;
    QLabel* userLabel_;
    QLabel* passwordLabel_;
    QLineEdit* server_;
    QLineEdit* tcpPort_;
    QLineEdit* udpPort_;
    QCheckBox* savePassword_;
    QCheckBox* encrypted_;
    shell::FormMessageLine* message_;
};
