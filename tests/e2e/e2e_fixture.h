#pragma once
// What the end-to-end tests share: the real server on a fresh database, every module registered
// the way the client's start-up does it, a frame logged in through the login dialog, the lines of
// its output pane, answers for modal dialogs, and a read-only look at the server's database to
// check what the windows show against what is stored.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "client/admin/register.h"
#include "client/app/login_dialog.h"
#include "client/app/main_window.h"
#include "client/app/login_setup.h"
#include "client/app/navigation_pane.h"
#include "client/app/ribbon_bar.h"
#include "client/core/context.h"
#include "client/output/output.h"
#include "client/output/output_list.h"
#include "client/output/output_pane.h"
#include "client/personnel/register.h"
#include "client/views/filter_pane.h"
#include "client/views/view_function_pane.h"
#include "client/views/register.h"
#include "client/app/password_store.h"
#include "support/server_process.h"

namespace e2e {

class NoPasswordStore : public PasswordStore {
public:
    bool available(QString*) override { return true; }
    QString read(const QString&) override { return {}; }
    bool write(const QString&, const QString&) override { return true; }
    void remove(const QString&) override {}
};

// Read-only: the tests look at what the server stored, they never change it behind its back.
class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
        if (db_) sqlite3_busy_timeout(db_, 2000);
    }
    ~Db() { sqlite3_close(db_); }
    bool ok() const { return db_ != nullptr; }

    // The first column of every row, as text.
    QStringList column(const QString& sql) const {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("sqlite: %s in %s", db_ ? sqlite3_errmsg(db_) : "no database", qPrintable(sql));
            return {QStringLiteral("<sql error>")};
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out << QString::fromUtf8(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        return out;
    }
    qint64 number(const QString& sql) const {
        QStringList c = column(sql);
        return c.isEmpty() ? -1 : c.first().toLongLong();
    }
    QList<qint32> ids(const QString& sql) const {
        QList<qint32> out;
        for (const QString& s : column(sql)) out << s.toInt();
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Runs act on the first modal widget of type T once it is up, from inside its event loop.
// Polls, because the dialog may need a round trip to the server before it shows.
template <class T>
void whenModal(std::function<void(T*)> act, int waitMs = 5000) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act, started, waitMs] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (started->elapsed() > waitMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The frame as a user sees it after start-up: all modules, logged in, shown.
struct Session {
    testing_support::ServerProcess server;
    QTemporaryDir dir;
    NoPasswordStore store;
    std::unique_ptr<MainWindow> frame;

    bool start() {
        if (!server.start()) return false;
        static bool registered = false;
        if (!registered) {
            registerViewsWindows();
            registerAdminWindows();
            registerPersonnelWindows();
            registered = true;
        }
        output::install();
        // Boxes that would block the run are written to the pane's log instead.
        output::setMessageBox([](QWidget*, const QString& t) { boxes() << t; });
        LoginSetup& s = LoginSetup::current();
        s.encryption = LoginSetup::Encryption::Off; // the test server speaks the plain wire
        s.settingsFile = dir.filePath("client.ini");
        s.passwords = &store;
        return true;
    }

    static QStringList& boxes() {
        static QStringList all;
        return all;
    }

    // Start-up: the login dialog, then the frame with its panes.
    bool openFrame(const QString& user, const std::string& password) {
        frame.reset();
        auto& ctx = core::clientContext();
        ctx.conn.close();
        ctx.conn.create();
        {
            LoginDialog d;
            d.findChild<QLineEdit*>("serverAddress")->setText("127.0.0.1");
            d.findChild<QLineEdit*>("tcpPort")->setText(QString::number(server.port));
            d.findChild<QLineEdit*>("userName")->setText(user);
            d.findChild<QLineEdit*>("password")->setText(QString::fromStdString(password));
            QTest::mouseClick(d.findChild<QPushButton*>("loginButton"), Qt::LeftButton);
            if (d.result() != QDialog::Accepted) return false;
        }
        frame = std::make_unique<MainWindow>();
        frame->resize(1280, 800);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame.get())) return false;
        return frame->initialize();
    }

    void clickRibbon(int command) { QTest::mouseClick(frame->ribbon()->button(command), Qt::LeftButton); }
    // The view function pane ("报表功能"), and a click on one of its buttons.
    ViewFunctionPane* pane() const { return navigationPage<ViewFunctionPane>(2); }
    void press(int button) {
        // The user brings the pane's tab forward first.
        frame->navigationPane()->tabs()->setCurrentWidget(pane());
        // The tab lays its page out when it comes forward; a click before that misses the button.
        QCoreApplication::processEvents();
        QPushButton* b = pane()->button(button);
        QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(QString("pane button %1").arg(button)));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QStringList lines() const {
        QStringList out;
        OutputList* list = frame->outputPane()->listBox();
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    void clearLines() { frame->outputPane()->listBox()->clear(); }
    bool said(const QString& part) const {
        for (const QString& l : lines())
            if (l.contains(part)) return true;
        return false;
    }
    template <class T>
    T* navigationPage(int tab) const {
        return qobject_cast<T*>(frame->navigationPane()->tabs()->widget(tab));
    }
};

} // namespace e2e
