/*
 * Builds the demo database once in a temporary directory and checks its data directly with SQL.
 * The checks cover ID card structure, dictionary membership of choice fields, department staffing
 * and heads, and that staff states agree with the resignation, reinstatement and change records.
 * Each rule is written as a query counting violating rows, which must be zero, and lower bounds on
 * a few counts guard against rules passing on empty tables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

// Every test in the suite shares one database, built before the first test and afterwards only
// queried.
struct DemoDb : ::testing::Test {
    static std::string dir;
    static std::unique_ptr<store::Database> db;
    static void SetUpTestSuite() {
        // mkdtemp replaces the XXXXXX in place, giving a fresh directory for each run.
        char tmpl[] = "/tmp/virud-staff-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        // The three account passwords are in the environment before seeding runs.
        for (const char* v : {"VIRUD_ADMIN_PASSWORD", "VIRUD_MANAGER_PASSWORD", "VIRUD_CLERK_PASSWORD"})
            setenv(v, "seed-test-pw", 1);
        // migrate creates the schema, which seedDatabase then fills with the demo set.
        db = store::openSqlite(dir + "/t.db");
        store::migrate(*db);
        store::seedDatabase(*db, "demo");
    }
    static void TearDownTestSuite() {
        // The database is closed before its directory is removed.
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
        // The weights times the first 17 digits, summed and taken mod 11, index the check string.
        // A sum of 100 gives 100 % 11 = 1, so the last character must be '0'.
        static const int w[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i) sum += (id[i] - '0') * w[i];
        EXPECT_EQ(id[17], "10X98765432"[sum % 11]);
        // Digits 6 to 13 are the birthday without dashes: 1990-01-01 gives 19900101.
        EXPECT_EQ(id.substr(6, 8), birthday.substr(0, 4) + birthday.substr(5, 2) + birthday.substr(8, 2));
        // The 17th digit is odd exactly when the sex is 男.
        EXPECT_EQ((id[16] - '0') % 2 == 1, sex == "男");
    }
    EXPECT_GE(rows, 300);
    // The distinct ID card count equals the row count, so no two employees share one.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(DISTINCT IDCard) FROM employees"), rows);
}

TEST_F(DemoDb, ChoiceFieldsHoldDictionaryEntries) {
    // Each drop-down of the employee form must find the stored text among its choices.
    for (const char* key : {"sex", "Matrimony", "PoliticalStatus", "WorkGrade", "Rank", "bloodtype", "graduate",
                            "edutype", "Nation", "EcRelation", "JobType", "SalaryType", "SalaryLevel", "Education",
                            "Degree", "Titles", "bank", "Position", "JobSearch", "State"}) {
        SCOPED_TRACE(key);
        // The key is both the employees column and the bound Dic_Key. The query counts stored
        // non-null values missing from that dictionary's items, which must be none.
        const std::string sql = std::string("SELECT COUNT(*) FROM employees e WHERE e.") + key +
                                " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM dict_items i JOIN dict_index x ON "
                                "x.Dic_Id=i.Dic_Id WHERE x.Dic_Key=? AND i.Dit_Name=e." + key + ")";
        EXPECT_EQ(db->scalarInt(sql, key), 0);
        // Each dictionary also holds at least two items.
        EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM dict_items i JOIN dict_index x ON x.Dic_Id=i.Dic_Id "
                                "WHERE x.Dic_Key=?",
                                key),
                  1);
    }
}

TEST_F(DemoDb, EveryDepartmentHasStaffAndAHeadAtWork) {
    // No department is without staff.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments d WHERE NOT EXISTS "
                            "(SELECT 1 FROM employees e WHERE e.Dep_Id=d.Dep_Id)"),
              0);
    // Every head is named, and the name belongs to an employee at work in that very department.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM departments d WHERE d.Dep_Head IS NULL OR NOT EXISTS "
                            "(SELECT 1 FROM employees e WHERE e.Dep_Id=d.Dep_Id AND e.EmpName=d.Dep_Head "
                            "AND e.State='在职')"),
              0);
    // Some employees have left, and each left after joining. A missing leave date counts against
    // the rule.
    auto left = db->scalarInt("SELECT COUNT(*) FROM employees WHERE State='离职' AND LeaveDate > EntryDate");
    EXPECT_GT(left.value_or(0), 0);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM employees WHERE State='离职' AND "
                            "(LeaveDate IS NULL OR LeaveDate <= EntryDate)"),
              0);
}

// The demo tells one story: its staff records are what its personnel records make of them under
// the server's rules. Each rule is asked of the data directly, not of the code that seeded it.
TEST_F(DemoDb, StaffRecordsFollowFromThePersonnelRecords) {
    // Every rule counts violating rows, so each is expected to give 0, and its text names the rule
    // in a failure.
    struct Rule {
        const char* what;
        const char* violations; // a query counting the rows that break it
    } rules[] = {
        {"a resignation that stands (no reinstatement in effect after it) leaves the employee resigned",
         "SELECT COUNT(*) FROM employees e WHERE e.State<>'离职' AND EXISTS (SELECT 1 FROM leave_applies l "
         "WHERE l.EmpId=e.EmpId AND l.Lea_Applied=1 AND NOT EXISTS (SELECT 1 FROM release_positions r "
         "JOIN leave_applies l2 ON l2.Lea_Id=r.Rel_LeaId WHERE r.EmpId=e.EmpId AND r.Rel_Applied=1 "
         "AND l2.Lea_Date>=l.Lea_Date))"},
        {"nobody is resigned without a resignation in effect",
         "SELECT COUNT(*) FROM employees e WHERE e.State='离职' AND NOT EXISTS (SELECT 1 FROM leave_applies l "
         "WHERE l.EmpId=e.EmpId AND l.Lea_Applied=1)"},
        {"every resignation and reinstatement dated today or earlier is in effect",
         "SELECT (SELECT COUNT(*) FROM leave_applies WHERE Lea_Applied=0 AND Lea_Date<=date('now','localtime')) + "
         "(SELECT COUNT(*) FROM release_positions WHERE Rel_Applied=0 AND Rel_Date<=date('now','localtime')) + "
         "(SELECT COUNT(*) FROM person_changes WHERE Pec_Applied=0 AND Pec_Date<=date('now','localtime'))"},
        {"every department head is at work in the department",
         "SELECT COUNT(*) FROM departments d WHERE d.Dep_Head IS NOT NULL AND NOT EXISTS (SELECT 1 FROM employees e "
         "WHERE e.EmpName=d.Dep_Head AND e.Dep_Id=d.Dep_Id AND e.State='在职')"},
        {"no change is dated after a resignation that no reinstatement had undone by then",
         "SELECT COUNT(*) FROM person_changes p WHERE EXISTS (SELECT 1 FROM leave_applies l WHERE l.EmpId=p.EmpId "
         "AND l.Lea_Date<=p.Pec_Date AND NOT EXISTS (SELECT 1 FROM release_positions r WHERE r.Rel_LeaId=l.Lea_Id "
         "AND r.Rel_Date<=p.Pec_Date))"},
        {"no resignation is dated before the employee joined",
         "SELECT COUNT(*) FROM leave_applies l JOIN employees e ON e.EmpId=l.EmpId WHERE l.Lea_Date<e.EntryDate"},
        {"the hand-over text agrees with the hand-over flag",
         "SELECT COUNT(*) FROM leave_applies WHERE (Lea_Handover=1) <> (Lea_PositionJZ='已交接')"},
        {"a reinstated employee at work carries the reinstatement's job number",
         "SELECT COUNT(*) FROM release_positions r JOIN employees e ON e.EmpId=r.EmpId WHERE r.Rel_Applied=1 "
         "AND e.State='在职' AND e.Jobnum<>r.Rel_Jobnum AND NOT EXISTS (SELECT 1 FROM release_positions r2 JOIN "
         "leave_applies l2 ON l2.Lea_Id=r2.Rel_LeaId JOIN leave_applies l ON l.Lea_Id=r.Rel_LeaId "
         "WHERE r2.EmpId=r.EmpId AND r2.Rel_Applied=1 AND l2.Lea_Date>l.Lea_Date)"},
        {"an employee with a change in effect sits in the department of the latest one",
         "SELECT COUNT(*) FROM employees e JOIN placements p ON p.EmpId=e.EmpId AND p.Pla_Kind=1 "
         "JOIN person_changes c ON c.Pec_Id=p.Pla_RecId WHERE c.Pec_DepNew IS NOT NULL AND e.Dep_Id<>c.Pec_DepNew "
         "AND NOT EXISTS (SELECT 1 FROM placements q WHERE q.EmpId=e.EmpId AND (q.Pla_Date>p.Pla_Date OR "
         "(q.Pla_Date=p.Pla_Date AND q.Pla_Id>p.Pla_Id)))"},
    };
    for (const auto& r : rules) EXPECT_EQ(db->scalarInt(r.violations), 0) << r.what;
    // And the story has something in it: people left, came back, moved.
    EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM employees WHERE State='离职'").value_or(0), 10);
    EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM release_positions WHERE Rel_Applied=1").value_or(0), 5);
    EXPECT_GT(db->scalarInt("SELECT COUNT(*) FROM person_changes WHERE Pec_Applied=1").value_or(0), 50);
}
