#pragma once
// Dates and times as the attendance tables and forms write them.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DateTime {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    auto operator<=>(const DateTime&) const = default;
    bool operator==(const DateTime&) const = default;
};

// "YYYY-MM-DD", "YYYY-MM-DD H:M" or "YYYY-MM-DD H:M:S", hour and minute padded or not; the date
// must exist.
std::optional<DateTime> parseDateTime(std::string_view text);
// "YYYY-MM-DD HH:MM:SS".
std::string formatDateTime(const DateTime& t);

// Days since 1970-01-01 and back.
int dayNumber(int y, int mo, int d);
std::string dateText(int day);
void civil(int day, int& y, int& mo, int& d);
int weekday(int day); // 0 Sunday .. 6 Saturday
int daysInMonth(int y, int mo);
// Minutes from the midnight that starts `day`.
int minuteOf(const DateTime& t, int day);

} // namespace engine
