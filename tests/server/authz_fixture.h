#pragma once
// Sessions run in this process against fresh copies of one small database, with one account per
// kind of caller. Each exchange is a whole session: the request bytes, then end of input, then
// every reply until the session closes, so no request can leave the next one waiting.
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/packet.h"
#include "server/db_pool.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "server/session.h"
#include "server/store/migrate.h"
#include "server/store/password.h"
#include "server/store/seed.h"

namespace testing_support {

struct Caller {
    const char* name;
    int userId; // 0: not logged in
    int level;
};

struct Reply {
    bool any = false; // false when the session closed without answering
    int32_t status = 0;
    std::string text; // the payload text, UTF-8
};

class AuthzWorld {
public:
    AuthzWorld() {
        // Every request gets a fresh copy of the database, thousands in all: in memory when there
        // is room, rather than through a journaling file system.
        struct statvfs shm {};
        const bool inMemory = ::statvfs("/dev/shm", &shm) == 0 &&
                              static_cast<uint64_t>(shm.f_bavail) * shm.f_frsize >= (uint64_t(256) << 20);
        char tmpl[] = "/dev/shm/virud-authz-XXXXXX";
        if (!inMemory) std::memcpy(tmpl, "/tmp/virud-authz-XXXXXX", sizeof "/tmp/virud-authz-XXXXXX");
        if (!mkdtemp(tmpl)) std::abort();
        dir_ = tmpl;
        templ_ = (dir_ / "template.db").string();
        setenv("VIRUD_ADMIN_PASSWORD", "authz-admin", 1);
        auto db = store::openSqlite(templ_);
        store::migrate(*db);
        store::seedDatabase(*db, "demo");
        const int super = static_cast<int>(db->scalarInt("SELECT id FROM users WHERE name='admin'").value_or(1));
        const int plain = addUser(*db, "plain", 0);
        const int holder = addUser(*db, "holder", 0);
        const int admin = addUser(*db, "admin1", 1);
        db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT ?, grp, fn, 0 FROM app_functions", plain);
        for (int u : {holder, admin}) {
            db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT ?, grp, fn, 1 FROM app_functions", u);
            db->run("INSERT INTO user_departments(user_id, Dep_Id) SELECT ?, Dep_Id FROM departments", u);
            db->run("INSERT INTO user_report_rights(user_id, Node_Id) SELECT ?, Node_Id FROM report_nodes", u);
            db->run("INSERT INTO user_home_modules(user_id, Mod_Id) SELECT ?, Mod_Id FROM home_modules", u);
        }
        // Statistics as the server's own connections leave them when they close, so a session
        // that only reads leaves the file byte for byte as it was.
        db->exec("PRAGMA analysis_limit=400; ANALYZE;");
        callers_ = {{"nobody", 0, 0}, {"plain", plain, 0}, {"holder", holder, 0}, {"admin", admin, 1}, {"super", super, 2}};
        db.reset();
        fresh();
    }
    ~AuthzWorld() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    AuthzWorld(const AuthzWorld&) = delete;
    AuthzWorld& operator=(const AuthzWorld&) = delete;

    const std::vector<Caller>& callers() const { return callers_; }
    const Caller& caller(const std::string& name) const {
        for (const auto& c : callers_)
            if (name == c.name) return c;
        std::abort();
    }

    // Back to the database as the constructor left it. Each copy is a new file: a job a request
    // started in the background (the daily attendance computation) may still have the last one
    // open, and a file rewritten under its memory map would bring the whole test down.
    void fresh() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dbPath + suffix, ec);
        dbPath = (dir_ / ("work-" + std::to_string(++copies_) + ".db")).string();
        fs::copy_file(templ_, dbPath, fs::copy_options::overwrite_existing);
    }

    // One session on the current database: sends `input`, closes its side, and returns every
    // byte the server wrote after its greeting.
    std::string exchange(const Caller& who, const std::string& input) {
        virud::ServerConfig cfg;
        cfg.dbPath = dbPath;
        cfg.ioTimeoutSec = 5;
        cfg.openDb = [path = dbPath] { return store::openSqlite(path); };
        // A pool of its own, so no connection outlives the session and sees the next copy.
        cfg.pool = std::make_shared<virud::DbPool>(cfg.openDb, 1);
        return sessionReplies(cfg, who, input);
    }

    // One whole session of `who` under `cfg`, run in this process: the input, then end of input,
    // then every byte the server wrote after its greeting.
    static std::string sessionReplies(virud::ServerConfig& cfg, const Caller& who, const std::string& input) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
        std::thread server([&cfg, fd = sv[0], who] {
            virud::Session s(fd, cfg);
            if (who.userId > 0) s.setUser(who.userId, who.level);
            s.run();
        });
        // The server reads the whole request before it answers, and requests are small, so the
        // input can go first without either side blocking the other.
        size_t off = 0;
        while (off < input.size()) {
            ssize_t n = ::send(sv[1], input.data() + off, input.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::shutdown(sv[1], SHUT_WR);
        std::string out;
        char buf[65536];
        for (ssize_t n; (n = ::recv(sv[1], buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
        server.join();
        ::close(sv[1]);
        return out.size() >= net::kPacketSize ? out.substr(net::kPacketSize) : std::string();
    }

    // The request as the matrix sends it: the same small number in every argument of every
    // handler, and the fixed record a raw request declares, zero-filled.
    static std::string plainRequest(uint16_t cls, uint16_t op, int n) {
        net::NetPacket p(cls, op);
        const std::string t = std::to_string(n);
        p.status = n;
        p.selector = static_cast<uint16_t>(n);
        p.setText1(t);
        p.setText2(t);
        p.setPayloadText(t);
        std::string tail;
        if (const virud::Route* r = virud::Dispatch::global().find(cls, op)) {
            if (r->framing == virud::Framing::raw) p.length = 0;
            tail.assign(r->trailerOf ? r->trailerOf(p) : r->trailer, '\0');
        }
        return std::string(reinterpret_cast<const char*>(&p), sizeof p) + tail;
    }

    // The first reply to the request on a fresh database.
    Reply ask(const Caller& who, uint16_t cls, uint16_t op, int n) {
        fresh();
        return firstReply(exchange(who, plainRequest(cls, op, n)));
    }

    static Reply firstReply(const std::string& bytes) {
        Reply r;
        if (bytes.size() < net::kPacketSize) return r;
        net::NetPacket p;
        std::memcpy(&p, bytes.data(), sizeof p);
        r.any = true;
        r.status = p.status;
        r.text = p.payloadStr();
        return r;
    }

    static char judge(const Reply& r) {
        if (!r.any) return '-';
        if (r.status >= 0) return 'A';
        if (r.text == "请先登录") return 'L';
        for (const char* gate : {"权限", "管理员", "只能修改自己"})
            if (r.text.find(gate) != std::string::npos) return 'R';
        return 'A';
    }

private:
    static int addUser(store::Database& db, const std::string& name, int level) {
        db.run("INSERT INTO users(name, pwd_hash, level) VALUES(?, ?, ?)", name, store::hashPassword(name + "-pw"), level);
        return static_cast<int>(db.lastInsertId());
    }

    std::filesystem::path dir_;
    std::string templ_;
    std::vector<Caller> callers_;
    int copies_ = 0;

public:
    std::string dbPath;
};

} // namespace testing_support
