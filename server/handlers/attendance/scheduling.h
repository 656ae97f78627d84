#pragma once
// Rules of the scheduling requests that tests reach directly, and the month schedule record
// that the record write and fetch of the schedule view use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virud {

class Ctx;

struct WeeklyRest {
    int days[7] = {}; // Sunday .. Saturday
    int divBigSmall = 0;
    int lestDayCalot = 1;
};

// "xs_z1=0,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=0,LestDayCalot=1":
// these nine names in this order, each 0 or 1, nothing else.
std::optional<WeeklyRest> parseWeeklyRest(std::string_view text, std::string& error);

// "05,12,20": two-digit day numbers 01..31, each once, at most 58 characters.
bool checkRestDayList(const std::string& list, std::string& error);

struct ScheduleOutcome {
    int32_t status; // the record id, or negative with the reason
    std::string text;
};
// One record of a batch write (add: id = employee id; modify: id = schedule record id).
// The caller owns the transaction.
ScheduleOutcome saveSchedule(Ctx& c, int64_t id, bool modify, std::string_view block);
bool fetchSchedule(Ctx& c, int64_t id, std::string& block, std::string& error);

} // namespace virud
