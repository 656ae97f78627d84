#pragma once
// Logs a client context in to a test server the way the login dialog leaves it: greeting read,
// user id, name and level set, rights fetched.
#include <string>

#include "client/core/context.h"
#include "net/exchange.h"

namespace testing_support {

inline bool LoginContext(core::ClientContext& ctx, int port, const std::string& user, const std::string& password,
                         bool reportSuccess = false) {
    ctx.conn.create();
    if (!net::ConnectServer(ctx.conn, "127.0.0.1", std::to_string(port))) return false;
    net::NetPacket greeting;
    if (!net::RecvPacket(ctx.conn, greeting)) return false;
    net::NetPacket p(0x01, 0x01);
    p.setText1(user);
    p.setText2(password);
    ctx.userId = net::SendCommand(ctx.conn, p, "登陆 ", reportSuccess);
    if (ctx.userId <= 0) return false;
    ctx.userName = user;
    ctx.level = static_cast<int>(p.length);
    return core::FetchAppRights(ctx.conn, ctx.userId, ctx.rights) == 1;
}

} // namespace testing_support
