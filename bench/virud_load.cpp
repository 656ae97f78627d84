// virud-load: many simulated clients against a running virud-server, over the real protocol,
// then a check that the database holds exactly what the server acknowledged.
//
//   virud-load --host H --port P --user U --password PW --clients N --requests M
//              [--seed S] [--server-pid PID] [--tls FINGERPRINT]
//
// Several servers sharing one database (behind a load balancer): --port P1,P2 (and --host
// H1,H2, or one host for all); the clients are dealt out over them in turn and the check runs
// through the first.
//
// Each client logs in and makes M requests of the mix an HR office makes: paged queries with
// and without filters, the employee chooser, record fetches, batch writes of overtime records,
// audits and deletes of the records it wrote itself. Afterwards one more session compares the
// overtime and employee views with what they held before: every acknowledged write is there
// with the values sent, every acknowledged delete is gone, every acknowledged audit is recorded,
// and nothing else changed. The last line: requests per second, 50th and 99th percentile
// latency, and errors (failed requests plus lost or unexpected writes).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>

#include "net/connection.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/absence.h"
#include "net/records/fields.h"
#include "net/rowstream.h"
#include "net/tls.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<std::string> hosts{"127.0.0.1"}, ports{"7531"};
    std::string user = "admin", password;
    int clients = 10, requests = 100;
    unsigned seed = 1;
    std::vector<std::string> serverPids;
    // Set: the connections are encrypted, and a certificate no CA vouches for must have this
    // SHA-256 fingerprint (the one the server printed).
    std::string tlsFingerprint;
};

// The view every write goes to: overtime applications. Its records have two audit steps and no
// rule that ties them to other tables, so the tool can add, audit and delete them freely.
constexpr int kWriteView = 33;
// Views read but never written: any change to them is a fault.
constexpr int kReadViews[] = {8, 31, 42, 11, 17, 50};
const char* const kConditions[] = {"\n", "(isnull(EmpName,'') like '%王%')\n", "(Dep_Id in (3,4,5))\n",
                                   "(isnull(EmpName,'') like '%李%' or isnull(EmpName,'') like '%张%')\n"};
const char* const kChooserConditions[] = {"", "(isnull(EmpName,'') like '%王%')", "(isnull(Jobnum,'') like '%1%')"};

std::mutex g_logMu;
template <class... A> void say(const char* fmt, A... a) {
    std::lock_guard lock(g_logMu);
    std::fprintf(stderr, fmt, a...);
    std::fputc('\n', stderr);
}

// One client's connection; the last message the wire code reported names what went wrong.
struct Session {
    std::string lastMessage;
    net::Connection conn{[this](int, const std::string& t) { lastMessage = t; }};
    int userId = -1;

    // server: which of the servers given, for the clients dealt out over several.
    bool open(const Options& o, size_t server = 0) {
        const size_t n = std::max(o.hosts.size(), o.ports.size());
        const std::string& host = o.hosts[std::min(server % n, o.hosts.size() - 1)];
        const std::string& port = o.ports[std::min(server % n, o.ports.size() - 1)];
        if (!net::ConnectServer(conn, host, port)) return false;
        if (!o.tlsFingerprint.empty()) {
            std::string why;
            const auto pinned = [&](const net::PeerCertificate& cert) {
                return net::normalizeFingerprint(cert.fingerprint) == net::normalizeFingerprint(o.tlsFingerprint);
            };
            if (net::startClientTls(conn, host, pinned, &why) != net::TlsOutcome::ok) {
                lastMessage = why;
                return false;
            }
        }
        // A server that stops answering ends the run with an error, not a hang.
        timeval limit{60, 0};
        setsockopt(conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        net::NetPacket greeting;
        if (!net::RecvPacket(conn, greeting) || greeting.status == -1) return false;
        net::NetPacket p(0x01, 0x01);
        p.setText1(o.user);
        p.setText2(o.password);
        userId = net::SendCommand(conn, p, "登陆 ", false);
        return userId > 0;
    }

    int columnCount(int type) {
        net::NetPacket p(0x10, 0x01);
        p.selector = static_cast<uint16_t>(type);
        std::string text;
        int r = net::ExchangeRequest("", conn, p, [&](std::span<const char> b) {
            text.assign(b.data(), strnlen(b.data(), b.size()));
        }, net::ChainMode::AlwaysBlock);
        if (r != 1) return -1;
        text = text.substr(0, text.find(';'));
        return text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), ','));
    }

    // One page; false when the request failed. pages receives the page count of the condition.
    bool page(int type, int number, const std::string& cond, int columns, net::RowVector* rows, int* pages) {
        net::RowVector scratch(columns);
        net::RowVector& into = rows ? *rows : scratch;
        into.columns = columns;
        net::NetPacket p(0x10, 0x02);
        p.selector = static_cast<uint16_t>(type);
        p.setText1(std::to_string(number));
        if (!net::SendWithText(p, conn, cond)) return false;
        if (net::ReceiveChain("", conn, p, [&](std::span<const char> b) { net::AppendRows(b, into, true); }) != 1)
            return false;
        net::QuerySummary sum;
        if (!net::ReadQuerySummary(conn, sum, "") || sum.status == -1) return false;
        if (pages) *pages = std::atoi(sum.pages.c_str());
        return true;
    }

    // Every row of a view, by record id; nullopt when any page failed.
    std::optional<std::map<int32_t, std::vector<std::string>>> wholeView(int type) {
        const int columns = columnCount(type);
        if (columns <= 0) return std::nullopt;
        std::map<int32_t, std::vector<std::string>> all;
        int pages = 1;
        for (int n = 1; n <= pages; ++n) {
            net::RowVector rows(columns);
            if (!page(type, n, "\n", columns, &rows, &pages)) return std::nullopt;
            for (auto& [id, texts] : rows.rows) all[id] = std::move(texts);
        }
        return all;
    }

    bool chooser(const std::string& dep, const std::string& cond) {
        net::NetPacket p(0x05, 0x10);
        p.setText1(dep);
        if (!net::SendWithText(p, conn, cond)) return false;
        return net::ReceiveChain("", conn, p, [](std::span<const char>) {}) == 1;
    }

    // The record block of one overtime record: 1 found, 0 refused (no such record), -1 failed.
    int fetch(int32_t id, net::AbsenceRecord& out) {
        net::NetPacket p(0x31, 0x00);
        p.selector = kWriteView;
        p.status = id;
        if (!net::RoundTrip(conn, p)) return -1;
        if (p.status == -1) return 0;
        if (p.length != sizeof out) return -1;
        return net::RecvAll(conn, &out, sizeof out) ? 1 : -1;
    }

    // One reply per employee: the new record ids, -1 for an employee the server refused.
    // false when the request as a whole failed.
    bool add(const std::vector<int32_t>& emps, const net::AbsenceRecord& r, std::vector<int32_t>& ids) {
        std::string list;
        for (int32_t e : emps) list += (list.empty() ? "" : ",") + std::to_string(e);
        net::NetPacket p(0x30, 0x01);
        p.selector = kWriteView;
        if (!net::SendWithText(p, conn, list) || !net::SendAll(conn, &r, sizeof r)) return false;
        ids.clear();
        for (size_t i = 0; i < emps.size(); ++i) {
            if (!net::RecvPacket(conn, p)) return false;
            if (p.status < 0) lastMessage = p.payloadStr();
            if (p.status == -1) return false;
            ids.push_back(p.status >= 0 ? p.status : -1);
        }
        return true;
    }

    // Single-packet reply of an audit step: its status, or INT32_MIN when the connection broke.
    int32_t audit(int32_t id, int step) {
        net::NetPacket p(0x05, 0x08);
        p.selector = kWriteView;
        p.status = id;
        p.length = static_cast<uint32_t>(step);
        if (!net::RoundTrip(conn, p)) return INT32_MIN;
        if (p.status < 0) lastMessage = p.payloadStr();
        return p.status;
    }

    // The audit texts of a record: one per step, "0" for a step not done.
    std::optional<std::vector<std::string>> auditState(int32_t id) {
        net::NetPacket p(0x05, 0x09);
        p.selector = kWriteView;
        p.status = id;
        if (!net::RoundTrip(conn, p) || p.status == -1) return std::nullopt;
        auto texts = net::SplitStrings(std::span<const char>(p.payload, std::min<size_t>(p.length, sizeof p.payload)));
        if (texts.empty()) return std::nullopt;
        texts.erase(texts.begin());
        return texts;
    }

    // The deleted id, a refusal's negative status, or INT32_MIN when the connection broke.
    int32_t remove(int32_t id) {
        net::NetPacket p(0x30, 0x02);
        p.selector = kWriteView;
        if (!net::SendWithText(p, conn, std::to_string(id)) || !net::RecvPacket(conn, p)) return INT32_MIN;
        if (p.status < 0) lastMessage = p.payloadStr();
        return p.status;
    }
};

std::string field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

// What one acknowledged write must have left in the database.
struct Written {
    int32_t id = 0, emp = 0;
    net::AbsenceRecord block{};
    bool audited = false, deleted = false;
};

// Overtime periods never overlap, whoever writes them: the server refuses a second absence of
// an employee over the same time, and the run must not depend on which client wins.
std::atomic<long> g_slot{0};
// The first year of this run's periods: after every period already stored, so that runs on one
// database never collide either.
int g_baseYear = 2040;

net::AbsenceRecord overtimeBlock(int type, int client, int n) {
    const long slot = g_slot++;
    // Half-hour slots from a day far after any seeded data, twenty minutes each.
    const long startMin = slot * 30;
    long day = startMin / 1440;
    const int hour = static_cast<int>(startMin % 1440) / 60, minute = static_cast<int>(startMin % 60);
    // Whole months of 28 days keep the calendar arithmetic trivial and every date valid.
    const int year = g_baseYear + static_cast<int>(day / (12 * 28));
    day %= 12 * 28;
    const int month = 1 + static_cast<int>(day / 28), mday = 1 + static_cast<int>(day % 28);
    net::AbsenceRecord r{};
    r.type = type;
    r.days = 0;
    r.minutes = 20;
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %d:%d:00", year, month, mday, hour, minute);
    net::putField(r.begin, sizeof r.begin, b);
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %d:%d:00", year, month, mday, hour, minute + 20);
    net::putField(r.end, sizeof r.end, b);
    std::snprintf(b, sizeof b, "load %d/%d", client, n);
    net::putField(r.remark, sizeof r.remark, b);
    return r;
}

bool sameBlock(const net::AbsenceRecord& a, const net::AbsenceRecord& b) {
    return a.type == b.type && a.days == b.days && a.minutes == b.minutes &&
           field(a.begin, sizeof a.begin) == field(b.begin, sizeof b.begin) &&
           field(a.end, sizeof a.end) == field(b.end, sizeof b.end) &&
           field(a.remark, sizeof a.remark) == field(b.remark, sizeof b.remark);
}

// Logins hash a password, and the server admits only a few attempts from one address at once:
// the clients queue for them here the way people arriving at work would.
class Gate {
public:
    explicit Gate(int n) : free_(n) {}
    void enter() {
        std::unique_lock l(mu_);
        cv_.wait(l, [&] { return free_ > 0; });
        --free_;
    }
    void leave() {
        { std::lock_guard l(mu_); ++free_; }
        cv_.notify_one();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int free_;
};

struct Client {
    int index = 0;
    Session s;
    std::vector<int> columns; // per read view
    std::vector<Written> written;
    std::vector<double> latencyMs;
    long errors = 0;
};

void runClient(Client& c, const Options& o, const std::vector<int32_t>& emps, int overtimeType) {
    std::mt19937 rnd(o.seed * 7919u + static_cast<unsigned>(c.index));
    auto pick = [&](size_t n) { return static_cast<size_t>(rnd() % n); };
    auto failed = [&](const char* what) {
        ++c.errors;
        say("client %d: %s failed: %s", c.index, what, c.s.lastMessage.c_str());
    };
    for (int n = 0; n < o.requests && c.s.conn.isOpen(); ++n) {
        std::vector<size_t> live, unaudited;
        for (size_t i = 0; i < c.written.size(); ++i)
            if (!c.written[i].deleted) {
                live.push_back(i);
                if (!c.written[i].audited) unaudited.push_back(i);
            }
        const unsigned roll = rnd() % 100;
        const auto t0 = Clock::now();
        if (roll < 35) {
            const size_t v = pick(std::size(kReadViews));
            if (!c.s.page(kReadViews[v], 1 + static_cast<int>(pick(3)), kConditions[pick(std::size(kConditions))],
                          c.columns[v], nullptr, nullptr))
                failed("paged query");
        } else if (roll < 45) {
            if (!c.s.chooser(pick(2) ? "" : "1", kChooserConditions[pick(std::size(kChooserConditions))]))
                failed("chooser");
        } else if (roll < 60 && !live.empty()) {
            const Written& w = c.written[live[pick(live.size())]];
            net::AbsenceRecord r{};
            const int got = c.s.fetch(w.id, r);
            if (got != 1) failed("record fetch");
            else if (!sameBlock(r, w.block)) {
                ++c.errors;
                say("client %d: record %d reads back different from what was written", c.index, w.id);
            }
        } else if (roll < 80 || live.empty()) {
            std::vector<int32_t> batch;
            const size_t k = 1 + pick(3);
            while (batch.size() < k) {
                int32_t e = emps[pick(emps.size())];
                if (std::find(batch.begin(), batch.end(), e) == batch.end()) batch.push_back(e);
            }
            const net::AbsenceRecord block = overtimeBlock(overtimeType, c.index, n);
            std::vector<int32_t> ids;
            if (!c.s.add(batch, block, ids)) {
                failed("batch write");
            } else {
                for (size_t i = 0; i < ids.size(); ++i) {
                    if (ids[i] < 0) {
                        failed("batch write of one employee");
                        continue;
                    }
                    c.written.push_back({ids[i], batch[i], block, false, false});
                }
            }
        } else if (roll < 90 && !unaudited.empty()) {
            Written& w = c.written[unaudited[pick(unaudited.size())]];
            const int32_t st = c.s.audit(w.id, 1);
            if (st == 0) w.audited = true;
            else failed("audit");
        } else if (!unaudited.empty()) {
            Written& w = c.written[unaudited[pick(unaudited.size())]];
            const int32_t st = c.s.remove(w.id);
            if (st == w.id) w.deleted = true;
            else failed("delete");
        } else {
            // Nothing of its own to audit or delete yet: a page of its own view instead.
            if (!c.s.page(kWriteView, 1, "\n", c.columns.back(), nullptr, nullptr)) failed("paged query");
        }
        c.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // Requests a broken connection kept the client from making count as failed too.
    const long missing = o.requests - static_cast<long>(c.latencyMs.size());
    if (missing > 0) c.errors += missing;
}

using ViewRows = std::map<int32_t, std::vector<std::string>>;

// Compares the database after the run with before it and with what was acknowledged; returns
// the number of faults found.
long verify(Session& s, const std::map<int, ViewRows>& before, const std::vector<Client>& clients) {
    long faults = 0;
    std::map<int32_t, const Written*> expected; // surviving records by id
    for (const Client& c : clients)
        for (const Written& w : c.written) {
            if (!w.deleted) expected[w.id] = &w;
        }
    for (const auto& [type, old] : before) {
        auto now = s.wholeView(type);
        if (!now) {
            say("verify: view %d cannot be read: %s", type, s.lastMessage.c_str());
            return faults + 1;
        }
        for (const auto& [id, texts] : old) {
            auto it = now->find(id);
            if (it == now->end()) {
                ++faults;
                say("verify: view %d lost record %d", type, id);
            } else if (it->second != texts) {
                ++faults;
                say("verify: view %d record %d changed", type, id);
            }
        }
        for (const auto& [id, texts] : *now) {
            if (old.count(id)) continue;
            if (type != kWriteView || !expected.count(id)) {
                ++faults;
                say("verify: view %d holds record %d nobody acknowledged", type, id);
            }
        }
        if (type == kWriteView)
            for (const auto& [id, w] : expected)
                if (!now->count(id)) {
                    ++faults;
                    say("verify: acknowledged record %d is missing", id);
                }
    }
    for (const Client& c : clients)
        for (const Written& w : c.written) {
            net::AbsenceRecord r{};
            const int got = s.fetch(w.id, r);
            if (w.deleted) {
                // SQLite hands the highest id out again once its record is deleted: a later
                // acknowledged write may hold it now, and is checked as such.
                if (expected.count(w.id)) continue;
                if (got != 0) {
                    ++faults;
                    say("verify: deleted record %d is still there", w.id);
                }
                continue;
            }
            if (got != 1 || !sameBlock(r, w.block)) {
                ++faults;
                say("verify: record %d does not hold what was written", w.id);
                continue;
            }
            auto state = s.auditState(w.id);
            const bool audited = state && !state->empty() && state->front().size() > 1;
            if (!state || audited != w.audited) {
                ++faults;
                say("verify: record %d audit state is not what was acknowledged", w.id);
            }
        }
    return faults;
}

long peakMemoryKb(long pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void usage() {
    std::puts("usage: virud-load --host H --port P --user U --password PW --clients N --requests M\n"
              "                  [--seed S] [--server-pid PID] [--tls FINGERPRINT]\n"
              "  --host, --port  comma lists for several servers on one database; clients go to\n"
              "                  each in turn\n"
              "  --seed S        varies the request mix (default 1)\n"
              "  --server-pid    the servers' processes (comma list), to report their peak memory\n"
              "  --tls FP        encrypted connections; FP is the SHA-256 fingerprint the server\n"
              "                  printed (a certificate from a trusted CA passes without it)\n"
              "  The password may also come from VIRUD_LOAD_PASSWORD.");
}

std::vector<std::string> splitList(const std::string& v) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t comma; (comma = v.find(',', from)) != std::string::npos; from = comma + 1)
        out.push_back(v.substr(from, comma - from));
    out.push_back(v.substr(from));
    return out;
}

bool parse(int argc, char** argv, Options& o) {
    if (const char* pw = std::getenv("VIRUD_LOAD_PASSWORD")) o.password = pw;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") return false;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "virud-load: %s needs a value\n", a.c_str());
            return false;
        }
        const std::string v = argv[++i];
        auto number = [&](int lo) {
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < lo || n > 1000000) {
                std::fprintf(stderr, "virud-load: %s wants a number of at least %d\n", a.c_str(), lo);
                std::exit(2);
            }
            return static_cast<int>(n);
        };
        if (a == "--host") o.hosts = splitList(v);
        else if (a == "--port") o.ports = splitList(v);
        else if (a == "--user") o.user = v;
        else if (a == "--password") o.password = v;
        else if (a == "--clients") o.clients = number(1);
        else if (a == "--requests") o.requests = number(1);
        else if (a == "--seed") o.seed = static_cast<unsigned>(number(0));
        else if (a == "--server-pid") o.serverPids = splitList(v);
        else if (a == "--tls") o.tlsFingerprint = v;
        else {
            std::fprintf(stderr, "virud-load: unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (o.hosts.size() > 1 && o.ports.size() > 1 && o.hosts.size() != o.ports.size()) {
        std::fprintf(stderr, "virud-load: as many hosts as ports, or one of either\n");
        return false;
    }
    if (o.password.empty()) {
        std::fprintf(stderr, "virud-load: --password is needed\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    // The state before the run, and what the clients need to know: whom they may write for,
    // which overtime kind exists, how many columns each view has.
    Session admin;
    if (!admin.open(o)) {
        say("virud-load: cannot log in to %s:%s: %s", o.hosts[0].c_str(), o.ports[0].c_str(), admin.lastMessage.c_str());
        return 1;
    }
    std::map<int, ViewRows> before;
    for (int type : kReadViews) {
        auto rows = admin.wholeView(type);
        if (!rows) {
            say("virud-load: view %d cannot be read: %s", type, admin.lastMessage.c_str());
            return 1;
        }
        before[type] = std::move(*rows);
    }
    auto overtime = admin.wholeView(kWriteView);
    if (!overtime || overtime->empty()) {
        say("virud-load: the overtime view is empty or unreadable; the tool needs one record to copy its kind");
        return 1;
    }
    before[kWriteView] = *overtime;
    for (const auto& [id, texts] : *overtime)
        for (const std::string& t : texts)
            if (t.size() >= 10 && t[4] == '-' && t[7] == '-')
                g_baseYear = std::max(g_baseYear, std::atoi(t.substr(0, 4).c_str()) + 1);
    net::AbsenceRecord sample{};
    if (admin.fetch(overtime->begin()->first, sample) != 1) {
        say("virud-load: an overtime record cannot be fetched: %s", admin.lastMessage.c_str());
        return 1;
    }
    std::vector<int32_t> emps;
    for (const auto& [id, texts] : before[8]) emps.push_back(id);
    if (emps.size() < 3) {
        say("virud-load: fewer than three employees are visible to %s", o.user.c_str());
        return 1;
    }

    std::vector<Client> clients(static_cast<size_t>(o.clients));
    std::vector<int> columns;
    for (int type : kReadViews) columns.push_back(admin.columnCount(type));
    columns.push_back(admin.columnCount(kWriteView));
    Gate logins(2);
    std::atomic<int> ready{0}, broken{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    say("virud-load: %d clients logging in...", o.clients);
    const auto loginStart = Clock::now();
    for (int i = 0; i < o.clients; ++i) {
        clients[i].index = i;
        clients[i].columns = columns;
        threads.emplace_back([&, i] {
            Client& c = clients[i];
            logins.enter();
            const bool in = c.s.open(o, static_cast<size_t>(i));
            logins.leave();
            if (!in) {
                ++broken;
                say("client %d: cannot log in: %s", i, c.s.lastMessage.c_str());
            }
            ++ready;
            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (in) runClient(c, o, emps, sample.type);
            else c.errors += o.requests;
        });
    }
    while (ready < o.clients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double loginSecs = std::chrono::duration<double>(Clock::now() - loginStart).count();
    say("virud-load: logged in after %.1f s; %d requests each...", loginSecs, o.requests);
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();

    std::vector<double> all;
    long errors = 0, writes = 0, audits = 0, deletes = 0;
    for (const Client& c : clients) {
        all.insert(all.end(), c.latencyMs.begin(), c.latencyMs.end());
        errors += c.errors;
        for (const Written& w : c.written) {
            ++writes;
            audits += w.audited;
            deletes += w.deleted;
        }
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double q) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))]; };

    say("virud-load: verifying %ld written records (%ld audited, %ld deleted)...", writes, audits, deletes);
    const long faults = verify(admin, before, clients);
    errors += faults;
    std::printf("%d clients x %d requests in %.1f s (logins %.1f s); %ld records written, %ld audited, %ld deleted; "
                "%ld lost or unexpected writes\n",
                o.clients, o.requests, secs, loginSecs, writes, audits, deletes, faults);
    if (!o.serverPids.empty()) {
        std::printf("server peak memory (VmHWM):");
        for (const auto& pid : o.serverPids) std::printf(" %ld MB", peakMemoryKb(std::atol(pid.c_str())) / 1024);
        std::printf("\n");
    }
    std::printf("%.0f requests/s, p50 %.1f ms, p99 %.1f ms, errors: %ld\n", all.size() / secs, pct(0.50), pct(0.99),
                errors);
    return errors == 0 ? 0 : 1;
}
