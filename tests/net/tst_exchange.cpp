/*
 * Tests the client side of a request exchange against a scripted peer. ExchangeRequest sends one
 * packet, then reads a chain of reply packets and hands each payload to a callback, which here
 * appends rows to a RowVector. The chain ends on status 1, on an empty payload, on a server error
 * or on a lost connection. The fixture gives the Connection a sink that records every (level,
 * text) message and attaches the peer before each test. chain() queues the peer's script first and
 * only then issues the request. Other tests cover the inline-or-block choice and size limit of
 * SendWithText, the levels used by ReportReplyStatus, and the summary packet that follows a chain.
 */
#include <gtest/gtest.h>

#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"
#include "support/peer.h"

using testing_support::reply;
using testing_support::ScriptedPeer;

namespace {

// Keeps every (level, text) the connection reports, in order. sink() captures this, so a Messages
// must outlive the Connection it feeds; the fixture declares msgs before conn, so it is built
// first and destroyed last.
struct Messages {
    std::vector<std::pair<int, std::string>> lines;
    net::MessageSink sink() {
        return [this](int l, const std::string& t) { lines.emplace_back(l, t); };
    }
};

// Builds a row stream: each part followed by a NUL, then one more NUL that ends the stream. For
// example, {"5","a","b"} gives "5\0a\0b\0\0", which is 7 bytes.
std::string rows(std::initializer_list<const char*> parts) {
    std::string s;
    for (auto p : parts) {
        s += p;
        s.push_back('\0');
    }
    s.push_back('\0');
    return s;
}

struct ExchangeFixture : ::testing::Test {
    Messages msgs;
    net::Connection conn{msgs.sink()};
    ScriptedPeer peer;
    // Two columns per row; with ids turned on, each row reads as an id followed by two texts, so
    // rows({"5","a","b"}) yields one row.
    net::RowVector list{2};
    void SetUp() override { peer.attach(conn); }
    // Returns ExchangeRequest's result, which the tests expect to be 1 for a chain that ends
    // normally, the server's negative status on a refusal, and 0 for a lost connection.
    int chain(std::string script, bool closeAfter = false) {
        peer.send(std::move(script), closeAfter);
        net::NetPacket p(0x10, 0x02);
        // The prefix is put in front of any server error text reported to the sink, as
        // ServerErrorInSecondPacketKeepsFirstRows checks.
        return net::ExchangeRequest("获取报表数据 ", conn, p,
                                    [&](std::span<const char> pl) { net::AppendRows(pl, list, true); });
    }
};

} // namespace

// A status-1 reply and a status-0 reply with an empty payload both end the chain with result 1 and
// add no rows.
TEST_F(ExchangeFixture, ChainEndsAtStatusOneOrLengthZero) {
    struct Case {
        int32_t status;
        size_t rowsBefore;
    } cases[] = {{1, 0}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(chain(reply(c.status, "")), 1);
        EXPECT_EQ(list.rows.size(), c.rowsBefore);
        // Consumes the 260-byte request packet that chain() wrote, so the next case starts on a
        // clean stream.
        peer.read(260);
    }
    // A status-1 packet with rows is still processed, then the chain ends.
    EXPECT_EQ(chain(reply(1, rows({"5", "a", "b"}))), 1);
    EXPECT_EQ(list.rows.size(), 1u);
    EXPECT_TRUE(msgs.lines.empty());
}

// 200 bytes is the largest payload carried inside the reply packet itself; 201 bytes must come as
// a separate block after it.
TEST_F(ExchangeFixture, InlineUpTo200BytesBlockAbove) {
    // Both payloads are whole streams: 200 bytes inline, 201 bytes as a follow-up block.
    auto streamOf = [](size_t size) {
        // Layout is "1\0" (2 bytes), then size-6 x's, then "\0" (1), then "y\0" (2), then the end
        // NUL (1); for size 200 that is 194 x's.
        std::string s = "1";
        s.push_back('\0');
        s += std::string(size - 6, 'x');
        s.push_back('\0');
        s += "y";
        s.push_back('\0');
        s.push_back('\0');
        EXPECT_EQ(s.size(), size);
        return s;
    };
    std::string a = streamOf(200), b = streamOf(201);
    // The status-0 reply keeps the chain going; the status-1 reply ends it and sends its stream as
    // a block.
    EXPECT_EQ(chain(reply(0, a) + reply(1, b, true)), 1);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].second[0].size(), 194u);
    EXPECT_EQ(list.rows[1].second[0].size(), 195u);
    EXPECT_EQ(list.rows[1].second[1], "y");
}

// The existing row with id 99 stays first. Rows 1 to 4 follow in packet order, and the middle
// packet carries two rows.
TEST_F(ExchangeFixture, ThreePacketsAppendInOrderAfterExistingRows) {
    list.rows.push_back({99, {"old", "row"}});
    std::string script = reply(0, rows({"1", "a", "b"})) + reply(0, rows({"2", "c", "d", "3", "e", "f"})) +
                         reply(1, rows({"4", "g", "h"}));
    EXPECT_EQ(chain(script), 1);
    ASSERT_EQ(list.rows.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.rows[i].first, i == 0 ? 99 : i);
}

// A -1 reply in the second packet gives result -1, keeps the row from the first packet, reports
// the prefix plus the decoded reason at level 1, and leaves the connection open. The reason is GBK
// with a trailing NUL.
TEST_F(ExchangeFixture, ServerErrorInSecondPacketKeepsFirstRows) {
    EXPECT_EQ(chain(reply(0, rows({"1", "a", "b"})) + reply(-1, net::toGbk("查询失败") + '\0')), -1);
    ASSERT_EQ(list.rows.size(), 1u);
    ASSERT_EQ(msgs.lines.size(), 1u);
    EXPECT_EQ(msgs.lines[0], std::make_pair(1, std::string("获取报表数据 查询失败")));
    EXPECT_TRUE(conn.isOpen());
}

TEST_F(ExchangeFixture, PeerClosingMidBlockIsALostConnection) {
    std::string block(5000, 'z');
    // Keeps only the 260-byte header and the first 1000 bytes of the 5000-byte block the header
    // announces, then the peer closes.
    std::string script = reply(1, block, true).substr(0, 260 + 1000);
    EXPECT_EQ(chain(script, true), 0);
    // A lost connection resets the handle to 0, and a second request on it returns 0 and reports
    // the same message again.
    EXPECT_EQ(conn.handle(), 0);
    ASSERT_FALSE(msgs.lines.empty());
    EXPECT_EQ(msgs.lines.back(), std::make_pair(1, std::string(net::kLostConnection)));
    // Every later request fails the same way without touching a socket.
    net::NetPacket p(0x01, 0x03);
    EXPECT_EQ(net::ExchangeRequest("x ", conn, p, {}), 0);
    EXPECT_EQ(msgs.lines.back().second, net::kLostConnection);
}

// A declared length of 102401 must end the exchange with result 0 and a closed connection instead
// of reading that many bytes.
TEST_F(ExchangeFixture, OversizedLengthNeverReadsPastTheBuffer) {
    net::NetPacket p;
    p.status = 1;
    p.length = 102401;
    EXPECT_EQ(chain(testing_support::packetBytes(p)), 0);
    EXPECT_EQ(conn.handle(), 0);
}

// 102399 bytes of text plus its NUL make 102400 bytes, which is accepted and sent as a 260-byte
// header plus a block. The reader runs on its own thread so the large write and the read can
// proceed together.
TEST_F(ExchangeFixture, SendWithTextLimit) {
    net::NetPacket p(0x10, 0x02);
    std::string ok(102399, 'a');
    std::thread reader([&] {
        std::string got = peer.read(260 + 102400);
        EXPECT_EQ(got.size(), 260u + 102400u);
        EXPECT_EQ(got.back(), '\0');
    });
    EXPECT_TRUE(net::SendWithText(p, conn, ok));
    reader.join();
    EXPECT_EQ(p.length, 102400u);

    // 102400 bytes of text leave no room for the NUL, so the call is refused with a level-1
    // message and the connection stays open.
    std::string tooLong(102400, 'a');
    EXPECT_FALSE(net::SendWithText(p, conn, tooLong));
    ASSERT_EQ(msgs.lines.size(), 1u);
    EXPECT_EQ(msgs.lines[0], std::make_pair(1, std::string("批量添加人数超过最大上限")));
    EXPECT_TRUE(conn.isOpen());
    // The limit counts GBK bytes: 51200 Chinese characters are 102400 bytes.
    EXPECT_FALSE(net::SendWithText(p, conn, [] {
        std::string s;
        for (int i = 0; i < 51200; ++i) s += "人";
        return s;
    }()));
}

// 8 bytes of text plus the NUL give a length of 9, and the text travels inside the packet's
// payload.
TEST_F(ExchangeFixture, ShortTextGoesInline) {
    net::NetPacket p(0x10, 0x02);
    ASSERT_TRUE(net::SendWithText(p, conn, "EmpId=5\n"));
    std::string got = peer.read(260);
    net::NetPacket sent;
    std::memcpy(&sent, got.data(), 260);
    EXPECT_EQ(sent.length, 9u);
    EXPECT_STREQ(sent.payload, "EmpId=5\n");
}

// Each reply status maps to a report level. -1 gives level 1 and -2 gives level 2; -30 with
// reportSuccess also gives level 2. Status 0 gives nothing, and a positive status with
// reportSuccess gives level 4. Each message is the prefix plus the payload text.
TEST_F(ExchangeFixture, ReplyStatusReportsByLevel) {
    struct Case {
        int32_t status;
        bool reportSuccess;
        int level; // 0: nothing reported
    } cases[] = {{-1, false, 1}, {-2, false, 2}, {-30, true, 2}, {0, false, 0}, {5, true, 4}, {1, true, 4}};
    for (const auto& c : cases) {
        msgs.lines.clear();
        net::NetPacket r;
        r.status = c.status;
        r.setPayloadText("原因");
        net::ReportReplyStatus(conn, r, "登陆 ", c.reportSuccess);
        if (c.level == 0) {
            EXPECT_TRUE(msgs.lines.empty());
        } else {
            ASSERT_EQ(msgs.lines.size(), 1u);
            EXPECT_EQ(msgs.lines[0], std::make_pair(c.level, std::string("登陆 原因")));
        }
    }
}

// The summary packet follows the status-1 reply on the same stream, so ReadQuerySummary must run
// after the chain. It reads the total from text1, the page size from text2 and the page count from
// the payload.
TEST_F(ExchangeFixture, SummaryPacketAfterTheChain) {
    net::NetPacket s;
    s.setText1("1234");
    s.setText2("50");
    s.setPayloadText("25");
    EXPECT_EQ(chain(reply(1, rows({"1", "a", "b"})) + testing_support::packetBytes(s)), 1);
    net::QuerySummary q;
    ASSERT_TRUE(net::ReadQuerySummary(conn, q, "x "));
    EXPECT_EQ(q.total, "1234");
    EXPECT_EQ(q.pageSize, "50");
    EXPECT_EQ(q.pages, "25");
}
