// virud-server: the HR server behind the DOZUV client.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include "net/gbk.h"
#include "net/tls.h"
#include "server/login_guard.h"
#include "server/server.h"
#include "server/handlers/personnel/personnel.h"
#include "server/ops/backup.h"
#include "server/ops/config_file.h"
#include "server/store/migrate.h"
#include "server/store/pg_options.h"
#include "server/store/seed.h"

namespace {

// Set only once the server is listening, so a signal that arrives earlier finds nullptr here and
// does nothing.
virud::Server* g_server = nullptr;

// Handler for SIGINT and SIGTERM: it asks the server to stop, which lets run() return at the end
// of main so the program prints its last line and exits with 0.
void onSignal(int) {
    if (g_server) g_server->stop();
}

// Default SQLite location: XDG_DATA_HOME when set and non-empty, else HOME/.local/share, else
// ./.local/share when HOME is unset. With HOME=/home/u and no XDG_DATA_HOME the result is
// /home/u/.local/share/virud/virud.db.
std::string defaultDbPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = xdg && *xdg ? xdg : std::string(home ? home : ".") + "/.local/share";
    return (base / "virud" / "virud.db").string();
}

// Printed for -h/--help and after an unknown option. The defaults it names are plain text, not
// read from ServerConfig.
void usage() {
    std::puts(
        "usage: virud-server [--db PATH] [--listen HOST:PORT] [--seed demo|large|none] [limits]\n"
        "  --db PATH          SQLite database file (default ~/.local/share/virud/virud.db);\n"
        "                     created, migrated and seeded on first start\n"
        "  --postgres CONNINFO  use this PostgreSQL database instead (libpq connection string,\n"
        "                     e.g. \"host=db1 dbname=virud user=virud\"); several servers may share it\n"
        "  --listen HOST:PORT address to listen on (default 127.0.0.1:7531; port 0 picks a free one)\n"
        "  --seed MODE        data for a new database: demo (default), large (demo plus a big\n"
        "                     attendance table for benchmarks) or none (accounts only)\n"
        "limits (each bounds what one peer can hold):\n"
        "  --max-connections N       connections at once (default 256)\n"
        "  --max-unauthenticated N   of those, connections not logged in yet (default 64)\n"
        "  --login-timeout SEC       a connection not logged in by then is closed (default 30)\n"
        "  --idle-timeout SEC        a logged-in session silent this long is closed (default 28800)\n"
        "  --io-timeout SEC          a peer stalling this long inside an exchange, or not taking\n"
        "                            its replies, is disconnected (default 30)\n"
        "  --max-hashes N            password hashes computed at once (default 2)\n"
        "  --db-connections N        database connections shared by all sessions (default 8);\n"
        "                            report data and the SQL editor get all but one of them\n"
        "  --query-timeout SEC       report data and SQL editor texts stop after this long\n"
        "                            (default 30)\n"
        "  --max-result-rows N       rows one report's data may have (default 200000)\n"
        "encryption (on unless --no-tls):\n"
        "  --tls-cert FILE           certificate (PEM, with its chain) the server presents\n"
        "  --tls-key FILE            its private key (PEM); without these two the server makes a\n"
        "                            self-signed certificate beside the database on first start\n"
        "                            (virud-cert.pem, virud-key.pem) and prints its fingerprint\n"
        "  --no-tls                  plain, unencrypted connections only (for clients that do not\n"
        "                            speak TLS; in a configuration file: tls = off)\n"
        "  --config FILE             read settings from FILE first (name = value, the names of\n"
        "                            the options above); options on the command line win\n"
        "maintenance (the program does this and ends):\n"
        "  --backup FILE             copy the database to FILE while a server keeps serving it\n"
        "  --make-certificate        make the self-signed TLS certificate (at --tls-cert/--tls-key\n"
        "                            when given) if there is none yet, and print its fingerprint\n"
        "  --restore FILE            replace the database with the copy in FILE (server stopped)\n"
        "environment: VIRUD_ADMIN_PASSWORD, VIRUD_MANAGER_PASSWORD, VIRUD_CLERK_PASSWORD set the\n"
        "  passwords of the accounts a new database gets; missing ones are generated and printed once.");
}

// Accepts only a whole decimal number from 1 to 100000000 and exits with status 2 otherwise:
// "12x", "", "0" and "-5" all fail. The upper bound keeps the long within int for the cast below.
int positive(const std::string& option, const std::string& text) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // end must reach the terminator, so trailing characters after the digits are refused.
    if (text.empty() || *end != '\0' || v < 1 || v > 100000000) {
        std::fprintf(stderr, "virud: %s wants a positive number\n", option.c_str());
        std::exit(2);
    }
    return static_cast<int>(v);
}

// The database holds password hashes, ID card numbers and salaries: what the server creates is
// its own user's alone, whatever umask it was started with.
void createPrivateDirs(const std::filesystem::path& dir) {
    // The recursion stops at an existing ancestor or at the empty parent of a relative name, so
    // only the missing tail is made, outermost first. Directories that already exist keep their
    // modes.
    if (dir.empty() || std::filesystem::exists(dir)) return;
    createPrivateDirs(dir.parent_path());
    // EEXIST is tolerated because the directory can appear between the exists() check and mkdir.
    // 0700 can only be narrowed by the umask.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + dir.string() + ": " + std::strerror(errno));
}

// What a configuration file may set: the options that describe a running server.
constexpr std::string_view kSettings[] = {"db", "postgres", "listen", "seed", "max-connections",
                                          "max-unauthenticated", "login-timeout", "idle-timeout",
                                          "io-timeout", "max-hashes", "db-connections",
                                          "query-timeout", "max-result-rows", "tls-cert", "tls-key",
                                          "tls"};

// The certificate the server presents: the one given, else its own beside the database, made on
// the first start. A given one is made only when asked to (at install time): a missing company
// certificate must not be replaced by a self-signed one without a word. nullptr (after a
// message) when it cannot be had.
std::shared_ptr<net::TlsServer> loadCertificate(std::string cert, std::string key, const std::string& folder,
                                                const std::string& host, bool make) {
    // A certificate without its key, or a key without its certificate, is refused. With both empty
    // the server uses its own pair in folder.
    if (cert.empty() != key.empty()) {
        std::fprintf(stderr, "virud: --tls-cert and --tls-key go together\n");
        return nullptr;
    }
    std::string error;
    // For the server's own pair, make is forced on, so that pair is created whenever it is
    // missing. A given pair is created only when the caller passes make (the --make-certificate
    // mode).
    if (cert.empty()) {
        createPrivateDirs(folder);
        cert = (std::filesystem::path(folder) / "virud-cert.pem").string();
        key = (std::filesystem::path(folder) / "virud-key.pem").string();
        make = true;
    }
    // The pair is made when either file is missing. An existing pair is reused, so restarts
    // present the same certificate and fingerprint.
    if (make && (!std::filesystem::exists(cert) || !std::filesystem::exists(key))) {
        // The name clients connect by is not known here; a listen address of "any" says less
        // than the machine's name.
        char name[256] = "";
        const std::string cn = host == "0.0.0.0" || host.empty()
                                   ? (gethostname(name, sizeof name) == 0 ? std::string(name) : std::string())
                                   : host;
        if (!net::makeSelfSignedCertificate(cert, key, cn, &error)) {
            std::fprintf(stderr, "virud: %s\n", error.c_str());
            return nullptr;
        }
        std::printf("virud: made a self-signed TLS certificate %s (key %s)\n", cert.c_str(), key.c_str());
    }
    // Loading runs whether or not a pair was just made. On failure the message is printed and
    // nullptr goes back to the caller.
    auto tls = net::TlsServer::load(cert, key, &error);
    if (!tls) std::fprintf(stderr, "virud: %s\n", error.c_str());
    return tls;
}

} // namespace

// Merges the configuration file with the command line, then does one of three things: back up or
// restore the SQLite file, make a certificate, or serve. Serving prepares the database once, loads
// TLS unless it is turned off, listens, and runs until SIGINT or SIGTERM.
int main(int argc, char** argv) {
    virud::ServerConfig cfg;
    cfg.dbPath = defaultDbPath();
    std::string seed = "demo";
    std::string backupTo, restoreFrom;
    std::string postgres;
    std::string configError;
    std::string tlsCert, tlsKey;
    bool plain = false;
    bool makeCertificate = false;
    // Every option below assigns its value when it is met, so a later occurrence in args overrides
    // an earlier one.
    const std::vector<std::string> args = virud::ops::withConfigFile(argc, argv, kSettings, configError);
    if (!configError.empty()) {
        std::fprintf(stderr, "virud: %s\n", configError.c_str());
        return 2;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // Takes the next argument as the option's value and moves i past it. With none left, the
        // program exits with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "virud: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return args[++i];
        };
        if (a == "--db") {
            cfg.dbPath = value();
        } else if (a == "--postgres") {
            postgres = value();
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
            cfg.maxConnections = positive(a, value());
        } else if (a == "--max-unauthenticated") {
            cfg.maxUnauthenticated = positive(a, value());
        } else if (a == "--login-timeout") {
            cfg.loginTimeoutSec = positive(a, value());
        } else if (a == "--idle-timeout") {
            cfg.idleTimeoutSec = positive(a, value());
        } else if (a == "--io-timeout") {
            cfg.ioTimeoutSec = positive(a, value());
        } else if (a == "--db-connections") {
            cfg.dbConnections = positive(a, value());
        } else if (a == "--query-timeout") {
            cfg.queryTimeoutSec = positive(a, value());
        } else if (a == "--max-result-rows") {
            cfg.maxResultRows = positive(a, value());
        } else if (a == "--max-hashes") {
            cfg.maxConcurrentHashes = positive(a, value());
        } else if (a == "--tls-cert") {
            tlsCert = value();
        } else if (a == "--tls-key") {
            tlsKey = value();
        } else if (a == "--make-certificate") {
            makeCertificate = true;
        } else if (a == "--no-tls") {
            plain = true;
        } else if (a == "--tls") {
            const std::string v = value();
            if (v != "on" && v != "off") {
                std::fprintf(stderr, "virud: tls is on or off\n");
                return 2;
            }
            // "tls = off" from a configuration file and --no-tls both end here as plain. A later
            // "--tls on" turns TLS back on.
            plain = v == "off";
        } else if (a == "--backup") {
            backupTo = value();
        } else if (a == "--restore") {
            restoreFrom = value();
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "virud: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }

    // SQLite gives the -wal and -shm files the database file's mode; photos and logs follow the
    // umask.
    ::umask(077);
    // Refused before either file is touched, since both maintenance actions work on the SQLite
    // file path.
    if ((!backupTo.empty() || !restoreFrom.empty()) && !postgres.empty()) {
        std::fprintf(stderr, "virud: --backup and --restore are for SQLite; use pg_dump and pg_restore\n");
        return 2;
    }
    // Maintenance ends the program here, with 0 on success and 1 on failure. No server is started.
    if (!backupTo.empty() || !restoreFrom.empty()) {
        const std::string err = !backupTo.empty() ? virud::ops::backupSqlite(cfg.dbPath, backupTo)
                                                  : virud::ops::restoreSqlite(restoreFrom, cfg.dbPath);
        if (!err.empty()) {
            std::fprintf(stderr, "virud: %s failed: %s\n", backupTo.empty() ? "restore" : "backup", err.c_str());
            return 1;
        }
        std::printf("virud: %s\n", backupTo.empty() ? ("database " + cfg.dbPath + " restored from " + restoreFrom).c_str()
                                                    : ("database " + cfg.dbPath + " copied to " + backupTo).c_str());
        return 0;
    }
    // The server's own certificate sits beside the SQLite file. With PostgreSQL there is no local
    // database file, so the default SQLite folder holds it.
    const std::string tlsFolder =
        std::filesystem::path(postgres.empty() ? cfg.dbPath : defaultDbPath()).parent_path().string();
    // Asks for make=true, so even a given --tls-cert/--tls-key pair is created when missing.
    // createPrivateDirs can throw, hence the try.
    if (makeCertificate) {
        std::shared_ptr<net::TlsServer> tls;
        try {
            tls = loadCertificate(tlsCert, tlsKey, tlsFolder, cfg.host, true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "virud: %s\n", e.what());
        }
        if (!tls) return 1;
        std::printf("virud: TLS certificate SHA-256 fingerprint %s\n", tls->fingerprint().c_str());
        return 0;
    }
    // Conversions must work later even when descriptors run out (the greeting's refusal text
    // is converted then): this opens the shared fallback while there are descriptors.
    net::warmUpGbk();
    // Set before any session can start, so the first hash slot already sees the configured bound.
    // LoginGuard also raises anything below 1 to 1.
    virud::LoginGuard::instance().setMaxHashes(cfg.maxConcurrentHashes);
    const std::string dbName = postgres.empty() ? cfg.dbPath : "PostgreSQL";
    // The opener is kept in cfg.openDb so the server and the sweeper open their own connections
    // later with the same settings. The connection opened in the block below only prepares the
    // schema and data.
    std::function<std::unique_ptr<store::Database>()> open;
    if (postgres.empty()) open = [path = cfg.dbPath] { return store::openSqlite(path); };
    else open = [postgres] { return store::openPostgres(postgres); };
    // Set before the first PostgreSQL connection opens, so every connection gets it.
    store::setPostgresUserTextTimeout(cfg.queryTimeoutSec);
    try {
        if (postgres.empty()) {
            createPrivateDirs(std::filesystem::path(cfg.dbPath).parent_path());
            // A non-empty answer is the reason the SQLite file cannot be held, and the program
            // stops before opening it.
            if (const std::string busy = virud::ops::holdSqliteDatabase(cfg.dbPath); !busy.empty()) {
                std::fprintf(stderr, "virud: %s\n", busy.c_str());
                return 1;
            }
        }
        auto db = open();
        db->holdSchemaLock(true);
        store::migrate(*db);
        store::seedDatabase(*db, seed);
        db->holdSchemaLock(false);
        // The planner needs statistics to choose between the indexes of the large tables: a new
        // (freshly seeded) database is analysed in full, an older one refreshed where needed.
        // PostgreSQL's autovacuum keeps its own.
        if (postgres.empty()) {
            if (!db->scalarInt("SELECT 1 FROM sqlite_master WHERE name='sqlite_stat1'"))
                db->exec("ANALYZE;");
            else
                db->exec("PRAGMA analysis_limit=1000; PRAGMA optimize;");
        }
    } catch (const std::exception& e) {
        // Sessions still start and tell each client the database is unreachable.
        std::fprintf(stderr, "virud: database %s: %s\n", dbName.c_str(), e.what());
    }
    cfg.openDb = open;
    // Unless TLS is off, serving needs a certificate: failing to make or load one ends with status
    // 1 before anything listens.
    if (!plain) {
        try {
            cfg.tls = loadCertificate(tlsCert, tlsKey, tlsFolder, cfg.host, false);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "virud: %s\n", e.what());
        }
        if (!cfg.tls) return 1;
        std::printf("virud: TLS certificate SHA-256 fingerprint %s\n", cfg.tls->fingerprint().c_str());
    }

    // listen() binds first. g_server and the signal handlers are set only after it succeeds, so a
    // failed bind returns 1 with no handlers installed.
    virud::Server server(cfg);
    if (!server.listen()) return 1;
    g_server = &server;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, writing to a peer that has closed returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Personnel records dated in the future take effect when their day comes.
    virud::DueRecordSweeper sweeper(cfg.openDb);
    // The port comes from server.port(), so with port 0 this shows the port actually chosen.
    std::printf("virud: listening on %s:%d, database %s%s\n", cfg.host.c_str(), server.port(), dbName.c_str(),
                cfg.tls ? ", encrypted" : ", NOT encrypted (--no-tls)");
    std::fflush(stdout);
    // Blocks until onSignal calls stop().
    server.run();
    std::printf("virud: stopped\n");
    return 0;
}
