/*
 * Keeps the change_history table filled by triggers and tracks, per connection, who is writing.
 * installHistory first checks that change_history exists. On SQLite it then builds TEMP triggers
 * for each table, whose fields come from the connection's virud_history_fields. On PostgreSQL it
 * installs one plpgsql function and gives each table a trigger that passes it the table's keys,
 * secret columns and binary columns. Each pass builds what every trigger should be, compares it
 * with what is already there, and runs a script only for the difference. A registry keyed by
 * connection address holds the writer and the backend's hooks: setHistoryContext passes a writer
 * through the apply hook, and recordHistory reads it back for entries written by hand.
 */
#include "server/store/history.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "server/store/clock.h"

namespace store {
namespace {

// Declared ahead because installPostgres calls it, while its body needs the registry defined
// further down.
void execNative(Database& db, std::string_view sql);

// Lowers letters byte by byte; the cast to unsigned char keeps bytes above 0x7f from reaching
// tolower as negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Password hashes must not be copied anywhere, not even into the history: only that they
// changed is kept.
bool secretColumn(std::string_view column) {
    // Matching runs on the lowered name, so "UserPwd", "PASSWORD_OLD" and "token_hash" are all
    // secret, while a column named just "_hash" is not, because the size must exceed five.
    const std::string c = lower(column);
    return c.find("pwd") != std::string::npos || c.find("password") != std::string::npos ||
           (c.size() > 5 && c.compare(c.size() - 5, 5, "_hash") == 0);
}

// Both marks go to the PostgreSQL trigger as arguments and are written there instead of a secret's
// or a binary column's value.
constexpr const char* kSecretMark = "******";
constexpr const char* kBinaryMark = "<二进制数据>";

// One table as the SQLite triggers need it: every column in table order, the primary key columns
// in key order, and the columns whose declared type mentions blob.
struct TableShape {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> keys; // primary key in order; empty: the row id (SQLite only)
    std::set<std::string> binary;
};

// Doubles embedded double quotes, so the name a"b becomes "a""b" and can serve as an SQL
// identifier.
std::string quoteName(std::string_view n) {
    std::string out = "\"";
    for (char c : n) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Doubles embedded single quotes, so a'b becomes the SQL literal 'a''b'.
std::string quoteText(std::string_view n) {
    std::string out = "'";
    for (char c : n) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string jsonString(std::string_view s) {
    std::string out;
    appendJsonText(out, s);
    return out;
}

// ---- SQLite: triggers of the connection's own (temporary) schema -------------------------

std::vector<TableShape> sqliteTables(Database& db) {
    std::vector<TableShape> out;
    {
        // Tables that historyExcluded names are dropped here, so no trigger is ever built for
        // them.
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (st->step()) {
            std::string n = st->text(0);
            if (!historyExcluded(n)) out.push_back(TableShape{n, {}, {}, {}});
        }
    }
    for (auto& t : out) {
        std::vector<std::pair<int, std::string>> keys;
        auto st = db.prepare("SELECT name, type, pk FROM pragma_table_info(?)");
        st->args(t.name);
        while (st->step()) {
            std::string col = st->text(0);
            t.columns.push_back(col);
            // A declared type containing "blob" in any letter case marks the column binary; a blob
            // value stored in another column is caught by the function itself.
            if (lower(st->text(1)).find("blob") != std::string::npos) t.binary.insert(col);
            if (st->i64(2) > 0) keys.emplace_back(st->i32(2), col);
        }
        std::sort(keys.begin(), keys.end());
        for (auto& k : keys) t.keys.push_back(k.second);
    }
    return out;
}

std::string sqliteRecordId(const TableShape& t, const char* side) {
    // Without a declared key the row id serves. With keys (a, b) the id is a's text, then '|',
    // then b's text, and a NULL part counts as empty text.
    if (t.keys.empty()) return "CAST(" + std::string(side) + ".rowid AS TEXT)";
    std::string out;
    for (const auto& k : t.keys) {
        if (!out.empty()) out += " || '|' || ";
        out += "COALESCE(CAST(" + std::string(side) + "." + quoteName(k) + " AS TEXT), '')";
    }
    return out;
}

// The fields of the entry, built by the connection's virud_history_fields in one pass: an object,
// or NULL for an update that changed nothing. A call takes at most 127 arguments, so the fields of
// a wide table are asked for in parts and joined.
std::string sqliteFields(const TableShape& t, const std::string& kind) {
    const bool change = kind == "change";
    // Two of the 127 arguments go to kind and names, which leaves 125 for values. A change passes
    // old and new for each column, so 62 columns take 124 of them.
    const size_t perCall = change ? 62 : 125;
    // A 130-column table gives an add two calls, one for columns 0 to 124 and one for 125 to 129,
    // each with the kind "add+".
    const bool parts = t.columns.size() > perCall;
    std::vector<std::string> calls;
    for (size_t from = 0; from < t.columns.size(); from += perCall) {
        std::string names, values;
        for (size_t i = from; i < std::min(t.columns.size(), from + perCall); ++i) {
            const auto& c = t.columns[i];
            names += (t.binary.count(c) ? '#' : secretColumn(c) ? '*' : '=') + jsonString(c);
            if (kind != "add") values += ", old." + quoteName(c);
            if (kind != "delete") values += ", new." + quoteName(c);
        }
        calls.push_back("virud_history_fields(" + quoteText(parts ? kind + "+" : kind) + ", " + quoteText(names) + values + ")");
    }
    // With no columns, an add or delete still yields an empty object, and a change yields NULL, so
    // no entry is written.
    if (!parts) return calls.empty() ? (change ? "NULL" : "'{}'") : calls.front();
    std::string joined;
    for (const auto& c : calls) joined += (joined.empty() ? "" : " || ") + c;
    // Each part opens every piece with a comma, so substr(j, 2) drops the first one before the
    // braces go on. A change whose parts all return '' becomes NULL and is skipped.
    return change ? "(SELECT CASE WHEN j = '' THEN NULL ELSE '{' || substr(j, 2) || '}' END FROM (SELECT " + joined +
                        " AS j LIMIT 1))"
                  : "'{' || substr(" + joined + ", 2) || '}'";
}

// One trigger per kind of write. An update that changes nothing leaves no entry.
std::string sqliteTrigger(const TableShape& t, const std::string& kind) {
    const bool add = kind == "add", del = kind == "delete";
    const char* event = add ? "INSERT" : del ? "DELETE" : "UPDATE";
    // The trigger works only while virud_history(0) returns 0. Arguments 1 to 4 fill Chg_UserId,
    // Chg_UserName, Chg_Address and Chg_Time, in the order the column list names them.
    const std::string head =
        "CREATE TEMP TRIGGER " + quoteName("history_" + t.name + "_" + (add ? "add" : del ? "delete" : "change")) +
        " AFTER " + event + " ON main." + quoteName(t.name) +
        " WHEN virud_history(0) = 0 BEGIN INSERT INTO change_history(Chg_Table, Chg_RecordId, Chg_UserId, "
        "Chg_UserName, Chg_Address, Chg_Time, Chg_Kind, Chg_Fields) ";
    // A delete names the old row and the other kinds name the new one, so a change of key is filed
    // under the new key.
    const std::string who = quoteText(t.name) + ", " + sqliteRecordId(t, del ? "old" : "new") +
                            ", virud_history(1), virud_history(2), virud_history(3), virud_history(4), " +
                            quoteText(kind) + ", ";
    if (add || del) return head + "VALUES(" + who + sqliteFields(t, kind) + "); END";
    // The limit keeps the inner select apart, so that the fields are built once, then tested.
    return head + "SELECT " + who + "f FROM (SELECT " + sqliteFields(t, kind) + " AS f LIMIT 1) WHERE f IS NOT NULL; END";
}

void installSqlite(Database& db) {
    // Entries are sealed in the file itself, so that no connection, ours or a tool's, changes one.
    if (!db.scalarInt("SELECT 1 FROM sqlite_master WHERE type='trigger' AND name='change_history_sealed_update'"))
        db.exec("CREATE TRIGGER IF NOT EXISTS change_history_sealed_update BEFORE UPDATE ON change_history "
                "BEGIN SELECT RAISE(ABORT, 'history entries are never changed or deleted'); END;"
                "CREATE TRIGGER IF NOT EXISTS change_history_sealed_delete BEFORE DELETE ON change_history "
                "BEGIN SELECT RAISE(ABORT, 'history entries are never changed or deleted'); END;");
    // What this connection already has, by name: unchanged tables keep their triggers.
    std::map<std::string, std::string> have;
    {
        // The ESCAPE makes the underscore literal, so only names that begin with "history_" match,
        // not any name that begins with "history".
        auto st = db.prepare("SELECT name, sql FROM sqlite_temp_master WHERE type='trigger' AND name LIKE 'history^_%' ESCAPE '^'");
        while (st->step()) have[st->text(0)] = st->text(1);
    }
    std::string script;
    for (const auto& t : sqliteTables(db)) {
        for (const char* kind : {"add", "change", "delete"}) {
            const std::string name = "history_" + t.name + "_" + kind;
            const std::string sql = sqliteTrigger(t, kind);
            auto it = have.find(name);
            if (it != have.end()) {
                // The text kept in sqlite_temp_master is compared with the statement built now.
                // Any difference in columns, keys or flags means the trigger is dropped and
                // created again.
                const bool same = it->second == sql;
                // Erasing each match leaves in have only the triggers that no current table still
                // wants.
                have.erase(it);
                if (same) continue;
                script += "DROP TRIGGER temp." + quoteName(name) + ";\n";
            }
            script += sql + ";\n";
        }
    }
    // Tables that became bookkeeping (or were renamed away) keep no trigger.
    for (const auto& [name, sql] : have) script += "DROP TRIGGER IF EXISTS temp." + quoteName(name) + ";\n";
    // All drops and creates go to the connection as one script, and only when something differs.
    if (!script.empty()) db.exec(script);
}

// ---- PostgreSQL: one trigger function for every table --------------------------------------

constexpr const char* kPgFunctions = R"SQL(
CREATE OR REPLACE FUNCTION virud_history_row() RETURNS trigger LANGUAGE plpgsql AS $h$
DECLARE
  o jsonb; n jsonb; r jsonb; f jsonb; rid text;
  secret text[] := string_to_array(TG_ARGV[1], ',');
  bin text[] := string_to_array(TG_ARGV[2], ',');
  spelled jsonb := COALESCE(NULLIF(TG_ARGV[5], ''), '{}')::jsonb;
BEGIN
  IF COALESCE(current_setting('virud.history_quiet', true), '') = '1' THEN RETURN NULL; END IF;
  IF TG_OP <> 'INSERT' THEN o := to_jsonb(OLD); END IF;
  IF TG_OP <> 'DELETE' THEN n := to_jsonb(NEW); END IF;
  r := COALESCE(n, o);
  SELECT string_agg(COALESCE(r->>u.c, ''), '|' ORDER BY u.ord) INTO rid
    FROM unnest(string_to_array(TG_ARGV[0], ',')) WITH ORDINALITY AS u(c, ord);
  SELECT jsonb_object_agg(COALESCE(spelled->>e.k, e.k), jsonb_build_array(
           CASE WHEN o IS NULL OR o->e.k = 'null'::jsonb THEN 'null'::jsonb
                WHEN e.k = ANY(secret) THEN to_jsonb(TG_ARGV[3])
                WHEN e.k = ANY(bin) THEN to_jsonb(TG_ARGV[4]) ELSE o->e.k END,
           CASE WHEN n IS NULL OR n->e.k = 'null'::jsonb THEN 'null'::jsonb
                WHEN e.k = ANY(secret) THEN to_jsonb(TG_ARGV[3])
                WHEN e.k = ANY(bin) THEN to_jsonb(TG_ARGV[4]) ELSE n->e.k END)) INTO f
    FROM jsonb_object_keys(r) AS e(k)
   WHERE COALESCE(o->e.k, 'null'::jsonb) IS DISTINCT FROM COALESCE(n->e.k, 'null'::jsonb);
  IF f IS NULL THEN RETURN NULL; END IF;
  INSERT INTO change_history(chg_table, chg_recordid, chg_userid, chg_username, chg_address, chg_time, chg_kind, chg_fields)
  VALUES (TG_TABLE_NAME, COALESCE(rid, ''),
          COALESCE(NULLIF(current_setting('virud.history_user', true), '')::bigint, 0),
          COALESCE(current_setting('virud.history_name', true), ''),
          COALESCE(current_setting('virud.history_address', true), ''),
          to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'),
          CASE TG_OP WHEN 'INSERT' THEN 'add' WHEN 'UPDATE' THEN 'change' ELSE 'delete' END, f::text);
  RETURN NULL;
END $h$;
CREATE OR REPLACE FUNCTION virud_history_sealed() RETURNS trigger LANGUAGE plpgsql AS $h$
BEGIN
  RAISE EXCEPTION 'history entries are never changed or deleted';
END $h$;
DO $h$
BEGIN
  -- Other servers on the database write meanwhile: the table is locked only when a seal is missing.
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'change_history'::regclass AND tgname = 'virud_history_sealed') THEN
    CREATE TRIGGER virud_history_sealed BEFORE UPDATE OR DELETE ON change_history
      FOR EACH ROW EXECUTE FUNCTION virud_history_sealed();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'change_history'::regclass AND tgname = 'virud_history_sealed_all') THEN
    CREATE TRIGGER virud_history_sealed_all BEFORE TRUNCATE ON change_history
      FOR EACH STATEMENT EXECUTE FUNCTION virud_history_sealed();
  END IF;
END $h$;
)SQL";

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}

void installPostgres(Database& db) {
    // Both functions and the seals are sent on every call. CREATE OR REPLACE and the IF NOT EXISTS
    // checks keep a repeat run from adding a second seal.
    execNative(db, kPgFunctions);
    std::vector<std::string> tables;
    {
        // Only ordinary tables of the current schema are considered.
        auto st = db.prepare("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                             "WHERE s.nspname = current_schema() AND c.relkind = 'r' ORDER BY c.relname");
        while (st->step()) tables.push_back(st->text(0));
    }
    std::string script;
    for (const auto& table : tables) {
        if (historyExcluded(table)) continue;
        std::vector<std::string> keys, secret, binary;
        // The columns' names as the schema spells them, given to the trigger so that a write
        // does not look each one up.
        std::string spelled;
        {
            // Key columns come in the order of the primary key's index, not in the order of the
            // table's columns.
            auto st = db.prepare("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                 "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(?) AND i.indisprimary "
                                 "ORDER BY array_position(i.indkey, a.attnum)");
            st->args(table);
            while (st->step()) keys.push_back(st->text(0));
        }
        {
            // A column is either binary or secret, never both, because the binary test comes
            // first.
            auto st = db.prepare("SELECT attname, CASE WHEN atttypid = 17 THEN 1 ELSE 0 END FROM pg_attribute "
                                 "WHERE attrelid = to_regclass(?) AND attnum > 0 AND NOT attisdropped ORDER BY attnum");
            st->args(table);
            while (st->step()) {
                const std::string col = st->text(0);
                if (st->i64(1)) binary.push_back(col);
                else if (secretColumn(col)) secret.push_back(col);
            }
        }
        {
            // Lists only the columns whose stored spelling differs from the schema's name, for
            // example {"username":"UserName"}. The trigger renames to_jsonb's keys through this
            // map.
            auto st = db.prepare("SELECT s.low, s.orig FROM virud_spellings s JOIN pg_attribute a ON a.attname = s.low "
                                 "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                                 "AND s.orig <> s.low ORDER BY s.low");
            st->args(table);
            while (st->step())
                spelled += (spelled.empty() ? "{" : ",") + jsonString(st->text(0)) + ":" + jsonString(st->text(1));
            if (!spelled.empty()) spelled += "}";
        }
        // virud_history_row reads these by position: 0 the keys, 1 the secret columns, 2 the
        // binary columns, 3 and 4 the two marks, 5 the spellings. The lists are joined with
        // commas, so this order must match the function.
        const std::vector<std::string> args = {joined(keys), joined(secret), joined(binary), kSecretMark, kBinaryMark,
                                               spelled};
        std::string want;
        for (const auto& a : args) want += a + '\n';
        // pg_trigger keeps the arguments as bytes, each ended by a zero byte. Turning every zero
        // into a newline makes them comparable with want, where each argument is likewise followed
        // by '\n'.
        auto have = db.scalarText("SELECT replace(encode(tgargs, 'escape'), '\\000', chr(10)) FROM pg_trigger "
                                  "WHERE tgrelid = to_regclass(?) AND tgname = 'virud_history'",
                                  table);
        // have is empty when the table has no such trigger yet, and a trigger that already carries
        // the same arguments is left alone.
        if (have && *have == want) continue;
        std::string call;
        for (const auto& a : args) call += (call.empty() ? "" : ", ") + quoteText(a);
        // A changed table loses its old trigger before the new one is created under the same name.
        script += "DROP TRIGGER IF EXISTS virud_history ON " + quoteName(table) + ";\n";
        script += "CREATE TRIGGER virud_history AFTER INSERT OR UPDATE OR DELETE ON " + quoteName(table) +
                  " FOR EACH ROW EXECUTE FUNCTION virud_history_row(" + call + ");\n";
    }
    if (!script.empty()) execNative(db, script);
}

// A connection's current writer together with the hooks its backend registered for it.
struct Registered {
    HistoryContext ctx;
    HistoryHooks hooks;
};

// Connections by address. A connection is used by one thread at a time; the lock guards the map
// against connections opened and closed on other threads.
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
std::map<const Database*, Registered>& registry() {
    static std::map<const Database*, Registered> r;
    return r;
}
// The pointer is used after the lock is released. It stays valid only until
// unregisterHistoryConnection erases that entry.
Registered* find(const Database* db) {
    std::lock_guard l(registryLock());
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : &it->second;
}

// Backends that register a native hook run the text themselves; otherwise it goes through the
// portable exec.
void execNative(Database& db, std::string_view sql) {
    Registered* r = find(&db);
    if (r && r->hooks.native) r->hooks.native(sql);
    else db.exec(sql);
}

} // namespace

void appendJsonText(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

const HistoryContext* registerHistoryConnection(const Database* db, HistoryHooks hooks) {
    std::lock_guard l(registryLock());
    // A second registration of the same address replaces its writer and hooks. std::map keeps the
    // node in place, so the returned pointer holds until the entry is erased.
    auto& r = registry()[db];
    r = Registered{HistoryContext{}, std::move(hooks)};
    return &r.ctx;
}

void unregisterHistoryConnection(const Database* db) {
    std::lock_guard l(registryLock());
    registry().erase(db);
}

void setHistoryContext(Database& db, const HistoryContext& ctx) {
    Registered* r = find(&db);
    if (!r) return;
    // The hook runs before the stored copy changes, so a throwing hook leaves the old writer
    // recorded. An unregistered connection is ignored.
    if (r->hooks.apply) r->hooks.apply(ctx);
    r->ctx = ctx;
}

HistoryContext historyContext(Database& db) {
    Registered* r = find(&db);
    // An unregistered connection reports the default writer, user 0.
    return r ? r->ctx : HistoryContext{};
}

bool historyExcluded(std::string_view table) {
    const std::string t = lower(table);
    static const std::set<std::string> bookkeeping = {
        "change_history",  // the history itself
        "schema_version",  // migrations applied
        "login_failures",  // the login guard's counts
        "server_settings", // seed marker and counters
        "record_audits",   // audits leave their own entry on the audited record
        "code_marks",      // the highest numbers handed out
    };
    // Names are compared lowered, so "Change_History" is excluded as well.
    if (bookkeeping.count(t)) return true;
    // The PostgreSQL backend's own tables (spellings, key sequences).
    return t.rfind("virud_", 0) == 0 || t.rfind("sqlite_", 0) == 0;
}

void installHistory(Database& db) {
    const bool pg = db.backend() == "postgres";
    const bool exists = pg ? db.scalarInt("SELECT 1 FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                                          "WHERE s.nspname = current_schema() AND c.relname = 'change_history'")
                                 .has_value()
                           : db.scalarInt("SELECT 1 FROM sqlite_master WHERE type='table' AND name='change_history'").has_value();
    // Without the history table there is nothing to write into, so no trigger is installed.
    if (!exists) return;
    if (pg) installPostgres(db);
    else installSqlite(db);
}

void removeHistoryTriggers(Database& db) {
    // PostgreSQL's triggers stay in place, and this backend has nothing to take away.
    if (db.backend() == "postgres") return;
    std::vector<std::string> names;
    {
        auto st = db.prepare("SELECT name FROM sqlite_temp_master WHERE type='trigger' AND name LIKE 'history^_%' ESCAPE '^'");
        while (st->step()) names.push_back(st->text(0));
    }
    std::string script;
    for (const auto& n : names) script += "DROP TRIGGER IF EXISTS temp." + quoteName(n) + ";\n";
    if (!script.empty()) db.exec(script);
}

void recordHistory(Database& db, std::string_view table, std::string_view recordId, std::string_view kind,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
    // Every value goes in as a new value with null as the old one, so ("Status", "done") gives
    // {"Status":[null,"done"]}.
    std::string json = "{";
    for (const auto& [name, value] : fields) {
        if (json.size() > 1) json += ',';
        json += jsonString(name) + ":[null," + jsonString(value) + "]";
    }
    json += "}";
    // The quiet flag is not consulted here, so this entry is written even on a quiet connection.
    const HistoryContext who = historyContext(db);
    db.run("INSERT INTO change_history(Chg_Table, Chg_RecordId, Chg_UserId, Chg_UserName, Chg_Address, Chg_Time, "
           "Chg_Kind, Chg_Fields) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
           std::string(table), std::string(recordId), who.userId, who.userName, who.address, localTimeText(),
           std::string(kind), json);
}

} // namespace store
