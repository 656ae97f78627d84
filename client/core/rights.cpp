/*
 * Parses the rights reply into a table of group, function, value and name, and answers whether a
 * user may run a guarded function. FetchAppRights empties the table, asks the server for the
 * user's rights and hands each payload to appendPayload. CheckRight looks up the first matching
 * entry, and HasRight wraps it with the standard messages.
 */
#include "client/core/rights.h"

#include "net/exchange.h"
#include "net/gbk.h"

namespace core {

void Rights::appendPayload(std::span<const char> payload) {
    auto s = net::SplitStrings(payload);
    // Only whole groups of four texts become entries, so a trailing partial record is dropped: 9
    // texts give two entries.
    for (size_t i = 0; i + 3 < s.size(); i += 4) {
        AppRight r;
        r.group = static_cast<uint32_t>(net::ParseRowId(s[i]));
        r.function = static_cast<uint32_t>(net::ParseRowId(s[i + 1]));
        r.value = net::ParseRowId(s[i + 2]);
        r.name = s[i + 3];
        // Keep at most 79 bytes of the name without splitting a character.
        std::string g = net::toGbk(r.name);
        if (g.size() > 79) {
            g.resize(79);
            while (!g.empty() && !net::fromGbk(g)) g.pop_back();
            r.name = net::fromGbkLossy(g);
        }
        table_.push_back(std::move(r));
    }
}

int Rights::CheckRight(int userLevel, uint16_t group, uint16_t function, std::string& message) const {
    // Level 2 is granted everything without a table lookup.
    if (userLevel == 2) return 1;
    for (const auto& r : table_) {
        // The first matching entry wins, and later duplicates are never reached.
        if (r.group == group && r.function == function) {
            message = r.name + " 请联系管理员";
            return r.value;
        }
    }
    message = "非权限管控功能";
    return 2;
}

int Rights::HasRight(int userLevel, uint16_t group, uint16_t function, const net::MessageSink& sink) const {
    std::string msg;
    int r = CheckRight(userLevel, group, function, msg);
    if (sink) {
        if (r == 0)
            sink(net::MsgTip, "没有权限 " + msg);
        else if (r == 2)
            sink(net::MsgInfo, msg);
    }
    return r;
}

int FetchAppRights(net::Connection& c, int userId, Rights& rights) {
    rights.clear();
    net::NetPacket p(0x01, 0x03);
    p.status = userId;
    return net::ExchangeRequest("获取应用权限 ", c, p, [&](std::span<const char> pl) { rights.appendPayload(pl); });
}

} // namespace core
