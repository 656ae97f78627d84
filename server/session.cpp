#include "server/session.h"

#include <cstdio>
#include <stdexcept>
#include <sys/socket.h>

#include "net/gbk.h"
#include "server/server.h"

namespace virud {

Ctx::Ctx(Session& s, const net::NetPacket& r, std::string b) : req(r), bytes(std::move(b)), s_(s) {
    text = net::fromGbkLossy(std::string_view(bytes.c_str()));
}

store::Database& Ctx::db() { return s_.db(); }
int Ctx::userId() const { return s_.userId(); }
int Ctx::level() const { return s_.level(); }

bool Ctx::reply(net::NetPacket& p) {
    answered_ = true;
    return net::SendPacket(s_.conn(), p);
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
        p.length = blockReply_ ? 0 : static_cast<uint32_t>(g.size() + 1);
    }
    return reply(p);
}

bool Ctx::sendRaw(const void* data, size_t n) { return net::SendAll(s_.conn(), data, static_cast<long>(n)); }
bool Ctx::readRaw(void* data, size_t n) { return net::RecvAll(s_.conn(), data, static_cast<long>(n)); }
bool Ctx::readPacket(net::NetPacket& p) { return net::RecvPacket(s_.conn(), p); }

bool Ctx::hasRight(int group, int function) {
    if (level() == 2) return true;
    auto v = db().scalarInt("SELECT value FROM user_rights WHERE user_id=? AND grp=? AND fn=?", userId(), group,
                            function);
    if (v) return *v != 0;
    // A function nobody controls is open to every logged-in user, as on the client.
    auto known = db().scalarInt("SELECT 1 FROM app_functions WHERE grp=? AND fn=?", group, function);
    return !known;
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
            throw std::runtime_error("一行数据超过" + std::to_string(net::kMaxBlock) + "字节, 无法发送");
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
    return sendPayload(c_, p, block);
}

bool ChainWriter::finish() {
    if (w_.empty()) {
        net::NetPacket p;
        p.status = 1;
        c_.setChainOpen(false);
        return c_.reply(p);
    }
    return flush(1);
}

Session::Session(int fd, const ServerConfig& cfg) : cfg_(cfg) { conn_.adopt(fd); }

Session::~Session() = default;

void Session::shutdown() {
    done_ = true;
    if (conn_.fd() >= 0) ::shutdown(conn_.fd(), SHUT_RDWR);
}

void Session::run() {
    net::NetPacket greet;
    try {
        db_ = cfg_.openDb();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: session cannot open the database: %s\n", e.what());
    }
    if (!db_) {
        greet.status = -1;
        greet.setPayloadText("数据库连接失败");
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
    while (!done_ && net::RecvPacket(conn_, p)) {
        if (!handle(p)) break;
    }
    conn_.close();
    done_ = true;
}

bool Session::handle(net::NetPacket& p) {
    const Route* route = Dispatch::global().find(p.requestClass, p.operation);
    std::string bytes;
    if (route && route->framing == Framing::generic && p.length > 0) {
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
        // Unknown requests are answered at once; no block is read for them, since nothing says
        // whether their length announces one.
        ctx.error(std::string("未知请求 ") + name);
        return conn_.isOpen();
    }
    auto skipTrailer = [&] {
        std::vector<char> sink(route->trailerOf ? route->trailerOf(req) : route->trailer);
        return sink.empty() || net::RecvAll(conn_, sink.data(), static_cast<long>(sink.size()));
    };
    if (route->needs != Needs::nothing && !loggedIn()) {
        if (!skipTrailer()) return false;
        ctx.error("请先登录");
        return conn_.isOpen();
    }
    if ((route->needs == Needs::admin && level_ < 1) || (route->needs == Needs::super && level_ < 2)) {
        if (!skipTrailer()) return false;
        ctx.refuse(route->needs == Needs::super ? "需要超级管理员权限" : "需要管理员 或 超级管理员权限");
        return conn_.isOpen();
    }
    try {
        route->fn(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virud: %s failed: %s\n", name, e.what());
        if (!ctx.isAnswered() || ctx.chainOpen()) ctx.error(std::string("服务器错误: ") + e.what());
    }
    return conn_.isOpen();
}

} // namespace virud
