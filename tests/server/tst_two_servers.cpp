// Two server processes on one PostgreSQL database: what one of them knows about the daily
// computation and about failed logins, the other knows too. Needs VIRUD_TEST_POSTGRES.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client_session.h"
#include "net/records/employee.h"
#include "net/records/personnel.h"
#include "support/server_db.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

struct TwoServers : testing::Test {
    ServerProcess a, b;
    void SetUp() override {
        if (!testing_support::testPostgres()) GTEST_SKIP() << "VIRUD_TEST_POSTGRES is not set";
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.startOn(a)); // the same database, already migrated and seeded
    }
    static std::unique_ptr<ClientSession> login(const ServerProcess& s, const std::string& user, const std::string& pw) {
        auto c = std::make_unique<ClientSession>();
        if (!c->connect(s) || c->login(user, pw) <= 0) return nullptr;
        return c;
    }
    // The daily computation of one employee and day; the reply's status (0 started, 1 busy).
    int startDaily(ClientSession& s) {
        const int64_t emp = testing_support::openServerDb(a)->scalarInt("SELECT MIN(EmpId) FROM employees").value_or(1);
        net::NetPacket p(0x1F, 0x09);
        p.setText1("2024-03-04");
        p.setText2("2024-03-04");
        p.selector = 0;
        if (!net::SendWithText(p, s.conn, std::to_string(emp)) || !net::RecvPacket(s.conn, p)) return -100;
        return p.status;
    }
};

TEST_F(TwoServers, DailyComputationIsBusyForEveryServerWhileOneRunsIt) {
    auto onA = login(a, "admin", a.adminPassword), onB = login(b, "admin", a.adminPassword);
    ASSERT_TRUE(onA && onB);
    // A computation somewhere holds the flag: here a third party holding the same lock.
    auto holder = testing_support::openServerDb(a);
    ASSERT_TRUE(holder->scalarInt("SELECT CASE WHEN pg_try_advisory_lock(7306160010) THEN 1 ELSE 0 END") == 1);
    EXPECT_EQ(startDaily(*onA), 1);
    EXPECT_EQ(startDaily(*onB), 1);
    holder.reset(); // its connection closes and the flag with it
    int started = -1;
    for (int i = 0; i < 50 && started != 0; ++i) {
        started = startDaily(*onB);
        if (started != 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(started, 0);
}

TEST_F(TwoServers, FailedLoginsOnOneServerSlowDownTheOther) {
    // A fresh name so that no earlier test's failures count.
    auto db = testing_support::openServerDb(a);
    db->run("INSERT INTO users(name, pwd_hash, level) SELECT 'guessed', pwd_hash, 0 FROM users WHERE name='clerk'");
    ASSERT_TRUE(login(b, "guessed", a.clerkPassword));
    for (int i = 0; i < 5; ++i) {
        ClientSession c;
        ASSERT_TRUE(c.connect(a));
        EXPECT_LT(c.login("guessed", "wrong"), 0);
    }
    EXPECT_EQ(db->scalarInt("SELECT Lf_Count FROM login_failures WHERE Lf_Kind=0 AND Lf_Who='guessed'"), 5);
    // Five failures wait a second before the next attempt, on whichever server it comes to: B
    // itself has seen none of them.
    auto start = Clock::now();
    ASSERT_TRUE(login(b, "guessed", a.clerkPassword));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
    // The right password clears the name's count for both.
    EXPECT_FALSE(db->scalarInt("SELECT Lf_Count FROM login_failures WHERE Lf_Kind=0 AND Lf_Who='guessed'"));
}

TEST_F(TwoServers, RecordsWrittenThroughBothGetDistinctKeys) {
    auto onA = login(a, "admin", a.adminPassword), onB = login(b, "admin", a.adminPassword);
    ASSERT_TRUE(onA && onB);
    auto db = testing_support::openServerDb(a);
    std::vector<int64_t> emps;
    auto st = db->prepare("SELECT EmpId FROM employees WHERE State<>'离职' ORDER BY EmpId LIMIT 6");
    while (st->step()) emps.push_back(st->i64(0));
    ASSERT_EQ(emps.size(), 6u);
    std::vector<int32_t> keys;
    for (int round = 0; round < 3; ++round)
        for (ClientSession* s : {onA.get(), onB.get()}) {
            const int64_t emp = emps[keys.size()];
            net::NetPacket p(0x30, 0x01);
            p.selector = 83;
            net::ContractRecord r{};
            r.years = 1;
            net::setField(r.begin, "2024-01-01");
            net::setField(r.end, "2024-12-31");
            ASSERT_TRUE(net::SendWithText(p, s->conn, std::to_string(emp)));
            ASSERT_TRUE(net::SendAll(s->conn, &r, sizeof r));
            ASSERT_TRUE(net::RecvPacket(s->conn, p));
            ASSERT_GT(p.status, 0) << p.payloadStr();
            keys.push_back(p.status);
        }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace
