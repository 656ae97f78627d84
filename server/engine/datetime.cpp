/*
 * Converts between date text, calendar fields and day numbers counted from 1970-01-01, using the
 * std::chrono civil calendar. parseDateTime reads "YYYY-MM-DD" with optional " HH:MM" and ":SS"
 * through two helpers that consume the view as they match; formatDateTime and dateText write
 * fixed-width text back.
 */
#include "server/engine/datetime.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace engine {
namespace {

// Reads up to maxDigits leading digits, so "2024-1-5" also parses; fails without consuming when no
// digit leads.
bool number(std::string_view& t, int maxDigits, int& out) {
    size_t n = 0;
    while (n < t.size() && n < static_cast<size_t>(maxDigits) && t[n] >= '0' && t[n] <= '9') ++n;
    if (n == 0) return false;
    std::from_chars(t.data(), t.data() + n, out);
    t.remove_prefix(n);
    return true;
}

bool expect(std::string_view& t, char c) {
    if (t.empty() || t.front() != c) return false;
    t.remove_prefix(1);
    return true;
}

} // namespace

std::optional<DateTime> parseDateTime(std::string_view t) {
    DateTime r;
    if (!number(t, 4, r.y) || !expect(t, '-') || !number(t, 2, r.mo) || !expect(t, '-') || !number(t, 2, r.d))
        return std::nullopt;
    // Checks the day against its month's length, so "2023-02-29" is rejected.
    if (r.mo < 1 || r.mo > 12 || r.d < 1 || r.d > daysInMonth(r.y, r.mo)) return std::nullopt;
    if (!t.empty()) {
        if (!expect(t, ' ') || !number(t, 2, r.h) || !expect(t, ':') || !number(t, 2, r.mi)) return std::nullopt;
        if (!t.empty() && (!expect(t, ':') || !number(t, 2, r.s))) return std::nullopt;
        if (!t.empty() || r.h > 23 || r.mi > 59 || r.s > 59) return std::nullopt;
    }
    return r;
}

std::string formatDateTime(const DateTime& t) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.y, t.mo, t.d, t.h, t.mi, t.s);
    return b;
}

int dayNumber(int y, int mo, int d) {
    using namespace std::chrono;
    return static_cast<int>(
        sys_days(year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}).time_since_epoch().count());
}

void civil(int dn, int& y, int& mo, int& d) {
    using namespace std::chrono;
    year_month_day ymd{sys_days{days{dn}}};
    y = static_cast<int>(ymd.year());
    mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

std::string dateText(int dn) {
    int y, mo, d;
    civil(dn, y, mo, d);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, mo, d);
    return b;
}

// Adding 7 keeps days before 1970 non-negative; 0 is Sunday, so dn = -1 gives 3, a Wednesday.
int weekday(int dn) { return ((dn % 7) + 7 + 4) % 7; } // 1970-01-01 was a Thursday

int daysInMonth(int y, int mo) {
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return mo == 2 && leap ? 29 : n[mo - 1];
}

// Minutes from day dn's midnight: 2024-01-02 01:30 against dn of 2024-01-01 gives 1440 + 90 =
// 1530; earlier times go negative.
int minuteOf(const DateTime& t, int dn) { return (dayNumber(t.y, t.mo, t.d) - dn) * 1440 + t.h * 60 + t.mi; }

} // namespace engine
