/*
 * Tests the form field checks. Length limits are counted in GBK bytes, and tips go to a
 * MessageSink. Also covered are required fields, copying and integer reading, comma-separated id
 * lists, date-time parsing to local epoch seconds, refusal of characters GBK cannot carry, and the
 * sort number range of dictionaries.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "client/core/field_check.h"

namespace {
// Collects every sink message as (level, text). The returned sink captures this, so a Lines must
// outlive the sinks it hands out.
struct Lines {
    std::vector<std::pair<int, std::string>> v;
    net::MessageSink sink() {
        return [this](int l, const std::string& t) { v.emplace_back(l, t); };
    }
};

// Builds the expected value with mktime in local time, with tm_isdst -1 leaving daylight saving to
// the library, so the expectations follow the zone the test runs in.
int64_t local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}
} // namespace

// The message gives the byte limit as English characters, half of it rounded down as Chinese
// characters, then the current byte length: limit 9 shows 4, and four Chinese characters are 8
// bytes. A limit of 0 means no limit.
TEST(FieldCheck, CheckFieldTextCountsGbkBytes) {
    struct Case {
        const char* text;
        int limit;
        bool ok;
        const char* message;
    } cases[] = {
        {"123456789", 9, true, nullptr},
        {"1234567890", 9, false, "工号 内容超长 最大长度英文字符:9 或者 中文字符:4 当前长度:10"},
        {"  张三丰  ", 6, true, nullptr}, // trimmed first; 3 characters are 6 bytes
        {"张三丰四", 6, false, "姓名 内容超长 最大长度英文字符:6 或者 中文字符:3 当前长度:8"},
        {"   ", 9, false, "工号 必填项"},
        {"任意长度的文本都可以", 0, true, nullptr}, // no limit
    };
    for (const auto& c : cases) {
        Lines l;
        // The label is 姓名 only for the case whose message starts with it; every other case,
        // including those with no message, uses 工号.
        std::string label = std::string(c.message && std::string(c.message).rfind("姓名", 0) == 0 ? "姓名" : "工号");
        EXPECT_EQ(core::CheckFieldText(label, c.limit, c.text, l.sink()), c.ok) << c.text;
        if (c.message) {
            ASSERT_EQ(l.v.size(), 1u);
            EXPECT_EQ(l.v[0].first, net::MsgTip);
            EXPECT_EQ(l.v[0].second, c.message);
        } else {
            EXPECT_TRUE(l.v.empty());
        }
    }
}

// CopyFieldText changes dest only on success, after trimming. ReadShortField fills a 20-byte
// array, so at most 19 bytes of text fit: ten Chinese characters are 20 bytes and are refused.
TEST(FieldCheck, RequireCopyAndRead) {
    Lines l;
    EXPECT_FALSE(core::RequireField(" \t", "部门", l.sink()));
    EXPECT_TRUE(core::RequireField("x", "部门", l.sink()));
    std::string dest = "old";
    // byte length + 1 must fit the limit: "张三" is 4 bytes, needs 5.
    EXPECT_FALSE(core::CopyFieldText(4, " 张三 ", dest, "姓名", l.sink()));
    EXPECT_EQ(dest, "old");
    EXPECT_TRUE(core::CopyFieldText(5, " 张三 ", dest, "姓名", l.sink()));
    EXPECT_EQ(dest, "张三");
    int v = 0;
    EXPECT_TRUE(core::ReadIntField(v, " 42 ", "排序", l.sink()));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(core::ReadIntField(v, "1234567890", "排序", l.sink()));
    char shortField[20];
    EXPECT_TRUE(core::ReadShortField("研发部", shortField, "名称", l.sink()));
    EXPECT_EQ(std::string(shortField).size(), 6u); // GBK bytes
    EXPECT_FALSE(core::ReadShortField("一二三四五六七八九十", shortField, "名称", l.sink()));
    std::vector<std::string> texts;
    // Only message texts and their order are checked: the required field comes first, then the
    // copy, and the short field comes last.
    for (auto& [lvl, t] : l.v) texts.push_back(t);
    EXPECT_EQ(texts[0], "部门:必填项");
    EXPECT_EQ(texts[1], "字符超长: 姓名");
    EXPECT_EQ(texts.back(), "名称 内容超长 最大长度英文字符:19 或者 中文字符:9 当前长度:20");
}

// A non-empty list counts its separators plus one, so a trailing comma adds an empty item.
// TakeFirstItem copies the first item, removes it with its comma only when asked, and taking the
// last item empties the list.
TEST(FieldCheck, ItemsOfIdLists) {
    EXPECT_EQ(core::CountItems("", ','), 0);
    EXPECT_EQ(core::CountItems("5", ','), 1);
    EXPECT_EQ(core::CountItems("5,6,7", ','), 3);
    EXPECT_EQ(core::CountItems("5,", ','), 2);

    std::string list = "11,22,33", item;
    core::TakeFirstItem(list, item, false);
    EXPECT_EQ(item, "11");
    EXPECT_EQ(list, "11,22,33");
    core::TakeFirstItem(list, item, true);
    EXPECT_EQ(list, "22,33");
    core::TakeFirstItem(list, item, true);
    core::TakeFirstItem(list, item, true);
    EXPECT_EQ(item, "33");
    EXPECT_EQ(list, "");
}

// Dates take -, / or . separators, or eight bare digits. A time must have both colons or be an
// hour alone, and the hour alone is ignored, so "2024-04-30 12" equals midnight. A bad date, time,
// year before 1900 or length gives 0.
TEST(FieldCheck, ParseDateTime) {
    struct Case {
        const char* text;
        int64_t expect;
    } cases[] = {
        {"2024-02-29", local(2024, 2, 29)},
        {"2000-02-29", local(2000, 2, 29)},
        {"1900-02-29", 0},
        {"2023-02-29", 0},
        {"20240229", local(2024, 2, 29)}, // 4, 2 and 2 digits
        {"2024/3/5", local(2024, 3, 5)},
        {"2024.12.31", local(2024, 12, 31)},
        {"2024-04-31", 0},
        {"2024-13-01", 0},
        {"2024-00-10", 0},
        {"2024-05-06 07:08:09", local(2024, 5, 6, 7, 8, 9)},
        {"2024-05-06 07:08", 0},             // the second ":" must follow
        {"2024-02-31 12", 0},                // impossible days are refused with a time too
        {"2024-02-31 10:00:00", 0},
        {"2023-02-29 00:00:00", 0},
        {"2024-04-31 08:00:00", 0},
        {"2024-02-29 23:59:59", local(2024, 2, 29, 23, 59, 59)},
        {"2024-04-30 12", local(2024, 4, 30)},
        {"2024-05-06 24:00:00", 0},
        {"2024-05-06 23:60:00", 0},
        {"1899-12-31", 0},
        {"2024-5-0", 0},
        {"2024-1", 0},                       // too short
        {"2024-01-01 00:00:00.000000", 0}, // too long
    };
    for (const auto& c : cases) EXPECT_EQ(core::ParseDateTime(c.text), c.expect) << c.text;
    EXPECT_EQ(core::ParseDateTime(nullptr), 0);
}

// FirstUnsendableCharacter returns the first character GBK cannot encode, as UTF-8 text.
// CopyFieldText refuses such text with a message naming it and keeps dest.
TEST(FieldCheck, CharactersTheWireCannotCarryAreNamed) {
    struct Case {
        const char* text;
        const char* first; // "" when every character can be sent
    } cases[] = {
        {"张三 Zhang-3 ?", ""},
        {"王䶮", "䶮"},
        {"a😀b䶮", "😀"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(core::FirstUnsendableCharacter(c.text), c.first) << c.text;
    Lines l;
    std::string kept = "old";
    EXPECT_FALSE(core::CopyFieldText(20, "王䶮", kept, "姓名", l.sink()));
    EXPECT_EQ(kept, "old");
    ASSERT_EQ(l.v.size(), 1u);
    EXPECT_EQ(l.v[0].second, "姓名 中的字符 \"䶮\" 无法保存(系统字符集不支持), 请改用其他写法");
    EXPECT_FALSE(core::CheckFieldText("职位", 20, "工程师䶮", l.sink()));
}

// Sort numbers must fit 0..65535. Blank means 0 and leading zeros are allowed. Each refusal sends
// exactly one message, and v is not checked then.
TEST(FieldCheck, DictionarySortNumbersStayInTheRangeTheRequestsCarry) {
    struct Case {
        const char* typed;
        int stored; // -1: refused
    } cases[] = {{"", 0}, {"  ", 0}, {"7", 7}, {" 65535 ", 65535}, {"0", 0}, {"00042", 42},
                 {"65536", -1}, {"70000", -1}, {"-1", -1}, {"abc", -1}, {"1.5", -1}, {"123456", -1}};
    for (const auto& c : cases) {
        Lines l;
        int v = -99;
        EXPECT_EQ(core::ReadDictSortNumber(c.typed, v, l.sink()), c.stored >= 0) << c.typed;
        if (c.stored >= 0) EXPECT_EQ(v, c.stored) << c.typed;
        else EXPECT_EQ(l.v.size(), 1u) << c.typed;
    }
}
