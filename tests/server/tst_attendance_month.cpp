// Monthly attendance against hand-counted months: natural months and a 26th-to-25th period,
// staff who joined or left in the middle, a night worker's allowance, and the days before the
// attendance start date. Runs on whichever backend the test run is about.
#include <gtest/gtest.h>

#include <map>

#include "server/engine/attendance_store.h"
#include "server/engine/datetime.h"
#include "server/store/migrate.h"
#include "support/scratch_db.h"

using namespace engine;

namespace {

struct Month : ::testing::Test {
    testing_support::ScratchDb scratch{"attmonth"};
    std::unique_ptr<store::Database> db;

    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        db = scratch.open();
        store::migrate(*db);
        // Hours exact to the hundredth, no limits: the months below count days and hours only.
        db->exec("UPDATE hr_parameters SET value='0' WHERE no IN (11, 12, 13, 14, 15, 16, 23);"
                 "INSERT INTO departments(Dep_Id, Dep_Name, Dep_ParentId) VALUES(1, '总部', 0), (2, '生产部', 1), "
                 "(3, '一车间', 2);"
                 // Day shift 08:00-12:00, 13:00-17:00 and night shift 20:00-08:00, 30-minute windows.
                 "INSERT INTO shifts(Ban_Id, Ban_Name, Ban_Night) VALUES(1, '白班', 0), (2, '夜班', 1);"
                 "INSERT INTO shift_segments(Ban_Id, Seg_Start, Seg_End, Times, s_begin, x_end, s_pValid, s_nValid, "
                 "x_pValid, x_nValid, x_IsTomorrow) VALUES(1, 480, 720, 240, '08:00', '12:00', 30, 30, 30, 30, 0), "
                 "(1, 780, 1020, 240, '13:00', '17:00', 30, 30, 30, 30, 0), "
                 "(2, 1200, 1920, 720, '20:00', '08:00', 30, 30, 30, 30, 1);"
                 // 1 head office; 2 in a workshop of 生产部; 3 joined 2025-03-17; 4 left 2025-03-14;
                 // 5 works nights.
                 "INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate, LeaveDate, DefaultScheduleId) VALUES"
                 "(1, 'A1', '甲', 1, '2024-01-01', NULL, 1), (2, 'A2', '乙', 3, '2024-01-01', NULL, 1), "
                 "(3, 'A3', '丙', 1, '2025-03-17', NULL, 1), (4, 'A4', '丁', 1, '2024-01-01', '2025-03-14', 1), "
                 "(5, 'A5', '戊', 1, '2024-01-01', NULL, 2);");
        for (int e = 1; e <= 5; ++e)
            db->run("INSERT INTO rest_rules(EmpId, xs_z0, xs_z6) VALUES(?, 1, 1)", e); // weekends off
    }
    void TearDown() override { db.reset(); }

    void punch(int64_t emp, int day, int minute) {
        DateTime t;
        civil(day + minute / 1440, t.y, t.mo, t.d);
        t.h = minute % 1440 / 60, t.mi = minute % 60;
        db->run("INSERT INTO card_data(EmpId, Card_Time) VALUES(?, ?)", emp, formatDateTime(t));
    }
    // Full punches on every weekday from first to last.
    void attend(int64_t emp, int first, int last, bool night = false) {
        for (int d = first; d <= last; ++d) {
            if (weekday(d) == 0 || weekday(d) == 6) continue;
            if (night) {
                punch(emp, d, 19 * 60 + 50), punch(emp, d, 1440 + 8 * 60 + 5);
            } else {
                for (int m : {7 * 60 + 55, 12 * 60 + 1, 12 * 60 + 58, 17 * 60 + 2}) punch(emp, d, m);
            }
        }
    }
    void compute(int first, int last) {
        ComputeRequest r;
        r.firstDay = first, r.lastDay = last;
        computeAttendance(*db, r);
    }
    std::map<std::string, std::string> row(int64_t emp, const char* month) {
        auto st = db->prepare("SELECT Atm_DaysDue, Atm_DaysWorked, Atm_WorkHours, Atm_Late, Atm_LateTimes, Atm_From, "
                              "Atm_To, Atm_NightShifts, Atm_NightAllowance FROM attendance_month WHERE EmpId=? AND "
                              "Atm_Month=?");
        st->args(emp, month);
        std::map<std::string, std::string> out;
        if (!st->step()) return out;
        const char* names[] = {"due", "worked", "hours", "late", "lateTimes", "from", "to", "nights", "allowance"};
        for (int i = 0; i < 9; ++i) out[names[i]] = st->text(i);
        return out;
    }
    static double num(const std::string& s) { return std::stod(s); }
};

const int kFeb26 = dayNumber(2025, 2, 26), kMar1 = dayNumber(2025, 3, 1), kMar31 = dayNumber(2025, 3, 31),
          kApr25 = dayNumber(2025, 4, 25);

} // namespace

TEST(MonthPeriod, EndDaysAndShortMonths) {
    struct Case {
        int y, m, end;
        const char *from, *to;
    };
    const Case cases[] = {
        {2025, 3, 31, "2025-03-01", "2025-03-31"}, // the natural month
        {2025, 3, 25, "2025-02-26", "2025-03-25"}, // 26th to 25th
        {2025, 1, 25, "2024-12-26", "2025-01-25"}, // across the year
        {2025, 3, 30, "2025-03-01", "2025-03-30"}, // February has no 30th: it ends on the 28th
        {2025, 4, 30, "2025-03-31", "2025-04-30"},
    };
    for (const auto& c : cases) {
        auto [a, b] = monthPeriod(c.y, c.m, c.end);
        EXPECT_EQ(dateText(a), c.from);
        EXPECT_EQ(dateText(b), c.to);
    }
}

TEST_F(Month, SixMonthsCountedByHand) {
    // 生产部 and its workshops close the month on the 25th; everyone else on the 31st.
    db->exec("INSERT INTO ext_parameters(Par_Key, Par_Module, Par_Desc, Par_Type, Par_Value, Par_Enabled) VALUES"
             "('attendance.month_end_day.dept.2', '考勤管理', '月考勤截止日(生产部)', '整数', '25', 1);"
             "UPDATE ext_parameters SET Par_Value='15.50', Par_Enabled=1 WHERE Par_Key='attendance.night_allowance';"
             "UPDATE ext_parameters SET Par_Value='2024-01-01' WHERE Par_Key='attendance.start_date';");
    attend(1, kMar1, kMar31);
    db->run("UPDATE card_data SET Card_Time='2025-03-12 08:12:00' WHERE EmpId=1 AND Card_Time='2025-03-12 07:55:00'");
    attend(2, kFeb26, kApr25);
    attend(3, dayNumber(2025, 3, 17), kMar31);
    attend(4, kMar1, dayNumber(2025, 3, 14));
    attend(5, kMar1, kMar31, true);
    compute(kFeb26, kApr25);
    ASSERT_GT(computeMonth(*db, 2025, 3), 0);
    ASSERT_GT(computeMonth(*db, 2025, 4), 0);

    // 1. 甲, March 2025: 31 days less 5 Saturdays and 5 Sundays = 21 working days; 21 x 8 = 168 h,
    //    less 12 minutes late on the 12th (0.2 h) = 167.8 h; late once.
    auto a = row(1, "2025-03");
    EXPECT_EQ(num(a["due"]), 21);
    EXPECT_NEAR(num(a["hours"]), 167.8, 1e-9);
    EXPECT_EQ(a["late"], "12");
    EXPECT_EQ(a["lateTimes"], "1");
    EXPECT_NEAR(num(a["worked"]), 20 + 7.8 / 8, 0.01); // 20 full days and 7.8 of 8 hours
    EXPECT_EQ(a["from"], "2025-03-01");
    EXPECT_EQ(a["to"], "2025-03-31");
    // 2. 乙 in 生产部's workshop, March runs 02-26 to 03-25: Feb 26, 27, 28 (Wed-Fri) = 3 and
    //    March 1-25 less Saturdays 1, 8, 15, 22 and Sundays 2, 9, 16, 23 = 17; 20 days, 160 h.
    auto b = row(2, "2025-03");
    EXPECT_EQ(num(b["due"]), 20);
    EXPECT_NEAR(num(b["hours"]), 160, 1e-9);
    EXPECT_EQ(b["from"], "2025-02-26");
    EXPECT_EQ(b["to"], "2025-03-25");
    // 3. 乙, April runs 03-26 to 04-25: Mar 26, 27, 28, 31 = 4 and April 1-25 less Saturdays 5,
    //    12, 19 and Sundays 6, 13, 20 = 19; 23 days, 184 h. No day of March counts twice.
    auto b4 = row(2, "2025-04");
    EXPECT_EQ(num(b4["due"]), 23);
    EXPECT_NEAR(num(b4["hours"]), 184, 1e-9);
    EXPECT_EQ(b4["from"], "2025-03-26");
    // 4. 丙 joined on Monday 03-17: 17-21, 24-28 and 31 = 11 days, 88 h; the days before count
    //    neither as due nor as absent.
    auto c = row(3, "2025-03");
    EXPECT_EQ(num(c["due"]), 11);
    EXPECT_NEAR(num(c["hours"]), 88, 1e-9);
    // 5. 丁 left on Friday 03-14: 3-7 and 10-14 = 10 days, 80 h.
    auto d = row(4, "2025-03");
    EXPECT_EQ(num(d["due"]), 10);
    EXPECT_NEAR(num(d["hours"]), 80, 1e-9);
    // 6. 戊 works 21 nights of 12 h = 252 h; the allowance is 21 x 15.50 = 325.50 yuan, 32550 cents.
    auto e = row(5, "2025-03");
    EXPECT_EQ(num(e["due"]), 21);
    EXPECT_NEAR(num(e["hours"]), 252, 1e-9);
    EXPECT_EQ(e["nights"], "21");
    EXPECT_EQ(e["allowance"], "32550");
    EXPECT_EQ(row(1, "2025-03")["allowance"], "0"); // day staff get none
}

TEST_F(Month, NoAttendanceBeforeTheStartDateAndTheAllowanceOffWhenDisabled) {
    db->exec("UPDATE ext_parameters SET Par_Value='2025-03-05', Par_Enabled=1 WHERE Par_Key='attendance.start_date';"
             "UPDATE ext_parameters SET Par_Value='15', Par_Enabled=0 WHERE Par_Key='attendance.night_allowance';");
    attend(1, kMar1, kMar31);
    attend(5, kMar1, kMar31, true);
    compute(kMar1, kMar31);
    EXPECT_EQ(db->scalarInt("SELECT COUNT(*) FROM attendance WHERE Att_Date<'2025-03-05'").value_or(-1), 0);
    computeMonth(*db, 2025, 3);
    // Monday 3rd and Tuesday 4th are before the start: 21 - 2 = 19 days.
    EXPECT_EQ(num(row(1, "2025-03")["due"]), 19);
    EXPECT_EQ(row(5, "2025-03")["nights"], "19");
    EXPECT_EQ(row(5, "2025-03")["allowance"], "0");
}

TEST_F(Month, LatenessBeyondTheLimitIsAbsenceAndEveryDayHasItsReason) {
    db->exec("UPDATE ext_parameters SET Par_Value='2024-01-01' WHERE Par_Key='attendance.start_date';"
             "UPDATE ext_parameters SET Par_Value='20', Par_Enabled=1 WHERE Par_Key='attendance.absent_after';");
    const int day = dayNumber(2025, 3, 3);
    for (int m : {8 * 60 + 25, 12 * 60 + 1, 12 * 60 + 58, 20 * 60}) punch(1, day, m);
    compute(day, day);
    // 25 minutes late, beyond the 20 allowed as lateness: absence. 20:00 without a form: no overtime.
    auto st = db->prepare("SELECT Att_Late, Att_Absent, Att_Overtime, Att_Reason FROM attendance WHERE EmpId=1");
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->i32(0), 0);
    EXPECT_EQ(st->i32(1), 25);
    EXPECT_EQ(st->f64(2), 0);
    EXPECT_EQ(st->text(3), "班1 上班 08:25 迟到 25 分钟, 超过 20 分钟按旷工计; 班2 下班 20:00, 晚于下班 180 分钟 无加班单, 不计加班");
}

// A day painted with a company's own date type follows the type's kind: a company event on a
// Monday that is a day off is a rest day, not a working day with everything missed.
TEST_F(Month, APaintedCompanyDayFollowsItsKind) {
    db->exec("UPDATE ext_parameters SET Par_Value='2024-01-01' WHERE Par_Key='attendance.start_date';"
             "INSERT INTO date_types(Dt_Id, Dt_Name, Dt_Kind) VALUES(9, '公司年会', 1), (10, '年会筹备', 0);"
             "INSERT INTO calendar_days(Cal_Date, Dt_Id) VALUES('2025-03-03', 9), ('2025-03-08', 10);");
    compute(dayNumber(2025, 3, 3), dayNumber(2025, 3, 8));
    auto st = db->prepare("SELECT Att_Date, Att_DayType, Att_Absent FROM attendance WHERE EmpId=1 AND Att_Date IN "
                          "('2025-03-03', '2025-03-04', '2025-03-08') ORDER BY Att_Date");
    const char* expect[][3] = {{"2025-03-03", "休息日", "0"},   // the event, no punches, nothing missed
                               {"2025-03-04", "工作日", "480"}, // an ordinary Tuesday without punches
                               {"2025-03-08", "工作日", "480"}}; // a Saturday made a working day
    for (auto& e : expect) {
        ASSERT_TRUE(st->step()) << e[0];
        EXPECT_EQ(st->text(0), e[0]);
        EXPECT_EQ(st->text(1), e[1]) << e[0];
        EXPECT_EQ(st->text(2), e[2]) << e[0];
    }
}

// A punch between two working days that lies outside both windows: an early arrival is the
// day's start when the day has no punch of its own in its window, and the day before keeps its
// own clock-out. Each day is computed with its neighbours' shifts as the schedule gives them.
TEST_F(Month, AnEarlyArrivalOpensItsOwnDay) {
    db->exec("UPDATE ext_parameters SET Par_Value='2024-01-01' WHERE Par_Key='attendance.start_date';");
    const int mon = dayNumber(2025, 3, 3), tue = mon + 1;
    // Day staff: in at 06:30 on Tuesday, an hour before the 07:30 window.
    for (int m : {7 * 60 + 55, 12 * 60 + 1, 12 * 60 + 58, 17 * 60 + 2}) punch(1, mon, m);
    for (int m : {6 * 60 + 30, 12 * 60 + 1, 12 * 60 + 58, 17 * 60 + 2}) punch(1, tue, m);
    // A night worker (20:00-08:00) back at 17:30 on Tuesday, two and a half hours early.
    for (int m : {19 * 60 + 50, 1440 + 8 * 60 + 5, 1440 + 17 * 60 + 30, 2880 + 8 * 60 + 5}) punch(5, mon, m);
    compute(mon, tue);
    auto st = db->prepare("SELECT EmpId, Att_Date, Att_In, Att_Out, Att_Absent, Att_WorkHours FROM attendance "
                          "WHERE EmpId IN (1, 5) ORDER BY EmpId, Att_Date");
    // Day staff: 240 + 240 = 8 h each day. Night worker: 20:00-08:00 = 12 h each night; the
    // midpoint between Tuesday 08:00 and 20:00 is 14:00, so 17:30 belongs to Tuesday's night.
    const char* expect[][5] = {{"2025-03-03", "07:55", "17:02", "0", "8"},
                               {"2025-03-04", "06:30", "17:02", "0", "8"},
                               {"2025-03-03", "19:50", "08:05", "0", "12"},
                               {"2025-03-04", "17:30", "08:05", "0", "12"}};
    for (auto& e : expect) {
        ASSERT_TRUE(st->step()) << e[0];
        SCOPED_TRACE(std::to_string(st->i64(0)) + " " + e[0]);
        EXPECT_EQ(st->text(1), e[0]);
        EXPECT_EQ(st->text(2), e[1]);
        EXPECT_EQ(st->text(3), e[2]);
        EXPECT_EQ(st->text(4), e[3]);
        EXPECT_EQ(num(st->text(5)), std::stod(e[4]));
    }
}
