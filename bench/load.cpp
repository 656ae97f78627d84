// Many clients at once, none pausing: each logs in and pages through record views as fast as
// the server answers, for a fixed time. Reports queries per second, errors, and the server's
// memory with every session open.
//
//   bench_load [--clients N] [--seconds S] [--seed demo|large]   (VIRUD_SERVER=path: another binary)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/exchange.h"
#include "server/client_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Scans /proc/<pid>/status for the line that starts with field and parses the number after the
// prefix, so "VmRSS:     51200 kB" gives 51200 (kB, since atol skips the spaces and stops at "
// kB"); it returns 0 when the file cannot be read or the field is absent.
long statusKb(pid_t pid, const char* field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int clients = 200, seconds = 20;
    std::string seed = "large";
    // Options are read in pairs, so a last option without a value is ignored; a count that is not
    // a number parses as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seed")) seed = argv[i + 1];
    }
    testing_support::ServerProcess server;
    // Past 240 clients the server is started with room for 16 connections beyond the clients, e.g.
    // 300 clients give "--max-connections 316".
    if (clients > 240) server.extraArgs = {"--max-connections", std::to_string(clients + 16)};
    std::fprintf(stderr, "bench_load: starting the server (%s seed)...\n", seed.c_str());
    if (!server.start(seed)) return 1;

    std::vector<std::unique_ptr<testing_support::ClientSession>> sessions;
    // Every session logs in before any thread starts, so login cost stays outside the timed
    // window; odd indexes log in as manager, even ones as admin, and any failed login ends the run
    // with exit code 1.
    for (int i = 0; i < clients; ++i) {
        auto s = std::make_unique<testing_support::ClientSession>();
        if (!s->connect(server) || s->login(i % 2 ? "manager" : "admin", i % 2 ? server.managerPassword : server.adminPassword) <= 0) {
            std::fprintf(stderr, "bench_load: client %d cannot log in\n", i);
            return 1;
        }
        sessions.push_back(std::move(s));
    }
    // The views people page through most, with and without a filter.
    const int types[] = {8, 42, 31, 33, 11, 17, 50};
    const char* const conditions[] = {"\n", "(isnull(EmpName,'') like '%王%')\n", "(Dep_Id in (3,4,5))\n"};
    std::atomic<long> done{0}, errors{0};
    // go holds every thread at the start line until the clock is read; stop ends their loops once
    // the time is up.
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            auto& s = *sessions[i];
            while (!go) std::this_thread::yield();
            // n starts at the client's index, so clients begin at different points of the
            // rotation: client 3 first asks view types[3] = 33, page 1 + 3 % 5 = 4, with
            // conditions[0].
            for (unsigned n = i; !stop; ++n) {
                net::NetPacket p(0x10, 0x02);
                p.selector = static_cast<uint16_t>(types[n % std::size(types)]);
                p.setText1(std::to_string(1 + n % 5));
                bool ok = net::SendWithText(p, s.conn, conditions[n % std::size(conditions)]) &&
                          net::ReceiveChain("", s.conn, p, {}) == 1;
                net::QuerySummary sum;
                // A request counts as answered only when it was sent, its reply chain ended in 1,
                // and its summary was read with a status other than -1.
                ok = ok && net::ReadQuerySummary(s.conn, sum, "") && sum.status != -1;
                if (!ok) {
                    ++errors;
                    // A failed request on an open connection is counted and the loop goes on; once
                    // the connection is closed the thread stops for good.
                    if (!s.conn.isOpen()) return;
                }
                ++done;
            }
        });
    auto t0 = Clock::now();
    go = true;
    // The server's memory is sampled every 500 ms while the clients run, and only the highest
    // values are kept.
    long peakRss = 0, peakAnon = 0;
    while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        peakRss = std::max(peakRss, statusKb(server.pid, "VmRSS:"));
        peakAnon = std::max(peakAnon, statusKb(server.pid, "RssAnon:"));
    }
    stop = true;
    for (auto& t : threads) t.join();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    // The two peaks can come from different samples; both are in kB, so dividing by 1024 gives MB.
    std::printf("server memory with %d sessions: %ld MB resident (%ld MB private, the rest mapped database "
                "file)\n",
                clients, peakRss / 1024, peakAnon / 1024);
    std::printf("%.0f queries/s, %ld errors, %ld MB server memory (%d clients, %.0f s)\n", done / secs,
                errors.load(), peakRss / 1024, clients, secs);
    // Any error makes the run fail.
    return errors == 0 ? 0 : 1;
}
