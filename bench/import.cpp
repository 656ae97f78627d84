// Import of 10,000 employees from an .xlsx through the real server: read the workbook, check
// every cell, then the duplicate check and insert of each row, exactly as the import page runs
// it; against the same rows inserted by hand into a copy of the seeded database in one
// transaction with one prepared statement. The two alternate (--runs N, default 3), each run with
// numbers of its own, and the medians are compared. The workbook reading and checking alone is
// timed too, so the share of the round trips shows.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_import.h"
#include "bench_util.h"
#include "net/exchange.h"
#include "server/handlers/personnel/employeechecks.h"
#include "server/store/database.h"
#include "support/server_process.h"

namespace {

constexpr int kRows = 10000;

// CPU seconds the server and this client used so far: on a shared machine the wall time
// depends on everyone else, these do not.
double cpuSeconds(pid_t server) {
    double total = 0;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(server) + "/stat").c_str(), "r")) {
        char buf[2048];
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        // Fields 14 and 15 (user and system ticks) follow the parenthesised command name.
        if (const char* p = std::strrchr(buf, ')')) {
            unsigned long long ut = 0, st = 0;
            if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) == 2)
                total += double(ut + st) / double(sysconf(_SC_CLK_TCK));
        }
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    total += self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6 + self.ru_stime.tv_sec + self.ru_stime.tv_usec / 1e6;
    return total;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}


struct Row {
    std::string job, name, card, dep, salaryType, sex, entry, phone, education;
};

// The rows of run `run`: job numbers and ID cards (with their check character) of their own.
std::vector<Row> rowsOf(int run, const std::string& dep) {
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        char job[32], card[32], phone[32];
        std::snprintf(job, sizeof job, "B%02dI%06d", run, i);
        std::snprintf(card, sizeof card, "51010019850%02d%04d", run, i);
        std::snprintf(phone, sizeof phone, "1390000%04d", i);
        rows.push_back({job, "测试员工" + std::to_string(i), card + std::string(1, virud::IdCardCheckCharacter(card)), dep,
                        "月薪", i % 2 ? "男" : "女", "2025-06-01", phone, "本科"});
    }
    return rows;
}

bool writeWorkbook(const std::string& path, const std::vector<Row>& rows) {
    Workbook x;
    x.InitExce();
    const char head[] = "工号\0姓名\0身份证号\0部门\0薪资类型\0性别\0入职日期\0联系电话\0学历\0";
    x.InsertRowData({head, sizeof head});
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& w = rows[i];
        const uint16_t r = uint16_t(i + 2);
        int c = 0;
        for (const std::string* v : {&w.job, &w.name, &w.card, &w.dep, &w.salaryType, &w.sex, &w.entry, &w.phone, &w.education})
            x.SetItemVal(r, uint16_t(++c), *v);
    }
    if (!x.SaveAs(path)) {
        std::fprintf(stderr, "bench_import: %s\n", x.errorText().c_str());
        return false;
    }
    return true;
}

// What a person would write for the same rows: one prepared insert, one transaction.
double insertByHand(store::Database& db, const std::vector<Row>& rows, int64_t depId) {
    auto t = std::chrono::steady_clock::now();
    store::Transaction tx(db);
    auto st = db.prepare("INSERT INTO employees(Jobnum, EmpName, IDCard, Dep_Id, SalaryType, sex, EntryDate, Phone, "
                         "Education, State) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, '在职')");
    for (const Row& w : rows) {
        st->args(w.job, w.name, w.card, depId, w.salaryType, w.sex, w.entry, w.phone, w.education);
        st->step();
        st->reset();
    }
    st.reset();
    tx.commit();
    return since(t);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = bench::runsOption(argc, argv, 3);
    testing_support::ServerProcess server, byHand;
    if (!server.start() || !byHand.start()) {
        std::fprintf(stderr, "bench_import: the server did not start\n");
        return 1;
    }
    // The hand-written inserts go into a seeded database of their own that no server holds.
    byHand.crash();
    auto handDb = store::openSqlite(byHand.dbPath);
    const auto dir = std::filesystem::path(server.dir);
    std::string dep;
    int64_t depId = 0;
    {
        auto db = store::openSqlite(server.dbPath);
        dep = db->scalarText("SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1").value_or("");
        dep = dep.substr(0, dep.find(' '));
        depId = handDb->scalarInt("SELECT Dep_Id FROM departments ORDER BY Dep_Id LIMIT 1").value_or(0);
    }

    core::ClientContext ctx;
    int errors = 0;
    ctx.setOutput([&](int level, const std::string& text) {
        if (level == net::MsgError && ++errors <= 5) std::fprintf(stderr, "%s\n", text.c_str());
    });
    net::NetPacket g, p(0x01, 0x01);
    if (!net::ConnectServer(ctx.conn, "127.0.0.1", std::to_string(server.port)) || !net::RecvPacket(ctx.conn, g))
        return 1;
    p.setText1("admin");
    p.setText2(server.adminPassword);
    if (net::SendCommand(ctx.conn, p, "登陆 ", false) <= 0) return 1;
    std::vector<core::ImportDepartment> deps;
    core::FetchImportDepartments(ctx, deps);

    double check = 0;
    std::vector<double> product, hand, single, cpus;
    // One import through the server of a workbook of its own; batch 1 waits for every reply.
    auto importOnce = [&](int numbers, size_t batch, double* cpu) -> double {
        const std::string path = (dir / ("import" + std::to_string(numbers) + ".xlsx")).string();
        if (!writeWorkbook(path, rowsOf(numbers, dep))) return -1;
        core::SheetImporter imp(ctx, 8);
        imp.setBatchRows(batch);
        const double cpu0 = cpuSeconds(server.pid);
        auto t = std::chrono::steady_clock::now();
        auto res = imp.Run(path, deps, {}, {}, false);
        const double took = since(t);
        if (cpu) *cpu = cpuSeconds(server.pid) - cpu0;
        if (!res.checked || res.counts.succeeded != kRows) {
            std::fprintf(stderr, "bench_import: imported %d of %d\n", res.counts.succeeded, kRows);
            return -1;
        }
        return took;
    };
    for (int run = 0; run < runs; ++run) {
        const std::string path = (dir / "check.xlsx").string();
        auto rows = rowsOf(2 * run, dep);
        if (run == 0 && !writeWorkbook(path, rows)) return 1;
        if (run == 0) {
            // Reading and checking alone, on a page of its own so the real run loads again.
            auto t0 = std::chrono::steady_clock::now();
            core::SheetImporter dry(ctx, 8);
            dry.LoadDefinitions(deps);
            Workbook x;
            x.SetFilePath(path);
            x.InitExce();
            dry.Check(x);
            check = since(t0);
        }
        for (auto& w : rows) w.job[0] = 'H'; // the hand-written copy has numbers of its own too
        hand.push_back(insertByHand(*handDb, rows, depId));
        double cpu = 0;
        product.push_back(importOnce(2 * run, 128, &cpu));
        cpus.push_back(cpu);
        single.push_back(importOnce(2 * run + 1, 1, nullptr));
        if (product.back() < 0 || single.back() < 0) return 1;
        std::printf("run %d: %.3f s in batches, %.3f s one row at a time, %.3f s by hand\n", run + 1, product.back(),
                    single.back(), hand.back());
    }
    server.stop();
    const double total = bench::median(product), one = bench::median(hand);
    std::printf("%.2f s to read and check %d rows (no requests)\n", check, kRows);
    std::printf("%.1f rows per second through the server\n", kRows / total);
    std::printf("%.2f s of CPU (server and client) for the import\n", bench::median(cpus));
    std::printf("%.3f s to insert the same rows by hand in one transaction\n", one);
    std::printf("%.2f s one row at a time (%.1f× one transaction)\n", bench::median(single), bench::median(single) / one);
    std::printf("%.2f s for %d rows (%.1f× one transaction)\n", total, kRows, total / one);
    return 0;
}
