#pragma once
// The daily attendance rules, free of storage: one employee, one day, the shift that applies,
// the punches around it and the absences that cover it. Times are minutes from the midnight
// that starts the day; a next-day time is 1440 or more, the evening before is negative.
#include <array>
#include <string>
#include <vector>

namespace engine {

struct Segment {
    int start = 0, end = 0; // the next-day flags are already folded in
    bool overtime = false;  // the whole segment is overtime
    bool startFree = false, endFree = false;
    bool startFloat = false, endFloat = false;
    int startBefore = 60, startAfter = 60; // punch windows around the start
    int endBefore = 60, endAfter = 60;     // and around the end
    int earlyOvertime = 0; // arriving more than this early counts as overtime; 0 off
    int lateTolerance = 0; // lateness up to this is not counted; 0 off
    int earlyTolerance = 0; // leaving early up to this is not counted; 0 off
    int lateOvertime = 0;   // leaving more than this late counts as overtime; 0 off
};

struct Shift {
    int id = 0;
    std::string name;
    bool night = false;
    std::vector<Segment> segments;
};

enum class DayType { Work, Rest, Holiday };

struct Punch {
    int minute = 0;
    bool supplementary = false;
};

// The record kinds that cover time, by the view type of their form.
enum CoverKind { CoverLeave = 31, CoverRecess = 32, CoverOvertime = 33, CoverTrip = 34, CoverHoliday = 36 };

struct Cover {
    int begin = 0, end = 0;
    int kind = CoverLeave;
};

struct Period {
    bool enabled = false, endValid = false;
    int start = 0, end = 0; // minutes of the day; an end before the start lies on the next day
};

// The HR parameters the computation reads. The hour limits are kept in minutes (the page takes
// decimal hours such as 7.5); a limit of 0 switches its rule off.
struct Params {
    int precision = 0;           // minutes to which hours are rounded down; 0 = exact
    int excessMode = 0;          // regular minutes above the maximum: 1 overtime, 2 compensatory, 0 dropped
    int maxRegular = 0;
    int maxRestOvertime = 0;
    int maxHolidayOvertime = 0;
    int regularFirst = 0;        // overtime tops regular time up to this before it counts as overtime
    bool convertBeforePrecision = true;
    bool restExcessToComp = false;
    bool holidayExcessToComp = false;
    double holidayCompRatio = 0; // compensatory minutes per holiday excess minute; 0 counts 1:1
    bool markSupplementary = false;
    int maxWorkdayOvertime = 0;
    bool workdayExcessToComp = false;
    std::array<Period, 3> periods{};
    int lateAsAbsence = 0;       // lateness beyond this many minutes is absence; 0 off
};

// Minutes of a decimal hour text ("7.5" is 450); 0 for anything that is not a number.
int hoursToMinutes(const std::string& text);

inline constexpr int kNoPunch = -100000;

// One end of a neighbouring working day, in minutes of the day being computed. For the next day:
// its first segment's start, the opening of that start's punch window, and the last minute
// before the segment's end window (a punch from `lo` to `hi` shows the employee came to work).
// For the day before: its last segment's end and the close of that end's window.
struct Edge {
    int time = kNoPunch; // kNoPunch: no neighbour known; the day's own shift stands in for it
    int lo = 0, hi = 0;
    bool free = false;   // the start needs no punch
};

// The two ends of a shift in its own day's minutes, as the punches are looked for.
Edge openingEdge(const Shift& s);
Edge closingEdge(const Shift& s);

struct DayInput {
    DayType type = DayType::Work;
    const Shift* shift = nullptr; // nullptr: nothing scheduled
    std::vector<Punch> punches;   // in time order
    std::vector<Cover> covers;
    // The next working day's opening and the previous working day's closing. Between the two,
    // a punch outside both windows is either a late clock-out or an early arrival; these decide.
    Edge next, prev;
};

struct DayResult {
    int in = kNoPunch, out = kNoPunch; // first and last punch the day used
    bool inSupplementary = false, outSupplementary = false;
    int due = 0;      // regular minutes the shift asks for
    int worked = 0;   // regular minutes worked, trips included
    int late = 0, early = 0, absent = 0;
    int overtime = 0; // on a working day
    int restOvertime = 0, holidayOvertime = 0;
    int comp = 0;     // compensatory overtime from the conversions
    int leave = 0;    // covered by leave or recess
    int trip = 0;     // covered by trips
    int off = 0;      // covered by company holidays
    std::array<int, 3> periods{};
    std::vector<std::string> notes; // what the day shows, in order: 迟到, 早退, 缺卡 ...
    std::vector<std::string> reasons; // why, in the order the rules decided
    std::string remark() const;
    std::string reason() const; // the reasons joined by "; "
};

DayResult computeDay(const DayInput& in, const Params& p);

// Minutes as hours, rounded down to the precision (exact to the hundredth when it is 0).
double toHours(int minutes, int precision);
// "HH:MM" of a day minute, with "(补)" for a marked supplementary punch; empty for none.
std::string clockText(int minute, bool supplementary, bool mark);

} // namespace engine
