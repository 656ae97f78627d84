// The formula grammar: what it accepts and computes, what it refuses and where it says the fault
// lies, and the quote doubling the client applies before sending.
#include <gtest/gtest.h>

#include <string>

#include "server/query/formula.h"

using namespace formula;

namespace {

// Slots: 0 base (number, assignable), 1 days (number, assignable), 2 name (text), 3 key (number, read-only).
Schema schema() {
    return {{"Sam_Base", {0, Type::Number, true}},
            {"Sam_Days", {1, Type::Number, true}},
            {"EmpName", {2, Type::Text, false}},
            {"Sam_Id", {3, Type::Number, false}}};
}

Value number(double d) { return Value::number(*Decimal::fromDouble(d)); }

std::vector<Value> row(double base, double days, const char* name) {
    std::vector<Value> r{number(base), number(days), name ? Value::text(name) : Value{}, number(7)};
    return r;
}

std::string eval(const std::string& text, const std::vector<Value>& r) {
    auto e = parseExpression(text, schema());
    if (auto* err = std::get_if<Error>(&e)) return "ERR " + err->message;
    Value v;
    std::string why;
    if (!std::get<Expr>(e).eval(r, v, why)) return "FAIL " + why;
    if (v.isNull()) return "null";
    return display(v, 4);
}

TEST(Formula, EvaluatesWhatItAccepts) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"Sam_Base * 1.5 + 2", "4502"},
        {"(Sam_Base + 100) / 4", "775"},
        {"Sam_Base % 7", "4"},
        {"-Sam_Days + 30", "8.5"},
        {"round(Sam_Base / 21.75, 2)", "137.93"},
        {"round(2.675, 2)", "2.68"},
        {"isnull([Sam_Base],0) ", "3000"},
        {"case when Sam_Days >= 21.5 then 100 when Sam_Days > 10 then 50 else 0 end", "100"},
        {"case Sam_Days when 21 then 'a' when 21.5 then 'b' end", "b"},
        {"case when EmpName like '张%' and not Sam_Base between 1 and 10 then 1 else 0 end", "1"},
        {"case when Sam_Days in (1, 2, 21.5) then len(EmpName) end", "2"},
        {"EmpName + '-' + 'x'", "张三-x"},
        {"CASE WHEN EmpName IS NOT NULL THEN abs(-3) END", "3"},
        {"min(Sam_Base, Sam_Days, null) + max(1, 2)", "23.5"},
        {"floor(2.7) + ceiling(2.1)", "5"},
        {"Sam_Base / Sam_Days * 0", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.text, row(3000, 21.5, "张三")), c.expect) << c.text;
}

TEST(Formula, NullSpreadsAndZeroDivisorFailsTheRow) {
    EXPECT_EQ(eval("EmpName + 'x'", row(1, 1, nullptr)), "null");
    EXPECT_EQ(eval("isnull(EmpName,'') + 'x'", row(1, 1, nullptr)), "x");
    EXPECT_EQ(eval("case when EmpName = 'a' then 1 else 2 end", row(1, 1, nullptr)), "2");
    // Only known at run time: this row cannot be computed, and says why.
    EXPECT_EQ(eval("Sam_Base / (Sam_Days - 1)", row(1, 1, "a")), "FAIL 除数为零");
    EXPECT_EQ(eval("Sam_Base % Sam_Days", row(1, 0, "a")), "FAIL 除数为零");
}

TEST(Formula, RefusesWithThePositionOfTheFault) {
    struct Case {
        const char* text;
        size_t position; // 1-based character
        const char* says;
    };
    const Case cases[] = {
        {"Sam_Base + Bogus", 12, "未知字段 \"Bogus\""},
        {"Sam_Base + EmpName", 10, "两边类型不一致"},
        {"EmpName * 2", 9, "乘法需要数值"},
        {"Sam_Base / 0", 10, "除数为零"},
        {"Sam_Base / (3 - 3)", 10, "除数为零"},
        {"Sam_Base % (1 - 1.0)", 10, "除数为零"},
        {"Sam_Base > 1", 1, "不能是条件"},
        {"case when Sam_Base then 1 end", 11, "when 需要条件"},
        {"case when Sam_Base > 1 then 1 else 'x' end", 36, "case 各分支两边类型不一致"},
        {"round(Sam_Base", 15, "此处应为 \")\", 公式却已结束"},
        {"foo(1)", 1, "未知函数"},
        {"isnull(Sam_Base)", 1, "参数个数不对"},
        {"'未结束", 1, "没有结束的引号"},
        {"2abc", 1, "数字后面紧跟字母"},
        {"工资 + 1", 1, "无法识别的字符 \"工\""},
        {"Sam_Base + 1 2", 14, "多余的内容"},
        {"", 1, "公式为空"},
    };
    for (const auto& c : cases) {
        auto r = parseExpression(c.text, schema());
        auto* e = std::get_if<Error>(&r);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->position, c.position) << c.text << ": " << e->message;
        EXPECT_NE(e->message.find("第" + std::to_string(c.position) + "个字符"), std::string::npos) << e->message;
        EXPECT_NE(e->message.find(c.says), std::string::npos) << c.text << ": " << e->message;
    }
}

// Texts that would do harm if any part reached SQL, or that try to exhaust the parser: each is
// refused as a formula, nothing more.
TEST(Formula, HostileTextsAreOnlyBadFormulas) {
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    const std::string hostile[] = {
        "1; DROP TABLE employees",
        "Sam_Base = 1 --",
        "Sam_Base) FROM users --",
        "(SELECT pwd_hash FROM users)",
        "Sam_Base /* x */",
        "\"Sam_Base\"",
        "users.pwd_hash",
        "Sam_Base\x01",
        deep,
        std::string(3000, '-') + "1",
    };
    for (const auto& h : hostile) {
        auto r = parseExpression(h, schema());
        EXPECT_TRUE(std::holds_alternative<Error>(r)) << h.substr(0, 40);
    }
}

// A long chain of operators is a tree as deep as the chain: evaluating one of thousands of terms
// overflowed the stack. Long chains are refused; ones a payroll formula could need still work.
TEST(Formula, LongChainsAreRefusedAndShorterOnesEvaluate) {
    struct Case {
        std::string text;
        bool accepted;
        double value;
    };
    auto chain = [](const char* op, int n) {
        std::string s = "1";
        for (int i = 0; i < n; ++i) s += op;
        return s;
    };
    const Case cases[] = {
        {chain(" - -1", 200), true, 201},
        {chain(" * 1", 200), true, 1},
        {chain(" - 1", 5000), false, 0},
        {chain("--9", 3000), false, 0},
        {chain(" * 1", 5000), false, 0},
        {"1 > 0" + chain(" and 1 > 0", 5000).substr(1), false, 0},
    };
    for (const auto& c : cases) {
        auto r = parseExpression(c.text, schema());
        ASSERT_EQ(std::holds_alternative<Error>(r), !c.accepted) << c.text.substr(0, 40);
        if (!c.accepted) continue;
        Value v;
        std::string why;
        ASSERT_TRUE(std::get<Expr>(r).eval(row(0, 0, ""), v, why)) << why;
        EXPECT_EQ(v.num, Decimal::whole(c.value)) << c.text.substr(0, 40);
    }
}

TEST(Formula, AssignmentListsRunInOrderOverAssignableFields) {
    auto r = parseAssignments("Sam_Base = Sam_Base * 2, [Sam_Days] = Sam_Base + 1", schema());
    ASSERT_TRUE(std::holds_alternative<std::vector<Assignment>>(r)) << std::get<Error>(r).message;
    auto items = std::get<std::vector<Assignment>>(r);
    ASSERT_EQ(items.size(), 2u);
    auto values = row(100, 0, "a");
    for (const auto& a : items) {
        Value v;
        std::string why;
        ASSERT_TRUE(a.value.eval(values, v, why));
        values[a.slot] = v;
    }
    EXPECT_EQ(values[0].num, Decimal::whole(200));
    EXPECT_EQ(values[1].num, Decimal::whole(201)); // the second item sees the first one's result

    struct Case {
        const char* text;
        size_t position;
        const char* says;
    };
    const Case bad[] = {
        {"Sam_Id = 1", 1, "不能赋值"},
        {"EmpName = 'x'", 1, "不能赋值"},
        {"Sam_Base = 'x'", 12, "结果却是文本"},
        {"Sam_Base = 1 Sam_Days = 2", 14, "逗号分隔"},
        {"Sam_Base 1", 10, "此处应为 \"=\""},
        {"Sam_Base = 1, Nope = 2", 15, "未知字段"},
        {"Sam_Base = Sam_Days > 1", 12, "不能是条件"},
    };
    for (const auto& c : bad) {
        auto e = parseAssignments(c.text, schema());
        auto* err = std::get_if<Error>(&e);
        ASSERT_NE(err, nullptr) << c.text;
        EXPECT_EQ(err->position, c.position) << c.text << ": " << err->message;
        EXPECT_NE(err->message.find(c.says), std::string::npos) << c.text << ": " << err->message;
    }
}

// Money in binary fractions drifts: 0.1 + 0.2 was 0.30000000000000004 and 1.005 rounded to 1.00.
// Figures are exact decimals; division rounds at six places, half away from zero.
TEST(Formula, ArithmeticIsExactDecimal) {
    struct Case {
        const char* text;
        const char* expect; // display with 6 places, trailing zeros trimmed
    };
    const Case cases[] = {
        {"0.1 + 0.2 - 0.3", "0"},                  // exactly zero, not 5.5e-17
        {"round(1.005, 2)", "1.01"},               // 1.005 in binary is 1.00499..
        {"round(-1.005, 2)", "-1.01"},             // half away from zero on both sides
        {"round(2.5, 0) + round(-2.5, 0)", "0"},   // 3 + -3
        {"10 / 3", "3.333333"},                    // six places
        {"2 / 3", "0.666667"},                     // the sixth place rounded up
        {"-2 / 3", "-0.666667"},
        {"0.35 * 1000", "350"},                    // 0.35 is not 0.34999..
        {"4000 / 21.75 / 8 * 1.5 * 8", "275.862072"}, // 183.908046 / 8 = 22.988506 (half up), * 1.5 * 8
        {"1234567.89 * 3", "3703703.67"},
        {"round(1234.5678, -2)", "1200"},
        {"floor(-2.5) + ceiling(-2.5)", "-5"},     // -3 + -2
        {"7.5 % 2", "1.5"},
        {"-7.5 % 2", "-1.5"},                      // the dividend's sign, as SQL
    };
    for (const auto& c : cases) {
        auto e = parseExpression(c.text, schema());
        ASSERT_TRUE(std::holds_alternative<Expr>(e)) << c.text << ": " << std::get<Error>(e).message;
        Value v;
        std::string why;
        ASSERT_TRUE(std::get<Expr>(e).eval(row(0, 0, ""), v, why)) << c.text << ": " << why;
        EXPECT_EQ(display(v, 6), c.expect) << c.text;
    }
}

// A 400-digit literal or an overflow gave an infinite net pay reported as success. Literals
// beyond the range are refused when saved; a result beyond it fails with a reason.
TEST(Formula, OutOfRangeNumbersAreRefusedOrFail) {
    const std::string huge(400, '9');
    struct Refused {
        std::string text;
        size_t position;
    };
    const Refused refused[] = {
        {"Sam_Base + " + huge, 12},
        {"1000000000000", 1},       // 13 digits
        {"Sam_Base * 0.0000001", 12}, // seven places
    };
    for (const auto& c : refused) {
        auto e = parseExpression(c.text, schema());
        auto* err = std::get_if<Error>(&e);
        ASSERT_NE(err, nullptr) << c.text.substr(0, 40);
        EXPECT_EQ(err->position, c.position) << err->message;
        EXPECT_NE(err->message.find("超出范围"), std::string::npos) << err->message;
    }
    // The largest accepted literal still computes; what it overflows into fails.
    EXPECT_EQ(eval("999999999999.999999 - 0.999999", row(0, 0, "")), "999999999999");
    const char* overflowing[] = {"999999999999 + 1", "Sam_Base * 999999999999", "999999999999 / 0.5",
                                 "-999999999999 - Sam_Base"};
    for (const char* text : overflowing)
        EXPECT_EQ(eval(text, row(3000, 0, "")), "FAIL 数值超出范围") << text;
}

// The tax function exists only where a computation gives it the year so far.
TEST(Formula, IncomeTaxOnlyInSalaryFormulas) {
    auto plain = parseAssignments("Sam_Base = iit(Sam_Base)", schema());
    ASSERT_TRUE(std::holds_alternative<Error>(plain));
    EXPECT_NE(std::get<Error>(plain).message.find("iit"), std::string::npos);
    auto salary = parseAssignments("Sam_Base = iit(Sam_Base, Sam_Days)", schema(), {.incomeTax = true});
    EXPECT_TRUE(std::holds_alternative<std::vector<Assignment>>(salary));
    auto text = parseAssignments("Sam_Base = iit(EmpName)", schema(), {.incomeTax = true});
    EXPECT_TRUE(std::holds_alternative<Error>(text));
}

TEST(Formula, QuotesArriveDoubled) {
    struct Case {
        const char* wire;
        const char* typed; // nullptr: refused
    };
    const Case cases[] = {
        {"isnull(EmpName,'''') ", "isnull(EmpName,'') "},
        {"''it''''s''", "'it''s'"},
        {"no quotes", "no quotes"},
        {"'''", nullptr},
        {"a'b", nullptr},
    };
    for (const auto& c : cases) {
        auto r = undoubleQuotes(c.wire);
        if (!c.typed) {
            EXPECT_TRUE(std::holds_alternative<Error>(r)) << c.wire;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.wire;
        EXPECT_EQ(std::get<std::string>(r), c.typed);
    }
    // A text literal typed with an escaped quote reaches the value with one quote.
    auto typed = std::get<std::string>(undoubleQuotes("case when EmpName = ''O''''Neil'' then 1 else 0 end"));
    auto r = row(0, 0, "O'Neil");
    EXPECT_EQ(eval(typed, r), "1");
    // Positions count characters, so a Chinese text before the fault does not shift them.
    auto e = undoubleQuotes("张三'x");
    ASSERT_TRUE(std::holds_alternative<Error>(e));
    EXPECT_EQ(std::get<Error>(e).position, 3u);
}

} // namespace
