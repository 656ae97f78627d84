// The attendance set-up on the server: the grammars that read what clients send, and the
// calendar, shifts, schedules, rest rules and HR parameters saved and read back through a real
// server with the client's own request routines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "client/core/calendar.h"
#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/hr_parameters.h"
#include "client/core/schedule.h"
#include "client/core/shift_form.h"
#include "client_session.h"
#include "support/context_login.h"
#include "server/handlers/attendance/hrparams.h"
#include "server/handlers/attendance/scheduling.h"
#include "server/handlers/attendance/segments.h"

namespace {

using namespace virud;

// --- grammars -------------------------------------------------------------------------------

TEST(SegmentGrammar, ValuesListOfTheFormIsRead) {
    // Reads one segment as the form sends it: 18 comma-separated items, with times in single
    // quotes.
    std::string why;
    auto f = parseSegmentValues("0,1,480,'22:00',0,60,30,0,5,1,'06:00',0,0,60,0,60,1,0", why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(f->s_begin, "22:00");
    EXPECT_EQ(f->x_end, "06:00");
    // 22:00 is 22 × 60 = 1320 minutes, and the next-day flag adds 1440, so start() gives 2760.
    EXPECT_EQ(f->start(), 1320 + 1440); // the start box says "next day" too
    EXPECT_EQ(f->s_Later, 5);
    EXPECT_EQ(f->x_Later, 60);
    EXPECT_EQ(f->s_float, 1);
}

// Each refusal must say where reading stopped. The expected text is searched for in the message,
// not matched whole.
TEST(SegmentGrammar, AnythingButTheFieldsIsRefusedWithWhereItWent) {
    struct Case {
        const char* text;
        const char* where; // part of the message
    };
    // In order, the cases are: 17 items instead of 18; extra text after the quoted 4th item; 2 in
    // the 18th item; a letter in the 18th item; the time 24:00; a negative 6th item; and one quote
    // pair that spans commas. In the last case the quoted span counts as a single item, so only 11
    // items are received.
    const Case values[] = {
        {"0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0", "18项"},
        {"0,0,240,'08:00'); DROP TABLE shifts;--,0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0", "第4项"},
        {"0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,2", "第18项"},
        {"0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,x", "第18项"},
        {"0,0,240,'24:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0", "第4项"},
        {"0,0,240,'08:00',0,-1,30,0,0,0,'12:00',0,30,30,0,0,0,0", "第6项"},
        {"0,0,240,'08:00,0,30,30,0,0,0,12:00',0,30,30,0,0,0,0", "收到11项"},
    };
    for (const auto& c : values) {
        std::string why;
        EXPECT_FALSE(parseSegmentValues(c.text, why)) << c.text;
        EXPECT_NE(why.find(c.where), std::string::npos) << why;
    }
    // base gives the assignments something to apply to. Each case below must be refused before
    // anything comes of it.
    SegmentFields base;
    // Refused, in order: a field the form does not have, a repeated field, a name with no value,
    // and text after the value.
    const Case assignments[] = {
        {"Isot=0,Ban_Id=3", "第2项"},
        {"Isot=0,Isot=1", "重复"},
        {"Isot", "第1项"},
        {"x_end='12:00' OR 1=1", "第1项"},
    };
    for (const auto& c : assignments) {
        std::string why;
        EXPECT_FALSE(parseSegmentAssignments(c.text, base, why)) << c.text;
        EXPECT_NE(why.find(c.where), std::string::npos) << why;
    }
}

TEST(SegmentGrammar, TimesMustMatchTheClock) {
    std::string why;
    // The times 08:00 to 12:00 span 240 minutes. The item after the first two is the length, so
    // 241 parses but fails checkSegment, and 240 passes.
    auto f = parseSegmentValues("0,0,241,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0", why);
    ASSERT_TRUE(f);
    EXPECT_FALSE(checkSegment(*f, why));
    f->Times = 240;
    EXPECT_TRUE(checkSegment(*f, why));
}

TEST(RestGrammar, WeeklyRuleAndDayListsAreExact) {
    std::string why;
    // The digit after xs_z picks the index in days, so xs_z0 fills days[0] and xs_z6 fills
    // days[6].
    auto r = parseWeeklyRest("xs_z1=0,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=1,LestDayCalot=0", why);
    ASSERT_TRUE(r) << why;
    EXPECT_EQ(r->days[0], 1);
    EXPECT_EQ(r->days[6], 1);
    EXPECT_EQ(r->days[1], 0);
    EXPECT_EQ(r->divBigSmall, 1);
    EXPECT_EQ(r->lestDayCalot, 0);
    // Refused, in order: a list missing fields, a flag of 2, an extra key, and an unknown key
    // standing in for xs_z1.
    for (const char* bad : {"xs_z1=0", "xs_z1=2,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=1,LestDayCalot=0",
                            "xs_z1=0,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=1,LestDayCalot=0,x=1",
                            "EmpId=1,xs_z2=0,xs_z3=0,xs_z4=0,xs_z5=0,xs_z6=1,xs_z0=1,xs_DivBigorSmall=1,LestDayCalot=0"})
        EXPECT_FALSE(parseWeeklyRest(bad, why)) << bad;
    EXPECT_TRUE(checkRestDayList("05,12,31", why));
    // A day list must be non-empty, made of two-digit days from 01 to 31, with no repeats and only
    // commas between them.
    for (const char* bad : {"", "5", "05,05", "00", "32", "05;12"}) EXPECT_FALSE(checkRestDayList(bad, why)) << bad;
}

// Builds the save text the parameter grammar expects. Each entry is its 1-based number, a NUL, the
// value in single quotes, and another NUL. For example, {"DZ"} gives "1\0'DZ'\0".
std::string parameterText(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        out += std::to_string(i + 1) + '\0' + "'" + values[i] + "'" + '\0';
    }
    return out + '\0';
}

// 37 values that all pass parseParameterText. The slots given other values here are the ones where
// the zero filling every other slot would be refused.
std::vector<std::string> goodParameters() {
    std::vector<std::string> v(37, "0");
    v[0] = "DZ", v[1] = "6", v[16] = "1";
    v[34] = v[35] = v[36] = "00 00:00 00:00";
    return v;
}

TEST(ParameterGrammar, TheSaveTextIsReadInOrderAndEachValueInItsRange) {
    std::string why;
    // The parse returns the values in the same order as their numbers, so (*ok)[0] holds parameter
    // 1.
    auto ok = parseParameterText(parameterText(goodParameters()), why);
    ASSERT_TRUE(ok) << why;
    EXPECT_EQ((*ok)[0], "DZ");
    struct Case {
        int no;
        const char* value;
    };
    // 11 is minutes and whole; the hour limits 13-16, 23 and the ratio 20 may be decimals.
    const Case bad[] = {{2, "11"}, {3, "7"}, {12, "3"}, {18, "2"}, {13, "abc"}, {11, "7.5"},
                        {35, "11 24:00 17:00"}, {37, "1108:30 17:00"}};
    // Each case changes one value in an otherwise good set, so the refusal can only come from that
    // parameter. The message must name it as 参数 plus its number. The two period texts fail on
    // 24:00 and on the missing space after the day.
    for (const auto& c : bad) {
        auto v = goodParameters();
        v[c.no - 1] = c.value;
        EXPECT_FALSE(parseParameterText(parameterText(v), why)) << c.no;
        EXPECT_NE(why.find("参数" + std::to_string(c.no)), std::string::npos) << why;
    }
    std::string cut = parameterText(goodParameters());
    EXPECT_FALSE(parseParameterText(cut.substr(0, cut.size() - 1), why));
    // A period text is a two-digit day, a space, and two HH:MM times.
    EXPECT_TRUE(checkPeriodText("11 08:30 17:00"));
    EXPECT_TRUE(checkExtendedValue("整数", "1.5", why));
    // A date needs a two-digit month, so 9 is refused where 09 would be expected.
    EXPECT_FALSE(checkExtendedValue("日期", "2020-9-01", why));
    auto decimals = goodParameters();
    // Indices 12, 19 and 22 are parameters 13, 20 and 23. The note above says these accept
    // decimals.
    decimals[12] = "7.5", decimals[19] = "1.5", decimals[22] = "2.5";
    EXPECT_TRUE(parseParameterText(parameterText(decimals), why)) << why;

    // The attendance settings among the extended parameters are checked for what they mean.
    struct Setting {
        const char* key;
        const char* value;
        bool ok;
    };
    // month_end_day must be a whole number no greater than 31 under its own key, and a
    // per-department key refuses 0. absent_after cannot be empty. night_allowance takes at most
    // two decimals and needs a digit before the point. start_date needs a real month. Keys outside
    // attendance pass unchecked.
    const Setting settings[] = {
        {"attendance.month_end_day", "25", true},      {"attendance.month_end_day", "32", false},
        {"attendance.month_end_day", "2.5", false},    {"attendance.month_end_day.dept.7", "0", false},
        {"attendance.absent_after", "120", true},      {"attendance.absent_after", "", false},
        {"attendance.night_allowance", "15.50", true}, {"attendance.night_allowance", "15.505", false},
        {"attendance.night_allowance", ".5", false},   {"attendance.start_date", "2025-13-01", false},
        {"attendance.start_date", "2025-01-01", true}, {"system.company_name", "随便", true},
    };
    for (const auto& c : settings) {
        // why is cleared so an accepted case is not judged by the message left from the case
        // before it.
        why.clear();
        EXPECT_EQ(checkAttendanceSetting(c.key, c.value, why), c.ok) << c.key << " " << c.value;
    }
}

// --- through a real server ----------------------------------------------------------------------

struct Setup : testing_support::SharedServer<Setup> {
    // A client context logged in as a demo user, the way the client's routines expect it.
    struct Client {
        // The context the client's routines use. Every line it prints lands in lines, so tests can
        // read messages with said() and all().
        core::ClientContext ctx;
        std::vector<std::pair<int, std::string>> lines;
        bool open(const std::string& user) {
            // The lambda captures this, so a Client must stay where it was built. client() keeps
            // it behind a unique_ptr for that reason. The output is set before login so messages
            // from the login are kept as well.
            ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
            // server.port and passwordOf come from the shared server base. A false result means
            // the login failed.
            return testing_support::LoginContext(ctx, server.port, user, passwordOf(user));
        }
        std::string all() const {
            std::string out;
            for (const auto& [l, t] : lines) out += t + "\n";
            return out;
        }
        bool said(const std::string& text) const {
            for (const auto& [l, t] : lines)
                if (t.find(text) != std::string::npos) return true;
            return false;
        }
    };
    // Returns nullptr when the login fails, which each test checks with ASSERT_TRUE before using
    // the context.
    static std::unique_ptr<Client> client(const std::string& user = "admin") {
        auto c = std::make_unique<Client>();
        if (!c->open(user)) return nullptr;
        return c;
    }
};

TEST_F(Setup, CalendarMonthWeekMarksAndDateTypesAreSavedAndReadBack) {
    auto c = client();
    ASSERT_TRUE(c);
    std::vector<core::DateType> types;
    ASSERT_TRUE(core::LoadDateTypes(c->ctx, types));
    // The eight types that come with the system, then the demo's company day off.
    ASSERT_EQ(types.size(), 9u);
    EXPECT_EQ(types[0].name, "工作日");
    EXPECT_EQ(types[8].name, "公司年会");
    EXPECT_EQ(types[8].kind, 1);

    // A user type, renamed and recoloured, used on the 3rd.
    const int32_t id = core::AddDateType(c->ctx);
    ASSERT_GT(id, 8);
    EXPECT_TRUE(core::RenameDateType(c->ctx, id, "盘点加班"));
    EXPECT_TRUE(core::RecolourDateType(c->ctx, id, 0x123456));
    EXPECT_FALSE(core::RenameDateType(c->ctx, types[0].id, "改名")); // a built-in type keeps its name
    types.clear();
    ASSERT_TRUE(core::LoadDateTypes(c->ctx, types));
    ASSERT_EQ(types.back().id, id);
    EXPECT_EQ(types.back().name, "盘点加班");
    EXPECT_EQ(types.back().colour, 0x123456u);

    core::CalendarGrid g;
    // Returns the grid index of the month's 1st day in the 42-cell grid. February 2031 fills 28
    // cells from there.
    const int first = core::BuildMonthGrid(2031, 2, g);
    for (int i = first; i < first + 28; ++i) g[i].type = (i % 7 == 0 || i % 7 == 6) ? 1 : 0;
    // The 3rd takes the user type, which is last in types. The 5th gets -1, meaning no type.
    g[first + 2].type = static_cast<int>(types.size()) - 1;
    g[first + 4].type = -1;
    // One flag per grid row, marking small weeks. Rows 0 and 2 are marked here.
    std::array<bool, 6> small{true, false, true, false, false, false};
    ASSERT_TRUE(core::SaveCalendarMonth(c->ctx, "2031", "02", g, types, small));
    EXPECT_TRUE(c->said("保存日历"));

    core::CalendarGrid back;
    // The same month must start at the same index, or the cell-by-cell comparison below would be
    // offset.
    ASSERT_EQ(core::BuildMonthGrid(2031, 2, back), first);
    std::vector<std::string> days;
    ASSERT_TRUE(core::LoadCalendarMonth(c->ctx, 2031, 2, days));
    EXPECT_EQ(days.size(), 28u);
    core::ApplyMonthTypes(back, first, days, types);
    // Days outside February are not saved, so on the way back they read as -1.
    for (int i = 0; i < 42; ++i) EXPECT_EQ(back[i].type, g[i].inMonth ? g[i].type : -1) << i;
    std::string dates;
    ASSERT_TRUE(core::LoadSmallWeeks(c->ctx, 2031, 2, dates));
    std::array<bool, 6> smallBack{};
    core::ApplySmallWeeks(back, dates, smallBack);
    EXPECT_EQ(smallBack, small);

    // Deleting the user type leaves exactly its day without type.
    ASSERT_TRUE(core::DeleteDateType(c->ctx, id));
    days.clear();
    ASSERT_TRUE(core::LoadCalendarMonth(c->ctx, 2031, 2, days));
    // days[2] is the 3rd, whose type was just deleted, so it comes back starting with a blank.
    // days[3] keeps the id of its own type.
    EXPECT_EQ(days[2][0], ' ');
    EXPECT_EQ(days[3], std::to_string(types[g[first + 3].type].id));
}

TEST_F(Setup, TheLegendHoldsAtMost23DateTypes) {
    auto c = client();
    ASSERT_TRUE(c);
    std::vector<core::DateType> types;
    ASSERT_TRUE(core::LoadDateTypes(c->ctx, types));
    std::vector<int32_t> added;
    // Adds types until there are 23, whatever the starting count. The next add must return -1 and
    // report the limit.
    for (size_t n = types.size(); n < 23; ++n) added.push_back(core::AddDateType(c->ctx));
    EXPECT_EQ(core::AddDateType(c->ctx), -1);
    EXPECT_TRUE(c->said("日期类型已达上限"));
    // Removes every type this test added, so the list is as the test found it.
    for (auto id : added) EXPECT_TRUE(core::DeleteDateType(c->ctx, id));
}

TEST_F(Setup, ShiftsSegmentsAndGroupsAreStoredAsTheFormSendsThem) {
    auto c = client();
    ASSERT_TRUE(c);
    const int day = core::AddShiftOrGroup(c->ctx, 1, "测试白班");
    ASSERT_GT(day, 0);
    EXPECT_EQ(core::AddShiftOrGroup(c->ctx, 1, "测试白班"), -2);
    const int night = core::AddShiftOrGroup(c->ctx, 1, "测试夜班");
    ASSERT_GT(night, 0);
    EXPECT_GE(core::SetShiftNight(c->ctx, night, true, "测试夜班"), 0);

    // Builds a segment through the client's own form check, with 30-minute windows on every side.
    // Only the times and the next-day box change between calls.
    auto segment = [&](const char* sh, const char* sm, const char* xh, const char* xm, bool nextDay) {
        core::SegmentForm f;
        f.sHour = sh, f.sMinute = sm, f.xHour = xh, f.xMinute = xm, f.xTomorrow = nextDay;
        f.sBefore = f.sAfter = f.xBefore = f.xAfter = "30";
        core::CheckMessage msg;
        return *core::CheckSegmentForm(f, false, std::nullopt, msg);
    };
    EXPECT_GE(core::AddSegment(c->ctx, day, segment("08", "00", "12", "00", false)), 0);
    EXPECT_GE(core::AddSegment(c->ctx, day, segment("13", "30", "17", "30", false)), 0);
    // The server keeps segments apart even when a client does not.
    EXPECT_EQ(core::AddSegment(c->ctx, day, segment("11", "00", "14", "00", false)), -1);
    EXPECT_GE(core::AddSegment(c->ctx, night, segment("22", "00", "06", "00", true)), 0);

    core::RowTable segs;
    // LoadSegments fills 20 columns, so the table needs all of them before loading.
    for (int i = 0; i < 20; ++i) segs.InsertColumn(i, "c");
    ASSERT_EQ(core::LoadSegments(c->ctx, day, segs), 1);
    ASSERT_EQ(segs.rowCount(), 2);
    EXPECT_EQ(segs.text(0, 0), "测试白班");
    // Column 5 is the start time and column 4 the length. 08:00 to 12:00 and 13:30 to 17:30 are
    // both 240 minutes.
    EXPECT_EQ(segs.text(1, 5), "13:30");
    EXPECT_EQ(segs.text(1, 4), "240");
    segs.DeleteAllRows();
    ASSERT_EQ(core::LoadSegments(c->ctx, night, segs), 1);
    ASSERT_EQ(segs.rowCount(), 1);
    // 22:00 to 06:00 the next day is 2 + 6 = 8 hours, which is 480 minutes. Column 12 shows 是 for
    // the night flag.
    EXPECT_EQ(segs.text(0, 4), "480");
    EXPECT_EQ(segs.text(0, 12), "是");

    // Changing the second day segment to end later goes through the assignment list.
    segs.DeleteAllRows();
    core::LoadSegments(c->ctx, day, segs);
    auto later = segment("13", "30", "18", "00", false);
    // itemData holds the segment's record id. Column 13 is the end time. Moving the end to 18:00
    // makes 13:30 to 18:00, which is 270 minutes.
    EXPECT_GE(core::ChangeSegment(c->ctx, segs.itemData(1), day, later), 0);
    segs.DeleteAllRows();
    core::LoadSegments(c->ctx, day, segs);
    EXPECT_EQ(segs.text(1, 13), "18:00");
    EXPECT_EQ(segs.text(1, 4), "270");

    const int group = core::AddShiftOrGroup(c->ctx, 2, "测试倒班组");
    // Group ids come back above 1000.
    ASSERT_GT(group, 1000);
    EXPECT_GE(core::AddGroupMember(c->ctx, group, day), 0);
    EXPECT_GE(core::AddGroupMember(c->ctx, group, night), 0);
    // Adding a shift to the same group twice is refused.
    EXPECT_LT(core::AddGroupMember(c->ctx, group, night), 0);
    core::RowTable members;
    members.InsertColumn(0, "g"), members.InsertColumn(1, "s");
    ASSERT_EQ(core::LoadGroupMembers(c->ctx, group, members), 1);
    EXPECT_EQ(members.rowCount(), 2);
    EXPECT_EQ(members.text(1, 1), "测试夜班");

    std::vector<core::PaletteEntry> palette = core::NewPalette();
    ASSERT_TRUE(core::LoadPalette(c->ctx, palette));
    bool hasGroup = false;
    // The palette lists groups as well as shifts.
    for (const auto& e : palette) hasGroup = hasGroup || (e.id == group && e.name == "测试倒班组");
    EXPECT_TRUE(hasGroup);

    // A clerk may look but not design shifts.
    auto clerk = client("clerk");
    ASSERT_TRUE(clerk);
    // A clerk's add is refused with a negative result.
    EXPECT_LT(core::AddShiftOrGroup(clerk->ctx, 1, "职员班次"), 0);
}

TEST_F(Setup, MonthSchedulesGoThroughTheBatchWriteAndComeBackAsSent) {
    auto c = client();
    ASSERT_TRUE(c);
    const int shift = core::AddShiftOrGroup(c->ctx, 1, "排班测试班");
    const int group = core::AddShiftOrGroup(c->ctx, 2, "排班测试组");
    ASSERT_GT(shift, 0);
    ASSERT_GT(group, 1000);
    std::vector<core::PaletteEntry> palette = core::NewPalette();
    ASSERT_TRUE(core::LoadPalette(c->ctx, palette));
    // Maps a shift or group id to its palette index, or returns -1 when the id is not there.
    auto entry = [&](int id) {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i].id == id) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GT(entry(shift), 0);
    ASSERT_GT(entry(group), 0);

    // April 2031 painted as a user would: the shift on working days, the group on Saturdays,
    // Sundays erased.
    core::ScheduleGrid g;
    core::BuildScheduleGrid(2031, 4, g);
    for (int i = 0; i < 42; ++i) {
        if (!g[i].inMonth) continue;
        // The Sunday column (index mod 7 == 0) gets the erasing entry 0, the Saturday column gets
        // the group, and other in-month cells get the shift.
        g[i].palette = i % 7 == 0 ? 0 : i % 7 == 6 ? entry(group) : entry(shift);
    }
    const net::ScheduleRecord sent = core::BuildScheduleRecord(g, palette, 2031, 4);
    // The record holds 31 day slots. A day the month lacks stays 0.
    EXPECT_EQ(sent.days[30], 0); // April has no 31st

    core::RowTable view; // the schedule view's list, with the view's columns
    std::vector<core::ColumnDef> columns;
    ASSERT_TRUE(core::FetchViewColumns(c->ctx, 9, columns));
    for (size_t i = 0; i < columns.size(); ++i) view.InsertColumn(static_cast<int>(i), "c");
    c->lines.clear();
    // Mode 1 adds one record per listed employee. The result is 1 as long as the exchange
    // completes, and the per-employee outcome comes back as counts in the printed message.
    ASSERT_EQ(core::SaveScheduleRecord(c->ctx, 1, "1,2,3", sent, &view), 1) << c->all();
    EXPECT_TRUE(c->said("预期添加:3 成功:3 失败:0"));
    ASSERT_EQ(view.rowCount(), 3); // each saved record's row came back for the list
    const int32_t rec = view.itemData(1);
    ASSERT_GT(rec, 0);
    EXPECT_EQ(view.text(1, 4), "2031");
    // Column 6 shows the 1st of the month by name, looked up from the id stored in the record.
    EXPECT_EQ(view.text(1, 6), "排班测试班"); // 1 April, a Tuesday: the shift's name, not its id

    net::ScheduleRecord back{};
    ASSERT_EQ(core::FetchScheduleRecord(c->ctx, rec, back), 1);
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof sent), 0);
    core::ScheduleGrid shown;
    core::BuildScheduleGrid(2031, 4, shown);
    core::ApplyScheduleRecord(shown, palette, back);
    // Erased days (palette 0) and days outside the month both read back as -1.
    for (int i = 0; i < 42; ++i) EXPECT_EQ(shown[i].palette, g[i].inMonth && g[i].palette > 0 ? g[i].palette : -1) << i;

    // A second schedule of the same month is refused per employee, the others still go in.
    c->lines.clear();
    // Employee 3 already has April, so only employee 4 is added. The refusal names the existing
    // schedule.
    ASSERT_EQ(core::SaveScheduleRecord(c->ctx, 1, "3,4", sent, nullptr), 1);
    EXPECT_TRUE(c->said("预期添加:2 成功:1 失败:1"));
    EXPECT_TRUE(c->said("已有排班"));

    // Modify keeps the record's month and takes the new days.
    net::ScheduleRecord changed = sent;
    // The record's days hold shift and group ids, not palette indices.
    changed.days[0] = group;
    c->lines.clear();
    // Mode 3 modifies the record whose id is given, instead of adding for employees.
    ASSERT_EQ(core::SaveScheduleRecord(c->ctx, 3, std::to_string(rec), changed, &view), 1);
    EXPECT_TRUE(c->said("预期修改:1 成功:1 失败:0"));
    ASSERT_EQ(core::FetchScheduleRecord(c->ctx, rec, back), 1);
    EXPECT_EQ(std::memcmp(&back, &changed, sizeof changed), 0);

    struct Refused {
        const char* what;
        int mode;
        net::ScheduleRecord record;
        const char* text;
    };
    net::ScheduleRecord otherMonth = changed, day31 = sent, unknown = sent;
    otherMonth.month = 5;
    // June has 30 days, so a shift in slot 30 must be refused.
    day31.month = 6, day31.days[30] = shift; // June has 30 days
    unknown.days[0] = 999;
    unknown.month = 7;
    const Refused refused[] = {
        {"month of a record", 3, otherMonth, "月份不能修改"},
        {"day the month lacks", 1, day31, "6月没有31日"},
        {"shift that does not exist", 1, unknown, "班次或班组不存在"},
    };
    for (const auto& r : refused) {
        c->lines.clear();
        // Mode 3 cases target the existing record, and add cases target employee 5. In each case
        // the call returns 1 with zero successes.
        ASSERT_EQ(core::SaveScheduleRecord(c->ctx, r.mode, r.mode == 3 ? std::to_string(rec) : "5", r.record, nullptr), 1)
            << r.what;
        EXPECT_TRUE(c->said(r.text)) << r.what;
        EXPECT_TRUE(c->said("成功:0 失败:1")) << r.what;
    }
    // None of the refused saves touched the record.
    ASSERT_EQ(core::FetchScheduleRecord(c->ctx, rec, back), 1);
    EXPECT_EQ(std::memcmp(&back, &changed, sizeof changed), 0);
    // An id with no record returns 0, not 1.
    EXPECT_EQ(core::FetchScheduleRecord(c->ctx, 99999999, back), 0);

    // A shift that a schedule names stays; the stream is still in step afterwards.
    EXPECT_LT(core::DeleteShiftObject(c->ctx, 1, shift, 0), 0);
    EXPECT_EQ(core::FetchScheduleRecord(c->ctx, rec, back), 1);
}

TEST_F(Setup, DefaultSchedulesAndRestRulesFollowTheChosenEmployees) {
    auto c = client();
    ASSERT_TRUE(c);
    EXPECT_GE(core::SaveDefaultSchedule(c->ctx, 2, "1,2"), 0);
    core::RowTable defaults;
    for (int i = 0; i < 6; ++i) defaults.InsertColumn(i, "c");
    ASSERT_EQ(core::LoadDefaultList(c->ctx, 0x0D, "1,2", defaults), 1);
    ASSERT_EQ(defaults.rowCount(), 2);
    EXPECT_EQ(defaults.text(0, 5), "夜班");
    EXPECT_LT(core::SaveDefaultSchedule(c->ctx, 999, "1"), 0); // no such shift

    // Flags 0 and 6 come back as 是 in the Sunday and Saturday columns. The true argument marks big
    // and small weeks apart (column 5).
    std::array<bool, 7> days{true, false, false, false, false, false, true};
    EXPECT_GE(core::SaveWeeklyRest(c->ctx, "3", core::WeeklyRestText(days, true, 0)), 0);
    EXPECT_GE(core::SaveMonthRestDays(c->ctx, "3", "05,20", 0), 0);
    EXPECT_GE(core::SaveLastDaysRest(c->ctx, "3", 2, 0), 0);
    core::RowTable list;
    for (int i = 0; i < 16; ++i) list.InsertColumn(i, "c");
    ASSERT_EQ(core::LoadRestList(c->ctx, "3", list), 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.text(0, 5), "是");  // big and small weeks apart
    EXPECT_EQ(list.text(0, 6), "否");  // Monday
    EXPECT_EQ(list.text(0, 11), "是"); // Saturday
    EXPECT_EQ(list.text(0, 12), "是"); // Sunday
    EXPECT_EQ(list.text(0, 13), "2");
    EXPECT_EQ(list.text(0, 14), "05,20");
    EXPECT_EQ(list.text(0, 15), "否");
    // The monthly days are checked again on the server.
    EXPECT_LT(core::SaveMonthRestDays(c->ctx, "3", "05,05", 1), 0);
    // Clearing empties the monthly day list in column 14.
    EXPECT_GE(core::ClearRest(c->ctx, "3"), 0);
    list.DeleteAllRows();
    core::LoadRestList(c->ctx, "3", list);
    EXPECT_EQ(list.text(0, 14), "");
    // The next request still finds the stream in step after the two-packet saves.
    EXPECT_GE(core::SaveDefaultSchedule(c->ctx, 1, "3"), 0);
}

TEST_F(Setup, HrParametersAreSavedReadBackAndSetTheAuditSteps) {
    auto c = client();
    ASSERT_TRUE(c);
    core::HrValues v;
    ASSERT_TRUE(core::LoadHrParameters(c->ctx, v));
    EXPECT_EQ(v[0], "DZ");
    EXPECT_EQ(v[34], "00 00:00 00:00");
    // Parameter 5 set to 3 gives three audit steps, which FetchAuditState reports below.
    v[4] = "3";  // leave forms: three audit steps
    v[12] = "7.5";
    v[35] = core::FormatPeriod({true, true, "8", "30", "17", "0"});
    ASSERT_TRUE(core::SaveHrParameters(c->ctx, v));
    core::HrValues back;
    ASSERT_TRUE(core::LoadHrParameters(c->ctx, back));
    // Every one of the 37 values must come back exactly as saved, including the decimal and the
    // period text.
    EXPECT_EQ(back, v);
    core::AuditState state;
    ASSERT_TRUE(core::FetchAuditState(c->ctx, 31, 1, state));
    EXPECT_EQ(state.steps, 3);

    // Parameter 3 at 9 is outside its range, as 7 was in the grammar test. The failed save must
    // leave the stored value as it was.
    v[2] = "9"; // out of range: refused at error level, nothing changes
    EXPECT_FALSE(core::SaveHrParameters(c->ctx, v));
    back = {};
    ASSERT_TRUE(core::LoadHrParameters(c->ctx, back));
    EXPECT_NE(back[2], "9");

    auto clerk = client("clerk");
    ASSERT_TRUE(clerk);
    // A clerk can neither load nor save these parameters.
    EXPECT_FALSE(core::LoadHrParameters(clerk->ctx, back));
    EXPECT_FALSE(core::SaveHrParameters(clerk->ctx, v));
    // The stream stays in step after a refused save with its block.
    EXPECT_FALSE(core::LoadHrParameters(clerk->ctx, back));
    EXPECT_TRUE(clerk->said("需要超级管理员权限"));
}

TEST_F(Setup, ExtendedParametersAreCheckedAgainAndStored) {
    auto c = client();
    ASSERT_TRUE(c);
    core::RowTable list;
    for (int i = 0; i < 6; ++i) list.InsertColumn(i, "c");
    // Column 2 is the value type, column 3 the value, and column 4 a 是/否 flag.
    ASSERT_EQ(core::LoadExtParameters(c->ctx, list), 1);
    ASSERT_GT(list.rowCount(), 3);
    int dateRow = -1;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.text(r, 2) == "日期") dateRow = r;
    ASSERT_GE(dateRow, 0);
    const int32_t id = list.itemData(dateRow);
    // Mode 6 sets the value and the server checks it again, refusing a one-digit month. Mode 7
    // with 0 turns column 4 to 否.
    EXPECT_LT(core::SetExtParameter(c->ctx, 6, id, "2020-9-01"), 0);
    EXPECT_GE(core::SetExtParameter(c->ctx, 6, id, "2026-01-01"), 0);
    EXPECT_GE(core::SetExtParameter(c->ctx, 7, id, "0"), 0);
    list.DeleteAllRows();
    core::LoadExtParameters(c->ctx, list);
    EXPECT_EQ(list.text(dateRow, 3), "2026-01-01");
    EXPECT_EQ(list.text(dateRow, 4), "否");
}

} // namespace
