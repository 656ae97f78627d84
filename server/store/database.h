#pragma once
// The small storage interface every handler talks to. Statements use '?' placeholders and
// portable SQL so the same text runs on SQLite and PostgreSQL.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace store {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Value = std::variant<std::monostate, int64_t, double, std::string>;

class Statement {
public:
    virtual ~Statement() = default;
    virtual void bind(int index, std::nullptr_t) = 0; // 1-based like SQLite
    virtual void bind(int index, int64_t v) = 0;
    virtual void bind(int index, double v) = 0;
    virtual void bind(int index, std::string_view v) = 0;
    void bind(int index, int v) { bind(index, static_cast<int64_t>(v)); }
    void bind(int index, const char* v) { bind(index, std::string_view(v)); }
    void bind(int index, const std::string& v) { bind(index, std::string_view(v)); }
    void bind(int index, const Value& v);
    // Binds each argument in order, starting at 1.
    template <class... A> Statement& args(const A&... a) {
        int i = 0;
        (bind(++i, a), ...);
        return *this;
    }

    virtual bool step() = 0; // true while a row is available
    virtual void reset() = 0;
    virtual int columns() const = 0;
    virtual bool isNull(int col) const = 0;
    virtual int64_t i64(int col) const = 0;
    virtual double f64(int col) const = 0;
    virtual std::string text(int col) const = 0;
    virtual std::string columnName(int col) const = 0;
    int i32(int col) const { return static_cast<int>(i64(col)); }
    // The wire's spelling of a value: "null" for a missing one.
    std::string textOrNull(int col) const { return isNull(col) ? std::string("null") : text(col); }
};

class Database {
public:
    virtual ~Database() = default;
    virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
    virtual void exec(std::string_view sql) = 0; // several statements, no parameters
    virtual int64_t lastInsertId() = 0;
    virtual int changes() = 0;
    virtual std::string backend() const = 0;
    // While a guard is set, statements prepared on this connection may only read, and never
    // from a table the guard hides. For texts whose running is the job (report sources, the SQL
    // editor). false when the backend cannot guard, and then such texts must not run.
    struct ReadGuard {
        virtual ~ReadGuard() = default;
        virtual bool hidden(std::string_view table) const = 0;
    };
    virtual bool setReadGuard(const ReadGuard* guard) {
        (void)guard;
        return false;
    }
    virtual bool inTransaction() { return false; }
    // Stops the statement running on this connection, from any thread; it then fails with a
    // DbError. For user texts that pass their time limit or whose client went away.
    virtual void interrupt() {}
    // The largest text or blob a statement may make (0: the backend's own limit), so one
    // expression cannot take the server's memory.
    virtual void setValueLimit(size_t bytes) { (void)bytes; }

    // Several servers may share one PostgreSQL database: one of them migrates and seeds while
    // the others wait (a no-op on SQLite, whose file lock already does this).
    virtual void holdSchemaLock(bool hold) { (void)hold; }
    // Called inside each migration's transaction, after its statements.
    virtual void schemaChanged() {}
    // Takes a lock named by key for as long as this connection lives, across every server on
    // the database; false when another connection holds it. SQLite serves one process, so
    // there the process's own bookkeeping decides and this always succeeds.
    virtual bool tryHold(int64_t key) {
        (void)key;
        return true;
    }

    // Values worth keeping between requests (totals of conditions, keys at page edges) are
    // tagged with a stamp of the tables they were read from: a number that moves whenever one of
    // those tables changes, whoever changed it. Take the stamp before reading the value, so a
    // change that lands while it is read leaves it already outdated. nullopt: the backend cannot
    // tell (or this connection has its own changes pending), and nothing is remembered.
    virtual std::optional<int64_t> changeStamp(std::string_view sqlReadingTheTables) {
        (void)sqlReadingTheTables;
        return std::nullopt;
    }
    virtual std::optional<int64_t> remembered(const std::string& key, int64_t stamp) {
        (void)key, (void)stamp;
        return std::nullopt;
    }
    virtual void remember(const std::string& key, int64_t stamp, int64_t value) { (void)key, (void)stamp, (void)value; }
    // The value remembered under key whatever its stamp, with that stamp.
    virtual std::optional<std::pair<int64_t, int64_t>> rememberedWithStamp(const std::string& key) {
        (void)key;
        return std::nullopt;
    }
    // Anything read from the database kept the same way, for every connection: definitions read
    // on every request (views, their fields) cost no statement while their tables are unchanged.
    // The key says what the object is; whoever keeps it under a key recalls it as that type.
    virtual std::shared_ptr<const void> recalledObject(const std::string& key, int64_t stamp) {
        (void)key, (void)stamp;
        return nullptr;
    }
    virtual void keepObject(const std::string& key, int64_t stamp, std::shared_ptr<const void> object) {
        (void)key, (void)stamp, (void)object;
    }
    // Between these calls (one request) the change counters are read once and stamps taken from
    // that reading: stamps older than the values read under them only cost a recount later. The
    // connection's own writes make it read them again.
    virtual void holdCountersForRequest(bool hold) { (void)hold; }
    // Rows listed by a table's own row key keep their positions while no row before them is
    // added or removed, whatever else changes. keyOrderVersion: the table's change counter, when
    // keyColumn is that row key (take it before reading); rowsKeptBefore: whether since that
    // version no row with a key up to `key` was added or removed.
    virtual std::optional<int64_t> keyOrderVersion(const std::string& table, const std::string& keyColumn) {
        (void)table, (void)keyColumn;
        return std::nullopt;
    }
    virtual bool rowsKeptBefore(const std::string& table, int64_t sinceVersion, int64_t key) {
        (void)table, (void)sinceVersion, (void)key;
        return false;
    }
    // The number of rows of a table, kept up to date as rows are written so it costs no scan:
    // all of them, or (with departments) those whose employee, named by employeeColumn, belongs
    // to one of the departments now. nullopt where the backend keeps no such totals.
    virtual std::optional<int64_t> rowTotal(const std::string& table, const std::string& employeeColumn,
                                            const std::vector<int64_t>* departments) {
        (void)table, (void)employeeColumn, (void)departments;
        return std::nullopt;
    }

    virtual void begin() { exec("BEGIN"); }
    void commit() { exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }

    // Convenience for one-row, one-value lookups.
    template <class... A> std::optional<int64_t> scalarInt(std::string_view sql, const A&... a) {
        auto st = prepare(sql);
        st->args(a...);
        if (!st->step() || st->isNull(0)) return std::nullopt;
        return st->i64(0);
    }
    template <class... A> std::optional<std::string> scalarText(std::string_view sql, const A&... a) {
        auto st = prepare(sql);
        st->args(a...);
        if (!st->step() || st->isNull(0)) return std::nullopt;
        return st->text(0);
    }
    template <class... A> int run(std::string_view sql, const A&... a) {
        auto st = prepare(sql);
        st->args(a...);
        st->step();
        return changes();
    }
};

// Rolls back unless committed; keeps each batch record in its own transaction. Inside a
// transaction already open (several requests committed together) it is a savepoint: its work
// is undone alone, and kept until the outer transaction decides.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db), nested_(db.inTransaction()) {
        if (nested_) db_.exec("SAVEPOINT nested_work");
        else db_.begin();
    }
    ~Transaction() {
        if (!done_) try {
                if (nested_) db_.exec("ROLLBACK TO SAVEPOINT nested_work; RELEASE SAVEPOINT nested_work");
                else db_.rollback();
            } catch (...) {
            }
    }
    void commit() {
        if (nested_) db_.exec("RELEASE SAVEPOINT nested_work");
        else db_.commit();
        done_ = true;
    }

private:
    Database& db_;
    const bool nested_;
    bool done_ = false;
};

std::unique_ptr<Database> openSqlite(const std::string& path);
// conninfo as libpq takes it ("host=... dbname=..." or a postgresql:// URI).
std::unique_ptr<Database> openPostgres(const std::string& conninfo);

} // namespace store
