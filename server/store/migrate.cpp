#include "server/store/migrate.h"

namespace store {

int migrate(Database& db) { return migrate(db, migrations()); }

int migrate(Database& db, const std::vector<Migration>& list) {
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    // Each migration is looked up by its own number rather than compared with the highest one
    // applied: branches that land in another order than their numbers still reach every database.
    int ran = 0;
    for (const auto& m : list) {
        if (db.scalarInt("SELECT 1 FROM schema_version WHERE version = ?", m.number)) continue;
        Transaction t(db);
        db.exec(m.sql);
        db.schemaChanged();
        db.run("INSERT INTO schema_version(version, name) VALUES(?, ?)", m.number, m.name);
        t.commit();
        ++ran;
    }
    return ran;
}

} // namespace store
