#include "server/store/migrate.h"

#include <algorithm>
#include <cctype>

#include "server/store/history.h"

namespace store {
namespace {

// The marker a migration carries when its work is the rebuild below rather than its text.
constexpr std::string_view kRebuildKeys = "-- rebuild: keys never reused";

std::string upperAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Where "PRIMARY KEY" ends in the definition of column `col`, or npos when the key is not
// declared on the column itself.
size_t keyClauseEnd(const std::string& createSql, const std::string& col) {
    const std::string up = upperAscii(createSql);
    const std::string name = upperAscii(col);
    for (size_t at = up.find(name); at != std::string::npos; at = up.find(name, at + 1)) {
        const bool startsWord = at > 0 && (up[at - 1] == '(' || up[at - 1] == ',' || std::isspace(static_cast<unsigned char>(up[at - 1])) ||
                                           up[at - 1] == '"');
        const size_t after = at + name.size();
        const bool endsWord = after < up.size() && !std::isalnum(static_cast<unsigned char>(up[after])) && up[after] != '_';
        if (!startsWord || !endsWord) continue;
        const size_t stop = up.find_first_of(",)", at);
        const size_t key = up.find("PRIMARY KEY", at);
        if (key == std::string::npos || (stop != std::string::npos && key > stop)) continue;
        return key + 11;
    }
    return std::string::npos;
}

// SQLite hands a deleted row's key to the next insert unless the key is AUTOINCREMENT. Each
// table keyed by a database-assigned integer of its own is copied into a new definition that
// says so; keys given by another table (a one-to-one child) are left as they are. The table's
// indexes and triggers are put back as they were, whoever made them.
void rebuildKeysNeverReused(Database& db) {
    struct Target {
        std::string table, sql;
        size_t insertAt;
    };
    std::vector<Target> targets;
    auto brokenReferences = [&db] {
        int64_t n = 0;
        for (auto st = db.prepare("PRAGMA foreign_key_check"); st->step();) ++n;
        return n;
    };
    const int64_t brokenBefore = brokenReferences();
    {
        auto st = db.prepare("SELECT name, sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        std::vector<std::pair<std::string, std::string>> tables;
        while (st->step()) tables.emplace_back(st->text(0), st->text(1));
        for (const auto& [table, sql] : tables) {
            const std::string up = upperAscii(sql);
            if (up.find("AUTOINCREMENT") != std::string::npos || up.find("WITHOUT ROWID") != std::string::npos) continue;
            auto info = db.prepare("SELECT name, type, pk FROM pragma_table_info(?) WHERE pk > 0");
            info->args(table);
            std::vector<std::pair<std::string, std::string>> keys;
            while (info->step()) keys.emplace_back(info->text(0), upperAscii(info->text(1)));
            if (keys.size() != 1 || keys[0].second != "INTEGER") continue;
            if (db.scalarInt("SELECT 1 FROM pragma_foreign_key_list(?) WHERE \"from\" = ?", table, keys[0].first)) continue;
            const size_t at = keyClauseEnd(sql, keys[0].first);
            if (at == std::string::npos) continue;
            targets.push_back({table, sql, at});
        }
    }
    // Other tables' references and views name the table, not its storage: with the legacy rename
    // they are left alone and find the rebuilt table under the same name.
    db.exec("PRAGMA legacy_alter_table=ON");
    for (const auto& t : targets) {
        std::vector<std::string> extras;
        {
            auto st = db.prepare("SELECT sql FROM sqlite_master WHERE tbl_name=? AND type IN ('index','trigger') "
                                 "AND sql IS NOT NULL ORDER BY type, name");
            st->args(t.table);
            while (st->step()) extras.push_back(st->text(0));
        }
        const std::string fresh = t.table + "__keys";
        std::string sql = t.sql.substr(0, t.insertAt) + " AUTOINCREMENT" + t.sql.substr(t.insertAt);
        sql = "CREATE TABLE " + quoted(fresh) + " " + sql.substr(sql.find('('));
        db.exec(sql);
        db.exec("INSERT INTO " + quoted(fresh) + " SELECT * FROM " + quoted(t.table));
        db.exec("DROP TABLE " + quoted(t.table));
        db.exec("ALTER TABLE " + quoted(fresh) + " RENAME TO " + quoted(t.table));
        for (const auto& e : extras) db.exec(e);
    }
    db.exec("PRAGMA legacy_alter_table=OFF");
    if (brokenReferences() > brokenBefore) throw DbError("rebuilding the keys broke a reference between tables");
}

} // namespace

int migrate(Database& db) { return migrate(db, migrations()); }

int migrate(Database& db, const std::vector<Migration>& list) {
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    int ran = 0;
    {
        // What migrations move between tables is the schema's own doing, not anybody's change.
        QuietHistory quiet(db);
        bool pending = false;
        for (const auto& m : list) pending = pending || !db.scalarInt("SELECT 1 FROM schema_version WHERE version = ?", m.number);
        if (pending) removeHistoryTriggers(db);
        // Each migration is looked up by its own number rather than compared with the highest one
        // applied: branches that land in another order than their numbers still reach every database.
        for (const auto& m : list) {
            if (db.scalarInt("SELECT 1 FROM schema_version WHERE version = ?", m.number)) continue;
            const bool rebuild = std::string_view(m.sql).find(kRebuildKeys) != std::string_view::npos && db.backend() == "sqlite";
            // Dropping a table with foreign keys on would cascade into its children; SQLite only
            // lets them be switched off outside a transaction. The rebuild checks them itself.
            if (rebuild) db.exec("PRAGMA foreign_keys=OFF");
            struct KeysBackOn {
                Database& db;
                bool on;
                ~KeysBackOn() {
                    if (on) try {
                            db.exec("PRAGMA foreign_keys=ON");
                        } catch (...) {
                        }
                }
            } keysBackOn{db, rebuild};
            Transaction t(db);
            db.exec(m.sql);
            if (rebuild) rebuildKeysNeverReused(db);
            db.schemaChanged();
            db.run("INSERT INTO schema_version(version, name) VALUES(?, ?)", m.number, m.name);
            t.commit();
            ++ran;
        }
    }
    // New tables get their history triggers, and tables whose columns changed get theirs again.
    installHistory(db);
    return ran;
}

} // namespace store
