#include "server/store/migrate.h"

namespace store {

int migrate(Database& db) {
    db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    int current = static_cast<int>(db.scalarInt("SELECT COALESCE(MAX(version),0) FROM schema_version").value_or(0));
    int ran = 0;
    for (const auto& m : migrations()) {
        if (m.number <= current) continue;
        Transaction t(db);
        db.exec(m.sql);
        db.run("INSERT INTO schema_version(version, name) VALUES(?, ?)", m.number, m.name);
        t.commit();
        ++ran;
    }
    return ran;
}

} // namespace store
