#include <sqlite3.h>

#include "server/store/database.h"

namespace store {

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

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    ~SqliteStatement() override { sqlite3_finalize(st_); }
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
        throw DbError(sqlite3_errmsg(db_));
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
        if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* st_;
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
            throw DbError("cannot open database " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
    }
    ~SqliteDatabase() override { sqlite3_close_v2(db_); }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql.substr(0, 200)));
        return std::make_unique<SqliteStatement>(db_, st);
    }
    void exec(std::string_view sql) override {
        std::string s(sql);
        char* err = nullptr;
        if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw DbError(msg);
        }
    }
    int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }
    int changes() override { return sqlite3_changes(db_); }
    std::string backend() const override { return "sqlite"; }
    bool setReadGuard(const ReadGuard* guard) override {
        guard_ = guard;
        sqlite3_set_authorizer(db_, guard ? &SqliteDatabase::authorize : nullptr, this);
        return true;
    }

private:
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
    sqlite3* db_ = nullptr;
    const ReadGuard* guard_ = nullptr;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

} // namespace store
