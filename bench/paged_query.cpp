// A page of the daily-attendance view over the large seed (a million rows and more): through the
// client's wire code and virud-server (rights, condition parsed, counted, paged, streamed), against
// the query a person would write by hand for the same rows (index seek, no COUNT, the last key
// known for a deep page) run directly on the SQLite file. The two sides alternate in one run, the
// server and this program on different CPUs where the machine has two, and medians are reported.
//
//   bench_paged_query [--runs N]     (VIRUD_SERVER=path measures another server binary)
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "net/exchange.h"
#include "net/rowstream.h"
#include "server/client_session.h"
#include "server/store/database.h"

namespace {

using Clock = std::chrono::steady_clock;
// Written into view 42's PageSize below so that server pages match the direct queries; byKey and
// the sorted case hard-code LIMIT 100, so they must change along with this.
constexpr int kPageSize = 100;
// The trailing space lets a WHERE or ORDER BY be appended; the correlated subquery counts each
// row's audits, so the direct side does that per-row work too.
const char* const kColumns =
    "SELECT r.Att_Id, e.Jobnum, e.EmpName, d.Dep_Name, r.Att_Date, r.Att_Shift, r.Att_In, r.Att_Out, "
    "r.Att_WorkHours, r.Att_Late, r.Att_Early, r.Att_Absent, r.Att_Overtime, r.Att_Leave, r.Att_Remark, "
    "(SELECT COUNT(*) FROM record_audits a WHERE a.ViewType=42 AND a.RecId=r.Att_Id) "
    "FROM attendance r LEFT JOIN employees e ON e.EmpId=r.EmpId LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id ";

// One row of the table: the same rows asked of the server through a client condition and of SQLite
// through a hand-written query.
struct Case {
    const char* name;
    std::string condition; // as the client sends it
    int page;              // 0: the middle page
    std::string direct;    // the hand-written query; ?1 is the last key before the page where it has one
    bool sortByName = false;
};

// Shared by both sides: the server and a logged-in session, a direct handle on the same SQLite
// file, the shown-field count of view 42 (used to size the decoded rows), and the attendance row
// count.
struct World {
    testing_support::ServerProcess server;
    testing_support::ClientSession session;
    std::unique_ptr<store::Database> db;
    int columns = 0;
    int64_t rows = 0;
};

// Times the whole exchange, from sending the request to reading the summary, including decoding
// every row; it returns -1 on any failure and sets got only on success.
double serverPage(World& w, const Case& c, int page, size_t* got) {
    auto t0 = Clock::now();
    net::RowVector list(w.columns);
    net::NetPacket p(0x10, 0x02);
    p.selector = 42;
    p.setText1(std::to_string(page));
    if (!net::SendWithText(p, w.session.conn, c.condition) ||
        net::ReceiveChain("", w.session.conn, p, [&](std::span<const char> b) { net::AppendRows(b, list, true); }) != 1)
        return -1;
    net::QuerySummary s;
    if (!net::ReadQuerySummary(w.session.conn, s, "")) return -1;
    *got = list.rows.size();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The statement is prepared on every call, so preparation is timed as well; lastKey is bound only
// when the query has ?1, and each column is read as text so that rows are built, not just stepped
// over.
double directPage(World& w, const Case& c, int64_t lastKey, size_t* got) {
    auto t0 = Clock::now();
    auto st = w.db->prepare(c.direct);
    if (c.direct.find("?1") != std::string::npos) st->bind(1, lastKey);
    size_t n = 0;
    std::vector<std::string> row;
    while (st->step()) {
        row.clear();
        for (int i = 0; i < st->columns(); ++i) row.push_back(st->textOrNull(i));
        ++n;
    }
    *got = n;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

} // namespace

using bench::median;
using bench::pin;

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 15);

    World w;
    std::fprintf(stderr, "bench_paged_query: seeding a large database, this takes a while...\n");
    if (!w.server.start("large")) {
        std::fprintf(stderr, "bench_paged_query: virud-server did not start\n");
        return 1;
    }
    if (!w.session.connect(w.server) || w.session.login("admin", w.server.adminPassword) < 0) {
        std::fprintf(stderr, "bench_paged_query: cannot log in to virud-server\n");
        return 1;
    }
    w.db = store::openSqlite(w.server.dbPath);
    // The benchmark changes view 42's settings in the database the server reads: its page size,
    // and every field ascending before the cases run.
    w.db->run("UPDATE view_types SET PageSize=? WHERE ViewType=42", kPageSize);
    w.db->run("UPDATE view_fields SET Descending=0 WHERE ViewType=42");
    w.columns = static_cast<int>(
        w.db->scalarInt("SELECT COUNT(*) FROM view_fields WHERE ViewType=42 AND Show=1").value_or(0));
    w.rows = w.db->scalarInt("SELECT COUNT(*) FROM attendance").value_or(0);
    // The server goes on CPU 1 and this program on CPU 0 only where at least two CPUs are online;
    // otherwise both share the scheduler.
    if (sysconf(_SC_NPROCESSORS_ONLN) >= 2) {
        pin(w.server.pid, 1);
        pin(0, 0);
    }
    // The middle page of the unfiltered view: 1,200,000 rows give 12,000 pages, so page 6000.
    const int middle = static_cast<int>((w.rows / kPageSize) / 2);
    // The filtered case covers the latest month in the data; dates compare as text, so "-01" to
    // "-31" takes in every day of any month.
    const std::string month = w.db->scalarText("SELECT substr(MAX(Att_Date),1,7) FROM attendance").value_or("2025-03");
    const std::string from = month + "-01", to = month + "-31";
    // The department with the most employees, so the one-department case returns the largest
    // single department.
    const int64_t dep = w.db->scalarInt("SELECT Dep_Id FROM employees GROUP BY Dep_Id ORDER BY COUNT(*) DESC LIMIT 1").value_or(1);
    const std::string byKey = "ORDER BY r.Att_Id LIMIT 100";
    const std::string wang = "r.EmpId IN (SELECT EmpId FROM employees WHERE EmpName LIKE '%王%')";

    std::vector<Case> cases = {
        {"first page", "\n", 1, kColumns + byKey},
        {"middle page", "\n", 0, kColumns + std::string("WHERE r.Att_Id>?1 ") + byKey},
        {"page 5000", "\n", 5000, kColumns + std::string("WHERE r.Att_Id>?1 ") + byKey},
        {"filtered", "(isnull(EmpName,'') like '%王%')\n(Att_Date between '" + from + "' and '" + to +
                         "') and (isnull(Att_Late,0)>0)",
         1, kColumns + ("WHERE " + wang + " AND r.Att_Date BETWEEN '" + from + "' AND '" + to + "' AND r.Att_Late>0 ") + byKey},
        {"name like", "(isnull(EmpName,'') like '%王%')\n", 1, kColumns + ("WHERE " + wang + " ") + byKey},
        {"sorted", "\n", 1, kColumns + std::string("ORDER BY e.EmpName DESC, r.Att_Id LIMIT 100"), true},
        {"one department", "(Dep_Id in (" + std::to_string(dep) + "))\n", 1,
         kColumns + ("WHERE r.EmpId IN (SELECT EmpId FROM employees WHERE Dep_Id=" + std::to_string(dep) + ") ") + byKey},
    };

    std::printf("%-15s %10s %10s %7s %9s   (ms per page of %d rows, p50 of %d)\n", "case", "server", "direct",
                "ratio", "extra", kPageSize, runs);
    std::vector<double> headline;
    for (auto& c : cases) {
        // Only the sorted case makes EmpName descending; with 0 bound, the expression is false for
        // every field.
        w.db->run("UPDATE view_fields SET Descending=(Field='EmpName' AND ?) WHERE ViewType=42", c.sortByName ? 1 : 0);
        const int page = c.page == 0 ? middle : c.page;
        // The key the wanted page continues after: page 5000 takes offset 4999 × 100 − 1 =
        // 499,899, the last id of page 4999; first-page cases have no ?1, so their value is never
        // used.
        const int64_t lastKey =
            w.db->scalarInt("SELECT Att_Id FROM attendance ORDER BY Att_Id LIMIT 1 OFFSET ?", int64_t(page - 1) * kPageSize - 1)
                .value_or(0);
        std::vector<double> s, d;
        size_t sRows = 0, dRows = 0;
        bool failed = false;
        for (int i = 0; i < runs && !failed; ++i) {
            // Alternate which side goes first, so neither always meets a warm cache.
            for (int side = 0; side < 2; ++side) {
                // Run 0 puts the server first, run 1 the direct query, and so on in turn.
                if ((side + i) % 2 == 0) {
                    double t = serverPage(w, c, page, &sRows);
                    // After a failure no more runs start, and the case reports the refusal and
                    // ends the program before any median is taken.
                    if (t < 0) failed = true;
                    s.push_back(t);
                } else {
                    d.push_back(directPage(w, c, lastKey, &dRows));
                }
            }
        }
        if (failed) {
            std::printf("%-15s the server refused the query\n", c.name);
            return 1;
        }
        // The ratio above 1 is how many times slower the server is; extra is the difference in ms,
        // and the row counts show whether both sides returned as many rows.
        const double ms = median(s), md = median(d);
        std::printf("%-15s %10.2f %10.2f %7.2f %+9.2f   rows %zu/%zu\n", c.name, ms, md, ms / md, ms - md, sRows, dRows);
        // The server medians are kept in case order, so indexes 0, 1, 3, 4 and 5 below are first,
        // middle, filtered, name like and sorted.
        headline.push_back(ms);
    }
    // Undoes the descending EmpName the sorted case may have left on view 42.
    w.db->run("UPDATE view_fields SET Descending=0 WHERE ViewType=42");
    std::printf("%.1f ms first, %.1f ms middle, %.1f ms filtered, %.1f ms like, %.1f ms sorted (p50, %lld rows)\n",
                headline[0], headline[1], headline[3], headline[4], headline[5], static_cast<long long>(w.rows));
    return 0;
}
