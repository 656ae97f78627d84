#pragma once
// Scheduling: the month grid painted with shift palette entries, the schedule record it saves,
// default schedules and the rest-day rules, with their requests.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/core/calendar.h"
#include "client/core/row_table.h"
#include "net/records/schedule.h"

namespace core {

struct ClientContext;

struct PaletteEntry {
    int32_t id = 0;
    std::string name;
};
// Entry 0 is always the eraser.
std::vector<PaletteEntry> NewPalette();

struct ScheduleCell {
    int inMonth = 0;
    uint32_t colour = 0xFAFAFA; // the calendar's colour of the day; RGB(250,250,250) without
    std::string date;           // "%04d%02d%02d"
    int palette = -1;           // entry index; -1 none, 0 the eraser
};
using ScheduleGrid = std::array<ScheduleCell, 42>;

// Rebuilds the grid for a month (nothing painted, no colours). Returns the cell of the 1st.
int BuildScheduleGrid(int year, int month, ScheduleGrid& cells);
// Day colours of the month: pairs of day "dd" and "r,g,b".
void ApplyDayColours(ScheduleGrid& cells, const std::vector<std::pair<std::string, std::string>>& colours);
// The record of "保存排班": in-month days painted with an entry above the eraser get its id.
net::ScheduleRecord BuildScheduleRecord(const ScheduleGrid& cells, const std::vector<PaletteEntry>& palette, int year,
                                        int month);
// Paints the in-month days from a fetched record; ids without an entry leave the day unpainted.
void ApplyScheduleRecord(ScheduleGrid& cells, const std::vector<PaletteEntry>& palette, const net::ScheduleRecord& r);

// The monthly rest-day list: "添加" of a day number. false with the tip when refused.
bool AddRestDayNumber(std::string& list, const std::string& typed, std::string& tip);
// The weekly rest assignment list: days[0] Sunday .. days[6] Saturday; lestDayCalot is 1
// when punches on rest days count as hours.
std::string WeeklyRestText(const std::array<bool, 7>& days, bool divBigSmall, int lestDayCalot);
// N of "最后N天": 1..28 or the tip.
bool CheckLastDays(const std::string& typed, int& n, std::string& tip);

// Requests. Palette and day colours for the scheduling page (palette appends after the eraser).
int LoadPalette(ClientContext& ctx, std::vector<PaletteEntry>& palette, bool clearPane = true);
int LoadDayColours(ClientContext& ctx, int year, int month, std::vector<std::pair<std::string, std::string>>& out);
// The fetch of a schedule record (1 ok).
int FetchScheduleRecord(ClientContext& ctx, int32_t id, net::ScheduleRecord& out);
// The batch write: mode 1 add (keyText = employee ids), 3 modify (keyText = record ids).
// table (the schedule view's list) gets appended or refreshed rows; may be null.
int SaveScheduleRecord(ClientContext& ctx, int mode, const std::string& keyText, const net::ScheduleRecord& r,
                       RowTable* table);

int SaveDefaultSchedule(ClientContext& ctx, int32_t paletteId, const std::string& empIds);
int ClearDefaultSchedule(ClientContext& ctx, const std::string& empIds);
// op 0x0D for chosen employees, 0x0A without a default, 0x0B with one; the list is emptied first.
int LoadDefaultList(ClientContext& ctx, int op, const std::string& empIds, RowTable& table);

int SaveWeeklyRest(ClientContext& ctx, const std::string& empIds, const std::string& assignments);
int SaveMonthRestDays(ClientContext& ctx, const std::string& empIds, const std::string& dayList, int lestDayCalot);
int SaveLastDaysRest(ClientContext& ctx, const std::string& empIds, int n, int lestDayCalot);
int LoadRestList(ClientContext& ctx, const std::string& empIds, RowTable& table);
int ClearRest(ClientContext& ctx, const std::string& empIds);

} // namespace core
