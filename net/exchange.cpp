/*
 * Frames requests and reads replies. A NetPacket's length counts the payload plus its NUL; the
 * payload sits inline up to kInlinePayload and otherwise travels as a block straight after the
 * packet. The Send functions put this framing on the connection and the Append functions add it to
 * a buffer. ReceiveChain reads reply packets and hands each payload to a handler until a packet
 * has status 1 or length 0. The single-reply helpers report the status through the connection's
 * sink.
 */
#include "net/exchange.h"

#include "net/gbk.h"
#include "net/request_batch.h"

namespace net {

bool SendWithBytes(NetPacket& p, Connection& c, std::string_view wire) {
    size_t len = wire.size() + 1;
    // The limit is checked on the length including the NUL, and a refusal is reported before any
    // byte is sent.
    if (len > kMaxBlock) {
        c.report(MsgError, "批量添加人数超过最大上限");
        return false;
    }
    p.length = static_cast<uint32_t>(len);
    if (len <= kInlinePayload) {
        // Zeroing first means the text's NUL and the unused tail go out as zeros, not as whatever
        // the packet held before.
        std::memset(p.payload, 0, sizeof p.payload);
        std::memcpy(p.payload, wire.data(), wire.size());
        return SendPacket(c, p);
    }
    // The packet goes first because the peer learns the block's length from it.
    if (!SendPacket(c, p)) return false;
    // The block includes the text's NUL; send from a copy so the NUL is really there.
    std::string block(wire);
    return SendAll(c, block.c_str(), static_cast<long>(len));
}

bool SendWithText(NetPacket& p, Connection& c, std::string_view utf8) {
    return SendWithBytes(p, c, toGbk(utf8));
}

// Same framing as SendWithBytes, but added to out instead of sent; the connection is used only to
// report a refusal.
bool AppendWithBytes(NetPacket& p, Connection& c, std::string_view wire, std::string& out) {
    const size_t len = wire.size() + 1;
    if (len > kMaxBlock) {
        c.report(MsgError, "批量添加人数超过最大上限");
        return false;
    }
    p.length = static_cast<uint32_t>(len);
    std::memset(p.payload, 0, sizeof p.payload);
    if (len <= kInlinePayload) std::memcpy(p.payload, wire.data(), wire.size());
    out.append(reinterpret_cast<const char*>(&p), sizeof p);
    if (len > kInlinePayload) {
        out.append(wire);
        // A string_view carries no NUL, so one is added to match length.
        out.push_back('\0');
    }
    return true;
}

bool AppendWithText(NetPacket& p, Connection& c, std::string_view utf8, std::string& out) {
    return AppendWithBytes(p, c, toGbk(utf8), out);
}

int ReceiveChain(std::string_view opName, Connection& c, NetPacket& p, const PayloadHandler& h, ChainMode mode) {
    bool more = true;
    do {
        if (!RecvPacket(c, p)) return 0;
        // A server error stops the chain with -1 after reporting opName plus the error text; later
        // packets of the chain are not read.
        if (p.status == -1) {
            c.report(MsgError, std::string(opName) + p.payloadStr());
            return -1;
        }
        // A status-1 packet is the last one, but its payload is still handled.
        if (p.status == 1) more = false;
        // A zero length ends the chain at once, whatever the status.
        if (p.length == 0) return 1;
        if (p.length > kMaxBlock) {
            // A peer that announces more than any block may hold is out of step with us;
            // reading on would desynchronise every later exchange.
            c.markLost();
            return 0;
        }
        // AlwaysBlock reads a separate block even for a short length.
        if (p.length > kInlinePayload || mode == ChainMode::AlwaysBlock) {
            if (!RecvAll(c, c.blockBuffer(), p.length)) return 0;
            // The span points into the connection's reused block buffer, so a handler that keeps
            // the bytes must copy them before the next read.
            if (h) h(std::span<const char>(c.blockBuffer(), p.length));
        } else if (h) {
            // This span points into p.payload, which the next RecvPacket overwrites.
            h(std::span<const char>(p.payload, p.length));
        }
    } while (more);
    return 1;
}

int ExchangeRequest(std::string_view opName, Connection& c, NetPacket& p, const PayloadHandler& h, ChainMode mode) {
    if (!SendPacket(c, p)) return 0;
    return ReceiveChain(opName, c, p, h, mode);
}

// Status -1 is reported as an error and other negative statuses as tips; other statuses are
// reported only when reportSuccess is set.
void ReportReplyStatus(Connection& c, const NetPacket& reply, std::string_view opName, bool reportSuccess) {
    std::string text = std::string(opName) + reply.payloadStr();
    if (reply.status == -1)
        c.report(MsgError, text);
    else if (reply.status < 0)
        c.report(MsgTip, text);
    else if (reportSuccess)
        c.report(MsgSuccess, text);
}

bool RoundTrip(Connection& c, NetPacket& p) { return SendPacket(c, p) && RecvPacket(c, p); }

int SendCommand(Connection& c, NetPacket& p, std::string_view opName, bool reportSuccess) {
    // -1 is returned both for a lost connection and for a reply whose own status is -1, which has
    // already been reported.
    if (!RoundTrip(c, p)) return -1;
    ReportReplyStatus(c, p, opName, reportSuccess);
    return p.status;
}

bool ReadQuerySummary(Connection& c, QuerySummary& out, std::string_view errorPrefix) {
    NetPacket p;
    if (!RecvPacket(c, p)) return false;
    // The total, page size and page count arrive as text in text1, text2 and the payload; a status
    // of -1 still returns true.
    out.status = p.status;
    out.total = p.text1Str();
    out.pageSize = p.text2Str();
    out.pages = p.payloadStr();
    if (p.status == -1) c.report(MsgError, std::string(errorPrefix) + out.pages);
    return true;
}

int ExchangeRows(std::string_view opName, Connection& c, NetPacket& p, RowSink& rows) {
    return ExchangeRequest(opName, c, p, [&](std::span<const char> payload) { AppendRows(payload, rows, true); });
}

} // namespace net
