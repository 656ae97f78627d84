/*
 * Backs the scheduling windows. It builds a 42-cell month grid, colours the days from server data,
 * and converts cells' palette indices to and from the fixed-size ScheduleRecord of per-day ids. It
 * also checks rest-day inputs and formats the weekly rest text. The palette starts with an erase
 * entry at index 0 from NewPalette, and LoadPalette appends the server entries after it, so
 * BuildScheduleRecord and ApplyScheduleRecord only treat indices from 1 as real. command and
 * loadList hold the shared send, reply and report pattern of the plain requests.
 */
#include "client/core/schedule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

// The erase entry has id -1. Cells set to index 0 are skipped by BuildScheduleRecord.
std::vector<PaletteEntry> NewPalette() { return {PaletteEntry{-1, "擦除"}}; }

int BuildScheduleGrid(int year, int month, ScheduleGrid& cells) {
    CalendarGrid grid;
    const int first = BuildMonthGrid(year, month, grid);
    // All 42 cells, out-of-month ones included, get the light default colour and no palette entry.
    for (int i = 0; i < 42; ++i) {
        cells[i].inMonth = grid[i].inMonth;
        cells[i].date = grid[i].date;
        cells[i].colour = 0xFAFAFA;
        cells[i].palette = -1;
    }
    return first;
}

void ApplyDayColours(ScheduleGrid& cells, const std::vector<std::pair<std::string, std::string>>& colours) {
    for (auto& c : cells) {
        if (!c.inMonth) continue;
        // The two characters at offset 6 of the date are compared as text, so day keys must match
        // that form exactly. When a day appears twice, the later colour wins.
        const std::string key = c.date.substr(6, 2);
        for (const auto& [day, rgb] : colours)
            if (day == key) ParseRgb(rgb, c.colour);
    }
}

net::ScheduleRecord BuildScheduleRecord(const ScheduleGrid& cells, const std::vector<PaletteEntry>& palette, int year,
                                        int month) {
    net::ScheduleRecord r;
    // Zeroed so that days without a palette choice are sent as 0, which ApplyScheduleRecord reads
    // as none.
    std::memset(&r, 0, sizeof r);
    for (const auto& c : cells) {
        // With palette {erase, entry id 7} and a cell on day 05 set to index 1, days[4] becomes 7.
        if (!c.inMonth || c.palette <= 0 || c.palette >= static_cast<int>(palette.size())) continue;
        const int day = std::atoi(c.date.substr(6, 2).c_str());
        if (day >= 1 && day <= 31) r.days[day - 1] = palette[c.palette].id;
    }
    r.year = year;
    r.month = month;
    return r;
}

void ApplyScheduleRecord(ScheduleGrid& cells, const std::vector<PaletteEntry>& palette, const net::ScheduleRecord& r) {
    for (auto& c : cells) {
        if (!c.inMonth) continue;
        const int day = std::atoi(c.date.substr(6, 2).c_str());
        c.palette = -1;
        if (day < 1 || day > 31 || r.days[day - 1] == 0) continue;
        // An id not in the palette leaves the cell at -1. If ids repeat, the last matching index
        // is kept.
        for (size_t i = 1; i < palette.size(); ++i)
            if (palette[i].id == r.days[day - 1]) c.palette = static_cast<int>(i);
    }
}

// The list holds two-digit day numbers separated by commas, so entries start 3 bytes apart. atoi
// reads "3x" as 3.
bool AddRestDayNumber(std::string& list, const std::string& typed, std::string& tip) {
    size_t b = typed.find_first_not_of(" \t"), e = typed.find_last_not_of(" \t");
    const std::string t = b == std::string::npos ? std::string() : typed.substr(b, e - b + 1);
    if (t.empty()) {
        tip = "日期号数不能为空";
        return false;
    }
    const int n = std::atoi(t.c_str());
    if (n < 1 || n > 31) {
        tip = "日期号数不能大于31或者小于1";
        return false;
    }
    char day[8];
    std::snprintf(day, sizeof day, "%02d", n);
    for (size_t at = 0; at < list.size(); at += 3)
        if (list.compare(at, 2, day) == 0) {
            tip = "日期号数已经存在不用重复添加";
            return false;
        }
    const std::string next = list.empty() ? std::string(day) : list + "," + day;
    // n entries take 3n-1 bytes, so the 58-byte cap allows 19 days: 19 take 56 bytes, and 20 would
    // take 59.
    if (next.size() > 58) {
        tip = "添加日期天数已达上限";
        return false;
    }
    list = next;
    return true;
}

std::string WeeklyRestText(const std::array<bool, 7>& d, bool divBigSmall, int lestDayCalot) {
    char b[200];
    // d[1] to d[6] come first under their own keys, and d[0] is written last as xs_z0.
    std::snprintf(b, sizeof b,
                  "xs_z1=%d,xs_z2=%d,xs_z3=%d,xs_z4=%d,xs_z5=%d,xs_z6=%d,xs_z0=%d,xs_DivBigorSmall=%d,LestDayCalot=%d",
                  int(d[1]), int(d[2]), int(d[3]), int(d[4]), int(d[5]), int(d[6]), int(d[0]), int(divBigSmall),
                  lestDayCalot);
    return b;
}

bool CheckLastDays(const std::string& typed, int& n, std::string& tip) {
    // Non-numeric text gives 0 and is rejected.
    n = std::atoi(typed.c_str());
    if (n < 1 || n > 28) {
        tip = "休月份最后N天数,不能填大于28或者小于1的数字";
        return false;
    }
    return true;
}

// The palette is appended to, not cleared, so the caller starts from NewPalette. In each row, the
// first text is the name and the second is the id.
int LoadPalette(ClientContext& ctx, std::vector<PaletteEntry>& palette, bool clearPane) {
    if (clearPane && ctx.clearOutput) ctx.clearOutput();
    net::NetPacket p(0x0D, 0x06);
    net::RowVector rows(2);
    if (net::ExchangeRequest("", ctx.conn, p, [&](std::span<const char> s) { net::AppendRows(s, rows, false); }) != 1)
        return 0;
    for (auto& [id, t] : rows.rows) palette.push_back({net::ParseRowId(t[1]), t[0]});
    return 1;
}

int LoadDayColours(ClientContext& ctx, int year, int month, std::vector<std::pair<std::string, std::string>>& out) {
    net::NetPacket p(0x0D, 0x07);
    char ym[16];
    // The text is a four-digit year and a two-digit month. Each reply row gives a day key and a
    // colour text for ApplyDayColours.
    std::snprintf(ym, sizeof ym, "%04d%02d", year, month);
    p.setText1(ym);
    net::RowVector rows(2);
    if (net::ExchangeRequest("初始化日历数据", ctx.conn, p,
                             [&](std::span<const char> s) { net::AppendRows(s, rows, false); }) != 1)
        return 0;
    for (auto& [id, t] : rows.rows) out.emplace_back(t[0], t[1]);
    return 1;
}

int FetchScheduleRecord(ClientContext& ctx, int32_t id, net::ScheduleRecord& out) {
    net::NetPacket p(0x31, 0x00);
    p.selector = 9;
    p.status = id;
    if (!net::RoundTrip(ctx.conn, p)) return 0;
    // -1 means the payload is an error text. Otherwise the raw record follows, read by the
    // record's size.
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "获取排班信息 " + p.payloadStr());
        return 0;
    }
    return net::RecvAll(ctx.conn, &out, sizeof out) ? 1 : 0;
}

int SaveScheduleRecord(ClientContext& ctx, int mode, const std::string& keyText, const net::ScheduleRecord& r,
                       RowTable* table) {
    net::NetPacket p(0x30, static_cast<uint16_t>(mode));
    p.selector = 9;
    if (!net::SendWithText(p, ctx.conn, keyText)) return 0;
    if (!net::SendAll(ctx.conn, &r, sizeof r)) return 0;
    const char* name = mode == 1 ? "添加排班信息 " : "修改排班信息 ";
    // The save counts as failed only when ReceiveSaveResults reports that it stopped.
    BatchResult res = ReceiveSaveResults(ctx, name, keyText, table, 9, mode);
    return res.stopped ? 0 : 1;
}

namespace {

// Returns -1 on a send or receive failure, and otherwise the reply status. Status -1 is reported
// as an error, and other negatives as a tip.
int command(ClientContext& ctx, net::NetPacket& p, const std::string& text, const char* errorName,
            const char* successName) {
    if (!net::SendWithText(p, ctx.conn, text)) return -1;
    if (!net::RecvPacket(ctx.conn, p)) return -1;
    if (p.status < 0) ctx.OutputMessage(p.status == -1 ? net::MsgError : net::MsgTip, errorName + p.payloadStr());
    else if (successName) ctx.OutputMessage(net::MsgSuccess, successName);
    return p.status;
}

int loadList(ClientContext& ctx, net::NetPacket& p, const std::string* text, RowTable& table, const char* opName) {
    // The rows are cleared first, so a failed request leaves the list empty.
    table.DeleteAllRows();
    if (text) {
        if (!net::SendWithText(p, ctx.conn, *text)) return 0;
        return net::ReceiveChain(opName, ctx.conn, p, [&](std::span<const char> s) { net::AppendRows(s, table, true); });
    }
    return net::ExchangeRequest(opName, ctx.conn, p, [&](std::span<const char> s) { net::AppendRows(s, table, true); });
}

} // namespace

int SaveDefaultSchedule(ClientContext& ctx, int32_t paletteId, const std::string& empIds) {
    net::NetPacket p(0x0D, 0x09);
    p.status = paletteId;
    return command(ctx, p, empIds, "保存默认排班 ", "保存默认排班");
}

int ClearDefaultSchedule(ClientContext& ctx, const std::string& empIds) {
    net::NetPacket p(0x0D, 0x0C);
    return command(ctx, p, empIds, "清除员工默认排班", "清除员工默认排班");
}

int LoadDefaultList(ClientContext& ctx, int op, const std::string& empIds, RowTable& table) {
    net::NetPacket p(0x0D, static_cast<uint16_t>(op));
    const char* name = op == 0x0A ? "获取没有默认排班的员工 " : op == 0x0B ? "查看已设置默认排班的员工 " : "";
    // Only op 0x0D sends the employee ids; the other ops send no text.
    return loadList(ctx, p, op == 0x0D ? &empIds : nullptr, table, name);
}

int SaveWeeklyRest(ClientContext& ctx, const std::string& empIds, const std::string& assignments) {
    net::NetPacket p(0x1E, 0x05);
    if (!net::SendWithText(p, ctx.conn, empIds)) return -1;
    // The rule follows in a packet of its own that carries nothing but the text.
    net::NetPacket rule;
    // The terminating zero byte is sent with the text.
    rule.setPayloadBytes(assignments.c_str(), assignments.size() + 1);
    if (!net::SendPacket(ctx.conn, rule) || !net::RecvPacket(ctx.conn, p)) return -1;
    if (p.status < 0) ctx.OutputMessage(net::MsgError, "保存按周休息 " + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, "保存按周休息");
    return p.status;
}

int SaveMonthRestDays(ClientContext& ctx, const std::string& empIds, const std::string& dayList, int lestDayCalot) {
    net::NetPacket p(0x1E, 0x07);
    p.setText1(std::to_string(lestDayCalot));
    // The copy is taken after text1 is set, so both packets carry the same header, and the second
    // one carries the day list.
    net::NetPacket second = p;
    if (!net::SendWithText(p, ctx.conn, empIds) || !net::SendWithText(second, ctx.conn, dayList)) return -1;
    if (!net::RecvPacket(ctx.conn, p)) return -1;
    if (p.status < 0) ctx.OutputMessage(net::MsgError, "保存按月份休N号" + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, "保存按月份休N号");
    return p.status;
}

int SaveLastDaysRest(ClientContext& ctx, const std::string& empIds, int n, int lestDayCalot) {
    net::NetPacket p(0x1E, 0x06);
    p.status = n;
    p.setText1(std::to_string(lestDayCalot));
    return command(ctx, p, empIds, "保存按月最后N天信息 ", "保存按月最后N天信息");
}

int LoadRestList(ClientContext& ctx, const std::string& empIds, RowTable& table) {
    net::NetPacket p(0x1E, 0x04);
    return loadList(ctx, p, &empIds, table, "");
}

int ClearRest(ClientContext& ctx, const std::string& empIds) {
    net::NetPacket p(0x1E, 0x08);
    return command(ctx, p, empIds, "清空选定员工休息设置", "清空选定员工休息设置");
}

} // namespace core
