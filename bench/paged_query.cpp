// A page of a record view over a million daily-attendance rows: through the client's wire code
// and virud-server (rights, condition parsed, counted, paged, streamed), against the same
// SELECTs run directly on the SQLite file in the same run. The ratio is what the request path
// costs on top of the database work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "net/exchange.h"
#include "net/rowstream.h"
#include "server/client_session.h"
#include "server/handlers/viewdefs.h"
#include "server/store/database.h"

namespace {

struct World {
    testing_support::ServerProcess server;
    testing_support::ClientSession session;
    std::unique_ptr<store::Database> db;
    int columns = 0;
};
World* g_world = nullptr;

struct Query {
    const char* name;
    const char* condition; // as the client sends it: employee part, line feed, view part
    int page;
};
const Query kQueries[] = {
    {"first_page", "\n", 1},
    {"deep_page", "\n", 5000},
    {"filtered", "(isnull(EmpName,'') like '%王%')\n(Att_Date between '2025-03-01' and '2025-03-31') and (isnull(Att_Late,0)>0)",
     2},
};

void BM_ThroughServer(benchmark::State& state) {
    const Query& q = kQueries[state.range(0)];
    size_t rows = 0;
    std::string total;
    for (auto _ : state) {
        net::RowVector list(g_world->columns);
        net::NetPacket p(0x10, 0x02);
        p.selector = 42;
        p.setText1(std::to_string(q.page));
        if (!net::SendWithText(p, g_world->session.conn, q.condition) ||
            net::ReceiveChain("获取报表数据 ", g_world->session.conn, p,
                              [&](std::span<const char> b) { net::AppendRows(b, list, true); }) != 1) {
            state.SkipWithError("query failed");
            break;
        }
        net::QuerySummary s;
        if (!net::ReadQuerySummary(g_world->session.conn, s, "")) {
            state.SkipWithError("no summary");
            break;
        }
        rows = list.rows.size();
        total = s.total;
    }
    state.SetLabel(q.name);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["matching"] = std::atof(total.c_str());
}

// The very statements the server runs for the same request, prepared, bound and stepped on the
// database file, values formatted as the list shows them: the floor the request path sits on.
void BM_DirectSqlite(benchmark::State& state) {
    const Query& q = kQueries[state.range(0)];
    auto& db = *g_world->db;
    auto view = virud::loadView(db, 42);
    virud::PageQuery pq = virud::buildPageQuery(db, *view, q.condition, q.page, virud::DepartmentScope::everything());
    if (!pq.error.empty()) {
        state.SkipWithError(pq.error.c_str());
        return;
    }
    size_t rows = 0;
    int64_t total = 0;
    for (auto _ : state) {
        auto count = db.prepare(pq.countSql);
        for (size_t i = 0; i < pq.params.size(); ++i) count->bind(static_cast<int>(i + 1), pq.params[i]);
        total = count->step() ? count->i64(0) : 0;
        auto page = db.prepare(pq.rowsSql);
        pq.bindRows(*page);
        std::vector<std::vector<std::string>> out;
        while (page->step()) {
            std::vector<std::string> r;
            for (size_t c = 0; c < pq.shown.size(); ++c) r.push_back(virud::formatValue(*page, static_cast<int>(c + 1), pq.shown[c]));
            out.push_back(std::move(r));
        }
        rows = out.size();
    }
    state.SetLabel(q.name);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["matching"] = static_cast<double>(total);
}

BENCHMARK(BM_ThroughServer)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSqlite)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each run's time per iteration for the closing ratios.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms; // "<function>/<query index>" -> ms per query
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            ms[r.run_name.str()] = r.real_accumulated_time * 1000.0 / static_cast<double>(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    World world;
    g_world = &world;
    std::fprintf(stderr, "bench_paged_query: seeding a large database, this takes a while...\n");
    if (!world.server.start("large")) {
        std::fprintf(stderr, "bench_paged_query: virud-server did not start\n");
        return 1;
    }
    if (!world.session.connect(world.server) || world.session.login("admin", world.server.adminPassword) < 0) {
        std::fprintf(stderr, "bench_paged_query: cannot log in to virud-server\n");
        return 1;
    }
    world.db = store::openSqlite(world.server.dbPath);
    // Page size 100 on both sides, and the column count the list is built with.
    world.db->run("UPDATE view_types SET PageSize=100 WHERE ViewType=42");
    world.columns = static_cast<int>(world.db->scalarInt("SELECT COUNT(*) FROM view_fields WHERE ViewType=42 AND Show=1").value_or(0));
    std::fprintf(stderr, "bench_paged_query: %lld daily attendance rows\n",
                 static_cast<long long>(world.db->scalarInt("SELECT COUNT(*) FROM attendance").value_or(0)));

    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nms per page (wall clock): through client wire code + server, direct SQLite, ratio\n");
    for (size_t i = 0; i < std::size(kQueries); ++i) {
        auto a = reporter.ms.find("BM_ThroughServer/" + std::to_string(i) + "/real_time");
        auto b = reporter.ms.find("BM_DirectSqlite/" + std::to_string(i) + "/real_time");
        if (a == reporter.ms.end() || b == reporter.ms.end()) continue;
        std::printf("  %-11s %9.3f ms %9.3f ms   ratio %.2f\n", kQueries[i].name, a->second, b->second,
                    a->second / b->second);
    }
    return 0;
}
