// The dormitory windows' rules without windows: ranges, the building and room records, the room
// labels and the leaving list; and the wire of the range requests against a scripted server.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/context.h"
#include "client/core/dormitory.h"
#include "net/gbk.h"
#include "net/message.h"
#include "net/rowstream.h"
#include "support/peer.h"

using testing_support::packetBytes;
using testing_support::ScriptedPeer;

namespace {

TEST(DormitoryRules, RangesTakeTheLowerValueAsTheirStart) {
    struct Case {
        const char *a, *b;
        int start, end; // 0: refused
    };
    // Ends are trimmed, so " 7 " parses. Zero, blank, non-numeric or negative ends are refused,
    // and equal ends give a range of one.
    const Case cases[] = {{"5", "2", 2, 5}, {"2", "5", 2, 5}, {"3", "3", 3, 3}, {" 7 ", "1", 1, 7},
                          {"0", "3", 0, 0}, {"", "3", 0, 0},  {"2", "x", 0, 0}, {"-1", "3", 0, 0}};
    for (const auto& c : cases) {
        auto r = core::ParseRange(c.a, c.b);
        // An expected start of 0 selects the refusal check, so no case can expect a range that
        // starts at 0.
        if (!c.start) {
            EXPECT_FALSE(r) << c.a << " " << c.b;
            continue;
        }
        ASSERT_TRUE(r) << c.a << " " << c.b;
        EXPECT_EQ(r->start, c.start);
        EXPECT_EQ(r->end, c.end);
        // size counts both ends, so 2..5 has size 4.
        EXPECT_EQ(r->size(), c.end - c.start + 1);
    }
}

// The ids pack their parts into decimal digits: building 12 and floor 3 give floor id 1203, and
// room 15 on that floor gives 1203015. The helpers read each part back from those digits.
TEST(DormitoryRules, IdsCarryFloorAndRoomNumbers) {
    EXPECT_EQ(net::dorm::floorNumber(1203), 3);
    EXPECT_EQ(net::dorm::roomNumber(1203015), 15);
    EXPECT_EQ(net::dorm::floorOfRoom(1203015), 1203);
    EXPECT_EQ(net::dorm::roomId(net::dorm::floorId(12, 3), 15), 1203015);
    // The largest building still gives room ids that fit the wire's 32 bits.
    EXPECT_LE(net::dorm::roomId(net::dorm::floorId(net::dorm::kMaxBuilding, 99), 999), INT32_MAX);
}

// The name is limited to 39 bytes, so a 40-character ASCII name is refused. The address is trimmed
// and stored as GBK, which is why it is read back through fromGbkLossy.
TEST(DormitoryRules, BuildingNameFitsThirtyNineBytes) {
    net::BuildingRecord r;
    std::string why;
    core::BuildingForm ok{std::string(39, 'a'), " 生活区 ", ""};
    EXPECT_TRUE(core::FillBuildingRecord(ok, r, why)) << why;
    EXPECT_EQ(std::string(r.name), std::string(39, 'a'));
    EXPECT_EQ(net::fromGbkLossy(r.address), "生活区");
    core::BuildingForm tooLong{std::string(40, 'a'), "", ""};
    EXPECT_FALSE(core::FillBuildingRecord(tooLong, r, why));
    core::BuildingForm blank{"   ", "", ""};
    // why is cleared so the check below sees only the blank-name message, not one left over from
    // the too-long case.
    why.clear();
    EXPECT_FALSE(core::FillBuildingRecord(blank, r, why));
    EXPECT_EQ(why, "名称不能为空");
}

TEST(DormitoryRules, RoomRecordFromFields) {
    // A room row as the list shows it fills the fields; the record carries them at their offsets.
    const std::vector<std::string> row = {"301", "4", "20", "1", "2", "1", "8.00", "0.68", "3.50", "12.00", "四人间", "朝南"};
    core::RoomForm f = core::RoomFormFromRow(row);
    net::RoomRecord r;
    std::string why;
    ASSERT_TRUE(core::FillRoomRecord(f, 1203, r, why)) << why;
    // The first 160 bytes of the record are read as the wire layout: six int32 at offset 0, four
    // floats at 24, and text at 40 and 80. The six ints start with the floor id passed in, not the
    // row's room number. The row's daily fee comes before the three unit prices, but the record
    // stores it last, at offset 36.
    unsigned char raw[160];
    std::memcpy(raw, &r, sizeof raw);
    int32_t i[6];
    std::memcpy(i, raw, sizeof i);
    EXPECT_EQ(std::vector<int32_t>(i, i + 6), (std::vector<int32_t>{1203, 4, 20, 1, 2, 1}));
    float p[4];
    std::memcpy(p, raw + 24, sizeof p);
    EXPECT_FLOAT_EQ(p[0], 0.68f); // electricity
    EXPECT_FLOAT_EQ(p[1], 3.5f);  // water
    EXPECT_FLOAT_EQ(p[2], 12.0f); // hot water
    EXPECT_FLOAT_EQ(p[3], 8.0f);  // fee per day
    EXPECT_EQ(net::fromGbkLossy(reinterpret_cast<const char*>(raw + 40)), "四人间");
    EXPECT_EQ(net::fromGbkLossy(reinterpret_cast<const char*>(raw + 80)), "朝南");

    // Each bad case edits one field of the valid form and expects the exact refusal message. An
    // 80-byte description is already too long.
    struct Bad {
        void (*edit)(core::RoomForm&);
        const char* why;
    };
    const Bad bad[] = {{[](core::RoomForm& x) { x.capacity = ""; }, "最大容纳:必填项"},
                       {[](core::RoomForm& x) { x.capacity = "0"; }, "最大容纳须大于0"},
                       {[](core::RoomForm& x) { x.fans = "2.5"; }, "风扇数量须为整数"},
                       {[](core::RoomForm& x) { x.water = "-1"; }, "水费单价须为不小于0的数"},
                       {[](core::RoomForm& x) { x.description = std::string(40, 'x') + std::string(40, 'y'); },
                        "房间描述超长"}};
    for (const auto& b : bad) {
        core::RoomForm g = f;
        b.edit(g);
        why.clear();
        EXPECT_FALSE(core::FillRoomRecord(g, 1203, r, why)) << b.why;
        EXPECT_EQ(why, b.why);
    }
}

TEST(DormitoryRules, LeavingListRefusesEarlyDatesAndDoubles) {
    core::RowTable leaving;
    // The table needs its three columns before AddLeaving writes the name, the move-in date and
    // the leaving date into them. Column 2 holds the leaving date.
    for (int c = 0; c < 3; ++c) leaving.InsertColumn(c, "");
    std::string why;
    EXPECT_EQ(core::AddLeaving(leaving, 7, "张三", "2025-03-10", "2025-03-09", why), net::MsgError);
    EXPECT_EQ(why, "搬离时间不能小于入住时间");
    // A leaving date equal to the move-in date is accepted; only an earlier one is refused.
    EXPECT_EQ(core::AddLeaving(leaving, 7, "张三", "2025-03-10", "2025-03-10", why), 0);
    // A second add for id 7 is refused as a tip even with a new date, and the table keeps its one
    // row.
    EXPECT_EQ(core::AddLeaving(leaving, 7, "张三", "2025-03-10", "2025-04-01", why), net::MsgTip);
    EXPECT_EQ(why, "张三 已经在搬离列表");
    ASSERT_EQ(leaving.rowCount(), 1);
    EXPECT_EQ(core::ChangeLeavingDate(leaving, -1, "2025-04-01", why), net::MsgTip);
    EXPECT_EQ(why, "修改搬离时间 请选择搬离列表要修改的项");
    EXPECT_EQ(core::ChangeLeavingDate(leaving, 0, "2025-03-01", why), net::MsgError);
    EXPECT_EQ(core::ChangeLeavingDate(leaving, 0, "2025-04-01", why), 0);
    EXPECT_EQ(leaving.text(0, 2), "2025-04-01");
}

// Ties a ClientContext to a scripted peer and records every output line as (level, text). Replies
// must be queued with peer.send before the call that reads them.
struct Wired {
    std::vector<std::pair<int, std::string>> lines;
    core::ClientContext ctx;
    ScriptedPeer peer;
    Wired() {
        ctx.setOutput([this](int l, const std::string& t) { lines.emplace_back(l, t); });
        peer.attach(ctx.conn);
    }
    // Reads back the request the client wrote. If less than a whole packet arrived, a default
    // packet is returned and the field expectations fail on it.
    net::NetPacket sent() {
        net::NetPacket p;
        std::string b = peer.read(sizeof p);
        if (b.size() == sizeof p) std::memcpy(&p, b.data(), sizeof p);
        return p;
    }
};

TEST(DormitoryRequests, FloorRangeTravelsInLengthAndSelector) {
    Wired w;
    net::NetPacket reply;
    reply.status = 3;
    w.peer.send(packetBytes(reply));
    // AddFloors returns the reply's status as the count added. The building travels in status, the
    // range start 2 in length and its end 5 in selector.
    EXPECT_EQ(core::AddFloors(w.ctx, 12, *core::ParseRange("5", "2")), 3);
    net::NetPacket p = w.sent();
    EXPECT_EQ(p.requestClass, 0x2B);
    EXPECT_EQ(p.operation, 0x06);
    EXPECT_EQ(p.status, 12);
    EXPECT_EQ(p.length, 2u);
    EXPECT_EQ(p.selector, 5);
    ASSERT_EQ(w.lines.size(), 1u);
    // The expected count 4 is the range size, success 3 is the reply status, and failure is the
    // difference, 1.
    EXPECT_EQ(w.lines[0], std::make_pair(3, std::string("==========预期添加楼层:4 成功添加楼层:3 失败:1=========")));
}

TEST(DormitoryRequests, RoomRangeReportsEachCodeAndSums) {
    struct Case {
        bool modify;
        std::vector<std::pair<int, std::string>> expect;
    };
    const Case cases[] = {
        {false,
         {{4, "添加宿舍 一号楼 3楼 301"}, {2, "添加宿舍 一号楼 3楼 302 房间已存在"}, {4, "添加宿舍 一号楼 3楼 303"},
          {3, "=======预期添加:3 成功:2 失败:1========"}}},
        {true,
         {{4, "修改宿舍信息 一号楼 3楼 301"}, {2, "修改宿舍信息 一号楼 3楼 302 房间已不存在"},
          {4, "修改宿舍信息 一号楼 3楼 303"}, {3, "=======预期修改:3 成功:2 失败:1========"}}},
    };
    for (const auto& c : cases) {
        Wired w;
        // Nine bytes carry three NUL-terminated codes, "0", "-2", "0", then trailing NULs. Code 0
        // is logged at level 4 and -2 at level 2, with the add or modify wording.
        const std::string codes = std::string("0\0-2\0" "0\0\0", 9);
        w.peer.send(testing_support::reply(1, codes));
        net::RoomRecord r{};
        // One request covers the whole range. The first and last room numbers go as text1 and
        // text2, the 160-byte record is the payload, and done counts the zero codes.
        auto res = core::SaveRooms(w.ctx, c.modify, "一号楼", 1203, *core::ParseRange("1", "3"), r);
        EXPECT_TRUE(res.sent);
        EXPECT_EQ(res.done, 2);
        EXPECT_EQ(w.lines, c.expect);
        net::NetPacket p = w.sent();
        EXPECT_EQ(p.operation, c.modify ? 0x09 : 0x07);
        EXPECT_EQ(p.text1Str(), "1");
        EXPECT_EQ(p.text2Str(), "3");
        EXPECT_EQ(p.length, 160u);
    }
}

// Each leaving row is sent as its own request, with its id in status and its leaving date in
// text1. A -2 reply is logged at level 2 with the server's text. A -1 reply is logged at level 1
// and sets stopped. The summary still counts all three rows, and only successful ids reach saved.
TEST(DormitoryRequests, MoveOutsStopAtAServerErrorAndStillSum) {
    core::RowTable leaving;
    for (int c = 0; c < 3; ++c) leaving.InsertColumn(c, "");
    leaving.appendRow(11, {"甲", "2025-01-01", "2025-02-01"});
    leaving.appendRow(12, {"乙", "2025-01-01", "2025-02-02"});
    leaving.appendRow(13, {"丙", "2025-01-01", "2025-02-03"});
    Wired w;
    net::NetPacket ok, refused, error;
    ok.status = 11;
    refused.status = -2;
    refused.setPayloadText("乙 已经搬离");
    error.status = -1;
    error.setPayloadText("没有权限");
    // The three replies are queued up front, one per row, in row order.
    w.peer.send(packetBytes(ok) + packetBytes(refused) + packetBytes(error));
    std::vector<int32_t> saved;
    auto r = core::SaveMoveOuts(w.ctx, false, leaving, &saved);
    EXPECT_EQ(saved, std::vector<int32_t>{11});
    EXPECT_TRUE(r.stopped);
    net::NetPacket first = w.sent();
    EXPECT_EQ(first.selector, 1);
    EXPECT_EQ(first.status, 11);
    EXPECT_EQ(first.text1Str(), "2025-02-01");
    ASSERT_EQ(w.lines.size(), 4u);
    EXPECT_EQ(w.lines[0].first, net::MsgSuccess);
    EXPECT_EQ(w.lines[1], std::make_pair(2, std::string("添加搬记录 乙 已经搬离")));
    EXPECT_EQ(w.lines[2], std::make_pair(1, std::string("添加搬记录 没有权限")));
    EXPECT_EQ(w.lines[3], std::make_pair(3, std::string("========= 预期添加:3  成功:1  失败:2 ========")));
}

} // namespace
