// The server killed outright while clients write batches, then started again on the same
// database: every write it acknowledged is there, whole, and nothing half-written is.
// On SQLite by default; on PostgreSQL when VIRUD_TEST_POSTGRES is set.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "client_session.h"
#include "net/records/employee.h"
#include "net/records/personnel.h"
#include "support/server_db.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;

namespace {

struct Ack {
    int64_t emp;
    std::string remark;
};

// Writes batches of contracts until the connection dies; records what the server acknowledged.
void writeUntilCut(const ServerProcess& server, const std::vector<int64_t>& emps, int writer, std::mutex& mu,
                   std::map<int64_t, Ack>& acked, std::atomic<int>& total) {
    ClientSession s;
    if (!s.connect(server) || s.login("manager", server.managerPassword) <= 0) return;
    for (int batch = 0;; ++batch) {
        const std::string remark = "w" + std::to_string(writer) + "b" + std::to_string(batch);
        net::ContractRecord r{};
        r.years = 2;
        r.months = 6;
        net::setField(r.begin, "2024-01-01");
        net::setField(r.end, "2026-06-30");
        net::setField(r.remark, remark);
        std::string ids;
        std::vector<int64_t> sent;
        for (size_t k = 0; k < 10; ++k) {
            const int64_t e = emps[(batch * 10 + k + writer * 7) % emps.size()];
            ids += (ids.empty() ? "" : ",") + std::to_string(e);
            sent.push_back(e);
        }
        net::NetPacket p(0x30, 0x01);
        p.selector = 83;
        if (!net::SendWithText(p, s.conn, ids) || !net::SendAll(s.conn, &r, sizeof r)) return;
        for (int64_t e : sent) {
            net::NetPacket q;
            if (!net::RecvPacket(s.conn, q)) return;
            if (q.status < 0) return;
            std::lock_guard l(mu);
            acked[q.status] = {e, remark};
            ++total;
        }
    }
}

TEST(KillRestart, AcknowledgedBatchWritesSurviveAndNoneIsHalfWritten) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    std::vector<int64_t> emps;
    {
        auto db = testing_support::openServerDb(server);
        auto st = db->prepare("SELECT EmpId FROM employees WHERE State<>'离职' ORDER BY EmpId LIMIT 60");
        while (st->step()) emps.push_back(st->i64(0));
    }
    ASSERT_GE(emps.size(), 20u);

    std::mutex mu;
    std::map<int64_t, Ack> acked;
    std::atomic<int> total{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] { writeUntilCut(server, emps, w, mu, acked, total); });
    // Killed in the middle of the writing, not before it starts.
    for (int i = 0; i < 400 && total < 150; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    server.crash();
    for (auto& t : writers) t.join();
    ASSERT_GT(total.load(), 0) << "no write was acknowledged before the kill";

    ASSERT_TRUE(server.restart());
    auto db = testing_support::openServerDb(server);
    for (const auto& [id, ack] : acked) {
        auto st = db->prepare("SELECT EmpId, com_Remark FROM compacts WHERE com_Id=?");
        st->args(id);
        ASSERT_TRUE(st->step()) << "acknowledged contract " << id << " is gone";
        EXPECT_EQ(st->i64(0), ack.emp) << id;
        EXPECT_EQ(st->text(1), ack.remark) << id;
    }
    // Every contract of the run, acknowledged or not, is whole.
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM compacts WHERE com_Remark LIKE 'w%b%' AND NOT (com_Years=2 AND "
                            "com_Months=6 AND com_Begin='2024-01-01' AND com_End='2026-06-30')"),
              0);
    if (db->backend() == "sqlite") {
        EXPECT_EQ(db->scalarText("PRAGMA integrity_check"), "ok");
    }

    // The restarted server goes on numbering after what the killed one wrote.
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    ASSERT_GT(s.login("manager", server.managerPassword), 0);
    net::ContractRecord r{};
    r.years = 1;
    net::setField(r.begin, "2025-01-01");
    net::setField(r.end, "2025-12-31");
    net::setField(r.remark, "after");
    net::NetPacket p(0x30, 0x01);
    p.selector = 83;
    ASSERT_TRUE(net::SendWithText(p, s.conn, std::to_string(emps[0])));
    ASSERT_TRUE(net::SendAll(s.conn, &r, sizeof r));
    net::NetPacket q;
    ASSERT_TRUE(net::RecvPacket(s.conn, q));
    ASSERT_GT(q.status, 0) << q.payloadStr();
    EXPECT_EQ(acked.count(q.status), 0u);
    EXPECT_EQ(db->scalarText("SELECT com_Remark FROM compacts WHERE com_Id=?", q.status), "after");
}

} // namespace
