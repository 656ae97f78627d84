/*
 * Checks the report condition helpers in both directions. DisplayLine turns a parameter, an
 * operator and its values into the line a user sees. BuildConditionText parses such lines,
 * together with bracket and connector lines, into condition text over the parameters' names.
 * MissingRequired lists the required parameters that no line uses. Most lines handed to the parser
 * are produced by DisplayLine first, so parsing is tested against the display form itself.
 */
#include <gtest/gtest.h>

#include "client/core/report_condition.h"

using namespace report;

namespace {

// Tests pick parameters by position: 0 EmpName, 1 EntryDate, 2 Age, 3 NoPunch, 4 @Month. The last
// field is the data type, and it decides how values are written: character and date values are
// quoted, numbers are not, and booleans become 1 or 0.
const std::vector<Parameter> params = {
    {1, 1, "EmpName", "姓名", "", "", "字符"},
    {2, 1, "EntryDate", "入职日期", "", "", "日期"},
    {3, 1, "Age", "年龄", "", "", "数字"},
    {4, 1, "NoPunch", "免打卡", "", "", "布尔值"},
    {5, -1, "@Month", "月份", "", "", "字符"},
};

// EXPECT_FALSE is not fatal, so an empty line fails the test and prints DisplayLine's error text,
// but the caller still gets the empty string and carries on.
std::string line(int param, CondOp op, std::vector<std::string> v) {
    std::string error;
    std::string l = DisplayLine(params[param], op, v, error);
    EXPECT_FALSE(l.empty()) << error;
    return l;
}

} // namespace

TEST(ReportCondition, DisplayLinesAndTheirConditionText) {
    struct Case { int param; CondOp op; std::vector<std::string> values; const char* display; const char* sql; };
    // Each case checks both the display text and the condition text parsed back from it. A single
    // quote stays single in the display but is doubled in the condition ('O''Neil'). A Set value
    // is one comma-separated text that becomes a list. Contains becomes like '%…%'.
    const Case cases[] = {
        {0, CondOp::Equal, {"A"}, "姓名 等于 'A'", "EmpName = 'A'"},
        {0, CondOp::Equal, {"O'Neil"}, "姓名 等于 'O'Neil'", "EmpName = 'O''Neil'"},
        {2, CondOp::Greater, {"30"}, "年龄 大于 30", "Age > 30"},
        {1, CondOp::Less, {"2024-01-01"}, "入职日期 小于 '2024-01-01'", "EntryDate < '2024-01-01'"},
        {0, CondOp::Set, {"张,李"}, "姓名 集合包含('张','李')", "EmpName in ('张','李')"},
        {2, CondOp::Set, {"20,30"}, "年龄 集合包含(20,30)", "Age in (20,30)"},
        {1, CondOp::Between, {"2024-01-01", "2024-12-31"}, "入职日期 区间 '2024-01-01' 与 '2024-12-31' 之间",
         "EntryDate between '2024-01-01' and '2024-12-31'"},
        {0, CondOp::Contains, {"明"}, "姓名 包含字符(明)", "EmpName like '%明%'"},
        {3, CondOp::Boolean, {"是"}, "免打卡 等于 是", "NoPunch = 1"},
        {3, CondOp::Boolean, {"否"}, "免打卡 等于 否", "NoPunch = 0"},
    };
    for (const Case& c : cases) {
        const std::string l = line(c.param, c.op, c.values);
        EXPECT_EQ(l, c.display);
        std::string sql, error;
        // Each line is parsed alone, so a single condition line with no connectors is already a
        // complete condition.
        ASSERT_TRUE(BuildConditionText({l}, params, sql, error)) << l;
        EXPECT_EQ(sql, c.sql);
    }
}

TEST(ReportCondition, ConnectorsAndBrackets) {
    // Brackets and connectors are separate entries that map to ( ), and and or. All pieces are
    // joined by single spaces, which is why the expected text has spaces inside the brackets.
    const std::vector<std::string> lines = {"(", line(0, CondOp::Equal, {"A"}), "而且",
                                            line(1, CondOp::Between, {"2024-01-01", "2024-03-31"}), ")",
                                            "或者", line(2, CondOp::Less, {"20"})};
    std::string sql, error;
    ASSERT_TRUE(BuildConditionText(lines, params, sql, error));
    EXPECT_EQ(sql, "( EmpName = 'A' and EntryDate between '2024-01-01' and '2024-03-31' ) or Age < 20");
}

TEST(ReportCondition, MalformedLinesAndEmptyValues) {
    std::string sql, error;
    // The four failures are an unknown description, a non-numeric value for a number parameter, an
    // unquoted value for a character parameter, and an unknown operator word. All of them report
    // the same generic error text.
    for (const char* bad : {"工号 等于 '1'", "年龄 等于 3a", "姓名 等于 A", "年龄 之类 3"}) {
        EXPECT_FALSE(BuildConditionText({bad}, params, sql, error)) << bad;
        EXPECT_EQ(error, "格式有误");
    }
    struct Case { CondOp op; const char* message; };
    // Every operator has its own empty-value message, and on an empty value DisplayLine returns an
    // empty line instead of display text.
    const Case cases[] = {{CondOp::Equal, "等值不能为空"},     {CondOp::Greater, "大于值不能为空"},
                          {CondOp::Less, "小于值不能为空"},    {CondOp::Set, "集合值不能为空"},
                          {CondOp::Between, "区间值不能为空"}, {CondOp::Contains, "包含字符值不能为空"}};
    for (const Case& c : cases) {
        // The error is cleared so that a message left over from the previous case cannot satisfy
        // this check.
        error.clear();
        EXPECT_EQ(DisplayLine(params[0], c.op, {""}, error), "");
        EXPECT_EQ(error, c.message);
    }
}

TEST(ReportCondition, RequiredParametersMustBeUsed) {
    // Using only EmpName leaves one required parameter unused, while using @Month alone leaves
    // none, so among these parameters only @Month counts as required.
    EXPECT_EQ(MissingRequired({line(0, CondOp::Equal, {"A"})}, params).size(), 1u);
    EXPECT_TRUE(MissingRequired({line(4, CondOp::Equal, {"202401"})}, params).empty());
    std::string sql, error;
    ASSERT_TRUE(BuildConditionText({line(4, CondOp::Equal, {"202401"})}, params, sql, error));
    // The @-prefixed name appears as is in the condition text, and its character type still quotes
    // the value.
    EXPECT_EQ(sql, "@Month = '202401'");
}
