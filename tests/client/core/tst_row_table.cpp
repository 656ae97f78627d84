#include <gtest/gtest.h>

#include "client/core/row_table.h"
#include "net/gbk.h"

using core::RowTable;
using core::SortFlavour;

namespace {

// Rows named by one letter; item data 1, 2, 3, ... so moves can be read back as a word.
RowTable letters(const std::string& word, const std::string& checked = "") {
    RowTable t;
    t.InsertColumn(0, "名");
    for (size_t i = 0; i < word.size(); ++i) {
        t.InsertRow(t.rowCount(), static_cast<int32_t>(i + 1), {std::string(1, word[i])});
        if (checked.find(word[i]) != std::string::npos) t.SetCheck(static_cast<int>(i), true);
    }
    return t;
}

std::string word(const RowTable& t, int col = 0) {
    std::string s;
    for (int i = 0; i < t.rowCount(); ++i) s += t.text(i, col);
    return s;
}

std::string stream(std::initializer_list<const char*> parts) {
    std::string s;
    for (auto p : parts) {
        s += net::toGbk(p);
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

} // namespace

TEST(RowTable, MoveRowKeepsDataCheckAndMark) {
    struct Case {
        int from, to;
        const char* result;
        int returned;
    } cases[] = {
        {0, 2, "BCADE", 2},
        {4, 0, "EABCD", 0},
        {1, -3, "BACDE", 0}, // negative target becomes 0
        {2, 2, "ABCDE", 2},  // equal positions change nothing
        {0, 99, "BCDEA", 4}, // past the end lands last
    };
    for (const auto& c : cases) {
        RowTable t = letters("ABCDE", "A");
        t.SetSelectionMark(c.from);
        EXPECT_EQ(t.MoveRow(c.from, c.to), c.returned) << c.from << "->" << c.to;
        EXPECT_EQ(word(t), c.result) << c.from << "->" << c.to;
        int at = c.returned;
        EXPECT_EQ(t.selectionMark(), at);
        EXPECT_EQ(t.itemData(at), c.from + 1);
        EXPECT_EQ(t.isChecked(t.FindRowById(1)), true);
    }
}

TEST(RowTable, MoveCheckedBlock) {
    struct Case {
        const char* checked;
        const char* op; // "up", "down" or a target index
        const char* result;
    } cases[] = {
        {"BC", "down", "ADBCE"},
        {"CD", "up", "ACDBE"},
        {"A", "up", "ABCDE"},   // a check on row 0 alone moves nothing
        {"E", "down", "ABCDE"}, // nor one on the last row
        {"AE", "2", "BCAED"},
        {"DE", "0", "DEABC"},
        {"BD", "4", "ACEBD"},
        {"", "0", "ABCDE"},
    };
    for (const auto& c : cases) {
        RowTable t = letters("ABCDE", c.checked);
        std::string op = c.op;
        if (op == "up")
            t.MoveCheckedUp();
        else if (op == "down")
            t.MoveCheckedDown();
        else
            t.MoveCheckedRows(std::stoi(op));
        EXPECT_EQ(word(t), c.result) << c.checked << " " << c.op;
    }
}

TEST(RowTable, BlockMovesNeedCheckBoxesAndTwoRows) {
    RowTable one = letters("A", "A");
    one.MoveCheckedRows(0);
    EXPECT_EQ(word(one), "A");
    RowTable plain = letters("ABC", "C");
    plain.SetCheckBoxes(false);
    plain.MoveCheckedUp();
    EXPECT_EQ(word(plain), "ABC");
    std::string ids = "x";
    EXPECT_EQ(plain.GetCheckedIds(ids), 0);
}

TEST(RowTable, CheckedIdsTextAndArray) {
    RowTable t;
    t.InsertColumn(0, "名");
    t.InsertRow(0, 12, {"a"});
    t.InsertRow(1, 3, {"b"});
    t.InsertRow(2, 7, {"c"});
    std::string ids;
    EXPECT_EQ(t.GetCheckedIds(ids), 1);
    EXPECT_EQ(ids, "");

    t.SetCheck(0, true);
    t.SetCheck(2, true);
    EXPECT_EQ(t.GetCheckedIds(ids), 6);
    EXPECT_EQ(ids, "12,7");
    std::vector<unsigned long> arr{99};
    t.GetCheckedIds(arr); // appends
    EXPECT_EQ(arr, (std::vector<unsigned long>{99, 12, 7}));

    t.CheckIds("3,404,12");
    EXPECT_FALSE(t.isChecked(2)); // cleared first
    EXPECT_TRUE(t.isChecked(0));
    EXPECT_TRUE(t.isChecked(1));
    t.CheckAll(false);
    EXPECT_EQ(t.GetCheckedIds(ids), 1);
    t.CheckAll(true);
    t.GetCheckedIds(ids);
    EXPECT_EQ(ids, "12,3,7");
}

TEST(RowTable, SortStates) {
    auto make = [] {
        RowTable t;
        t.InsertColumn(0, "文本");
        t.InsertColumn(1, "数");
        t.column(1).data = 0x10000; // numeric
        const char* texts[] = {"bb", "A", "ccc", "D"};
        const char* nums[] = {"10", "9", "-1", "100"};
        for (int i = 0; i < 4; ++i) t.InsertRow(i, i, {texts[i], nums[i]});
        return t;
    };
    auto joined = [](const RowTable& t, int col) {
        std::string s;
        for (int i = 0; i < t.rowCount(); ++i) s += (i ? "|" : "") + t.text(i, col);
        return s;
    };
    // Clicking the same text column of a view five times: ascending (case-insensitive),
    // descending, shorter first, longer first, ascending.
    RowTable v = make();
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) {
        v.SortByColumn(0, SortFlavour::FourStates);
        got.push_back(joined(v, 0));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"A|bb|ccc|D", "D|ccc|bb|A", "D|A|bb|ccc", "ccc|bb|D|A", "A|bb|ccc|D"}));

    // A dialog grid toggles two states only.
    RowTable d = make();
    got.clear();
    for (int i = 0; i < 3; ++i) {
        d.SortByColumn(0, SortFlavour::TwoStates);
        got.push_back(joined(d, 0));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"A|bb|ccc|D", "D|ccc|bb|A", "A|bb|ccc|D"}));

    // Number columns compare values, not texts, and toggle in both flavours.
    for (auto flavour : {SortFlavour::TwoStates, SortFlavour::FourStates}) {
        RowTable n = make();
        got.clear();
        for (int i = 0; i < 3; ++i) {
            n.SortByColumn(1, flavour);
            got.push_back(joined(n, 1));
        }
        EXPECT_EQ(got, (std::vector<std::string>{"-1|9|10|100", "100|10|9|-1", "-1|9|10|100"}));
        EXPECT_EQ(n.column(1).data >> 16, 1u); // the type survives the state changes
    }

    // The header marks the column and the order the rows are in, until they change otherwise.
    RowTable m = make();
    EXPECT_EQ(m.sortedColumn(), -1);
    m.SortByColumn(0, SortFlavour::FourStates);
    m.SortByColumn(0, SortFlavour::FourStates);
    EXPECT_EQ(m.sortedColumn(), 0);
    EXPECT_EQ(m.sortedState(), 1); // descending
    m.SortByColumn(1, SortFlavour::FourStates);
    EXPECT_EQ(m.sortedColumn(), 1);
    EXPECT_EQ(m.sortedState(), 0);
    m.MoveRow(0, 2);
    EXPECT_EQ(m.sortedColumn(), -1);
    m.SortByColumn(1, SortFlavour::FourStates);
    m.DeleteAllRows();
    EXPECT_EQ(m.sortedColumn(), -1);

    RowTable single = letters("A");
    EXPECT_FALSE(single.SortByColumn(0, SortFlavour::FourStates));
    EXPECT_EQ(single.column(0).data, 0u); // the state does not advance either
}

TEST(RowTable, LengthStatesCountGbkBytes) {
    RowTable t;
    t.InsertColumn(0, "名");
    t.InsertRow(0, 1, {"abc"});  // 3 bytes
    t.InsertRow(1, 2, {"张三"}); // 4 bytes on the wire
    t.InsertRow(2, 3, {"z"});
    t.column(0).data = 2; // next click sorts shorter first
    t.SortByColumn(0, SortFlavour::FourStates);
    EXPECT_EQ(word(t), "zabc张三");
}

TEST(RowTable, UpdateRowFromStream) {
    RowTable t;
    for (int c = 0; c < 4; ++c) t.InsertColumn(c, "c" + std::to_string(c));
    t.InsertRow(0, 5, {"a", "b", "c", "d"});
    // Third column became empty: it and the later ones keep their old texts.
    EXPECT_TRUE(t.UpdateRowFromStream(stream({"5", "A", "B", "", "D"}), 0));
    EXPECT_EQ(t.text(0, 0) + t.text(0, 1) + t.text(0, 2) + t.text(0, 3), "ABcd");
    // Extra strings beyond the column count are ignored.
    EXPECT_TRUE(t.UpdateRowFromStream(stream({"5", "1", "2", "3", "4", "5"}), 0));
    EXPECT_EQ(t.text(0, 3), "4");
    EXPECT_FALSE(t.UpdateRowFromStream(stream({"5", "x"}), -1));
    EXPECT_FALSE(t.UpdateRowFromStream(stream({"5", "x"}), 1));
    EXPECT_FALSE(t.UpdateRowFromStream(std::span<const char>(), 0));
}

TEST(RowTable, FillsFromRowStreamAndNamesColumns) {
    RowTable t;
    t.InsertColumn(0, "工号");
    t.InsertColumn(1, "姓名");
    int n = 0;
    EXPECT_EQ(t.GetTitles(&n), "工号,姓名");
    EXPECT_EQ(n, 2);
    std::string s = stream({"41", "A01", "张三", "42", "A02", "李四"});
    ASSERT_TRUE(net::AppendRows(s.data(), s.size(), t, true));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.itemData(1), 42);
    EXPECT_EQ(t.text(1, 1), "李四");
    EXPECT_EQ(t.FindRowById(41), 0);
    EXPECT_EQ(t.FindRowById(7), -1);
    std::string none = stream({"x", "y"});
    net::AppendRows(none.data(), none.size(), t, false);
    EXPECT_EQ(t.itemData(2), 0); // rows without ids carry 0
    EXPECT_TRUE(t.DeleteRow(0));
    EXPECT_EQ(t.FindRowById(42), 0);
}

// The question before a delete says how many records go and, for up to three, which: a name the
// user knows first, then enough of the row to tell two records of one person apart.
TEST(RowTable, DeleteQuestionCountsAndNames) {
    RowTable t;
    t.InsertColumn(0, "工号");
    t.InsertColumn(1, "姓名");
    t.InsertColumn(2, "开始时间");
    t.InsertColumn(3, "天数");
    t.InsertRow(0, 41, {"A01", "张三", "2026-10-07", "1"});
    t.InsertRow(1, 42, {"A01", "张三", "2026-11-02", "2"});
    t.InsertRow(2, 43, {"", "", "", ""});
    t.InsertRow(3, 44, {"A02", "李四", "", "3"});
    struct Case {
        std::vector<int32_t> ids;
        const char* expect;
    };
    const Case cases[] = {
        {{41}, "确定删除所选项吗?\n共 1 条记录:\n张三 A01 2026-10-07"},
        {{41, 42, 44}, "确定删除所选项吗?\n共 3 条记录:\n张三 A01 2026-10-07\n张三 A01 2026-11-02\n李四 A02 3"},
        // A row with no text at all, and an id the list does not hold, are named by their number.
        {{43, 99}, "确定删除所选项吗?\n共 2 条记录:\n编号 43\n编号 99"},
        {{41, 42, 43, 44}, "确定删除所选项吗?\n共 4 条记录"},
    };
    for (const Case& c : cases) EXPECT_EQ(DeleteQuestion(t, c.ids), c.expect);

    // Without a name column the first texts of the row name it.
    RowTable plain;
    plain.InsertColumn(0, "日期");
    plain.InsertColumn(1, "类型");
    plain.InsertRow(0, 7, {"2026-10-01", "国庆"});
    EXPECT_EQ(DescribeRow(plain, 0), "2026-10-01 国庆");
}
