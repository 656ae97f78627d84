#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

struct DemoDb : ::testing::Test {
    static std::string dir;
    static std::unique_ptr<store::Database> db;
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/virud-staff-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        for (const char* v : {"VIRUD_ADMIN_PASSWORD", "VIRUD_MANAGER_PASSWORD", "VIRUD_CLERK_PASSWORD"})
            setenv(v, "seed-test-pw", 1);
        db = store::openSqlite(dir + "/t.db");
        store::migrate(*db);
        store::seedDatabase(*db, "demo");
    }
    static void TearDownTestSuite() {
        db.reset();
        std::filesystem::remove_all(dir);
    }
};
std::string DemoDb::dir;
std::unique_ptr<store::Database> DemoDb::db;

} // namespace

TEST_F(DemoDb, IdCardsCarryTheirCheckDigitBirthdayAndSex) {
    auto st = db->prepare("SELECT IDCard, Birthday, sex, Jobnum FROM employees");
    int rows = 0;
    while (st->step()) {
        ++rows;
        const std::string id = st->text(0), birthday = st->text(1), sex = st->text(2);
        SCOPED_TRACE(st->text(3) + " " + id);
        ASSERT_EQ(id.size(), 18u);
        static const int w[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i) sum += (id[i] - '0') * w[i];
        EXPECT_EQ(id[17], "10X98765432"[sum % 11]);
        EXPECT_EQ(id.substr(6, 8), birthday.substr(0, 4) + birthday.substr(5, 2) + birthday.substr(8, 2));
        EXPECT_EQ((id[16] - '0') % 2 == 1, sex == "男");
    }
    EXPECT_GE(rows, 300);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(DISTINCT IDCard) FROM employees"), rows);
}

TEST_F(DemoDb, ChoiceFieldsHoldDictionaryEntries) {
    // Each drop-down of the employee form must find the stored text among its choices.
    for (const char* key : {"sex", "Matrimony", "PoliticalStatus", "WorkGrade", "Rank", "bloodtype", "graduate",
                            "edutype", "Nation", "EcRelation", "JobType", "SalaryType", "SalaryLevel", "Education",
                            "Degree", "Titles", "bank", "Position", "JobSearch", "State"}) {
        SCOPED_TRACE(key);
        const std::string sql = std::string("SELECT COUNT(*) FROM employees e WHERE e.") + key +
                                " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM dict_items i JOIN dict_index x ON "
                                "x.Dic_Id=i.Dic_Id WHERE x.Dic_Key=? AND i.Dit_Name=e." + key + ")";
        EXPECT_EQ(db->scalarInt(sql, key), 0);
        EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM dict_items i JOIN dict_index x ON x.Dic_Id=i.Dic_Id "
                                "WHERE x.Dic_Key=?",
                                key),
                  1);
    }
}

TEST_F(DemoDb, EveryDepartmentHasStaffAndAHeadAtWork) {
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments d WHERE NOT EXISTS "
                            "(SELECT 1 FROM employees e WHERE e.Dep_Id=d.Dep_Id)"),
              0);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments d WHERE d.Dep_Head IS NULL OR NOT EXISTS "
                            "(SELECT 1 FROM employees e WHERE e.Dep_Id=d.Dep_Id AND e.EmpName=d.Dep_Head "
                            "AND e.State='在职')"),
              0);
    auto left = db->scalarInt("SELECT COUNT(*) FROM employees WHERE State='离职' AND LeaveDate > EntryDate");
    EXPECT_GT(left.value_or(0), 0);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM employees WHERE State='离职' AND "
                            "(LeaveDate IS NULL OR LeaveDate <= EntryDate)"),
              0);
}
