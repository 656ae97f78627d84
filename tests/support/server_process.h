#pragma once
// Starts the real virud-server on a fresh database and an ephemeral loopback port, and stops
// it when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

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

    // Returns false when the server did not come up; the reason is on stderr.
    bool start(const std::string& seedMode = "demo") {
        char tmpl[] = "/tmp/virud-test-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        dbPath = dbOverride.empty() ? dir + "/test.db" : dbOverride;
        seed = seedMode;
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
            std::vector<const char*> argv{bin, "--db", dbPath.c_str(), "--listen", listen.c_str(), "--seed", seed.c_str()};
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

public:
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
            pid = -1;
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
