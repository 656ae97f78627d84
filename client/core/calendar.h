#pragma once
// The work calendar's month grid and its requests: 42 day cells from Sunday, the date types
// of the legend, the big/small week marks of the six rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace core {

struct ClientContext;

struct CalendarCell {
    int inMonth = 0;  // 1 for a day of the shown month
    int type = -1;    // index into the date types; -1 none
    std::string date; // "%04d%02d%02d"
    int day() const { return date.size() == 8 ? std::stoi(date.substr(6, 2)) : 0; }
};
using CalendarGrid = std::array<CalendarCell, 42>;

struct DateType {
    int32_t id = 0;
    std::string name;
    uint32_t colour = 0; // red in the low byte, then green, then blue
    int kind = 0;        // what the attendance computation makes of its days: 0 working, 1 rest, 2 holiday
};

// "工作日", "休息日", "节假日" for the kinds above.
const char* DateKindName(int kind);

// Fills the 42 cells of a month (year >= 1900, month 1..12), types cleared. Returns the cell of
// the 1st (its weekday, 0 = Sunday).
int BuildMonthGrid(int year, int month, CalendarGrid& cells);
// A row takes part in the week marks when its Saturday lies in the month.
bool RowSaturdayInMonth(const CalendarGrid& cells, int row);

// Reads the month reply (one string per day) against the cells from `first` on: a string that
// begins with a blank, or an id no date type has, leaves the day without type.
void ApplyMonthTypes(CalendarGrid& cells, int first, const std::vector<std::string>& days,
                     const std::vector<DateType>& types);
// Marks "小" the rows whose Saturday is one of the dates ("%04d%02d%02d", any separators).
void ApplySmallWeeks(const CalendarGrid& cells, const std::string& dates, std::array<bool, 6>& small);

// Request texts of "保存": the day types of the in-month days as a row stream (id or "null"),
// and the week marks as pairs (Saturday, "1" small / "0" big) for rows whose Saturday is in the month.
std::vector<std::string> MonthSaveStrings(const CalendarGrid& cells, const std::vector<DateType>& types);
std::vector<std::string> WeekMarkStrings(const CalendarGrid& cells, const std::array<bool, 6>& small);

// Removes date type `index`: its days lose their type, later types keep theirs under the
// shifted indexes.
void RemoveDateType(std::vector<DateType>& types, CalendarGrid& cells, int index);

// "%d,%d,%d" red, green, blue.
std::string RgbText(uint32_t colour);
bool ParseRgb(const std::string& text, uint32_t& colour);

constexpr int kCalendarMaxTypes = 23; // rows the legend has room for
constexpr int kCalendarFixedTypes = 8; // types that cannot be renamed

// Requests of the calendar dialog; each reports its own failure. Return 1 on success.
int LoadCalendarYears(ClientContext& ctx, std::vector<std::string>& years);
int LoadDateTypes(ClientContext& ctx, std::vector<DateType>& types);
int LoadCalendarMonth(ClientContext& ctx, int year, int month, std::vector<std::string>& days);
int LoadSmallWeeks(ClientContext& ctx, int year, int month, std::string& dates);
// Saves days then (on success) week marks.
int SaveCalendarMonth(ClientContext& ctx, const std::string& yearText, const std::string& monthText,
                      const CalendarGrid& cells, const std::vector<DateType>& types, const std::array<bool, 6>& small);
// The new type's id, or -1. `kind` is what its days are to the attendance computation.
int32_t AddDateType(ClientContext& ctx, int kind = 1);
int RenameDateType(ClientContext& ctx, int32_t id, const std::string& name);
int RecolourDateType(ClientContext& ctx, int32_t id, uint32_t colour);
int DeleteDateType(ClientContext& ctx, int32_t id);

} // namespace core
