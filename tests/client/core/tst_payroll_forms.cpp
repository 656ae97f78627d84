// The payroll forms' rules: quote doubling and the formula limits, what the editing buttons
// insert, the Chinese rendering, and the checks and blocks of the three payroll records.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/payroll_forms.h"
#include "net/gbk.h"
#include "net/message.h"

using namespace core;

namespace {

// Each case works on copies because CheckNewComputed rewrites its arguments when it accepts them.
// The 17-character name, the ten-character caption and the 2049-character formula each fail by one
// over the limit. The formula limit counts the text after quote doubling: two quotes around 2044
// x's are 2046 typed characters, which become 2048 once each quote is doubled.
TEST(PayrollForms, ComputedFieldLimitsCountAfterDoubling) {
    struct Case {
        const char* what;
        std::string name, caption, formula;
        const char* tip; // nullptr: accepted
    };
    const std::string q = "'"; // each quote becomes two
    const Case cases[] = {
        {"16 typed characters", "ABCDEFGHIJKLMNOP", "名", "1", nullptr},
        {"17 typed characters", "ABCDEFGHIJKLMNOPQ", "名", "1", "字段英文名超长"},
        {"caption of 9 Chinese characters", "A", "一二三四五六七八九", "1", nullptr},
        {"caption of 10 Chinese characters", "A", "一二三四五六七八九十", "1", "字段中文名超长"},
        {"2048 after doubling", "A", "名", q + std::string(2044, 'x') + q, nullptr},
        {"2049 after doubling", "A", "名", q + std::string(2045, 'x') + q, "公式超长(限长2048个英文字符)"},
        {"blank name", "  ", "名", "1", "*号为必填项"},
        {"blank formula", "A", "名", " ", "*号为必填项"},
    };
    for (const auto& c : cases) {
        std::string name = c.name, caption = c.caption, formula = c.formula;
        // The issue tests false when the input is accepted. Its text is streamed only so that a
        // failure shows the reason.
        auto issue = CheckNewComputed(name, caption, formula);
        if (!c.tip) {
            EXPECT_FALSE(issue) << c.what << ": " << issue.text;
            // On acceptance the name gains the "Ex_" prefix and the formula is stored with its
            // quotes doubled, so that it can go into quoted SQL.
            EXPECT_EQ(name, "Ex_" + c.name) << c.what;
            EXPECT_EQ(formula, DoubleQuotes(c.formula));
        } else {
            EXPECT_EQ(issue.text, c.tip) << c.what;
            EXPECT_EQ(issue.level, net::MsgTip);
        }
    }
    std::string none = "x";
    // When nothing is selected (false), the selection tip is returned before the name's length is
    // looked at.
    EXPECT_EQ(CheckComputedName(false, none).text, "请选择已扩展字段");
    std::string longName = "ABCDEFGHIJKLMNOPQ";
    EXPECT_EQ(CheckComputedName(true, longName).text, "英文名超长(限长16个英文字符)");
}

TEST(PayrollForms, FormulaRecordLimitIs1999AfterDoubling) {
    net::FormulaRecord r;
    // "Sam_R1 = '" is 10 characters, the 1986 x's and the closing quote bring it to 1997, and
    // doubling both quotes gives 1999, the most that is accepted.
    FormulaInput in{"3", "1", " 加班费 ", "Sam_R1 = '" + std::string(1986, 'x') + "'"}; // 1997 + 2 doubled quotes
    ASSERT_EQ(DoubleQuotes(in.sql).size(), 1999u);
    EXPECT_FALSE(FillFormulaRecord(in, "添加计算公式 ", r));
    EXPECT_EQ(r.order, 3);
    EXPECT_EQ(r.mode, 1);
    // The description is trimmed and stored as GBK; the order and mode texts are parsed into
    // integers.
    EXPECT_STREQ(r.description, net::toGbk("加班费").c_str());
    EXPECT_EQ(std::strlen(r.sql), 1999u);
    EXPECT_EQ(std::string(r.sql).substr(0, 11), "Sam_R1 = ''");

    // One more character makes 2000 after doubling. The message reports that doubled length, and
    // the field tag marks the SQL input as the offending one.
    in.sql += "y";
    auto issue = FillFormulaRecord(in, "添加计算公式 ", r);
    EXPECT_EQ(issue.text, "添加计算公式  公式超长,加上系统自动补尝代码当前长度:2000 (上限2k)");
    EXPECT_EQ(issue.field, FF_Sql);

    // An order of "0" and a non-number are both refused with the same tip; a blank description or
    // formula is caught after the order.
    const std::pair<FormulaInput, const char*> bad[] = {
        {{"0", "", "d", "x=1"}, "执行顺序请输入大于0的数"},
        {{"a", "", "d", "x=1"}, "执行顺序请输入大于0的数"},
        {{"1", "", " ", "x=1"}, "描述不能为空"},
        {{"1", "", "d", "  "}, "公式不能为空"},
    };
    for (const auto& [input, text] : bad) EXPECT_EQ(FillFormulaRecord(input, "x", r).text, text);
}

TEST(PayrollForms, EditingButtonsInsertAtTheCaret) {
    // Types with "char" after their first letter (varchar, nvarchar) get an empty-string default;
    // int, and char at the very start, get 0.
    EXPECT_EQ(NullSafeField("EmpName", "varchar(255)"), "isnull(EmpName,'') ");
    EXPECT_EQ(NullSafeField("Remark", "nvarchar(50)"), "isnull(Remark,'') ");
    EXPECT_EQ(NullSafeField("Sam_Base", "int"), "isnull(Sam_Base,0) ");
    EXPECT_EQ(NullSafeField("Code", "char(4)"), "isnull(Code,0) "); // "char" at the start is not after it

    // The selected "+" is replaced by "* ", and the caret lands just after the insertion: 1 + 2 =
    // 3.
    EditState s{"a+b", 1, 2, 2}; // "+" selected
    auto r = InsertAtCaret(s, "* ");
    EXPECT_EQ(r.text, "a* b");
    EXPECT_EQ(r.caret, 3);
    auto w = WrapSelection({"工资+b", 0, 2, 2}, "(", ")");
    EXPECT_EQ(w.text, "(工资)+b");
    EXPECT_EQ(w.caret, 1);
    // With an empty selection at 1 the brackets are inserted there, and the caret sits between
    // them at 2.
    auto empty = WrapSelection({"ab", 1, 1, 1}, "[", "]");
    EXPECT_EQ(empty.text, "a[]b");
    EXPECT_EQ(empty.caret, 2);
    EXPECT_EQ(TokenText("case"), " case ... when ... then ... end ");

    std::vector<BaseFieldRow> fields = {{1, "Sam_R1", "预留1", "", "", "", ""}, {2, "Sam_R10", "预留10", "", "", "", ""},
                                       {3, "Sam_Base", "底薪", "", "", "", ""}};
    // Sam_R10 comes out as 预留10, not as 预留1 followed by "0", so the shorter name Sam_R1 does not
    // cut into the longer one.
    EXPECT_EQ(ChineseRendering("isnull(Sam_R10,0) + Sam_R1*Sam_Base", fields), "isnull(预留10,0) + 预留1*底薪");
}

TEST(PayrollForms, ComputationChecks) {
    SalaryRequest r;
    r.year = "2026";
    r.month = "03";
    // The employee check comes first; only once allEmployees is set does the missing month show.
    EXPECT_EQ(CheckSalaryRequest(r).text, "薪资计算  请选择计算员工");
    r.allEmployees = true;
    EXPECT_FALSE(CheckSalaryRequest(r));
    r.month.clear();
    EXPECT_EQ(CheckSalaryRequest(r).text, "薪资计算  请选择月份");
    r.combosEnabled = false; // the view's records decide the month
    EXPECT_FALSE(CheckSalaryRequest(r));
    // The years offered run from two before the given year to two after it.
    EXPECT_EQ(YearChoices(2026), (std::vector<std::string>{"2024", "2025", "2026", "2027", "2028"}));
    EXPECT_EQ(MonthChoices().front(), "01");
}

TEST(PayrollForms, PieceRateAndWelfareRecords) {
    net::PieceRateRecord p;
    // Quantity and price keep only their leading numbers ("12 abc" gives 12, "2.5元" gives 2.5),
    // item and unit are trimmed, and the date is zero-padded.
    PieceInput in{"12 abc", "2.5元", " 装配 ", " 件 ", "", {2026, 3, 5}};
    ASSERT_FALSE(FillPieceRecord(in, p));
    EXPECT_STREQ(p.quantity, "12");
    EXPECT_STREQ(p.price, "2.5");
    EXPECT_STREQ(p.date, "2026-03-05");
    EXPECT_STREQ(p.item, net::toGbk("装配").c_str());
    PieceInput back;
    ReadPieceRecord(p, back);
    EXPECT_EQ(back.unit, "件");

    // Only zero (or nothing) is refused: 0.35 a piece and 0.9 kg are real figures, refused
    // before for their integer part 0.
    const std::pair<PieceInput, const char*> refused[] = {
        {{"12", "0", "装配", "件", "", {2026, 3, 5}}, "请输入单价"},
        {{"12", "0.00", "装配", "件", "", {2026, 3, 5}}, "请输入单价"},
        {{"12", "", "装配", "件", "", {2026, 3, 5}}, "请输入单价"},
        {{"12", "1.2.3", "装配", "件", "", {2026, 3, 5}}, "请输入单价"},
        {{"12", "1", "装配", " ", "", {2026, 3, 5}}, "请选择单位"},
        {{"12", "1", "", "件", "", {2026, 3, 5}}, "请选择计件项目"},
        {{"0", "1", "装配", "件", "", {2026, 3, 5}}, "请输入数量"},
        {{".", "1", "装配", "件", "", {2026, 3, 5}}, "请输入数量"},
    };
    for (const auto& [input, text] : refused) EXPECT_EQ(FillPieceRecord(input, p).text, text);
    ASSERT_FALSE(FillPieceRecord({"0.9", "0.35", "装配", "件", "", {2026, 3, 5}}, p));
    EXPECT_STREQ(p.price, "0.35");
    EXPECT_STREQ(p.quantity, "0.9");

    net::WelfareRecord w;
    // A zero amount is refused, but a negative one such as -300 is kept. The year and month are
    // joined into "2026-03" and split again when read back.
    EXPECT_EQ(FillWelfareRecord({0, "2026", "03", "体检", ""}, w).text, "请输入金额");
    EXPECT_EQ(FillWelfareRecord({10, "2026", "03", " ", ""}, w).text, "请选择福利类型");
    ASSERT_FALSE(FillWelfareRecord({-300, "2026", "03", "体检", "扣回"}, w));
    EXPECT_EQ(w.amount, -300);
    EXPECT_STREQ(w.month, "2026-03");
    WelfareInput wb;
    ReadWelfareRecord(w, wb);
    EXPECT_EQ(wb.year, "2026");
    EXPECT_EQ(wb.month, "03");
    EXPECT_EQ(wb.remark, "扣回");

    net::SalaryAdjustRecord a;
    AdjustInput ai;
    // Amounts 1 to 16 fill four bytes each, from byte 0 to byte 63. On a little-endian machine
    // byte 60 therefore holds the low byte of the last one, 16, and the date text starts at 64.
    for (int i = 0; i < 16; ++i) ai.amounts[i] = i + 1;
    ai.date = {2026, 2, 15};
    ai.remark = "晋升";
    ASSERT_FALSE(FillAdjustRecord(ai, a));
    const auto* raw = reinterpret_cast<const unsigned char*>(&a);
    EXPECT_EQ(raw[60], 16); // the sixteenth amount, "预留8", ends the amounts
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 64), "2026-02-15");
    EXPECT_EQ(raw[334], 0);
    AdjustInput ab;
    ReadAdjustRecord(a, ab);
    EXPECT_EQ(ab.amounts[7], 8);
    EXPECT_EQ(ab.date.d, 15);
}

} // namespace
