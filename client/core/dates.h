#pragma once
// Calendar dates as the forms compute with them: whole years, whole months and days between
// two dates, and the "%Y-%m-%d" text they travel as.
#include <string>
#include <string_view>

namespace core {

struct Ymd {
    int y = 0, m = 0, d = 0;
    auto operator<=>(const Ymd&) const = default;
};

// Exactly "YYYY-MM-DD" naming a real day; false otherwise.
bool ParseYmd(std::string_view text, Ymd& out);
std::string FormatYmd(const Ymd& d);
bool IsRealDate(const Ymd& d);

// End year minus start year, one less when the start month is later than the end month; the
// day of month plays no part.
int WholeYears(const Ymd& start, const Ymd& end);
// 12 x (end year - start year) + (end month - start month), one less when the end day of the
// month is smaller than the start day.
int WholeMonths(const Ymd& start, const Ymd& end);
// Whole days from start to end (negative when end is earlier).
int DaysBetween(const Ymd& start, const Ymd& end);

// The same day `months` later (or earlier), on the month's last day when it has no such day
// (31 January + 1 month is 28 or 29 February).
Ymd AddMonths(const Ymd& d, int months);

// A contract's length: whole months split into whole years and the months left over, so the
// two always agree. The end day is the contract's last day, so a contract that ends the day
// before an anniversary is whole (2019-05-09 to 2022-05-08 is 3 years 0 months; 31 March to
// 1 March of the next year is 0 years 11 months).
struct Duration {
    int years = 0, months = 0;
};
Duration ContractLength(const Ymd& start, const Ymd& end);

// A span as whole months from the start and the days left after the last of them
// (2024-01-15 to 2024-03-10 is 1 month, then 2024-02-15 to 2024-03-10: 24 days).
struct MonthsAndDays {
    int months = 0, days = 0;
};
MonthsAndDays MonthsThenDays(const Ymd& start, const Ymd& end);

} // namespace core
