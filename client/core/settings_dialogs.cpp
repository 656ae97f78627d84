/*
 * Implements the requests behind the view settings dialogs. Each routine builds a NetPacket of
 * class 0x09 (view and filter settings), 0x18 (field extension) or 0x05 (modules), puts the view
 * type and ids into its selector, status and text fields, and exchanges it over ctx.conn. List
 * replies go through net::AppendRows, either straight into a RowTable or into a RowVector that is
 * then copied into id/name pairs or FilterSetting records. PlanRowMove and PlanCheckedJump send
 * nothing and only compute indices, tipping when they refuse.
 */
#include "client/core/settings_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/rowstream.h"

namespace core {

namespace {
// Every local refusal in this file goes out as a MsgTip.
void tip(ClientContext& ctx, const std::string& text) { ctx.OutputMessage(net::MsgTip, text); }

// RowVector(1) parses one text column per row, and each row's id and first text are appended as a
// pair, so earlier entries in out stay; true only when the exchange returns 1.
bool idNameRows(ClientContext& ctx, net::NetPacket& p, const char* opName, IdNames& out) {
    return net::ExchangeRequest(opName, ctx.conn, p, [&](std::span<const char> pl) {
               net::RowVector rows(1);
               net::AppendRows(pl, rows, true);
               for (auto& [id, t] : rows.rows) out.emplace_back(id, t[0]);
           }) == 1;
}

// Rows are appended, so the caller clears the table first if it wants only the new rows.
bool rowsInto(ClientContext& ctx, net::NetPacket& p, const char* opName, RowTable& table) {
    return net::ExchangeRequest(opName, ctx.conn, p,
                                [&](std::span<const char> pl) { net::AppendRows(pl, table, true); }) == 1;
}

// The filter attribute request: one packet, reported with the operation name.
bool sendFilterSetting(ClientContext& ctx, uint16_t viewType, int32_t id, const char* what, const std::string& order,
                       const char* opName) {
    // what is "3" for an order change, "1" or "2" for shown or hidden; substr keeps at most the
    // first five bytes of order. True when SendCommand returns zero or more.
    net::NetPacket p(0x09, 0x07);
    p.selector = viewType;
    p.status = id;
    p.setText1(what);
    p.setText2(order.substr(0, 5));
    return net::SendCommand(ctx.conn, p, opName, true) >= 0;
}
} // namespace

bool FetchViewInfo(ClientContext& ctx, uint16_t viewType, ViewInfo& out) {
    net::NetPacket p(0x09, 0x05);
    p.status = viewType;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    // A negative status is a refusal, reported under the operation name.
    if (p.status < 0) {
        net::ReportReplyStatus(ctx.conn, p, "初始化视图基础信息 ", false);
        return false;
    }
    // The reply's length field carries the page size here, not a payload size.
    out.name = p.payloadStr();
    out.pageSize = static_cast<int>(p.length);
    return true;
}

bool FetchViewColumnSettings(ClientContext& ctx, uint16_t viewType, RowTable& grid) {
    net::NetPacket p(0x09, 0x04);
    p.status = viewType;
    // Only rows appended by this call are scanned, so rows already in the grid keep a literal
    // "null".
    const int before = grid.rowCount();
    bool ok = rowsInto(ctx, p, "初始化视图控制信息 ", grid);
    // A peer may mark an empty setting with its "null"; the grid shows an empty cell, which
    // saving sends as "null" again where the record wants it.
    for (int r = before; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.text(r, c) == "null") grid.SetText(r, c, "");
    return ok;
}

// The four simple moves give -1 for fewer than two rows, a mark out of range or a row already at
// that edge; e.g. n=5, mark=0: Up -1, Down 1, Top -1, Bottom 4. Only JumpTo reaches the tips
// below.
int PlanRowMove(ClientContext& ctx, RowMoveKind kind, int n, int mark, const std::string& target) {
    switch (kind) {
    case RowMoveKind::Up: return n >= 2 && mark > 0 && mark < n ? mark - 1 : -1;
    case RowMoveKind::Down: return n >= 2 && mark >= 0 && mark < n - 1 ? mark + 1 : -1;
    case RowMoveKind::Top: return n >= 2 && mark > 0 && mark < n ? 0 : -1;
    case RowMoveKind::Bottom: return n >= 2 && mark >= 0 && mark < n - 1 ? n - 1 : -1;
    case RowMoveKind::JumpTo: break;
    }
    if (mark < 0 || mark >= n) {
        tip(ctx, "请选择要跳转行");
        return -1;
    }
    const std::string t = Trim(target);
    if (t.empty()) {
        tip(ctx, "请输入目标行");
        return -1;
    }
    // The typed number is clamped to 1..n and made zero-based: n=5, "9" gives 4; "0", a negative
    // or a non-number gives atoi 0 or less and ends as 0.
    const int to = std::max(std::min(std::atoi(t.c_str()), n) - 1, 0);
    // Compared after clamping, so with n=5 and mark 4, "9" is refused as a jump in place.
    if (to == mark) {
        tip(ctx, "不需要原地跳转");
        return -1;
    }
    return to;
}

int PlanCheckedJump(ClientContext& ctx, const std::string& target) {
    const std::string t = Trim(target);
    if (t.empty()) {
        tip(ctx, "请输入目标行");
        return -1;
    }
    // No upper clamp here: "3" gives 2, "0" or a non-number gives 0; the caller bounds the index.
    return std::max(std::atoi(t.c_str()) - 1, 0);
}

bool FetchFilterSettings(ClientContext& ctx, uint16_t viewType, std::vector<FilterSetting>& out) {
    net::NetPacket p(0x09, 0x06);
    p.selector = viewType;
    return net::ExchangeRequest("获取属性筛选列 ", ctx.conn, p, [&](std::span<const char> pl) {
               net::RowVector rows(4);
               net::AppendRows(pl, rows, true);
               // Four text columns per row: field, data type, order, and the shown flag, where
               // only "1" counts as shown.
               for (auto& [id, t] : rows.rows) out.push_back({id, t[0], t[1], t[2], t[3] == "1"});
           }) == 1;
}

bool SetFilterOrder(ClientContext& ctx, uint16_t viewType, int32_t id, const std::string& order) {
    const std::string o = Trim(order);
    // The length is checked in bytes before emptiness; a long text is tipped, an empty one returns
    // false silently.
    if (o.size() > 5) {
        tip(ctx, "设置筛选属性排序 排序数字超大");
        return false;
    }
    if (o.empty()) return false;
    return sendFilterSetting(ctx, viewType, id, "3", o, "设置筛选属性排序 ");
}

bool SetFilterShown(ClientContext& ctx, uint16_t viewType, int32_t id, bool shown, const std::string& order) {
    // No length tip here; an order longer than five bytes is cut in sendFilterSetting.
    return sendFilterSetting(ctx, viewType, id, shown ? "1" : "2", Trim(order), "设置属性筛选 ");
}

bool FetchExtendedFields(ClientContext& ctx, uint16_t viewType, RowTable& list) {
    net::NetPacket p(0x18, 0x06);
    p.status = viewType;
    return rowsInto(ctx, p, "始初化已扩展字段 ", list);
}

bool FetchExtensionSources(ClientContext& ctx, uint16_t viewType, IdNames& out) {
    net::NetPacket p(0x18, 0x05);
    p.selector = viewType;
    return idNameRows(ctx, p, "获取扩展源 ", out);
}

bool FetchExtensibleFields(ClientContext& ctx, uint16_t viewType, int32_t source, IdNames& out) {
    net::NetPacket p(0x18, 0x07);
    p.selector = viewType;
    p.status = source;
    return idNameRows(ctx, p, "初始化可扩展字段 ", out);
}

ExtendResult AddExtendedField(ClientContext& ctx, uint16_t viewType, int32_t source, int32_t fieldId,
                              const RowTable& extended) {
    // Each listed row keeps its source id as item data and the field id in column 0; both must
    // match to refuse.
    for (int r = 0; r < extended.rowCount(); ++r)
        if (extended.itemData(r) == source && std::atol(extended.text(r, 0).c_str()) == fieldId) {
            tip(ctx, "字段已被扩展");
            return ExtendResult::AlreadyListed;
        }
    net::NetPacket p(0x18, 0x01);
    p.status = fieldId;
    p.setText1(std::to_string(viewType));
    p.setText2(std::to_string(source));
    if (!net::RoundTrip(ctx.conn, p)) return ExtendResult::Failed;
    // -1 is an error with the payload text, 1 a server-side duplicate, 0 an add with a success
    // message, and any other status is treated as added without a message.
    switch (p.status) {
    case -1: ctx.OutputMessage(net::MsgError, "扩展字段 " + p.payloadStr()); return ExtendResult::Failed;
    case 1: tip(ctx, "基础字段扩展 重复添加"); return ExtendResult::RefusedAsDuplicate;
    case 0: ctx.OutputMessage(net::MsgSuccess, "基础字段扩展 添加"); return ExtendResult::Added;
    default: return ExtendResult::AddedSilently;
    }
}

bool RemoveExtendedField(ClientContext& ctx, uint16_t viewType, int32_t source, int32_t fieldId) {
    net::NetPacket p(0x18, 0x02);
    p.status = fieldId;
    // Text1 carries the source and text2 the view type here, the reverse of AddExtendedField's
    // order.
    p.setText1(std::to_string(source));
    p.setText2(std::to_string(viewType));
    if (!net::RoundTrip(ctx.conn, p)) return false;
    // Only -1 is treated as failure; any other status returns true.
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "删除失败: " + p.payloadStr());
        return false;
    }
    return true;
}

bool FetchModules(ClientContext& ctx, RowTable& list) {
    net::NetPacket p(0x05, 0x1A);
    return rowsInto(ctx, p, "获取模块信息 ", list);
}

} // namespace core
