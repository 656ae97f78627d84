// A database that is full or down is told to the user as such, in words that name no file,
// table or statement.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "authz_fixture.h"
#include "client_session.h"
#include "net/exchange.h"
#include "net/packet.h"
#include "server/db_pool.h"
#include "server/server.h"
#include "server/session.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"
#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ClientSession;
using testing_support::ServerProcess;

// The first reply to one request of the super administrator in a session of its own.
net::NetPacket askAsSuper(virud::ServerConfig& cfg, int userId, const std::string& request) {
    const std::string out =
        testing_support::AuthzWorld::sessionReplies(cfg, testing_support::Caller{"super", userId, 2}, request);
    net::NetPacket reply;
    reply.status = 99;
    if (out.size() >= net::kPacketSize) std::memcpy(static_cast<void*>(&reply), out.data(), sizeof reply);
    return reply;
}

TEST(DatabaseTrouble, FullDiskIsSaidAsSuch) {
    char tmpl[] = "/tmp/virud-full-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string path = std::string(tmpl) + "/full.db";
    int admin = 0;
    {
        auto db = store::openSqlite(path);
        store::migrate(*db);
        store::seedDatabase(*db, "none");
        admin = static_cast<int>(db->scalarInt("SELECT id FROM users WHERE name='admin'").value_or(0));
    }
    virud::ServerConfig cfg;
    cfg.dbPath = path;
    cfg.ioTimeoutSec = 5;
    // Not one page more: what SQLite says when the disk is full.
    cfg.openDb = [path] {
        auto db = store::openSqlite(path);
        const int64_t pages = db->scalarInt("PRAGMA page_count").value_or(1);
        db->exec("PRAGMA max_page_count=" + std::to_string(pages));
        return db;
    };
    cfg.pool = std::make_shared<virud::DbPool>(cfg.openDb, 2);
    // A stored procedure far larger than a page: saving it needs new pages.
    const std::string text = "CREATE PROCEDURE p_large AS SELECT '" + std::string(30000, 'x') + "' AS a";
    net::NetPacket p(0x23, 0x06);
    p.length = static_cast<uint32_t>(text.size() + 1);
    const std::string request = std::string(reinterpret_cast<const char*>(&p), sizeof p) + text + '\0';
    const net::NetPacket reply = askAsSuper(cfg, admin, request);
    EXPECT_EQ(reply.status, -1);
    EXPECT_EQ(reply.payloadStr(), "数据库空间不足");
    fs::remove_all(tmpl);
}

// Every connection of the server is cut, as a restart of PostgreSQL does.
TEST(DatabaseTrouble, StoppedPostgresIsSaidAsSuchAndTheServerRecovers) {
    if (!testing_support::testPostgres()) GTEST_SKIP() << "needs VIRUD_TEST_POSTGRES";
    ServerProcess server;
    ASSERT_TRUE(server.start());
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    ASSERT_TRUE(testing_support::psql(server.postgres,
                                      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    net::NetPacket p(0x10, 0x01);
    p.selector = 8;
    ASSERT_TRUE(net::SendPacket(s.conn, p));
    ASSERT_TRUE(net::RecvPacket(s.conn, p));
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.payloadStr(), "数据库暂时不可用, 请稍后再试");
    // The connection is opened again for the next request.
    net::NetPacket again(0x10, 0x01);
    again.selector = 8;
    int r = net::ExchangeRequest("", s.conn, again, [](std::span<const char>) {}, net::ChainMode::AlwaysBlock);
    EXPECT_EQ(r, 1);
}

} // namespace
