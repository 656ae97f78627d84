#include <algorithm>
#include <sqlite3.h>

#include <ctime>
#include <map>
#include <vector>

#include "server/store/database.h"
#include "server/store/db_trouble.h"
#include "server/store/history.h"
#include "server/store/history_sqlite.h"

namespace store {

namespace {
DbTrouble troubleOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL: return DbTrouble::full;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return DbTrouble::unavailable;
    default: return DbTrouble::none;
    }
}
DbTrouble troubleOf(sqlite3* db) { return db ? troubleOf(sqlite3_extended_errcode(db)) : DbTrouble::unavailable; }
} // namespace


void Statement::bind(int index, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                bind(index, nullptr);
            else
                bind(index, x);
        },
        v);
}

namespace {

class SqliteDatabase;

// Prepared statements go back to their connection when released, reset, and are handed out
// again for the same SQL text: a request that runs the same statement as the last one skips
// the parse.
class StatementCache {
public:
    ~StatementCache() {
        for (auto& [sql, list] : free_)
            for (auto* st : list) sqlite3_finalize(st);
    }
    sqlite3_stmt* take(std::string_view sql) {
        auto it = free_.find(sql);
        if (it == free_.end() || it->second.empty()) return nullptr;
        sqlite3_stmt* st = it->second.back();
        it->second.pop_back();
        --count_;
        return st;
    }
    void close() {
        closed_ = true;
        for (auto& [sql, list] : free_)
            for (auto* st : list) sqlite3_finalize(st);
        free_.clear();
    }
    void give(sqlite3_stmt* st) {
        if (closed_) return void(sqlite3_finalize(st));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        // Texts built from conditions differ from query to query; past the cap they are not kept.
        if (count_ >= kMax) return void(sqlite3_finalize(st));
        free_[sqlite3_sql(st)].push_back(st);
        ++count_;
    }

private:
    static constexpr size_t kMax = 128;
    std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> free_;
    size_t count_ = 0;
    bool closed_ = false;
};

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st, std::shared_ptr<StatementCache> cache)
        : db_(db), st_(st), cache_(std::move(cache)) {}
    ~SqliteStatement() override {
        if (cache_) cache_->give(st_);
        else sqlite3_finalize(st_);
    }
    void bind(int i, std::nullptr_t) override { check(sqlite3_bind_null(st_, i)); }
    void bind(int i, int64_t v) override { check(sqlite3_bind_int64(st_, i, v)); }
    void bind(int i, double v) override { check(sqlite3_bind_double(st_, i, v)); }
    void bind(int i, std::string_view v) override {
        check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    bool step() override {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throwDbError(sqlite3_errmsg(db_), troubleOf(rc));
    }
    void reset() override {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    int columns() const override { return sqlite3_column_count(st_); }
    bool isNull(int c) const override { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    int64_t i64(int c) const override { return sqlite3_column_int64(st_, c); }
    double f64(int c) const override { return sqlite3_column_double(st_, c); }
    std::string text(int c) const override {
        auto p = sqlite3_column_text(st_, c);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st_, c)) : std::string();
    }
    std::string columnName(int c) const override {
        const char* n = sqlite3_column_name(st_, c);
        return n ? n : "";
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throwDbError(sqlite3_errmsg(db_), troubleOf(rc));
    }
    sqlite3* db_;
    sqlite3_stmt* st_;
    std::shared_ptr<StatementCache> cache_;
};

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throwDbError("cannot open database " + path + ": " + msg, DbTrouble::unavailable);
        }
        sqlite3_busy_timeout(db_, 10000);
        // Reads through a memory map instead of a system call per page; the map is shared by every
        // connection to the file through the page cache, so it costs address space, not memory.
        exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; "
             "PRAGMA mmap_size=1073741824;");
        // The history triggers ask the connection who is writing; they belong to the connection
        // (temporary), so a tool that opens the file without this function still writes.
        history_ = registerHistoryConnection(this, {});
        sqlite3_create_function_v2(db_, "virud_history", 1, SQLITE_UTF8, const_cast<HistoryContext*>(history_),
                                   &SqliteDatabase::historyValue, nullptr, nullptr, nullptr);
        registerHistoryFields(db_);
        installHistory(*this);
    }
    ~SqliteDatabase() override {
        unregisterHistoryConnection(this);
        cache_->close();
        // Lets SQLite refresh the statistics of tables this connection used, as it advises.
        sqlite3_exec(db_, "PRAGMA analysis_limit=400; PRAGMA optimize;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        // A guarded text is checked as it is prepared: it never comes from the cache (where the
        // same text may have been prepared unguarded) and never goes back into it.
        if (guard_) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
                throwDbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql.substr(0, 200)), troubleOf(db_));
            return std::make_unique<SqliteStatement>(db_, st, nullptr);
        }
        if (sqlite3_stmt* st = cache_->take(sql)) return std::make_unique<SqliteStatement>(db_, st, cache_);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK)
            throwDbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql.substr(0, 200)), troubleOf(db_));
        // A text holding more than one statement is never reused: its tail would be lost.
        return std::make_unique<SqliteStatement>(db_, st, cache_);
    }
    std::optional<int64_t> cachedCount(const std::string& key) override {
        if (!stillCurrent()) return std::nullopt;
        auto it = counts_.find(key);
        if (it == counts_.end()) return std::nullopt;
        return it->second;
    }
    void rememberCount(const std::string& key, int64_t n) override {
        if (!stillCurrent()) return;
        if (counts_.size() >= 256) counts_.clear();
        counts_[key] = n;
    }
    void exec(std::string_view sql) override {
        std::string s(sql);
        char* err = nullptr;
        if (const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throwDbError(msg, troubleOf(rc));
        }
    }
    // Every transaction here writes. A deferred one that reads first and then writes cannot wait
    // for the write lock (another connection may have changed what it read), so it would fail
    // with "database is locked" whenever two sessions write at once; taking the lock at the
    // start lets it wait its turn under the busy timeout instead.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }
    int changes() override { return sqlite3_changes(db_); }
    std::string backend() const override { return "sqlite"; }
    bool setReadGuard(const ReadGuard* guard) override {
        guard_ = guard;
        sqlite3_set_authorizer(db_, guard ? &SqliteDatabase::authorize : nullptr, this);
        return true;
    }
    bool inTransaction() override { return sqlite3_get_autocommit(db_) == 0; }
    void interrupt() override { sqlite3_interrupt(db_); }
    void setValueLimit(size_t bytes) override {
        static const int builtIn = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, bytes ? static_cast<int>(std::min<size_t>(bytes, builtIn)) : builtIn);
    }

private:
    // virud_history(0): 1 while the connection is quiet; 1: user id; 2: user name; 3: address;
    // 4: the time of the write.
    static void historyValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
        const HistoryContext& h = *static_cast<const HistoryContext*>(sqlite3_user_data(ctx));
        switch (sqlite3_value_int(argv[0])) {
        case 0: sqlite3_result_int(ctx, h.quiet ? 1 : 0); break;
        case 1: sqlite3_result_int64(ctx, h.userId); break;
        // The writer stays put while a statement runs: its texts need no copy.
        case 2: sqlite3_result_text(ctx, h.userName.c_str(), static_cast<int>(h.userName.size()), SQLITE_STATIC); break;
        case 3: sqlite3_result_text(ctx, h.address.c_str(), static_cast<int>(h.address.size()), SQLITE_STATIC); break;
        default: {
            // One text per second serves every entry written in it.
            thread_local std::time_t shown = -1;
            thread_local char buf[32];
            thread_local int n = 0;
            const std::time_t now = std::time(nullptr);
            if (now != shown) {
                std::tm tm{};
                localtime_r(&now, &tm);
                n = static_cast<int>(std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm));
                shown = now;
            }
            sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
        }
        }
    }
    static int authorize(void* self, int action, const char* a, const char*, const char*, const char*) {
        const ReadGuard* g = static_cast<SqliteDatabase*>(self)->guard_;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE: return SQLITE_OK;
        case SQLITE_READ: return a && g && g->hidden(a) ? SQLITE_DENY : SQLITE_OK;
        default: return SQLITE_DENY;
        }
    }
    const ReadGuard* guard_ = nullptr;
    const HistoryContext* history_ = nullptr;
    // True when the remembered totals still describe the data; forgets them otherwise.
    bool stillCurrent() {
        int64_t version = 0;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const int64_t own = sqlite3_total_changes64(db_);
        if (version == version_ && own == ownChanges_) return true;
        counts_.clear();
        version_ = version;
        ownChanges_ = own;
        return false;
    }
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> cache_ = std::make_shared<StatementCache>();
    std::map<std::string, int64_t> counts_;
    int64_t version_ = -1, ownChanges_ = -1;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

} // namespace store
