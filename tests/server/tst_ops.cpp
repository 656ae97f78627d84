// The configuration file and the online backup, against the real server binary.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "net/records/absence.h"
#include "net/records/fields.h"
#include "server/client_session.h"
#include "server/ops/config_file.h"
#include "server/store/database.h"

namespace {

using testing_support::ClientSession;
using testing_support::ServerProcess;
namespace fs = std::filesystem;

constexpr std::string_view kAllowed[] = {"db", "listen", "max-connections", "postgres"};

struct TempDir {
    fs::path path;
    TempDir() {
        char t[] = "/tmp/virud-ops-XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name, const std::string& text) const {
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

TEST(ConfigFile, ReadsSettingsAndNamesTheLineAtFault) {
    struct Case {
        const char* text;
        const char* options; // as they come out, or "" when the file is refused
        const char* error;   // part of the error text
    };
    const Case cases[] = {
        {"# comment\n\ndb = /var/lib/virud/virud.db\n  listen=0.0.0.0:7531  \n",
         "--db /var/lib/virud/virud.db --listen 0.0.0.0:7531", ""},
        {"postgres = \"host=db1 dbname=virud \"\n", "--postgres host=db1 dbname=virud ", ""},
        {"db = a.db\nlisten 127.0.0.1:1\n", "", ":2: expected name = value"},
        {"db = a.db\n\nseed = demo\n", "", ":3: unknown setting \"seed\""},
        {"max-connections =\n", "", ":1: \"max-connections\" has no value"},
        {"--db = x\n", "", "unknown setting \"--db\""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto out = virud::ops::readConfigFile(dir.file("virud.conf", c.text), kAllowed, error);
        EXPECT_EQ(join(out), c.options);
        if (*c.error) EXPECT_NE(error.find(c.error), std::string::npos) << error;
        else EXPECT_EQ(error, "");
    }
    std::string error;
    EXPECT_TRUE(virud::ops::readConfigFile((dir.path / "missing.conf").string(), kAllowed, error).empty());
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(ConfigFile, CommandLineComesAfterTheFile) {
    TempDir dir;
    const std::string conf = dir.file("virud.conf", "db = from-file.db\nmax-connections = 5\n");
    std::vector<std::string> words = {"virud-server", "--db", "cli.db", "--config", conf, "--listen", "x:1"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    std::string error;
    auto args = virud::ops::withConfigFile(static_cast<int>(argv.size()), argv.data(), kAllowed, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(join(args), "--db from-file.db --max-connections 5 --db cli.db --listen x:1");
}

// The server itself: a setting from the file takes effect, an option on the command line
// overrides the file, and a bad file stops the start with the reason.
TEST(ConfigFile, ServerReadsItAndTheCommandLineWins) {
    // What it checks is which SQLite file the server opened.
    if (testing_support::testPostgres()) GTEST_SKIP() << "a SQLite case";
    TempDir dir;
    const std::string unused = (dir.path / "from-file.db").string();
    ServerProcess server;
    server.extraArgs = {"--config", dir.file("virud.conf", "db = " + unused + "\nmax-connections = 1\n")};
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(fs::exists(server.dbPath));
    EXPECT_FALSE(fs::exists(unused));
    ClientSession first, second;
    ASSERT_TRUE(first.connect(server));
    EXPECT_NE(first.greeting.status, -1);
    ASSERT_TRUE(second.connect(server));
    EXPECT_EQ(second.greeting.status, -1) << "max-connections from the file was not applied";
    server.stop();

    const std::string bad = dir.file("bad.conf", "db = x.db\nport = 7\n");
    const std::string cmd = std::string(server.binary()) + " --config " + bad + " --db " + unused + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[512] = {};
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_NE(WEXITSTATUS(pclose(p)), 0);
    EXPECT_NE(out.find("bad.conf:2: unknown setting \"port\""), std::string::npos) << out;
}

// Runs the server binary for one maintenance command; its exit status. A server that goes on
// serving instead of exiting is stopped after a minute and reports 124.
int runServer(const std::vector<std::string>& args) {
    std::string cmd = std::string("timeout 60 ") + ServerProcess().binary();
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >/dev/null 2>&1";
    return WEXITSTATUS(std::system(cmd.c_str()));
}

struct Copy {
    sqlite3* db = nullptr;
    explicit Copy(const std::string& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~Copy() { sqlite3_close(db); }
    std::string one(const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string r = "<error>";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return r;
    }
    std::set<int64_t> ids(const char* sql) {
        std::set<int64_t> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out.insert(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    }
};

// One overtime record per call through the batch write; its id, or -1.
int32_t addOvertime(ClientSession& s, int64_t emp, int type, int n) {
    net::AbsenceRecord r{};
    r.type = type;
    r.minutes = 20;
    char b[28];
    std::snprintf(b, sizeof b, "2041-%02d-%02d %d:0:00", 1 + n / 600 % 12, 1 + n / 24 % 25, n % 24);
    net::putField(r.begin, sizeof r.begin, b);
    std::snprintf(b, sizeof b, "2041-%02d-%02d %d:20:00", 1 + n / 600 % 12, 1 + n / 24 % 25, n % 24);
    net::putField(r.end, sizeof r.end, b);
    net::NetPacket p(0x30, 0x01);
    p.selector = 33;
    if (!net::SendWithText(p, s.conn, std::to_string(emp)) || !net::SendAll(s.conn, &r, sizeof r) ||
        !net::RecvPacket(s.conn, p))
        return -1;
    return p.status;
}

TEST(Backup, CopyWhileWritesGoOnThenRestore) {
    // --backup is SQLite's online backup; PostgreSQL installations use pg_dump.
    if (testing_support::testPostgres()) GTEST_SKIP() << "a SQLite case";
    ServerProcess server;
    ASSERT_TRUE(server.start());
    int64_t emp = 0;
    int type = 0;
    {
        auto db = store::openSqlite(server.dbPath);
        emp = db->scalarInt("SELECT MIN(EmpId) FROM employees").value_or(0);
        type = static_cast<int>(db->scalarInt("SELECT MIN(Vc_Id) FROM view_codes WHERE Vc_Kind='Ove_Type'").value_or(0));
    }
    ASSERT_GT(emp, 0);
    ClientSession writer;
    ASSERT_TRUE(writer.connect(server));
    ASSERT_GT(writer.login("admin", server.adminPassword), 0);

    // Writes go on in the background for the whole copy; each acknowledged id is noted with
    // the moment it was acknowledged.
    std::mutex mu;
    std::vector<int32_t> acked;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread t([&] {
        for (int n = 0; !stop && n < 5000; ++n) {
            const int32_t id = addOvertime(writer, emp, type, n);
            if (id < 0) ++failures;
            std::lock_guard l(mu);
            if (id >= 0) acked.push_back(id);
        }
    });
    auto ackedNow = [&] {
        std::lock_guard l(mu);
        return acked;
    };
    while (ackedNow().size() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<int32_t> before = ackedNow();
    const std::string file = server.dir + "/copy.db";
    EXPECT_EQ(runServer({"--db", server.dbPath, "--backup", file}), 0);
    const size_t sizeAfterCopy = ackedNow().size();
    // The writes went on while the copy was taken.
    while (ackedNow().size() < sizeAfterCopy + 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    t.join();
    EXPECT_EQ(failures.load(), 0);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(file + "-wal"));
    std::set<int64_t> inCopy;
    {
        Copy copy(file);
        EXPECT_EQ(copy.one("PRAGMA integrity_check"), "ok");
        inCopy = copy.ids("SELECT Ove_Id FROM overtime");
    }
    for (int32_t id : before) EXPECT_TRUE(inCopy.count(id)) << "record " << id << " acknowledged before the copy";
    const std::vector<int32_t> all = ackedNow();
    ASSERT_LT(inCopy.count(all.back()), 1u) << "the last write came after the copy";

    // While the server runs, neither a restore nor a second server may have its database.
    const std::set<int64_t> live = Copy(server.dbPath).ids("SELECT Ove_Id FROM overtime");
    EXPECT_EQ(runServer({"--db", server.dbPath, "--restore", file}), 1);
    EXPECT_EQ(Copy(server.dbPath).ids("SELECT Ove_Id FROM overtime"), live);
    EXPECT_EQ(runServer({"--db", server.dbPath, "--listen", "127.0.0.1:0"}), 1);

    // Restore: the server stops, the copy goes back, the server serves exactly the copy.
    const std::string folder = server.dir;
    server.dir.clear(); // the folder stays for the restore
    server.stop();
    EXPECT_EQ(runServer({"--db", server.dbPath, "--restore", file}), 0);
    {
        Copy restored(server.dbPath);
        EXPECT_EQ(restored.one("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(restored.ids("SELECT Ove_Id FROM overtime"), inCopy);
    }
    ServerProcess again;
    again.dbOverride = server.dbPath;
    ASSERT_TRUE(again.start());
    ClientSession back;
    ASSERT_TRUE(back.connect(again));
    EXPECT_GT(back.login("admin", server.adminPassword), 0);
    EXPECT_GE(addOvertime(back, emp, type, 7000), 0);
    again.stop();
    fs::remove_all(folder);

    // A damaged copy is refused and leaves nothing half-restored.
    TempDir dir;
    const std::string junk = dir.file("junk.db", std::string(8192, 'x'));
    EXPECT_NE(runServer({"--db", (dir.path / "target.db").string(), "--restore", junk}), 0);
    EXPECT_NE(runServer({"--db", (dir.path / "none.db").string(), "--backup", (dir.path / "b.db").string()}), 0);
    EXPECT_FALSE(fs::exists(dir.path / "b.db"));
}

// A few clients writing, auditing and deleting at once through the load generator: every
// acknowledged change must be in the database and nothing else may change. Concurrent writers
// once failed each other with "database is locked".
// Plain, and encrypted with the certificate's fingerprint pinned.
class Load : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Wire, Load, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encrypted" : "Plain"; });

TEST_P(Load, ConcurrentClientsLoseNoAcknowledgedWrite) {
    const std::string tool = std::string(VIRUD_SERVER_PATH).substr(0, std::string(VIRUD_SERVER_PATH).rfind('/')) +
                             "/virud-load";
    if (!fs::exists(tool)) GTEST_SKIP() << "virud-load is not built (DOZUV_BUILD_BENCH=OFF)";
    ServerProcess server;
    server.tls = GetParam();
    ASSERT_TRUE(server.start());
    const std::string cmd = tool + " --host 127.0.0.1 --port " + std::to_string(server.port) +
                            " --user admin --password " + server.adminPassword + " --clients 6 --requests 40" +
                            (server.tls ? " --tls " + server.fingerprint : std::string()) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out, last;
    char buf[1024];
    while (fgets(buf, sizeof buf, p)) out += buf, last = buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
    EXPECT_NE(last.find("errors: 0"), std::string::npos) << out;
}

} // namespace
