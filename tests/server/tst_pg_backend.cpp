// The PostgreSQL backend read and written through the database interface, as the handlers use
// it. Needs VIRUD_TEST_POSTGRES (scripts/test sets it); skipped without.
#include <gtest/gtest.h>

#include "server/store/database.h"
#include "server/store/migrate.h"
#include "support/server_process.h"

namespace {

// Each test gets its own PostgreSQL database, created in SetUp and dropped in TearDown. The test
// is skipped when no server connection is configured.
class PgBackend : public testing::Test {
protected:
    void SetUp() override {
        const char* base = testing_support::testPostgres();
        if (!base) GTEST_SKIP() << "VIRUD_TEST_POSTGRES is not set";
        base_ = base;
        // The process id in the name keeps concurrent test processes from sharing a database.
        name_ = "virud_backend_" + std::to_string(getpid());
        ASSERT_TRUE(testing_support::psql(base_, "CREATE DATABASE " + name_));
        conninfo_ = base_ + " dbname=" + name_;
        db = store::openPostgres(conninfo_);
        // The schema lock is held only around the migration and released before any test statement
        // runs.
        db->holdSchemaLock(true);
        // The migration is written with SQLite-style types such as INTEGER PRIMARY KEY, BLOB and
        // DEFAULT CURRENT_TIMESTAMP. The tests check the backend treats them as SQLite does.
        store::migrate(*db, {{1, "t", "CREATE TABLE items (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, "
                                     "Weight REAL, Photo BLOB, At TEXT DEFAULT CURRENT_TIMESTAMP);"}});
        db->holdSchemaLock(false);
    }
    void TearDown() override {
        // The connection is closed before the drop. name_ stays empty when SetUp skipped, so
        // nothing is dropped then.
        db.reset();
        if (!name_.empty()) testing_support::psql(base_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    std::string base_, name_, conninfo_;
    std::unique_ptr<store::Database> db;
};

TEST_F(PgBackend, KeysAreAssignedAsSQLiteAssignsThem) {
    db->run("INSERT INTO items(Name) VALUES(?)", "a");
    EXPECT_EQ(db->lastInsertId(), 1);
    // An explicit key moves the numbering past it, so the next one never collides.
    db->run("INSERT INTO items(Id, Name) VALUES(?, ?)", 10, "b");
    EXPECT_EQ(db->lastInsertId(), 10);
    // A NULL key takes the next number after the explicit 10, which is 11.
    db->run("INSERT INTO items(Id, Name) VALUES(NULL, ?)", "c");
    EXPECT_EQ(db->lastInsertId(), 11);
    // The duplicate unique name is ignored, so 0 rows are affected.
    EXPECT_EQ(db->run("INSERT OR IGNORE INTO items(Name) VALUES(?)", "c"), 0);
    // run returns the affected row count, and ids 10 and 11 match. Neither the update nor the
    // ignored insert changes lastInsertId.
    EXPECT_EQ(db->run("UPDATE items SET Weight = ? WHERE Id > ?", 2.5, 1), 2);
    EXPECT_EQ(db->lastInsertId(), 11);
}

TEST_F(PgBackend, ValuesReadAsOnSQLite) {
    // Ten bytes including a NUL, a quote and a backslash. The explicit length keeps the NUL, and
    // the bytes must come back unchanged.
    const std::string photo("\x89PNG\0\x01\xff'\\x", 10);
    db->run("INSERT INTO items(Name, Weight, Photo) VALUES(?, ?, CAST(? AS BLOB))", "x", 3.0, photo);
    auto st = db->prepare("SELECT Name, Weight, Photo, Weight > 1, AVG(Weight), SUM(Id), At FROM items GROUP BY Name, Weight, Photo, At");
    ASSERT_EQ(st->columns(), 7); // known before the first step, as on SQLite
    EXPECT_EQ(st->columnName(0), "Name");
    ASSERT_TRUE(st->step());
    // A REAL holding 3 reads as "3.0", and a comparison reads as 1 both as an integer and as text.
    EXPECT_EQ(st->text(1), "3.0");
    EXPECT_EQ(st->text(2), photo);
    EXPECT_EQ(st->i64(3), 1);
    EXPECT_EQ(st->text(3), "1");
    EXPECT_EQ(st->text(4), "3.0");
    EXPECT_EQ(st->text(5), "1");
    EXPECT_EQ(st->text(6).size(), 19u) << st->text(6); // YYYY-MM-DD HH:MM:SS
    EXPECT_FALSE(st->step());
    // A parameter whose type only its place tells.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM items WHERE ? IS NULL OR Name = ?", nullptr, "x"), 1);
    // SQLite date and strftime calls must give SQLite's answers on this backend.
    EXPECT_EQ(db->scalarText("SELECT date('2024-01-31', '+1 day')"), "2024-02-01");
    EXPECT_EQ(db->scalarText("SELECT strftime('%Y/%m', '2024-03-05 10:00')"), "2024/03");
}

TEST_F(PgBackend, ErrorsLeaveTheTransactionUsable) {
    {
        store::Transaction t(*db);
        db->run("INSERT INTO items(Name) VALUES('keep')");
        // A statement PostgreSQL cannot type on the first try must not spoil the transaction.
        EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM items WHERE substr(Name, ?, 1) = 'k'", 1), 1);
        t.commit();
    }
    {
        // This block never commits. The duplicate 'keep' throws, and leaving scope rolls back
        // 'gone', so only one row remains and no transaction is left open.
        store::Transaction t(*db);
        db->run("INSERT INTO items(Name) VALUES('gone')");
        EXPECT_THROW(db->run("INSERT INTO items(Name) VALUES('keep')"), store::DbError);
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM items"), 1);
}

// Hides one table, items, by name from guarded statements.
struct Hide : store::Database::ReadGuard {
    bool hidden(std::string_view t) const override { return t == "items"; }
};

TEST_F(PgBackend, GuardedTextsOnlyRead) {
    db->exec("CREATE TABLE open_data (v INTEGER); INSERT INTO open_data VALUES (1);");
    Hide hide;
    ASSERT_TRUE(db->setReadGuard(&hide));
    EXPECT_EQ(db->prepare("SELECT v FROM open_data")->columns(), 1);
    // Each text reads the hidden table directly or in a subquery, reads a system catalog, writes,
    // or calls a server file, sequence or query function. Every one must throw by its first step.
    for (const char* bad : {"SELECT Name FROM items", "SELECT * FROM (SELECT Name FROM items) s",
                            "SELECT rolpassword FROM pg_authid", "DELETE FROM open_data",
                            "SELECT pg_read_file('/etc/passwd')", "SELECT setval('items_virud_seq', 1)",
                            "SELECT query_to_xml('select * from items', true, true, '')"})
        EXPECT_THROW(db->prepare(bad)->step(), store::DbError) << bad;
    // With the guard removed, reads and writes work again.
    db->setReadGuard(nullptr);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM open_data"), 1);
    db->run("INSERT INTO open_data VALUES(2)");
}

} // namespace
