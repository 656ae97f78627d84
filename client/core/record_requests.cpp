/*
 * Builds the client's shared record requests and reads their replies over the context's
 * connection, writing what happened to the context's output. Each request fills a net::NetPacket
 * with class, operation and selector, sends it, reads the reply or reply chain, and returns false
 * when the exchange fails. Column text from FetchViewColumns goes through ParseColumnDefinitions
 * into ApplyColumns, and RunPagedQuery fills a RowTable and a PagingState. Batch saves, deletes
 * and audit steps read one reply per record through collectReplies. They then refresh the rows of
 * the acknowledged records with ReportRowItemUOI, or drop them with removeRows. The functions
 * share only the context's connection and output pane.
 */
#include "client/core/record_requests.h"

#include <cstdio>
#include <ctime>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

namespace {
// Splits on every comma, with no quote handling. Empty items are kept, so "a,,b," gives "a", "",
// "b" and "", and an empty input gives one empty item.
std::vector<std::string> splitList(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        out.emplace_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// The first n NUL-terminated strings of a fixed payload field, empty ones included.
std::vector<std::string> fieldStrings(const char* field, size_t size, size_t n) {
    std::vector<std::string> out;
    size_t pos = 0;
    // A string ends at its NUL or at the end of the field, whichever comes first, and pos then
    // steps over that NUL. With n 3, a four-byte field "a\0\0b" gives "a", "" and "b". Each string
    // is converted from GBK before it is stored.
    while (out.size() < n && pos < size) {
        size_t end = pos;
        while (end < size && field[end]) ++end;
        out.push_back(net::fromGbkLossy(std::string_view(field + pos, end - pos)));
        pos = end + 1;
    }
    return out;
}

// Formats printf-style into a 256-byte stack buffer; snprintf cuts off anything past 255 bytes.
std::string fmt(const char* f, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// Reads one reply per expected record. Refused records (status below -1) are tips, with the
// refusal code in front of the server's text when withCode is set. false when a server error or
// a lost connection ended the batch.
bool collectReplies(ClientContext& ctx, const std::string& opName, int expected, bool withCode,
                    std::vector<int32_t>& okIds) {
    // Reads up to expected packets. A status of -1 stops the loop at once, and okIds keeps only
    // the ids acknowledged before it.
    for (int i = 0; i < expected; ++i) {
        net::NetPacket r;
        if (!net::RecvPacket(ctx.conn, r)) return false;
        std::string text = r.payloadStr();
        if (r.status == -1) {
            ctx.OutputMessage(net::MsgError, opName + text);
            return false;
        }
        // A status of 0 or above is a success and is itself the record id kept in okIds. A refusal
        // of -3 with withCode set prints opName, then "0x1003 ", then the server's text.
        if (r.status < -1) {
            ctx.OutputMessage(net::MsgTip, opName + (withCode ? fmt("0x100%d ", -r.status) : std::string()) + text);
        } else {
            ctx.OutputMessage(net::MsgSuccess, opName + text);
            okIds.push_back(r.status);
        }
    }
    return true;
}

// Each acknowledged id is looked up with FindRowById, and the row it names is deleted, in the
// order the server replied.
void removeRows(RowTable& table, const std::vector<int32_t>& ids) {
    for (int32_t id : ids) table.DeleteRow(table.FindRowById(id));
}
} // namespace

// The first three ';' cut the text into four sections. Anything after a fourth ';' stays in the
// flags section, and sections the text lacks are empty.
std::vector<ColumnDef> ParseColumnDefinitions(std::string_view text) {
    std::string_view sections[4];
    for (int i = 0; i < 4; ++i) {
        size_t semi = i < 3 ? text.find(';') : std::string_view::npos;
        sections[i] = text.substr(0, semi);
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    }
    auto titles = splitList(sections[0]);
    auto aligns = splitList(sections[1]);
    auto widths = splitList(sections[2]);
    auto flags = splitList(sections[3]);
    // A list shorter than titles gives an empty string for the missing columns. Such a column gets
    // left alignment, a width from ParseRowId(""), and flag false.
    auto item = [](const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); };
    std::vector<ColumnDef> out;
    // The titles list alone decides the column count. "Name,Age;0,2;80,40;0,1" gives Name
    // left-aligned and Age right-aligned with its flag set, and widths parsed from "80" and "40".
    for (size_t i = 0; i < titles.size(); ++i) {
        ColumnDef d;
        d.title = titles[i];
        std::string a = item(aligns, i);
        d.align = a == "1" ? AlignCenter : a == "2" ? AlignRight : AlignLeft;
        d.width = net::ParseRowId(item(widths, i));
        d.flag = item(flags, i) == "1";
        out.push_back(std::move(d));
    }
    return out;
}

// Each column is inserted after the last one. The index InsertColumn returns is used to set that
// column's data: 0x10000 when flagged, 0 otherwise.
void ApplyColumns(RowTable& table, const std::vector<ColumnDef>& cols) {
    table.DeleteAllColumns();
    for (const auto& c : cols) {
        int at = table.InsertColumn(table.columnCount(), c.title, c.align, c.width);
        table.column(at).data = c.flag ? 0x10000u : 0u;
    }
}

// Field names for the row refresh condition. View type 8 is also the one whose condition
// ReportRowItemUOI writes before the line feed instead of after it.
const char* KeyFieldOf(int viewType) {
    switch (viewType) {
    case 8: return "EmpId";
    case 9: return "Pai_Id";
    case 11: return "Lea_Id";
    case 16: return "Rel_LeaId";
    case 31: return "Afl_Id";
    case 32: return "Rec_Id";
    case 33: return "Ove_Id";
    case 34: return "Eve_Id";
    case 36: return "Vac_Id";
    case 42: return "Att_Id";
    case 70: return "Wel_Id";
    case 71: return "Sap_Id";
    case 73: return "Sba_Id";
    case 77: return "Dpi_Id";
    case 78: return "Dpt_DpiId";
    case 82: return "Pec_Id";
    case 83: return "com_Id";
    default: return nullptr;
    }
}

// The reply header gives the length of a block that follows it on the connection. The block is
// read whole, cut at its first NUL, converted from GBK and parsed.
bool FetchViewColumns(ClientContext& ctx, uint16_t viewType, std::vector<ColumnDef>& out) {
    net::NetPacket p(0x10, 0x01);
    p.selector = viewType;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, p.payloadStr());
        return false;
    }
    // An empty block returns false and leaves out as it was.
    if (p.length < 1) return false;
    if (p.length > net::kMaxBlock) {
        ctx.conn.markLost(); // we could not find the next packet after a block we refuse to read
        return false;
    }
    std::string block(p.length, '\0');
    if (!net::RecvAll(ctx.conn, block.data(), static_cast<long>(block.size()))) return false;
    // Bytes after the first NUL are dropped before conversion.
    block.resize(std::strlen(block.c_str()));
    out = ParseColumnDefinitions(net::fromGbkLossy(block));
    return true;
}

bool RunPagedQuery(ClientContext& ctx, uint16_t viewType, int page, const std::string& condition, RowTable& table,
                   PagingState& paging) {
    // Wraps the fixed condition in a callable and keeps the default of clearing the pane.
    return RunPagedQuery(ctx, viewType, page, [&condition] { return condition; }, table, paging);
}

bool RunPagedQuery(ClientContext& ctx, uint16_t viewType, int page, const std::function<std::string()>& condition,
                   RowTable& table, PagingState& paging, bool clearFirst) {
    if (clearFirst && ctx.clearOutput) ctx.clearOutput();
    // Elapsed time runs from before the send to after the summary, in whole seconds as std::time
    // counts them.
    std::time_t start = std::time(nullptr);
    net::NetPacket p(0x10, 0x02);
    p.selector = viewType;
    p.setText1(std::to_string(page));
    // Text1 carries the page number. Text2 is set only for a server-side sort and reads column,
    // then state, e.g. "3,1" for column 3 in sort state 1.
    if (paging.sortColumn >= 0)
        p.setText2(std::to_string(paging.sortColumn) + "," + std::to_string(paging.sortState));
    if (!net::SendWithText(p, ctx.conn, condition())) return false;
    // The chain's payloads are appended to whatever rows the table already holds. Only a chain
    // result of 1 goes on to the summary.
    int st = net::ReceiveChain("获取报表数据 ", ctx.conn, p,
                               [&](std::span<const char> pl) { net::AppendRows(pl, table, true); });
    if (st != 1) return false;
    net::QuerySummary s;
    if (!net::ReadQuerySummary(ctx.conn, s, "")) return false;
    int elapsed = static_cast<int>(std::time(nullptr) - start);
    ctx.OutputMessage(net::MsgPlain, "=======符合查询条件结果:" + s.total + "条 页最大显示:" + s.pageSize + "条 共" +
                                         s.pages + "页  用时:" + std::to_string(elapsed) + "秒=======");
    // Paging changes only once the summary has been read, so a failed query leaves the previous
    // page numbers. sorted is true only when a sort was requested and the summary status is 2.
    paging.total = net::ParseRowId(s.total);
    paging.pages = net::ParseRowId(s.pages);
    paging.current = page;
    paging.pageSize = net::ParseRowId(s.pageSize);
    paging.sorted = paging.sortColumn >= 0 && s.status == 2;
    return true;
}

bool ReportRowItemUOI(ClientContext& ctx, int32_t id, uint16_t viewType, RowTable& table, int row) {
    const char* key = KeyFieldOf(viewType);
    if (!key) {
        ctx.OutputMessage(net::MsgError, "false in RecordRequests::ReportRowItemUOI 添加、更新一行缺少主键字段");
        return false;
    }
    net::NetPacket p(0x10, 0x02);
    p.selector = viewType;
    p.setText1("1");
    // The request always asks for page 1. View type 8 writes its key before the line feed and the
    // others after it, so view 11 with id 42 sends "\nLea_Id=42".
    std::string cond = viewType == 8 ? fmt("EmpId=%ld\n", static_cast<long>(id))
                                     : fmt("\n%s=%ld", key, static_cast<long>(id));
    if (!net::SendWithText(p, ctx.conn, cond)) return false;
    // Rows may come over several packets. The loop ends on a status-1 packet, on an empty packet
    // (reported as an error, after which the summary is still read), or on a failure.
    for (;;) {
        if (!net::RecvPacket(ctx.conn, p)) return false;
        if (p.status == -1) {
            ctx.OutputMessage(net::MsgError, p.payloadStr());
            return false;
        }
        if (p.length == 0) {
            ctx.OutputMessage(net::MsgError, "更新信息失败");
            break;
        }
        // Payloads up to net::kInlinePayload lie inside the packet. Longer ones follow the packet
        // and are read into the connection's block buffer.
        std::span<const char> payload(p.payload, std::min<size_t>(p.length, net::kInlinePayload));
        if (p.length > net::kInlinePayload) {
            if (p.length > net::kMaxBlock) {
                ctx.conn.markLost();
                return false;
            }
            if (!net::RecvAll(ctx.conn, ctx.conn.blockBuffer(), p.length)) return false;
            payload = std::span<const char>(ctx.conn.blockBuffer(), p.length);
        }
        // A row of 0 or more is rewritten in place from the stream; -1 appends the record as new
        // rows.
        if (row >= 0)
            table.UpdateRowFromStream(payload, row);
        else
            net::AppendRows(payload, table, true);
        if (p.status == 1) break;
    }
    // The closing summary is read and not used. Only a failure to read it makes the result false.
    net::QuerySummary s;
    if (!net::ReadQuerySummary(ctx.conn, s, "数据更新报告 ")) return false;
    return true;
}

BatchResult ReceiveSaveResults(ClientContext& ctx, const std::string& opName, const std::string& idList,
                               RowTable* table, uint16_t viewType, int mode) {
    BatchResult r;
    // The number of replies read is whatever CountItems finds in idList.
    r.expected = CountItems(idList);
    std::vector<int32_t> ok;
    // A stopped batch prints no summary and refreshes no rows, but it still reports how many
    // records succeeded before the stop.
    if (!collectReplies(ctx, opName, r.expected, true, ok)) {
        r.succeeded = static_cast<int>(ok.size());
        r.stopped = true;
        return r;
    }
    r.succeeded = static_cast<int>(ok.size());
    ctx.OutputMessage(net::MsgPlain, fmt("==========预期%s:%d 成功:%d 失败:%d==========", mode == 1 ? "添加" : "修改",
                                         r.expected, r.succeeded, r.expected - r.succeeded));
    if (!table) return r;
    // In add mode each acknowledged record is fetched and appended. In modify mode every row whose
    // item data equals the id is refreshed in place. The first failed refresh ends the loop, and
    // the counts already taken are kept.
    for (int32_t id : ok) {
        if (mode == 1) {
            if (!ReportRowItemUOI(ctx, id, viewType, *table, -1)) break;
            continue;
        }
        bool failed = false;
        for (int row = 0; row < table->rowCount() && !failed; ++row)
            if (table->itemData(row) == id) failed = !ReportRowItemUOI(ctx, id, viewType, *table, row);
        if (failed) break;
    }
    return r;
}

int ReceiveDeleteResults(ClientContext& ctx, const std::string& opName, RowTable& table, net::NetPacket& prepared,
                         int expected) {
    // A failed send returns 0 without reading anything. Refusals here are reported without their
    // codes, unlike in DeleteRecords.
    if (!net::SendPacket(ctx.conn, prepared)) return 0;
    std::vector<int32_t> ok;
    bool whole = collectReplies(ctx, opName, expected, false, ok);
    int deleted = static_cast<int>(ok.size());
    if (!whole) {
        // The server has deleted these already: the list must not go on showing them.
        removeRows(table, ok);
        return deleted;
    }
    // Refusals count as failures: 5 expected with 3 acknowledged prints 5, 3 and 2.
    ctx.OutputMessage(net::MsgPlain, fmt("========== 预期删除:%d 成功:%d 失败:%d ==========", expected, deleted,
                                         expected - deleted));
    removeRows(table, ok);
    return deleted;
}

BatchResult DeleteRecords(ClientContext& ctx, uint16_t viewType, const std::string& idList, RowTable& table) {
    const std::string opName = "删除操作 ";
    BatchResult r;
    r.expected = CountItems(idList);
    net::NetPacket p(0x30, 0x02);
    p.selector = viewType;
    // A failed send marks the batch stopped, with nothing succeeded.
    if (!net::SendWithText(p, ctx.conn, idList)) {
        r.stopped = true;
        return r;
    }
    std::vector<int32_t> ok;
    bool whole = collectReplies(ctx, opName, r.expected, true, ok);
    r.succeeded = static_cast<int>(ok.size());
    if (!whole) {
        // No summary for a stopped batch, but the rows the server did delete leave the list.
        removeRows(table, ok);
        r.stopped = true;
        return r;
    }
    ctx.OutputMessage(net::MsgPlain, fmt("==========预期删除量:%d  成功数:%d  失败数:%d==========", r.expected,
                                         r.succeeded, r.expected - r.succeeded));
    removeRows(table, ok);
    return r;
}

namespace {
int auditRequest(ClientContext& ctx, uint16_t op, const char* opName, uint16_t viewType, int level, int32_t id) {
    // The request rides entirely in the header: selector holds the view type, status the record
    // id, and length the audit level. The result of net::SendCommand is passed back with success
    // reporting on.
    net::NetPacket p(0x05, op);
    p.selector = viewType;
    p.status = id;
    p.length = static_cast<uint32_t>(level);
    return net::SendCommand(ctx.conn, p, opName, true);
}
} // namespace

int AuditRecord(ClientContext& ctx, uint16_t viewType, int level, int32_t id) {
    // Auditing and undoing differ only in the operation code and the label put before messages.
    return auditRequest(ctx, 0x08, "审核 ", viewType, level, id);
}
int UnauditRecord(ClientContext& ctx, uint16_t viewType, int level, int32_t id) {
    return auditRequest(ctx, 0x0A, "撤消审核 ", viewType, level, id);
}

int SendCommand(ClientContext& ctx, net::NetPacket& p, std::string_view opName, bool reportSuccess) {
    return net::SendCommand(ctx.conn, p, opName, reportSuccess);
}

bool FetchAuditState(ClientContext& ctx, uint16_t viewType, int32_t id, AuditState& out) {
    net::NetPacket p(0x05, 0x09);
    p.selector = viewType;
    p.status = id;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "获取审核信息 " + p.payloadStr());
        return false;
    }
    // The reply payload is read as up to seven NUL-separated strings: the step count, then one
    // string per step.
    auto s = fieldStrings(p.payload, sizeof p.payload, 7);
    out = AuditState{};
    if (s.empty()) return true;
    out.steps = net::ParseRowId(s[0]);
    // At most six steps are read. A step is done when net::gbkLength of its string is above 1, and
    // a missing string counts as not done; a count of 3 with only two strings after it leaves step
    // 3 not done.
    for (int i = 1; i <= std::min(out.steps, 6); ++i)
        out.done.push_back(i < static_cast<int>(s.size()) && net::gbkLength(s[i]) > 1);
    return true;
}

std::string AuditButtonText(int step, bool done) { return (done ? "撤消" : "审核") + std::to_string(step); }

namespace {
const std::string kAudit = "审核";
const std::string kUndo = "撤消";
} // namespace

std::string FlipAuditText(const std::string& text) {
    // Both words are two characters (six UTF-8 bytes); the step number follows them.
    std::string tail = text.size() > kAudit.size() ? text.substr(kAudit.size()) : std::string();
    // Text containing 审核 becomes 撤消 plus the tail, and any other text becomes 审核 plus the tail.
    // Text no longer than one word flips to the bare word.
    return (text.find(kAudit) != std::string::npos ? kUndo : kAudit) + tail;
}

BatchResult RunAuditStep(ClientContext& ctx, uint16_t viewType, int step, std::string& buttonText,
                         const std::vector<unsigned long>& ids, RowTable& table) {
    BatchResult r;
    r.expected = static_cast<int>(ids.size());
    // The number after the button's word must lie in 1..6, or nothing is sent. The level sent to
    // the server is the step argument, not this number.
    int textStep = net::ParseRowId(buttonText.size() > kAudit.size() ? buttonText.substr(kAudit.size()) : "");
    if (textStep < 1 || textStep > 6) {
        ctx.OutputMessage(net::MsgError, "审核等级不在系统设定范围内");
        r.stopped = true;
        return r;
    }
    // The button's word picks the direction: text containing 审核 audits, and any other text undoes.
    bool audit = buttonText.find(kAudit) != std::string::npos;
    // Rows of view types without a key field cannot be refreshed one by one; their audits still
    // go through for every chosen record.
    bool canRefresh = KeyFieldOf(viewType) != nullptr;
    for (unsigned long uid : ids) {
        int32_t id = static_cast<int32_t>(uid);
        // -1 stops the batch and 0 counts as a success. Any other status is a failure after which
        // the row is still refreshed.
        int res = audit ? AuditRecord(ctx, viewType, step, id) : UnauditRecord(ctx, viewType, step, id);
        if (res == -1) {
            r.stopped = true;
            break;
        }
        if (res == 0) ++r.succeeded;
        if (canRefresh && !ReportRowItemUOI(ctx, id, viewType, table, table.FindRowById(id))) {
            r.stopped = true;
            break;
        }
    }
    // The word is taken before the flip, so the summary names the action that ran. Auditing four
    // records with three successes prints "审核量:4  成功数:3  失败数:1".
    std::string word = buttonText.substr(0, std::min(buttonText.size(), kAudit.size()));
    if (r.succeeded > 0) buttonText = FlipAuditText(buttonText);
    ctx.OutputMessage(net::MsgPlain, fmt("=======%s量:%d  成功数:%d  失败数:%d=========", word.c_str(), r.expected,
                                         r.succeeded, r.expected - r.succeeded));
    return r;
}

int LoadComboPairs(ClientContext& ctx, const std::string& field, std::vector<std::pair<int32_t, std::string>>& out,
                   uint16_t selector, int32_t argument, std::string_view opName, bool textFirst) {
    // The output pane is cleared first. out is appended to, not emptied.
    if (ctx.clearOutput) ctx.clearOutput();
    net::NetPacket p(0x05, 0x02);
    p.selector = selector;
    p.status = argument;
    p.setText1(field);
    // Each payload is read as two-column rows. With textFirst, the row ("Sales","12") gives
    // (12,"Sales"); without it, the row ("12","Sales") gives the same pair.
    return net::ExchangeRequest(opName, ctx.conn, p, [&](std::span<const char> pl) {
        net::RowVector rows(2);
        net::AppendRows(pl, rows, false);
        for (auto& [unused, t] : rows.rows) {
            if (textFirst)
                out.emplace_back(net::ParseRowId(t[1]), t[0]);
            else
                out.emplace_back(net::ParseRowId(t[0]), t[1]);
        }
    });
}

bool GetEmpNameList(ClientContext& ctx, std::string& names, const std::string& idList, int32_t argument) {
    if (idList.empty()) {
        ctx.OutputMessage(net::MsgTip, "GetEmpNameList ID串不存在");
        return false;
    }
    // The header carries "," and "empname" as its texts and the id list goes as the text body.
    // Every payload's strings are added to names with commas, after whatever names already holds.
    net::NetPacket p(0x05, 0x11);
    p.status = argument;
    p.setText1(",");
    p.setText2("empname");
    if (!net::SendWithText(p, ctx.conn, idList)) return false;
    int st = net::ReceiveChain("GetEmpNameList ", ctx.conn, p, [&](std::span<const char> pl) {
        for (auto& s : net::SplitStrings(pl)) {
            if (!names.empty()) names += ',';
            names += s;
        }
    });
    return st == 1;
}

bool FillTextsByKey(ClientContext& ctx, const std::string& key, std::array<std::string*, 5> targets) {
    if (key.empty()) return false;
    net::NetPacket p(0x05, 0x01);
    p.selector = 11;
    std::string g = net::toGbk(key);
    // The key is converted to GBK and cut at 199 bytes. length is the byte count plus one, e.g. 11
    // for a 10-byte key.
    if (g.size() > 199) g.resize(199);
    p.setPayloadBytes(g.data(), g.size());
    p.length = static_cast<uint32_t>(g.size() + 1);
    if (!net::RoundTrip(ctx.conn, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, p.payloadStr());
        return false;
    }
    // The reply's strings fill the targets in order. A target beyond the strings the reply holds
    // is set empty.
    auto s = fieldStrings(p.payload, sizeof p.payload, 5);
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i]) *targets[i] = i < s.size() ? s[i] : std::string();
    return true;
}

std::string FormatRowCount(int total) {
    // Above 10000 the count is shown in units of ten thousand with one truncated decimal, so
    // 123456 gives "12.3万". Exactly 10000 stays "10000".
    if (total > 10000) return fmt("%d.%d万", total / 10000, (total % 10000) / 1000);
    return std::to_string(total);
}

} // namespace core
