#pragma once
// Starts the real virud-server on a fresh database and an ephemeral loopback port, and stops
// it when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// With VIRUD_TEST_POSTGRES set (a libpq connection string to a scratch cluster, as scripts/test
// makes one), every server started here gets a PostgreSQL database of its own instead of a
// SQLite file.
inline const char* testPostgres() {
    const char* v = std::getenv("VIRUD_TEST_POSTGRES");
    return v && *v ? v : nullptr;
}

// Runs psql with one statement; true when it succeeded. The output goes to *out.
inline bool psql(const std::string& conninfo, const std::string& sql, std::string* out = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        ::close(fds[0]);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execlp("psql", "psql", conninfo.c_str(), "-qAtX", "-v", "ON_ERROR_STOP=1", "-c", sql.c_str(), (char*)nullptr);
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, n);
    ::close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (out) *out = text;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    std::string dir;
    std::string dbPath;
    std::string adminPassword = "admin-test-pw";
    std::string managerPassword = "manager-test-pw";
    std::string clerkPassword = "clerk-test-pw";
    // Set before start() to serve a database at another path (for example one that cannot open).
    std::string dbOverride;
    // Set before start() to pass more options (small limits, short timeouts).
    std::vector<std::string> extraArgs;
    std::string seed = "demo";
    // Encrypted connections; off by default, so tests speak to the server on the plain wire.
    bool tls = false;
    std::string fingerprint; // of the certificate an encrypted server printed
    // The connection string of this server's PostgreSQL database; empty on SQLite.
    std::string postgres;
    std::string pgDatabase; // the database this one created and drops

    // Returns false when the server did not come up; the reason is on stderr.
    bool start(const std::string& seedMode = "demo") {
        char tmpl[] = "/tmp/virud-test-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        dbPath = dbOverride.empty() ? dir + "/test.db" : dbOverride;
        seed = seedMode;
        port = 0;
        if (const char* pg = testPostgres(); pg && dbOverride.empty() && !preparePostgres(pg)) return false;
        return launch();
    }

    // Another server on the database of `other` (PostgreSQL), as a second server of a company.
    bool startOn(const ServerProcess& other) {
        postgres = other.postgres;
        dbPath = other.dbPath;
        seed = other.seed;
        port = 0;
        return launch();
    }

    // Kills the server the hard way, as a power cut would, and keeps its database.
    void crash() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
    }
    // The same database on the same port again, as an administrator restarts a server.
    bool restart() {
        crash();
        return launch();
    }

    const char* binary() const {
        const char* bin = std::getenv("VIRUD_SERVER");
#ifdef VIRUD_SERVER_PATH
        if (!bin) bin = VIRUD_SERVER_PATH;
#endif
        return bin;
    }

private:
    bool launch() {
        const char* bin = binary();
        if (!bin) return false;
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            ::close(out[0]);
            setenv("VIRUD_ADMIN_PASSWORD", adminPassword.c_str(), 1);
            setenv("VIRUD_MANAGER_PASSWORD", managerPassword.c_str(), 1);
            setenv("VIRUD_CLERK_PASSWORD", clerkPassword.c_str(), 1);
            // The certificate of a server without a database file goes to the data folder:
            // that of this test, not the user's.
            if (tls) setenv("XDG_DATA_HOME", dir.c_str(), 1);
            std::vector<const char*> argv{bin, "--listen", listen.c_str(), "--seed", seed.c_str()};
            if (!tls) argv.push_back("--no-tls");
            if (postgres.empty()) argv.insert(argv.begin() + 1, {"--db", dbPath.c_str()});
            else argv.insert(argv.begin() + 1, {"--postgres", postgres.c_str()});
            for (const auto& a : extraArgs) argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execv(bin, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        ::close(out[1]);
        // The server prints "listening on HOST:PORT" once it accepts connections.
        port = 0;
        FILE* f = fdopen(out[0], "r");
        char line[512];
        while (f && fgets(line, sizeof line, f)) {
            if (const char* fp = strstr(line, "SHA-256 fingerprint ")) {
                fingerprint = fp + 20;
                while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
                    fingerprint.pop_back();
            }
            const char* at = strstr(line, "listening on ");
            if (at) {
                const char* colon = strchr(at + 13, ':');
                if (colon) port = std::atoi(colon + 1);
                break;
            }
        }
        // Keep draining stdout so the server never blocks on a full pipe.
        if (f) std::thread([f] {
                char buf[512];
                while (fgets(buf, sizeof buf, f)) {
                }
                fclose(f);
            }).detach();
        return port > 0;
    }

    // Migrating and seeding PostgreSQL takes long; it is done once per seed and set of
    // passwords in a template database, which each server's database then copies.
    bool preparePostgres(const std::string& base) {
        const std::string key = seed + "\n" + adminPassword + "\n" + managerPassword + "\n" + clerkPassword;
        const std::string tpl = "virud_tpl_" + std::to_string(std::hash<std::string>{}(key) % 100000000);
        // Named by the cluster's port, so that scripts/test can remove it with the cluster.
        const auto portAt = base.find("port=");
        const std::string lockPath =
            "/tmp/virud-pgtpl-" +
            (portAt == std::string::npos ? std::string("default") : base.substr(portAt + 5, base.find(' ', portAt) - portAt - 5)) +
            ".lock";
        int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) return false;
        std::string have;
        bool ok = psql(base, "SELECT 1 FROM pg_database WHERE datname = '" + tpl + "'", &have);
        if (ok && have.find('1') == std::string::npos) {
            ok = psql(base, "CREATE DATABASE " + tpl);
            if (ok) {
                postgres = base + " dbname=" + tpl;
                ok = launch();
                stop(false);
                port = 0;
                if (!ok) psql(base, "DROP DATABASE IF EXISTS " + tpl);
            }
        }
        ::close(lock);
        if (!ok) return false;
        static int counter = 0;
        pgDatabase = "virud_t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        postgres = base + " dbname=" + pgDatabase;
        // The template's last server may still be leaving it for a moment.
        for (int tries = 0; tries < 50; ++tries) {
            if (psql(base, "CREATE DATABASE " + pgDatabase + " TEMPLATE " + tpl)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

public:
    void stop() { stop(true); }
    // Stops the server; the database stays when dropDatabase is false.
    void stop(bool dropDatabase) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
            pid = -1;
        }
        if (!dropDatabase) return;
        if (!pgDatabase.empty()) {
            psql(testPostgres() ? testPostgres() : "", "DROP DATABASE IF EXISTS " + pgDatabase + " WITH (FORCE)");
            pgDatabase.clear();
        }
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            dir.clear();
        }
    }
    ~ServerProcess() { stop(); }
};

} // namespace testing_support
