// The SQLite texts the handlers write, as PostgreSQL receives them.
#include <gtest/gtest.h>

#include "server/store/pg_dialect.h"

using store::pg::translate;
using store::pg::translateScript;

namespace {

// One table-driven case: the case's name becomes the test's name, and each SQLite text is compared
// with the PostgreSQL text expected for it.
struct Case {
    const char* name;
    const char* sqlite;
    const char* postgres;
};

// Each entry is translated on its own, with no key lookup. Placeholders are numbered in the order
// they appear, skipping any '?' inside a string literal or comment. In the first entry, the '?' in
// 'c=?' is skipped, so d's placeholder becomes $2, not $3.
const Case kCases[] = {
    {"placeholders numbered, quoted ones left alone", "SELECT a FROM t WHERE b=? AND c='?' AND d=?",
     "SELECT a FROM t WHERE b=$1 AND c='?' AND d=$2"},
    {"ifnull", "SELECT IFNULL(x, 0) FROM t", "SELECT COALESCE(x, 0) FROM t"},
    {"ifnull as a column name stays", "SELECT ifnull FROM t", "SELECT ifnull FROM t"},
    {"scalar max and min, aggregates kept", "SELECT MAX(a, b), min(c,(d)), MAX(e) FROM t",
     "SELECT GREATEST(a, b), LEAST(c,(d)), MAX(e) FROM t"},
    {"insert or ignore", "INSERT OR IGNORE INTO t(a) VALUES(?);", "INSERT INTO t(a) VALUES($1) ON CONFLICT DO NOTHING"},
    {"like is case-blind as on SQLite", "SELECT 1 FROM t WHERE a NOT LIKE ?", "SELECT 1 FROM t WHERE a NOT ILIKE $1"},
    {"== and null-safe IS", "SELECT 1 FROM t WHERE a == b AND c IS ? AND d IS NOT e AND f IS NOT NULL AND g IS NULL",
     "SELECT 1 FROM t WHERE a = b AND c IS NOT DISTINCT FROM $1 AND d IS DISTINCT FROM e AND f IS NOT NULL AND g IS NULL"},
    {"timestamp in UTC text", "UPDATE t SET at=CURRENT_TIMESTAMP",
     "UPDATE t SET at=to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"},
    {"quoted names fold like unquoted ones", "SELECT \"EmpId\" FROM t", "SELECT \"empid\" FROM t"},
    {"words inside strings and comments untouched", "SELECT 'IFNULL(x) LIKE INTEGER' -- IFNULL ?\nFROM t",
     "SELECT 'IFNULL(x) LIKE INTEGER' -- IFNULL ?\nFROM t"},
    {"doubled quote inside a string", "SELECT 'it''s ?', ? FROM t", "SELECT 'it''s ?', $1 FROM t"},
    {"no limit", "SELECT a FROM t LIMIT -1 OFFSET ?", "SELECT a FROM t LIMIT ALL OFFSET $1"},
    {"types in casts", "SELECT CAST(a AS INTEGER), CAST(b AS REAL) FROM t",
     "SELECT CAST(a AS BIGINT), CAST(b AS DOUBLE PRECISION) FROM t"},
    {"upsert passes through", "INSERT INTO t(a,b) VALUES(?,?) ON CONFLICT(a) DO UPDATE SET b=excluded.b",
     "INSERT INTO t(a,b) VALUES($1,$2) ON CONFLICT(a) DO UPDATE SET b=excluded.b"},
    {"subqueries in FROM get a name", "SELECT COUNT(*) FROM (SELECT a FROM t WHERE b IN (SELECT c FROM u)) WHERE 1",
     "SELECT COUNT(*) FROM (SELECT a FROM t WHERE b IN (SELECT c FROM u)) AS virud_sub1 WHERE 1"},
    {"a named subquery keeps its name", "SELECT * FROM (SELECT a FROM t) AS src LIMIT 0",
     "SELECT * FROM (SELECT a FROM t) AS src LIMIT 0"},
    {"replace() the function is not REPLACE INTO", "SELECT replace(a, 'x', 'y') FROM t",
     "SELECT replace(a, 'x', 'y') FROM t"},
};

class Translation : public testing::TestWithParam<Case> {};

// Only the translated text is compared; parameter counts and blob markers are checked in the
// separate tests below.
TEST_P(Translation, ReadsAsPostgres) { EXPECT_EQ(translate(GetParam().sqlite).sql, GetParam().postgres); }

// gtest parameter names may hold only letters, digits and underscores, so every other byte becomes
// '_'. For example, "ifnull as a column name stays" becomes ifnull_as_a_column_name_stays.
INSTANTIATE_TEST_SUITE_P(Dialect, Translation, testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    // The cast to unsigned char keeps bytes above 127 out of the negative range, which
    // std::isalnum does not accept.
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// params counts all three placeholders. blobParams lists only the one wrapped in CAST(? AS BLOB),
// the second, as index 1, so the list is zero-based. insertTable is the INSERT's target table.
TEST(Dialect, BlobParametersAreMarked) {
    auto t = translate("INSERT INTO p(id, photo, at) VALUES(?, CAST(? AS BLOB), ?)");
    EXPECT_EQ(t.sql, "INSERT INTO p(id, photo, at) VALUES($1, CAST($2 AS BYTEA), $3)");
    EXPECT_EQ(t.params, 3);
    EXPECT_EQ(t.blobParams, std::vector<int>{1});
    EXPECT_EQ(t.insertTable, "p");
}

// The lambda gives the conflict key columns for a table, and nothing for any other. A replace
// becomes ON CONFLICT on those keys, updating each other listed column from EXCLUDED.
TEST(Dialect, ReplaceIntoUpdatesOnTheKey) {
    auto keys = [](const std::string& table) {
        return table == "settings" ? std::vector<std::string>{"name"} : std::vector<std::string>{};
    };
    EXPECT_EQ(translate("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)", keys).sql,
              "INSERT INTO settings(name, value) VALUES($1, $2) ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value");
    // The lookup only knows "settings", so the table name must be folded before it is looked up.
    // The key is the only column, so nothing is left to update and DO NOTHING is written.
    EXPECT_EQ(translate("REPLACE INTO Settings(Name) VALUES(?)", keys).sql,
              "INSERT INTO Settings(Name) VALUES($1) ON CONFLICT (name) DO NOTHING");
    // Without a key to replace on, nothing runs rather than something else.
    EXPECT_THROW(translate("INSERT OR REPLACE INTO other(a) VALUES(1)", keys), store::DbError);
    // Conflict clauses other than IGNORE and REPLACE are refused in the same way.
    EXPECT_THROW(translate("INSERT OR ROLLBACK INTO other(a) VALUES(1)", keys), store::DbError);
}

TEST(Dialect, SpellingsOfNamesAreKept) {
    auto t = translate("SELECT e.EmpName, Pai_D1 FROM employees e");
    // Each entry of spellings pairs a folded name with the spelling written in the text; the alias
    // prefix "e." is not part of the name.
    std::map<std::string, std::string> m(t.spellings.begin(), t.spellings.end());
    EXPECT_EQ(m["empname"], "EmpName");
    EXPECT_EQ(m["pai_d1"], "Pai_D1");
}

TEST(Dialect, ScriptsDropWhatPostgresDoesNotNeed) {
    auto s = translateScript("PRAGMA foreign_keys=ON; CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "photo BLOB, w REAL, at TEXT DEFAULT CURRENT_TIMESTAMP) WITHOUT ROWID;\n-- done\n");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].sql, " CREATE TABLE t (id BIGINT PRIMARY KEY , photo BYTEA, w DOUBLE PRECISION, at TEXT DEFAULT "
                    "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')) ");
    EXPECT_EQ(translateScript("BEGIN IMMEDIATE").at(0).sql, "BEGIN");
    // A script statement with a placeholder is refused, not translated.
    EXPECT_THROW(translateScript("DELETE FROM t WHERE a=?"), store::DbError);
}

// A second statement after a semicolon is refused, while a trailing semicolon followed only by
// spaces is accepted.
TEST(Dialect, OneStatementOnly) {
    EXPECT_THROW(translate("SELECT 1; DELETE FROM users"), store::DbError);
    EXPECT_NO_THROW(translate("SELECT 1;  "));
}

} // namespace
