// The absence, trip and attendance page rules: what they compute, send and show.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/attendance_forms.h"
#include "client/core/context.h"
#include "client/core/field_check.h"
#include "net/gbk.h"
#include "support/peer.h"

namespace {

// Turns a "YYYY-MM-DD hh:mm:ss" text into the integer time that the form rules take.
int64_t at(const char* text) { return core::ParseDateTime(text); }

// The fixture sends the context's output into lines and attaches a ScriptedPeer to the context's
// connection. A test queues the replies first, then calls the rule, then reads back what was sent.
struct Forms : ::testing::Test {
    core::ClientContext ctx;
    testing_support::ScriptedPeer peer;
    std::vector<std::pair<int, std::string>> lines;
    void SetUp() override {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        peer.attach(ctx.conn);
        ctx.level = 2;
    }
    // Reads one packet's worth of bytes from the peer and copies at most sizeof(NetPacket) of
    // them; if fewer arrive, the rest of the packet keeps its default values.
    net::NetPacket sent() {
        net::NetPacket p;
        std::string b = peer.read(sizeof p);
        std::memcpy(&p, b.data(), std::min(b.size(), sizeof p));
        return p;
    }
    // Queues a reply with the given status, and with the text as payload only when it is not
    // empty.
    void reply(int32_t status, const std::string& text = {}) {
        net::NetPacket p;
        p.status = status;
        if (!text.empty()) p.setPayloadText(text);
        peer.send(testing_support::packetBytes(p));
    }
    // The newest message text, or empty when nothing was emitted.
    std::string last() const { return lines.empty() ? std::string() : lines.back().second; }
};

} // namespace

// AbsenceDuration splits end minus start into whole days and the minutes left over, and drops the
// seconds. Day one 08:00 to day two 09:30 gives 1 day and 90 minutes. An end 59 seconds later
// gives 0 and 0, and an end one hour earlier gives 0 and -60.
TEST(AttendanceFormRules, DurationAndTimeTexts) {
    struct Case {
        const char *start, *end;
        int days, minutes;
    };
    const Case cases[] = {
        {"2024-05-01 08:00:00", "2024-05-02 09:30:00", 1, 90},
        {"2024-05-01 08:00:00", "2024-05-01 08:00:59", 0, 0},
        {"2024-05-01 08:00:00", "2024-05-01 07:00:00", 0, -60},
        {"2024-05-01 00:00:00", "2024-05-04 00:00:00", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + std::string(" -> ") + c.end);
        // Both outputs start at -9, so an output the call fails to set would show.
        int d = -9, m = -9;
        core::AbsenceDuration(at(c.start), at(c.end), d, m);
        EXPECT_EQ(d, c.days);
        EXPECT_EQ(m, c.minutes);
    }
    // AbsenceTimeText writes hour and minute without leading zeros (8:0), while TripTimeText keeps
    // two digits. ShiftPairsText joins the id:shift pairs with commas, and gives an empty text for
    // no pairs.
    EXPECT_EQ(core::AbsenceTimeText(at("2024-05-01 08:00:00")), "2024-05-01 8:0:00");
    EXPECT_EQ(core::AbsenceTimeText(at("2024-05-01 18:05:00")), "2024-05-01 18:5:00");
    EXPECT_EQ(core::TripTimeText(at("2024-05-01 08:05:00")), "2024-05-01 08:05:00");
    EXPECT_EQ(core::ShiftPairsText({{1, "5"}, {2, "7"}}), "1:5,2:7");
    EXPECT_EQ(core::ShiftPairsText({}), "");
}

// BuildAbsence checks in a fixed order and stops at the first failure, leaving one message each
// time. The order is: the employee key, then a duration above zero, then the type, then a shift id
// on every shift. It fills the record only after all of these pass.
TEST_F(Forms, AbsenceChecksInOrderAndTheBatchText) {
    core::AbsenceInput in;
    in.title = "请假单";
    in.keyText = "";
    in.daysText = "0", in.minutesText = "0";
    net::AbsenceRecord r;
    EXPECT_FALSE(core::BuildAbsence(ctx, in, r));
    EXPECT_EQ(last(), "员工:必填项");
    in.keyText = "3,4";
    EXPECT_FALSE(core::BuildAbsence(ctx, in, r));
    EXPECT_EQ(last(), "请假单 时长不能<=0");
    in.daysText = "0", in.minutesText = "-60";
    EXPECT_FALSE(core::BuildAbsence(ctx, in, r));
    EXPECT_EQ(last(), "请假单 时长不能<=0");
    in.minutesText = "90";
    EXPECT_FALSE(core::BuildAbsence(ctx, in, r));
    // The missing type is reported at the error level.
    EXPECT_EQ(lines.back().first, net::MsgError);
    EXPECT_EQ(last(), "请假单 类型为必选项");
    in.typeChosen = true, in.type = 7;
    in.shifts = {{1, "5"}, {2, ""}};
    EXPECT_FALSE(core::BuildAbsence(ctx, in, r));
    EXPECT_EQ(last(), "请假单 具体班次必填");
    in.shifts[1].shiftId = "7";
    in.remark = std::string(130, 'x') + "汉字";
    in.start = at("2024-05-01 08:00:00"), in.end = at("2024-05-02 09:30:00");
    ASSERT_TRUE(core::BuildAbsence(ctx, in, r));
    EXPECT_EQ(r.type, 7);
    EXPECT_EQ(r.minutes, 90);
    // begin holds the unpadded absence time format.
    EXPECT_STREQ(r.begin, "2024-05-01 8:0:00");

    // Two employees: the key text, a line feed and the shift pairs; two replies expected.
    reply(11, "ok");
    reply(-2, "重叠");
    // The payload is the key text, a line feed and the shift pairs, and the raw record bytes
    // follow the packet. One reply is read for each of the two ids in "3,4": the 11 counts as a
    // success and the -2 as a failure, and the tally line reports both.
    core::BatchResult b = core::SaveAbsence(ctx, in, r, 1, nullptr);
    net::NetPacket p = sent();
    EXPECT_EQ(p.requestClass, 0x30);
    EXPECT_EQ(p.operation, 1);
    EXPECT_EQ(p.selector, 31);
    EXPECT_EQ(p.payloadStr(), "3,4\n1:5,2:7");
    std::string block = peer.read(sizeof(net::AbsenceRecord));
    EXPECT_EQ(std::memcmp(block.data(), &r, sizeof r), 0);
    EXPECT_EQ(b.expected, 2);
    EXPECT_EQ(b.succeeded, 1);
    EXPECT_EQ(last(), "==========预期添加:2 成功:1 失败:1==========");
}

// BuildTrip refuses a zero duration, traveller ids over the limit and an empty contact, each with
// its own message.
TEST_F(Forms, TripLimitsAndRoute) {
    core::TripInput in;
    in.travellerNames = "张三", in.from = "广州", in.to = "上海", in.contact = "王", in.phone = "1", in.task = "t";
    in.days = "0", in.minutes = "0";
    net::TripRecord r;
    EXPECT_FALSE(core::BuildTrip(ctx, in, r));
    EXPECT_EQ(last(), "时长不能为0");
    in.days = "1";
    // 197 bytes of traveller ids is the most accepted; 198 is refused.
    in.travellerIds = std::string(197, '1');
    EXPECT_TRUE(core::BuildTrip(ctx, in, r));
    in.travellerIds = std::string(198, '1');
    EXPECT_FALSE(core::BuildTrip(ctx, in, r));
    EXPECT_EQ(last(), "出差人员超越上限");
    in.contact.clear();
    EXPECT_FALSE(core::BuildTrip(ctx, in, r));
    EXPECT_EQ(last(), "联系人:必填项");

    // The traveller ids in the payload, length three more than the text, then the record.
    in.contact = "王";
    // The ids are kept apart from the record and sent as the packet payload.
    in.travellerIds = "5,6";
    ASSERT_TRUE(core::BuildTrip(ctx, in, r));
    reply(42, "成功");
    // With -1 as the reference, SaveTrip sends operation 1 and returns the server status, here 42.
    // That value is later passed to BuildTripReport, where -1 means that no trip has been saved.
    EXPECT_EQ(core::SaveTrip(ctx, -1, in.travellerIds, r), 42);
    net::NetPacket p = sent();
    EXPECT_EQ(p.operation, 0x01);
    // The length is the id text plus three: 3+3 = 6 for "5,6".
    EXPECT_EQ(p.length, 6u);
    EXPECT_STREQ(p.payload, "5,6");
    EXPECT_EQ(peer.read(sizeof r).size(), sizeof r);
    EXPECT_EQ(lines.back(), std::make_pair(int(net::MsgSuccess), std::string("添加出差记录 成功")));

    // A leg needs its first three fields, and an empty second field is refused. An empty fare is
    // written as 0元 and adds nothing, while the 60 raises total from 100 to 160.
    std::string route, total = "100";
    EXPECT_FALSE(core::AddRouteLeg(ctx, {"广州", "", "高铁", "", ""}, route, total));
    EXPECT_EQ(last(), "带*号必填");
    ASSERT_TRUE(core::AddRouteLeg(ctx, {"广州", "上海", "高铁", "", "票"}, route, total));
    ASSERT_TRUE(core::AddRouteLeg(ctx, {"上海", "杭州", "大巴", "60", ""}, route, total));
    EXPECT_EQ(route, "广州->上海(0元 票); 上海->杭州(60元 );");
    EXPECT_EQ(total, "160");

    // BuildTripReport first needs a saved trip (a reference other than -1), then a chosen
    // evaluation of the other company; an empty input stops at that second check.
    core::TripReportInput rep;
    net::TripReportRecord rr;
    EXPECT_FALSE(core::BuildTripReport(ctx, -1, rep, rr));
    EXPECT_EQ(last(), "请先保存出差申请");
    EXPECT_FALSE(core::BuildTripReport(ctx, 42, rep, rr));
    EXPECT_EQ(last(), "对方公司评价必选项");
}

// PunchLines groups NUL-ended punch texts by date, giving one line per day. On that line each time
// is cut to hh:mm and keeps any suffix, and the entries are padded with spaces.
TEST(AttendanceFormRules, PunchLinesOnePerDay) {
    std::string data;
    for (const char* t : {"2024-05-01 07:55:10", "2024-05-01 17:30:00(补卡)", "2024-05-02 08:01:00"})
        data += net::toGbk(t) + '\0';
    auto lines = core::PunchLines(data.data(), data.size());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2024-05-01:   07:55     17:30(补卡) ");
    EXPECT_EQ(lines[1], "2024-05-02:   08:01     ");
    // No bytes give no lines.
    EXPECT_TRUE(core::PunchLines("", 0).empty());

    // The day's reasons follow its punches and stand on their own line under them.
    data.clear();
    for (const char* t : {"2024-05-01 08:12:00", "2024-05-01 17:02:00", "计算说明: 班1 上班 08:12 迟到 12 分钟"})
        data += net::toGbk(t) + '\0';
    lines = core::PunchLines(data.data(), data.size());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2024-05-01:   08:12     17:02     ");
    EXPECT_EQ(lines[1], "计算说明: 班1 上班 08:12 迟到 12 分钟");
}

// The span is checked before the employees, so 33 days are refused even with a key text present;
// only within 32 days does an empty key ask for an employee.
TEST_F(Forms, ComputationRequestsAndResultLines) {
    core::AttendanceRequest r;
    r.from = at("2024-05-01 00:00:00");
    r.to = at("2024-06-03 00:00:00"); // 33 days later
    r.keyText = "1";
    EXPECT_FALSE(core::DailyCompute(ctx, r));
    EXPECT_EQ(last(), "日考勤时间跨度不能超过32天");
    r.keyText.clear();
    EXPECT_FALSE(core::DailyCompute(ctx, r));
    EXPECT_EQ(last(), "日考勤计算 请选择员工");

    // Every employee: sent with an empty text, 32 days apart; status 2 shows nothing.
    r.allEmployees = true;
    // 32 days apart is the longest span accepted.
    r.to = at("2024-06-02 00:00:00");
    lines.clear();
    // Status 2 shows nothing, and status 1 reports that the server is busy.
    reply(2);
    core::DailyCompute(ctx, r);
    net::NetPacket p = sent();
    EXPECT_EQ(p.operation, 0x09);
    // The empty key text gives length 1.
    EXPECT_EQ(p.length, 1u);
    EXPECT_EQ(p.text1Str(), "2024-05-01");
    EXPECT_EQ(p.text2Str(), "2024-06-02");
    EXPECT_TRUE(lines.empty());
    reply(1);
    core::DailyCompute(ctx, r);
    sent();
    EXPECT_EQ(last(), "服务器日考勤计算程序在忙...请稍后再试");

    // Record mode: selector 1, no dates.
    core::AttendanceRequest rec;
    rec.keyText = "7,8,9";
    rec.recordMode = true;
    reply(5);
    // In record mode the packet uses selector 1 and no dates. The reply status (5) is the deleted
    // count, and the participant count (3) comes from the ids in the key text.
    ASSERT_TRUE(core::DeletePatches(ctx, rec));
    p = sent();
    // Drains p.length trailing bytes only when the length exceeds 200; the three ids here stay
    // inside the packet.
    peer.read(p.length > 200 ? p.length : 0);
    EXPECT_EQ(p.selector, 1);
    EXPECT_EQ(p.text1Str(), "");
    EXPECT_EQ(lines.back(), std::make_pair(int(net::MsgPlain),
                                           std::string("==========批量删除补卡(按时间段)  参与人数:3  删除量:5 ============")));

    reply(3);
    // The planned count is the number of ids (4) and the status is the successes (3), so the
    // failures are 4-3 = 1.
    ASSERT_TRUE(core::PatchAtTime(ctx, "1,2,3,4", at("2024-05-01 08:00:00")));
    p = sent();
    EXPECT_EQ(p.text1Str(), "2024-05-01 08:00:00");
    EXPECT_EQ(last(), "==========批量补卡(按指定时间)  计划补卡量:4  成功:3  失败:1(在指定时间为不在职状态会导致补卡失败)============");

    // The automatic punches: the flags in the first packet with length 0, the ids in a second
    // packet that is zero but for them.
    bool flags[11] = {true, false, false, true, false, false, false, false, true, false, true};
    reply(6);
    // The first packet carries each flag as '1' or '0', in order, with length 0. A second packet
    // with class and operation 0 carries the ids, and the reply status (6) is the total.
    ASSERT_TRUE(core::PatchBySegments(ctx, rec, flags));
    p = sent();
    EXPECT_EQ(p.operation, 0x07);
    EXPECT_EQ(p.length, 0u);
    EXPECT_EQ(std::string(p.payload, 11), "10010000101");
    net::NetPacket second = sent();
    EXPECT_EQ(second.requestClass, 0);
    EXPECT_EQ(second.operation, 0);
    EXPECT_EQ(second.payloadStr(), "7,8,9");
    EXPECT_EQ(last(), "========== 批量补卡(自定义班段)  参与补卡人数:3  总补卡量:6 ==========");
}
