/*
 * Tests how filter attributes become server conditions. Each cell is split at commas into pieces,
 * and each piece is read for one operator: >, <, =, the 至 range, 空 or 非空. It is then rendered for
 * its data type. A bad piece is dropped with a message while the others are kept. Conditions are
 * joined per view type, and attributes are grouped by their group name.
 */
#include <gtest/gtest.h>

#include "client/core/filter.h"

using core::FilterAttribute;

namespace {
// Records sink messages as (level, text); the returned lambda holds this.
struct Lines {
    std::vector<std::pair<int, std::string>> v;
    net::MessageSink sink() {
        return [this](int l, const std::string& t) { v.emplace_back(l, t); };
    }
};

// Builds an attribute in the 基本 group. A bit attribute gets choices 1 and 0, so its displayed text
// maps back to a number.
FilterAttribute attr(int viewType, const char* type, const char* field, const char* value, const char* name = "名称") {
    FilterAttribute a;
    a.viewType = viewType;
    a.dataType = type;
    a.field = field;
    a.value = value;
    a.displayName = name;
    a.group = "基本";
    if (a.dataType == "bit") a.choices = {{1, "是"}, {0, "否"}};
    return a;
}
} // namespace

// string uses isnull(F,'') with like for a bare value, int uses isnull(F,0), ym uses isnull(F,''),
// and ymd uses the column alone. Several pieces join with or. Only the text right of > or <
// counts, and 至 gives a between of both sides.
TEST(Filter, CellConditions) {
    struct Case {
        const char* type;
        const char* cell;
        const char* expect;
    } cases[] = {
        {"string", "张,李", "isnull(F,'') like '%张%' or isnull(F,'') like '%李%'"},
        {"int", ">3", "isnull(F,0)>3"},
        {"ymd", "2012-01-01至2012-03-31", "F between '2012-01-01' and '2012-03-31'"},
        {"int", "a>3", "isnull(F,0)>3"}, // text left of > is ignored
        {"int", "10<20", "isnull(F,0)<20"},
        {"int", "=5", "isnull(F,0)=5"},
        {"int", "1 至 5", "isnull(F,0) between 1 and 5"},
        {"string", ">m", "isnull(F,'')>'m'"},
        {"ym", "2012-01至2012-06", "isnull(F,'') between '2012-01' and '2012-06'"},
        {"ymd", "2012-05-01", "F='2012-05-01'"},
        {"ymd", "< 2012-05-01", "F<'2012-05-01'"},
        {"ymd", "= 2012-05-01", "F='2012-05-01'"}, // the date chooser's "等于=" choice
        {"string", "= 张", "isnull(F,'') like '%张%'"},
        {"string", "空", "isnull(F,'')=''"},
        {"string", "非空", "isnull(F,'')<>''"}, // not also counted as "空"
        {"int", "空", "isnull(F,0)=0"},
        {"int", "非空", "isnull(F,0)<>0"},
        {"ymd", "空", "F is null"},
        {"ymd", "非空", "F is not null"},
        {"string", " , ,, ", ""},
        {"string", "   ", ""},
        {"string", "a,,b", "isnull(F,'') like '%a%' or isnull(F,'') like '%b%'"},
        // Quotes inside quoted values are doubled so they cannot close the literal.
        {"string", "O'Brien", "isnull(F,'') like '%O''Brien%'"},
        {"string", ">x' or 1=1 --", "isnull(F,'')>'x'' or 11 --'"},
        {"ymd", "2012'-01-01", "F='2012''-01-01'"},
    };
    for (const auto& c : cases) {
        Lines l;
        FilterAttribute a = attr(8, c.type, "F", c.cell);
        EXPECT_EQ(core::BuildCellConditions(a, l.sink()), c.expect) << c.type << " " << c.cell;
        EXPECT_TRUE(l.v.empty()) << c.cell;
    }
}

// Each dropped piece sends one message naming the display name and the piece, and the other pieces
// still form a condition. A missing side of 至 is an error. Extra operators, an empty right side of
// > or <, and non-numbers for int are info.
TEST(Filter, DroppedPieces) {
    struct Case {
        const char* cell;
        const char* expect; // what remains
        int level;
        const char* message;
    } cases[] = {
        {"1至", "", net::MsgError, "系统自动放弃筛选条件 年龄 1至 至 运算符两边必需有值"},
        {"至5,7", "isnull(A,0)=7", net::MsgError, "系统自动放弃筛选条件 年龄 至5 至 运算符两边必需有值"},
        {"1至5>9", "", net::MsgInfo, "系统自动放弃筛选条件 年龄 1至5>9 1段表达式不支持两个以上运算符,"},
        {"3>", "", net::MsgInfo, "系统自动放弃筛选条件 年龄 3>> 或 <运算符 右边必需有值"},
        {"<", "", net::MsgInfo, "系统自动放弃筛选条件 年龄 <> 或 <运算符 右边必需有值"},
        {">空", "", net::MsgInfo, "系统自动放弃筛选条件 年龄 >空 1段表达式不支持两个以上运算符,"},
        // A number column compared with a non-number would make the server refuse the whole
        // list: only that piece goes.
        {"3a,5", "isnull(A,0)=5", net::MsgInfo, "系统自动放弃筛选条件 年龄 3a 不是数字"},
        {"a>b", "", net::MsgInfo, "系统自动放弃筛选条件 年龄 a>b 不是数字"},
        {"1至x,>2.5", "isnull(A,0)>2.5", net::MsgInfo, "系统自动放弃筛选条件 年龄 1至x 不是数字"},
        {"-3,二十", "isnull(A,0)=-3", net::MsgInfo, "系统自动放弃筛选条件 年龄 二十 不是数字"},
    };
    for (const auto& c : cases) {
        Lines l;
        FilterAttribute a = attr(8, "int", "A", c.cell, "年龄");
        EXPECT_EQ(core::BuildCellConditions(a, l.sink()), c.expect) << c.cell;
        ASSERT_EQ(l.v.size(), 1u) << c.cell;
        EXPECT_EQ(l.v[0].first, c.level) << c.cell;
        EXPECT_EQ(l.v[0].second, c.message);
    }
}

// Only the first > is the operator, and the rest stays in the value. For 至 the first side ends at
// the first 至 and value2 holds everything after it.
TEST(Filter, OperatorsCountOnceAndFirstOccurrenceIsUsed) {
    core::FilterPiece p;
    Lines l;
    ASSERT_TRUE(core::ParseFilterCell(">>5", "x", p, l.sink()));
    EXPECT_EQ(p.op, core::FilterOp::Greater);
    EXPECT_EQ(p.value, ">5"); // right of the first ">"
    ASSERT_TRUE(core::ParseFilterCell("1至2至3", "x", p, l.sink()));
    EXPECT_EQ(p.value, "1");
    EXPECT_EQ(p.value2, "2至3");
    EXPECT_TRUE(l.v.empty());
}

// Only attributes of the asked view type with a non-empty cell contribute, each as a parenthesized
// clause joined by and. bit and combo cells map their displayed text to the choice number, and
// text with no match gives 0. Their clauses come before the string one here.
TEST(Filter, ConditionOfOneViewType) {
    std::vector<FilterAttribute> attrs = {
        attr(8, "string", "EmpName", "张"),
        attr(8, "bit", "NoPunch", "否"),
        attr(11, "int", "Lea_Days", ">3"),
        attr(8, "combo", "Sex", "女"),
        attr(8, "int", "Age", ""),
        attr(8, "combo", "Rank", "不存在"),
        attr(11, "ymd", "Lea_Date", "非空"),
    };
    attrs[3].choices = {{1, "男"}, {2, "女"}};
    Lines l;
    EXPECT_EQ(core::BuildFilterCondition(attrs, 8, l.sink()),
              "(isnull(NoPunch,0)=0) and (isnull(Sex,0)=2) and (isnull(Rank,0)=0) and "
              "(isnull(EmpName,'') like '%张%')");
    EXPECT_EQ(core::BuildFilterCondition(attrs, 11, l.sink()), "(isnull(Lea_Days,0)>3) and (Lea_Date is not null)");
    EXPECT_EQ(core::BuildFilterCondition(attrs, 42, l.sink()), "");
    EXPECT_EQ(core::BuildFilterCondition({}, 8, l.sink()), "");

    // A page request: employee part, line feed, the view's own part (nothing for type 8).
    std::vector<FilterAttribute> one = {attr(8, "int", "Age", "30"), attr(11, "int", "Lea_Days", "2")};
    // The type 8 condition comes first; for other types the view's own condition follows a line
    // feed. With no attributes only the line feed remains.
    EXPECT_EQ(core::BuildQueryCondition(one, 8, l.sink()), "(isnull(Age,0)=30)\n");
    EXPECT_EQ(core::BuildQueryCondition(one, 11, l.sink()), "(isnull(Age,0)=30)\n(isnull(Lea_Days,0)=2)");
    EXPECT_EQ(core::BuildQueryCondition({}, 31, l.sink()), "\n");
}

// Groups keep the order of first appearance, and each run of adjacent attributes becomes one entry
// of indexes. A group that comes back later, like 基本 at index 3, starts a new entry.
TEST(Filter, GroupsFollowFirstOccurrence) {
    std::vector<FilterAttribute> attrs = {attr(8, "int", "a", ""), attr(8, "int", "b", ""), attr(8, "int", "c", ""),
                                          attr(8, "int", "d", "")};
    attrs[0].group = "基本";
    attrs[1].group = "基本";
    attrs[2].group = "考勤";
    attrs[3].group = "基本"; // not adjacent: listed twice
    auto g = core::FilterGroups(attrs);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].first, "基本");
    EXPECT_EQ(g[0].second, (std::vector<int>{0, 1}));
    EXPECT_EQ(g[1].first, "考勤");
    EXPECT_EQ(g[2].second, (std::vector<int>{3}));
    // FilterTypeDescription returns a data type's help text and is empty for combo.
    EXPECT_EQ(core::FilterTypeDescription("ym"), "字符类型 支持运算符:> < , 至 空 非空");
    EXPECT_EQ(core::FilterTypeDescription("combo"), "");
}
