/*
 * Sends the change-history requests of function 0x3A and turns their rows into plain structures.
 * Subfunction 1 fetches one record's changes, 2 the filtered list, and 3 the table names with
 * their captions. Each fetch clears out first and fills it only when the exchange returns 1, so a
 * failed request leaves it empty. The sheet helpers turn a fetched list into the header and rows
 * of a workbook.
 */
#include "client/core/history.h"

#include "net/exchange.h"
#include "net/rowstream.h"

namespace core {
namespace {

// A missing column reads as empty, so a short row still fills every member.
std::string cell(const std::vector<std::string>& c, size_t i) { return i < c.size() ? c[i] : std::string(); }

} // namespace

bool FetchRecordHistory(ClientContext& ctx, uint16_t viewType, int32_t recordId, std::vector<RecordChange>& out) {
    out.clear();
    net::NetPacket p(0x3A, 0x01);
    p.selector = viewType;
    p.status = recordId;
    net::RowVector rows(7);
    const int st = net::ExchangeRequest("修改记录 ", ctx.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, true); });
    if (st != 1) return false;
    for (const auto& [id, c] : rows.rows)
        out.push_back({id, cell(c, 0), cell(c, 1), cell(c, 2), cell(c, 3), cell(c, 4), cell(c, 5), cell(c, 6)});
    return true;
}

bool FetchHistoryList(ClientContext& ctx, const HistoryFilter& f, std::vector<HistoryEntry>& out) {
    out.clear();
    net::NetPacket p(0x3A, 0x02);
    p.setText1(f.user);
    p.setText2(f.table);
    net::RowVector rows(7);
    auto sink = [&](std::span<const char> b) { net::AppendRows(b, rows, true); };
    // The range is sent as "from\nto" only when either bound is set; an open side is sent as an
    // empty line. From "2020-01-01" with no end gives "2020-01-01\n".
    const std::string span = f.from.empty() && f.to.empty() ? std::string() : f.from + "\n" + f.to;
    int st = -1;
    // With a range the text goes as its own block and the reply chain is read separately. st stays
    // -1 when sending fails.
    if (span.empty()) st = net::ExchangeRequest("修改记录 ", ctx.conn, p, sink);
    else if (net::SendWithText(p, ctx.conn, span)) st = net::ReceiveChain("修改记录 ", ctx.conn, p, sink);
    if (st != 1) return false;
    for (const auto& [id, c] : rows.rows)
        out.push_back({id, cell(c, 0), cell(c, 1), cell(c, 2), cell(c, 3), cell(c, 4), cell(c, 5), cell(c, 6)});
    return true;
}

bool FetchHistoryTables(ClientContext& ctx, std::vector<HistoryTable>& out) {
    out.clear();
    net::NetPacket p(0x3A, 0x03);
    net::RowVector rows(2);
    const int st = net::ExchangeRequest("修改记录 ", ctx.conn, p, [&](std::span<const char> b) { net::AppendRows(b, rows, false); });
    if (st != 1) return false;
    for (const auto& [id, c] : rows.rows) out.push_back({cell(c, 0), cell(c, 1)});
    return true;
}

// Same column order as HistorySheetRows.
std::vector<std::string> HistorySheetHeader() { return {"时间", "用户", "地址", "对象", "记录", "操作", "修改内容"}; }

std::vector<std::vector<std::string>> HistorySheetRows(const std::vector<HistoryEntry>& entries) {
    std::vector<std::vector<std::string>> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back({e.time, e.user, e.address, e.what, e.record, e.kind, e.changes});
    return out;
}

} // namespace core
