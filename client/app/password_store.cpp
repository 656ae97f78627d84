/*
 * Keeps the saved login password in the desktop keyring through QtKeychain, whose jobs only answer
 * through signals. Each operation builds a job and hands it to runJob, which waits for the
 * finished signal or the time limit and returns the shared outcome. available probes the keyring
 * once and keeps its verdict and message for every later call; read, write and remove ask it first
 * and do nothing when the keyring is unusable.
 */
#include "client/app/password_store.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
constexpr int kTimeoutMs = 3000;

struct Outcome {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
    QString secret;
};

// QtKeychain only answers through signals; wait for the answer, but not forever.
std::shared_ptr<Outcome> runJob(QKeychain::Job* job) {
    auto out = std::make_shared<Outcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [out, &loop](QKeychain::Job* j) {
        out->done = true;
        out->error = j->error();
        out->text = j->errorString();
        if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j)) out->secret = r->textData();
        loop.quit();
    });
    // After 3000 ms the loop quits whether or not the job answered, and done then stays false.
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // A job that already finished inside start() has set done, so the wait is skipped; user input
    // is held back while waiting.
    if (!out->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return out;
}
} // namespace

bool KeychainPasswordStore::available(QString* why) {
    if (probed_ == 0) {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(QStringLiteral("probe"));
        job->setInsecureFallback(false);
        auto out = runJob(job);
        if (!out->done) {
            probed_ = -1;
            why_ = QStringLiteral("系统密钥环没有响应，无法保存密码");
        } else if (out->error == QKeychain::NoError || out->error == QKeychain::EntryNotFound) {
            probed_ = 1;
        } else {
            probed_ = -1;
            why_ = QStringLiteral("没有可用的系统密钥环，无法保存密码（%1）").arg(out->text);
        }
    }
    if (why) *why = why_;
    return probed_ == 1;
}

QString KeychainPasswordStore::read(const QString& key) {
    if (!available(nullptr)) return {};
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    auto out = runJob(job);
    // A timeout, a missing entry and any error all read as an empty string.
    return out->done && out->error == QKeychain::NoError ? out->secret : QString();
}

bool KeychainPasswordStore::write(const QString& key, const QString& secret) {
    if (!available(nullptr)) return false;
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(secret);
    auto out = runJob(job);
    return out->done && out->error == QKeychain::NoError;
}

void KeychainPasswordStore::remove(const QString& key) {
    if (!available(nullptr)) return;
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    runJob(job);
}
