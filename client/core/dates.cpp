/*
 * Computes with plain year/month/day triples, converting them to std::chrono calendar types where
 * day arithmetic is needed. IsRealDate guards the conversions in the difference functions.
 * AddMonths clamps to a month's last day, and MonthsThenDays combines it with WholeMonths to count
 * whole months, which ContractLength then splits into years.
 */
#include "client/core/dates.h"

#include <chrono>
#include <cstdio>

namespace core {

using std::chrono::year_month_day;

namespace {
// Expects a real date; DaysBetween checks both dates before calling it.
std::chrono::sys_days days(const Ymd& d) {
    using namespace std::chrono;
    return sys_days(year(d.y) / month(static_cast<unsigned>(d.m)) / day(static_cast<unsigned>(d.d)));
}
} // namespace

bool IsRealDate(const Ymd& d) {
    using namespace std::chrono;
    // The range test comes before the chrono conversions, where a negative month or day would wrap
    // as unsigned.
    if (d.y < 1 || d.y > 9999 || d.m < 1 || d.m > 12 || d.d < 1 || d.d > 31) return false;
    return year_month_day(year(d.y), month(static_cast<unsigned>(d.m)), day(static_cast<unsigned>(d.d))).ok();
}

bool ParseYmd(std::string_view t, Ymd& out) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    auto num = [&](size_t from, size_t n, int& v) {
        v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            v = v * 10 + (t[i] - '0');
        }
        return true;
    };
    Ymd d;
    // out is written only when every field is digits and the date exists, so "2023-02-29" leaves
    // it untouched.
    if (!num(0, 4, d.y) || !num(5, 2, d.m) || !num(8, 2, d.d) || !IsRealDate(d)) return false;
    out = d;
    return true;
}

std::string FormatYmd(const Ymd& d) {
    char b[16];
    // The modulo keeps each field within its printed width.
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.y % 10000, d.m % 100, d.d % 100);
    return b;
}

int WholeYears(const Ymd& s, const Ymd& e) { return e.y - s.y - (s.m > e.m ? 1 : 0); }

int WholeMonths(const Ymd& s, const Ymd& e) { return 12 * (e.y - s.y) + (e.m - s.m) - (e.d < s.d ? 1 : 0); }

int DaysBetween(const Ymd& s, const Ymd& e) {
    if (!IsRealDate(s) || !IsRealDate(e)) return 0;
    return static_cast<int>((days(e) - days(s)).count());
}

Ymd AddMonths(const Ymd& d, int months) {
    using namespace std::chrono;
    // Months are counted from year 0: 2024-01-31 plus 1 gives index 24289, that is 2024-02, and
    // day 31 is then clamped to 29.
    int index = d.y * 12 + (d.m - 1) + months;
    Ymd out{index / 12, index % 12 + 1, d.d};
    const unsigned last = static_cast<unsigned>(
        year_month_day_last(year(out.y), month_day_last(month(static_cast<unsigned>(out.m)))).day());
    if (out.d > static_cast<int>(last)) out.d = static_cast<int>(last);
    return out;
}

Duration ContractLength(const Ymd& s, const Ymd& e) {
    if (!IsRealDate(s) || !IsRealDate(e) || e < s) return {};
    // Counted to the day after the last one, which is when the contract is over.
    const auto after = year_month_day(days(e) + std::chrono::days(1));
    const Ymd over{static_cast<int>(after.year()), static_cast<int>(static_cast<unsigned>(after.month())),
                   static_cast<int>(static_cast<unsigned>(after.day()))};
    const int months = MonthsThenDays(s, over).months;
    return {months / 12, months % 12};
}

MonthsAndDays MonthsThenDays(const Ymd& s, const Ymd& e) {
    if (!IsRealDate(s) || !IsRealDate(e) || e < s) return {};
    // For 31 January to 30 April, WholeMonths gives 3 - 1 = 2 because 30 < 31. AddMonths(s, 3) is
    // 30 April, which is not after e, so the second loop raises months to 3 and 0 days remain.
    int months = WholeMonths(s, e);
    // A start on the 31st reaches "the same day" at a month's end early: step back while the
    // whole months overshoot.
    while (months > 0 && e < AddMonths(s, months)) --months;
    // And 31 January + 3 months is 30 April, which the day numbers alone do not see.
    while (!(e < AddMonths(s, months + 1))) ++months;
    return {months, DaysBetween(AddMonths(s, months), e)};
}

} // namespace core
