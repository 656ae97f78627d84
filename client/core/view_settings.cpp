/*
 * Turns the view-settings grid into fixed ViewColumnSetting records and sends them.
 * SaveViewSettings first checks the page size and, through CheckViewColumnSettings, every order,
 * width and decimals cell. It then sends a header packet with the row count and page size, and one
 * record per row, each answered by its own reply, and finally reads one more reply.
 * BuildViewColumnSetting maps the grid's Chinese choices to digit codes and copies texts through
 * put, which cuts GBK text to the field size.
 */
#include "client/core/view_settings.h"

#include <cstring>

#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

namespace {
// Copies at most `max` bytes of the GBK text without splitting a character; empty texts leave
// the zeroed field alone.
template <size_t N>
void put(char (&field)[N], const std::string& utf8, size_t max = N - 1) {
    if (utf8.empty()) return;
    std::string g = net::toGbk(utf8);
    if (g.size() > max) {
        g.resize(max);
        while (!g.empty() && !net::fromGbk(g)) g.pop_back();
    }
    // No terminator is written. With the default max of N-1 the last byte stays zero from the
    // zeroed record.
    std::memcpy(field, g.data(), g.size());
}
std::string cell(const std::vector<std::string>& c, size_t i) { return i < c.size() ? c[i] : std::string(); }
} // namespace

net::ViewColumnSetting BuildViewColumnSetting(uint32_t id, const std::vector<std::string>& c) {
    net::ViewColumnSetting s{};
    s.id = id;
    // Show and descending go out as "1" only for the cell text "是"; any other text, including an
    // empty cell, gives "0".
    put(s.show, cell(c, 3) == "是" ? "1" : "0");
    put(s.descending, cell(c, 6) == "是" ? "1" : "0");
    // Width and order are cut to three bytes, so a value the check did not refuse is the only way
    // the full number reaches the record.
    put(s.width, cell(c, 7), 3);
    std::string a = cell(c, 4);
    put(s.align, a == "居中" ? "1" : a == "居右" ? "2" : "0");
    put(s.order, cell(c, 5), 3);
    std::string dec = Trim(cell(c, 8));
    // A blank decimals cell, and below an unknown rounding word, both go out as the text "null".
    put(s.decimals, dec.empty() ? "null" : dec);
    std::string r = cell(c, 9);
    put(s.rounding, r == "四舍五入" ? "0" : r == "向上取整" ? "1" : r == "向下取整" ? "2" : "null");
    put(s.field, cell(c, 0));
    put(s.alias, cell(c, 1), 22);
    put(s.caption, cell(c, 2), 39);
    return s;
}

SettingProblem CheckViewColumnSettings(const RowTable& grid) {
    // The record's fields hold three digits for width and order; the server takes 0 to 10 places.
    struct Limit {
        int column;
        const char* name;
        int max;
        bool mayBeEmpty;
    };
    // Columns 5, 7 and 8 hold order, width and decimals; only decimals may be left blank.
    const Limit limits[] = {{5, "排序", 999, false}, {7, "列宽", 999, false}, {8, "取位", 10, true}};
    for (int r = 0; r < grid.rowCount(); ++r)
        for (const Limit& l : limits) {
            const std::string t = Trim(grid.text(r, l.column));
            if (t.empty() && l.mayBeEmpty) continue;
            // Allowing at most four digits keeps stoi in range. For example, "1200" passes this
            // test but fails the 999 limit, while "-1" and "1.5" fail here.
            const bool digits = !t.empty() && t.size() <= 4 && t.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stoi(t) <= l.max) continue;
            // The message names the row by its caption, falling back to the field name when the
            // caption is blank.
            std::string field = Trim(grid.text(r, 2));
            if (field.empty()) field = grid.text(r, 0);
            return {"第" + std::to_string(r + 1) + "行 " + field + " 的" + l.name + "必须是0到" + std::to_string(l.max) +
                        "的整数",
                    r, l.column};
        }
    return {};
}

bool SaveViewSettings(ClientContext& ctx, uint16_t viewType, const std::string& pageSize, const RowTable& grid) {
    // Only the first 19 characters of the page size are parsed and sent.
    std::string size = pageSize.substr(0, 19);
    int n = net::ParseRowId(size);
    if (n < 10 || n > 1000) {
        ctx.OutputMessage(net::MsgTip, "页面最大显示行数超出限制");
        return false;
    }
    if (SettingProblem bad = CheckViewColumnSettings(grid); !bad.message.empty()) {
        ctx.OutputMessage(net::MsgTip, bad.message);
        return false;
    }
    // Header packet: status carries the view type and length carries the number of records that
    // follow.
    net::NetPacket p(0x09, 0x03);
    p.status = viewType;
    p.length = static_cast<uint32_t>(grid.rowCount());
    p.setText1(size);
    if (!net::RoundTrip(ctx.conn, p)) return false;
    // A status of -1 means the server refused; its payload holds the error text shown to the user.
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, p.payloadStr());
        return false;
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.columnCount(); ++c) cells.push_back(grid.text(r, c));
        net::ViewColumnSetting s = BuildViewColumnSetting(static_cast<uint32_t>(grid.itemData(r)), cells);
        // Each record is sent raw, and its reply is read before the next record goes out.
        if (!net::SendAll(ctx.conn, &s, sizeof s) || !net::RecvPacket(ctx.conn, p)) return false;
        if (p.status == -1) {
            ctx.OutputMessage(net::MsgError, p.payloadStr());
            return false;
        }
    }
    ctx.OutputMessage(net::MsgSuccess, "数据保存完毕");
    // The server sends one more reply after all records. An error in it is shown, but the save
    // still returns true.
    if (!net::RecvPacket(ctx.conn, p)) return false;
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "更新sqlchar " + p.payloadStr());
    return true;
}

} // namespace core
