/*
 * Tests the client's rights table. Entries of group, function, value and name are added directly
 * or parsed from a payload of NUL-terminated GBK strings. CheckRight and HasRight look up a group
 * and function for a user level: level 2 always passes, a found entry returns its stored value,
 * and an unknown pair returns 2.
 */
#include <gtest/gtest.h>

#include "client/core/rights.h"
#include "net/gbk.h"

TEST(Rights, CheckRightTable) {
    core::Rights r;
    r.add({8, 1, 1, "人事信息添加"});
    r.add({8, 2, 0, "人事信息删除"});
    // A second entry for 8/2, which the first match overrides.
    r.add({8, 2, 1, "duplicate that must not win"});
    r.add({31, 4, 7, "请假查询"});
    struct Case {
        int level;
        uint16_t group, function;
        int result;
        const char* message; // nullptr: not checked
    } cases[] = {
        {2, 8, 2, 1, nullptr},                      // super administrator: always allowed
        {2, 99, 9, 1, nullptr},                     // even for unknown functions
        {1, 8, 2, 0, "人事信息删除 请联系管理员"}, // first of two equal entries decides
        {0, 8, 1, 1, "人事信息添加 请联系管理员"},
        {0, 31, 4, 7, nullptr}, // the value is handed back as is
        {0, 50, 5, 2, "非权限管控功能"},
    };
    for (const auto& c : cases) {
        std::string msg;
        // For found entries the message is the entry's name followed by the contact text, even
        // when the stored value allows the action.
        EXPECT_EQ(r.CheckRight(c.level, c.group, c.function, msg), c.result) << c.group << "/" << c.function;
        if (c.message) {
            EXPECT_EQ(msg, c.message);
        }
    }
}

TEST(Rights, HasRightMessages) {
    core::Rights r;
    r.add({8, 2, 0, "人事信息删除"});
    std::vector<std::pair<int, std::string>> lines;
    net::MessageSink sink = [&](int l, const std::string& t) { lines.emplace_back(l, t); };
    // HasRight calls the sink only on refusal (level 2) and for an unknown function (level 5). An
    // allowed call or a super administrator stays silent.
    EXPECT_EQ(r.HasRight(0, 8, 2, sink), 0);
    EXPECT_EQ(r.HasRight(0, 9, 9, sink), 2);
    EXPECT_EQ(r.HasRight(2, 8, 2, sink), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(2, std::string("没有权限 人事信息删除 请联系管理员")));
    EXPECT_EQ(lines[1], std::make_pair(5, std::string("非权限管控功能")));
}

TEST(Rights, PayloadRecordsAndLongNames) {
    core::Rights r;
    std::string pl;
    auto put = [&](const std::string& s) {
        pl += net::toGbk(s);
        pl.push_back('\0');
    };
    // Each record is four strings in the order group, function, value and name, and an extra NUL
    // ends the payload.
    put("8");
    put("4");
    put("1");
    put("人事信息查询");
    put("3");
    put("4");
    put("0");
    put(std::string(100, 'n'));
    pl.push_back('\0');
    r.appendPayload(pl);
    ASSERT_EQ(r.table().size(), 2u);
    EXPECT_EQ(r.table()[0].name, "人事信息查询");
    EXPECT_EQ(r.table()[1].group, 3u);
    // The 100-character name is cut to 79 bytes.
    EXPECT_EQ(r.table()[1].name.size(), 79u);
}
