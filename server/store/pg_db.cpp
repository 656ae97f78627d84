// The PostgreSQL backend: the same statements as on SQLite, translated once per connection and
// kept prepared on the server. Values travel as text, binary data as bytea in binary form;
// results come back as text and are read the way SQLite would present them.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "server/store/database.h"
#include "server/store/db_trouble.h"
#include "server/store/pg_options.h"
#include "server/store/history.h"
#include "server/store/pg_dialect.h"

namespace store {
namespace {

constexpr unsigned kBool = 16, kBytea = 17, kInt8 = 20, kText = 25, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// Every transaction of every server on the database takes this lock first: writers run one at a
// time, as on SQLite, so a read-then-write inside a transaction never races another server.
constexpr const char* kWriterLock = "SELECT pg_advisory_xact_lock(7306160001)";
// Held while one server migrates and seeds; the others wait and then find the work done.
constexpr int64_t kSchemaLock = 7306160002;

// SQLite's functions the statements use that PostgreSQL lacks, with SQLite's results.
constexpr const char* kCompat = R"SQL(
CREATE OR REPLACE FUNCTION virud_time(t text, mods text[]) RETURNS timestamp LANGUAGE plpgsql STABLE AS $f$
DECLARE ts timestamp; m text;
BEGIN
  IF t IS NULL THEN RETURN NULL; END IF;
  IF lower(t) = 'now' THEN ts := now() AT TIME ZONE 'UTC';
  ELSE
    BEGIN ts := t::timestamp; EXCEPTION WHEN others THEN RETURN NULL; END;
  END IF;
  FOREACH m IN ARRAY coalesce(mods, ARRAY[]::text[]) LOOP
    m := lower(trim(m));
    IF m = 'localtime' THEN ts := (ts AT TIME ZONE 'UTC') AT TIME ZONE current_setting('TimeZone');
    ELSIF m = 'utc' THEN ts := (ts AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'UTC';
    ELSIF m = 'start of month' THEN ts := date_trunc('month', ts);
    ELSIF m = 'start of year' THEN ts := date_trunc('year', ts);
    ELSIF m = 'start of day' THEN ts := date_trunc('day', ts);
    ELSIF m ~ '^[+-]?[0-9]+(\.[0-9]+)? +(day|hour|minute|second|month|year)s?$' THEN ts := ts + m::interval;
    ELSE RETURN NULL;
    END IF;
  END LOOP;
  RETURN ts;
END $f$;
CREATE OR REPLACE FUNCTION date(t text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT to_char(virud_time(t, NULL), 'YYYY-MM-DD') $f$;
CREATE OR REPLACE FUNCTION date(t text, VARIADIC mods text[]) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT to_char(virud_time(t, mods), 'YYYY-MM-DD') $f$;
CREATE OR REPLACE FUNCTION datetime(t text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT to_char(virud_time(t, NULL), 'YYYY-MM-DD HH24:MI:SS') $f$;
CREATE OR REPLACE FUNCTION datetime(t text, VARIADIC mods text[]) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT to_char(virud_time(t, mods), 'YYYY-MM-DD HH24:MI:SS') $f$;
CREATE OR REPLACE FUNCTION strftime(fmt text, t text, VARIADIC mods text[]) RETURNS text LANGUAGE plpgsql STABLE AS $f$
DECLARE ts timestamp := virud_time(t, mods); out text := ''; i int := 1; c text;
BEGIN
  IF ts IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
  WHILE i <= length(fmt) LOOP
    c := substr(fmt, i, 1);
    IF c = '%' AND i < length(fmt) THEN
      i := i + 1; c := substr(fmt, i, 1);
      out := out || CASE c WHEN 'Y' THEN to_char(ts, 'YYYY') WHEN 'm' THEN to_char(ts, 'MM')
        WHEN 'd' THEN to_char(ts, 'DD') WHEN 'H' THEN to_char(ts, 'HH24') WHEN 'M' THEN to_char(ts, 'MI')
        WHEN 'S' THEN to_char(ts, 'SS') WHEN 'j' THEN to_char(ts, 'DDD')
        WHEN 'w' THEN extract(dow FROM ts)::int::text WHEN 's' THEN extract(epoch FROM ts)::bigint::text
        WHEN '%' THEN '%' ELSE '%' || c END;
    ELSE out := out || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN out;
END $f$;
CREATE OR REPLACE FUNCTION strftime(fmt text, t text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT strftime(fmt, t, VARIADIC ARRAY[]::text[]) $f$;
CREATE OR REPLACE FUNCTION virud_concat_step(acc text, v text, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v ELSE acc || sep || v END $f$;
CREATE OR REPLACE FUNCTION virud_concat_step(acc text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT virud_concat_step(acc, v, ',') $f$;
CREATE OR REPLACE AGGREGATE group_concat(text, text) (SFUNC = virud_concat_step, STYPE = text);
CREATE OR REPLACE AGGREGATE group_concat(text) (SFUNC = virud_concat_step, STYPE = text);
CREATE OR REPLACE FUNCTION virud_concat_step(acc text, v bigint, sep text) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT virud_concat_step(acc, v::text, sep) $f$;
CREATE OR REPLACE FUNCTION virud_concat_step(acc text, v bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT virud_concat_step(acc, v::text, ',') $f$;
CREATE OR REPLACE AGGREGATE group_concat(bigint, text) (SFUNC = virud_concat_step, STYPE = text);
CREATE OR REPLACE AGGREGATE group_concat(bigint) (SFUNC = virud_concat_step, STYPE = text);
CREATE TABLE IF NOT EXISTS virud_spellings (low TEXT PRIMARY KEY, orig TEXT NOT NULL);
-- Every writing statement moves its table's counter inside its own transaction, so the move is
-- seen exactly when the rows are, by every server on the database. A connection counts in a slot
-- of its own choosing: writers of one table rarely wait for each other's counter row, and a
-- table's number is the sum of its slots. '#id' tells this database from one made anew under the
-- same name; '#epoch' moves with every change of the schema.
CREATE TABLE IF NOT EXISTS virud_changes (tbl TEXT NOT NULL, slot INTEGER NOT NULL, version BIGINT NOT NULL,
  PRIMARY KEY (tbl, slot));
INSERT INTO virud_changes VALUES ('#id', 0, (random() * 1e12)::bigint), ('#epoch', 0, 0) ON CONFLICT DO NOTHING;
CREATE OR REPLACE FUNCTION virud_changed() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  INSERT INTO virud_changes AS c (tbl, slot, version) VALUES (TG_TABLE_NAME, pg_backend_pid() % 64, 1)
    ON CONFLICT (tbl, slot) DO UPDATE SET version = c.version + 1;
  RETURN NULL;
END $f$;
-- The catalogue as SQLite shows it, for the report sources and the SQL editor.
CREATE OR REPLACE VIEW sqlite_master AS
  SELECT CASE c.relkind WHEN 'v' THEN 'view' ELSE 'table' END::text AS type, c.relname::text AS name,
         c.relname::text AS tbl_name,
         CASE WHEN c.relkind = 'v' THEN 'CREATE VIEW ' || c.relname || ' AS ' || pg_get_viewdef(c.oid) END AS sql
  FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v')
    AND c.relname <> 'sqlite_master' AND c.relname NOT LIKE 'virud\_%';
CREATE OR REPLACE FUNCTION pragma_table_info(t text)
  RETURNS TABLE(cid integer, name text, type text, "notnull" integer, dflt_value text, pk integer)
  LANGUAGE sql STABLE AS $f$
  SELECT (a.attnum - 1)::int, COALESCE((SELECT s.orig FROM virud_spellings s WHERE s.low = a.attname), a.attname::text),
    CASE format_type(a.atttypid, NULL) WHEN 'bigint' THEN 'INTEGER' WHEN 'double precision' THEN 'REAL'
      WHEN 'bytea' THEN 'BLOB' WHEN 'text' THEN 'TEXT' ELSE upper(format_type(a.atttypid, NULL)) END,
    a.attnotnull::int, pg_get_expr(d.adbin, d.adrelid), COALESCE(array_position(i.indkey::int2[], a.attnum), 0)::int
  FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
    LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary
  WHERE a.attrelid = to_regclass(lower(t)) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum $f$;
CREATE OR REPLACE FUNCTION round(v double precision, places integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT round(v::numeric, places)::double precision $f$;
)SQL";

// SQLite presents a REAL with 15 significant digits and always with a fraction or exponent.
std::string sqliteReal(double v) {
    if (std::isnan(v)) return "";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string numberText(double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// statement_timeout of users' texts, in milliseconds; the server's own statements have none.
std::atomic<int> g_userTextTimeoutMs{30000};

class PgDatabase;

// What the connections of this process to one database share: values remembered against the
// database's change counters, the tables each statement text reads, and which names are tables
// whose writes are counted. Other servers keep their own; the counters make them all agree.
struct SharedState {
    std::mutex mu;
    int64_t generation = INT64_MIN; // the database's identity and schema epoch these were made under
    struct Kept {
        int64_t stamp, value;
    };
    std::unordered_map<std::string, Kept> kept;
    struct KeptObject {
        int64_t stamp;
        std::shared_ptr<const void> object;
    };
    std::unordered_map<std::string, KeptObject> objects;
    // Lower-case name -> whether writes to it are counted (a table with the trigger); views and
    // tables without it are known too, so a text reading them is never remembered.
    std::unordered_map<std::string, bool> relations;
    bool relationsLoaded = false;
    std::unordered_map<std::string, std::optional<std::vector<std::string>>> readsOf;
    static constexpr size_t kMaxKept = 4096;

    // Under mu: forgets everything made under another identity or schema.
    void enter(int64_t gen) {
        if (gen == generation) return;
        generation = gen;
        kept.clear();
        objects.clear();
        relations.clear();
        relationsLoaded = false;
        readsOf.clear();
    }
    static std::shared_ptr<SharedState> of(const std::string& conninfo) {
        static std::mutex registryMu;
        static std::map<std::string, std::weak_ptr<SharedState>> registry;
        std::lock_guard lk(registryMu);
        auto& slot = registry[conninfo];
        auto state = slot.lock();
        if (!state) slot = state = std::make_shared<SharedState>();
        return state;
    }
};

struct Param {
    enum Kind : char { Null = 'n', Int = 'i', Real = 'r', Text = 't', Blob = 'b' } kind = Null;
    std::string value;
};

class PgStatement : public Statement {
public:
    PgStatement(PgDatabase& db, std::shared_ptr<const pg::Translated> t, std::shared_ptr<std::map<std::string, std::string>> names,
                bool userText = false)
        : db_(db), t_(std::move(t)), spellings_(std::move(names)), params_(t_->params), userText_(userText) {}
    ~PgStatement() override {
        if (res_) PQclear(res_);
        if (described_) PQclear(described_);
    }
    void bind(int i, std::nullptr_t) override { slot(i) = {Param::Null, {}}; }
    void bind(int i, int64_t v) override { slot(i) = {Param::Int, std::to_string(v)}; }
    void bind(int i, double v) override { slot(i) = {Param::Real, numberText(v)}; }
    void bind(int i, std::string_view v) override {
        Param& p = slot(i);
        p.kind = isBlob(i - 1) ? Param::Blob : Param::Text;
        p.value.assign(v);
    }
    bool step() override;
    void reset() override {
        clear();
        for (auto& p : params_) p = {};
    }
    // SQLite knows a statement's columns once it is prepared; here that takes a look at the
    // server's prepared statement.
    int columns() const override { return PQnfields(shape()); }
    bool isNull(int c) const override { return !onRow() || PQgetisnull(res_, row_, c); }
    int64_t i64(int c) const override {
        if (isNull(c)) return 0;
        const char* v = PQgetvalue(res_, row_, c);
        switch (PQftype(res_, c)) {
        case kBool: return *v == 't' ? 1 : 0;
        case kFloat4:
        case kFloat8:
        case kNumeric: return static_cast<int64_t>(std::strtod(v, nullptr));
        default: return std::strtoll(v, nullptr, 10);
        }
    }
    double f64(int c) const override {
        if (isNull(c)) return 0;
        const char* v = PQgetvalue(res_, row_, c);
        if (PQftype(res_, c) == kBool) return *v == 't' ? 1 : 0;
        return std::strtod(v, nullptr);
    }
    std::string text(int c) const override {
        if (isNull(c)) return {};
        const char* v = PQgetvalue(res_, row_, c);
        switch (PQftype(res_, c)) {
        case kBool: return *v == 't' ? "1" : "0";
        case kFloat4:
        case kFloat8: return sqliteReal(std::strtod(v, nullptr));
        case kNumeric:
            // Integer sums stay integers; averages and other fractions read like SQLite's REAL.
            return std::strchr(v, '.') ? sqliteReal(std::strtod(v, nullptr)) : std::string(v);
        case kBytea: {
            size_t n = 0;
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            std::string s(reinterpret_cast<const char*>(raw), n);
            PQfreemem(raw);
            return s;
        }
        default: return std::string(v, PQgetlength(res_, row_, c));
        }
    }
    std::string columnName(int c) const override;

private:
    bool onRow() const { return res_ && row_ >= 0 && row_ < PQntuples(res_); }
    const PGresult* shape() const;
    bool isBlob(int index) const {
        for (int b : t_->blobParams)
            if (b == index) return true;
        return false;
    }
    Param& slot(int i) {
        if (i < 1 || i > static_cast<int>(params_.size()))
            throw DbError("parameter " + std::to_string(i) + " out of range in: " + t_->sql.substr(0, 200));
        return params_[i - 1];
    }
    void clear() {
        if (res_) PQclear(res_);
        res_ = nullptr;
        row_ = -1;
        done_ = false;
    }

    PgDatabase& db_;
    std::shared_ptr<const pg::Translated> t_;
    std::shared_ptr<std::map<std::string, std::string>> spellings_;
    std::vector<Param> params_;
    PGresult* res_ = nullptr;
    mutable PGresult* described_ = nullptr;
    int row_ = -1;
    bool done_ = false;
    bool userText_ = false; // a text a user wrote: runs read-only, under the report role
};

// Disk full, and the database down or going down, are told to the user as such; every other
// failure is the request's. libpq's own message goes to the log: a result may carry none
// when the connection broke, and then the connection's says why.
DbTrouble troubleOf(PGresult* r, PGconn* c) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    if (code == "53100") return DbTrouble::full;
    if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03" || code == "53300")
        return DbTrouble::unavailable;
    if (!c || PQstatus(c) == CONNECTION_BAD) return DbTrouble::unavailable;
    return DbTrouble::none;
}
std::string messageOf(PGresult* r, PGconn* c) {
    std::string msg = r ? PQresultErrorMessage(r) : "";
    if (msg.empty() && c) msg = PQerrorMessage(c);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg.empty() ? std::string("PostgreSQL gave no message") : msg;
}

class PgDatabase : public Database {
public:
    explicit PgDatabase(const std::string& conninfo) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throwDbError("cannot connect to PostgreSQL: " + msg, DbTrouble::unavailable);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // 'localtime' in date functions means the server's own zone, as it does on SQLite.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const long off = tm.tm_gmtoff / 60;
        char zone[64];
        std::snprintf(zone, sizeof zone, "SET TIME ZONE INTERVAL '%+03ld:%02ld' HOUR TO MINUTE", off / 60, std::labs(off % 60));
        run(zone);
        run("SET client_encoding = 'UTF8'");
        registerHistoryConnection(this, {[this](const HistoryContext& h) { applyHistory(h); },
                                         [this](std::string_view sql) { run(std::string(sql).c_str()); }});
        cancel_ = PQgetCancel(conn_);
        shared_ = SharedState::of(conninfo);
    }
    ~PgDatabase() override {
        unregisterHistoryConnection(this);
        if (cancel_) PQfreeCancel(cancel_);
        if (conn_) PQfinish(conn_);
    }
    void interrupt() override {
        char why[256];
        if (cancel_) PQcancel(cancel_, why, sizeof why);
    }

    // A guarded text is checked as it is prepared: one query, reading only tables of this
    // database's own schema that the guard does not hide, calling no function that reaches
    // outside the query; and while the guard is set the connection's transactions are read-only.
    bool setReadGuard(const ReadGuard* guard) override {
        if (guard && !guard_ && !inTransaction()) run("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
        if (!guard && guard_) run("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");
        guard_ = guard;
        return true;
    }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        if (guard_) {
            auto t = std::make_shared<pg::Translated>(pg::translate(sql));
            grantReportRole(*guard_);
            checkGuarded(*t);
            auto names = std::make_shared<std::map<std::string, std::string>>();
            for (const auto& [low, orig] : t->spellings) names->emplace(low, orig);
            return std::make_unique<PgStatement>(*this, std::move(t), std::move(names), true);
        }
        auto& entry = translated_[std::string(sql)];
        if (!entry.text) {
            auto t = std::make_shared<pg::Translated>(
                pg::translate(sql, [this](const std::string& table) { return primaryKey(table); }));
            if (!t->insertTable.empty())
                if (auto key = autoKey(t->insertTable); !key.empty()) t->sql += " RETURNING " + key;
            auto names = std::make_shared<std::map<std::string, std::string>>();
            for (const auto& [low, orig] : t->spellings) names->emplace(low, orig);
            entry.text = std::move(t);
            entry.names = std::move(names);
            if (translated_.size() > 2000) {
                // Texts built from conditions vary without end; start over rather than grow.
                auto keep = entry;
                translated_.clear();
                return std::make_unique<PgStatement>(*this, keep.text, keep.names);
            }
        }
        return std::make_unique<PgStatement>(*this, entry.text, entry.names);
    }

    void exec(std::string_view sql) override {
        const auto script = pg::translateScript(sql, [this](const std::string& t) { return primaryKey(t); });
        counters_.reset(); // what this connection writes is newer than what it read
        for (const auto& one : script) {
            if (one.sql == "BEGIN") {
                // One round trip: the transaction, its lock, and the writer when it changed.
                std::string text = std::string("BEGIN; ") + kWriterLock;
                const bool history = historyPending_;
                if (history) text += "; " + historySettings();
                run(text.c_str());
                if (history) historySent(true);
                continue;
            }
            if (startsWith(one.sql, "COMMIT") || startsWith(one.sql, "END") || startsWith(one.sql, "ROLLBACK")) {
                const bool committed = !startsWith(one.sql, "ROLLBACK") && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
                try {
                    run(one.sql.c_str());
                } catch (...) {
                    transactionEnded(false);
                    throw;
                }
                transactionEnded(committed);
                continue;
            }
            if (!startsWith(one.sql, "SELECT")) sendHistory();
            run(one.sql.c_str());
            if (startsWith(one.sql, "CREATE") || startsWith(one.sql, "ALTER")) {
                // Rows a migration inserts right after creating its table already need their keys.
                if (startsWith(one.sql, "CREATE TABLE")) {
                    installKeys();
                    installCounters();
                }
                rememberSpellings(one);
            }
        }
    }
    int64_t lastInsertId() override { return lastId_; }
    int changes() override { return changes_; }
    std::string backend() const override { return "postgres"; }
    bool inTransaction() override {
        auto s = PQtransactionStatus(conn_);
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }

    void holdSchemaLock(bool hold) override {
        run(hold ? ("SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")").c_str()
                 : ("SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")").c_str());
        if (hold) {
            run(kCompat);
            installCounters();
            installReportRole();
        }
    }
    void schemaChanged() override {
        installKeys();
        installCounters();
        run("UPDATE virud_changes SET version = version + 1 WHERE tbl = '#epoch'");
        counters_.reset();
        keys_.clear();
        primary_.clear();
        translated_.clear();
    }
    // The history triggers read the writer from settings of the connection. A setting made inside
    // a transaction goes when it rolls back, so one made there is sent again the next time. Only a
    // write needs it: it is sent with the next statement that may write, not with every request.
    void applyHistory(const HistoryContext& ctx) {
        historyWanted_ = ctx;
        historyPending_ = !(ctx == historySent_ && historyCurrent_);
    }
    // The settings as one text, to go ahead of a statement in the same round trip.
    std::string historySettings() {
        const HistoryContext& ctx = historyWanted_;
        auto literal = [this](const std::string& v) {
            char* q = PQescapeLiteral(conn_, v.data(), v.size());
            if (!q) throwDbError(messageOf(nullptr, conn_), troubleOf(nullptr, conn_));
            std::string out = q;
            PQfreemem(q);
            return out;
        };
        return std::string("SELECT set_config('virud.history_quiet', '") + (ctx.quiet ? "1" : "0") +
               "', false), set_config('virud.history_user', '" + std::to_string(ctx.userId) +
               "', false), set_config('virud.history_name', " + literal(ctx.userName) +
               ", false), set_config('virud.history_address', " + literal(ctx.address) + ", false)";
    }
    void historySent(bool inTransaction) {
        historySent_ = historyWanted_;
        historyCurrent_ = !inTransaction;
        historyPending_ = false;
        sentInTransaction_ = inTransaction;
    }
    // A setting made inside a transaction stays with its commit and goes with its rollback.
    void transactionEnded(bool committed) {
        if (!sentInTransaction_) return;
        sentInTransaction_ = false;
        if (committed) historyCurrent_ = true;
        else historyPending_ = true;
    }
    void sendHistory() {
        if (!historyPending_) return;
        const bool inTx = inTransaction();
        try {
            run(historySettings().c_str());
        } catch (...) {
            historyCurrent_ = false;
            throw;
        }
        historySent(inTx);
    }
    // A stamp is the sum of the counters of the tables a text reads, plus the database's identity
    // and schema epoch. Counters are read outside transactions only: inside one, this
    // connection's own uncounted (or never-to-be-committed) changes would be read under them.
    std::optional<int64_t> changeStamp(std::string_view sql) override {
        if (guard_ || inTransaction()) return std::nullopt;
        if (!counters_ || !requestScope_)
            if (!readCounters()) return std::nullopt;
        const auto tables = tablesRead(std::string(sql));
        if (!tables) return std::nullopt;
        uint64_t stamp = static_cast<uint64_t>(generation_);
        for (const auto& t : *tables)
            if (auto it = counters_->find(t); it != counters_->end()) stamp += static_cast<uint64_t>(it->second);
        return static_cast<int64_t>(stamp);
    }
    std::optional<int64_t> remembered(const std::string& key, int64_t stamp) override {
        std::lock_guard lk(shared_->mu);
        auto it = shared_->kept.find(key);
        if (it == shared_->kept.end() || it->second.stamp != stamp) return std::nullopt;
        return it->second.value;
    }
    void remember(const std::string& key, int64_t stamp, int64_t value) override {
        std::lock_guard lk(shared_->mu);
        if (shared_->generation != generation_) return; // read under another schema
        if (shared_->kept.size() >= SharedState::kMaxKept) shared_->kept.clear();
        shared_->kept[key] = {stamp, value};
    }
    std::optional<std::pair<int64_t, int64_t>> rememberedWithStamp(const std::string& key) override {
        std::lock_guard lk(shared_->mu);
        auto it = shared_->kept.find(key);
        if (it == shared_->kept.end()) return std::nullopt;
        return std::make_pair(it->second.stamp, it->second.value);
    }
    std::shared_ptr<const void> recalledObject(const std::string& key, int64_t stamp) override {
        std::lock_guard lk(shared_->mu);
        auto it = shared_->objects.find(key);
        if (it == shared_->objects.end() || it->second.stamp != stamp) return nullptr;
        return it->second.object;
    }
    void keepObject(const std::string& key, int64_t stamp, std::shared_ptr<const void> object) override {
        std::lock_guard lk(shared_->mu);
        if (shared_->generation != generation_) return;
        if (shared_->objects.size() >= SharedState::kMaxKept) shared_->objects.clear();
        shared_->objects[key] = {stamp, std::move(object)};
    }
    void holdCountersForRequest(bool hold) override {
        requestScope_ = hold;
        counters_.reset();
    }

    bool tryHold(int64_t key) override {
        auto v = scalarInt("SELECT CASE WHEN pg_try_advisory_lock(?) THEN 1 ELSE 0 END", key);
        return v && *v == 1;
    }

    // Whether the statement's first word (after comments) is head, in any case.
    static bool startsWith(const std::string& sql, const std::string& head) {
        auto at = sql.find_first_not_of(" \t\r\n");
        while (at != std::string::npos && sql.compare(at, 2, "--") == 0) {
            at = sql.find('\n', at);
            at = at == std::string::npos ? at : sql.find_first_not_of(" \t\r\n", at);
        }
        if (at == std::string::npos || sql.size() - at < head.size()) return false;
        for (size_t i = 0; i < head.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(sql[at + i])) != head[i]) return false;
        return true;
    }

    // PostgreSQL keeps unquoted names in lower case; the schema's own spelling ("EmpId") is what
    // clients see as field names, so it is kept beside the schema and given back for columns.
    void rememberSpellings(const pg::Translated& t) {
        for (const auto& [low, orig] : t.spellings) {
            const char* v[] = {low.c_str(), orig.c_str()};
            PGresult* r = PQexecParams(conn_, "INSERT INTO virud_spellings(low, orig) VALUES($1, $2) ON CONFLICT DO NOTHING",
                                       2, nullptr, v, nullptr, nullptr, 0);
            PQclear(r);
        }
        schemaSpellings_.reset();
    }

public:
    // The schema's spelling of a lower-case name, or the name itself.
    std::string spelling(const std::string& low) {
        if (!schemaSpellings_) {
            schemaSpellings_ = std::make_unique<std::unordered_map<std::string, std::string>>();
            PGresult* r = PQexec(conn_, "SELECT low, orig FROM virud_spellings");
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                for (int i = 0; i < PQntuples(r); ++i) schemaSpellings_->emplace(PQgetvalue(r, i, 0), PQgetvalue(r, i, 1));
            PQclear(r);
        }
        auto it = schemaSpellings_->find(low);
        return it == schemaSpellings_->end() ? low : it->second;
    }

    // Runs a translated statement; the result is the caller's.
    PGresult* execute(const pg::Translated& t, const std::vector<Param>& params);
    // The same for a user's text: read-only, under the report role, within the time limit.
    PGresult* executeUserText(const pg::Translated& t, const std::vector<Param>& params);
    // The result columns the statement would have, without running it.
    PGresult* describe(const pg::Translated& t, const std::vector<Param>& params);
    const std::string& preparedName(const pg::Translated& t, const std::vector<Param>& params);

private:
    struct Entry {
        std::shared_ptr<const pg::Translated> text;
        std::shared_ptr<std::map<std::string, std::string>> names;
    };

    void run(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::string msg = messageOf(r, conn_);
            const DbTrouble trouble = troubleOf(r, conn_);
            PQclear(r);
            recover();
            throwDbError(msg, trouble);
        }
        PQclear(r);
    }
    // A connection the server dropped is opened again for the next request.
    void recover() {
        if (PQstatus(conn_) == CONNECTION_BAD) {
            PQreset(conn_);
            historyCurrent_ = false;
            historyPending_ = true;
            sentInTransaction_ = false;
            prepared_.clear();
        }
    }

    std::vector<std::string> primaryKey(const std::string& table) {
        auto it = primary_.find(table);
        if (it != primary_.end()) return it->second;
        std::vector<std::string> cols;
        auto st = prepareRaw("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                             "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass($1) AND i.indisprimary "
                             "ORDER BY array_position(i.indkey, a.attnum)",
                             {table});
        for (int r = 0; r < PQntuples(st); ++r) cols.push_back(PQgetvalue(st, r, 0));
        PQclear(st);
        return primary_[table] = cols;
    }
    // The key column the database assigns on insert, as SQLite does for an INTEGER PRIMARY KEY.
    std::string autoKey(const std::string& table) {
        auto it = keys_.find(table);
        if (it != keys_.end()) return it->second;
        auto pk = primaryKey(table);
        std::string key;
        if (pk.size() == 1) {
            auto r = prepareRaw("SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass($1) AND tgname = 'virud_key'", {table});
            if (PQntuples(r) > 0) key = pk[0];
            PQclear(r);
        }
        return keys_[table] = key;
    }
    PGresult* prepareRaw(const char* sql, const std::vector<std::string>& args) {
        std::vector<const char*> v;
        for (const auto& a : args) v.push_back(a.c_str());
        PGresult* r = PQexecParams(conn_, sql, static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::string msg = messageOf(r, conn_);
            const DbTrouble trouble = troubleOf(r, conn_);
            PQclear(r);
            throwDbError(msg, trouble);
        }
        return r;
    }

    // Every table whose one-column BIGINT primary key has no assigner yet gets a sequence and a
    // trigger: a missing or NULL key takes the next number, an explicit one moves the sequence
    // past it, so rows inserted with their own keys (the seed, imports) never collide later.
    void installKeys() {
        PGresult* r = prepareRaw(
            "SELECT c.relname, a.attname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1 "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0] "
            "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.atttypid = 20 "
            "AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'virud_key')",
            {});
        std::vector<std::pair<std::string, std::string>> todo;
        for (int i = 0; i < PQntuples(r); ++i) todo.emplace_back(PQgetvalue(r, i, 0), PQgetvalue(r, i, 1));
        PQclear(r);
        for (const auto& [table, col] : todo) {
            const std::string seq = table + "_virud_seq";
            const std::string fn = table + "_virud_key";
            std::string sql = "CREATE SEQUENCE IF NOT EXISTS " + seq + ";\n"
                              "SELECT setval('" + seq + "', COALESCE((SELECT max(" + col + ") FROM " + table + "), 0) + 1, false);\n"
                              "CREATE OR REPLACE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $f$\n"
                              "BEGIN\n"
                              "  IF NEW." + col + " IS NULL THEN NEW." + col + " := nextval('" + seq + "');\n"
                              "  ELSIF NEW." + col + " >= COALESCE(pg_sequence_last_value('" + seq + "'), 0) THEN\n"
                              "    PERFORM setval('" + seq + "', NEW." + col + ");\n"
                              "  END IF;\n"
                              "  RETURN NEW;\n"
                              "END $f$;\n"
                              "CREATE TRIGGER virud_key BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + fn + "();\n";
            run(sql.c_str());
        }
    }

    void checkGuarded(const pg::Translated& t);
    // Runs `sql` (which returns a result) the way a user's text runs; the result is the caller's.
    PGresult* asUserText(const std::function<PGresult*()>& work);
    bool reportRole();
    void grantReportRole(const ReadGuard& guard);
    void installReportRole();

    // A failed read of the remembering's own bookkeeping: a database gone away is said as such,
    // like any statement's; anything else only means nothing is remembered. Takes r.
    void giveUpRemembering(PGresult* r) {
        const std::string msg = messageOf(r, conn_);
        const DbTrouble trouble = troubleOf(r, conn_);
        PQclear(r);
        recover();
        if (trouble != DbTrouble::none) throwDbError(msg, trouble);
    }

    // Reads every table's counter in one statement, as of now.
    bool readCounters() {
        counters_.reset();
        PGresult* r = PQexec(conn_, "SELECT tbl, sum(version)::bigint FROM virud_changes GROUP BY tbl");
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            giveUpRemembering(r);
            return false;
        }
        std::unordered_map<std::string, int64_t> counters;
        for (int i = 0; i < PQntuples(r); ++i)
            counters.emplace(PQgetvalue(r, i, 0), std::strtoll(PQgetvalue(r, i, 1), nullptr, 10));
        PQclear(r);
        const auto id = counters.find("#id"), epoch = counters.find("#epoch");
        if (id == counters.end() || epoch == counters.end()) return false;
        // Identity and epoch mixed into one far-off number: stamps of another database or schema
        // land nowhere near this one's.
        uint64_t g = static_cast<uint64_t>(id->second) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(epoch->second);
        g ^= g >> 29;
        g *= 0xBF58476D1CE4E5B9ull;
        g ^= g >> 32;
        generation_ = static_cast<int64_t>(g);
        counters_ = std::move(counters);
        std::lock_guard lk(shared_->mu);
        shared_->enter(generation_);
        return true;
    }
    // The tables a text reads: every word of it that names a counted table. A word naming a view
    // or a table whose writes are not counted leaves the text unremembered; a word that merely
    // looks like a table name only makes the stamp move more often.
    std::optional<std::vector<std::string>> tablesRead(const std::string& sql) {
        {
            std::lock_guard lk(shared_->mu);
            if (auto it = shared_->readsOf.find(sql); it != shared_->readsOf.end()) return it->second;
        }
        std::unordered_map<std::string, bool> relations;
        bool loaded;
        {
            std::lock_guard lk(shared_->mu);
            loaded = shared_->relationsLoaded;
            if (loaded) relations = shared_->relations;
        }
        if (!loaded) {
            PGresult* r = PQexec(conn_,
                                 "SELECT c.relname, c.relkind = 'r' AND EXISTS (SELECT 1 FROM pg_trigger t WHERE "
                                 "t.tgrelid = c.oid AND t.tgname = 'virud_changed') FROM pg_class c "
                                 "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r','v','m','p','f')");
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                giveUpRemembering(r);
                return std::nullopt;
            }
            for (int i = 0; i < PQntuples(r); ++i) relations.emplace(PQgetvalue(r, i, 0), *PQgetvalue(r, i, 1) == 't');
            PQclear(r);
            std::lock_guard lk(shared_->mu);
            if (shared_->generation == generation_) {
                shared_->relations = relations;
                shared_->relationsLoaded = true;
            }
        }
        std::optional<std::vector<std::string>> tables = std::vector<std::string>{};
        std::string word;
        for (size_t i = 0; i <= sql.size() && tables; ++i) {
            const char ch = i < sql.size() ? sql[i] : ' ';
            if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                continue;
            }
            if (word.empty()) continue;
            if (auto it = relations.find(word); it != relations.end()) {
                if (!it->second) tables.reset();
                else if (std::find(tables->begin(), tables->end(), word) == tables->end()) tables->push_back(word);
            }
            word.clear();
        }
        if (tables && tables->empty()) tables.reset();
        std::lock_guard lk(shared_->mu);
        if (shared_->generation == generation_) {
            if (shared_->readsOf.size() >= SharedState::kMaxKept) shared_->readsOf.clear();
            shared_->readsOf[sql] = tables;
        }
        return tables;
    }
    // Every table of the schema gets the trigger that counts its writes (the counters' own and
    // the spellings excepted).
    void installCounters() {
        PGresult* r = prepareRaw(
            "SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
            "AND c.relkind IN ('r', 'p') AND c.relname NOT LIKE 'virud\\_%' "
            "AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND t.tgname = 'virud_changed')",
            {});
        std::string sql;
        for (int i = 0; i < PQntuples(r); ++i)
            sql += std::string("CREATE TRIGGER virud_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"") +
                   PQgetvalue(r, i, 0) + "\" FOR EACH STATEMENT EXECUTE FUNCTION virud_changed();\n";
        PQclear(r);
        if (!sql.empty()) run(sql.c_str());
    }

    std::shared_ptr<SharedState> shared_;
    std::optional<std::unordered_map<std::string, int64_t>> counters_;
    int64_t generation_ = 0;
    bool requestScope_ = false;

    const ReadGuard* guard_ = nullptr;
    std::optional<bool> reportRole_;
    HistoryContext historySent_, historyWanted_;
    bool historyCurrent_ = false, historyPending_ = false, sentInTransaction_ = false;
    PGconn* conn_ = nullptr;
    PGcancel* cancel_ = nullptr; // PQcancel may be called from another thread
    std::unordered_map<std::string, Entry> translated_;
    std::unordered_map<std::string, std::string> prepared_; // text and parameter kinds -> name
    std::unordered_map<std::string, std::string> keys_;
    std::unordered_map<std::string, std::vector<std::string>> primary_;
    std::unique_ptr<std::unordered_map<std::string, std::string>> schemaSpellings_;
    int nextName_ = 0;
    int64_t lastId_ = 0;
    int changes_ = 0;
};

// The types parameters are declared with. The first try lets numbers be numbers and texts take
// whatever type their place asks for; when PostgreSQL cannot settle a type that way, the next
// tries leave it all to the statement, then declare everything.
std::vector<unsigned> typesFor(const std::vector<Param>& params, int attempt) {
    std::vector<unsigned> types;
    for (const auto& p : params) {
        unsigned t = 0;
        switch (p.kind) {
        case Param::Blob: t = kBytea; break;
        case Param::Int: t = attempt == 0 || attempt == 2 ? kInt8 : 0; break;
        case Param::Real: t = attempt == 0 || attempt == 2 ? kFloat8 : 0; break;
        case Param::Text:
        case Param::Null: t = attempt == 2 ? kText : 0; break;
        }
        types.push_back(t);
    }
    return types;
}

namespace {
// Functions that read files, run other texts, change settings or sequences, or wait: none of
// them belongs in a report's query.
bool forbiddenFunction(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const prefixes[] = {"pg_", "lo_", "query_to_", "table_to_", "schema_to_", "database_to_",
                                           "cursor_to_", "dblink", "set_config", "current_setting", "setval",
                                           "nextval", "txid_", "xpath"};
    for (const char* p : prefixes)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

std::vector<std::string> jsonValues(const std::string& json, const std::string& field) {
    std::vector<std::string> out;
    const std::string key = "\"" + field + "\": \"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const size_t from = at + key.size();
        const size_t to = json.find('"', from);
        if (to == std::string::npos) break;
        out.push_back(json.substr(from, to - from));
    }
    return out;
}
} // namespace

void PgDatabase::checkGuarded(const pg::Translated& t) {
    auto first = t.sql.find_first_not_of(" \t\r\n(");
    std::string head = first == std::string::npos ? "" : t.sql.substr(first, 6);
    for (auto& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head.rfind("SELECT", 0) != 0 && head.rfind("WITH", 0) != 0 && head.rfind("VALUES", 0) != 0)
        throw DbError("not authorized: only queries may run here");
    for (const auto& [low, orig] : t.spellings)
        if (forbiddenFunction(low)) throw DbError("not authorized: " + orig);
    // Identifiers written in lower case are not in the spellings; look at every word.
    {
        std::string word;
        for (char c : t.sql + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') word += c;
            else {
                if (!word.empty() && forbiddenFunction(word)) throw DbError("not authorized: " + word);
                word.clear();
            }
        }
    }
    std::vector<Param> none(t.params);
    const std::string name = preparedName(t, none);
    std::string sql = "EXPLAIN (VERBOSE, FORMAT JSON) EXECUTE " + name;
    if (t.params > 0) {
        sql += "(";
        for (int i = 0; i < t.params; ++i) sql += i ? ", NULL" : "NULL";
        sql += ")";
    }
    // Planning may already evaluate parts of the text: it too runs as the text itself will.
    PGresult* r = asUserText([&] { return PQexec(conn_, sql.c_str()); });
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::string msg = messageOf(r, conn_);
        const DbTrouble trouble = troubleOf(r, conn_);
        PQclear(r);
        throwDbError(msg, trouble);
    }
    std::string plan;
    for (int i = 0; i < PQntuples(r); ++i) plan += PQgetvalue(r, i, 0);
    PQclear(r);
    auto schema = PQexec(conn_, "SELECT current_schema()");
    const std::string own = PQresultStatus(schema) == PGRES_TUPLES_OK ? PQgetvalue(schema, 0, 0) : "public";
    PQclear(schema);
    for (const auto& s : jsonValues(plan, "Schema"))
        if (s != own) throw DbError("not authorized: " + s);
    for (const auto& rel : jsonValues(plan, "Relation Name"))
        if (guard_->hidden(rel)) throw DbError("not authorized: " + rel);
    for (const auto& node : jsonValues(plan, "Node Type"))
        if (node == "ModifyTable" || node == "LockRows") throw DbError("not authorized: " + node);
    // The plan names every function the way the database resolved it, whatever spelling the
    // text used (U&"\0070g_..."): a lock or a sleep found only here is refused the same way.
    std::string word;
    for (char c : plan + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            if (!word.empty() && forbiddenFunction(word)) throw DbError("not authorized: " + word);
            word.clear();
        }
    }
}

PGresult* PgDatabase::describe(const pg::Translated& t, const std::vector<Param>& params) {
    const std::string& name = preparedName(t, params);
    PGresult* r = PQdescribePrepared(conn_, name.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        std::string msg = messageOf(r, conn_);
        const DbTrouble trouble = troubleOf(r, conn_);
        PQclear(r);
        throwDbError(msg, trouble);
    }
    return r;
}

const std::string& PgDatabase::preparedName(const pg::Translated& t, const std::vector<Param>& params) {
    if (PQstatus(conn_) == CONNECTION_BAD) recover();
    std::string key = t.sql;
    key += '\x01';
    for (const auto& p : params) key += static_cast<char>(p.kind);
    auto found = prepared_.find(key);
    if (found == prepared_.end()) {
        if (prepared_.size() > 500) {
            run("DEALLOCATE ALL");
            prepared_.clear();
        }
        // A failed prepare inside a transaction would spoil it: each try gets a savepoint there.
        const bool guard = inTransaction();
        std::vector<unsigned> last;
        std::string error;
        DbTrouble trouble = DbTrouble::none;
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto types = typesFor(params, attempt);
            if (attempt > 0 && types == last) continue;
            last = types;
            const std::string name = "v" + std::to_string(++nextName_);
            if (guard) run("SAVEPOINT virud_prepare");
            PGresult* r = PQprepare(conn_, name.c_str(), t.sql.c_str(), static_cast<int>(types.size()),
                                    reinterpret_cast<const Oid*>(types.data()));
            if (PQresultStatus(r) == PGRES_COMMAND_OK) {
                PQclear(r);
                if (guard) run("RELEASE SAVEPOINT virud_prepare");
                found = prepared_.emplace(key, name).first;
                break;
            }
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const std::string code = state ? state : "";
            std::string msg = messageOf(r, conn_);
            trouble = troubleOf(r, conn_);
            PQclear(r);
            if (guard) run("ROLLBACK TO SAVEPOINT virud_prepare; RELEASE SAVEPOINT virud_prepare");
            const bool typeTrouble = code == "42883" || code == "42804" || code == "42P18" || code == "42725" ||
                                     code == "42846" || code == "22P02";
            error = msg + " in: " + t.sql.substr(0, 300);
            if (!typeTrouble) break;
        }
        if (found == prepared_.end()) {
            recover();
            throwDbError(error, trouble);
        }
    }
    return found->second;
}

PGresult* PgDatabase::execute(const pg::Translated& t, const std::vector<Param>& params) {
    // A user's text (run under the guard) only reads, in a transaction the server rolls back.
    if (historyPending_ && !guard_ && !startsWith(t.sql, "SELECT")) sendHistory();
    const std::string name = preparedName(t, params);
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params) {
        values.push_back(p.kind == Param::Null ? nullptr : p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.kind == Param::Blob ? 1 : 0);
    }
    PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                                 lengths.data(), formats.data(), 0);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = messageOf(r, conn_);
        const DbTrouble trouble = troubleOf(r, conn_);
        PQclear(r);
        recover();
        throwDbError(msg + " in: " + t.sql.substr(0, 300), trouble);
    }
    const char* tag = PQcmdStatus(r);
    if (!std::strncmp(tag, "INSERT", 6) || !std::strncmp(tag, "UPDATE", 6) || !std::strncmp(tag, "DELETE", 6)) {
        changes_ = std::atoi(PQcmdTuples(r));
        counters_.reset();
        if (!t.insertTable.empty() && st == PGRES_TUPLES_OK && PQntuples(r) > 0)
            lastId_ = std::strtoll(PQgetvalue(r, PQntuples(r) - 1, 0), nullptr, 10);
    }
    return r;
}

std::string PgStatement::columnName(int c) const {
    std::string n = PQfname(shape(), c);
    auto it = spellings_->find(n);
    return it == spellings_->end() ? db_.spelling(n) : it->second;
}

const PGresult* PgStatement::shape() const {
    if (res_) return res_;
    if (!described_) described_ = db_.describe(*t_, params_);
    return described_;
}

// A user's text runs from start to end in a read-only transaction of its own, under the role
// that may only read what the read guard shows, with the time limit of user texts: the
// database itself then refuses writes, large objects and hidden tables, however the text
// spells them. Inside a transaction of the server's, a savepoint takes the place of the
// transaction.
PGresult* PgDatabase::asUserText(const std::function<PGresult*()>& work) {
    const bool nested = inTransaction();
    const bool role = reportRole();
    run(nested ? "SAVEPOINT virud_user_text; SET LOCAL transaction_read_only = on" : "BEGIN TRANSACTION READ ONLY");
    const char* end = nested ? "ROLLBACK TO SAVEPOINT virud_user_text; RELEASE SAVEPOINT virud_user_text" : "ROLLBACK";
    PGresult* r = nullptr;
    try {
        if (role) run("SET LOCAL ROLE virud_report");
        run(("SET LOCAL statement_timeout = " + std::to_string(g_userTextTimeoutMs.load())).c_str());
        r = work();
    } catch (...) {
        if (PQstatus(conn_) == CONNECTION_OK) try {
                run(end);
            } catch (...) {
            }
        throw;
    }
    if (PQstatus(conn_) == CONNECTION_OK) {
        try {
            run(end);
        } catch (...) {
            PQclear(r);
            throw;
        }
    }
    return r;
}

PGresult* PgDatabase::executeUserText(const pg::Translated& t, const std::vector<Param>& params) {
    preparedName(t, params); // prepared as the server's own role, outside the transaction
    return asUserText([&] { return execute(t, params); });
}

bool PgDatabase::reportRole() {
    if (!reportRole_) {
        PGresult* r = PQexec(conn_, "SELECT 1 FROM pg_roles r WHERE r.rolname = 'virud_report' "
                                    "AND pg_has_role(current_user, r.oid, 'MEMBER')");
        reportRole_ = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        PQclear(r);
        static std::once_flag warned;
        if (!*reportRole_)
            std::call_once(warned, [] {
                std::fprintf(stderr, "virud: PostgreSQL role virud_report is missing or not granted to this server's "
                                     "role; report and SQL editor texts run read-only but with this role's rights "
                                     "(see README, Security)\n");
            });
    }
    return *reportRole_;
}

// The role reads what the read guard shows and nothing else. Tables and views made since the
// last text (a new report source, a view saved in the SQL editor) are granted as they appear.
void PgDatabase::grantReportRole(const ReadGuard& guard) {
    if (!reportRole() || PQtransactionStatus(conn_) == PQTRANS_INERROR) return;
    // Inside a transaction of the server's (the seed registers its report sources in one, on
    // tables it may have made in it) the grants go with that transaction, each under a
    // savepoint so a refused one spoils nothing.
    const bool nested = inTransaction();
    PGresult* r = PQexec(conn_, "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p') "
                                "AND NOT has_table_privilege('virud_report', c.oid, 'SELECT')");
    std::vector<std::string> missing;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) missing.push_back(PQgetvalue(r, i, 0));
    PQclear(r);
    // The session reads only while a guard is set; granting is the server's own write.
    bool open = false;
    for (const auto& name : missing) {
        if (guard.hidden(name)) continue;
        if (!open && !nested) {
            PQclear(PQexec(conn_, "BEGIN TRANSACTION READ WRITE"));
            open = true;
        }
        char* quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
        if (!quoted) continue;
        const std::string grant = "GRANT SELECT ON " + std::string(quoted) + " TO virud_report";
        PQfreemem(quoted);
        PGresult* g = PQexec(conn_, (nested ? "SAVEPOINT virud_grant; " + grant : grant).c_str());
        if (PQresultStatus(g) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "virud: cannot grant %s to virud_report: %s\n", name.c_str(), messageOf(g, conn_).c_str());
        PQclear(g);
        if (nested) {
            PQclear(PQexec(conn_, PQtransactionStatus(conn_) == PQTRANS_INERROR
                                      ? "ROLLBACK TO SAVEPOINT virud_grant; RELEASE SAVEPOINT virud_grant"
                                      : "RELEASE SAVEPOINT virud_grant"));
            continue;
        }
        if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            PQclear(PQexec(conn_, "ROLLBACK"));
            open = false;
        }
    }
    if (open) PQclear(PQexec(conn_, "COMMIT"));
}

// Made when the server starts on a database; needs the right to create roles (a superuser, or
// CREATEROLE). Without it the administrator makes the role once (README, Security).
void PgDatabase::installReportRole() {
    PGresult* r = PQexec(conn_, R"SQL(
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'virud_report') THEN
    CREATE ROLE virud_report NOLOGIN;
  END IF;
  IF NOT pg_has_role(current_user, 'virud_report', 'MEMBER') THEN
    EXECUTE format('GRANT virud_report TO %I', current_user);
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO virud_report', current_schema());
EXCEPTION WHEN insufficient_privilege OR duplicate_object OR unique_violation THEN
  NULL;
END
$$)SQL");
    PQclear(r);
    reportRole_.reset();
}

bool PgStatement::step() {
    if (done_) clear(); // SQLite runs a finished statement again on the next step
    if (!res_) {
        res_ = userText_ ? db_.executeUserText(*t_, params_) : db_.execute(*t_, params_);
        // The key an INSERT reports back is the backend's business, not a row of the statement.
        if (!t_->insertTable.empty()) {
            done_ = true;
            return false;
        }
    }
    ++row_;
    if (row_ < PQntuples(res_)) return true;
    done_ = true;
    return false;
}

} // namespace

std::unique_ptr<Database> openPostgres(const std::string& conninfo) { return std::make_unique<PgDatabase>(conninfo); }

// A second past the server's own limit: the server stops the text first and says which limit it hit;
// the database's limit only backs it up.
void setPostgresUserTextTimeout(int seconds) { g_userTextTimeoutMs = seconds * 1000 + 1000; }

} // namespace store
