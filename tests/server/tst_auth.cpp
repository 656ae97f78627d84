#include <gtest/gtest.h>

#include "client/core/rights.h"
#include "client_session.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;

namespace {
struct ServerFixture : testing_support::SharedServer<ServerFixture> {};
} // namespace

TEST_F(ServerFixture, GreetingThenLoginAndRights) {
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    EXPECT_NE(s.greeting.status, -1);

    EXPECT_LT(s.login("admin", "wrong"), 0);
    ASSERT_FALSE(s.lines.empty());
    EXPECT_EQ(s.lines.back().first, 2);
    EXPECT_EQ(s.lines.back().second.rfind("登陆 ", 0), 0u);
    EXPECT_TRUE(s.conn.isOpen()); // a wrong password leaves the connection usable

    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    EXPECT_EQ(s.level, 2);

    core::Rights rights;
    EXPECT_EQ(core::FetchAppRights(s.conn, s.userId, rights), 1);
    EXPECT_GT(rights.table().size(), 24u * 11u);
}

TEST_F(ServerFixture, WrongNameAndWrongPasswordLookTheSame) {
    ClientSession a, b;
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    int s1 = a.login("nobody", "x");
    int s2 = b.login("admin", "x");
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(a.lines.back(), b.lines.back());
}

TEST_F(ServerFixture, RightsFollowTheUserNotTheRequest) {
    ClientSession clerk;
    ASSERT_TRUE(clerk.connect(server));
    ASSERT_GT(clerk.login("clerk", server.clerkPassword), 0);
    EXPECT_EQ(clerk.level, 0);
    core::Rights r;
    // Asking for the administrator's rights (id 1) still returns the clerk's own.
    ASSERT_EQ(core::FetchAppRights(clerk.conn, 1, r), 1);
    std::string msg;
    EXPECT_NE(r.CheckRight(0, 8, 4, msg), 0); // may query staff
    EXPECT_EQ(r.CheckRight(0, 8, 2, msg), 0); // may not delete staff
    EXPECT_EQ(r.CheckRight(0, 69, 4, msg), 0); // no payroll

    ClientSession manager;
    ASSERT_TRUE(manager.connect(server));
    ASSERT_GT(manager.login("manager", server.managerPassword), 0);
    EXPECT_EQ(manager.level, 1);
}

TEST_F(ServerFixture, RequestsBeforeLoginAndUnknownRequestsAreRefused) {
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    net::NetPacket p(0x01, 0x03);
    net::RowVector rows(4);
    EXPECT_EQ(net::ExchangeRequest("获取应用权限 ", s.conn, p, [&](auto pl) { net::AppendRows(pl, rows, false); }), -1);
    EXPECT_TRUE(rows.rows.empty());
    ASSERT_GT(s.login("admin", server.adminPassword), 0);

    net::NetPacket u(0x7E, 0x42);
    EXPECT_EQ(net::SendCommand(s.conn, u, "x ", false), -1);
    EXPECT_NE(s.lines.back().second.find("0x7E"), std::string::npos);
    // The session still answers afterwards.
    net::NetPacket again(0x01, 0x03);
    EXPECT_EQ(net::ExchangeRequest("获取应用权限 ", s.conn, again, {}), 1);
}

TEST_F(ServerFixture, UnknownRequestsKeepTheStreamInStep) {
    // Zero bytes left unread would be taken for a packet of class 0 and answered, so the next
    // request would read that answer instead of its own.
    struct Case {
        uint32_t length;
        size_t blockSent;
    };
    const Case cases[] = {{0, 0}, {200, 0}, {201, 201}, {4096, 4096}, {102400, 102400}, {102401, 0}, {0xFFFFFFFF, 0}};
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        net::NetPacket u(0x7E, 0x42);
        u.length = c.length;
        ASSERT_TRUE(net::SendPacket(s.conn, u));
        std::string block(c.blockSent, '\0');
        ASSERT_TRUE(net::SendAll(s.conn, block.data(), static_cast<long>(block.size())));
        net::NetPacket reply;
        ASSERT_TRUE(net::RecvPacket(s.conn, reply));
        EXPECT_EQ(reply.status, -1);
        net::NetPacket next(0x05, 0x1B);
        EXPECT_GE(net::SendCommand(s.conn, next, "清除输出窗内容", false), 1);
        ASSERT_TRUE(s.conn.isOpen());
    }
}

TEST_F(ServerFixture, LogoutNoticeEndsTheLogin) {
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    net::NetPacket bye(0x01, 0x02);
    ASSERT_TRUE(net::SendPacket(s.conn, bye));
    net::NetPacket p(0x01, 0x03);
    EXPECT_EQ(net::ExchangeRequest("获取应用权限 ", s.conn, p, {}), -1);
    // A notice with nobody logged in is still a notice: an answer to it would be read as the
    // reply of the next request.
    ASSERT_TRUE(net::SendPacket(s.conn, bye));
    EXPECT_GT(s.login("admin", server.adminPassword), 0);
}

TEST_F(ServerFixture, RefusedRecordRequestKeepsTheStreamInStep) {
    // An employee save before login carries its 1892-byte record; the refusal must consume it,
    // or the record's bytes would be read as the next requests.
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    net::NetPacket p(0x0E, 0x01);
    p.length = 1892;
    std::string record(1892, '\x01');
    ASSERT_TRUE(net::SendPacket(s.conn, p));
    ASSERT_TRUE(net::SendAll(s.conn, record.data(), static_cast<long>(record.size())));
    ASSERT_TRUE(net::RecvPacket(s.conn, p));
    EXPECT_EQ(p.status, -1);
    EXPECT_GT(s.login("admin", server.adminPassword), 0);
}

TEST_F(ServerFixture, OrganizationNoticeFollowsDepartmentHeads) {
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    // The demo company has a head for every department.
    net::NetPacket p(0x05, 0x1B);
    EXPECT_EQ(net::SendCommand(s.conn, p, "清除输出窗内容", false), 1);

    net::NetPacket add(0x33, 0x01);
    add.selector = 7;
    add.status = 1;
    add.length = 1;
    add.setPayloadBytes("\xD0\xC2\xB2\xBF\xC3\xC5", 6); // "新部门" without a head yet
    ASSERT_GT(net::SendCommand(s.conn, add, "添加下级部门 ", false), 0);
    net::NetPacket again(0x05, 0x1B);
    EXPECT_EQ(net::SendCommand(s.conn, again, "清除输出窗内容", false), 2);
}

TEST(ServerGreeting, UnreachableDatabaseIsAnnouncedOnConnect) {
    char tmpl[] = "/tmp/virud-nodb-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    ServerProcess server;
    server.dbOverride = tmpl; // a directory: SQLite cannot open it as a database
    ASSERT_TRUE(server.start());
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    EXPECT_EQ(s.greeting.status, -1);
    EXPECT_EQ(s.greeting.payloadStr(), "数据库连接失败");
    server.stop();
    rmdir(tmpl);
}
