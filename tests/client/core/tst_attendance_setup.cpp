// Rules of the attendance set-up dialogs: calendar grid, date types, segment checks and texts,
// schedule record, rest-day numbers, counting periods, parameter text, extended values.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/calendar.h"
#include "client/core/hr_parameters.h"
#include "client/core/schedule.h"
#include "client/core/shift_form.h"

namespace {

using namespace core;

// --- calendar -------------------------------------------------------------------------------

TEST(CalendarGrid, MonthsFillTheirRowsWithLeadingAndTrailingDays) {
    // first is the index of day 1. Cells 0 and 41 bound the six rows of seven, and row4 and row5
    // say whether that row's Saturday falls in the month.
    struct Case {
        int year, month;
        int first;            // cell of the 1st
        const char* cell0;    // date of cell 0
        const char* cell41;   // date of cell 41
        int lastInMonthCell;  // cell of the last day
        bool row4, row5;      // rows 4 and 5 take part in the week marks
    };
    const Case cases[] = {
        // A 28-day February that begins on a Sunday fills exactly four rows.
        {2015, 2, 0, "20150201", "20150314", 27, false, false},
        // Begins on a Saturday: six leading days of the previous month.
        {2026, 8, 6, "20260726", "20260905", 36, true, false},
        // A leap February beginning on a Thursday.
        {2024, 2, 4, "20240128", "20240309", 32, false, false},
        {2026, 12, 2, "20261129", "20270109", 32, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        CalendarGrid g;
        // BuildMonthGrid fills 42 cells from the Sunday on or before day 1 and returns the index
        // of day 1. Cells of neighbouring months are marked not in the month, and every cell
        // starts with type -1. Trace: a 31-day month beginning on a Saturday puts day 1 at cell 6
        // and its last day at 6+30 = 36.
        EXPECT_EQ(BuildMonthGrid(c.year, c.month, g), c.first);
        EXPECT_EQ(g[0].date, c.cell0);
        EXPECT_EQ(g[41].date, c.cell41);
        EXPECT_EQ(g[c.first].day(), 1);
        for (int i = 0; i < 42; ++i) {
            EXPECT_EQ(g[i].inMonth, i >= c.first && i <= c.lastInMonthCell) << "cell " << i;
            EXPECT_EQ(g[i].type, -1);
        }
        // A row's Saturday is its last cell, row×7+6. In the Saturday-start month, row 4 ends at
        // 34 (in the month, since 34 ≤ 36) and row 5 ends at 41 (outside).
        EXPECT_EQ(RowSaturdayInMonth(g, 4), c.row4);
        EXPECT_EQ(RowSaturdayInMonth(g, 5), c.row5);
    }
}

// Ids 1, 2 and 9; cells refer to the types by their index in this list, not by id.
std::vector<DateType> threeTypes() { return {{1, "工作日", 0x00FF00}, {2, "休息日", 0xFF0000}, {9, "自定义", 0}}; }

TEST(CalendarGrid, MonthReplyMapsIdsToTypesAndSavingWritesNullForTheRest) {
    CalendarGrid g;
    const int first = BuildMonthGrid(2015, 2, g); // 28 days from cell 0
    std::vector<std::string> days(28, "1");
    days[1] = " ";   // no type
    days[2] = "77";  // an id no date type has
    days[3] = "9";
    // ApplyMonthTypes maps each day's id text to that type's index: "1" becomes 0 and "9" becomes
    // 2. A blank, or an id that no type has, leaves -1.
    ApplyMonthTypes(g, first, days, threeTypes());
    EXPECT_EQ(g[0].type, 0);
    EXPECT_EQ(g[1].type, -1);
    EXPECT_EQ(g[2].type, -1);
    EXPECT_EQ(g[3].type, 2);
    // MonthSaveStrings goes back from index to id, writes "null" for -1, and gives one string per
    // day of the month only.
    const auto saved = MonthSaveStrings(g, threeTypes());
    ASSERT_EQ(saved.size(), 28u);
    EXPECT_EQ(saved[0], "1");
    EXPECT_EQ(saved[1], "null");
    EXPECT_EQ(saved[2], "null");
    EXPECT_EQ(saved[3], "9");
}

// RemoveDateType erases the type at the index and sets cells of that type to -1. It lowers every
// later index by one, so those cells keep their type: index 2 (id 9) becomes 1.
TEST(CalendarGrid, DeletingADateTypeShiftsTheIndexesOfLaterTypes) {
    auto types = threeTypes();
    CalendarGrid g;
    BuildMonthGrid(2015, 2, g);
    g[0].type = 0, g[1].type = 1, g[2].type = 2, g[3].type = 1;
    RemoveDateType(types, g, 1);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1].id, 9);
    EXPECT_EQ(g[0].type, 0);  // before: unchanged
    EXPECT_EQ(g[1].type, -1); // its days lose their type
    EXPECT_EQ(g[3].type, -1);
    EXPECT_EQ(g[2].type, 1);  // after: still "自定义" under its new index
    EXPECT_EQ(types[g[2].type].name, "自定义");
}

// A row's flag is set when its Saturday's date appears in the text; a date outside the grid
// changes nothing. WeekMarkStrings writes date and flag pairs only for rows whose Saturday is in
// the month, five here.
TEST(CalendarGrid, WeekMarksReadAndWriteOnlyRowsWhoseSaturdayIsInTheMonth) {
    CalendarGrid g;
    BuildMonthGrid(2026, 8, g); // Saturdays in rows 0..4: Aug 1, 8, 15, 22, 29
    std::array<bool, 6> small{};
    ApplySmallWeeks(g, "20260808,20260822 20261231", small);
    EXPECT_EQ(small, (std::array<bool, 6>{false, true, false, true, false, false}));
    const auto pairs = WeekMarkStrings(g, small);
    const std::vector<std::string> expect = {"20260801", "0", "20260808", "1", "20260815", "0",
                                             "20260822", "1", "20260829", "0"};
    EXPECT_EQ(pairs, expect);
}

// ParseRgb puts red in the low byte, then green, then blue, and RgbText reverses it. A part over
// 255, or fewer than three parts, is refused.
TEST(CalendarGrid, ColoursTravelAsRedGreenBlue) {
    uint32_t c = 0;
    EXPECT_TRUE(ParseRgb("250,220,150", c));
    EXPECT_EQ(c, 250u | (220u << 8) | (150u << 16));
    EXPECT_EQ(RgbText(c), "250,220,150");
    EXPECT_FALSE(ParseRgb("256,0,0", c));
    EXPECT_FALSE(ParseRgb("1,2", c));
}

// --- segments -------------------------------------------------------------------------------

SegmentForm dayForm(const char* sh, const char* sm, const char* xh, const char* xm) {
    // Sets the start and end hour and minute texts and all four clock-in windows to 30, leaving
    // the tolerances and flags at their defaults.
    SegmentForm f;
    f.sHour = sh, f.sMinute = sm, f.xHour = xh, f.xMinute = xm;
    f.sBefore = "30", f.sAfter = "30", f.xBefore = "30", f.xAfter = "30";
    return f;
}

// CheckSegmentForm turns the texts into minutes of the day: 22:00 is 1320, and with xTomorrow the
// end 06:00 becomes 360+1440 = 1800. times is end minus start. Minute 60 is accepted (8:60 is 540)
// but 61 is refused, and hours stop at 23. A start must lie strictly after the previous end: 720
// is refused and 721 passes. On a change, the minute error comes at level 1 with a prefix.
TEST(SegmentForm, ChecksTimesAndThePreviousSegment) {
    struct Case {
        const char* what;
        SegmentForm form;
        bool change;
        std::optional<int> previousEnd;
        int start, end; // -1: refused
        int level;
        const char* message;
    };
    SegmentForm night = dayForm("22", "0", "6", "0");
    night.xTomorrow = true;
    const Case cases[] = {
        {"night over midnight", night, false, std::nullopt, 1320, 1800, 0, ""},
        {"minute 60 passes", dayForm("8", "60", "12", "0"), false, std::nullopt, 540, 720, 0, ""},
        {"minute 61 refused", dayForm("8", "61", "12", "0"), false, std::nullopt, -1, -1, 2, "分不能大于60"},
        {"minute 61 refused on change", dayForm("8", "0", "12", "61"), true, std::nullopt, -1, -1, 1,
         "班次管理: 分不能大于60"},
        {"hour 24 refused", dayForm("24", "0", "12", "0"), false, std::nullopt, -1, -1, 2, "小时不能大于23"},
        {"start equal to end", dayForm("8", "0", "8", "0"), false, std::nullopt, -1, -1, 2,
         "班段管理 上班时间不能 大于或者等于 下班时间"},
        {"starts at the previous end", dayForm("12", "0", "13", "0"), false, 720, -1, -1, 2,
         "班段管理 上班时间必须晚于上一班段的下班时间"},
        {"starts a minute later", dayForm("12", "1", "13", "0"), false, 720, 721, 780, 0, ""},
        {"empty time", dayForm("8", " ", "12", "0"), false, std::nullopt, -1, -1, 2,
         "班段管理 上班时间/下班时间(时/分)均不能为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckMessage msg;
        // An empty optional means refused, with the level and text left in msg.
        auto v = CheckSegmentForm(c.form, c.change, c.previousEnd, msg);
        if (c.start < 0) {
            EXPECT_FALSE(v);
            EXPECT_EQ(msg.level, c.level);
            EXPECT_EQ(msg.text, c.message);
        } else {
            ASSERT_TRUE(v) << msg.text;
            EXPECT_EQ(v->start, c.start);
            EXPECT_EQ(v->end, c.end);
            EXPECT_EQ(v->times, c.end - c.start);
        }
    }
}

// All four windows are required, while a blank tolerance becomes "0".
TEST(SegmentForm, WindowsAreRequiredAndEmptyTolerancesAreZero) {
    SegmentForm f = dayForm("8", "0", "12", "0");
    f.sAfter = "";
    CheckMessage msg;
    EXPECT_FALSE(CheckSegmentForm(f, false, std::nullopt, msg));
    EXPECT_EQ(msg.text, "班次管理 上/下班的班前/后有效打卡时间不能为空");
    f.sAfter = "007";
    f.late = "  ";
    auto v = CheckSegmentForm(f, false, std::nullopt, msg);
    ASSERT_TRUE(v);
    // Number texts are normalised: "007" becomes "7".
    EXPECT_EQ(v->sAfter, "7");
    EXPECT_EQ(v->late, "0");
}

// SegmentValuesList writes the values in column order, with times quoted as 'hh:mm'.
// SegmentAssignmentList puts each column name before the same values.
TEST(SegmentForm, ValuesAndAssignmentListsHaveTheSegmentsFormat) {
    CheckMessage msg;
    auto v = CheckSegmentForm(dayForm("8", "0", "12", "0"), false, std::nullopt, msg);
    ASSERT_TRUE(v);
    EXPECT_EQ(SegmentValuesList(*v), "0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0");
    EXPECT_EQ(SegmentAssignmentList(*v),
              "Isot=0,s_IsTomorrow=0,Times=240,s_begin='08:00',s_Isfree=0,s_pValid=30,s_nValid=30,s_Early=0,"
              "s_Later=0,x_IsTomorrow=0,x_end='12:00',x_Isfree=0,x_pValid=30,x_nValid=30,x_Early=0,x_Later=0,"
              "s_float=0,x_float=0");
    // A row written from the values reads back into the same form.
    std::vector<std::string> row = {"白班", "第1段"};
    // Two leading cells come before the value cells; SegmentFormFromRow turns the row back into a
    // form that gives the same values.
    for (auto& c : SegmentRowCells(*v)) row.push_back(c);
    auto again = CheckSegmentForm(SegmentFormFromRow(row), true, std::nullopt, msg);
    ASSERT_TRUE(again);
    EXPECT_EQ(SegmentValuesList(*again), SegmentValuesList(*v));
    // The tomorrow cell "是" adds a day: 06:00 becomes 360+1440 = 1800.
    EXPECT_EQ(SegmentRowEnd("是", "06:00"), 1800);
}

// Pads to two digits and leaves longer numbers as they are.
TEST(SegmentForm, GroupIdIsTwoDigits) {
    EXPECT_EQ(GroupIdText(5), "05");
    EXPECT_EQ(GroupIdText(1001), "1001");
}

// --- scheduling ------------------------------------------------------------------------------

TEST(Schedule, RecordOfA28DayMonthLeavesTheLastDaysAndErasedDaysZero) {
    // Lays the month out the same way as the calendar and returns the index of day 1.
    ScheduleGrid g;
    const int first = BuildScheduleGrid(2015, 2, g);
    // NewPalette holds one entry, at index 0, which writes as 0 (an erased day); the two pushed
    // entries take indexes 1 and 2.
    auto palette = NewPalette();
    palette.push_back({1, "白班"});
    palette.push_back({1001, "三班倒"});
    for (int i = 0; i < 42; ++i) g[i].palette = 1; // every cell, the neighbouring months' too
    g[first + 9].palette = 0;                     // day 10 erased
    g[first + 19].palette = 2;                    // day 20 a group
    // Each in-month cell's palette id goes to days[day-1], and cells of neighbouring months are
    // ignored. Days past a 28-day month, indexes 28 to 30, stay 0.
    const auto r = BuildScheduleRecord(g, palette, 2015, 2);
    EXPECT_EQ(r.year, 2015);
    EXPECT_EQ(r.month, 2);
    EXPECT_EQ(r.days[0], 1);
    EXPECT_EQ(r.days[9], 0);
    EXPECT_EQ(r.days[19], 1001);
    EXPECT_EQ(r.days[27], 1);
    EXPECT_EQ(r.days[28], 0);
    EXPECT_EQ(r.days[30], 0);
    char bytes[sizeof r];
    std::memcpy(bytes, &r, sizeof r);
    int32_t month = 0;
    // The month sits at byte offset 128 of the record's raw bytes.
    std::memcpy(&month, bytes + 128, 4);
    EXPECT_EQ(month, 2);

    net::ScheduleRecord back = r;
    back.days[2] = 555; // no palette entry has it
    ScheduleGrid h;
    BuildScheduleGrid(2015, 2, h);
    // ApplyScheduleRecord maps ids back to palette indexes; an id that no entry has leaves -1.
    ApplyScheduleRecord(h, palette, back);
    EXPECT_EQ(h[first].palette, 1);
    EXPECT_EQ(h[first + 2].palette, -1);
    EXPECT_EQ(h[first + 19].palette, 2);
}

// AddRestDayNumber pads the number to two digits and refuses duplicates, an empty text and values
// outside 1 to 31. It holds at most 19 numbers, one separator between each: 19×2+18 = 56 bytes.
TEST(RestDays, DayNumbersAreTwoDigitsUniqueAndAtMostNineteen) {
    std::string list, tip;
    EXPECT_TRUE(AddRestDayNumber(list, "7", tip));
    EXPECT_EQ(list, "07");
    // "07" counts as a duplicate of "7", since both pad to the same text.
    EXPECT_FALSE(AddRestDayNumber(list, "07", tip));
    EXPECT_EQ(tip, "日期号数已经存在不用重复添加");
    for (const char* bad : {"", "0", "32"}) {
        EXPECT_FALSE(AddRestDayNumber(list, bad, tip)) << bad;
        EXPECT_EQ(tip, std::string(*bad ? "日期号数不能大于31或者小于1" : "日期号数不能为空"));
    }
    // Eighteen more numbers, 10 to 27, bring the list to nineteen.
    for (int d = 10; d <= 27; ++d) EXPECT_TRUE(AddRestDayNumber(list, std::to_string(d), tip)) << d;
    EXPECT_EQ(list.size(), 56u); // 19 numbers
    EXPECT_FALSE(AddRestDayNumber(list, "28", tip));
    EXPECT_EQ(tip, "添加日期天数已达上限");
    EXPECT_EQ(list.size(), 56u);
}

// CheckLastDays takes 1 to 28 and returns the number.
TEST(RestDays, LastDaysAndWeeklyText) {
    int n = 0;
    std::string tip;
    EXPECT_TRUE(CheckLastDays("28", n, tip));
    EXPECT_EQ(n, 28);
    EXPECT_FALSE(CheckLastDays("29", n, tip));
    EXPECT_FALSE(CheckLastDays("0", n, tip));
    EXPECT_EQ(tip, "休月份最后N天数,不能填大于28或者小于1的数字");
    // WeeklyRestText writes xs_z1 to xs_z6 and then xs_z0; with the first and last array entries
    // set, both xs_z6 and xs_z0 are 1, followed by the big/small flag and the count.
    std::array<bool, 7> days{true, false, false, false, false, false, true};
    EXPECT_EQ(WeeklyRestText(days, true, 0),
              "xs_z1=0,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=1,LestDayCalot=0");
}

// --- HR parameters ----------------------------------------------------------------------------

TEST(HrParameters, CountingPeriodsFormatParseAndCheck) {
    // FormatPeriod writes two flag digits (enabled, end valid) and then the start and end as
    // padded hh:mm; ParsePeriod reads that text back, keeping the padded texts.
    EXPECT_EQ(FormatPeriod({}), "00 00:00 00:00");
    EXPECT_EQ(FormatPeriod({true, false, "8", "5", "17", "30"}), "10 08:05 17:30");
    const CountingPeriod p = ParsePeriod("11 08:30 17:00");
    EXPECT_TRUE(p.enabled);
    EXPECT_TRUE(p.endValid);
    EXPECT_EQ(p.startHour, "08");
    EXPECT_EQ(p.startMinute, "30");
    EXPECT_EQ(p.endHour, "17");
    EXPECT_EQ(p.endMinute, "00");
    EXPECT_EQ(FormatPeriod(p), "11 08:30 17:00");
    std::array<CountingPeriod, 3> ps{};
    ps[1] = {true, true, "23", "59", "23", "59"};
    // CheckPeriods holds every period to hours up to 23 and minutes up to 59: 23:59 passes, and a
    // 24 or a 60 anywhere fails.
    EXPECT_TRUE(CheckPeriods(ps));
    ps[2].startHour = "24";
    EXPECT_FALSE(CheckPeriods(ps));
    ps[2].startHour = "0";
    ps[0].endMinute = "60";
    EXPECT_FALSE(CheckPeriods(ps));
}

// BuildParameterText writes each value as its 1-based number, a NUL, the trimmed value in single
// quotes and another NUL, and adds one NUL at the end.
TEST(HrParameters, ParameterTextAndLoadBlock) {
    HrValues v;
    for (int i = 0; i < kHrParameters; ++i) v[i] = std::to_string(i % 7);
    v[0] = " 张A ";
    const std::string text = BuildParameterText(v);
    // The first value is trimmed of its spaces before quoting, and the second (1%7 = 1) follows as
    // number 2.
    const std::string head = std::string("1\0'\xD5\xC5" "A'\0" "2\0'1'\0", 14);
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The last value, index 36 with 36%7 = 1, is written as number 37, followed by the closing
    // NUL.
    EXPECT_EQ(text.substr(text.size() - 8), std::string("37\0'1'\0\0", 8));
    std::string block;
    for (int i = 0; i < kHrParameters; ++i) block += std::to_string(i) + '\0';
    HrValues back;
    ASSERT_TRUE(ParseParameterBlock(block, back));
    EXPECT_EQ(back[36], "36");
    // ParseParameterBlock needs every value to end with a NUL; dropping the final NUL makes it
    // fail.
    EXPECT_FALSE(ParseParameterBlock(std::string_view(block).substr(0, block.size() - 1), back));
}

// The first choice gives "1", the second gives "2", and neither gives "0".
TEST(HrParameters, ConvertChoicesExcludeEachOther) {
    EXPECT_EQ(ConvertChoice(true, false), "1");
    EXPECT_EQ(ConvertChoice(false, true), "2");
    EXPECT_EQ(ConvertChoice(false, false), "0");
}

// Errors name the row passed in (4), and an empty value passes. For 整数 one dot passes but two
// fail; 小数 refuses a minus sign; 日期 needs a two-digit month.
TEST(HrParameters, ExtendedValueChecks) {
    struct Case {
        const char* type;
        const char* value;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {"整数", "1.5", ""},
        {"整数", "1.2.3", "第4行 参数值填写有误只能填写数字类型"},
        {"整数", "", ""},
        {"小数", "-1", "第4行 参数值填写有误,只能填写数字或者\".\"号"},
        {"日期", "2020-9-01", "第4行 参数值填写有误 不是标准的日期格式 (如:2020-01-01)"},
        {"日期", "2020-09-01", ""},
        {"文本", "任意文字", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtValueError(4, c.type, c.value), c.error) << c.type << " " << c.value;
}

} // namespace
