/*
 * Tests the GBK helpers and the fixed text fields of NetPacket. gbkLength counts the bytes a UTF-8
 * text takes in GBK. toGbk turns each unconvertible or malformed sequence into '?'. fromGbk fails
 * on invalid input, while fromGbkLossy substitutes '?'. The packet setters refuse any text that
 * leaves no room for its terminating NUL.
 */
#include <gtest/gtest.h>

#include "net/gbk.h"
#include "net/packet.h"

TEST(Gbk, ByteLengthsOfKnownTexts) {
    struct Case {
        const char* utf8;
        size_t bytes;
    } cases[] = {
        {"人事信息", 8},
        {"网络错误:与服务器失联...", 24},
        {"abc", 3},
        {"", 0},
        {"张三 Li", 7},
    };
    // Chinese characters count two bytes and ASCII one, so "张三 Li" is 2×2 + 3 = 7.
    for (const auto& c : cases) EXPECT_EQ(net::gbkLength(c.utf8), c.bytes) << c.utf8;
}

TEST(Gbk, RoundTripAndKnownBytes) {
    EXPECT_EQ(net::toGbk("人"), std::string("\xC8\xCB"));
    auto back = net::fromGbk(net::toGbk("人事信息 2026"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "人事信息 2026");
}

TEST(Gbk, UnmappableBecomesQuestionMarkInvalidIsError) {
    EXPECT_EQ(net::toGbk("a😀b"), "a?b");
    // A falsy result marks invalid input; the lossy variant instead keeps the valid prefix and
    // replaces the bad byte.
    EXPECT_FALSE(net::fromGbk(std::string("\xC8", 1))); // a lead byte with nothing after it
    EXPECT_EQ(net::fromGbkLossy(std::string("x\xFF", 2)), "x?");
}

// Texts going out are converted by table; each kind of sequence must come out as iconv makes it.
TEST(Gbk, EverySequenceKindConvertsAsIconvDoes) {
    struct Case {
        const char* what;
        std::string utf8, gbk;
    } cases[] = {
        {"two-byte GBK", "张三", "\xD5\xC5\xC8\xFD"},
        {"mixed with ASCII", "a人b", "a\xC8\xCB" "b"},
        {"two-byte UTF-8 sequence", "\xC2\xB7", "\xA1\xA4"},         // middle dot
        {"single-byte euro", "\xE2\x82\xAC", "\x80"},
        {"one-way mapping", "\xE2\x80\x95", "\xA8\x44"},              // horizontal bar
        {"outside GBK", "x\xF0\x9F\x98\x80y", "x?y"},
        {"unmappable three-byte", "\xEA\xB0\x80", "?"},                // a Hangul syllable
        {"truncated at the end", "a\xE4\xBA", "a?"},
        {"overlong form", "\xC0\x80z", "?z"},
        {"surrogate", "\xED\xA0\x80z", "?z"},
        {"stray continuation", "\x80\x80z", "??z"},
        {"broken sequence swallows what its lead announced", "\xE4zz\xE4\xBA\xBA", "?\xC8\xCB"},
    };
    // Malformed input yields one '?' per broken sequence. In the last case the lead byte consumes
    // the two z's it announced, so they produce no output.
    for (const auto& c : cases) EXPECT_EQ(net::toGbk(c.utf8), c.gbk) << c.what;
}

// text1 holds at most 19 bytes plus its NUL. A 20-byte text is refused and leaves the field empty.
// text2 counts GBK bytes, so nine Chinese characters (18 bytes) fit and ten (20 bytes) do not.
TEST(Packet, TextFieldsKeepTheirNulAndRefuseOverflow) {
    net::NetPacket p(0x01, 0x01);
    EXPECT_TRUE(p.setText1(std::string(19, 'a')));
    EXPECT_EQ(p.text1Str(), std::string(19, 'a'));
    EXPECT_FALSE(p.setText1(std::string(20, 'a')));
    EXPECT_EQ(p.text1Str(), "");
    // Ten Chinese characters are 20 bytes: no room for the NUL.
    EXPECT_FALSE(p.setText2("一二三四五六七八九十"));
    EXPECT_TRUE(p.setText2("一二三四五六七八九"));
    EXPECT_TRUE(p.setPayloadText("人事信息"));
    // setPayloadText sets length to the GBK size plus the NUL: 4 characters give 8 + 1 = 9.
    EXPECT_EQ(p.length, 9u);
}
