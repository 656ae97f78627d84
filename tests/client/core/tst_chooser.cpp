/*
 * Checks that the employee chooser turns its six search fields into one server condition, and that
 * its selection keeps three parallel comma-joined lists of ids, job numbers and names. The
 * condition cases cover trimming, comma splitting, quote doubling and dropping empty pieces. The
 * selection case covers refusing a duplicate and clearing.
 */
#include <gtest/gtest.h>

#include "client/core/chooser.h"

TEST(Chooser, ConditionFromSearchFields) {
    // The six fields are ids, job numbers, names, then three exact-match fields. Each case gives
    // the exact condition expected, and an all-empty search yields an empty condition.
    struct Case {
        core::ChooserSearch s;
        const char* condition;
    } cases[] = {
        {{}, ""},
        {{" 1 , 2,3 ", "", "", "", "", ""}, "EmpId in(1,2,3)"},
        {{"", "A01, B02", "", "", "", ""}, "(Jobnum like '%A01%' or Jobnum like '%B02%')"},
        {{"", "", "张", "", "", ""}, "(EmpName like '%张%')"},
        {{"", "", "", "男", "经理", "在职"}, "sex='男' and position='经理' and state='在职'"},
        {{"7", "A1", "张,李", "女", "", ""},
         "EmpId in(7) and (Jobnum like '%A1%') and (EmpName like '%张%' or EmpName like '%李%') and sex='女'"},
        // A quote typed into a field stays inside its literal.
        {{"", "", "o'neil", "", "x'y", ""}, "(EmpName like '%o''neil%') and position='x''y'"},
        {{"  ", " ", "\t", "", "", ""}, ""},
        // An empty piece ("王," typed with a trailing comma) would match everyone: it is dropped.
        {{"", "", "王,", "", "", ""}, "(EmpName like '%王%')"},
        {{"1,,2,", "A1, ,", "", "", "", ""}, "EmpId in(1,2) and (Jobnum like '%A1%')"},
        {{",", " , ", ",,", "", "", ""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(core::BuildChooserCondition(c.s), c.condition);
}

TEST(Chooser, SelectionSkipsChosenIds) {
    core::ChooserSelection sel;
    EXPECT_TRUE(sel.add("12", "A012", "张三"));
    EXPECT_TRUE(sel.add("3", "A003", "李四"));
    // A repeated id returns false and leaves all three lists unchanged, as the joined strings
    // below show.
    EXPECT_FALSE(sel.add("12", "A012", "张三"));
    EXPECT_TRUE(sel.add("1", "A001", "王五")); // "1" is not "12"
    EXPECT_EQ(sel.ids, "12,3,1");
    EXPECT_EQ(sel.jobNums, "A012,A003,A001");
    EXPECT_EQ(sel.names, "张三,李四,王五");
    // After clear the same id is accepted again, and the lists restart from it alone.
    sel.clear();
    EXPECT_FALSE(sel.contains("12"));
    EXPECT_TRUE(sel.add("12", "A012", "张三"));
    EXPECT_EQ(sel.ids, "12");
}
