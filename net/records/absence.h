#pragma once
// Absence, trip and trip-report records as the forms and the server exchange them.
#include <cstddef>
#include <cstdint>

namespace net {

#pragma pack(push, 1)
// Leave, recess, overtime and company holidays share one record.
struct AbsenceRecord {
    int32_t type;    // code of the absence kind
    int32_t days;    // whole days of the duration
    int32_t minutes; // remaining minutes
    char begin[28];  // "%04d-%02d-%02d %d:%d:00", hour and minute unpadded
    char end[28];
    char remark[260];
};

struct TripRecord {
    int32_t travellers;
    int32_t days;
    int32_t minutes;
    int32_t advance;
    char contact[20];
    char phone[20];
    char begin[24]; // "%04d-%02d-%02d %02d:%02d:00"
    char end[24];
    char from[40];
    char to[40];
    char task[256];
    char purpose[256];
    char remark[256];
    char names[512];
};

struct TripReportRecord {
    int32_t totalCost;
    int32_t appraise; // code of the other company's evaluation
    char completion[256];
    char route[256];
    char leaderEval[256];
    char otherEval[256];
};
#pragma pack(pop)

static_assert(sizeof(AbsenceRecord) == 328, "the absence record is 328 bytes on the wire");
static_assert(offsetof(AbsenceRecord, begin) == 12);
static_assert(offsetof(AbsenceRecord, end) == 40);
static_assert(offsetof(AbsenceRecord, remark) == 68);
static_assert(sizeof(TripRecord) == 1464, "the trip record is 1464 bytes on the wire");
static_assert(offsetof(TripRecord, contact) == 16);
static_assert(offsetof(TripRecord, begin) == 56);
static_assert(offsetof(TripRecord, from) == 104);
static_assert(offsetof(TripRecord, task) == 184);
static_assert(offsetof(TripRecord, purpose) == 440);
static_assert(offsetof(TripRecord, remark) == 696);
static_assert(offsetof(TripRecord, names) == 952);
static_assert(sizeof(TripReportRecord) == 1032, "the trip report record is 1032 bytes on the wire");
static_assert(offsetof(TripReportRecord, completion) == 8);
static_assert(offsetof(TripReportRecord, route) == 264);
static_assert(offsetof(TripReportRecord, leaderEval) == 520);
static_assert(offsetof(TripReportRecord, otherEval) == 776);

} // namespace net
