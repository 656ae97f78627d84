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
    EXPECT_FALSE(net::fromGbk(std::string("\xC8", 1))); // a lead byte with nothing after it
    EXPECT_EQ(net::fromGbkLossy(std::string("x\xFF", 2)), "x?");
}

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
    EXPECT_EQ(p.length, 9u);
}
