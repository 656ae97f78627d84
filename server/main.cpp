// virud-server: the HR server behind the DOZUV client.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "server/server.h"
#include "server/handlers/personnel.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

virud::Server* g_server = nullptr;

void onSignal(int) {
    if (g_server) g_server->stop();
}

std::string defaultDbPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return (base / "virud" / "virud.db").string();
}

void usage() {
    std::puts(
        "usage: virud-server [--db PATH] [--listen HOST:PORT] [--seed demo|large|none] [--max-connections N]\n"
        "  --db PATH          SQLite database file (default ~/.local/share/virud/virud.db);\n"
        "                     created, migrated and seeded on first start\n"
        "  --listen HOST:PORT address to listen on (default 127.0.0.1:7531; port 0 picks a free one)\n"
        "  --seed MODE        data for a new database: demo (default), large (demo plus a big\n"
        "                     attendance table for benchmarks) or none (accounts only)\n"
        "environment: VIRUD_ADMIN_PASSWORD, VIRUD_MANAGER_PASSWORD, VIRUD_CLERK_PASSWORD set the\n"
        "  passwords of the accounts a new database gets; missing ones are generated and printed once.");
}

} // namespace

int main(int argc, char** argv) {
    virud::ServerConfig cfg;
    cfg.dbPath = defaultDbPath();
    std::string seed = "demo";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "virud: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--db") {
            cfg.dbPath = value();
        } else if (a == "--listen") {
            std::string l = value();
            auto colon = l.rfind(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "virud: --listen wants HOST:PORT\n");
                return 2;
            }
            cfg.host = l.substr(0, colon);
            cfg.port = std::atoi(l.c_str() + colon + 1);
        } else if (a == "--seed") {
            seed = value();
            if (seed != "demo" && seed != "none" && seed != "large") {
                std::fprintf(stderr, "virud: --seed is demo, large or none\n");
                return 2;
            }
        } else if (a == "--max-connections") {
            cfg.maxConnections = std::max(1, std::atoi(value().c_str()));
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "virud: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }

    try {
        auto parent = std::filesystem::path(cfg.dbPath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        auto db = store::openSqlite(cfg.dbPath);
        store::migrate(*db);
        store::seedDatabase(*db, seed);
    } catch (const std::exception& e) {
        // Sessions still start and tell each client the database is unreachable.
        std::fprintf(stderr, "virud: database %s: %s\n", cfg.dbPath.c_str(), e.what());
    }
    std::string path = cfg.dbPath;
    cfg.openDb = [path] { return store::openSqlite(path); };

    virud::Server server(cfg);
    if (!server.listen()) return 1;
    g_server = &server;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("virud: listening on %s:%d, database %s\n", cfg.host.c_str(), server.port(), cfg.dbPath.c_str());
    std::fflush(stdout);
    // Personnel records dated in the future take effect when their day comes.
    virud::DueRecordSweeper sweeper(cfg.openDb);
    server.run();
    std::printf("virud: stopped\n");
    return 0;
}
