// What one exchange with virud-server costs next to the bare loopback: the same 260-byte
// packets bounced off a plain echo thread set the floor, and the ratio says how much the
// session, dispatch and database add on top.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "client/core/rights.h"
#include "net/exchange.h"
#include "net/tls.h"
#include "server/client_session.h"

namespace {

// Accepts one connection on an ephemeral loopback port and sends back every packet it reads;
// with a certificate, inside TLS.
class EchoServer {
public:
    bool start(std::shared_ptr<net::TlsServer> tls = nullptr) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listenFd_, 1) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        // In a process of its own, like the server: sharing this process's CPU and scheduler
        // with the client would flatter the echo.
        child_ = fork();
        if (child_ == 0) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                net::Connection c;
                c.adopt(fd); // the same socket options as every other connection
                std::string why;
                if (tls && !tls->handshake(c, &why)) _exit(1);
                net::NetPacket p;
                while (net::RecvPacket(c, p) && net::SendPacket(c, p)) {
                }
            }
            _exit(0);
        }
        return child_ > 0;
    }
    int port() const { return port_; }
    ~EchoServer() {
        if (listenFd_ >= 0) ::close(listenFd_);
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
        }
    }

private:
    int listenFd_ = -1;
    int port_ = 0;
    pid_t child_ = -1;
};

struct World {
    testing_support::ServerProcess server;
    testing_support::ClientSession session;
    EchoServer echo;
    net::Connection echoConn;
    // The same over TLS: an encrypted server, and an echo behind a certificate of its own.
    testing_support::ServerProcess tlsServer;
    net::Connection tlsSession, tlsEchoConn;
    EchoServer tlsEcho;
};

// Connects, shakes hands (accepting only the given fingerprint, or any for the echo) and, for a
// server, reads the greeting and logs in as admin.
bool connectTls(net::Connection& c, int port, const std::string& fingerprint, const std::string* adminPassword) {
    if (!net::ConnectServer(c, "127.0.0.1", std::to_string(port))) return false;
    std::string why;
    auto decide = [&](const net::PeerCertificate& pc) {
        return fingerprint.empty() || net::normalizeFingerprint(pc.fingerprint) == net::normalizeFingerprint(fingerprint);
    };
    if (net::startClientTls(c, "127.0.0.1", decide, &why) != net::TlsOutcome::ok) {
        std::fprintf(stderr, "bench_roundtrip: TLS handshake failed: %s\n", why.c_str());
        return false;
    }
    if (!adminPassword) return true;
    net::NetPacket greeting;
    if (!net::RecvPacket(c, greeting)) return false;
    net::NetPacket login(0x01, 0x01);
    login.setText1("admin");
    login.setText2(*adminPassword);
    return net::SendCommand(c, login, "", true) >= 0;
}

// A certificate made for the echo alone, in a folder removed afterwards.
std::shared_ptr<net::TlsServer> echoCertificate() {
    char dir[] = "/tmp/bench-roundtrip-XXXXXX";
    if (!mkdtemp(dir)) return nullptr;
    const std::string cert = std::string(dir) + "/echo.crt", key = std::string(dir) + "/echo.key";
    std::string error;
    std::shared_ptr<net::TlsServer> tls;
    if (net::makeSelfSignedCertificate(cert, key, "127.0.0.1", &error)) tls = net::TlsServer::load(cert, key, &error);
    if (!tls) std::fprintf(stderr, "bench_roundtrip: no certificate for the echo: %s\n", error.c_str());
    std::remove(cert.c_str());
    std::remove(key.c_str());
    ::rmdir(dir);
    return tls;
}
World* g_world = nullptr;

void countExchanges(benchmark::State& state) {
    state.counters["exchanges/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_LoopbackEcho(benchmark::State& state) {
    net::NetPacket p(0x01, 0x03);
    for (auto _ : state) {
        if (!net::RoundTrip(g_world->echoConn, p)) {
            state.SkipWithError("echo connection lost");
            break;
        }
    }
    countExchanges(state);
}

// The smallest logged-in exchange: one request packet, one reply packet through the session
// and the dispatch table, no database work.
void BM_ServerOnePacket(benchmark::State& state) {
    for (auto _ : state) {
        net::NetPacket p(0x7F, 0x7F);
        if (!net::RoundTrip(g_world->session.conn, p)) {
            state.SkipWithError("server connection lost");
            break;
        }
    }
    countExchanges(state);
}

// One request that runs one small SQL statement and answers one packet (the organization
// notice): what the database adds to an exchange.
void BM_ServerOneStatement(benchmark::State& state) {
    for (auto _ : state) {
        net::NetPacket p(0x05, 0x1B);
        if (!net::RoundTrip(g_world->session.conn, p) || p.status < 0) {
            state.SkipWithError("notice request failed");
            break;
        }
    }
    countExchanges(state);
}

// The rights fetch every client makes after login: a database query and a reply chain.
void BM_ServerRightsFetch(benchmark::State& state) {
    core::Rights rights;
    for (auto _ : state) {
        if (core::FetchAppRights(g_world->session.conn, g_world->session.userId, rights) != 1) {
            state.SkipWithError("rights fetch failed");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rights.table().size());
    countExchanges(state);
}

BENCHMARK(BM_LoopbackEcho)->UseRealTime();
BENCHMARK(BM_ServerOnePacket)->UseRealTime();
BENCHMARK(BM_ServerOneStatement)->UseRealTime();
BENCHMARK(BM_ServerRightsFetch)->UseRealTime();

// Prints as usual and keeps each benchmark's exchange rate for the closing ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.real_accumulated_time <= 0) continue;
            rates[r.run_name.function_name] = static_cast<double>(r.iterations) / r.real_accumulated_time;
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
    if (!world.server.start()) {
        std::fprintf(stderr, "bench_roundtrip: virud-server did not start\n");
        return 1;
    }
    if (!world.session.connect(world.server) || world.session.login("admin", world.server.adminPassword) < 0) {
        std::fprintf(stderr, "bench_roundtrip: cannot log in to virud-server\n");
        return 1;
    }
    if (!world.echo.start() || !net::ConnectServer(world.echoConn, "127.0.0.1", std::to_string(world.echo.port()))) {
        std::fprintf(stderr, "bench_roundtrip: loopback echo did not start\n");
        return 1;
    }

    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto echo = reporter.rates.find("BM_LoopbackEcho");
    if (echo == reporter.rates.end()) return 0;
    std::printf("\nexchanges per second (wall clock), and each one's share of the echo rate:\n");
    std::printf("  %-22s %10.0f /s\n", echo->first.c_str(), echo->second);
    for (const auto& [name, rate] : reporter.rates)
        if (name != echo->first)
            std::printf("  %-22s %10.0f /s   ratio %.3f (echo %.1fx faster)\n", name.c_str(), rate,
                        rate / echo->second, echo->second / rate);
    // The headline alternates short bursts of each side in one run, so a machine shared with
    // other work slows both alike: medians of the rates of each side's bursts.
    auto burst = [](net::Connection& c, uint8_t cls, uint8_t op) {
        constexpr int kExchanges = 1000;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kExchanges; ++i) {
            net::NetPacket p(cls, op);
            if (!net::RoundTrip(c, p) || p.status < 0) return 0.0;
        }
        return kExchanges / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> echoRates, statementRates, packetRates;
    for (int round = 0; round < 15; ++round) {
        echoRates.push_back(burst(world.echoConn, 0x01, 0x03));
        statementRates.push_back(burst(world.session.conn, 0x05, 0x1B));
        packetRates.push_back(burst(world.session.conn, 0x7F, 0x7F));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double e = median(echoRates), st = median(statementRates), pk = median(packetRates);
    // With TLS on both sides, on the line before the last: the same alternation.
    world.tlsServer.tls = true;
    if (world.tlsServer.start() && connectTls(world.tlsSession, world.tlsServer.port, world.tlsServer.fingerprint,
                                              &world.tlsServer.adminPassword)) {
        auto tls = echoCertificate();
        if (tls && world.tlsEcho.start(tls) && connectTls(world.tlsEchoConn, world.tlsEcho.port(), "", nullptr)) {
            std::vector<double> tlsEchoRates, tlsStatementRates;
            for (int round = 0; round < 15; ++round) {
                tlsEchoRates.push_back(burst(world.tlsEchoConn, 0x01, 0x03));
                tlsStatementRates.push_back(burst(world.tlsSession, 0x05, 0x1B));
            }
            const double te = median(tlsEchoRates), ts = median(tlsStatementRates);
            std::printf("%.2f of the TLS echo with one statement over TLS (%.0f/s, TLS echo %.0f/s, alternating)\n",
                        ts / te, ts, te);
            world.tlsEchoConn.close();
        } else {
            std::printf("TLS echo did not start: no TLS ratio\n");
        }
        world.tlsSession.close();
    } else {
        std::printf("encrypted virud-server did not start: no TLS ratio\n");
    }
    std::printf("%.2f of the raw echo with one statement, %.2f without the database (%.0f/s, %.0f/s, echo %.0f/s, "
                "alternating)\n",
                st / e, pk / e, st, pk, e);
    world.echoConn.close();
    return 0;
}
