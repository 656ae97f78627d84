// The first visit to the daily-attendance view right after another connection changed one of its
// rows: a new client connection asks for the first page, for page 5000, or for a condition nobody
// asked for before, each time just after a record was deleted through the server. Alternating
// with it, the page a person would write by hand (the last key known for a deep page) plus its
// COUNT, on a new connection to the same SQLite file. Medians are reported; the last line gives the
// server's figures.
//
//   bench_first_visit [--runs N]     (VIRUD_SERVER=path measures another server binary)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "net/exchange.h"
#include "net/rowstream.h"
#include "server/client_session.h"
#include "server/store/database.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPageSize = 100;
constexpr int kDeepPage = 5000;
const char* const kColumns =
    "SELECT r.Att_Id, e.Jobnum, e.EmpName, d.Dep_Name, r.Att_Date, r.Att_Shift, r.Att_In, r.Att_Out, "
    "r.Att_WorkHours, r.Att_Late, r.Att_Early, r.Att_Absent, r.Att_Overtime, r.Att_Leave, r.Att_Remark, "
    "(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=42 AND a.RecId=r.Att_Id) "
    "FROM attendance r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id ";

struct World {
    testing_support::ServerProcess server;
    testing_support::ClientSession writer;
    std::string dbPath;
    int columns = 0;
    std::vector<int64_t> deletable;
};

double ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string load() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Another user deletes one record through the server: the write every first visit follows.
bool changeARow(World& w) {
    if (w.deletable.empty()) return false;
    const int64_t id = w.deletable.back();
    w.deletable.pop_back();
    net::NetPacket p(0x30, 0x02);
    p.selector = 42;
    if (!net::SendWithText(p, w.writer.conn, std::to_string(id))) return false;
    net::NetPacket r;
    return net::RecvPacket(w.writer.conn, r) && r.status == id;
}

// Opens a new session (not timed), then times one page request on it.
double serverPage(World& w, const std::string& condition, int page, size_t* got) {
    testing_support::ClientSession s;
    if (!s.connect(w.server) || s.login("admin", w.server.adminPassword) < 0) return -1;
    auto t0 = Clock::now();
    net::RowVector list(w.columns);
    net::NetPacket p(0x10, 0x02);
    p.selector = 42;
    p.setText1(std::to_string(page));
    if (!net::SendWithText(p, s.conn, condition) ||
        net::ReceiveChain("", s.conn, p, [&](std::span<const char> b) { net::AppendRows(b, list, true); }) != 1)
        return -1;
    net::QuerySummary sum;
    if (!net::ReadQuerySummary(s.conn, sum, "")) return -1;
    *got = list.rows.size();
    return ms(t0);
}

// The hand-written page and its COUNT on a new connection (opened before the clock starts).
double directPage(World& w, const std::string& where, int64_t lastKey, size_t* got) {
    auto db = store::openSqlite(w.dbPath);
    // Only reads: closing it must not write statistics into the server's file.
    db->exec("PRAGMA query_only=1");
    auto t0 = Clock::now();
    auto count = db->prepare("SELECT COUNT(*) FROM attendance r " + where);
    count->step();
    count.reset();
    std::string keyed = where;
    if (lastKey > 0) keyed += (where.empty() ? "WHERE " : " AND ") + ("r.Att_Id>" + std::to_string(lastKey));
    auto st = db->prepare(kColumns + keyed + " ORDER BY r.Att_Id LIMIT " + std::to_string(kPageSize));
    size_t n = 0;
    std::vector<std::string> row;
    while (st->step()) {
        row.clear();
        for (int i = 0; i < st->columns(); ++i) row.push_back(st->textOrNull(i));
        ++n;
    }
    *got = n;
    return ms(t0);
}

} // namespace

using bench::median;
using bench::pin;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 9);

    World w;
    std::fprintf(stderr, "bench_first_visit: seeding a large database, this takes a while...\n");
    if (!w.server.start("large")) {
        std::fprintf(stderr, "bench_first_visit: virud-server did not start\n");
        return 1;
    }
    if (!w.writer.connect(w.server) || w.writer.login("admin", w.server.adminPassword) < 0) {
        std::fprintf(stderr, "bench_first_visit: cannot log in to virud-server\n");
        return 1;
    }
    w.dbPath = w.server.dbPath;
    int64_t rows = 0;
    std::string month;
    {
        auto db = store::openSqlite(w.dbPath);
        db->run("UPDATE view_types SET PageSize=? WHERE ViewType=42", kPageSize);
        db->run("UPDATE view_fields SET Descending=0 WHERE ViewType=42");
        w.columns = static_cast<int>(
            db->scalarInt("SELECT COUNT(*) FROM view_fields WHERE ViewType=42 AND Show=1").value_or(0));
        rows = db->scalarInt("SELECT COUNT(*) FROM attendance").value_or(0);
        month = db->scalarText("SELECT substr(MAX(Att_Date),1,7) FROM attendance").value_or("2025-03");
        // Records past the deep page, without audits, so each delete goes through.
        auto st = db->prepare("SELECT Att_Id FROM attendance r WHERE NOT EXISTS (SELECT 1 FROM record_audits a "
                              "WHERE a.ViewType=42 AND a.RecId=r.Att_Id) ORDER BY Att_Id DESC LIMIT ?");
        st->args(runs * 8 + 8);
        while (st->step()) w.deletable.push_back(st->i64(0));
        std::reverse(w.deletable.begin(), w.deletable.end());
    }
    if (sysconf(_SC_NPROCESSORS_ONLN) >= 2) {
        pin(w.server.pid, 1);
        pin(0, 0);
    }
    const std::string from = month + "-01", to = month + "-31";
    // The server has served the view before (the visits the write invalidates are not its first).
    size_t got = 0;
    serverPage(w, "\n", 1, &got);

    struct Case {
        const char* name;
        int page;
        bool filtered;
    };
    const Case cases[] = {{"first page", 1, false}, {"page 5000", kDeepPage, false}, {"filtered", 1, true}};
    std::printf("load %s\n", load().c_str());
    std::printf("%-12s %10s %10s %7s   (ms, first visit after a write, p50 of %d, pages of %d rows)\n", "case",
                "server", "by hand", "ratio", runs, kPageSize);
    std::vector<double> headline;
    int serial = 0;
    for (const auto& c : cases) {
        std::vector<double> s, d;
        size_t sRows = 0, dRows = 0;
        for (int i = 0; i < runs; ++i) {
            // A condition never asked before: the late-minutes threshold moves each time.
            const int threshold = ++serial;
            const std::string cond = c.filtered ? "\n(Att_Date between '" + from + "' and '" + to +
                                                      "') and (isnull(Att_Late,0)>" + std::to_string(threshold) + ")"
                                                : "\n";
            const std::string where = c.filtered ? "WHERE r.Att_Date BETWEEN '" + from + "' AND '" + to +
                                                       "' AND r.Att_Late>" + std::to_string(threshold)
                                                 : "";
            int64_t lastKey = 0;
            if (c.page > 1) {
                auto db = store::openSqlite(w.dbPath);
                lastKey = db->scalarInt("SELECT Att_Id FROM attendance ORDER BY Att_Id LIMIT 1 OFFSET ?",
                                        int64_t(c.page - 1) * kPageSize - 1)
                              .value_or(0);
            }
            for (int side = 0; side < 2; ++side) {
                if (!changeARow(w)) {
                    std::fprintf(stderr, "bench_first_visit: the write was refused\n");
                    return 1;
                }
                if ((side + i) % 2 == 0) {
                    double t = serverPage(w, cond, c.page, &sRows);
                    if (t < 0) {
                        std::fprintf(stderr, "bench_first_visit: the server refused the page\n");
                        return 1;
                    }
                    s.push_back(t);
                } else {
                    d.push_back(directPage(w, where, lastKey, &dRows));
                }
            }
        }
        const double ms = median(s), md = median(d);
        std::printf("%-12s %10.2f %10.2f %7.2f   rows %zu/%zu\n", c.name, ms, md, ms / md, sRows, dRows);
        headline.push_back(ms);
    }
    std::printf("load %s\n", load().c_str());
    std::printf("%.1f ms first, %.1f ms deep, %.1f ms filtered (first visits after a write, %lld rows)\n", headline[0],
                headline[1], headline[2], static_cast<long long>(rows));
    return 0;
}
