#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/store/migrate.h"
#include "server/store/password.h"
#include "server/store/seed.h"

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
