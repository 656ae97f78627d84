#include "server/ops/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace virud::ops {
namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Closer>;

std::string openDb(const std::string& path, int flags, Db& out) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    out.reset(raw);
    if (rc != SQLITE_OK) return "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    // The live server may hold a write lock for a moment; the copy waits rather than fails.
    sqlite3_busy_timeout(raw, 10000);
    return {};
}

// "ok" from integrity_check, else its first complaint.
std::string integrity(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    std::string result = "integrity check could not run";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return result == "ok" ? std::string() : "integrity check: " + result;
}

// The whole source in one step: one read transaction, so the copy is one moment's state even
// while other processes write (in WAL mode they are not held up by it).
std::string copy(sqlite3* from, sqlite3* to) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) return sqlite3_errmsg(to);
    int rc;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    sqlite3_backup_finish(b);
    return rc == SQLITE_DONE ? std::string() : sqlite3_errstr(rc);
}

} // namespace

std::string backupSqlite(const std::string& dbPath, const std::string& file) {
    if (!std::filesystem::exists(dbPath)) return "no database at " + dbPath;
    Db src, dst;
    if (auto e = openDb(dbPath, SQLITE_OPEN_READONLY, src); !e.empty()) return e;
    // Written beside the target and renamed at the end: a failed copy never replaces an old one.
    const std::string tmp = file + ".part";
    std::filesystem::remove(tmp);
    const mode_t old = ::umask(077); // the copy holds what the database holds
    std::string err = openDb(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst);
    ::umask(old);
    if (err.empty()) err = copy(src.get(), dst.get());
    // One self-contained file: no -wal beside it to lose when it is moved.
    if (err.empty() && sqlite3_exec(dst.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        err = sqlite3_errmsg(dst.get());
    if (err.empty()) err = integrity(dst.get());
    dst.reset();
    src.reset();
    if (err.empty()) {
        std::error_code ec;
        std::filesystem::rename(tmp, file, ec);
        if (ec) err = "cannot write " + file + ": " + ec.message();
    }
    if (!err.empty()) std::filesystem::remove(tmp);
    return err;
}

std::string holdSqliteDatabase(const std::string& dbPath) {
    // An in-memory or URI-named database has no folder of its own to put a lock in.
    if (dbPath.empty() || dbPath == ":memory:" || dbPath.rfind("file:", 0) == 0) return {};
    const std::string lockPath = dbPath + ".lock";
    // Kept open, and so locked, until the process ends, however it ends.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return "another virud-server is using " + dbPath;
    return {};
}

std::string restoreSqlite(const std::string& file, const std::string& dbPath) {
    Db src, dst;
    if (!std::filesystem::exists(file)) return "no backup at " + file;
    if (auto e = holdSqliteDatabase(dbPath); !e.empty()) return e + "; stop it first";
    if (auto e = openDb(file, SQLITE_OPEN_READONLY, src); !e.empty()) return e;
    if (auto e = integrity(src.get()); !e.empty()) return file + ": " + e;
    const mode_t old = ::umask(077);
    std::string err = openDb(dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst);
    ::umask(old);
    // Through the database's own connection rather than a file copy, so its journal and -wal
    // stay consistent with the pages written.
    if (err.empty()) err = copy(src.get(), dst.get());
    if (err.empty()) err = integrity(dst.get());
    return err;
}

} // namespace virud::ops
