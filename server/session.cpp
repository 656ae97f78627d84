#include "server/session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

#include "net/gbk.h"
#include "server/server.h"
#include "server/store/db_trouble.h"
#include "server/store/history.h"

namespace virud {
namespace {

// The connection may have served someone else last: what it writes now is this session's.
void writeAs(store::Database& db, CurrentUser& user, const std::string& peer) {
    store::HistoryContext h;
    if (user.id > 0) {
        h.userId = user.id;
        if (user.name.empty()) user.name = db.scalarText("SELECT name FROM users WHERE id=?", user.id).value_or("");
        h.userName = user.name;
    }
    h.address = peer;
    store::setHistoryContext(db, h);
}

} // namespace

Ctx::Ctx(Session& s, const net::NetPacket& r, std::string b) : req(r), bytes(std::move(b)), s_(s) {
    text = net::fromGbkLossy(std::string_view(bytes.c_str()));
}

store::Database& Ctx::db() { return s_.db(); }
void Ctx::releaseDb() { s_.releaseDb(); }
int Ctx::userId() const { return s_.userId(); }
int Ctx::level() const { return s_.level(); }
const CurrentUser& Ctx::user() const { return s_.user(); }

bool Ctx::reply(net::NetPacket& p) {
    answered_ = true;
    return s_.send(&p, sizeof p);
}

bool Ctx::replyStatus(int32_t status, std::string_view t) {
    net::NetPacket p;
    p.status = status;
    if (!t.empty()) {
        // Messages are cut at a character boundary rather than refused: the client shows them.
        std::string g = net::toGbk(t);
        if (g.size() > 199) {
            g.resize(199);
            while (!g.empty() && !net::fromGbk(g)) g.pop_back();
        }
        net::putField(p.payload, sizeof p.payload, g);
        // A refusal never announces a block: a peer that reads the reply's block whatever the
        // status (or a chain reader that takes any status but -1 as data) stays in step.
        p.length = blockReply_ || status < 0 ? 0 : static_cast<uint32_t>(g.size() + 1);
    }
    return reply(p);
}

bool Ctx::sendRaw(const void* data, size_t n) { return s_.send(data, n); }
bool Ctx::readRaw(void* data, size_t n) { return net::RecvAll(s_.conn(), data, static_cast<long>(n)); }
bool Ctx::readPacket(net::NetPacket& p) { return net::RecvPacket(s_.conn(), p); }

namespace {
// What the client is told of a failed request. Only our own texts for the user travel; anything
// else may name SQL, tables or paths. A database that is full or down is no fault of the
// request, and the user can act on it (free space, try again later), so it is said as such.
std::string failureText(const std::exception& e) {
    const bool forUser = dynamic_cast<const UserError*>(&e) || typeid(e) == typeid(std::runtime_error);
    const store::DbTrouble trouble = store::troubleOf(e);
    if (trouble == store::DbTrouble::full) return "数据库空间不足";
    if (trouble == store::DbTrouble::unavailable) return "数据库暂时不可用, 请稍后再试";
    return forUser ? std::string("服务器错误: ") + e.what() : std::string("服务器内部错误, 详情见服务器日志");
}

// Every table a user's standing is read from: a write to any of them moves the stamp.
constexpr std::string_view kAccessTables = "SELECT 1 FROM users, user_rights, app_functions";
} // namespace

bool Ctx::hasRight(int group, int function) {
    if (level() == 2) return true;
    if (userId() <= 0) return false;
    auto key = std::make_pair(group, function);
    if (auto it = rights_.find(key); it != rights_.end()) return it->second;
    const auto stamp = db().changeStamp(kAccessTables);
    const std::string keptKey =
        "right " + std::to_string(userId()) + " " + std::to_string(group) + " " + std::to_string(function);
    if (stamp)
        if (auto kept = s_.config().pool->recall(keptKey, *stamp)) return rights_[key] = *kept == "1";
    bool allowed;
    auto v = db().scalarInt("SELECT value FROM user_rights WHERE user_id=? AND grp=? AND fn=?", userId(), group,
                            function);
    if (v) {
        allowed = *v != 0;
    } else {
        // A function nobody controls is open to every logged-in user, as on the client.
        allowed = !db().scalarInt("SELECT 1 FROM app_functions WHERE grp=? AND fn=?", group, function);
    }
    rights_[key] = allowed;
    if (stamp) s_.config().pool->keep(keptKey, *stamp, allowed ? "1" : "0");
    return allowed;
}

bool Ctx::hasAnyQueryRight() {
    if (level() == 2) return true;
    if (userId() <= 0) return false;
    const auto stamp = db().changeStamp(kAccessTables);
    const std::string keptKey = "any query " + std::to_string(userId());
    if (stamp)
        if (auto kept = s_.config().pool->recall(keptKey, *stamp)) return *kept == "1";
    // Function 4 is the query right of every group.
    const bool any = db()
        .scalarInt("SELECT 1 FROM user_rights WHERE user_id=? AND fn=4 AND value<>0 LIMIT 1", userId())
        .has_value();
    if (stamp) s_.config().pool->keep(keptKey, *stamp, any ? "1" : "0");
    return any;
}

bool Ctx::requireRight(int group, int function) {
    if (hasRight(group, function)) return true;
    auto name = db().scalarText("SELECT name FROM app_functions WHERE grp=? AND fn=?", group, function);
    refuse("没有权限 " + name.value_or("") + " 请联系管理员");
    return false;
}

bool sendPayload(Ctx& c, net::NetPacket& p, std::string_view wire) {
    p.length = static_cast<uint32_t>(wire.size());
    if (wire.size() <= net::kInlinePayload) {
        p.setPayloadBytes(wire.data(), wire.size());
        return c.reply(p);
    }
    std::memset(p.payload, 0, sizeof p.payload);
    return c.reply(p) && c.sendRaw(wire.data(), wire.size());
}

bool ChainWriter::addImpl(const std::vector<std::string>& t, const int32_t* id) {
    if (!w_.addRow(t, id)) {
        if (!w_.empty() && !flush(0)) return false;
        // A single row larger than a block cannot travel. Callers read false as a lost
        // connection and stop, which would leave the client waiting for the rest of the chain;
        // the error ends it.
        if (!w_.addRow(t, id))
            throw UserError("一行数据超过" + std::to_string(net::kMaxBlock) + "字节, 无法发送");
    }
    ++total_;
    return true;
}

bool ChainWriter::add(int32_t id, const std::vector<std::string>& t) { return addImpl(t, &id); }
bool ChainWriter::add(const std::vector<std::string>& t) { return addImpl(t, nullptr); }

bool ChainWriter::flush(int32_t status) {
    net::NetPacket p;
    p.status = status;
    std::string block = w_.take();
    c_.setChainOpen(status != 1);
    c_.answered();
    p.length = static_cast<uint32_t>(block.size());
    if (block.size() <= net::kInlinePayload) {
        p.setPayloadBytes(block.data(), block.size());
        out_.append(reinterpret_cast<const char*>(&p), sizeof p);
    } else {
        std::memset(p.payload, 0, sizeof p.payload);
        out_.append(reinterpret_cast<const char*>(&p), sizeof p);
        out_ += block;
    }
    // Packets wait here until the handler's loop is over, so its statement (and with it the
    // read transaction) has ended before a slow peer gets to hold them; only a very long chain
    // goes out while rows are still read.
    return status == 1 || out_.size() < kHoldLimit || drain();
}

bool ChainWriter::drain() {
    if (out_.empty()) return true;
    bool ok = c_.sendRaw(out_.data(), out_.size());
    out_.clear();
    return ok;
}

bool ChainWriter::finish() {
    if (w_.empty() && out_.empty()) {
        net::NetPacket p;
        p.status = 1;
        c_.setChainOpen(false);
        return c_.reply(p);
    }
    if (w_.empty()) {
        // Everything went into earlier packets: a last empty one ends the chain.
        net::NetPacket p;
        p.status = 1;
        out_.append(reinterpret_cast<const char*>(&p), sizeof p);
        c_.setChainOpen(false);
        return drain();
    }
    return flush(1) && drain();
}

ChainWriter::~ChainWriter() {
    // A handler that gave up (or threw) after rows were packed: what was packed goes out, so an
    // error packet that follows comes after it as the peer expects.
    if (!out_.empty()) drain();
}

Session::Session(int fd, const ServerConfig& cfg) : cfg_(cfg), connectedAt_(std::chrono::steady_clock::now()) {
    conn_.adopt(fd);
    // Every blocking read or send inside an exchange gives up after the I/O timeout, so a peer
    // that stalls half-way or stops reading its replies cannot hold the thread (or whatever the
    // request holds) for ever. The wait for the next request is bounded separately.
    timeval tv{cfg.ioTimeoutSec, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    char host[INET6_ADDRSTRLEN] = "";
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        if (a.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, host, sizeof host);
        else if (a.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr, host, sizeof host);
    }
    peer_ = host;
}

Session::~Session() = default;

bool Session::hasSpoken() const {
    if (spoke_) return true;
    if (conn_.hasBuffered()) return true;
    // A request already on its way counts, though this session's thread has not read it yet.
    pollfd pf{conn_.fd(), POLLIN, 0};
    return conn_.fd() >= 0 && ::poll(&pf, 1, 0) > 0 && (pf.revents & POLLIN);
}

std::chrono::steady_clock::time_point Session::loginDeadline() const {
    return lastRequest_ + std::chrono::seconds(cfg_.loginTimeoutSec);
}

void Session::shutdown() {
    done_ = true;
    if (conn_.fd() >= 0) ::shutdown(conn_.fd(), SHUT_RDWR);
}

store::Database& Session::db() {
    if (!db_) {
        db_ = cfg_.pool->acquire();
        if (!db_) throw store::DbTroubleError("no database connection", store::DbTrouble::unavailable);
        db_->holdCountersForRequest(true);
        writeAs(*db_, user_, peer_);
    }
    return *db_;
}

void Session::releaseDb() {
    // A group's open transaction is not given away between its requests.
    if (groupOpen_) return;
    if (db_) cfg_.pool->release(std::move(db_));
}

bool Session::send(const void* data, size_t n) {
    if (holding_) {
        held_.append(static_cast<const char*>(data), n);
        return true;
    }
    return net::SendAll(conn_, data, static_cast<long>(n));
}

void Session::setUser(int id, int level) {
    user_ = CurrentUser{};
    if (id > 0) {
        user_.id = id;
        user_.level = level;
        user_.enabled = true;
    }
    loggedIn_ = id > 0;
    if (db_) writeAs(*db_, user_, peer_);
}

void Session::refreshUser() {
    if (user_.id <= 0) return;
    // The row is judged as the database holds it now; the stamp says whether the copy kept by
    // the server still is that row.
    const auto stamp = db().changeStamp(kAccessTables);
    const std::string keptKey = "user " + std::to_string(user_.id);
    std::optional<std::string> row;
    if (stamp) row = cfg_.pool->recall(keptKey, *stamp);
    if (!row) {
        auto st = db().prepare("SELECT level, enabled, name FROM users WHERE id=?");
        st->args(user_.id);
        // Deleted or disabled: kept as an empty row.
        row = st->step() && st->i32(1) != 0 ? std::to_string(st->i32(0)) + " " + st->text(2) : std::string();
        if (stamp) cfg_.pool->keep(keptKey, *stamp, *row);
    }
    if (row->empty()) {
        // Deleted or disabled since the login: the session is no longer anyone's.
        setUser(-1, 0);
        return;
    }
    const auto space = row->find(' ');
    user_.level = std::atoi(row->substr(0, space).c_str());
    user_.enabled = true;
    if (std::string name = row->substr(space + 1); user_.name != name) {
        user_.name = std::move(name);
        writeAs(*db_, user_, peer_);
    }
}

// Waits for the first byte of the next request: until the login deadline before a login, the
// idle timeout after it. False when the time is up, the peer left or the server stops.
bool Session::waitForRequest() {
    using namespace std::chrono;
    for (;;) {
        if (done_) return false;
        // Re-read each slice: a login moves the deadline from the login one to the idle one.
        auto deadline = loggedIn() ? lastRequest_ + seconds(cfg_.idleTimeoutSec)
                                   : connectedAt_ + seconds(cfg_.loginTimeoutSec);
        auto now = steady_clock::now();
        if (now >= deadline) return false;
        // Decrypted bytes already taken off the socket would never wake the poll.
        if (conn_.hasBuffered()) return true;
        auto wait = std::min<milliseconds>(duration_cast<milliseconds>(deadline - now), milliseconds(1000));
        pollfd pf{conn_.fd(), POLLIN, 0};
        int r = ::poll(&pf, 1, static_cast<int>(wait.count()) + 1);
        if (r > 0) return true; // data, or the peer closed: the read tells which
        if (r < 0 && errno != EINTR) return false;
    }
}

// An encrypted server's client speaks first (its hello); a plain client waits for the greeting.
// Either way the plain one gets a plain packet it can show, instead of bytes it cannot read.
bool Session::startTls() {
    constexpr int kHelloWaitMs = 3000;
    pollfd pf{conn_.fd(), POLLIN, 0};
    int r;
    do {
        r = ::poll(&pf, 1, kHelloWaitMs);
    } while (r < 0 && errno == EINTR && !done_);
    unsigned char first = 0;
    const ssize_t got = r > 0 ? ::recv(conn_.fd(), &first, 1, MSG_PEEK) : -1;
    if (got == 0) return false; // the peer left without a word (a port scan, a health check)
    if (got != 1 || first != 0x16) {
        net::NetPacket no;
        no.status = -1;
        no.setPayloadText("服务器只接受加密连接, 请在登录设置中选中\"加密连接\"");
        no.length = 0;
        net::SendPacket(conn_, no);
        return false;
    }
    std::string why;
    if (!cfg_.tls->handshake(conn_, &why)) {
        std::fprintf(stderr, "virud: TLS handshake with %s failed: %s\n", peer_.c_str(), why.c_str());
        return false;
    }
    return true;
}

void Session::run() {
    if (cfg_.tls && !startTls()) {
        conn_.close();
        done_ = true;
        return;
    }
    net::NetPacket greet;
    bool dbOk = false;
    try {
        db();
        dbOk = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: session cannot open the database: %s\n", e.what());
    }
    releaseDb();
    if (!dbOk) {
        greet.status = -1;
        greet.setPayloadText("数据库连接失败");
        greet.length = 0;
        net::SendPacket(conn_, greet);
        conn_.close();
        done_ = true;
        return;
    }
    greet.status = 0;
    greet.setPayloadText("VIRud");
    if (!net::SendPacket(conn_, greet)) {
        done_ = true;
        return;
    }
    net::NetPacket p;
    lastRequest_ = std::chrono::steady_clock::now();
    while (!done_ && waitForRequest() && net::RecvPacket(conn_, p)) {
        lastRequest_ = std::chrono::steady_clock::now();
        spoke_ = true;
        if (!handle(p)) break;
    }
    conn_.close();
    releaseDb();
    done_ = true;
}

bool Session::handle(net::NetPacket& p) {
    const Route* route = Dispatch::global().find(p.requestClass, p.operation);
    if (route && route->groupCommit && !groupOpen_) return handleGroup(p);
    return handleOne(p);
}

bool Session::handleOne(net::NetPacket& p) {
    // Whatever path the request takes, its database connection goes back to the pool with it.
    struct Release {
        Session& s;
        ~Release() { s.releaseDb(); }
    } release{*this};
    const Route* route = Dispatch::global().find(p.requestClass, p.operation);
    std::string bytes;
    if (route && route->framing == Framing::generic && p.length <= net::kInlinePayload &&
        Dispatch::payloadIsText(p.requestClass, p.operation)) {
        size_t n = sizeof p.payload;
        while (n > 0 && p.payload[n - 1] == '\0') --n;
        bytes.assign(p.payload, n);
        bytes += '\0';
    } else if (route && route->framing == Framing::generic && p.length > 0) {
        if (p.length > net::kMaxBlock) return false; // out of step with the peer: drop it
        if (p.length <= net::kInlinePayload) {
            bytes.assign(p.payload, p.length);
        } else {
            bytes.resize(p.length);
            if (!net::RecvAll(conn_, bytes.data(), p.length)) return false;
        }
    }
    net::NetPacket req = p;
    Ctx ctx(*this, req, std::move(bytes));
    char name[48];
    std::snprintf(name, sizeof name, "class 0x%02X op 0x%02X", p.requestClass, p.operation);
    if (!route) {
        // By the generic rule a length of 201..102400 announces a follow-up block: it is read
        // and dropped so the next packet starts where the peer wrote it. A larger length cannot
        // announce a block, so nothing is read for it and the connection stays open.
        if (p.length > net::kInlinePayload && p.length <= net::kMaxBlock) {
            std::string block(p.length, '\0');
            if (!net::RecvAll(conn_, block.data(), static_cast<long>(p.length))) return false;
        }
        ctx.error(std::string("未知请求 ") + name);
        return conn_.isOpen();
    }
    auto skipTrailer = [&] {
        size_t n = route->trailerOf ? route->trailerOf(req) : route->trailer;
        std::vector<char> sink(n);
        return n == 0 || net::RecvAll(conn_, sink.data(), static_cast<long>(sink.size()));
    };
    // Taken before any connection, so a session waiting here holds none.
    struct UserQuerySlot {
        DbPool* pool = nullptr;
        ~UserQuerySlot() {
            if (pool) pool->releaseUserQuerySlot();
        }
    } slot;
    if (route->userQuery) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(cfg_.queryTimeoutSec);
        while (!done_ && std::chrono::steady_clock::now() < until) {
            if (cfg_.pool->takeUserQuerySlot(std::chrono::milliseconds(200))) {
                slot.pool = cfg_.pool.get();
                break;
            }
        }
        if (!slot.pool) {
            ctx.error("服务器正忙于其他查询, 请稍后再试");
            return conn_.isOpen();
        }
    }
    try {
        refreshUser();
        if (route->needs != Needs::nothing && !loggedIn()) {
            if (!skipTrailer()) return false;
            ctx.error("请先登录");
            return conn_.isOpen();
        }
        const int level = user_.level;
        if ((route->needs == Needs::admin && level < 1) || (route->needs == Needs::super && level < 2)) {
            if (!skipTrailer()) return false;
            ctx.refuse(route->needs == Needs::super ? "需要超级管理员权限" : "需要管理员 或 超级管理员权限");
            return conn_.isOpen();
        }
        route->fn(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: %s failed: %s\n", name, e.what());
        requestFailed_ = true;
        if (!ctx.isAnswered() || ctx.chainOpen()) ctx.error(failureText(e));
    }
    return conn_.isOpen();
}

namespace {
// A group ends after this many requests or this long, whichever comes first, so other
// connections never wait long for the write lock it holds.
constexpr int kGroupRequests = 256;
constexpr auto kGroupTime = std::chrono::milliseconds(50);
} // namespace

// Whether the next request is already here in full, and of the same kind: only then does it
// join the group, so the open transaction never waits on the peer.
bool Session::nextWaiting(uint16_t requestClass, uint16_t operation) {
    constexpr long head = sizeof(net::NetPacket);
    peek_.resize(head);
    if (conn_.peek(peek_.data(), head) < head) return false;
    net::NetPacket next;
    std::memcpy(&next, peek_.data(), sizeof next);
    if (next.requestClass != requestClass || next.operation != operation) return false;
    if (next.length > net::kMaxBlock) return false;
    if (next.length > net::kInlinePayload) {
        const long whole = head + static_cast<long>(next.length);
        peek_.resize(static_cast<size_t>(whole));
        if (conn_.peek(peek_.data(), whole) < whole) return false;
    }
    return true;
}

// Small writes that arrive together (an import's rows) share one commit: each runs in its own
// savepoint, so a refused or failed one takes nothing of its neighbours with it, and every
// answer waits until the commit has made its row durable. If the commit fails, no row that was
// to be acknowledged is: each such answer becomes the failure.
bool Session::handleGroup(net::NetPacket& p) {
    // Each request of the group gets a savepoint before it is read, so one the database cannot
    // isolate is left unread for the ordinary path instead.
    auto savepoint = [this] {
        try {
            db().exec("SAVEPOINT grouped_request");
            return true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "virud: savepoint failed: %s\n", e.what());
            return false;
        }
    };
    bool begun = false;
    try {
        db().begin();
        begun = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: cannot begin a group of requests: %s\n", e.what());
    }
    if (!begun || !savepoint()) {
        if (begun) try {
                db().rollback();
            } catch (...) {
            }
        releaseDb();
        return handleOne(p);
    }
    groupOpen_ = true;
    holding_ = true;
    held_.clear();
    std::vector<size_t> starts;
    bool alive = true, dbFailed = false;
    std::string failure;
    const auto until = std::chrono::steady_clock::now() + kGroupTime;
    for (int n = 1;; ++n) {
        starts.push_back(held_.size());
        requestFailed_ = false;
        alive = handleOne(p);
        try {
            db().exec(requestFailed_ ? "ROLLBACK TO SAVEPOINT grouped_request; RELEASE SAVEPOINT grouped_request"
                                     : "RELEASE SAVEPOINT grouped_request");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "virud: savepoint release failed: %s\n", e.what());
            failure = failureText(e);
            dbFailed = true;
            break;
        }
        if (!alive || done_ || n >= kGroupRequests || std::chrono::steady_clock::now() >= until ||
            !nextWaiting(p.requestClass, p.operation) || !savepoint())
            break;
        if (!net::RecvPacket(conn_, p)) {
            alive = false;
            break;
        }
        lastRequest_ = std::chrono::steady_clock::now();
    }
    holding_ = false;
    bool committed = false;
    if (alive && !dbFailed) {
        try {
            db().commit();
            committed = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "virud: commit of %zu requests failed: %s\n", starts.size(), e.what());
            failure = failureText(e);
        }
    }
    if (!committed) try {
            db().rollback();
        } catch (...) {
        }
    groupOpen_ = false;
    releaseDb();
    // Without the peer nothing can be acknowledged, so nothing was kept.
    if (!alive) {
        held_.clear();
        return false;
    }
    std::string out;
    if (committed) {
        out.swap(held_);
    } else {
        starts.push_back(held_.size());
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            std::string_view answer(held_.data() + starts[i], starts[i + 1] - starts[i]);
            net::NetPacket first;
            if (answer.size() >= sizeof first) std::memcpy(&first, answer.data(), sizeof first);
            if (answer.size() < sizeof first || first.status < 0) {
                out += answer;
                continue;
            }
            net::NetPacket no;
            no.status = -1;
            std::string g = net::toGbk(failure);
            if (g.size() > 199) {
                g.resize(199);
                while (!g.empty() && !net::fromGbk(g)) g.pop_back();
            }
            net::putField(no.payload, sizeof no.payload, g);
            out.append(reinterpret_cast<const char*>(&no), sizeof no);
        }
        held_.clear();
    }
    return send(out.data(), out.size()) && conn_.isOpen();
}

} // namespace virud
