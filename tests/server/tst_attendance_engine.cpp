// The daily rules, one day at a time, on a small office shift: 08:00-12:00 and 13:00-17:00,
// punch windows of an hour, five minutes of tolerance both ways, overtime after half an hour.
#include <gtest/gtest.h>

#include "server/engine/attendance.h"

using namespace engine;

namespace {

int hm(int h, int m) { return h * 60 + m; }

Segment office(int s, int e) {
    Segment g;
    g.start = s, g.end = e;
    g.lateTolerance = 5, g.earlyTolerance = 5;
    g.earlyOvertime = 30, g.lateOvertime = 30;
    return g;
}

Shift officeShift() { return {1, "白班", false, {office(hm(8, 0), hm(12, 0)), office(hm(13, 0), hm(17, 0))}}; }

Shift floating() {
    Segment g = office(hm(9, 0), hm(18, 0));
    g.startFloat = true, g.startBefore = 120, g.startAfter = 120;
    return {2, "弹性班", false, {g}};
}

Shift night() {
    Segment g = office(hm(20, 0), 1440 + hm(8, 0));
    return {3, "夜班", true, {g}};
}

Shift freeStart() {
    Shift s = officeShift();
    s.segments[0].startFree = true;
    return s;
}

Shift withOvertimeSegment() {
    Shift s = officeShift();
    Segment ot = office(hm(18, 0), hm(20, 0));
    ot.overtime = true;
    s.segments.push_back(ot);
    return s;
}

struct Case {
    const char* name;
    Shift (*shift)();
    DayType type;
    std::vector<int> punches;
    std::vector<Cover> covers;
    int late, early, absent, worked, overtime, restOt, holidayOt, leave;
    const char* remark;
};

Shift none() { return {}; }

const std::vector<int> kOnTime = {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2)};

} // namespace

TEST(AttendanceDay, SingleDayCases) {
    const Case cases[] = {
        {"on time", officeShift, DayType::Work, kOnTime, {}, 0, 0, 0, 480, 0, 0, 0, 0, ""},
        {"late within tolerance", officeShift, DayType::Work, {hm(8, 4), hm(12, 1), hm(12, 58), hm(17, 2)}, {},
         0, 0, 0, 480, 0, 0, 0, 0, ""},
        {"late beyond tolerance", officeShift, DayType::Work, {hm(8, 12), hm(12, 1), hm(12, 58), hm(17, 2)}, {},
         12, 0, 0, 468, 0, 0, 0, 0, "迟到"},
        {"early leave", officeShift, DayType::Work, {hm(7, 55), hm(12, 1), hm(12, 58), hm(16, 40)}, {},
         0, 20, 0, 460, 0, 0, 0, 0, "早退"},
        {"missing punch", officeShift, DayType::Work, {hm(7, 55), hm(12, 58), hm(17, 2)}, {},
         0, 0, 240, 240, 0, 0, 0, 0, "缺卡"},
        {"no punch at all", officeShift, DayType::Work, {}, {}, 0, 0, 480, 0, 0, 0, 0, 0, "缺卡"},
        {"free start needs no punch", freeStart, DayType::Work, {hm(12, 1), hm(12, 58), hm(17, 2)}, {},
         0, 0, 0, 480, 0, 0, 0, 0, ""},
        {"floating start moves the segment", floating, DayType::Work, {hm(10, 0), hm(19, 0)}, {},
         0, 0, 0, 540, 0, 0, 0, 0, ""},
        {"night shift over midnight", night, DayType::Work, {hm(19, 50), 1440 + hm(8, 5)}, {},
         0, 0, 0, 720, 0, 0, 0, 0, ""},
        {"night shift leaving early", night, DayType::Work, {hm(19, 50), 1440 + hm(7, 20)}, {},
         0, 40, 0, 680, 0, 0, 0, 0, "早退"},
        {"end punch outside its window is missing", night, DayType::Work, {hm(19, 50), 1440 + hm(6, 0)}, {},
         0, 0, 720, 0, 0, 0, 0, 0, "缺卡"},
        {"overtime by early arrival", officeShift, DayType::Work, {hm(7, 20), hm(12, 1), hm(12, 58), hm(17, 2)}, {},
         0, 0, 0, 480, 40, 0, 0, 0, "加班"},
        {"early arrival under the threshold", officeShift, DayType::Work,
         {hm(7, 40), hm(12, 1), hm(12, 58), hm(17, 2)}, {}, 0, 0, 0, 480, 0, 0, 0, 0, ""},
        {"overtime by late leaving", officeShift, DayType::Work, {hm(7, 55), hm(12, 1), hm(12, 58), hm(18, 0)}, {},
         0, 0, 0, 480, 60, 0, 0, 0, "加班"},
        {"overtime segment", withOvertimeSegment, DayType::Work,
         {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2), hm(17, 58), hm(20, 3)}, {}, 0, 0, 0, 480, 120, 0, 0, 0, "加班"},
        {"overtime segment not worked is not absence", withOvertimeSegment, DayType::Work, kOnTime, {},
         0, 0, 0, 480, 0, 0, 0, 0, ""},
        {"rest day with punches", none, DayType::Rest, {hm(9, 0), hm(15, 0)}, {}, 0, 0, 0, 0, 0, 360, 0, 0,
         "休息日 加班"},
        {"rest day with the shift's segments", officeShift, DayType::Rest, kOnTime, {}, 0, 0, 0, 0, 0, 480, 0, 0,
         "休息日 加班"},
        {"rest day without punches", officeShift, DayType::Rest, {}, {}, 0, 0, 0, 0, 0, 0, 0, 0, "休息日"},
        {"holiday", none, DayType::Holiday, {hm(8, 0), hm(12, 30)}, {}, 0, 0, 0, 0, 0, 0, 270, 0, "节假日 加班"},
        {"leave covering a segment", officeShift, DayType::Work, {hm(12, 58), hm(17, 2)},
         {{hm(8, 0), hm(12, 0), CoverLeave}}, 0, 0, 0, 240, 0, 0, 0, 240, "请假"},
        {"leave for the morning's late part", officeShift, DayType::Work,
         {hm(10, 0), hm(12, 1), hm(12, 58), hm(17, 2)}, {{hm(8, 0), hm(10, 0), CoverLeave}}, 0, 0, 0, 360, 0, 0, 0,
         120, "请假"},
        {"trip covers the whole day as work", officeShift, DayType::Work, {},
         {{hm(0, 0), 1440, CoverTrip}}, 0, 0, 0, 480, 0, 0, 0, 0, "出差"},
        {"approved overtime counts where attended", officeShift, DayType::Work,
         {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 20)}, {{hm(17, 0), hm(19, 0), CoverOvertime}}, 0, 0, 0, 480, 20, 0,
         0, 0, "加班"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shift s = c.shift();
        DayInput in;
        in.type = c.type;
        in.shift = s.segments.empty() ? nullptr : &s;
        for (int m : c.punches) in.punches.push_back({m, false});
        in.covers = c.covers;
        DayResult r = computeDay(in, Params{});
        EXPECT_EQ(r.late, c.late);
        EXPECT_EQ(r.early, c.early);
        EXPECT_EQ(r.absent, c.absent);
        EXPECT_EQ(r.worked, c.worked);
        EXPECT_EQ(r.overtime, c.overtime);
        EXPECT_EQ(r.restOvertime, c.restOt);
        EXPECT_EQ(r.holidayOvertime, c.holidayOt);
        EXPECT_EQ(r.leave, c.leave);
        EXPECT_EQ(r.remark(), c.remark);
    }
}

TEST(AttendanceDay, ParametersLimitAndConvert) {
    Shift s = officeShift();
    DayInput in;
    in.shift = &s;
    for (int m : {hm(7, 55), hm(12, 1), hm(12, 58), hm(19, 0)}) in.punches.push_back({m, false});
    Params p;
    p.maxRegular = 7 * 60;
    p.excessMode = 2; // the hour above seven becomes compensatory time
    p.maxWorkdayOvertime = 60;
    p.workdayExcessToComp = true; // the second hour of overtime too
    DayResult r = computeDay(in, p);
    EXPECT_EQ(r.worked, 420);
    EXPECT_EQ(r.overtime, 60);
    EXPECT_EQ(r.comp, 120);

    DayInput rest;
    rest.type = DayType::Holiday;
    rest.punches = {{hm(8, 0), false}, {hm(18, 0), true}};
    p.maxHolidayOvertime = 8 * 60;
    p.holidayExcessToComp = true;
    p.holidayCompRatio = 3;
    r = computeDay(rest, p);
    EXPECT_EQ(r.holidayOvertime, 480);
    EXPECT_EQ(r.comp, 360); // two hours beyond the limit at 1:3
    EXPECT_TRUE(r.outSupplementary);
    EXPECT_EQ(clockText(r.out, r.outSupplementary, true), "18:00(补)");
    EXPECT_EQ(clockText(r.out, r.outSupplementary, false), "18:00");
}

TEST(AttendanceDay, PrecisionAndPeriods) {
    EXPECT_DOUBLE_EQ(toHours(470, 30), 7.5);
    EXPECT_DOUBLE_EQ(toHours(479, 60), 7.0);
    EXPECT_DOUBLE_EQ(toHours(50, 0), 0.83);

    // A night allowance period 22:00-06:00 counts the attended part of a night shift.
    Shift s = night();
    DayInput in;
    in.shift = &s;
    in.punches = {{hm(19, 55), false}, {1440 + hm(8, 2), false}};
    Params p;
    p.periods[0] = {true, true, hm(22, 0), hm(6, 0)};
    p.periods[1] = {true, false, hm(7, 0), 0}; // no valid end: up to the last punch
    DayResult r = computeDay(in, p);
    EXPECT_EQ(r.periods[0], 480);
    EXPECT_EQ(r.periods[1], 720); // from 07:00 on, bounded only by the last punch
    EXPECT_EQ(r.periods[2], 0);
}
