// The server's request decoder: one session per input on a fresh copy of a database that holds
// only the first super administrator, fed the input as its packet stream. Bit 0 of the first
// byte starts the session logged in as that administrator, so the handlers behind login are
// reached without a login packet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/far_end.h"
#include "server/db_pool.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "server/session.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"

namespace {

namespace fs = std::filesystem;

struct Workspace {
    fs::path dir, templ, db;

    Workspace() {
        char tmpl[] = "/tmp/virud-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        templ = dir / "template.db";
        db = dir / "session.db";
        setenv("VIRUD_ADMIN_PASSWORD", "fuzz", 1);
        auto d = store::openSqlite(templ.string());
        store::migrate(*d);
        store::seedDatabase(*d, "none");
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Every input starts from the same data, so a crash reproduces from its input alone.
    void fresh() {
        std::error_code ec;
        fs::remove(db.string() + "-wal", ec);
        fs::remove(db.string() + "-shm", ec);
        fs::copy_file(templ, db, fs::copy_options::overwrite_existing);
    }
};

Workspace* g_workspace = nullptr;

} // namespace

// Verifying a real hash costs tens of milliseconds, which would leave the fuzzer hashing instead
// of decoding. This stand-in takes the place of libsodium's verifier in this program only: the
// password "fuzz" is right for every user, anything else is wrong.
extern "C" int crypto_pwhash_str_verify(const char*, const char* passwd, unsigned long long len) {
    return len == 4 && std::memcmp(passwd, "fuzz", 4) == 0 ? 0 : -1;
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
    cfg.dbPath = w.db.string();
    cfg.openDb = [path = cfg.dbPath] { return store::openSqlite(path); };
    // Sessions take their connections from a pool; one per input, so none outlives its copy.
    cfg.pool = std::make_shared<virud::DbPool>(cfg.openDb, 1);

    fuzzing::FarEnd client(data + 1, size - 1);
    {
        virud::Session s(client.near(), cfg);
        if (data[0] & 1) s.setUser(1, 2);
        s.run();
    }
    return 0;
}
