// Import of 10,000 employees from an .xlsx through the real server: read the workbook, check
// every cell, then the duplicate check and insert of each row, exactly as the import page runs
// it. The run is timed once (a second run would only find duplicates); the workbook reading and
// checking alone is timed too, so the share of the round trips shows.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/core/context.h"
#include "client/excel/workbook.h"
#include "client/excel/sheet_import.h"
#include "net/exchange.h"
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

} // namespace

int main() {
    testing_support::ServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_import: the server did not start\n");
        return 1;
    }
    const auto dir = std::filesystem::path(server.dir);
    const std::string path = (dir / "import.xlsx").string();
    {
        auto db = store::openSqlite(server.dbPath);
        auto dep = db->scalarText("SELECT Dep_Name FROM departments ORDER BY Dep_Id LIMIT 1").value_or("");
        dep = dep.substr(0, dep.find(' '));
        Workbook x;
        x.InitExce();
        const char head[] = "工号\0姓名\0身份证号\0部门\0薪资类型\0性别\0入职日期\0联系电话\0学历\0";
        x.InsertRowData({head, sizeof head});
        for (int i = 0; i < kRows; ++i) {
            char job[16], card[24], phone[16];
            std::snprintf(job, sizeof job, "BI%06d", i);
            std::snprintf(card, sizeof card, "51010019850101%04d", i);
            std::snprintf(phone, sizeof phone, "1390000%04d", i);
            const uint16_t r = uint16_t(i + 2);
            x.SetItemVal(r, 1, job);
            x.SetItemVal(r, 2, "测试员工" + std::to_string(i));
            x.SetItemVal(r, 3, card);
            x.SetItemVal(r, 4, dep);
            x.SetItemVal(r, 5, "月薪");
            x.SetItemVal(r, 6, i % 2 ? "男" : "女");
            x.SetItemVal(r, 7, "2025-06-01");
            x.SetItemVal(r, 8, phone);
            x.SetItemVal(r, 9, "本科");
        }
        if (!x.SaveAs(path)) {
            std::fprintf(stderr, "bench_import: %s\n", x.errorText().c_str());
            return 1;
        }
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

    // Reading and checking alone, on a page of its own so the real run loads again.
    auto t0 = std::chrono::steady_clock::now();
    {
        core::SheetImporter dry(ctx, 8);
        dry.LoadDefinitions(deps);
        Workbook x;
        x.SetFilePath(path);
        x.InitExce();
        dry.Check(x);
    }
    const double check = since(t0);

    core::SheetImporter imp(ctx, 8);
    const double cpu0 = cpuSeconds(server.pid);
    auto t1 = std::chrono::steady_clock::now();
    auto res = imp.Run(path, deps, {}, {}, false);
    const double total = since(t1);
    const double cpu = cpuSeconds(server.pid) - cpu0;
    server.stop();
    if (!res.checked || res.counts.succeeded != kRows) {
        std::fprintf(stderr, "bench_import: imported %d of %d\n", res.counts.succeeded, kRows);
        return 1;
    }
    std::printf("%.2f s to read and check %d rows (no requests)\n", check, kRows);
    std::printf("%.1f rows per second through the server\n", kRows / total);
    std::printf("%.2f s of CPU (server and client) for the import\n", cpu);
    std::printf("%.2f s to check and import %d rows\n", total, kRows);
    return 0;
}
