#include "server/store/migrate.h"

#include "server/store/history.h"

namespace store {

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
            Transaction t(db);
            db.exec(m.sql);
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
