// The daily rules, one day at a time, on a small office shift: 08:00-12:00 and 13:00-17:00,
// punch windows of an hour, five minutes of tolerance both ways, overtime after half an hour.
#include <gtest/gtest.h>

#include "server/engine/attendance.h"

using namespace engine;

namespace {

// hm turns a clock time into minutes after this day's midnight, e.g. hm(8, 0) = 480 and hm(17, 2)
// = 1022. Times on the next day are written as 1440 + hm(...), and times on the day before as
// hm(...) - 1440, so every punch, cover and window sits on one integer axis.
int hm(int h, int m) { return h * 60 + m; }

// Builds a segment from s to e in minutes. It forgives 5 minutes of lateness and of early leaving,
// and it counts early arrival or late leaving as overtime only beyond 30 minutes. The punch
// windows are not set here, so they keep Segment's own defaults, and the first table depends on
// those defaults.
Segment office(int s, int e) {
    Segment g;
    g.start = s, g.end = e;
    g.lateTolerance = 5, g.earlyTolerance = 5;
    g.earlyOvertime = 30, g.lateOvertime = 30;
    return g;
}

// Fields in order are id, name, a flag and the segments in time order. The flag is false for every
// day shift in this file and true only for the two night shifts.
Shift officeShift() { return {1, "白班", false, {office(hm(8, 0), hm(12, 0)), office(hm(13, 0), hm(17, 0))}}; }

// The start is allowed to float and the start window is widened to 120 minutes on each side. A
// 10:00 punch therefore counts as the start, and the table expects the whole 540-minute segment to
// move to 10:00–19:00.
Shift floating() {
    Segment g = office(hm(9, 0), hm(18, 0));
    g.startFloat = true, g.startBefore = 120, g.startAfter = 120;
    return {2, "弹性班", false, {g}};
}

// The end is 1440 + 480 = 1920, past midnight, so the segment is 1920 - 1200 = 720 minutes long.
// It is the only shift in this block with the flag set to true.
Shift night() {
    Segment g = office(hm(20, 0), 1440 + hm(8, 0));
    return {3, "夜班", true, {g}};
}

// The morning start is marked free, so the table expects 480 worked with no morning start punch at
// all.
Shift freeStart() {
    Shift s = officeShift();
    s.segments[0].startFree = true;
    return s;
}

// Adds an 18:00–20:00 segment flagged as overtime. When attended it is expected to give 120
// overtime, and when skipped it is expected to give no absence and no remark.
Shift withOvertimeSegment() {
    Shift s = officeShift();
    Segment ot = office(hm(18, 0), hm(20, 0));
    ot.overtime = true;
    s.segments.push_back(ot);
    return s;
}

// One row of the table below: the shift factory, the day type, punches in minutes, covering forms,
// the expected minute totals and the expected remark. The shift is a factory function, so each
// iteration builds its own Shift, and the pointer given to DayInput stays valid for the whole loop
// body.
struct Case {
    const char* name;
    Shift (*shift)();
    DayType type;
    std::vector<int> punches;
    std::vector<Cover> covers;
    // All expected values are minutes, listed in the same order as the DayResult fields checked in
    // the loop.
    int late, early, absent, worked, overtime, restOt, holidayOt, leave;
    const char* remark;
};

// Returns a shift with no segments. The loop turns an empty segment list into a null shift
// pointer, which is how a rest day or holiday with no schedule is set up.
Shift none() { return {}; }

// Each punch lies within 5 minutes of its segment edge, inside the tolerance. A work day with
// these punches is therefore expected to give 480 worked, nothing else, and an empty remark.
const std::vector<int> kOnTime = {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2)};

} // namespace

TEST(AttendanceDay, SingleDayCases) {
    // Sample traces: 08:12 is 12 minutes late, which is more than the 5 forgiven, so all 12 count
    // and 480 - 12 = 468. 16:40 leaves 20 early, giving 460. 07:20 arrives 40 early, more than the
    // 30-minute threshold, so it gives 40 overtime. 07:40 arrives only 20 early, so nothing. On
    // the night shift, 07:20 next day is 40 early, giving 720 - 40 = 680. With leave covering
    // 08:00–10:00 and arrival at 10:00, 120 is leave and 120 + 240 = 360 is worked.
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
        // Labels any failing expectation with the case's name, because all cases share one test.
        SCOPED_TRACE(c.name);
        Shift s = c.shift();
        DayInput in;
        in.type = c.type;
        // An empty segment list stands for having no shift.
        in.shift = s.segments.empty() ? nullptr : &s;
        // The second field is the supplementary-punch mark. It is false for every punch in this
        // table.
        for (int m : c.punches) in.punches.push_back({m, false});
        in.covers = c.covers;
        // Default Params apply: no caps, no conversions, no precision.
        DayResult r = computeDay(in, Params{});
        EXPECT_EQ(r.late, c.late);
        EXPECT_EQ(r.early, c.early);
        EXPECT_EQ(r.absent, c.absent);
        EXPECT_EQ(r.worked, c.worked);
        EXPECT_EQ(r.overtime, c.overtime);
        EXPECT_EQ(r.restOvertime, c.restOt);
        EXPECT_EQ(r.holidayOvertime, c.holidayOt);
        EXPECT_EQ(r.leave, c.leave);
        // remark() is compared as a whole string. An empty expected remark therefore means the day
        // must produce no remark words at all.
        EXPECT_EQ(r.remark(), c.remark);
    }
}

// Regular and overtime caps, with their excess converted into compensatory time.
TEST(AttendanceDay, ParametersLimitAndConvert) {
    Shift s = officeShift();
    DayInput in;
    in.shift = &s;
    // Leaving at 19:00 is 120 minutes past 17:00, beyond the 30-minute threshold, so the raw day
    // is 480 regular plus 120 overtime.
    for (int m : {hm(7, 55), hm(12, 1), hm(12, 58), hm(19, 0)}) in.punches.push_back({m, false});
    Params p;
    p.maxRegular = 7 * 60;
    p.excessMode = 2; // the hour above seven becomes compensatory time
    p.maxWorkdayOvertime = 60;
    p.workdayExcessToComp = true; // the second hour of overtime too
    // Regular 480 is capped at 420, and its 60 excess goes to comp because excessMode is 2.
    // Overtime 120 is capped at 60, and its other 60 also goes to comp. That gives comp = 60 + 60
    // = 120.
    DayResult r = computeDay(in, p);
    EXPECT_EQ(r.worked, 420);
    EXPECT_EQ(r.overtime, 60);
    EXPECT_EQ(r.comp, 120);

    DayInput rest;
    rest.type = DayType::Holiday;
    // The holiday input sets no shift. Its second punch is marked supplementary, which the checks
    // below expect to carry through to outSupplementary.
    rest.punches = {{hm(8, 0), false}, {hm(18, 0), true}};
    p.maxHolidayOvertime = 8 * 60;
    p.holidayExcessToComp = true;
    p.holidayCompRatio = 3;
    // 08:00 to 18:00 is 600 minutes of holiday work. The cap keeps 480, and the remaining 120 is
    // converted at the 1:3 ratio into 360 of comp.
    r = computeDay(rest, p);
    EXPECT_EQ(r.holidayOvertime, 480);
    EXPECT_EQ(r.comp, 360); // two hours beyond the limit at 1:3
    EXPECT_TRUE(r.outSupplementary);
    // The third argument of clockText decides whether the supplementary mark is added to the clock
    // text. The punch's own flag alone does not add it.
    EXPECT_EQ(clockText(r.out, r.outSupplementary, true), "18:00(补)");
    EXPECT_EQ(clockText(r.out, r.outSupplementary, false), "18:00");
}

TEST(AttendanceDay, PrecisionAndPeriods) {
    // toHours rounds the minutes down to the precision and then converts them to hours. 470 at
    // precision 30 becomes 450, which is 7.5 hours. 479 at precision 60 becomes 420, which is 7.0
    // hours. Precision 0 means no rounding, so 50 / 60 gives 0.83, kept to two decimals.
    EXPECT_DOUBLE_EQ(toHours(470, 30), 7.5);
    EXPECT_DOUBLE_EQ(toHours(479, 60), 7.0);
    EXPECT_DOUBLE_EQ(toHours(50, 0), 0.83);

    // A night allowance period 22:00-06:00 counts the attended part of a night shift.
    Shift s = night();
    DayInput in;
    in.shift = &s;
    // Attendance runs from 19:55 to 08:02 the next day and covers the whole 20:00–08:00 segment.
    in.punches = {{hm(19, 55), false}, {1440 + hm(8, 2), false}};
    Params p;
    // This period wraps past midnight. The attended part is 22:00–24:00 (120 minutes) plus
    // 00:00–06:00 (360 minutes), giving the 480 checked below.
    p.periods[0] = {true, true, hm(22, 0), hm(6, 0)};
    p.periods[1] = {true, false, hm(7, 0), 0}; // no valid end: up to the last punch
    DayResult r = computeDay(in, p);
    EXPECT_EQ(r.periods[0], 480);
    // The expected 720 equals the full length of the 20:00–08:00 segment.
    EXPECT_EQ(r.periods[1], 720); // from 07:00 on, bounded only by the last punch
    // Period 2 was never configured, so it must stay at zero.
    EXPECT_EQ(r.periods[2], 0);
}

// Worked examples: each figure below was worked out by hand from the rules, with the sum beside
// it. Unless a case says otherwise the shift is 08:00-12:00 and 13:00-17:00, punches count 30
// minutes either side of each time, and 5 minutes of lateness or early leaving are forgiven.
// Where the morning's end and the afternoon's start windows meet (12:30), a punch up to 12:30
// closes the morning and a later one opens the afternoon. With no next day given, the day's
// last punch is taken up to where the same shift's first window opens next morning (07:30).
namespace {

// The window sets all four sides at once. With the defaults, seg(480, 720) accepts a start punch
// from 07:30 to 08:30 and an end punch from 11:30 to 12:30, and forgives 5 minutes. No overtime
// thresholds are set, so early arrival and late leaving earn nothing without a form.
Segment seg(int s, int e, int window = 30, int tolerance = 5) {
    Segment g;
    g.start = s, g.end = e;
    g.startBefore = g.startAfter = g.endBefore = g.endAfter = window;
    g.lateTolerance = g.earlyTolerance = tolerance;
    return g;
}
// The shift used for most worked examples, without any overtime thresholds.
Shift day8() { return {10, "行政班", false, {seg(hm(8, 0), hm(12, 0)), seg(hm(13, 0), hm(17, 0))}}; }
// The same, with early arrival and late leaving paid as overtime beyond 30 minutes.
Shift factory() {
    // Both segments get 30-minute early and late overtime thresholds. This is why the 18:00 leave
    // counts 60 here and nothing on day8 without a form.
    Shift s = day8();
    for (auto& g : s.segments) g.earlyOvertime = 30, g.lateOvertime = 30;
    return s;
}
// A morning start punch counts up to 11:00, so that long lateness is lateness, not a lost punch.
Shift wideStart() {
    // The start window becomes 07:30–11:00. A 09:00 or 10:30 arrival is then lateness instead of a
    // missing punch, which the regularFirst and lateAsAbsence cases need.
    Shift s = day8();
    s.segments[0].startAfter = 180;
    return s;
}
Shift nightShift() {
    // The windows are 60 minutes: the start accepts 19:00–21:00 and the end accepts 07:00–09:00
    // the next day.
    Segment g = seg(hm(20, 0), 1440 + hm(8, 0), 60);
    return {11, "NightShift", true, {g}};
}
// Windows of 15 minutes and no tolerance. A 13:10 start is therefore 10 minutes late and counted
// in full, giving 480 - 10 = 470.
Shift fourSegments() {
    return {12, "四段班", false,
            {seg(hm(7, 0), hm(9, 0), 15, 0), seg(hm(9, 30), hm(11, 30), 15, 0), seg(hm(13, 0), hm(15, 0), 15, 0),
             seg(hm(15, 30), hm(17, 30), 15, 0)}};
}
// A half-hour lunch: the morning's end window (11:30-12:30) and the afternoon's start window
// (12:00-13:00) overlap; the midpoint 12:15 divides them.
Shift shortLunch() { return {13, "短午休", false, {seg(hm(8, 0), hm(12, 0)), seg(hm(12, 30), hm(16, 30))}}; }
// The overtime segment 18:00–20:00 has the default 30-minute windows, so the punches at 17:58 and
// 20:03 fall inside them.
Shift day8WithOvertimeSegment() {
    Shift s = day8();
    Segment ot = seg(hm(18, 0), hm(20, 0));
    ot.overtime = true;
    s.segments.push_back(ot);
    return s;
}
Shift flexible() {
    // 120-minute windows on every side, with the start allowed to float. A 10:00 arrival moves the
    // segment to 10:00–19:00.
    Segment g = seg(hm(9, 0), hm(18, 0), 120);
    g.startFloat = true;
    return {14, "弹性班", false, {g}};
}
Shift noShift() { return {}; }

// Like Case, but adds a Params setup callback, the comp and trip totals, and a fragment that must
// appear in the reason text.
struct Worked {
    const char* name;
    Shift (*shift)();
    DayType type;
    std::vector<int> punches;
    std::vector<Cover> covers;
    // Called on default-constructed Params before computeDay, so each case changes only the limits
    // it names.
    void (*params)(Params&);
    int late, early, absent, worked, overtime, restOt, holidayOt, comp, leave, trip;
    const char* remark;
    const char* reason; // a part the reason text must hold
};

void plain(Params&) {}
// The rest-day cap is 240. In the 08:00–18:00 case this keeps 240 and turns 600 - 240 = 360 into
// comp.
void restCap4ToComp(Params& p) { p.maxRestOvertime = 240, p.restExcessToComp = true; }
void restCap4(Params& p) { p.maxRestOvertime = 240; }
// Holiday cap of 480 with a 1:2 ratio. 08:00–19:00 is 660 minutes, so 180 is excess, and 180 × 2 =
// 360 comp.
void holidayCap8Ratio2(Params& p) { p.maxHolidayOvertime = 480, p.holidayExcessToComp = true, p.holidayCompRatio = 2; }
// hoursToMinutes("7.5") is 450, as DecimalHours checks. 08:00–17:00 is 540, so 90 is dropped
// because no conversion is set.
void holidayCap7h30(Params& p) { p.maxHolidayOvertime = hoursToMinutes("7.5"); }
// The three excessMode values are exercised here: 1 turns the 30 minutes above 450 into overtime,
// 2 turns them into comp, and 0 drops them.
void regular7h30ToOvertime(Params& p) { p.maxRegular = hoursToMinutes("7.5"), p.excessMode = 1; }
void regular7h30ToComp(Params& p) { p.maxRegular = hoursToMinutes("7.5"), p.excessMode = 2; }
void regular7h30Dropped(Params& p) { p.maxRegular = hoursToMinutes("7.5"), p.excessMode = 0; }
// 09:00 arrival on wideStart is 60 minutes late, which leaves 420 regular. 60 of the 120 form
// overtime is moved into regular to reach 480, leaving 60 overtime.
void regularFirst8(Params& p) { p.regularFirst = hoursToMinutes("8"); }
// The form gives 180 overtime. The cap keeps 90, and the other 90 is converted to comp.
void workdayOvertime1h30ToComp(Params& p) { p.maxWorkdayOvertime = hoursToMinutes("1.5"), p.workdayExcessToComp = true; }
// 10:30 is 150 minutes late, more than 120, so all 150 become absence. The morning gives 240 - 150
// = 90, plus the afternoon's 240, for 330 worked. At 09:00, 60 late stays below 120 and remains
// lateness.
void lateAbsentAfter120(Params& p) { p.lateAsAbsence = 120; }

// Index 0 is the morning start, 1 the morning end, 2 the afternoon start and 3 the afternoon end.
const std::vector<int> kDay = {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2)};
// Copies kDay with one punch replaced, so each case changes a single event of an otherwise on-time
// day.
std::vector<int> dayWith(int index, int minute) {
    std::vector<int> v = kDay;
    v[index] = minute;
    return v;
}

} // namespace

TEST(AttendanceWorkedExamples, OneDayEach) {
    // One day in minutes, used to place forms and punches on the neighbouring days.
    const int N = 1440;
    // Sample traces: a form for 17:00–20:00 with a 19:30 clock-out counts only up to the last
    // punch, so 19:30 - 17:00 = 150. A form for 16:00–19:00 counts only outside the shift,
    // 17:00–19:00 = 120. Forms placed a whole day earlier or later must not affect this day at
    // all.
    const Worked cases[] = {
        // late, early, absent, worked, overtime, rest ot, holiday ot, comp, leave, trip
        {"normal day: 240 + 240 worked", day8, DayType::Work, kDay, {}, plain, 0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"late 4 min is within the 5 forgiven", day8, DayType::Work, dayWith(0, hm(8, 4)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", "班1 上班 08:04 迟到 4 分钟, 在允许 5 分钟内不计"},
        {"late exactly 5 min is still forgiven", day8, DayType::Work, dayWith(0, hm(8, 5)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", "在允许 5 分钟内不计"},
        {"late 12 min counts whole: 480 - 12 = 468", day8, DayType::Work, dayWith(0, hm(8, 12)), {}, plain,
         12, 0, 0, 468, 0, 0, 0, 0, 0, 0, "迟到", "班1 上班 08:12 迟到 12 分钟 (超过允许 5 分钟)"},
        {"late into the afternoon: 13:06 is 6 late, 474", day8, DayType::Work, dayWith(2, hm(13, 6)), {}, plain,
         6, 0, 0, 474, 0, 0, 0, 0, 0, 0, "迟到", "班2 上班 13:06 迟到 6 分钟"},
        {"early 3 min is forgiven", day8, DayType::Work, dayWith(3, hm(16, 57)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", "早退 3 分钟, 在允许 5 分钟内不计"},
        {"early 20 min: 480 - 20 = 460", day8, DayType::Work, dayWith(3, hm(16, 40)), {}, plain,
         0, 20, 0, 460, 0, 0, 0, 0, 0, 0, "早退", "班2 下班 16:40 早退 20 分钟 (超过允许 5 分钟)"},
        {"morning left at 11:40: 20 early", day8, DayType::Work, dayWith(1, hm(11, 40)), {}, plain,
         0, 20, 0, 460, 0, 0, 0, 0, 0, 0, "早退", "班1 下班 11:40 早退 20 分钟"},
        {"afternoon not attended: 240 absent, 240 worked", day8, DayType::Work, {hm(7, 55), hm(12, 1)}, {}, plain,
         0, 0, 240, 240, 0, 0, 0, 0, 0, 0, "缺卡", "班2 缺上班卡 (有效 12:31–13:30), 缺下班卡"},
        {"forgotten first punch: the morning is missed", day8, DayType::Work, {hm(12, 1), hm(12, 58), hm(17, 2)}, {},
         plain, 0, 0, 240, 240, 0, 0, 0, 0, 0, 0, "缺卡", "班1 缺上班卡 (有效 07:30–08:30), 缺勤 240 分钟"},
        {"forgotten lunch punch: the morning is missed", day8, DayType::Work, {hm(7, 55), hm(12, 58), hm(17, 2)}, {},
         plain, 0, 0, 240, 240, 0, 0, 0, 0, 0, 0, "缺卡", "班1 缺下班卡 (有效 11:30–12:30)"},
        {"forgotten last punch: the afternoon is missed", day8, DayType::Work, {hm(7, 55), hm(12, 1), hm(12, 58)}, {},
         plain, 0, 0, 240, 240, 0, 0, 0, 0, 0, 0, "缺卡", "班2 缺下班卡 (有效 16:30–次日07:29)"},
        {"no punch at all: 240 + 240 absent", day8, DayType::Work, {}, {}, plain,
         0, 0, 480, 0, 0, 0, 0, 0, 0, 0, "缺卡", ""},
        {"late clock-out with a form 17:00-20:00: 20:00 - 17:00 = 180 overtime", day8, DayType::Work,
         dayWith(3, hm(20, 0)), {{hm(17, 0), hm(20, 0), CoverOvertime}}, plain,
         0, 0, 0, 480, 180, 0, 0, 0, 0, 0, "加班", "班2 下班 20:00, 加班单 17:00–20:00 计加班 180 分钟"},
        {"the next and the previous day's forms are theirs: nothing said of them here", day8, DayType::Work, kDay,
         {{N + hm(17, 30), N + hm(18, 30), CoverOvertime}, {hm(17, 30) - N, hm(18, 30) - N, CoverOvertime}}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"late clock-out without a form: a full day, no overtime", day8, DayType::Work, dayWith(3, hm(20, 0)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", "班2 下班 20:00, 晚于下班 180 分钟 无加班单, 不计加班"},
        {"form to 20:00, gone at 19:30: 19:30 - 17:00 = 150", day8, DayType::Work, dayWith(3, hm(19, 30)),
         {{hm(17, 0), hm(20, 0), CoverOvertime}}, plain, 0, 0, 0, 480, 150, 0, 0, 0, 0, 0, "加班",
         "计加班 150 分钟 (至末次打卡 19:30)"},
        {"form 18:00-20:00: the hour 17-18 is not overtime, 120", day8, DayType::Work, dayWith(3, hm(20, 0)),
         {{hm(18, 0), hm(20, 0), CoverOvertime}}, plain, 0, 0, 0, 480, 120, 0, 0, 0, 0, 0, "加班", "计加班 120 分钟"},
        {"form 16:00-19:00 overlaps the shift: only 17:00-19:00 = 120", day8, DayType::Work, dayWith(3, hm(19, 0)),
         {{hm(16, 0), hm(19, 0), CoverOvertime}}, plain, 0, 0, 0, 480, 120, 0, 0, 0, 0, 0, "加班", "计加班 120 分钟"},
        {"late leaving paid beyond 30 min: 18:00 - 17:00 = 60", factory, DayType::Work, dayWith(3, hm(18, 0)), {}, plain,
         0, 0, 0, 480, 60, 0, 0, 0, 0, 0, "加班", "班2 下班 18:00, 延迟超过 30 分钟计加班 60 分钟"},
        {"late leaving of 25 min is under the 30: none", factory, DayType::Work, dayWith(3, hm(17, 25)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"early arrival 07:20 with early overtime: 08:00 - 07:20 = 40", factory, DayType::Work, dayWith(0, hm(7, 20)), {},
         plain, 0, 0, 0, 480, 40, 0, 0, 0, 0, 0, "加班", "班1 上班 07:20, 提前超过 30 分钟计加班 40 分钟"},
        {"early arrival 07:40 is under the 30: none", factory, DayType::Work, dayWith(0, hm(7, 40)), {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"early and late together: 40 + 60 = 100", factory, DayType::Work, {hm(7, 20), hm(12, 1), hm(12, 58), hm(18, 0)},
         {}, plain, 0, 0, 0, 480, 100, 0, 0, 0, 0, 0, "加班", ""},
        {"night shift 20:00 to 08:00 next day: 720", nightShift, DayType::Work, {hm(19, 50), N + hm(8, 5)}, {}, plain,
         0, 0, 0, 720, 0, 0, 0, 0, 0, 0, "", ""},
        {"night shift gone at 07:20: 40 early, 680", nightShift, DayType::Work, {hm(19, 50), N + hm(7, 20)}, {}, plain,
         0, 40, 0, 680, 0, 0, 0, 0, 0, 0, "早退", "班1 下班 次日07:20 早退 40 分钟"},
        {"night shift gone at 10:00 next day: still 720, no punch lost", nightShift, DayType::Work,
         {hm(19, 50), N + hm(10, 0)}, {}, plain, 0, 0, 0, 720, 0, 0, 0, 0, 0, 0, "", "晚于下班 120 分钟"},
        {"four segments on time: 4 x 120 = 480", fourSegments, DayType::Work,
         {hm(6, 55), hm(9, 1), hm(9, 28), hm(11, 31), hm(12, 58), hm(15, 2), hm(15, 29), hm(17, 35)}, {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"four segments, third 10 late without tolerance: 470", fourSegments, DayType::Work,
         {hm(6, 55), hm(9, 1), hm(9, 28), hm(11, 31), hm(13, 10), hm(15, 2), hm(15, 29), hm(17, 35)}, {}, plain,
         10, 0, 0, 470, 0, 0, 0, 0, 0, 0, "迟到", "班3 上班 13:10 迟到 10 分钟"},
        {"short lunch: 12:10 closes the morning, 12:20 opens the afternoon", shortLunch, DayType::Work,
         {hm(7, 58), hm(12, 10), hm(12, 20), hm(16, 31)}, {}, plain, 0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", ""},
        {"short lunch, one punch at 12:05: the afternoon start is missing", shortLunch, DayType::Work,
         {hm(7, 58), hm(12, 5), hm(16, 31)}, {}, plain, 0, 0, 240, 240, 0, 0, 0, 0, 0, 0, "缺卡",
         "班2 缺上班卡 (有效 12:16–13:00)"},
        {"leave 08:00-10:00, in at 10:00: 120 leave, 120 + 240 worked", day8, DayType::Work, dayWith(0, hm(10, 0)),
         {{hm(8, 0), hm(10, 0), CoverLeave}}, plain, 0, 0, 0, 360, 0, 0, 0, 0, 120, 0, "请假", "班1 请假 120 分钟"},
        {"leave 08:00-10:00, in at 10:20: 20 late, 360 - 20 = 340", day8, DayType::Work, dayWith(0, hm(10, 20)),
         {{hm(8, 0), hm(10, 0), CoverLeave}}, plain, 20, 0, 0, 340, 0, 0, 0, 0, 120, 0, "请假 迟到", ""},
        {"leave for the whole morning: 240 leave, 240 worked", day8, DayType::Work, {hm(12, 58), hm(17, 2)},
         {{hm(8, 0), hm(12, 0), CoverLeave}}, plain, 0, 0, 0, 240, 0, 0, 0, 0, 240, 0, "请假", ""},
        {"recess counts as leave: afternoon 240", day8, DayType::Work, {hm(7, 55), hm(12, 1)},
         {{hm(13, 0), hm(17, 0), CoverRecess}}, plain, 0, 0, 0, 240, 0, 0, 0, 0, 240, 0, "请假", ""},
        {"a trip day counts as worked: 480 trip, 480 worked", day8, DayType::Work, {}, {{0, N, CoverTrip}}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 480, "出差", "班1 出差 240 分钟计出勤"},
        {"a trip for the morning: 240 trip + 240 attended", day8, DayType::Work, {hm(12, 58), hm(17, 2)},
         {{hm(8, 0), hm(12, 0), CoverTrip}}, plain, 0, 0, 0, 480, 0, 0, 0, 0, 0, 240, "出差", ""},
        {"a company holiday form over the day: nothing due, nothing missed", day8, DayType::Work, {},
         {{0, N, CoverHoliday}}, plain, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "放假", "班1 放假 240 分钟"},
        {"rest day 09:00-15:00 without a shift: 360 rest overtime", noShift, DayType::Rest, {hm(9, 0), hm(15, 0)}, {},
         plain, 0, 0, 0, 0, 0, 360, 0, 0, 0, 0, "休息日 加班", "休息日 09:00–15:00 首末打卡之间出勤"},
        {"rest day inside the shift's segments: 240 + 240", day8, DayType::Rest, kDay, {}, plain,
         0, 0, 0, 0, 0, 480, 0, 0, 0, 0, "休息日 加班", ""},
        {"rest day 08:00-18:00 capped at 4 h: 240 kept, 600 - 240 = 360 compensatory", noShift, DayType::Rest,
         {hm(8, 0), hm(18, 0)}, {}, restCap4ToComp, 0, 0, 0, 0, 0, 240, 0, 360, 0, 0, "休息日 加班",
         "超出最大值 4 小时的 360 分钟 折算为调休加班"},
        {"rest day capped at 4 h without conversion: 360 dropped", noShift, DayType::Rest, {hm(8, 0), hm(18, 0)}, {},
         restCap4, 0, 0, 0, 0, 0, 240, 0, 0, 0, 0, "休息日 加班", "不计"},
        {"rest day with one punch: nothing", noShift, DayType::Rest, {hm(9, 0)}, {}, plain,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "休息日", "只有一次打卡"},
        {"holiday 08:00-19:00 = 660, cap 8 h, 180 excess at 1:2 = 360 compensatory", noShift, DayType::Holiday,
         {hm(8, 0), hm(19, 0)}, {}, holidayCap8Ratio2, 0, 0, 0, 0, 0, 0, 480, 360, 0, 0, "节假日 加班", "(1:2 计 360 分钟)"},
        {"holiday cap 7.5 h: 540 - 450 = 90 dropped", noShift, DayType::Holiday, {hm(8, 0), hm(17, 0)}, {},
         holidayCap7h30, 0, 0, 0, 0, 0, 0, 450, 0, 0, 0, "节假日 加班", "超出最大值 7.5 小时的 90 分钟 不计"},
        {"regular capped at 7.5 h: 480 - 450 = 30 becomes overtime", day8, DayType::Work, kDay, {},
         regular7h30ToOvertime, 0, 0, 0, 450, 30, 0, 0, 0, 0, 0, "加班", "正班超出最大值 7.5 小时的 30 分钟 折算为加班"},
        {"regular capped at 7.5 h: 30 becomes compensatory", day8, DayType::Work, kDay, {}, regular7h30ToComp,
         0, 0, 0, 450, 0, 0, 0, 30, 0, 0, "", "折算为调休加班"},
        {"regular capped at 7.5 h with no conversion: 30 dropped", day8, DayType::Work, kDay, {}, regular7h30Dropped,
         0, 0, 0, 450, 0, 0, 0, 0, 0, 0, "", "不计"},
        {"regular first 8 h: 60 late, 120 overtime; 60 of it tops up to 480", wideStart, DayType::Work,
         {hm(9, 0), hm(12, 1), hm(12, 58), hm(19, 0)}, {{hm(17, 0), hm(19, 0), CoverOvertime}}, regularFirst8,
         60, 0, 0, 480, 60, 0, 0, 0, 0, 0, "迟到 加班", "正班优先满足 8 小时: 加班 60 分钟计入正班"},
        {"workday overtime capped at 1.5 h: 180 - 90 = 90 compensatory", day8, DayType::Work, dayWith(3, hm(20, 0)),
         {{hm(17, 0), hm(20, 0), CoverOvertime}}, workdayOvertime1h30ToComp, 0, 0, 0, 480, 90, 0, 0, 90, 0, 0, "加班",
         "加班 180 分钟 超出最大值 1.5 小时, 90 分钟 折算为调休加班"},
        {"late 150 beyond 120 counts as absence: 90 + 240 worked", wideStart, DayType::Work, dayWith(0, hm(10, 30)), {},
         lateAbsentAfter120, 0, 0, 150, 330, 0, 0, 0, 0, 0, 0, "旷工", "班1 上班 10:30 迟到 150 分钟, 超过 120 分钟按旷工计"},
        {"late 60 under the 120 stays lateness", wideStart, DayType::Work, dayWith(0, hm(9, 0)), {}, lateAbsentAfter120,
         60, 0, 0, 420, 0, 0, 0, 0, 0, 0, "迟到", ""},
        {"overtime segment 18:00-20:00 attended: 120", day8WithOvertimeSegment, DayType::Work,
         {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2), hm(17, 58), hm(20, 3)}, {}, plain,
         0, 0, 0, 480, 120, 0, 0, 0, 0, 0, "加班", "班3 加班段 18:00–20:00 计加班 120 分钟"},
        {"overtime segment not attended is no absence", day8WithOvertimeSegment, DayType::Work, kDay, {}, plain,
         0, 0, 0, 480, 0, 0, 0, 0, 0, 0, "", "班3 加班段 缺上班卡"},
        {"floating start: in 10:00 moves the day to 10:00-19:00, 540", flexible, DayType::Work, {hm(10, 0), hm(19, 0)},
         {}, plain, 0, 0, 0, 540, 0, 0, 0, 0, 0, 0, "", "浮动班段按上班 10:00 移至 10:00–19:00"},
        {"no shift on a working day: nothing computed", noShift, DayType::Work, kDay, {}, plain,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "未排班", "工作日未排班"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shift s = c.shift();
        DayInput in;
        in.type = c.type;
        in.shift = s.segments.empty() ? nullptr : &s;
        for (int m : c.punches) in.punches.push_back({m, false});
        in.covers = c.covers;
        Params p;
        // Applies the case's Params changes. plain leaves the defaults untouched.
        c.params(p);
        DayResult r = computeDay(in, p);
        EXPECT_EQ(r.late, c.late);
        EXPECT_EQ(r.early, c.early);
        EXPECT_EQ(r.absent, c.absent);
        EXPECT_EQ(r.worked, c.worked);
        EXPECT_EQ(r.overtime, c.overtime);
        EXPECT_EQ(r.restOvertime, c.restOt);
        EXPECT_EQ(r.holidayOvertime, c.holidayOt);
        EXPECT_EQ(r.comp, c.comp);
        EXPECT_EQ(r.leave, c.leave);
        EXPECT_EQ(r.trip, c.trip);
        EXPECT_EQ(r.remark(), c.remark);
        // The reason must contain the fragment. std::string::find with an empty fragment returns
        // 0, so an empty fragment checks nothing here.
        EXPECT_NE(r.reason().find(c.reason), std::string::npos) << r.reason();
        // When no reason fragment is given, the reason text must also not mention 加班单, which the
        // form-backed cases' reasons contain.
        if (!*c.reason) EXPECT_EQ(r.reason().find("加班单"), std::string::npos) << r.reason();
    }
}

// The next working day's first window bounds a late clock-out: a night worker's punch at 19:30
// belongs to the next night, not to this one.
TEST(AttendanceWorkedExamples, NextDayWindowBoundsTheLastPunch) {
    // The day is on time until 12:58, and the last punch is at 23:00.
    Shift s = day8();
    DayInput in;
    in.shift = &s;
    for (int m : {hm(7, 55), hm(12, 1), hm(12, 58), hm(23, 0)}) in.punches.push_back({m, false});
    // The next day starts with a 23:00 night shift whose window opens at 22:00.
    in.next = {hm(23, 0), hm(22, 0), 1440 + hm(5, 59), false};
    // The next day's window opens at 22:00, so the 23:00 punch belongs to that day. The afternoon
    // is left without an end punch, which makes 240 minutes absent.
    DayResult r = computeDay(in, Params{});
    EXPECT_EQ(r.absent, 240); // 23:00 is the next shift's; the afternoon has no end punch
    // Now the next window opens at 07:30 the following morning, so 23:00 closes the afternoon and
    // the day is whole at 480.
    in.next = {1440 + hm(8, 0), 1440 + hm(7, 30), 1440 + hm(11, 29), false};
    r = computeDay(in, Params{});
    EXPECT_EQ(r.absent, 0);
    EXPECT_EQ(r.worked, 480);
}

// Between one working day's last end and the next one's first start, a punch outside both windows
// is a late clock-out or an early arrival. Worked on the office shift (windows 07:30-08:30 and
// 16:30-17:30); with no neighbour given, the same shift stands before and after, so the days meet
// at the midpoint of 17:00 and 08:00 next morning: 00:30. A punch after 00:30 is the morning's
// arrival only when the morning has no punch of its own from 07:30 to 11:29.
namespace {
// Expects the chosen clock-in and clock-out minutes as well as the totals, since these cases are
// about which punch belongs to which day.
struct Between {
    const char* name;
    Shift (*shift)();
    std::vector<int> punches;
    Edge prev, next;
    int in, out, absent, worked, overtime;
    const char* remark;
    const char* reason;
};
// A single 14:00–22:00 segment whose start window is 13:30–14:30.
Shift afternoon() { return {15, "中班", false, {seg(hm(14, 0), hm(22, 0))}}; }
} // namespace

TEST(AttendanceWorkedExamples, PunchesBetweenTwoDays) {
    const int N = 1440;
    // Value-initialised Edge, meaning the day's own shift stands on both sides.
    const Edge same{}; // the day's own shift before and after
    // The day before ended with a night shift at 06:00 whose end window closes at 06:30.
    const Edge nightBefore{hm(6, 0), hm(5, 30), hm(6, 30), false};
    // Sample traces: 06:30 is after the 00:30 midpoint and the morning has no other punch between
    // 07:30 and 11:29, so it opens the day, 90 minutes early with no overtime. When 07:55 is also
    // present, the window's own punch wins. A 02:00 clock-out followed by 08:45 still closes the
    // day, because 08:45 is a morning punch of its own. After the night that ended at 06:00, 06:20
    // belongs to that night, so the afternoon start is missing (kNoPunch) and 480 is absent.
    const Between cases[] = {
        {"in at 06:30, before the 07:30 window: the morning starts then, 240 + 240 worked", day8,
         {hm(6, 30), hm(12, 1), hm(12, 58), hm(17, 2)}, same, same, hm(6, 30), hm(17, 2), 0, 480, 0, "",
         "班1 上班 06:30, 早于上班 90 分钟到岗, 不计加班"},
        {"06:30 and 07:55: the window's own punch opens the day", day8,
         {hm(6, 30), hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2)}, same, same, hm(7, 55), hm(17, 2), 0, 480, 0, "", ""},
        {"a 23:00 clock-out the evening before is not this morning's arrival", day8,
         {hm(23, 0) - N, hm(6, 30), hm(12, 1), hm(12, 58), hm(17, 2)}, same, same, hm(6, 30), hm(17, 2), 0, 480, 0, "",
         ""},
        {"out at 17:02, next morning in at 06:30: 17:02 closes the day", day8,
         {hm(7, 55), hm(12, 1), hm(12, 58), hm(17, 2), N + hm(6, 30), N + hm(12, 1)}, same, same, hm(7, 55), hm(17, 2),
         0, 480, 0, "", ""},
        {"out at 23:00, next morning in at 06:30: 23:00 closes the day", day8,
         {hm(7, 55), hm(12, 1), hm(12, 58), hm(23, 0), N + hm(6, 30), N + hm(12, 1)}, same, same, hm(7, 55), hm(23, 0),
         0, 480, 0, "", "晚于下班 360 分钟 无加班单"},
        {"out at 02:00, next morning in late at 08:45: 02:00 still closes the day", day8,
         {hm(7, 55), hm(12, 1), hm(12, 58), N + hm(2, 0), N + hm(8, 45)}, same, same, hm(7, 55), N + hm(2, 0), 0, 480,
         0, "", ""},
        {"out at 00:20, next morning without punches: before 00:30, the day's clock-out", day8,
         {hm(7, 55), hm(12, 1), hm(12, 58), N + hm(0, 20)}, same, same, hm(7, 55), N + hm(0, 20), 0, 480, 0, "", ""},
        {"afternoon shift after a night shift: 05:58 closed the night, in at 12:00 is 120 early", afternoon,
         {hm(5, 58), hm(12, 0), hm(22, 3)}, nightBefore, same, hm(12, 0), hm(22, 3), 0, 480, 0, "",
         "班1 上班 12:00, 早于上班 120 分钟到岗"},
        {"afternoon shift after a night shift: 06:20 alone is the night's, the start is missing", afternoon,
         {hm(6, 20), hm(22, 3)}, nightBefore, same, kNoPunch, hm(22, 3), 480, 0, 0, "缺卡", "班1 缺上班卡"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shift s = c.shift();
        DayInput in;
        // No day type is set, so these cases run with DayInput's default type.
        in.shift = &s;
        for (int m : c.punches) in.punches.push_back({m, false});
        in.prev = c.prev, in.next = c.next;
        DayResult r = computeDay(in, Params{});
        // in and out are minutes on the same axis as punches. The expected N + hm(2, 0) therefore
        // means 02:00 the next day.
        EXPECT_EQ(r.in, c.in);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.absent, c.absent);
        EXPECT_EQ(r.worked, c.worked);
        EXPECT_EQ(r.overtime, c.overtime);
        EXPECT_EQ(r.remark(), c.remark);
        EXPECT_NE(r.reason().find(c.reason), std::string::npos) << r.reason();
    }
}

// Precision (rounding down to 30 minutes) applied before or after the conversion of regular time
// above 7.5 h gives different hours: late 6 (474 worked) and 40 minutes of late leaving.
TEST(AttendanceWorkedExamples, PrecisionBeforeAndAfterConversion) {
    Shift s = factory();
    DayInput in;
    in.shift = &s;
    // 08:06 is 6 minutes late, beyond the 5 forgiven, which gives 474. 17:40 is 40 minutes past
    // 17:00, beyond factory's 30-minute threshold, which gives 40 overtime.
    for (int m : {hm(8, 6), hm(12, 1), hm(12, 58), hm(17, 40)}) in.punches.push_back({m, false});
    Params p;
    // Regular time is capped at 450, with the excess becoming overtime, and hours are rounded down
    // to 30 minutes.
    p.maxRegular = 450, p.excessMode = 1, p.precision = 30;
    p.convertBeforePrecision = true;
    // Before: 474 - 450 = 24 excess -> overtime 40 + 24 = 64 -> 60 (1.0 h); regular 450 (7.5 h).
    DayResult r = computeDay(in, p);
    // DayResult keeps unrounded minutes. Precision is applied only when toHours converts them, so
    // 64 stays 64 and becomes 1.0 hours.
    EXPECT_EQ(r.worked, 450);
    EXPECT_EQ(r.overtime, 64);
    EXPECT_DOUBLE_EQ(toHours(r.worked, p.precision), 7.5);
    EXPECT_DOUBLE_EQ(toHours(r.overtime, p.precision), 1.0);
    // After: 474 rounds down to 450, nothing above 7.5 h; overtime 40 -> 30 (0.5 h).
    p.convertBeforePrecision = false;
    r = computeDay(in, p);
    // Without conversion first, the raw 474 and 40 are kept. toHours then rounds them to 450 and
    // 30, which is 7.5 and 0.5 hours.
    EXPECT_EQ(r.worked, 474);
    EXPECT_EQ(r.overtime, 40);
    EXPECT_DOUBLE_EQ(toHours(r.worked, p.precision), 7.5);
    EXPECT_DOUBLE_EQ(toHours(r.overtime, p.precision), 0.5);
    EXPECT_NE(r.reason().find("工时按 30 分钟精度向下取整"), std::string::npos);
}

// A supplementary punch shows its mark in the reason when marking is on.
TEST(AttendanceWorkedExamples, SupplementaryPunchInTheReason) {
    Shift s = day8();
    DayInput in;
    in.shift = &s;
    // Only the late 08:12 start is marked supplementary.
    in.punches = {{hm(8, 12), true}, {hm(12, 1), false}, {hm(12, 58), false}, {hm(17, 2), false}};
    Params p;
    p.markSupplementary = true;
    // With markSupplementary on, the reason line for the start punch carries the mark after its
    // clock time.
    DayResult r = computeDay(in, p);
    EXPECT_EQ(r.late, 12);
    EXPECT_TRUE(r.inSupplementary);
    EXPECT_NE(r.reason().find("班1 上班 08:12(补) 迟到 12 分钟"), std::string::npos) << r.reason();
}

TEST(AttendanceWorkedExamples, DecimalHours) {
    // Surrounding spaces are ignored, so " 1.25 " gives 75. Empty or malformed text, with two
    // dots, letters or a lone dot, gives 0.
    const std::pair<const char*, int> cases[] = {{"7.5", 450}, {"8", 480}, {" 1.25 ", 75}, {"0", 0}, {"", 0},
                                                 {"1.2.3", 0}, {"abc", 0}, {".", 0}};
    // The failing text is streamed into the message, because the cases are not otherwise labelled.
    for (auto [text, minutes] : cases) EXPECT_EQ(hoursToMinutes(text), minutes) << text;
}
