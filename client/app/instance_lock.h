#pragma once
// One client per user session: a lock file in the runtime directory.
#include <QLockFile>
#include <QString>
#include <memory>

// The held lock, or nullptr (after telling the user) when another client already runs.
// dir empty: the user's runtime directory.
std::unique_ptr<QLockFile> acquireInstanceLock(const QString& dir = QString());
