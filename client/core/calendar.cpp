/*
 * Builds the 42-cell month grid of the work calendar, lays the server's day types and small-week
 * marks onto it, turns it back into save texts, and wraps each calendar request in a packet whose
 * first code is 0x0A. BuildMonthGrid fills the grid first. ApplyMonthTypes and ApplySmallWeeks
 * then read the replies of LoadCalendarMonth and LoadSmallWeeks against it, starting from the cell
 * index BuildMonthGrid returned. A cell's type is an index into the caller's DateType vector, so
 * RemoveDateType renumbers cells and MonthSaveStrings maps indexes back to ids. Saving sends the
 * day types and then the week marks, each as a NUL-separated GBK row stream inside the payload
 * field.
 */
#include "client/core/calendar.h"

#include <chrono>
#include <cstdio>

#include "client/core/context.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

using namespace std::chrono;

namespace {

// Eight digits with no separators, the form the cells keep and ApplySmallWeeks compares against:
// 2024-03-05 gives "20240305".
std::string ymdText(sys_days d) {
    const year_month_day v{d};
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02u%02u", int(v.year()), unsigned(v.month()), unsigned(v.day()));
    return b;
}

// Strings of a row stream as wire bytes (GBK, each with its NUL, then the empty string).
std::string streamBytes(const std::vector<std::string>& strings) {
    std::string out;
    for (const auto& s : strings) {
        out += net::toGbk(s);
        out.push_back('\0');
    }
    // The extra NUL is the empty string that ends the stream, so {"5","null"} becomes
    // "5\0null\0\0" before GBK conversion of the texts.
    out.push_back('\0');
    return out;
}

// Sends a packet whose row stream travels in the payload field; false (reported) when it
// would not fit.
int sendInline(ClientContext& ctx, net::NetPacket& p, const std::string& bytes, std::string_view opName,
               bool setLength) {
    // The size is checked before anything is copied, so an over-long stream sends nothing and
    // returns -1 after the error message.
    if (bytes.size() > sizeof p.payload) {
        ctx.OutputMessage(net::MsgError, std::string(opName) + "数据超长");
        return -1;
    }
    p.setPayloadBytes(bytes.data(), bytes.size());
    // setLength decides whether the byte count also goes into the length field; SaveCalendarMonth
    // passes true only for the week marks.
    if (setLength) p.length = static_cast<uint32_t>(bytes.size());
    return net::SendCommand(ctx.conn, p, opName, false);
}

} // namespace

int BuildMonthGrid(int year, int month, CalendarGrid& cells) {
    const sys_days first = sys_days(std::chrono::year(year) / std::chrono::month(month) / 1);
    // w is the weekday of the 1st with Sunday as 0, so cell w holds the 1st. For a month whose 1st
    // is a Wednesday, w is 3 and cell 0 is the Sunday three days earlier; the 42 cells cover six
    // full weeks whatever the month's length.
    const int w = static_cast<int>(weekday(first).c_encoding());
    for (int i = 0; i < 42; ++i) {
        const sys_days d = first + days(i - w);
        const year_month_day v{d};
        cells[i].date = ymdText(d);
        cells[i].type = -1;
        // Year and month are both compared, so padding days from December or January of a
        // neighbouring year also get 0.
        cells[i].inMonth = (int(v.year()) == year && unsigned(v.month()) == unsigned(month)) ? 1 : 0;
    }
    return w;
}

bool RowSaturdayInMonth(const CalendarGrid& cells, int row) {
    // Column 6 of each seven-cell row is Saturday because the grid starts on Sunday.
    return row >= 0 && row < 6 && cells[row * 7 + 6].inMonth == 1;
}

void ApplyMonthTypes(CalendarGrid& cells, int first, const std::vector<std::string>& dayTexts,
                     const std::vector<DateType>& types) {
    // next walks dayTexts while i walks the grid; out-of-month cells use up no string, so the k-th
    // string belongs to day k+1. Starting at first skips the leading padding cells.
    size_t next = 0;
    for (int i = first; i < 42; ++i) {
        if (!cells[i].inMonth) continue;
        if (next >= dayTexts.size()) break;
        const std::string& s = dayTexts[next++];
        // An empty string ends the reading early; the remaining days keep whatever type they
        // already had.
        if (s.empty()) break;
        cells[i].type = -1;
        if (s[0] == ' ') continue;
        const int32_t id = net::ParseRowId(s);
        // The search does not stop at a match, so when two types share an id the later index wins;
        // no match leaves the -1 set above.
        for (size_t t = 0; t < types.size(); ++t)
            if (types[t].id == id) cells[i].type = static_cast<int>(t);
    }
}

void ApplySmallWeeks(const CalendarGrid& cells, const std::string& dates, std::array<bool, 6>& small) {
    small.fill(false);
    std::string run;
    // A run is used only when it has exactly eight digits; it then marks every row whose Saturday
    // text equals it. Shorter or longer runs are dropped.
    auto take = [&] {
        if (run.size() == 8)
            for (int r = 0; r < 6; ++r)
                if (cells[r * 7 + 6].date == run) small[r] = true;
        run.clear();
    };
    // Any non-digit ends a run, so "20240106;20240113" marks the rows of those two Saturdays.
    for (char ch : dates) {
        if (ch >= '0' && ch <= '9') run.push_back(ch);
        else take();
    }
    // The last run has no separator after it, so it is taken here.
    take();
}

std::vector<std::string> MonthSaveStrings(const CalendarGrid& cells, const std::vector<DateType>& types) {
    std::vector<std::string> out;
    // In-month cells are contiguous in the grid, so the strings come out in day order, one per day
    // of the month.
    for (const auto& c : cells) {
        if (!c.inMonth) continue;
        // A type index outside the current types vector, -1 included, is written as "null".
        if (c.type >= 0 && c.type < static_cast<int>(types.size())) out.push_back(std::to_string(types[c.type].id));
        else out.push_back("null");
    }
    return out;
}

std::vector<std::string> WeekMarkStrings(const CalendarGrid& cells, const std::array<bool, 6>& small) {
    std::vector<std::string> out;
    // Every Saturday of the month lies in exactly one row, so the list holds four or five pairs.
    for (int r = 0; r < 6; ++r) {
        if (!RowSaturdayInMonth(cells, r)) continue;
        out.push_back(cells[r * 7 + 6].date);
        out.push_back(small[r] ? "1" : "0");
    }
    return out;
}

void RemoveDateType(std::vector<DateType>& types, CalendarGrid& cells, int index) {
    // An index out of range changes nothing.
    if (index < 0 || index >= static_cast<int>(types.size())) return;
    for (auto& c : cells) {
        // Removing index 2 of five types turns cells of type 2 into -1 and cells of types 3 and 4
        // into 2 and 3, so each cell still names the same DateType after the erase.
        if (c.type == index) c.type = -1;
        else if (c.type > index) --c.type;
    }
    types.erase(types.begin() + index);
}

std::string RgbText(uint32_t colour) {
    char b[24];
    // Red is the low byte, so 0x00FF8000 gives "0,128,255".
    std::snprintf(b, sizeof b, "%d,%d,%d", int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    return b;
}

bool ParseRgb(const std::string& text, uint32_t& colour) {
    int r = 0, g = 0, b = 0;
    char tail = 0;
    // The trailing %c makes any character after the blue value, a blank included, yield four
    // conversions and fail. Blanks before each number are skipped by %d.
    if (std::sscanf(text.c_str(), "%d,%d,%d%c", &r, &g, &b, &tail) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    // colour is written only after every check has passed, so a failure leaves it untouched.
    colour = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
    return true;
}

int LoadCalendarYears(ClientContext& ctx, std::vector<std::string>& years) {
    net::NetPacket p(0x0A, 0x05);
    // Appends to years without clearing it; the result is 1 only when the exchange returned 1.
    return net::ExchangeRequest("", ctx.conn, p, [&](std::span<const char> payload) {
        for (auto& s : net::SplitStrings(payload)) years.push_back(std::move(s));
    }) == 1;
}

int LoadDateTypes(ClientContext& ctx, std::vector<DateType>& types) {
    net::NetPacket p(0x0A, 0x07);
    net::RowVector rows(4); // id, name, colour, kind
    int rc = net::ExchangeRequest("", ctx.conn, p, [&](std::span<const char> payload) {
        net::AppendRows(payload, rows, false);
    });
    // On any result other than 1, types is left untouched.
    if (rc != 1) return 0;
    for (auto& [id, t] : rows.rows) {
        DateType d;
        d.id = net::ParseRowId(t[0]);
        d.name = t[1];
        // A colour that does not parse keeps the default 0; any kind text other than "1" or "2"
        // counts as working day 0.
        ParseRgb(t[2], d.colour);
        d.kind = t[3] == "1" ? 1 : t[3] == "2" ? 2 : 0;
        types.push_back(std::move(d));
    }
    return 1;
}

int LoadCalendarMonth(ClientContext& ctx, int year, int month, std::vector<std::string>& dayTexts) {
    net::NetPacket p(0x0A, 0x06);
    char ym[16];
    // "YYYYMM" with a zero-padded month, for example 202403.
    std::snprintf(ym, sizeof ym, "%04d%02d", year, month);
    p.setText1(ym);
    // A blank string is a day without type, so the payload is split by hand: SplitStrings would
    // stop only at the empty string, which is what we want.
    return net::ExchangeRequest("初始化日历类型", ctx.conn, p, [&](std::span<const char> payload) {
        for (auto& s : net::SplitStrings(payload)) dayTexts.push_back(std::move(s));
    }) == 1;
}

int LoadSmallWeeks(ClientContext& ctx, int year, int month, std::string& dates) {
    net::NetPacket p(0x0A, 0x0E);
    char ym[16];
    std::snprintf(ym, sizeof ym, "%04d%02d", year, month);
    p.setPayloadText(ym);
    // A failed round trip returns 0 with no message from this function; status -1 reports the
    // server's text.
    if (!net::RoundTrip(ctx.conn, p)) return 0;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "获取大小周信息" + p.payloadStr());
        return 0;
    }
    // dates is replaced, not appended to; it is the raw text that ApplySmallWeeks reads.
    dates = p.payloadStr();
    return 1;
}

int SaveCalendarMonth(ClientContext& ctx, const std::string& yearText, const std::string& monthText,
                      const CalendarGrid& cells, const std::vector<DateType>& types, const std::array<bool, 6>& small) {
    net::NetPacket p(0x0A, 0x0C);
    p.setText1(yearText);
    p.setText2(monthText);
    // The length field stays 0 for this request; the server reads the whole payload field.
    int st = sendInline(ctx, p, streamBytes(MonthSaveStrings(cells, types)), "保存日历 ", false);
    // The week marks go out only when the day types were sent and the connection is still open.
    // The calendar's success message comes before them, and the result is 1 only when both
    // requests go through.
    if (st < 0 || !ctx.conn.isOpen()) return 0;
    ctx.OutputMessage(net::MsgSuccess, "保存日历");
    net::NetPacket w(0x0A, 0x0D);
    st = sendInline(ctx, w, streamBytes(WeekMarkStrings(cells, small)), "保存大小周信息 ", true);
    return st >= 0 && ctx.conn.isOpen();
}

const char* DateKindName(int kind) { return kind == 1 ? "休息日" : kind == 2 ? "节假日" : "工作日"; }

int32_t AddDateType(ClientContext& ctx, int kind) {
    net::NetPacket p(0x0A, 0x0A);
    // The kind travels as decimal text in text1.
    p.setText1(std::to_string(kind));
    const int st = net::SendCommand(ctx.conn, p, "添加日历类型 ", false);
    if (st < 0 || !ctx.conn.isOpen()) return -1;
    ctx.OutputMessage(net::MsgSuccess, "添加日历类型");
    // Any non-negative status returned by SendCommand is taken as the new type's id.
    return st;
}

namespace {
// Shared tail of the type edits: returns 1 only when the command returned a non-negative status
// and the connection is still open, and reports the success text in that case.
int typeCommand(ClientContext& ctx, net::NetPacket& p, const char* opName, const char* success) {
    const int st = net::SendCommand(ctx.conn, p, opName, false);
    if (st < 0 || !ctx.conn.isOpen()) return 0;
    ctx.OutputMessage(net::MsgSuccess, success);
    return 1;
}
} // namespace

int RenameDateType(ClientContext& ctx, int32_t id, const std::string& name) {
    net::NetPacket p(0x0A, 0x08);
    // The type id travels in status and the new name in the payload.
    p.status = id;
    // A name that does not fit the payload gives a tip, sends nothing and returns 0.
    if (!p.setPayloadText(name)) {
        ctx.OutputMessage(net::MsgTip, "类型名过长");
        return 0;
    }
    return typeCommand(ctx, p, "保存日历类型 ", "保存日历类型");
}

int RecolourDateType(ClientContext& ctx, int32_t id, uint32_t colour) {
    net::NetPacket p(0x0A, 0x09);
    p.status = id;
    p.setPayloadText(RgbText(colour));
    return typeCommand(ctx, p, "保存日历类型颜色 ", "保存日历类型颜色");
}

int DeleteDateType(ClientContext& ctx, int32_t id) {
    net::NetPacket p(0x0A, 0x0B);
    p.status = id;
    return typeCommand(ctx, p, "删除日历类型 ", "删除日历类型");
}

} // namespace core
