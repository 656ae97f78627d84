// Texts users write — report conditions and SQL editor statements — against the real server:
// long texts, texts that never end or grow without bound, and what the rest of the server can
// still do meanwhile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/report_requests.h"
#include "client_session.h"
#include "server/handlers/reports/report_source.h"
#include "support/server_db.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

std::unique_ptr<ClientSession> loginAs(const ServerProcess& s, const std::string& user, const std::string& pw) {
    auto c = std::make_unique<ClientSession>();
    if (!c->connect(s) || c->login(user, pw) <= 0) return nullptr;
    return c;
}

int reportId(ClientSession& s, const std::string& name) {
    std::vector<report::ReportRow> rows;
    report::FetchReportList(s.conn, rows);
    for (const auto& r : rows)
        if (r.name == name) return r.id;
    return -1;
}

std::string lastLine(const ClientSession& s) { return s.lines.empty() ? std::string() : s.lines.back().second; }

// A text that runs until something stops it.
const char* kEndless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT max(i) FROM n";

} // namespace

TEST(UserSqlParsing, ArgumentsComeOutOfConditionsOutsideQuotedText) {
    struct Case {
        const char* cond;
        const char* rest;
        std::vector<std::pair<std::string, store::Value>> args;
    };
    const Case cases[] = {
        {"@Month = '2025-04'", "1 = 1", {{"@Month", std::string("2025-04")}}},
        {"@a=1 AND Dep_Name = 'x' AND @b = -2.5", "1 = 1 AND Dep_Name = 'x' AND 1 = 1",
         {{"@a", int64_t(1)}, {"@b", -2.5}}},
        // A doubled quote stays one quote of the value.
        {"@n = 'O''Brien'", "1 = 1", {{"@n", std::string("O'Brien")}}},
        // Inside quoted text nothing is an argument, even after a doubled quote.
        {"EmpName = '@x = 1' AND EmpName = 'a''@y = 2'", "EmpName = '@x = 1' AND EmpName = 'a''@y = 2'", {}},
        // Not arguments: no literal, an unclosed text.
        {"@a = EmpName", "@a = EmpName", {}},
        {"@a = 'open", "@a = 'open", {}},
        // A number too large for the database travels as text rather than failing the request.
        {"@a = 99999999999999999999", "1 = 1", {{"@a", std::string("99999999999999999999")}}},
    };
    for (const Case& c : cases) {
        std::string cond = c.cond;
        auto args = virud::reports::takeArguments(cond);
        EXPECT_EQ(cond, c.rest) << c.cond;
        EXPECT_EQ(args.size(), c.args.size()) << c.cond;
        for (const auto& [name, value] : c.args) EXPECT_EQ(args[name], value) << c.cond << " " << name;
    }
}

TEST(UserSqlParsing, DefinitionsAreRecognisedByShape) {
    struct Case {
        const char* text;
        bool ok;
        const char *kind, *name, *body;
    };
    const Case cases[] = {
        {"CREATE VIEW v AS SELECT 1", true, "view", "v", "SELECT 1"},
        {"  alter  or   replace\nPROCEDURE rp_x\tas\n SELECT @a", true, "procedure", "rp_x", "SELECT @a"},
        {"create proc p as select 1", true, "proc", "p", "select 1"},
        {"create function f as x", true, "function", "f", "x"},
        {"createview v as select 1", false, "", "", ""},
        {"create table t as select 1", false, "", "", ""},
        {"create view v(a) as select 1", false, "", "", ""},
        {"create view v as", false, "", "", ""},
        {"create view 1v as select 1", false, "", "", ""},
        {"select 1", false, "", "", ""},
    };
    for (const Case& c : cases) {
        virud::reports::Definition d;
        ASSERT_EQ(virud::reports::parseDefinition(c.text, d), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.body, c.body);
    }
}

// Texts long enough to have overflowed the stack of a pattern matcher that recursed once per
// character; the server answers them and goes on serving.
TEST(UserSql, LongTextsAreAnsweredAndTheServerLives) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    const int roster = reportId(*admin, "员工花名册");
    ASSERT_GT(roster, 0);
    report::DataTable t;
    // 20,000 characters of quoted text inside a condition.
    EXPECT_EQ(report::FetchReportData(admin->conn, roster, "@p = '" + std::string(20000, 'a') + "'", t), 1)
        << lastLine(*admin);
    EXPECT_FALSE(t.rows.empty());
    // 50,000 characters in the SQL editor, in a definition and in a plain query.
    EXPECT_GE(report::RunSqlText(admin->conn, "CREATE VIEW v_long AS SELECT '" + std::string(50000, 'b') + "' AS x"), 0)
        << lastLine(*admin);
    EXPECT_GE(report::RunSqlText(admin->conn, "SELECT '" + std::string(50000, 'c') + "'"), 0) << lastLine(*admin);
    // Past the bound of each text: refused with a reason, not run.
    EXPECT_EQ(report::FetchReportData(admin->conn, roster, "@p = '" + std::string(40000, 'a') + "'", t), 0);
    EXPECT_NE(lastLine(*admin).find("条件太长"), std::string::npos) << lastLine(*admin);
    EXPECT_LT(report::RunSqlText(admin->conn, "SELECT '" + std::string(90000, 'c') + "'"), 0);
    EXPECT_NE(lastLine(*admin).find("语句太长"), std::string::npos) << lastLine(*admin);
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
}

TEST(UserSql, LimitsStopTextsAndSayWhichWasHit) {
    ServerProcess server;
    server.extraArgs = {"--query-timeout", "2", "--db-connections", "3", "--max-result-rows", "50"};
    ASSERT_TRUE(server.start());
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    struct Case {
        std::string text, says;
    };
    const Case cases[] = {
        {kEndless, "时间限制"},
        // 400 MB in one value.
        {"SELECT length(hex(randomblob(400000000)))", "单个值超过"},
    };
    for (const Case& c : cases) {
        // The bound on one value is SQLite's own; PostgreSQL's is the time limit and the rows.
        if (testing_support::testPostgres() && c.says == "单个值超过") continue;
        const auto start = Clock::now();
        EXPECT_LT(report::RunSqlText(admin->conn, c.text), 0) << c.text;
        EXPECT_NE(lastLine(*admin).find(c.says), std::string::npos) << lastLine(*admin);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15)) << c.text;
    }
    // A report whose data has more rows than allowed says so rather than sending them all.
    const int roster = reportId(*admin, "员工花名册");
    report::DataTable t;
    EXPECT_EQ(report::FetchReportData(admin->conn, roster, "", t), 0);
    EXPECT_NE(lastLine(*admin).find("50 行"), std::string::npos) << lastLine(*admin);
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
}

TEST(UserSql, EndlessTextsLeaveRoomForLoginsAndStopWithTheirClientOrTheServer) {
    ServerProcess server;
    server.extraArgs = {"--query-timeout", "600", "--db-connections", "3"};
    ASSERT_TRUE(server.start());
    // More endless texts than the pool has connections, each from its own client.
    std::vector<std::unique_ptr<ClientSession>> runners;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        runners.push_back(loginAs(server, "admin", server.adminPassword));
        ASSERT_TRUE(runners.back());
    }
    for (auto& r : runners) {
        net::NetPacket p(0x23, 0x06);
        ASSERT_TRUE(net::SendWithText(p, r->conn, kEndless));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Logins and ordinary requests still find a connection.
    const auto start = Clock::now();
    auto clerk = loginAs(server, "clerk", server.clerkPassword);
    ASSERT_TRUE(clerk);
    EXPECT_GT(reportId(*clerk, "员工花名册"), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Clients that go away take their texts with them: the places come free for others.
    for (auto& r : runners) r->conn.close();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    EXPECT_GE(report::RunSqlText(admin->conn, "SELECT 1"), 0) << lastLine(*admin);
    // An endless text does not keep the server from stopping.
    net::NetPacket p(0x23, 0x06);
    ASSERT_TRUE(net::SendWithText(p, admin->conn, kEndless));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(server.pid, SIGTERM);
    const auto stopAt = Clock::now();
    bool gone = false;
    while (!gone && Clock::now() - stopAt < std::chrono::seconds(10)) {
        gone = waitpid(server.pid, nullptr, WNOHANG) == server.pid;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "still running 10 s after SIGTERM";
    if (gone) server.pid = -1;
}

TEST(UserSql, ReportDataKeepsToTheDepartmentFence) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto db = testing_support::openServerDb(server);
    const int64_t clerkId = *db->scalarInt("SELECT id FROM users WHERE name='clerk'");
    const int64_t inside = *db->scalarInt(
        "SELECT COUNT(*) FROM employees WHERE Dep_Id IN (SELECT Dep_Id FROM user_departments WHERE user_id=?)", clerkId);
    const int64_t everyone = *db->scalarInt("SELECT COUNT(*) FROM employees");
    ASSERT_GT(inside, 0);
    ASSERT_LT(inside, everyone) << "the demo clerk is fenced to some departments";
    // The clerk may also open the payroll report, as a site may grant.
    db->run("INSERT INTO user_report_rights(user_id, Node_Id) SELECT ?, n.Node_Id FROM report_nodes n "
            "JOIN reports r ON r.Rep_Id=n.Rep_Id WHERE r.Rep_Name='月度工资表'",
            clerkId);
    const int64_t paidInside = *db->scalarInt(
        "SELECT COUNT(*) FROM salary_month s JOIN employees e ON e.EmpId=s.EmpId WHERE s.Sam_Month='2025-04' AND "
        "e.Dep_Id IN (SELECT Dep_Id FROM user_departments WHERE user_id=?)",
        clerkId);
    const int64_t paidAll = *db->scalarInt("SELECT COUNT(*) FROM salary_month WHERE Sam_Month='2025-04'");

    auto clerk = loginAs(server, "clerk", server.clerkPassword);
    auto manager = loginAs(server, "manager", server.managerPassword);
    ASSERT_TRUE(clerk && manager);
    struct Case {
        const char* report;
        const char* condition;
        int64_t clerkRows, managerRows;
    };
    const Case cases[] = {
        {"员工花名册", "", inside, everyone},
        {"月度工资表", "@Month = '2025-04'", paidInside, paidAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        report::DataTable t;
        ASSERT_EQ(report::FetchReportData(clerk->conn, reportId(*manager, c.report), c.condition, t), 1)
            << lastLine(*clerk);
        EXPECT_EQ(static_cast<int64_t>(t.rows.size()), c.clerkRows);
        report::DataTable all;
        ASSERT_EQ(report::FetchReportData(manager->conn, reportId(*manager, c.report), c.condition, all), 1);
        EXPECT_EQ(static_cast<int64_t>(all.rows.size()), c.managerRows);
    }
    // A condition cannot widen the fence.
    report::DataTable t;
    ASSERT_EQ(report::FetchReportData(clerk->conn, reportId(*manager, "员工花名册"), "Dep_Name <> '' OR 1 = 1", t), 1);
    EXPECT_EQ(static_cast<int64_t>(t.rows.size()), inside);

    // A source that does not say each row's department is for administrators only.
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    ASSERT_GE(report::RunSqlText(admin->conn,
                                 "CREATE VIEW v_nodep AS SELECT d.Dep_Name AS Dep_Name, e.Jobnum AS Jobnum, e.EmpName "
                                 "AS EmpName, e.sex AS sex, e.Position AS Position, e.EntryDate AS EntryDate FROM "
                                 "employees e JOIN departments d ON d.Dep_Id = e.Dep_Id"),
              0)
        << lastLine(*admin);
    db->run("UPDATE report_sources SET Ds_Name='v_nodep' WHERE Ds_Name='v_rep_staff'");
    EXPECT_EQ(report::FetchReportData(clerk->conn, reportId(*manager, "员工花名册"), "", t), 0);
    EXPECT_NE(lastLine(*clerk).find("只有管理员"), std::string::npos) << lastLine(*clerk);
    ASSERT_EQ(report::FetchReportData(manager->conn, reportId(*manager, "员工花名册"), "", t), 1);
    EXPECT_EQ(static_cast<int64_t>(t.rows.size()), everyone);
}

// The users window is open read-only to every user; what it shows a plain user is names,
// levels and checks — never a hash, a password or an address.
TEST(UserSql, UsersAndRightsShowAPlainUserNothingSecret) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto clerk = loginAs(server, "clerk", server.clerkPassword);
    ASSERT_TRUE(clerk);
    auto db = testing_support::openServerDb(server);
    const int32_t adminId = static_cast<int32_t>(*db->scalarInt("SELECT id FROM users WHERE name='admin'"));
    std::string seen;
    for (auto [cls, op] : {std::pair{0x1B, 0x0D}, {0x1B, 0x05}, {0x1B, 0x06}, {0x1B, 0x0F}, {0x1B, 0x11}, {0x01, 0x03}}) {
        net::NetPacket p(static_cast<uint16_t>(cls), static_cast<uint16_t>(op));
        p.status = adminId;
        ASSERT_TRUE(net::SendPacket(clerk->conn, p));
        net::ReceiveChain("", clerk->conn, p, [&](std::span<const char> b) { seen.append(b.data(), b.size()); });
        seen += p.payloadStr();
    }
    ASSERT_FALSE(seen.empty());
    for (const std::string& secret : {std::string("$argon2"), server.adminPassword, server.clerkPassword,
                                      server.managerPassword, std::string("127.0.0.1")})
        EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
}

// On PostgreSQL the database itself refuses what a user's text must not do, however the text
// spells it: it runs in a read-only transaction from start to end, under a role that cannot
// read the tables the read guard hides.
TEST(UserSql, PostgresRunsUserTextsReadOnlyUnderTheReportRole) {
    if (!testing_support::testPostgres()) GTEST_SKIP() << "needs VIRUD_TEST_POSTGRES";
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    std::string before, after;
    ASSERT_TRUE(testing_support::psql(server.postgres, "SELECT count(*) FROM pg_largeobject_metadata", &before));
    // A large object written through a spelling of the name no word list knows: whatever the
    // text returns, nothing it wrote is kept.
    report::RunSqlText(admin->conn, "SELECT U&\"\\006Co_from_bytea\"(0, 'x'::bytea)");
    ASSERT_TRUE(testing_support::psql(server.postgres, "SELECT count(*) FROM pg_largeobject_metadata", &after));
    EXPECT_EQ(after, before) << "a large object was written";
    // A lock held past the text would stop the other servers' writers.
    report::RunSqlText(admin->conn, "SELECT U&\"\\0070g_advisory_lock\"(4242)");
    std::string held;
    ASSERT_TRUE(testing_support::psql(server.postgres, "SELECT count(*) FROM pg_locks WHERE locktype='advisory' AND objid=4242", &held));
    EXPECT_EQ(held, "0\n") << "an advisory lock outlived the text";
    // A query inside a function's argument, which the plan does not show, reading password hashes.
    EXPECT_LT(report::RunSqlText(admin->conn,
                                 "SELECT ts_rewrite('a'::tsquery, 'SELECT pwd_hash::tsquery, ''b''::tsquery FROM users')"),
              0)
        << lastLine(*admin);
    // Reading what the guard shows still works.
    EXPECT_GE(report::RunSqlText(admin->conn, "SELECT COUNT(*) FROM employees"), 0) << lastLine(*admin);
}

// A text that would run for a minute is stopped by the database at the query time limit, even
// when its sleep is spelled so that no word list knows it, and the session goes on.
TEST(UserSql, PostgresStopsAUserTextAtTheTimeLimit) {
    if (!testing_support::testPostgres()) GTEST_SKIP() << "needs VIRUD_TEST_POSTGRES";
    ServerProcess server;
    server.extraArgs = {"--query-timeout", "2"};
    ASSERT_TRUE(server.start());
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_LT(report::RunSqlText(admin->conn, "SELECT U&\"\\0070g_sleep\"(60)"), 0) << lastLine(*admin);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(50)) << "the sleep ran to its end";
    EXPECT_GE(report::RunSqlText(admin->conn, "SELECT COUNT(*) FROM employees"), 0) << lastLine(*admin);
}
