#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/store/codes.h"
#include "server/store/migrate.h"
#include "server/store/password.h"
#include "server/store/seed.h"
#include "support/scratch_db.h"

namespace {
struct TempDb : ::testing::Test {
    std::string path;
    void SetUp() override {
        char tmpl[] = "/tmp/virud-store-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        path = std::string(tmpl) + "/t.db";
        setenv("VIRUD_ADMIN_PASSWORD", "s3cret-admin", 1);
    }
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
};
} // namespace

TEST_F(TempDb, MigrationsRunOnceAndSeedIsIdempotent) {
    auto db = store::openSqlite(path);
    EXPECT_EQ(store::migrate(*db), static_cast<int>(store::migrations().size()));
    EXPECT_EQ(store::migrate(*db), 0);
    store::seedDatabase(*db, "none");
    store::seedDatabase(*db, "none");
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM users"), 1);
    auto hash = db->scalarText("SELECT pwd_hash FROM users WHERE name='admin'");
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->find("s3cret-admin"), std::string::npos);
    EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(store::verifyPassword(*hash, "s3cret-admin"));
    EXPECT_FALSE(store::verifyPassword(*hash, "s3cret-admiN"));
}

TEST_F(TempDb, AMigrationLandingBelowAppliedOnesStillRuns) {
    auto db = store::openSqlite(path);
    // Work numbered lower can be merged after higher-numbered work already reached a database.
    const std::vector<store::Migration> before = {{1, "001_a.sql", "CREATE TABLE a(x)"},
                                                  {3, "003_c.sql", "CREATE TABLE c(x)"}};
    EXPECT_EQ(store::migrate(*db, before), 2);
    const std::vector<store::Migration> after = {before[0], {2, "002_b.sql", "CREATE TABLE b(x)"}, before[1]};
    EXPECT_EQ(store::migrate(*db, after), 1);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE name='b'"), 1);
    EXPECT_EQ(store::migrate(*db, after), 0);
}

TEST_F(TempDb, DemoSeedBuildsTheOrganization) {
    auto db = store::openSqlite(path);
    store::migrate(*db);
    store::seedDatabase(*db, "demo");
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM users"), 3);
    EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM departments WHERE Dep_ParentId=0").value_or(0), 1);
    // Every department below the top names its top-level unit.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments d WHERE d.Dep_ParentId<>0 AND NOT EXISTS "
                            "(SELECT 1 FROM departments t WHERE t.Dep_Id=d.Dep_TopId AND t.Dep_ParentId=0)"),
              0);
}

namespace {
int64_t insertDepartment(store::Database& db, const char* name) {
    db.run("INSERT INTO departments(Dep_Name) VALUES(?)", name);
    return db.lastInsertId();
}
int64_t insertEmployee(store::Database& db, const char* jobnum, int64_t dep) {
    db.run("INSERT INTO employees(Jobnum, EmpName, Dep_Id) VALUES(?, ?, ?)", jobnum, "测试", dep);
    return db.lastInsertId();
}
} // namespace

// A client still showing a deleted row acts on its id: that id must never name a new record.
TEST(RecordKeys, ADeletedRecordsIdIsNeverHandedOutAgain) {
    testing_support::ScratchDb scratch("keys");
    ASSERT_TRUE(scratch.ok());
    auto db = scratch.open();
    db->holdSchemaLock(true);
    store::migrate(*db);
    db->holdSchemaLock(false);
    const int64_t dep = insertDepartment(*db, "一部");
    const int64_t first = insertEmployee(*db, "K1", dep);
    const int64_t last = insertEmployee(*db, "K2", dep);
    db->run("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type) VALUES(?, '2026-01-05', '辞职')", last);
    const int64_t leave = db->lastInsertId();
    // The highest ids go, which is where max()+1 numbering would reuse them.
    db->run("DELETE FROM leave_applies WHERE Lea_Id=?", leave);
    db->run("DELETE FROM employees WHERE EmpId=?", last);
    const int64_t next = insertEmployee(*db, "K3", dep);
    EXPECT_GT(next, last);
    EXPECT_GT(first, 0);
    db->run("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type) VALUES(?, '2026-01-06', '辞职')", next);
    EXPECT_GT(db->lastInsertId(), leave);
    // A new connection, as after a restart, keeps counting from where the old one was.
    db.reset();
    auto again = scratch.open();
    again->run("DELETE FROM leave_applies WHERE EmpId=?", next);
    again->run("DELETE FROM employees WHERE EmpId=?", next);
    EXPECT_GT(insertEmployee(*again, "K4", dep), next);
}

// Numbers that live in a bounded space (a shift's stands in every day of a schedule) were
// max()+1: deleting the newest and adding another gave the deleted one's number to the new one.
// They now go on upwards, and only once the space is used up is the lowest free number reused.
TEST(RecordKeys, BoundedNumbersGoOnUpwardsAndReuseOnlyWhenFull) {
    testing_support::ScratchDb scratch("codes");
    ASSERT_TRUE(scratch.ok());
    auto db = scratch.open();
    db->holdSchemaLock(true);
    store::migrate(*db);
    db->holdSchemaLock(false);
    auto add = [&](int64_t first, int64_t last) -> int64_t {
        store::Transaction t(*db);
        auto id = store::nextCode(*db, "dorm_buildings", "Dob_Id", first, last);
        if (!id) return -1;
        db->run("INSERT INTO dorm_buildings(Dob_Id, Dob_Name) VALUES(?, ?)", *id, "楼" + std::to_string(*id));
        t.commit();
        return *id;
    };
    auto drop = [&](int64_t id) { db->run("DELETE FROM dorm_buildings WHERE Dob_Id=?", id); };
    db->run("DELETE FROM dorm_buildings");
    EXPECT_EQ(add(1, 4), 1);
    EXPECT_EQ(add(1, 4), 2);
    drop(2);
    EXPECT_EQ(add(1, 4), 3); // not 2 again: a client may still show building 2
    drop(3);
    // Restarting the server forgets nothing.
    db.reset();
    db = scratch.open();
    EXPECT_EQ(add(1, 4), 4);
    // 1 and 4 are taken, the top is reached: the lowest free number, 2, then 3, then none.
    EXPECT_EQ(add(1, 4), 2);
    EXPECT_EQ(add(1, 4), 3);
    EXPECT_EQ(add(1, 4), -1);
    drop(1);
    EXPECT_EQ(add(1, 4), 1);
}

// A database made before the rebuild keeps its rows, its children (dropping a parent table must
// not cascade into them), its indexes and any trigger someone put on a rebuilt table.
TEST_F(TempDb, RebuildingForKeysKeepsRowsChildrenIndexesAndTriggers) {
    auto db = store::openSqlite(path);
    std::vector<store::Migration> before, rest;
    for (const auto& m : store::migrations()) (m.number < 200 ? before : rest).push_back(m);
    store::migrate(*db, before);
    const int64_t dep = insertDepartment(*db, "一部");
    const int64_t a = insertEmployee(*db, "A1", dep);
    const int64_t b = insertEmployee(*db, "A2", dep);
    db->run("INSERT INTO employee_photos(EmpId, Photo) VALUES(?, X'0102')", a);
    db->run("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type) VALUES(?, '2026-01-05', '辞职')", b);
    db->exec("CREATE TABLE name_log(EmpId INTEGER, EmpName TEXT);"
             "CREATE TRIGGER employees_name_log AFTER UPDATE OF EmpName ON employees "
             "BEGIN INSERT INTO name_log VALUES(NEW.EmpId, NEW.EmpName); END;");
    db->run("DELETE FROM leave_applies");
    db->run("DELETE FROM employees WHERE EmpId=?", b);

    store::migrate(*db, rest);

    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM employees"), 1);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM employee_photos WHERE EmpId=?", a), 1);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN "
                            "('employees_dep','employees_name','departments_parent','leave_applies_emp')"),
              4);
    db->run("UPDATE employees SET EmpName='改名' WHERE EmpId=?", a);
    EXPECT_EQ(db->scalarText("SELECT EmpName FROM name_log WHERE EmpId=?", a).value_or(""), "改名");
    // Numbering goes on from the highest key the table holds at the rebuild, and never back.
    const int64_t c = insertEmployee(*db, "A3", dep);
    EXPECT_GT(c, a);
    db->run("DELETE FROM employees WHERE EmpId=?", c);
    EXPECT_GT(insertEmployee(*db, "A4", dep), c);
    EXPECT_FALSE(db->prepare("PRAGMA foreign_key_check")->step());
    EXPECT_EQ(db->scalarInt("PRAGMA foreign_keys"), 1);
    // The views that read rebuilt tables still work.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM v_rep_staff"), db->scalarInt("SELECT COUNT(*) FROM employees"));
}
