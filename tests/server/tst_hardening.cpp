// What one client must not be able to do to everyone else: hold threads, slots, memory or a
// read snapshot for ever, keep rights it lost, read columns through the chooser, or see SQL.
// Each test starts its own server with small limits so it stays fast.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "support/server_db.h"
#include "client_session.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"
#include "server/store/database.h"
#include "server/store/password.h"

using testing_support::ClientSession;
using testing_support::ServerProcess;
using Clock = std::chrono::steady_clock;

namespace {

// True when the peer closed the connection within the time; any data on the way is dropped.
bool closedWithin(int fd, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    char buf[65536];
    while (Clock::now() < end) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, 100) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

// The server process's CPU time in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    std::istringstream in(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// SIGTERM, then true when the server is gone within the time.
bool stopsWithin(ServerProcess& s, double seconds) {
    kill(s.pid, SIGTERM);
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        int st = 0;
        if (waitpid(s.pid, &st, WNOHANG) == s.pid) {
            s.pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
    return false;
}

std::unique_ptr<ClientSession> loginAs(const ServerProcess& s, const std::string& user, const std::string& pw) {
    auto c = std::make_unique<ClientSession>();
    if (!c->connect(s) || c->login(user, pw) <= 0) return nullptr;
    return c;
}

// A staff page as the record views ask for it; the status of the chain (1 ok, -1 refused).
int staffPage(ClientSession& s, const std::string& condition, std::string* error = nullptr) {
    net::NetPacket p(0x10, 0x02);
    p.selector = 8;
    p.setText1("1");
    if (!net::SendWithText(p, s.conn, condition)) return 0;
    int r = net::ReceiveChain("", s.conn, p, {});
    if (r == 1) {
        net::QuerySummary sum;
        if (!net::ReadQuerySummary(s.conn, sum, "")) return 0;
    } else if (error) {
        *error = p.payloadStr();
    }
    return r;
}

int addUser(store::Database& db, const std::string& name, const std::string& pw, int level) {
    db.run("INSERT INTO users(name, pwd_hash, level) VALUES(?, ?, ?)", name, store::hashPassword(pw), level);
    return static_cast<int>(db.lastInsertId());
}

TEST(Hardening, PeerThatLeavesOrStallsInsideAPhotoChunkEndsOnlyItsSession) {
    ServerProcess server;
    server.extraArgs = {"--io-timeout", "2"};
    ASSERT_TRUE(server.start());
    for (bool closeAfter : {true, false}) {
        SCOPED_TRACE(closeAfter ? "closes" : "stalls");
        auto s = loginAs(server, "admin", server.adminPassword);
        ASSERT_TRUE(s);
        net::NetPacket p(0x05, 0x04);
        p.selector = 1;
        p.setPayloadText("1.photo");
        ASSERT_TRUE(net::RoundTrip(s->conn, p));
        ASSERT_NE(p.status, -1) << p.payloadStr();
        // 100 bytes of the 260-byte chunk header, then nothing more.
        ASSERT_TRUE(net::SendAll(s->conn, &p, 100));
        if (closeAfter) {
            s->conn.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double before = cpuSeconds(server.pid);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // A spinning session thread would burn the whole second.
            EXPECT_LT(cpuSeconds(server.pid) - before, 0.3);
        } else {
            EXPECT_TRUE(closedWithin(s->conn.fd(), 6));
        }
    }
    // Others are served all along, and a stop still stops.
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
    EXPECT_TRUE(stopsWithin(server, 5));
}

TEST(Hardening, ConnectionsThatNeverLogInAreBoundedAndClosed) {
    ServerProcess server;
    server.extraArgs = {"--login-timeout", "2", "--max-unauthenticated", "3", "--idle-timeout", "5"};
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<ClientSession>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<ClientSession>());
        ASSERT_TRUE(idle.back()->connect(server));
        EXPECT_EQ(idle.back()->greeting.status, 0);
    }
    // The room for connections not logged in is full: a new one still gets in and logs in, and
    // the oldest silent one makes room for it...
    auto fresh = loginAs(server, "manager", server.managerPassword);
    EXPECT_TRUE(fresh);
    EXPECT_TRUE(closedWithin(idle.front()->conn.fd(), 1));
    // ...and the other silent ones are closed after the login deadline.
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_TRUE(closedWithin(idle[i]->conn.fd(), 5));
    auto user = loginAs(server, "clerk", server.clerkPassword);
    ASSERT_TRUE(user);
    // A logged-in session outlives the login deadline and is closed only after its idle time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    net::NetPacket rights(0x01, 0x03);
    EXPECT_EQ(net::ExchangeRequest("", user->conn, rights, {}), 1);
    EXPECT_FALSE(closedWithin(user->conn.fd(), 3));
    EXPECT_TRUE(closedWithin(user->conn.fd(), 5));
}

TEST(Hardening, PasswordHashesAreLeanAndOldOnesAreRenewedAtLogin) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto db = testing_support::openServerDb(server);
    EXPECT_NE(db->scalarText("SELECT pwd_hash FROM users WHERE name='admin'").value_or("").find("m=19456,t=2,"),
              std::string::npos);
    // A hash of the old parameters (64 MiB) still logs in, and is replaced by a lean one.
    ASSERT_GE(sodium_init(), 0);
    char old[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(old, "legacy-pw", 9, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
              0);
    db->run("INSERT INTO users(name, pwd_hash, level) VALUES('legacy', ?, 0)", std::string(old));
    EXPECT_TRUE(loginAs(server, "legacy", "legacy-pw"));
    std::string renewed = db->scalarText("SELECT pwd_hash FROM users WHERE name='legacy'").value_or("");
    EXPECT_NE(renewed, old);
    EXPECT_NE(renewed.find("m=19456,t=2,"), std::string::npos) << renewed;
    EXPECT_TRUE(loginAs(server, "legacy", "legacy-pw"));
}

TEST(Hardening, RepeatedLoginFailuresAreSlowedButNeverLocked) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    std::vector<double> took;
    for (int i = 0; i < 6; ++i) {
        auto t0 = Clock::now();
        EXPECT_LT(s.login("manager", "guess" + std::to_string(i)), 0);
        took.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // The first mistakes cost nothing extra; then the wait grows with each failure.
    EXPECT_GE(took[3], 0.25);
    EXPECT_GE(took[5], 1.0);
    EXPECT_GT(took[5], took[3]);
    // The right password still gets in (after the wait), and clears the name's count.
    EXPECT_GT(s.login("manager", server.managerPassword), 0);
}

// A client connected from another loopback address, as a second office would be.
std::unique_ptr<ClientSession> connectFrom(const ServerProcess& s, const char* address) {
    auto c = std::make_unique<ClientSession>();
    if (!c->conn.create()) return nullptr;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(c->conn.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return nullptr;
    if (!c->connect(s)) return nullptr;
    return c;
}

TEST(Hardening, CrowdsBehindOneAddressGetInAndItsFloodsLeaveOthersQuick) {
    ServerProcess server;
    // Time enough for two hundred password hashes on a loaded machine: what is tested is that
    // nobody is turned away, not how fast hashes are. The crowd is larger than the default room
    // for connections not logged in (64), which the site raises for an office this size.
    server.extraArgs = {"--login-timeout", "300", "--max-unauthenticated", "250"};
    ASSERT_TRUE(server.start());
    std::atomic<int> in{0};
    std::vector<std::string> refusals;
    std::mutex mu;
    {
        std::vector<std::thread> crowd;
        for (int i = 0; i < 200; ++i)
            crowd.emplace_back([&] {
                ClientSession c;
                if (c.connect(server) && c.login("clerk", server.clerkPassword) > 0) {
                    ++in;
                } else {
                    std::lock_guard lk(mu);
                    refusals.push_back(c.lines.empty() ? "no answer" : c.lines.back().second);
                }
            });
        for (auto& t : crowd) t.join();
    }
    EXPECT_EQ(in.load(), 200) << (refusals.empty() ? "" : refusals.front());
    // Wrong passwords from one address without pause; a login from elsewhere waits its turn
    // of the rotation, not for the flood. Counted in the flood's answers rather than in seconds,
    // which a loaded machine stretches: thirty guessers keep up to thirty attempts queued, and
    // first come, first served would answer all of them before the other address; the rotation
    // lets in at most the attempts already hashing and one turn of the flood's address.
    std::atomic<bool> stop{false};
    std::atomic<int> floodAnswers{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 30; ++i)
        flood.emplace_back([&, i] {
            while (!stop) {
                ClientSession g;
                if (!g.connect(server)) continue;
                for (int n = 0; n < 5 && !stop; ++n) {
                    g.login("guess" + std::to_string(i), "wrong");
                    ++floodAnswers;
                }
            }
        });
    // The flood is under way: its attempts are being answered.
    for (int i = 0; i < 250 && floodAnswers < 60; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto other = connectFrom(server, "127.0.0.2");
    ASSERT_TRUE(other);
    const int before = floodAnswers;
    EXPECT_GT(other->login("manager", server.managerPassword), 0);
    const int during = floodAnswers - before;
    stop = true;
    for (auto& t : flood) t.join();
    EXPECT_LE(during, 12) << "flood attempts answered while the other address waited";
}

TEST(Hardening, FailedThreadStartTurnsAwayOneConnection) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto first = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(first);
    // Leave the server little address space: new session threads cannot get their stacks.
    std::ifstream status("/proc/" + std::to_string(server.pid) + "/status");
    std::string line;
    long vmKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
    ASSERT_GT(vmKb, 0);
    rlimit tight{rlim_t(vmKb + 24 * 1024) * 1024, RLIM_INFINITY};
    ASSERT_EQ(prlimit(server.pid, RLIMIT_AS, &tight, nullptr), 0);
    std::vector<std::unique_ptr<ClientSession>> many;
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        auto c = std::make_unique<ClientSession>();
        if (!c->connect(server) || c->greeting.status == -1) ++refused;
        many.push_back(std::move(c));
    }
    EXPECT_GT(refused, 0);
    many.clear();
    rlimit wide{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(server.pid, RLIMIT_AS, &wide, nullptr), 0);
    // Still running, and serving both the old session and new ones.
    EXPECT_EQ(waitpid(server.pid, nullptr, WNOHANG), 0);
    net::NetPacket rights(0x01, 0x03);
    EXPECT_EQ(net::ExchangeRequest("", first->conn, rights, {}), 1);
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
}

TEST(Hardening, PeerThatDoesNotReadIsCutOffAndHoldsNoSnapshot) {
    ServerProcess server;
    server.extraArgs = {"--io-timeout", "4"};
    ASSERT_TRUE(server.start());
    auto s = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(s);
    const int fd = s->conn.fd();
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Requests whose replies (the rights table, ~8 KB each) are never read, until the server
    // stops taking them.
    net::NetPacket rights(0x01, 0x03);
    for (int i = 0; i < 4000; ++i)
        if (::send(fd, &rights, sizeof rights, MSG_NOSIGNAL | MSG_DONTWAIT) != sizeof rights) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // While that session waits on its peer, no read transaction of it keeps the log alive
    // (SQLite's write-ahead log; PostgreSQL has no such log to hold).
    if (server.postgres.empty()) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(server.dbPath.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "UPDATE users SET created_at=created_at WHERE name='admin'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // On a loaded machine the session may still be between two replies: a moment of reading is
        // fine, a snapshot held while it waits is not.
        int log = -1, done = -1, rc = SQLITE_BUSY;
        for (auto end = Clock::now() + std::chrono::seconds(2); rc == SQLITE_BUSY && Clock::now() < end;) {
            rc = sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &done);
            if (rc == SQLITE_BUSY) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    // The send timeout ends the session: once it has passed, reading on reaches the end of the
    // stream instead of the rest of the replies. What the kernels still hold (megabytes through
    // the small window) can take seconds to read on a loaded machine, so the window opens again
    // and the wait is long; a session that was not cut off never ends the stream, so a long wait
    // cannot pass it.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    int large = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &large, sizeof large);
    EXPECT_TRUE(closedWithin(fd, 60));
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
}

struct Live : testing_support::SharedServer<Live> {};

TEST_F(Live, RightsLevelAndEnabledAreJudgedAsTheyAreNow) {
    auto db = testing_support::openServerDb(server);
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    const int clerkId = clerk->userId;
    EXPECT_EQ(staffPage(*clerk, "\n"), 1);
    db->run("UPDATE user_rights SET value=0 WHERE user_id=? AND grp=8 AND fn=4", clerkId);
    EXPECT_EQ(staffPage(*clerk, "\n"), -1);
    db->run("UPDATE user_rights SET value=1 WHERE user_id=? AND grp=8 AND fn=4", clerkId);
    EXPECT_EQ(staffPage(*clerk, "\n"), 1);

    auto manager = login("manager");
    ASSERT_TRUE(manager);
    auto filterSetting = [&] {
        net::NetPacket p(0x09, 0x07);
        p.selector = 8;
        p.status = static_cast<int32_t>(db->scalarInt("SELECT MIN(Fa_Id) FROM filter_attributes WHERE ViewType=8").value_or(0));
        p.setText1("1");
        EXPECT_TRUE(net::RoundTrip(manager->conn, p));
        return p.status;
    };
    EXPECT_EQ(filterSetting(), 0);
    db->run("UPDATE users SET level=0 WHERE id=?", manager->userId);
    EXPECT_LT(filterSetting(), 0);
    db->run("UPDATE users SET level=1 WHERE id=?", manager->userId);
    EXPECT_EQ(filterSetting(), 0);

    // A disabled account is logged out at its next request.
    db->run("UPDATE users SET enabled=0 WHERE id=?", clerkId);
    std::string why;
    EXPECT_EQ(staffPage(*clerk, "\n", &why), -1);
    EXPECT_EQ(why, "请先登录");
    db->run("UPDATE users SET enabled=1 WHERE id=?", clerkId);
    EXPECT_EQ(staffPage(*clerk, "\n"), -1); // stays logged out
}

TEST_F(Live, ChoosersNeedAQueryRight) {
    auto db = testing_support::openServerDb(server);
    addUser(*db, "norights", "norights-pw", 0);
    auto none = loginAs(server, "norights", "norights-pw");
    ASSERT_TRUE(none);
    auto clerk = login("clerk");
    ASSERT_TRUE(clerk);
    for (ClientSession* s : {none.get(), clerk.get()}) {
        const int expect = s == clerk.get() ? 1 : -1;
        net::NetPacket search(0x05, 0x10);
        EXPECT_TRUE(net::SendWithText(search, s->conn, "EmpId in(1,2)"));
        EXPECT_EQ(net::ReceiveChain("", s->conn, search, {}), expect);
        for (int type : {0, 8}) {
            net::NetPacket names(0x05, 0x11);
            names.status = type;
            EXPECT_TRUE(net::SendWithText(names, s->conn, "1,2"));
            EXPECT_EQ(net::ReceiveChain("", s->conn, names, {}), expect) << type;
        }
    }
}

TEST_F(Live, ErrorsNeverShowSqlAndDeepExpressionsAreRefusedByTheGrammar) {
    auto s = login("admin");
    ASSERT_TRUE(s);
    auto repeat = [](const std::string& head, const std::string& unit, int n, const std::string& tail) {
        std::string out = head;
        for (int i = 0; i < n; ++i) out += unit;
        return out + tail;
    };
    struct Case {
        std::string condition;
        int status;
    };
    std::string orChain = "EmpId=0";
    for (int i = 1; i < 8000; ++i) orChain += " or EmpId=" + std::to_string(i % 100);
    const Case cases[] = {
        {repeat("EmpId=1", "+1", 300, ""), -1},             // left-deep arithmetic
        {repeat("EmpId=", "(", 200, "1") + std::string(200, ')'), -1},
        {repeat("", "not ", 300, "EmpId=1"), -1},
        {repeat("EmpId=", "-", 300, "1"), -1},
        {repeat("EmpId=1", "*1", 40, ""), 1},               // shallow enough to run
        {orChain, 1},                                      // long, but a balanced tree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition.substr(0, 40));
        std::string error;
        EXPECT_EQ(staffPage(*s, c.condition + "\n", &error), c.status) << error;
        if (c.status == -1) {
            EXPECT_EQ(error.find("SELECT"), std::string::npos) << error;
            EXPECT_EQ(error.find("parser"), std::string::npos) << error;
            EXPECT_NE(error.find("条件第"), std::string::npos) << error;
        }
    }
}

TEST_F(Live, RefusalsAnnounceNoBlockAndAFailedLoginLogsOut) {
    ClientSession s;
    ASSERT_TRUE(s.connect(server));
    auto raw = [&](uint16_t cls, uint16_t op) {
        net::NetPacket p(cls, op);
        EXPECT_TRUE(net::RoundTrip(s.conn, p));
        return p;
    };
    net::NetPacket before = raw(0x01, 0x03);
    EXPECT_EQ(before.status, -1);
    EXPECT_EQ(before.payloadStr(), "请先登录");
    EXPECT_EQ(before.length, 0u);
    ASSERT_GT(s.login("clerk", server.clerkPassword), 0);
    net::NetPacket denied = raw(0x09, 0x07); // administrators only
    EXPECT_LT(denied.status, 0);
    EXPECT_EQ(denied.length, 0u);
    net::NetPacket unknown = raw(0x7E, 0x42);
    EXPECT_EQ(unknown.status, -1);
    EXPECT_EQ(unknown.length, 0u);

    EXPECT_LT(s.login("clerk", "not the password"), 0);
    EXPECT_EQ(raw(0x01, 0x03).status, -1);
}

TEST(Hardening, DatabaseFilesAreTheServersOwnWhateverTheUmask) {
    char tmpl[] = "/tmp/virud-mode-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string root = tmpl;
    ServerProcess server;
    server.dbOverride = root + "/data/virud/x.db";
    mode_t was = umask(022);
    bool started = server.start();
    umask(was);
    ASSERT_TRUE(started);
    // A session keeps the database open, so its -wal and -shm files exist.
    auto open = loginAs(server, "admin", server.adminPassword);
    EXPECT_TRUE(open);
    auto mode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(root + "/data"), 0700);
    EXPECT_EQ(mode(root + "/data/virud"), 0700);
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode(server.dbOverride + suffix), 0600) << suffix;
    server.stop();
    std::filesystem::remove_all(root);
}

TEST(Hardening, GreetingStaysGbkWhenDescriptorsRunOut) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    struct Case {
        int room; // descriptors left free
        const char* text;
    };
    // With one descriptor left the socket is taken but the database cannot be opened; with none
    // the socket itself cannot be taken, and the peer must still hear why instead of waiting.
    for (const Case& c : {Case{1, "数据库连接失败"}, Case{0, "服务器连接数已满"}}) {
        SCOPED_TRACE(c.room);
        // The limit bounds descriptor numbers, and a new one takes the lowest free number. The
        // count is taken once the server has settled: a descriptor any of its threads opened or
        // closed between the count and the limit would move the limit by one and let the other
        // refusal through, and work still going on would count against the idle bound below.
        auto descriptors = [&] {
            std::set<int> fds;
            for (auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(server.pid) + "/fd"))
                fds.insert(std::stoi(e.path().filename().string()));
            return fds;
        };
        std::set<int> taken = descriptors();
        for (int i = 0; i < 50; ++i) {
            const double cpu = cpuSeconds(server.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::set<int> now = descriptors();
            if (now == taken && cpuSeconds(server.pid) - cpu < 0.02) break;
            taken = std::move(now);
        }
        int lowestFree = 0;
        while (taken.count(lowestFree)) ++lowestFree;
        rlimit was{};
        ASSERT_EQ(prlimit(server.pid, RLIMIT_NOFILE, nullptr, &was), 0);
        rlimit few{rlim_t(lowestFree + c.room), was.rlim_max};
        ASSERT_EQ(prlimit(server.pid, RLIMIT_NOFILE, &few, nullptr), 0);
        ClientSession s;
        bool connected = s.connect(server);
        prlimit(server.pid, RLIMIT_NOFILE, &was, nullptr);
        ASSERT_TRUE(connected);
        EXPECT_EQ(s.greeting.status, -1);
        EXPECT_EQ(s.greeting.payloadStr(), c.text);
        s.conn.close();
        // A refused peer leaves nothing behind that keeps the loop busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double before = cpuSeconds(server.pid);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LT(cpuSeconds(server.pid) - before, 0.3);
    }
    EXPECT_TRUE(loginAs(server, "clerk", server.clerkPassword));
}

} // namespace

// Peers differ in what they put in `length` of requests whose payload is a text: the answer must
// not depend on it, as long as it announces no follow-up block.
TEST(Hardening, TextPayloadsAreReadWhateverLengthSays) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    auto admin = loginAs(server, "admin", server.adminPassword);
    ASSERT_TRUE(admin);
    auto db = testing_support::openServerDb(server);
    const int roster = static_cast<int>(*db->scalarInt("SELECT Rep_Id FROM reports WHERE Rep_Name='员工花名册'"));
    const int depField = static_cast<int>(*db->scalarInt(
        "SELECT f.Fld_Id FROM report_source_fields f JOIN report_sources s ON s.Ds_Id=f.Ds_Id "
        "WHERE s.Ds_Name='v_rep_staff' AND f.Fld_Name='Dep_Name'"));
    const std::string depDesc =
        *db->scalarText("SELECT Fld_Desc FROM report_source_fields WHERE Fld_Id=?", int64_t(depField));
    db.reset();
    struct Case {
        const char* what;
        uint16_t cls, op;
        int32_t status;
        uint16_t selector;
        const char* text1;
        std::string payload; // UTF-8; may hold a NUL between two texts
    };
    const Case cases[] = {
        {"import duplicate check", 0x0E, 0x05, 8, 0, "JobNum='nobody'", "IdCard='000000'"},
        {"object text", 0x23, 0x04, 0, 0, "", "v_rep_staff"},
        {"data source type", 0x24, 0x0B, 0, 0, "", "v_rep_staff"},
        {"data source description", 0x24, 0x0D, 0, 0, "", std::string("v_rep_staff") + '\0' + "员工花名册"},
        {"field description", 0x24, 0x0F, depField, 0, "", depDesc},
        {"report rename", 0x25, 0x06, roster, 0, "", "员工花名册"},
    };
    // The status of the first reply and every payload text of the answer.
    auto ask = [&](const Case& c, bool fillLength) {
        net::NetPacket p(c.cls, c.op);
        p.status = c.status;
        p.selector = c.selector;
        p.setText1(c.text1);
        std::string wire;
        for (size_t at = 0; at <= c.payload.size();) {
            const size_t nul = std::min(c.payload.find('\0', at), c.payload.size());
            wire += net::toGbk(c.payload.substr(at, nul - at)) + '\0';
            at = nul + 1;
        }
        p.setPayloadBytes(wire.data(), wire.size());
        p.length = fillLength ? static_cast<uint32_t>(wire.size()) : 0;
        std::string answer;
        if (!net::SendPacket(admin->conn, p)) return std::string("lost");
        // One packet, or a chain of them up to its last (status 1) for the object text.
        const bool chain = c.cls == 0x23;
        do {
            if (!net::RecvPacket(admin->conn, p)) return std::string("lost");
            answer += std::to_string(p.status) + " " + p.payloadStr() + ";";
            if (p.status >= 0 && p.length > net::kInlinePayload && p.length <= net::kMaxBlock) {
                std::string block(p.length, '\0');
                if (!net::RecvAll(admin->conn, block.data(), p.length)) return std::string("lost");
                answer += block;
            }
        } while (chain && p.status == 0);
        return answer;
    };
    // An answer that never comes fails the case instead of hanging the test.
    timeval limit{10, 0};
    setsockopt(admin->conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!admin->conn.isOpen()) {
            admin = loginAs(server, "admin", server.adminPassword);
            ASSERT_TRUE(admin);
            setsockopt(admin->conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        const std::string filled = ask(c, true), empty = ask(c, false);
        // Both lost would compare equal: each must have been answered.
        EXPECT_EQ(filled.find("lost"), std::string::npos) << filled;
        EXPECT_EQ(empty.find("lost"), std::string::npos) << empty;
        EXPECT_EQ(empty, filled);
        EXPECT_TRUE(filled.rfind("-", 0) != 0 && filled.find(";-") == std::string::npos) << filled;
    }
}
