// Login, logout and the rights table of the logged-in user.
#include <thread>

#include "net/gbk.h"
#include "server/login_guard.h"
#include "server/session.h"
#include "server/store/password.h"

namespace virud {
namespace {

void login(Ctx& c) {
    std::string name = c.req.text1Str();
    std::string pw = c.req.text2Str();
    // Whatever the outcome, the session is no longer the old user's: a failed login that kept
    // the previous identity would leave a shared screen logged in as someone else.
    c.session().setUser(-1, 0);
    auto& guard = LoginGuard::instance();
    const std::string& address = c.session().peerAddress();
    if (auto wait = guard.delayFor(c.db(), name, address); wait.count() > 0) {
        // Nothing is held while a slowed attempt waits.
        c.releaseDb();
        std::this_thread::sleep_for(wait);
    }

    auto st = c.db().prepare("SELECT id, pwd_hash, level FROM users WHERE name=? AND enabled=1");
    st->args(name);
    bool ok = false;
    int id = 0, level = 0;
    std::string hash;
    if (st->step()) {
        id = st->i32(0);
        level = st->i32(2);
        hash = st->text(1);
    }
    st.reset();
    {
        // Waiting for a place holds no database connection: the queue may be long.
        c.releaseDb();
        LoginGuard::HashSlot slot(guard, address, c.session().loginDeadline());
        if (!slot.ok()) return void(c.refuse("登录的人太多, 请稍后再试"));
        if (id > 0) {
            ok = store::verifyPassword(hash, pw);
        } else {
            // Spend the same time on unknown names so timing does not tell names apart.
            static const std::string dummy = store::hashPassword("not a password");
            store::verifyPassword(dummy, pw);
        }
        if (ok && store::needsRehash(hash))
            c.db().run("UPDATE users SET pwd_hash=? WHERE id=?", store::hashPassword(pw), id);
    }
    if (!ok) {
        guard.failed(c.db(), name, address);
        c.refuse("用户名或密码错误");
        return;
    }
    guard.succeeded(c.db(), name, address);
    c.session().setUser(id, level);
    net::NetPacket p;
    p.status = id;
    p.length = static_cast<uint32_t>(level); // the user level travels in length
    c.reply(p);
}

void logout(Ctx& c) {
    // A notice: the client reads no reply.
    c.answered();
    c.session().setUser(-1, 0);
}

void rights(Ctx& c) {
    // Always the rights of the session's own user, whatever id the request names.
    auto st = c.db().prepare(
        "SELECT f.grp, f.fn, COALESCE(r.value, 0), f.name FROM app_functions f "
        "LEFT JOIN user_rights r ON r.grp=f.grp AND r.fn=f.fn AND r.user_id=? ORDER BY f.grp, f.fn");
    st->args(c.userId());
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), st->text(2), st->text(3)})) return;
    w.finish();
}

void registerAuth(Dispatch& d) {
    d.on(0x01, 0x01, login, Needs::nothing);
    // A notice is never answered, not even with "log in first".
    d.on(0x01, 0x02, logout, Needs::nothing);
    d.on(0x01, 0x03, rights);
}

Registrar reg(registerAuth);

} // namespace
} // namespace virud
