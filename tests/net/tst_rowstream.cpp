/*
 * Tests reading and writing row streams. A stream is NUL-terminated texts closed by one extra NUL.
 * AppendRows splits a stream into rows of the RowVector's column count, each optionally led by an
 * id parsed with ParseRowId, and returns false when there is no payload. RowWriter builds streams
 * in blocks no larger than its limit and refuses a row that does not fit, so the caller must
 * take() the block and add that row again. The writer tests read their blocks back through
 * AppendRows.
 */
#include <gtest/gtest.h>

#include "net/rowstream.h"

using net::RowVector;

// Same layout as rows() in the exchange tests: each part, its NUL, then the end NUL.
static std::string S(std::initializer_list<const char*> parts) {
    std::string s;
    for (auto p : parts) {
        s += p;
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

TEST(RowStream, IdThenColumns) {
    RowVector v(3);
    std::string s = S({"17", "a", "b", "c"});
    ASSERT_TRUE(net::AppendRows(s.data(), s.size(), v, true));
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].first, 17);
    EXPECT_EQ(v.rows[0].second, (std::vector<std::string>{"a", "b", "c"}));
}

// Leading spaces are skipped and a sign is accepted. Digits are read up to the first non-digit, no
// digits gives 0, and overflow clamps to INT32_MAX.
TEST(RowStream, IdParsing) {
    struct Case {
        const char* text;
        int32_t id;
    } cases[] = {
        {"17", 17}, {"  42", 42}, {"-5", -5}, {"+8", 8}, {"12ab", 12}, {"abc", 0}, {"", 0}, {"99999999999", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(net::ParseRowId(c.text), c.id) << c.text;
}

TEST(RowStream, EmptyStreamMissingPayloadAndCutRow) {
    RowVector v(2);
    std::string empty(1, '\0');
    // A stream holding only the end NUL succeeds and adds no rows; a null payload fails.
    EXPECT_TRUE(net::AppendRows(empty.data(), empty.size(), v, true));
    EXPECT_TRUE(v.rows.empty());
    EXPECT_FALSE(net::AppendRows(nullptr, 0, v, true));
    // The second row is cut short by the end of the payload: only the whole row is taken.
    std::string cut = S({"1", "x", "y"});
    // Dropping the end NUL lets the stream run into a second row, "2" then "p", which lacks its
    // last column; only the whole first row is kept and the call still succeeds.
    cut.pop_back();
    cut += std::string("2\0p", 3);
    EXPECT_TRUE(net::AppendRows(cut.data(), cut.size(), v, true));
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].second[1], "y");
}

// Without ids, four texts fill two rows of two columns. The empty text second in the first row
// stays a column rather than ending the stream, and each id is 0.
TEST(RowStream, RowsWithoutIdsAndEmptyInnerColumns) {
    RowVector v(2);
    std::string s = S({"a", "", "b", "c"});
    ASSERT_TRUE(net::AppendRows(s.data(), s.size(), v, false));
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].second, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(v.rows[1].first, 0);
}

// With a 64-byte limit, addRow returns false once the current block is full. The block is taken
// and the same row must then fit in the new one. Every block stays within 64 bytes, and reading
// all of them back gives the 20 rows in order.
TEST(RowStream, WriterSplitsAtRowBoundariesAndReadsBack) {
    net::RowWriter w(64);
    int added = 0;
    std::vector<std::string> blocks;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> row = {"员工" + std::to_string(i), ""};
        if (!w.addRow(i, row)) {
            blocks.push_back(w.take());
            ASSERT_TRUE(w.addRow(i, row));
        }
        ++added;
    }
    blocks.push_back(w.take());
    EXPECT_GT(blocks.size(), 1u);
    RowVector v(2);
    for (auto& b : blocks) {
        EXPECT_LE(b.size(), 64u);
        net::AppendRows(b.data(), b.size(), v, true);
    }
    ASSERT_EQ(v.rows.size(), 20u);
    EXPECT_EQ(v.rows[19].first, 19);
    EXPECT_EQ(v.rows[19].second[0], "员工19");
    EXPECT_EQ(v.rows[19].second[1], "");
}

// The first column is empty. Reading the block back must still give one row with "x" in its second
// column rather than an empty stream.
TEST(RowStream, WriterKeepsALeadingEmptyTextFromEndingTheStream) {
    net::RowWriter w;
    w.addRow({"", "x"});
    std::string b = w.take();
    RowVector v(2);
    net::AppendRows(b.data(), b.size(), v, false);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].second[1], "x");
}
