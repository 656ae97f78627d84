/*
 * Helpers shared by the attendance set-up handlers: reading the request payload as raw bytes or as
 * trimmed text, month and day arithmetic on std::chrono calendar types, parsing chosen-employee id
 * lists, and checking that a palette id exists. Each function stands on its own and takes what it
 * needs from its arguments.
 */
#include "server/handlers/attendance/setup_common.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "net/gbk.h"

namespace virud::setup {

std::string rawPayload(Ctx& c) {
    const auto& p = c.req;
    // A length in (kInlinePayload, kMaxBlock] announces a block read from the connection; any
    // other length, including 0 or an oversized one, falls back to the fixed payload field. A
    // failed read gives an empty string.
    if (p.length > net::kInlinePayload && p.length <= net::kMaxBlock) {
        std::string block(p.length, '\0');
        if (!c.readRaw(block.data(), block.size())) return {};
        return block;
    }
    return std::string(p.payload, sizeof p.payload);
}

std::string payloadText(Ctx& c) {
    std::string raw = rawPayload(c);
    // c_str cuts the text at its first NUL.
    std::string t = net::fromGbkLossy(std::string_view(raw.c_str()));
    size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

bool parseYearMonth(const std::string& text, int& year, int& month) {
    // "202402" gives 2024 and 2; stoi sees only digits here, so it cannot throw.
    if (text.size() != 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(4, 2));
    return year >= 1900 && month >= 1 && month <= 12;
}

int daysInMonth(int year, int month) {
    using namespace std::chrono;
    // Leap years come from chrono: 2024-02 gives 29, 2023-02 gives 28.
    return static_cast<int>(unsigned(year_month_day_last(std::chrono::year(year), month_day_last(std::chrono::month(month))).day()));
}

std::string isoDate(int year, int month, int day) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", year, month, day);
    return b;
}

int weekdayOf(int year, int month, int day) {
    using namespace std::chrono;
    // c_encoding maps Sunday to 0 and Saturday to 6.
    return static_cast<int>(
        weekday(sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day))).c_encoding());
}

std::optional<std::vector<int64_t>> employeeIds(Ctx& c, const std::string& text) {
    std::vector<int64_t> out;
    size_t b = 0;
    // "12, 15,,12" yields 12 and 15: blanks are trimmed, empty items skipped and the repeated 12
    // dropped by a linear scan. Ten digits always fit int64_t. After the last item b passes the
    // end, which ends the loop.
    while (b <= text.size()) {
        size_t e = text.find(',', b);
        if (e == std::string::npos) e = text.size();
        std::string item = text.substr(b, e - b);
        size_t s = item.find_first_not_of(" \t\r\n"), t = item.find_last_not_of(" \t\r\n");
        item = s == std::string::npos ? std::string() : item.substr(s, t - s + 1);
        if (!item.empty()) {
            if (item.size() > 10 || item.find_first_not_of("0123456789") != std::string::npos) {
                c.error("员工编号 \"" + item.substr(0, 20) + "\" 无效");
                return std::nullopt;
            }
            int64_t id = std::stoll(item);
            bool dup = false;
            for (auto x : out) dup = dup || x == id;
            if (!dup) out.push_back(id);
        }
        b = e + 1;
    }
    return out;
}

bool paletteIdExists(store::Database& db, int64_t id) {
    // Only whether a row exists matters, not its value.
    return db.scalarInt("SELECT 1 FROM shift_palette WHERE Pal_Id=?", id).has_value();
}

} // namespace virud::setup
