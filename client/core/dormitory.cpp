/*
 * Checks the dormitory forms and packs them into fixed-size wire records, then runs the dormitory
 * requests for buildings, floors, rooms, move-ins, move-outs, meter readings and fee computation.
 * Form texts are trimmed and checked by wholeNumber and decimal, then packed into
 * net::BuildingRecord or net::RoomRecord with putText before SaveBuilding or SaveRooms sends them.
 * Range operations send a start and an end, and turn the server's per-item replies into messages
 * and a summary line. The move-out list is a RowTable keyed by move-in id with name, move-in and
 * move-out texts. AddLeaving and ChangeLeavingDate edit it locally, and SaveMoveOuts then sends
 * one request per row.
 */
#include "client/core/dormitory.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/context.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/message.h"
#include "net/rowstream.h"

namespace core {

namespace {

std::string fmt(const char* f, ...) {
    // Output longer than 511 bytes is cut off by vsnprintf.
    char b[512];
    va_list a;
    va_start(a, f);
    std::vsnprintf(b, sizeof b, f, a);
    va_end(a);
    return b;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::optional<int> wholeNumber(const std::string& text) {
    std::string t = trim(text);
    // Digits only, at most nine of them, so atoi stays within int range (999999999 at most). A
    // sign, an inner blank or a decimal point is rejected.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::atoi(t.c_str());
}

std::optional<double> decimal(const std::string& text) {
    std::string t = trim(text);
    // Blank counts as 0 because every price field is optional; trailing text, infinity, NaN and
    // negative values give nullopt.
    if (t.empty()) return 0.0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (*end || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

int loadList(ClientContext& ctx, net::NetPacket& p, RowTable& table, std::string_view opName) {
    return net::ExchangeRows(opName, ctx.conn, p, table);
}

// The text is converted to GBK before the size check, so the limit is in GBK bytes; callers treat
// false as too long.
bool putText(char* field, size_t size, const std::string& text) { return net::putField(field, size, net::toGbk(text)); }

} // namespace

std::optional<net::dorm::Range> ParseRange(const std::string& first, const std::string& second) {
    auto a = wholeNumber(first), b = wholeNumber(second);
    // Both texts must be whole numbers of at least 1.
    if (!a || !b || *a < 1 || *b < 1) return std::nullopt;
    return net::dorm::orderedRange(*a, *b);
}

bool FillBuildingRecord(BuildingForm& form, net::BuildingRecord& r, std::string& why) {
    // form is trimmed in place, so the caller's fields hold the trimmed text afterwards; r is
    // reset to its value-initialised state before filling.
    form.name = trim(form.name), form.address = trim(form.address), form.description = trim(form.description);
    r = {};
    if (form.name.empty()) {
        why = "名称不能为空";
        return false;
    }
    // why must be empty on entry. The fields are checked in the order name, description, address,
    // the first that does not fit sets why, and the result is why.empty().
    if (!putText(r.name, sizeof r.name, form.name)) why = "宿舍楼简称超长";
    else if (!putText(r.description, sizeof r.description, form.description)) why = "描述超长";
    else if (!putText(r.address, sizeof r.address, form.address)) why = "地址超长";
    return why.empty();
}

RoomForm RoomFormFromRow(const std::vector<std::string>& c) {
    RoomForm f;
    // Fewer than twelve columns gives an all-empty form; column 0, the name, is not copied.
    if (c.size() < 12) return f;
    // Columns: name, capacity, area, air conditioners, fans, water heaters, fee per day,
    // electricity, water and hot-water prices, type, description.
    f.capacity = c[1], f.area = c[2], f.aircon = c[3], f.fans = c[4], f.heaters = c[5], f.fee = c[6];
    f.elec = c[7], f.water = c[8], f.hot = c[9], f.type = c[10], f.description = c[11];
    return f;
}

bool FillRoomRecord(const RoomForm& f, int32_t floorId, net::RoomRecord& r, std::string& why) {
    r = {};
    r.floorId = floorId;
    struct Whole {
        const std::string& text;
        int32_t& target;
        const char* label;
        bool required;
    };
    // Each entry binds a form text to the record field it fills. An optional blank is skipped and
    // leaves the field 0. A blank capacity gives "最大容纳:必填项", and any other non-number gives the
    // label plus "须为整数".
    const Whole wholes[] = {{f.capacity, r.capacity, "最大容纳", true},
                            {f.area, r.area, "面积(平方米)", false},
                            {f.aircon, r.airConditioners, "空调数量", false},
                            {f.fans, r.fans, "风扇数量", false},
                            {f.heaters, r.waterHeaters, "热水器数量", false}};
    for (const auto& w : wholes) {
        if (trim(w.text).empty() && !w.required) continue;
        auto v = wholeNumber(w.text);
        if (!v) {
            why = std::string(w.label) + (trim(w.text).empty() ? ":必填项" : "须为整数");
            return false;
        }
        w.target = *v;
    }
    // "0" passes wholeNumber, so a zero capacity is caught here.
    if (r.capacity < 1) {
        why = "最大容纳须大于0";
        return false;
    }
    struct Price {
        const std::string& text;
        float& target;
        const char* label;
    };
    const Price prices[] = {{f.elec, r.electricityPrice, "电费单价"},
                            {f.water, r.waterPrice, "水费单价"},
                            {f.hot, r.hotWaterPrice, "热水单价"},
                            {f.fee, r.feePerDay, "房费/日"}};
    // Blank prices become 0 through decimal; the first bad price ends the check with its label.
    for (const auto& p : prices) {
        auto v = decimal(p.text);
        if (!v) {
            why = std::string(p.label) + "须为不小于0的数";
            return false;
        }
        p.target = static_cast<float>(*v);
    }
    // As in FillBuildingRecord, why must come in empty, since the result is why.empty().
    if (!putText(r.type, sizeof r.type, trim(f.type))) why = "房间类型超长";
    else if (!putText(r.description, sizeof r.description, trim(f.description))) why = "房间描述超长";
    return why.empty();
}

std::string RoomLabel(bool modify, const std::string& building, int32_t floorId, int roomNo) {
    // As people name a room: the building, the floor, and the door number (floor and room),
    // not the floor's id glued to the room ("一号宿舍楼-10315").
    const int floor = static_cast<int>(net::dorm::floorNumber(floorId));
    // For floor number 3 and room 5 of "一号宿舍楼" when adding, the label is "添加宿舍 一号宿舍楼 3楼 305".
    return fmt("%s%s %d楼 %d%02d", modify ? "修改宿舍信息 " : "添加宿舍 ", building.c_str(), floor, floor, roomNo);
}

int LoadBuildings(ClientContext& ctx, RowTable& table) {
    net::NetPacket p(0x2B, 0x0D);
    return loadList(ctx, p, table, "获取宿舍楼信息 ");
}

int LoadFloors(ClientContext& ctx, int32_t buildingId, RowTable& table) {
    net::NetPacket p(0x2B, 0x0E);
    p.status = buildingId;
    return loadList(ctx, p, table, "获取楼层信息 ");
}

int LoadRooms(ClientContext& ctx, int32_t floorId, RowTable& table) {
    net::NetPacket p(0x2B, 0x0F);
    p.status = floorId;
    return loadList(ctx, p, table, "获取宿舍房间信息 ");
}

int SaveBuilding(ClientContext& ctx, bool modify, int32_t id, const net::BuildingRecord& r) {
    const std::string op = modify ? "修改宿舍楼信息 " : "添加宿舍楼 ";
    // Modify uses 0x08 with the building id in status; add uses 0x05 with status 0.
    net::NetPacket p(0x2B, modify ? 0x08 : 0x05);
    p.status = modify ? id : 0;
    p.setPayloadBytes(&r, sizeof r);
    p.length = sizeof r;
    // A failed round trip and a server error both return -1. -2 reports a duplicate name, any
    // other negative status shows the server's text as a tip, and a non-negative status is a
    // success.
    if (!net::RoundTrip(ctx.conn, p)) return -1;
    if (p.status == -2) ctx.OutputMessage(net::MsgTip, op + "名字重复");
    else if (p.status == -1) ctx.OutputMessage(net::MsgError, op + p.payloadStr());
    else if (p.status < 0) ctx.OutputMessage(net::MsgTip, op + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, op);
    return p.status;
}

int DeleteBuilding(ClientContext& ctx, int32_t id, RowTable& buildings) {
    net::NetPacket p(0x2B, 0x0A);
    p.status = id;
    // The last argument is how many rows the deletion is expected to remove: one building here,
    // and range.size() for floors and rooms.
    return ReceiveDeleteResults(ctx, "删除宿舍楼 ", buildings, p, 1);
}

int AddFloors(ClientContext& ctx, int32_t buildingId, net::dorm::Range range) {
    net::NetPacket p(0x2B, 0x06);
    p.status = buildingId;
    // The start travels in `length`, the end in `selector`.
    p.length = static_cast<uint32_t>(range.start);
    // The end is clamped to 0xFFFF so that it fits the 16-bit selector.
    p.selector = static_cast<uint16_t>(std::min(range.end, 0xFFFF));
    if (!net::RoundTrip(ctx.conn, p)) return -1;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "添加楼层 " + p.payloadStr());
        return -1;
    }
    // On success, status is the number of floors added, so failures are range.size() minus status.
    ctx.OutputMessage(net::MsgPlain, fmt("==========预期添加楼层:%d 成功添加楼层:%d 失败:%d=========", range.size(),
                                         p.status, range.size() - p.status));
    return p.status;
}

int DeleteFloors(ClientContext& ctx, int32_t buildingId, net::dorm::Range range, RowTable& floors) {
    net::NetPacket p(0x2B, 0x0B);
    p.status = buildingId;
    p.setText1(std::to_string(range.start));
    p.setText2(std::to_string(range.end));
    return ReceiveDeleteResults(ctx, "删除楼层 ", floors, p, range.size());
}

RangeResult SaveRooms(ClientContext& ctx, bool modify, const std::string& building, int32_t floorId,
                      net::dorm::Range range, const net::RoomRecord& r) {
    RangeResult out;
    out.expected = range.size();
    net::NetPacket p(0x2B, modify ? 0x09 : 0x07);
    p.setText1(std::to_string(range.start));
    p.setText2(std::to_string(range.end));
    p.setPayloadBytes(&r, sizeof r);
    p.length = sizeof r;
    std::vector<std::string> codes;
    // The reply holds one code string per room, in order from range.start.
    const int result = net::ExchangeRequest(modify ? "修改宿舍房间信息 " : "添加宿舍房间 ", ctx.conn, p,
                                            [&](std::span<const char> payload) {
                                                for (auto& c : net::SplitStrings(payload)) codes.push_back(c);
                                            });
    if (result != 1) return out;
    out.sent = true;
    // Each code's position gives its room number: the first code is room range.start, the next
    // range.start + 1, and so on.
    int roomNo = range.start;
    for (const auto& code : codes) {
        const std::string label = RoomLabel(modify, building, floorId, roomNo++);
        // Codes other than "0", "-2" and "-3" print nothing but still count as failures in the
        // summary.
        if (code == "0") {
            ctx.OutputMessage(net::MsgSuccess, label);
            ++out.done;
        } else if (code == "-2") {
            ctx.OutputMessage(net::MsgTip, label + (modify ? " 房间已不存在" : " 房间已存在"));
        } else if (code == "-3") {
            // Not a code the page names; it says why instead of failing silently.
            ctx.OutputMessage(net::MsgTip, label + " 最大容纳小于在住人数");
        }
    }
    // Failures are expected minus done, so a room without a code counts as failed.
    ctx.OutputMessage(net::MsgPlain, fmt(modify ? "=======预期修改:%d 成功:%d 失败:%d========"
                                                : "=======预期添加:%d 成功:%d 失败:%d========",
                                         out.expected, out.done, out.expected - out.done));
    return out;
}

int DeleteRooms(ClientContext& ctx, int32_t floorId, net::dorm::Range range, RowTable& rooms) {
    net::NetPacket p(0x2B, 0x0C);
    p.status = floorId;
    p.setText1(std::to_string(range.start));
    p.setText2(std::to_string(range.end));
    return ReceiveDeleteResults(ctx, "删除宿舍房间 ", rooms, p, range.size());
}

int LoadMoveInChoices(ClientContext& ctx, uint16_t op, int32_t argument, RowTable& table) {
    net::NetPacket p(0x2C, op);
    p.status = argument;
    const char* names[] = {"获取宿舍楼", "获取宿舍楼层", "获取宿舍列表"};
    // Only ops 0x05 to 0x07 have a name for messages; any other op uses an empty operation name.
    return loadList(ctx, p, table, op >= 0x05 && op <= 0x07 ? names[op - 0x05] : "");
}

BatchResult SendMoveIn(ClientContext& ctx, int mode, uint16_t selector, const std::string& idList,
                       const std::string& date, int32_t roomId, RowTable* table) {
    // mode 1 adds with op 0x01; any other mode modifies with 0x03.
    net::NetPacket p(0x30, mode == 1 ? 0x01 : 0x03);
    p.selector = selector;
    p.setText1(date);
    p.setText2(std::to_string(roomId));
    // If the id list cannot be sent, the result is marked stopped with all counts left at their
    // defaults.
    if (!net::SendWithText(p, ctx.conn, idList)) {
        BatchResult r;
        r.stopped = true;
        return r;
    }
    // Rows refresh in the move-in view, whichever value the opener passed.
    return ReceiveSaveResults(ctx, mode == 1 ? "添加员工入住记录 " : "修改员工入住记录 ", idList, table, 77, mode);
}

bool FetchMoveIn(ClientContext& ctx, int32_t id, MoveInRecord& out) {
    net::NetPacket p(0x2C, 0x0D);
    p.status = id;
    bool ok = false;
    const int r = net::ExchangeRequest("获取入住信息 ", ctx.conn, p, [&](std::span<const char> payload) {
        // Fewer than four strings leave out untouched, and the result is false even when the
        // exchange itself succeeded.
        auto t = net::SplitStrings(payload);
        if (t.size() < 4) return;
        out.employeeId = net::ParseRowId(t[0]);
        out.name = t[1], out.date = t[2];
        out.roomId = net::ParseRowId(t[3]);
        ok = true;
    });
    return r == 1 && ok;
}

int LoadResidents(ClientContext& ctx, int32_t roomId, RowTable& table) {
    net::NetPacket p(0x05, 0x12);
    p.status = roomId;
    return loadList(ctx, p, table, "获取宿舍在住人员名单");
}

int LoadMoveOut(ClientContext& ctx, int32_t moveInId, RowTable& leaving, int32_t* roomId) {
    net::NetPacket p(0x2C, 0x0B);
    p.status = moveInId;
    // The rows carry the room after the three texts the list shows.
    net::RowVector rows(4);
    const int r = net::ExchangeRequest("获取搬离记录信息 ", ctx.conn, p, [&](std::span<const char> payload) {
        net::AppendRows(payload, rows, true);
    });
    // The loop runs whatever r is. Each row's fourth text is the room, so with several rows roomId
    // ends as the last row's room.
    for (auto& [id, texts] : rows.rows) {
        if (roomId) *roomId = net::ParseRowId(texts[3]);
        // Cut to the three shown columns before the row is appended.
        texts.resize(3);
        leaving.appendRow(id, std::move(texts));
    }
    return r;
}

int AddLeaving(RowTable& leaving, int32_t moveInId, const std::string& name, const std::string& movedIn,
               const std::string& moveOut, std::string& why) {
    // The dates are compared as text, which orders zero-padded "YYYY-MM-DD" correctly. The return
    // value is the message level for why, or 0 when the row was added.
    if (moveOut < movedIn) {
        why = "搬离时间不能小于入住时间";
        return net::MsgError;
    }
    // A move-in id already in the list is not added twice.
    if (leaving.FindRowById(moveInId) >= 0) {
        why = name + " 已经在搬离列表";
        return net::MsgTip;
    }
    leaving.appendRow(moveInId, {name, movedIn, moveOut});
    return 0;
}

int ChangeLeavingDate(RowTable& leaving, int row, const std::string& moveOut, std::string& why) {
    if (row < 0 || row >= leaving.rowCount()) {
        why = "修改搬离时间 请选择搬离列表要修改的项";
        return net::MsgTip;
    }
    // Column 1 is the move-in date; column 2 is the move-out date set here.
    if (moveOut < leaving.text(row, 1)) {
        why = "搬离时间不能小于入住时间";
        return net::MsgError;
    }
    leaving.SetText(row, 2, moveOut);
    return 0;
}

BatchResult SaveMoveOuts(ClientContext& ctx, bool modify, const RowTable& leaving, std::vector<int32_t>* saved) {
    const std::string op = modify ? "修改搬离记录 " : "添加搬记录 ";
    BatchResult r;
    r.expected = leaving.rowCount();
    for (int i = 0; i < leaving.rowCount(); ++i) {
        net::NetPacket p(0x2C, 0x0C);
        // selector 3 modifies and 1 adds; status carries the row's move-in id and text1 its
        // move-out date.
        p.selector = modify ? 3 : 1;
        p.status = leaving.itemData(i);
        p.setText1(leaving.text(i, 2));
        // A failed round trip returns at once, without the summary line.
        if (!net::RoundTrip(ctx.conn, p)) {
            r.stopped = true;
            return r;
        }
        net::ReportReplyStatus(ctx.conn, p, op, true);
        // Other negative statuses count as failures, but the loop goes on; saved receives only the
        // ids of rows that succeeded.
        if (p.status >= 0) {
            ++r.succeeded;
            if (saved) saved->push_back(leaving.itemData(i));
        } else if (p.status == -1) {
            // A server error (a right taken away, the database gone) would repeat for every
            // row: the rest are not sent and count as failures.
            r.stopped = true;
            break;
        }
    }
    ctx.OutputMessage(net::MsgPlain, fmt("========= 预期%s:%d  成功:%d  失败:%d ========", modify ? "修改" : "添加",
                                         r.expected, r.succeeded, r.expected - r.succeeded));
    return r;
}

int LoadMonthReadings(ClientContext& ctx, int32_t floorId, const std::string& month, RowTable& table) {
    net::NetPacket p(0x2D, 0x05);
    p.status = floorId;
    p.setText1(month);
    return loadList(ctx, p, table, "获取宿舍房间信息 ");
}

bool FetchMeterReading(ClientContext& ctx, int32_t readingId, int32_t& roomId, std::string& month) {
    net::NetPacket p(0x2D, 0x07);
    p.status = readingId;
    if (!net::RoundTrip(ctx.conn, p)) return false;
    // A positive status is the room id. 0 or a negative status is reported, -1 at error level and
    // the others as a tip.
    if (p.status <= 0) {
        ctx.OutputMessage(p.status == -1 ? net::MsgError : net::MsgTip, "获取水电表读数记录 " + p.payloadStr());
        return false;
    }
    roomId = p.status;
    // The month comes back in text1.
    month = p.text1Str();
    return true;
}

int SaveReadings(ClientContext& ctx, int32_t roomId, const std::string& month, double water, double electricity,
                 double hotWater) {
    const std::string op = "保存宿舍月水、电、热水记录 ";
    net::NetPacket p(0x2D, 0x06);
    p.setText1(std::to_string(roomId));
    p.setText2(month);
    std::string values;
    // Each value becomes "%f" text with its own NUL, water first, then electricity, then hot
    // water: 12.5 becomes "12.500000" followed by a NUL.
    for (double v : {water, electricity, hotWater}) values += fmt("%f", v) + '\0';
    p.setPayloadBytes(values.data(), values.size());
    p.length = static_cast<uint32_t>(values.size());
    if (!net::RoundTrip(ctx.conn, p)) return -1;
    // -2 means the month's record has already been audited and may not be changed.
    if (p.status == -2) ctx.OutputMessage(net::MsgError, op + "记录已审核不允许修改");
    else if (p.status < 0) ctx.OutputMessage(net::MsgError, op + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, op);
    return p.status;
}

int ComputeDormitoryFees(ClientContext& ctx, const std::string& month, const std::string& opName) {
    net::NetPacket p(0x05, 0x13);
    p.setText1(month);
    // The month goes in text1, and SendCommand's result is returned as it is.
    return net::SendCommand(ctx.conn, p, opName, true);
}

} // namespace core
