// The server's request decoder: one session per input on a database that holds only the first
// super administrator, restored before every input, fed the input as its packet stream. Bit 0 of
// the first byte starts the session logged in as that administrator, so the handlers behind login
// are reached without a login packet.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/far_end.h"
#include "server/db_pool.h"
#include "server/dispatch.h"
#include "server/login_guard.h"
#include "server/server.h"
#include "server/session.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

namespace fs = std::filesystem;

// Both databases live in SQLite's shared in-memory file system: a copy of a file and a new
// connection per input (its schema parsed again each time) left the fuzzer doing little else.
// The sessions' connection stays open across inputs; restoring the template under it is what a
// second server writing the file would look like to it, which SQLite handles.
const char kTemplate[] = "file:/virud-fuzz-template?vfs=memdb";
const char kLive[] = "file:/virud-fuzz-live?vfs=memdb";

sqlite3* openRaw(const char* uri) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        std::abort();
    return db;
}

struct Workspace {
    // The raw connections keep both in-memory files alive and are the two ends of the restore.
    sqlite3* templ = nullptr;
    sqlite3* live = nullptr;
    std::unique_ptr<store::Database> seeded;
    std::shared_ptr<virud::DbPool> pool;

    Workspace() {
        // Lets the store's own opener take the in-memory names; it must precede every open.
        if (sqlite3_config(SQLITE_CONFIG_URI, 1) != SQLITE_OK) std::abort();
        setenv("VIRUD_ADMIN_PASSWORD", "fuzz", 1);
        // An input with a few wrong passwords would otherwise sleep seconds between its logins,
        // and the fuzzer keeps such inputs, as the waiting is a path of its own.
        virud::LoginGuard::instance().setMaxDelay(std::chrono::milliseconds(0));
        templ = openRaw(kTemplate);
        live = openRaw(kLive);
        seeded = store::openSqlite(kTemplate);
        store::migrate(*seeded);
        store::seedDatabase(*seeded, "none");
        pool = std::make_shared<virud::DbPool>([] { return store::openSqlite(kLive); }, 1);
    }
    ~Workspace() {
        pool.reset();
        seeded.reset();
        sqlite3_close(live);
        sqlite3_close(templ);
    }

    // Every input starts from the same data and no remembered login failures, so a crash
    // reproduces from its input alone. Most inputs write nothing, and a restore makes every
    // connection parse the schema again, so the copy is made only after a write: the raw
    // connection's data_version moves exactly when another connection has committed.
    void fresh() {
        const int64_t version = dataVersion();
        if (!restored || version != restoredVersion) {
            sqlite3_backup* b = sqlite3_backup_init(live, "main", templ, "main");
            if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE || sqlite3_backup_finish(b) != SQLITE_OK) std::abort();
            restored = true;
            restoredVersion = dataVersion();
        }
        virud::LoginGuard::instance().reset();
    }

  private:
    bool restored = false;
    int64_t restoredVersion = 0;

    int64_t dataVersion() {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(live, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            std::abort();
        const int64_t v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
};

Workspace* g_workspace = nullptr;

} // namespace

// Verifying a real hash costs tens of milliseconds, which would leave the fuzzer hashing instead
// of decoding. These stand-ins take the place of libsodium's in this program only: the password
// "fuzz" is right for every user, anything else is wrong.
extern "C" int crypto_pwhash_str_verify(const char*, const char* passwd, unsigned long long len) {
    return len == 4 && std::memcmp(passwd, "fuzz", 4) == 0 ? 0 : -1;
}

// Setting a password (adding a user, changing one) hashes it with 19 MiB of memory, which took most
// of the fuzzer's time; the stand-in stores a fixed string the verifier above never reads.
extern "C" int crypto_pwhash_str_alg(char out[128], const char*, unsigned long long, unsigned long long,
                                     size_t, int) {
    std::snprintf(out, 128, "$argon2id$v=19$m=19456,t=2,p=1$fuzz$fuzz");
    return 0;
}

extern "C" int crypto_pwhash_str_needs_rehash(const char*, unsigned long long, size_t) {
    return 0;
}

// One input per registered request, logged in as the administrator, so each run starts at every
// handler the server has by then rather than only at those the checked-in seeds name.
void writeRouteSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    for (uint32_t cls = 0; cls <= 0xFF; ++cls) {
        for (uint32_t op = 0; op <= 0xFF; ++op) {
            if (!virud::Dispatch::global().find(static_cast<uint16_t>(cls), static_cast<uint16_t>(op))) continue;
            net::NetPacket p(static_cast<uint16_t>(cls), static_cast<uint16_t>(op));
            p.status = 1;
            p.setText1("1");
            p.setText2("1");
            p.setPayloadText("1");
            char name[32];
            std::snprintf(name, sizeof name, "route_%02x_%02x", cls, op);
            if (FILE* f = std::fopen((dir / name).c_str(), "wb")) {
                std::fputc(1, f);
                std::fwrite(&p, sizeof p, 1, f);
                std::fclose(f);
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("FUZZ_ROUTE_SEEDS")) {
        writeRouteSeeds(dir);
        std::exit(0);
    }
    g_workspace = new Workspace;
    std::atexit([] { delete g_workspace; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Workspace& w = *g_workspace;
    w.fresh();
    virud::ServerConfig cfg;
    cfg.dbPath = kLive;
    cfg.openDb = [] { return store::openSqlite(kLive); };
    cfg.pool = w.pool;

    fuzzing::FarEnd client(data + 1, size - 1);
    {
        virud::Session s(client.near(), cfg);
        if (data[0] & 1) s.setUser(1, 2);
        s.run();
    }
    return 0;
}
