// The pre-update hook reports every row a statement writes, with its old and new values; the
// library is built with it, the header only declares it on request.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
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

// What the connections of this process to one database file share: a change counter per table,
// values remembered against those counters, and row totals kept up to date as rows are written.
// The server is the only writer of its file (it refuses to share it), so counting its own commits
// is counting every commit.
struct FileState {
    std::mutex mu;
    // Each table's counter moves after a commit that changed it is visible to everyone; a schema
    // change moves the epoch, which is part of every stamp.
    std::unordered_map<std::string, int64_t> versions;
    int64_t epoch = 0;
    // Commits begun and commits whose changes are counted: equal when no commit is under way.
    std::atomic<int64_t> started{0}, finished{0};
    struct Kept {
        int64_t stamp, value;
    };
    std::unordered_map<std::string, Kept> kept;
    struct KeptObject {
        int64_t stamp;
        std::shared_ptr<const void> object;
    };
    std::unordered_map<std::string, KeptObject> objects;
    std::unordered_map<std::string, std::vector<std::string>> readsOf; // statement text -> tables
    // Rows per employee of a table, so totals of all rows or of some departments cost no scan.
    struct Totals {
        std::string column;
        int columnIndex = 0;
        std::unordered_map<int64_t, int64_t> perEmployee; // kNull for rows without one
        int64_t all = 0;
    };
    std::unordered_map<std::string, std::shared_ptr<Totals>> totals;
    // Each employee's department, for totals by department: EmpId and Dep_Id columns of employees.
    std::shared_ptr<std::unordered_map<int64_t, int64_t>> departmentOf;
    int empIdIndex = -1, depIdIndex = -1;
    // Per table, the lowest row key each recent commit added or removed (INT64_MAX: it only
    // changed rows in place), oldest first, so positions by key can outlive writes after them.
    struct KeyMoves {
        std::deque<std::pair<int64_t, int64_t>> commits; // version, lowest key moved
    };
    std::unordered_map<std::string, KeyMoves> keyMoves;
    std::unordered_map<std::string, bool> keyIsRowKey; // "table.column" -> whether it is the row key

    // The write-ahead log as last seen after a commit of ours. Another process writing the file
    // (which a server does not share, but a tool might) changes it: then nothing kept is trusted.
    struct WalSignature {
        int64_t size = -1, mtimeNs = -1, inode = -1;
        bool operator==(const WalSignature&) const = default;
    };
    std::string walPath;
    WalSignature wal;
    WalSignature walNow() const {
        struct stat st {};
        if (walPath.empty() || ::stat(walPath.c_str(), &st) != 0) return {};
        return {static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                static_cast<int64_t>(st.st_ino)};
    }
    // Under mu: forgets everything kept (a schema change, a write from elsewhere).
    void forgetAll() {
        ++epoch;
        kept.clear();
        objects.clear();
        readsOf.clear();
        totals.clear();
        departmentOf.reset();
        keyMoves.clear();
        keyIsRowKey.clear();
    }
    // Before anything kept is used: a log changed while no commit of ours was under way was
    // changed by someone else.
    void noticeOtherWriters() {
        if (walPath.empty() || started.load() != finished.load()) return;
        const WalSignature now = walNow();
        std::lock_guard lk(mu);
        if (started.load() != finished.load() || now == wal) return;
        forgetAll();
        wal = now;
    }

    static constexpr int64_t kNull = INT64_MIN;
    static constexpr size_t kMaxKept = 4096;

    int64_t stampOf(const std::vector<std::string>& tables) {
        // Counters only grow, so their sum moves whenever one of them does.
        int64_t sum = epoch << 40;
        for (const auto& t : tables)
            if (auto it = versions.find(t); it != versions.end()) sum += it->second;
        return sum;
    }

    static std::shared_ptr<FileState> of(const std::string& path) {
        static std::mutex registryMu;
        static std::map<std::string, std::weak_ptr<FileState>> registry;
        std::error_code ec;
        std::string key = std::filesystem::weakly_canonical(path, ec).string();
        if (ec || key.empty()) key = path;
        std::lock_guard lk(registryMu);
        auto& slot = registry[key];
        auto state = slot.lock();
        if (!state) {
            state = std::make_shared<FileState>();
            slot = state;
        }
        return state;
    }
};

// One connection's changes since its transaction began, published to the file's state once the
// commit is visible to other connections.
struct PendingChanges {
    std::unordered_set<std::string> tables;
    struct Delta {
        std::shared_ptr<FileState::Totals> state; // the totals the deltas apply to; none: untracked
        std::unordered_map<int64_t, int64_t> perEmployee;
        int64_t all = 0;
        int64_t lowestKeyMoved = INT64_MAX;
    };
    std::unordered_map<std::string, Delta> deltas;
    std::shared_ptr<std::unordered_map<int64_t, int64_t>> departmentsSeen; // the map the moves apply to
    bool employeesTouched = false;
    std::unordered_map<int64_t, std::optional<int64_t>> departmentMoves; // employee -> department, none: gone
    bool uncertain = false; // a statement failed part way: deltas may count rows it took back
    bool schema = false;
    bool committing = false;
    bool empty() const { return tables.empty() && !schema && !committing; }
    void clear() { *this = PendingChanges{}; }
};

// Follows one connection's writes through SQLite's hooks and publishes them to the file's state
// once committed. Shared with the connection's statements, which tell it when they end.
class ChangeTracker {
public:
    ChangeTracker(sqlite3* db, std::shared_ptr<FileState> file) : db_(db), file_(std::move(file)) {
        sqlite3_preupdate_hook(db_, &ChangeTracker::onRow, this);
        sqlite3_commit_hook(db_, &ChangeTracker::onCommit, this);
        sqlite3_rollback_hook(db_, &ChangeTracker::onRollback, this);
    }
    void detach() {
        if (!db_) return;
        settle();
        if (pending_.committing) publish();
        sqlite3_preupdate_hook(db_, nullptr, nullptr);
        sqlite3_commit_hook(db_, nullptr, nullptr);
        sqlite3_rollback_hook(db_, nullptr, nullptr);
        db_ = nullptr;
    }
    FileState& file() { return *file_; }

    // After a statement ends: publishes a commit that has happened. A write that ended without
    // a commit and left no transaction open was taken back.
    void settle() {
        if (!db_ || pending_.empty() || !sqlite3_get_autocommit(db_)) return;
        if (pending_.committing) return publish();
        if (sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_NONE) pending_.clear();
    }
    // A statement failed: inside a transaction only its own changes are taken back, and the
    // deltas already counted for them cannot be told apart.
    void failed() {
        if (!pending_.tables.empty()) pending_.uncertain = true;
        settle();
    }
    void schemaChanged() { pending_.schema = true; }
    bool ownChanges() const { return !pending_.tables.empty() || pending_.schema; }

private:
    static int64_t key(sqlite3_value* v) {
        return !v || sqlite3_value_type(v) == SQLITE_NULL ? FileState::kNull : sqlite3_value_int64(v);
    }
    int64_t oldKey(int col) {
        sqlite3_value* v = nullptr;
        sqlite3_preupdate_old(db_, col, &v);
        return key(v);
    }
    int64_t newKey(int col) {
        sqlite3_value* v = nullptr;
        sqlite3_preupdate_new(db_, col, &v);
        return key(v);
    }

    static void onRow(void* self, sqlite3*, int op, const char* dbName, const char* table, sqlite3_int64 oldKey,
                      sqlite3_int64 newKey) {
        if (std::strcmp(dbName, "main") != 0) return; // temporary tables are the connection's own
        static_cast<ChangeTracker*>(self)->row(op, table, oldKey, newKey);
    }
    void row(int op, const char* table, int64_t oldRowKey, int64_t newRowKey) {
        auto& p = pending_;
        PendingChanges::Delta* d = last_;
        if (!d || lastName_ != table) {
            lastName_ = table;
            auto [it, fresh] = p.deltas.try_emplace(lastName_);
            d = last_ = &it->second;
            if (fresh) {
                p.tables.insert(lastName_);
                std::lock_guard lk(file_->mu);
                if (auto t = file_->totals.find(lastName_); t != file_->totals.end()) d->state = t->second;
                if (lastName_ == "employees") {
                    p.employeesTouched = true;
                    p.departmentsSeen = file_->departmentOf;
                    empIdIndex_ = file_->empIdIndex;
                    depIdIndex_ = file_->depIdIndex;
                }
            }
        }
        if (op == SQLITE_INSERT) d->lowestKeyMoved = std::min(d->lowestKeyMoved, newRowKey);
        else if (op == SQLITE_DELETE) d->lowestKeyMoved = std::min(d->lowestKeyMoved, oldRowKey);
        else if (oldRowKey != newRowKey) d->lowestKeyMoved = std::min({d->lowestKeyMoved, oldRowKey, newRowKey});
        if (d->state) {
            const int col = d->state->columnIndex;
            const bool byEmployee = !d->state->column.empty();
            if (op == SQLITE_INSERT) {
                ++d->all;
                if (byEmployee) ++d->perEmployee[newKey(col)];
            } else if (op == SQLITE_DELETE) {
                --d->all;
                if (byEmployee) --d->perEmployee[oldKey(col)];
            } else if (byEmployee) {
                const int64_t was = oldKey(col), now = newKey(col);
                if (was != now) --d->perEmployee[was], ++d->perEmployee[now];
            }
        }
        if (p.departmentsSeen && lastName_ == "employees") {
            auto& moves = p.departmentMoves;
            if (op == SQLITE_DELETE) {
                moves[oldKey(empIdIndex_)] = std::nullopt;
            } else {
                if (op == SQLITE_UPDATE)
                    if (int64_t was = oldKey(empIdIndex_); was != newKey(empIdIndex_)) moves[was] = std::nullopt;
                moves[newKey(empIdIndex_)] = newKey(depIdIndex_);
            }
        }
    }
    static int onCommit(void* self) {
        auto* t = static_cast<ChangeTracker*>(self);
        if (!t->pending_.committing) {
            t->pending_.committing = true;
            ++t->file_->started;
            // The write lock is ours: a log changed since our last commit was changed elsewhere
            // (or by a commit of ours not yet published, which only costs what was kept).
            auto& f = *t->file_;
            const auto now = f.walNow();
            std::lock_guard lk(f.mu);
            if (!f.walPath.empty() && now != f.wal) t->pending_.schema = true;
        }
        return 0;
    }
    static void onRollback(void* self) {
        auto* t = static_cast<ChangeTracker*>(self);
        const bool committing = t->pending_.committing;
        t->pending_.clear();
        t->last_ = nullptr;
        t->pending_.committing = committing;
    }

    void publish() {
        auto& f = *file_;
        {
            std::lock_guard lk(f.mu);
            if (pending_.schema) f.forgetAll();
            for (const auto& t : pending_.tables) {
                const int64_t v = ++f.versions[t];
                auto d = pending_.deltas.find(t);
                auto& moves = f.keyMoves[t].commits;
                moves.emplace_back(v, d == pending_.deltas.end() ? INT64_MIN : d->second.lowestKeyMoved);
                if (moves.size() > 512) moves.pop_front();
            }
            for (auto& [name, d] : pending_.deltas) {
                auto it = f.totals.find(name);
                if (it == f.totals.end()) continue;
                // Totals made while this transaction was already writing the table do not know
                // what it wrote before they were made.
                if (pending_.uncertain || d.state != it->second) {
                    f.totals.erase(it);
                    continue;
                }
                it->second->all += d.all;
                for (const auto& [emp, n] : d.perEmployee)
                    if (n != 0 && (it->second->perEmployee[emp] += n) == 0) it->second->perEmployee.erase(emp);
            }
            if (pending_.employeesTouched && f.departmentOf) {
                if (pending_.uncertain || pending_.departmentsSeen != f.departmentOf) {
                    f.departmentOf.reset();
                } else {
                    for (const auto& [emp, dep] : pending_.departmentMoves)
                        if (dep) (*f.departmentOf)[emp] = *dep;
                        else f.departmentOf->erase(emp);
                }
            }
            if (pending_.committing) {
                f.wal = f.walNow();
                ++f.finished;
            }
        }
        pending_.clear();
        last_ = nullptr;
    }

    sqlite3* db_;
    std::shared_ptr<FileState> file_;
    PendingChanges pending_;
    std::string lastName_;
    PendingChanges::Delta* last_ = nullptr;
    int empIdIndex_ = 0, depIdIndex_ = 0;
};

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st, std::shared_ptr<StatementCache> cache,
                    std::shared_ptr<ChangeTracker> tracker)
        : db_(db), st_(st), cache_(std::move(cache)), tracker_(std::move(tracker)) {}
    ~SqliteStatement() override {
        if (cache_) cache_->give(st_);
        else sqlite3_finalize(st_);
        tracker_->settle();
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
        if (rc == SQLITE_DONE) {
            tracker_->settle();
            return false;
        }
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_reset(st_);
        tracker_->failed();
        throwDbError(msg, troubleOf(rc));
    }
    void reset() override {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        tracker_->settle();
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
    std::shared_ptr<ChangeTracker> tracker_;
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
        // Temporary tables, sorts and the connection's own history triggers stay in memory: the
        // library's default puts them in a file, and the daily computation spent most of its time
        // writing it. It must be set before the triggers exist: changing it drops the temporary schema.
        exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; "
             "PRAGMA mmap_size=" + std::to_string(mmapSize()) + ";");
        // A database in memory is this connection's alone.
        file_ = path.empty() || path == ":memory:" ? std::make_shared<FileState>() : FileState::of(path);
        if (const char* name = sqlite3_db_filename(db_, "main"); name && *name) {
            std::lock_guard lk(file_->mu);
            if (file_->walPath.empty()) {
                file_->walPath = std::string(name) + "-wal";
                file_->wal = file_->walNow();
            }
        }
        tracker_ = std::make_shared<ChangeTracker>(db_, file_);
        // Installed for good: installing it later would expire every prepared statement, and
        // learning which tables a text reads happens on the way of ordinary requests.
        sqlite3_set_authorizer(db_, &SqliteDatabase::authorize, this);
        // The history triggers ask the connection who is writing; they belong to the connection
        // (temporary), so a tool that opens the file without this function still writes.
        history_ = registerHistoryConnection(this, {});
        sqlite3_create_function_v2(db_, "virud_history", 1, SQLITE_UTF8, const_cast<HistoryContext*>(history_),
                                   &SqliteDatabase::historyValue, nullptr, nullptr, nullptr);
        registerHistoryFields(db_);
        installHistory(*this);
    }
    // VIRUD_SQLITE_MMAP (bytes, 0 for none) overrides the size, to measure it on a machine.
    static int64_t mmapSize() {
        const char* env = std::getenv("VIRUD_SQLITE_MMAP");
        if (env && *env && std::strspn(env, "0123456789") == std::strlen(env)) return std::atoll(env);
        return int64_t(1) << 30;
    }
    ~SqliteDatabase() override {
        unregisterHistoryConnection(this);
        tracker_->detach();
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
            return std::make_unique<SqliteStatement>(db_, st, nullptr, tracker_);
        }
        if (sqlite3_stmt* st = cache_->take(sql)) return std::make_unique<SqliteStatement>(db_, st, cache_, tracker_);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK)
            throwDbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql.substr(0, 200)), troubleOf(db_));
        // A text holding more than one statement is never reused: its tail would be lost.
        return std::make_unique<SqliteStatement>(db_, st, cache_, tracker_);
    }
    std::optional<int64_t> changeStamp(std::string_view sql) override {
        tracker_->settle();
        file_->noticeOtherWriters();
        // An open read may predate changes already counted: what it reads is older than the
        // stamp would say.
        if (tracker_->ownChanges() || sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE) return std::nullopt;
        auto& f = *file_;
        std::string text(sql);
        {
            std::lock_guard lk(f.mu);
            if (auto it = f.readsOf.find(text); it != f.readsOf.end()) return f.stampOf(it->second);
        }
        auto tables = tablesRead(text);
        if (!tables) return std::nullopt;
        std::lock_guard lk(f.mu);
        if (f.readsOf.size() >= FileState::kMaxKept) f.readsOf.clear();
        auto& kept = f.readsOf[text] = std::move(*tables);
        return f.stampOf(kept);
    }
    std::optional<int64_t> remembered(const std::string& key, int64_t stamp) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        auto it = f.kept.find(key);
        if (it == f.kept.end() || it->second.stamp != stamp) return std::nullopt;
        return it->second.value;
    }
    void remember(const std::string& key, int64_t stamp, int64_t value) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        if (f.kept.size() >= FileState::kMaxKept) f.kept.clear();
        f.kept[key] = {stamp, value};
    }
    std::shared_ptr<const void> recalledObject(const std::string& key, int64_t stamp) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        auto it = f.objects.find(key);
        if (it == f.objects.end() || it->second.stamp != stamp) return nullptr;
        return it->second.object;
    }
    void keepObject(const std::string& key, int64_t stamp, std::shared_ptr<const void> object) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        if (f.objects.size() >= FileState::kMaxKept) f.objects.clear();
        f.objects[key] = {stamp, std::move(object)};
    }
    std::optional<std::pair<int64_t, int64_t>> rememberedWithStamp(const std::string& key) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        auto it = f.kept.find(key);
        if (it == f.kept.end()) return std::nullopt;
        return std::make_pair(it->second.stamp, it->second.value);
    }
    std::optional<int64_t> keyOrderVersion(const std::string& table, const std::string& keyColumn) override {
        tracker_->settle();
        file_->noticeOtherWriters();
        if (tracker_->ownChanges() || sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE) return std::nullopt;
        auto& f = *file_;
        const std::string name = table + "." + keyColumn;
        std::optional<bool> rowKey;
        {
            std::lock_guard lk(f.mu);
            if (auto it = f.keyIsRowKey.find(name); it != f.keyIsRowKey.end()) rowKey = it->second;
        }
        if (!rowKey) {
            // The row key is the one INTEGER PRIMARY KEY column of a table with a rowid.
            auto st = prepare("SELECT (SELECT COUNT(*) FROM pragma_table_info(?1) WHERE pk>0), "
                              "(SELECT upper(type) FROM pragma_table_info(?1) WHERE pk>0 AND name=?2), "
                              "(SELECT wr FROM pragma_table_list WHERE name=?1 AND schema='main')");
            st->args(table, keyColumn);
            rowKey = st->step() && st->i64(0) == 1 && !st->isNull(1) && st->text(1) == "INTEGER" && !st->isNull(2) &&
                     st->i64(2) == 0;
            st.reset();
            std::lock_guard lk(f.mu);
            f.keyIsRowKey[name] = *rowKey;
        }
        if (!*rowKey) return std::nullopt;
        std::lock_guard lk(f.mu);
        auto it = f.versions.find(table);
        return (f.epoch << 40) + (it == f.versions.end() ? 0 : it->second);
    }
    bool rowsKeptBefore(const std::string& table, int64_t sinceVersion, int64_t key) override {
        auto& f = *file_;
        std::lock_guard lk(f.mu);
        auto v = f.versions.find(table);
        const int64_t now = (f.epoch << 40) + (v == f.versions.end() ? 0 : v->second);
        if (now == sinceVersion) return true;
        if (now < sinceVersion || (now >> 40) != (sinceVersion >> 40)) return false;
        const int64_t since = sinceVersion & ((int64_t(1) << 40) - 1);
        auto m = f.keyMoves.find(table);
        // Every commit since must be known, and each must have moved only rows past the key.
        if (m == f.keyMoves.end() || m->second.commits.empty() || m->second.commits.front().first > since + 1)
            return false;
        for (const auto& [version, lowest] : m->second.commits)
            if (version > since && lowest <= key) return false;
        return true;
    }
    std::optional<int64_t> rowTotal(const std::string& table, const std::string& employeeColumn,
                                    const std::vector<int64_t>* departments) override {
        tracker_->settle();
        file_->noticeOtherWriters();
        if (tracker_->ownChanges()) return std::nullopt;
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                auto& f = *file_;
                std::lock_guard lk(f.mu);
                auto it = f.totals.find(table);
                if (it != f.totals.end() && it->second->column == employeeColumn && (!departments || f.departmentOf)) {
                    const auto& t = *it->second;
                    if (!departments) return t.all;
                    std::unordered_set<int64_t> wanted(departments->begin(), departments->end());
                    int64_t n = 0;
                    for (const auto& [emp, rows] : t.perEmployee) {
                        if (emp == FileState::kNull) continue;
                        auto dep = f.departmentOf->find(emp);
                        if (dep != f.departmentOf->end() && wanted.count(dep->second)) n += rows;
                    }
                    return n;
                }
            }
            if (attempt == 0 && !buildTotals(table, employeeColumn, departments != nullptr)) break;
        }
        return std::nullopt;
    }
    void schemaChanged() override { tracker_->schemaChanged(); }
    void exec(std::string_view sql) override {
        std::string s(sql);
        char* err = nullptr;
        if (const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            if (tracker_) tracker_->failed();
            throwDbError(msg, troubleOf(rc));
        }
        if (tracker_) tracker_->settle();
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
        // Setting it again expires every prepared statement: one prepared before the guard is
        // checked again before it runs under it.
        sqlite3_set_authorizer(db_, &SqliteDatabase::authorize, this);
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
        if (auto* reads = static_cast<SqliteDatabase*>(self)->collect_) {
            if (action == SQLITE_READ && a) reads->insert(a);
            return SQLITE_OK;
        }
        const ReadGuard* g = static_cast<SqliteDatabase*>(self)->guard_;
        if (!g) return SQLITE_OK;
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
    // The tables a statement text reads, views and subqueries included, as SQLite's authorizer
    // names them while preparing it.
    std::optional<std::vector<std::string>> tablesRead(const std::string& sql) {
        std::set<std::string> reads;
        collect_ = &reads;
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
        sqlite3_finalize(st);
        collect_ = nullptr;
        if (rc != SQLITE_OK || reads.empty()) return std::nullopt;
        return std::vector<std::string>(reads.begin(), reads.end());
    }
    // Counts a table's rows per employee (and learns every employee's department) while no commit
    // is under way, and keeps the result only if none began meanwhile: from then on each commit's
    // changes keep it up to date.
    bool buildTotals(const std::string& table, const std::string& column, bool withDepartments) {
        if (sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE) return false;
        auto& f = *file_;
        const int64_t finished = f.finished.load(), started = f.started.load();
        if (started != finished) return false;
        auto quoted = [](const std::string& name) {
            std::string q = "\"";
            for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            return q + "\"";
        };
        auto columnIndex = [&](const std::string& t, const std::string& c) -> int {
            auto st = prepare("SELECT cid FROM pragma_table_info(?) WHERE name=?");
            st->args(t, c);
            return st->step() ? st->i32(0) : -1;
        };
        auto totals = std::make_shared<FileState::Totals>();
        totals->column = column;
        if (column.empty()) {
            totals->all = scalarInt("SELECT COUNT(*) FROM " + quoted(table)).value_or(0);
        } else {
            totals->columnIndex = columnIndex(table, column);
            if (totals->columnIndex < 0) return false;
            auto st = prepare("SELECT " + quoted(column) + ", COUNT(*) FROM " + quoted(table) + " GROUP BY 1");
            while (st->step()) {
                const int64_t emp = st->isNull(0) ? FileState::kNull : st->i64(0);
                totals->perEmployee[emp] = st->i64(1);
                totals->all += st->i64(1);
            }
        }
        std::shared_ptr<std::unordered_map<int64_t, int64_t>> departments;
        int empIdIndex = -1, depIdIndex = -1;
        bool needDepartments = false;
        if (withDepartments) {
            std::lock_guard lk(f.mu);
            needDepartments = !f.departmentOf;
        }
        if (needDepartments) {
            empIdIndex = columnIndex("employees", "EmpId");
            depIdIndex = columnIndex("employees", "Dep_Id");
            if (empIdIndex < 0 || depIdIndex < 0) return false;
            departments = std::make_shared<std::unordered_map<int64_t, int64_t>>();
            auto st = prepare("SELECT EmpId, Dep_Id FROM employees");
            while (st->step()) (*departments)[st->i64(0)] = st->isNull(1) ? FileState::kNull : st->i64(1);
        }
        std::lock_guard lk(f.mu);
        if (f.started.load() != started || f.finished.load() != finished) return false;
        auto& slot = f.totals[table];
        if (!slot || slot->column != column) slot = std::move(totals);
        if (departments && !f.departmentOf) {
            f.departmentOf = std::move(departments);
            f.empIdIndex = empIdIndex;
            f.depIdIndex = depIdIndex;
        }
        return true;
    }
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> cache_ = std::make_shared<StatementCache>();
    std::shared_ptr<FileState> file_;
    std::shared_ptr<ChangeTracker> tracker_;
    std::set<std::string>* collect_ = nullptr;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

} // namespace store
