#pragma once
// The month schedule of one employee as the scheduling page and the server exchange it.
#include <cstddef>
#include <cstdint>

namespace net {

#pragma pack(push, 1)
struct ScheduleRecord {
    int32_t days[31]; // palette id (shift, or shift group above 1000) of day 1..31; 0 = none
    int32_t year;
    int32_t month;    // 1..12
};
#pragma pack(pop)

static_assert(sizeof(ScheduleRecord) == 132);
static_assert(offsetof(ScheduleRecord, year) == 124);
static_assert(offsetof(ScheduleRecord, month) == 128);

} // namespace net
