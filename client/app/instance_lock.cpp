#include "client/app/instance_lock.h"

#include <QDir>
#include <QStandardPaths>

#include "client/output/output.h"

std::unique_ptr<QLockFile> acquireInstanceLock(const QString& dir) {
    QString base = dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : dir;
    if (base.isEmpty()) base = QDir::tempPath();
    QDir().mkpath(base);
    auto lock = std::make_unique<QLockFile>(QDir(base).filePath(QStringLiteral("DoZuvClient.lock")));
    // Only a dead owner makes the lock stale, however long a client has been running.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        output::messageBox(QStringLiteral("程序不支持多开"));
        return nullptr;
    }
    return lock;
}
