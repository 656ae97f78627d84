#pragma once
// Request/reply exchanges: the reply chain, long texts, single-packet commands and the summary
// packet of paged queries. Every routine reports through the connection's sink.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "net/connection.h"
#include "net/rowstream.h"

namespace net {

// Payload bytes of one reply packet: the inline field (length <= 200) or the follow-up block.
using PayloadHandler = std::function<void(std::span<const char> payload)>;

enum class ChainMode {
    Normal,      // length > 200 means a follow-up block
    AlwaysBlock, // the column-definition reply: every payload is a separate block
};

// Sets length = text bytes + 1 and sends the packet and, above 200 bytes, the follow-up block.
// A text of 102400 bytes or more (with its NUL above the limit) is refused before anything is sent.
bool SendWithText(NetPacket& p, Connection& c, std::string_view utf8Text);
// The same for bytes that are already in wire form (GBK, or binary).
bool SendWithBytes(NetPacket& p, Connection& c, std::string_view wireText);

// 1 chain ended normally, 0 connection lost, -1 server error (reported).
int ReceiveChain(std::string_view opName, Connection& c, NetPacket& p, const PayloadHandler& h,
                 ChainMode mode = ChainMode::Normal);
int ExchangeRequest(std::string_view opName, Connection& c, NetPacket& p, const PayloadHandler& h,
                    ChainMode mode = ChainMode::Normal);
// ExchangeRequest whose replies are id-led rows for a list.
int ExchangeRows(std::string_view opName, Connection& c, NetPacket& p, RowSink& rows);

// The standard report of a single-packet reply.
void ReportReplyStatus(Connection& c, const NetPacket& reply, std::string_view opName, bool reportSuccess);

// Send, read one reply, report it; the reply's status, or -1 when the connection was lost.
int SendCommand(Connection& c, NetPacket& p, std::string_view opName, bool reportSuccess);
// Send a packet and read exactly one reply into it; false when the connection was lost.
bool RoundTrip(Connection& c, NetPacket& p);

// Paged queries end with one packet: rows matching, page size, page count.
struct QuerySummary {
    std::string total, pageSize, pages;
    int status = 0;
};
// false when the connection was lost; a status of -1 is reported with errorPrefix.
bool ReadQuerySummary(Connection& c, QuerySummary& out, std::string_view errorPrefix);

} // namespace net
