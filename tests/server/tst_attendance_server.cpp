// The absence and trip records, the punches and the computation through a real server, driven
// by the client's own request routines.
#include <gtest/gtest.h>


#include <chrono>
#include <cstring>
#include <thread>

#include "support/server_db.h"
#include "client/core/attendance_forms.h"
#include "client/core/calendar.h"
#include "support/context_login.h"
#include "client/core/context.h"
#include "client_session.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace {

struct Attendance : testing_support::SharedServer<Attendance> {
    core::ClientContext ctx;
    std::vector<std::pair<int, std::string>> lines;

    void SetUp() override {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        ASSERT_TRUE(net::ConnectServer(ctx.conn, "127.0.0.1", std::to_string(server.port)));
        net::NetPacket greet, login(0x01, 0x01);
        ASSERT_TRUE(net::RecvPacket(ctx.conn, greet));
        login.setText1("admin");
        login.setText2(server.adminPassword);
        ASSERT_GT(net::SendCommand(ctx.conn, login, "", false), 0);
        ctx.level = 2;
    }

    // Reads the test server's database directly, as a second opinion on what the requests did.
    std::vector<std::vector<std::string>> query(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        auto db = testing_support::openServerDb(server);
        auto st = db->prepare(sql);
        while (st->step()) {
            std::vector<std::string> r;
            for (int i = 0; i < st->columns(); ++i) r.push_back(st->text(i));
            rows.push_back(r);
        }
        return rows;
    }
    std::string one(const std::string& sql) {
        auto r = query(sql);
        return r.empty() || r[0].empty() ? std::string() : r[0][0];
    }
    bool hasLine(const std::string& part) const {
        for (auto& l : lines)
            if (l.second.find(part) != std::string::npos) return true;
        return false;
    }
};

int64_t secsOf(const char* text) { return core::ParseDateTime(text); }

} // namespace

TEST_F(Attendance, AbsenceSavedFetchedAndRefusedWhenItOverlaps) {
    const std::string emps = one("SELECT group_concat(EmpId) FROM (SELECT EmpId FROM employees WHERE LeaveDate IS NULL "
                                 "ORDER BY EmpId DESC LIMIT 2)");
    const std::string type = one("SELECT Vc_Id FROM view_codes WHERE Vc_Kind='Afl_Type' ORDER BY Vc_Order LIMIT 1");
    core::AbsenceInput in;
    in.viewType = 31;
    in.title = "请假单";
    in.keyText = emps;
    in.typeChosen = true;
    in.type = std::stoi(type);
    in.start = secsOf("2030-03-04 08:00:00");
    in.end = secsOf("2030-03-04 12:00:00");
    int days, minutes;
    core::AbsenceDuration(in.start, in.end, days, minutes);
    in.daysText = std::to_string(days), in.minutesText = std::to_string(minutes);
    in.remark = "看病";
    net::AbsenceRecord rec;
    ASSERT_TRUE(core::BuildAbsence(ctx, in, rec));
    core::BatchResult r = core::SaveAbsence(ctx, in, rec, 1, nullptr);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.expected, 2);
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_TRUE(hasLine("==========预期添加:2 成功:2 失败:0=========="));

    const std::string id = one("SELECT MAX(Afl_Id) FROM ask_for_leave");
    net::AbsenceRecord back;
    ASSERT_TRUE(core::FetchAbsence(ctx, 31, std::stoi(id), back));
    EXPECT_EQ(back.type, in.type);
    EXPECT_EQ(back.minutes, 240);
    EXPECT_STREQ(back.begin, "2030-03-04 8:0:00");
    EXPECT_STREQ(back.end, "2030-03-04 12:0:00");
    EXPECT_EQ(net::fieldText(back.remark, sizeof back.remark), "看病");

    // The same morning again overlaps, for both employees, and saves nothing.
    lines.clear();
    r = core::SaveAbsence(ctx, in, rec, 1, nullptr);
    EXPECT_EQ(r.succeeded, 0);
    EXPECT_TRUE(hasLine("==========预期添加:2 成功:0 失败:2=========="));
    EXPECT_EQ(one("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Begin='2030-03-04 08:00:00'"), "2");

    // A shift that is not a member of the group named is refused before anything is saved.
    in.shifts = {{1001, "4"}};
    in.start = secsOf("2030-03-05 08:00:00"), in.end = secsOf("2030-03-05 12:00:00");
    ASSERT_TRUE(core::BuildAbsence(ctx, in, rec));
    lines.clear();
    r = core::SaveAbsence(ctx, in, rec, 1, nullptr);
    EXPECT_EQ(r.succeeded, 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM ask_for_leave WHERE Afl_Begin LIKE '2030-03-05%'"), "0");
}

TEST_F(Attendance, ShiftGroupsOfChosenEmployees) {
    const std::string worker = one("SELECT EmpId FROM employees WHERE DefaultScheduleId=1001 LIMIT 1");
    ASSERT_FALSE(worker.empty());
    std::vector<core::GroupRow> groups;
    ASSERT_TRUE(core::LoadShiftGroups(ctx, 31, 1, worker, groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].groupId, 1001);
    EXPECT_EQ(groups[0].group, "生产三班倒");
    std::vector<core::MemberRow> members;
    ASSERT_TRUE(core::LoadGroupMembers(ctx, 1001, members));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1].shift, "夜班");
    EXPECT_EQ(members[1].begin, "22:00");
    EXPECT_EQ(members[1].night, "是");
}

TEST_F(Attendance, TripAndReportRoundTrip) {
    const std::string ids = one("SELECT group_concat(EmpId) FROM (SELECT EmpId FROM employees ORDER BY EmpId LIMIT 3)");
    core::TripInput in;
    in.travellerIds = ids;
    in.travellerNames = "甲,乙,丙";
    in.travellers = "3", in.days = "2", in.minutes = "0", in.advance = "1500";
    in.contact = "王经理", in.phone = "13800138000", in.from = "广州", in.to = "上海", in.task = "参展";
    in.start = secsOf("2030-04-01 08:00:00"), in.end = secsOf("2030-04-03 08:00:00");
    net::TripRecord rec;
    ASSERT_TRUE(core::BuildTrip(ctx, in, rec));
    int32_t trip = core::SaveTrip(ctx, -1, ids, rec);
    ASSERT_GT(trip, 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM evection_members WHERE Eve_Id=" + std::to_string(trip)), "3");
    net::TripRecord back;
    ASSERT_TRUE(core::FetchTrip(ctx, trip, back));
    EXPECT_STREQ(back.begin, "2030-04-01 08:00:00");
    EXPECT_EQ(back.advance, 1500);
    EXPECT_EQ(net::fieldText(back.to, sizeof back.to), "上海");

    std::string route, total = "0";
    ASSERT_TRUE(core::AddRouteLeg(ctx, {"广州", "上海", "高铁", "800", "二等座"}, route, total));
    core::TripReportInput rep;
    rep.total = total;
    rep.appraiseChosen = true;
    rep.appraise = std::stoi(one("SELECT i.Dit_Id FROM dict_items i JOIN dict_index x ON x.Dic_Id=i.Dic_Id WHERE "
                                 "x.Dic_Key='Eve_AppraiseA' LIMIT 1"));
    rep.route = route, rep.completion = "完成";
    net::TripReportRecord r;
    ASSERT_TRUE(core::BuildTripReport(ctx, trip, rep, r));
    EXPECT_TRUE(core::SaveTripReport(ctx, trip, r));
    net::TripReportRecord rb;
    ASSERT_TRUE(core::FetchTripReport(ctx, trip, rb));
    EXPECT_EQ(rb.totalCost, 800);
    EXPECT_EQ(net::fieldText(rb.route, sizeof rb.route), "广州->上海(800元 二等座);");
}

// Compute one day for one employee, read the daily row, add a supplementary punch where the
// afternoon's punch is missing, recompute: the day is whole again and the punch is marked.
TEST_F(Attendance, ComputeThenSupplementaryPunchAndRecompute) {
    // An office employee on a plain working day of the demo months, made to forget a punch.
    auto row = query("SELECT a.EmpId, a.Att_Date FROM attendance a JOIN employees e ON e.EmpId=a.EmpId WHERE "
                     "e.DefaultScheduleId=4 AND a.Att_Shift='行政班' AND a.Att_Remark IS NULL ORDER BY a.Att_Date "
                     "LIMIT 1");
    ASSERT_EQ(row.size(), 1u);
    const std::string emp = row[0][0], day = row[0][1];
    // Deleting the afternoon punches needs the supplementary ones only: remove the real one directly.
    testing_support::openServerDb(server)->run("DELETE FROM card_data WHERE EmpId=? AND Card_Time > ? AND Card_Time < ?",
                                                static_cast<int64_t>(std::stoll(emp)), day + " 17:00", day + " 23:59");

    // The computation runs on the server's own thread: a request right after the last one may
    // find it still winding up ("在忙"), and the row changes only when it is done.
    auto computeUntil = [&](const std::string& sql, auto done) -> std::string {
        core::AttendanceRequest r;
        r.keyText = emp;
        r.from = r.to = secsOf((day + " 00:00:00").c_str());
        bool started = false;
        for (int i = 0; i < 200 && !started; ++i) {
            lines.clear();
            started = core::DailyCompute(ctx, r);
            if (!started && !hasLine("在忙")) return std::string("refused: ") + (lines.empty() ? "" : lines.back().second);
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!started) return std::string("still busy");
        EXPECT_TRUE(hasLine("计算指令已发出"));
        std::string result;
        for (int i = 0; i < 400; ++i) {
            result = one(sql);
            if (done(result)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return result;
    };
    const std::string where = " FROM attendance WHERE EmpId=" + emp + " AND Att_Date='" + day + "'";
    EXPECT_EQ(computeUntil("SELECT Att_Absent || ' ' || Att_Remark" + where,
                           [](const std::string& t) { return t.rfind("270 ", 0) == 0; }),
              "270 缺卡");

    lines.clear();
    ASSERT_TRUE(core::PatchAtTime(ctx, emp, secsOf((day + " 17:30:00").c_str())));
    EXPECT_TRUE(hasLine("计划补卡量:1  成功:1  失败:0"));

    EXPECT_EQ(computeUntil("SELECT Att_Absent || ' ' || Att_Out" + where,
                           [](const std::string& t) { return t.rfind("0 ", 0) == 0; }),
              "0 17:30(补)");

    // The day's punches in the output pane: one line, the supplementary one marked.
    lines.clear();
    core::ShowPunches(ctx, std::stoi(one("SELECT Att_Id FROM attendance WHERE EmpId=" + emp + " AND Att_Date='" + day + "'")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, net::MsgInfo);
    EXPECT_EQ(lines[0].second.substr(0, 14), day + ":   ");
    EXPECT_NE(lines[0].second.find("17:30(补卡)"), std::string::npos);

    // Deleting the supplementary punches of the day takes exactly that one.
    lines.clear();
    core::AttendanceRequest d;
    d.keyText = emp;
    d.from = secsOf((day + " 00:00:00").c_str());
    d.to = secsOf((day + " 23:59:59").c_str());
    ASSERT_TRUE(core::DeletePatches(ctx, d));
    EXPECT_TRUE(hasLine("参与人数:1  删除量:1"));
}

TEST_F(Attendance, DemoDaysWithEveryPunchAreNotAbsent) {
    // The office shift pays no late leaving: a demo employee who stays on must still have
    // punched inside the end window, or a full day of punches would read as a forgotten one.
    EXPECT_EQ(one("SELECT COUNT(*) FROM attendance a WHERE a.Att_Shift='行政班' AND a.Att_Absent>0 AND "
                  "a.Att_Leave=0 AND a.Att_TripHours=0 AND (SELECT COUNT(*) FROM card_data c WHERE "
                  "c.EmpId=a.EmpId AND substr(c.Card_Time, 1, 10)=a.Att_Date) >= 4"),
              "0");
    EXPECT_NE(one("SELECT COUNT(*) FROM attendance WHERE Att_Overtime>0"), "0");
}

TEST_F(Attendance, MonthlyStatisticsAggregateTheDays) {
    auto m = query("SELECT substr(MIN(Att_Date), 1, 7) FROM attendance");
    ASSERT_FALSE(m.empty());
    const std::string month = m[0][0];
    lines.clear();
    ASSERT_TRUE(core::MonthlyStatistics(ctx, month.substr(0, 4), month.substr(5, 2)));
    EXPECT_TRUE(hasLine("月考勤统计 完成"));
    auto emp = one("SELECT EmpId FROM attendance_month WHERE Atm_Month='" + month + "' ORDER BY EmpId LIMIT 1");
    EXPECT_EQ(one("SELECT Atm_Late FROM attendance_month WHERE EmpId=" + emp + " AND Atm_Month='" + month + "'"),
              one("SELECT SUM(Att_Late) FROM attendance WHERE EmpId=" + emp + " AND Att_Date LIKE '" + month + "%'"));
    lines.clear();
    EXPECT_FALSE(core::MonthlyStatistics(ctx, "2030", "13"));
    EXPECT_TRUE(hasLine("月考勤统计 月份无效"));
}

// Rights the clerk's test needs, set in the server's database as the rights dialog would.
namespace {
void grant(Attendance& t, int grp, int fn, int value) {
    auto db = testing_support::openServerDb(Attendance::server);
    db->run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT id, ?, ?, ? FROM users WHERE name='clerk' "
            "ON CONFLICT(user_id, grp, fn) DO UPDATE SET value=excluded.value",
            grp, fn, value);
    (void)t;
}
} // namespace

// A user who manages some departments restates the months of their staff only.
TEST_F(Attendance, MonthlyStatisticsOfAClerkStayInsideTheClerksDepartments) {
    const std::string month = one("SELECT MIN(Atm_Month) FROM attendance_month");
    ASSERT_FALSE(month.empty());
    {
        auto db = testing_support::openServerDb(server);
        db->run("UPDATE attendance_month SET Atm_Late=-7 WHERE Atm_Month=?", month);
    }
    grant(*this, 50, 5, 1);
    core::ClientContext clerk;
    clerk.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
    ASSERT_TRUE(testing_support::LoginContext(clerk, server.port, "clerk", server.clerkPassword));
    ASSERT_TRUE(core::MonthlyStatistics(clerk, month.substr(0, 4), month.substr(5, 2)));
    const std::string mine = "EmpId IN (SELECT e.EmpId FROM employees e JOIN user_departments u ON u.Dep_Id=e.Dep_Id "
                             "JOIN users s ON s.id=u.user_id WHERE s.name='clerk')";
    EXPECT_NE(one("SELECT COUNT(*) FROM attendance_month WHERE Atm_Month='" + month + "' AND Atm_Late<>-7 AND " + mine), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM attendance_month WHERE Atm_Month='" + month + "' AND Atm_Late<>-7 AND NOT " + mine),
              "0");
    EXPECT_NE(one("SELECT COUNT(*) FROM attendance_month WHERE Atm_Month='" + month + "' AND Atm_Late=-7"), "0");
}

// Opening the calendar does not let a user change it; adding a date type asks its kind, a
// rest day when none is given.
TEST_F(Attendance, CalendarNeedsTheChangeRightToSaveAndNewTypesHaveAKind) {
    grant(*this, 3, 4, 1);
    grant(*this, 3, 3, 0);
    core::ClientContext clerk;
    clerk.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
    ASSERT_TRUE(testing_support::LoginContext(clerk, server.port, "clerk", server.clerkPassword));
    core::CalendarGrid g;
    core::BuildMonthGrid(2031, 3, g);
    std::vector<core::DateType> types;
    ASSERT_TRUE(core::LoadDateTypes(clerk, types));
    std::array<bool, 6> small{};
    EXPECT_FALSE(core::SaveCalendarMonth(clerk, "2031", "03", g, types, small));
    lines.clear();
    net::NetPacket weeks(0x0A, 0x0D);
    std::string body = std::string("20310301") + '\0' + "1" + '\0' + '\0';
    std::memcpy(weeks.payload, body.data(), body.size());
    EXPECT_LT(net::SendCommand(clerk.conn, weeks, "保存大小周信息 ", false), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM calendar_weeks WHERE Cw_Saturday='2031-03-01'"), "0");

    const int32_t rest = core::AddDateType(ctx);
    const int32_t work = core::AddDateType(ctx, 0);
    ASSERT_GT(rest, 8);
    ASSERT_GT(work, rest);
    types.clear();
    ASSERT_TRUE(core::LoadDateTypes(ctx, types));
    std::map<int32_t, int> kinds;
    for (const auto& t : types) kinds[t.id] = t.kind;
    EXPECT_EQ(kinds[rest], 1);
    EXPECT_EQ(kinds[work], 0);
    EXPECT_EQ(kinds[3], 2); // the public holiday that comes with the system
    EXPECT_TRUE(core::DeleteDateType(ctx, rest));
    EXPECT_TRUE(core::DeleteDateType(ctx, work));
}
