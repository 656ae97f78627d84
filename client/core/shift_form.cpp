/*
 * Checks and encodes shift segments and sends the class 0x0C requests of the shift design dialog.
 * CheckSegmentForm turns a SegmentForm into SegmentValues, with two-digit time texts and minute
 * counts from midnight where a next-day time adds 1440. SegmentValuesList and
 * SegmentAssignmentList write the same values as a positional list for adding and as column
 * assignments for changing. SegmentRowCells and SegmentFormFromRow convert between values and the
 * list's row texts. The requests share roundTrip, which yields the reply status or -1 on a lost
 * connection, and each reports its outcome through ctx before returning that status.
 */
#include "client/core/shift_form.h"

#include <cstdio>
#include <cstdlib>

#include "client/core/context.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace core {

// Length is counted in GBK bytes: 15 Chinese characters make 30 bytes and fit a limit of 30, while
// 16 give "名称不能超过30个字节".
std::string NameTooLong(const std::string& name, int maxBytes, const char* label) {
    if (net::gbkLength(name) <= static_cast<size_t>(maxBytes)) return {};
    return std::string(label) + "不能超过" + std::to_string(maxBytes) + "个字节";
}

namespace {

// Only space, tab, CR and LF are stripped; an all-whitespace text becomes empty.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Parsed with atoi, then padded to two digits: "7" gives "07", "abc" gives "00", "123" stays
// "123".
std::string two(const std::string& s) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", std::atoi(s.c_str()));
    return b;
}

int flag(bool b) { return b ? 1 : 0; }
const char* yesNo(int v) { return v ? "是" : "否"; }

} // namespace

std::optional<SegmentValues> CheckSegmentForm(const SegmentForm& f, bool change, std::optional<int> previousEnd,
                                              CheckMessage& msg) {
    SegmentValues v;
    // All four time texts must be non-empty before any of them is range-checked.
    const std::string t[4] = {trimmed(f.sHour), trimmed(f.sMinute), trimmed(f.xHour), trimmed(f.xMinute)};
    for (const auto& s : t)
        if (s.empty()) {
            msg = {2, change ? "班次管理 上班时间/下班时间(时/分)均不能为空" : "班段管理 上班时间/下班时间(时/分)均不能为空"};
            return std::nullopt;
        }
    v.sHour = two(t[0]), v.sMinute = two(t[1]), v.xHour = two(t[2]), v.xMinute = two(t[3]);
    if (std::atoi(t[0].c_str()) > 23 || std::atoi(t[2].c_str()) > 23) {
        msg = {2, change ? "班次管理: 时不能大于23" : "小时不能大于23"};
        return std::nullopt;
    }
    if (std::atoi(t[1].c_str()) > 60 || std::atoi(t[3].c_str()) > 60) {
        // For a change, the minute message goes out at level 1; every other message here is level
        // 2.
        msg = change ? CheckMessage{1, "班次管理: 分不能大于60"} : CheckMessage{2, "分不能大于60"};
        return std::nullopt;
    }
    v.sTomorrow = flag(f.sTomorrow), v.xTomorrow = flag(f.xTomorrow);
    // Example: start 22:30 today and end 06:00 tomorrow give start 1350 and end (6+24)*60 = 1800,
    // so times is 450.
    v.start = (std::atoi(t[0].c_str()) + (f.sTomorrow ? 24 : 0)) * 60 + std::atoi(t[1].c_str());
    v.end = (std::atoi(t[2].c_str()) + (f.xTomorrow ? 24 : 0)) * 60 + std::atoi(t[3].c_str());
    // Equal times are refused too, so a segment always lasts at least one minute.
    if (v.start >= v.end) {
        msg = {2, "班段管理 上班时间不能 大于或者等于 下班时间"};
        return std::nullopt;
    }
    // The start must be strictly later: with a previous end of 720, a start of 12:00 (720) is
    // refused.
    if (previousEnd && v.start <= *previousEnd) {
        msg = {2, "班段管理 上班时间必须晚于上一班段的下班时间"};
        return std::nullopt;
    }
    // Punch windows are required; atoi then normalises them, so "015" becomes "15" and a
    // non-number becomes "0".
    const std::string w[4] = {trimmed(f.sBefore), trimmed(f.sAfter), trimmed(f.xBefore), trimmed(f.xAfter)};
    for (const auto& s : w)
        if (s.empty()) {
            msg = {2, "班次管理 上/下班的班前/后有效打卡时间不能为空"};
            return std::nullopt;
        }
    v.sBefore = std::to_string(std::atoi(w[0].c_str()));
    v.sAfter = std::to_string(std::atoi(w[1].c_str()));
    v.xBefore = std::to_string(std::atoi(w[2].c_str()));
    v.xAfter = std::to_string(std::atoi(w[3].c_str()));
    // A blank tolerance becomes "0"; any other text is kept as typed, without parsing.
    auto orZero = [](const std::string& s) {
        std::string x = trimmed(s);
        return x.empty() ? std::string("0") : x;
    };
    v.early = orZero(f.early), v.late = orZero(f.late), v.leaveEarly = orZero(f.leaveEarly), v.leaveLate = orZero(f.leaveLate);
    v.isot = flag(f.overtime), v.sFree = flag(f.sFree), v.xFree = flag(f.xFree);
    v.sFloat = flag(f.sFloat), v.xFloat = flag(f.xFloat);
    v.times = v.end - v.start;
    return v;
}

// Example: "是" and "06:00" give (6+24)*60 = 1800; an end cell without a colon, like "6", gives
// 360.
int SegmentRowEnd(const std::string& tomorrowCell, const std::string& endCell) {
    const size_t colon = endCell.find(':');
    const int h = std::atoi(endCell.substr(0, colon).c_str());
    const int m = colon == std::string::npos ? 0 : std::atoi(endCell.substr(colon + 1).c_str());
    return (h + (tomorrowCell == "是" ? 24 : 0)) * 60 + m;
}

// Positional order: overtime, start next-day flag, duration, quoted start time, start free flag,
// start windows, early and late, then the same for the end, and finally the two float flags. The
// text is cut at 399 bytes by snprintf; AddSegment refuses lists over 199 bytes.
std::string SegmentValuesList(const SegmentValues& v) {
    char b[400];
    std::snprintf(b, sizeof b, "%d,%d,%d,'%s:%s',%d,%s,%s,%s,%s,%d,'%s:%s',%d,%s,%s,%s,%s,%d,%d", v.isot, v.sTomorrow,
                  v.times, v.sHour.c_str(), v.sMinute.c_str(), v.sFree, v.sBefore.c_str(), v.sAfter.c_str(),
                  v.early.c_str(), v.late.c_str(), v.xTomorrow, v.xHour.c_str(), v.xMinute.c_str(), v.xFree,
                  v.xBefore.c_str(), v.xAfter.c_str(), v.leaveEarly.c_str(), v.leaveLate.c_str(), v.sFloat, v.xFloat);
    return b;
}

// The same values in the same order as SegmentValuesList, named by column for the change request.
std::string SegmentAssignmentList(const SegmentValues& v) {
    char b[600];
    std::snprintf(b, sizeof b,
                  "Isot=%d,s_IsTomorrow=%d,Times=%d,s_begin='%s:%s',s_Isfree=%d,s_pValid=%s,s_nValid=%s,s_Early=%s,"
                  "s_Later=%s,x_IsTomorrow=%d,x_end='%s:%s',x_Isfree=%d,x_pValid=%s,x_nValid=%s,x_Early=%s,x_Later=%s,"
                  "s_float=%d,x_float=%d",
                  v.isot, v.sTomorrow, v.times, v.sHour.c_str(), v.sMinute.c_str(), v.sFree, v.sBefore.c_str(),
                  v.sAfter.c_str(), v.early.c_str(), v.late.c_str(), v.xTomorrow, v.xHour.c_str(), v.xMinute.c_str(),
                  v.xFree, v.xBefore.c_str(), v.xAfter.c_str(), v.leaveEarly.c_str(), v.leaveLate.c_str(), v.sFloat,
                  v.xFloat);
    return b;
}

// Each float flag follows its free flag here, matching columns 2..19 as SegmentFormFromRow reads
// them.
std::vector<std::string> SegmentRowCells(const SegmentValues& v) {
    return {yesNo(v.isot), yesNo(v.sTomorrow), std::to_string(v.times), v.sHour + ":" + v.sMinute, yesNo(v.sFree),
            yesNo(v.sFloat), v.sBefore, v.sAfter, v.early, v.late, yesNo(v.xTomorrow), v.xHour + ":" + v.xMinute,
            yesNo(v.xFree), yesNo(v.xFloat), v.xBefore, v.xAfter, v.leaveEarly, v.leaveLate};
}

// Fewer than 20 cells give a blank form. Columns read: 2 overtime, 3 start next-day, 5 start time,
// 6 and 7 start free and float, 8 to 11 start windows and tolerances, 12 end next-day, 13 end
// time, 14 and 15 end free and float, 16 to 19 the rest; column 4, the duration, is not read.
SegmentForm SegmentFormFromRow(const std::vector<std::string>& c) {
    SegmentForm f;
    if (c.size() < 20) return f;
    auto yes = [&](int i) { return c[i] == "是"; };
    // Without a colon, the whole text becomes the hour and the minute stays empty, which
    // CheckSegmentForm then refuses.
    auto split = [](const std::string& t, std::string& h, std::string& m) {
        const size_t colon = t.find(':');
        h = t.substr(0, colon);
        m = colon == std::string::npos ? std::string() : t.substr(colon + 1);
    };
    f.overtime = yes(2), f.sTomorrow = yes(3), f.sFree = yes(6), f.sFloat = yes(7);
    f.xTomorrow = yes(12), f.xFree = yes(14), f.xFloat = yes(15);
    split(c[5], f.sHour, f.sMinute);
    split(c[13], f.xHour, f.xMinute);
    f.sBefore = c[8], f.sAfter = c[9], f.early = c[10], f.late = c[11];
    f.xBefore = c[16], f.xAfter = c[17], f.leaveEarly = c[18], f.leaveLate = c[19];
    return f;
}

// Example: 5 gives "05", while 123 stays "123".
std::string GroupIdText(int32_t id) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", id);
    return b;
}

namespace {

// Three of the lists pass an empty operation name.
int loadList(ClientContext& ctx, net::NetPacket& p, RowTable& table, std::string_view opName) {
    return net::ExchangeRows(opName, ctx.conn, p, table);
}

// Sends and reads one reply; the status, or -1 when the connection went.
int roundTrip(ClientContext& ctx, net::NetPacket& p, std::string& text) {
    if (!net::RoundTrip(ctx.conn, p)) return -1;
    text = p.payloadStr();
    return p.status;
}

} // namespace

int LoadShifts(ClientContext& ctx, RowTable& table) {
    net::NetPacket p(0x0C, 0x08);
    return loadList(ctx, p, table, "");
}

int LoadGroups(ClientContext& ctx, RowTable& table) {
    net::NetPacket p(0x0C, 0x09);
    return loadList(ctx, p, table, "");
}

int LoadGroupMembers(ClientContext& ctx, int32_t groupId, RowTable& table) {
    net::NetPacket p(0x0C, 0x0A);
    p.status = groupId;
    return loadList(ctx, p, table, "获取班组明细列表");
}

int LoadSegments(ClientContext& ctx, int32_t shiftId, RowTable& table) {
    net::NetPacket p(0x0C, 0x0B);
    p.status = shiftId;
    return loadList(ctx, p, table, "");
}

int AddShiftOrGroup(ClientContext& ctx, int kind, const std::string& name) {
    net::NetPacket p(0x0C, 0x05);
    p.selector = static_cast<uint16_t>(kind);
    // A name the payload can't hold is tipped and never sent.
    if (!p.setPayloadText(name)) {
        ctx.OutputMessage(net::MsgTip, "名称过长");
        return -1;
    }
    std::string text;
    const int st = roundTrip(ctx, p, text);
    // Checked after the exchange, so a lost connection returns -1 without a message.
    if (!ctx.conn.isOpen()) return -1;
    // Only a shift add reports success; for a group, a status below -2 or any success is silent.
    if (kind == 1) {
        if (st == -1) ctx.OutputMessage(net::MsgError, "添加班次" + text);
        else if (st == -2) ctx.OutputMessage(net::MsgTip, "添加班次 班次名不能重复");
        else if (st >= 0) ctx.OutputMessage(net::MsgSuccess, "添加班次成功");
    } else {
        if (st == -1) ctx.OutputMessage(net::MsgError, "添加" + text);
        else if (st == -2) ctx.OutputMessage(net::MsgTip, "添加班次已经存在");
    }
    return st;
}

int RenameShiftOrGroup(ClientContext& ctx, int kind, int32_t id, const std::string& name) {
    net::NetPacket p(0x0C, 0x06);
    p.selector = static_cast<uint16_t>(kind);
    p.status = id;
    if (!p.setPayloadText(name)) {
        ctx.OutputMessage(net::MsgTip, "名称过长");
        return -1;
    }
    std::string text;
    const int st = roundTrip(ctx, p, text);
    if (!ctx.conn.isOpen()) return -1;
    // Any status other than -1 and -2, including other negatives, is reported as success.
    if (st == -1) ctx.OutputMessage(net::MsgError, "修改 " + text);
    else if (st == -2) ctx.OutputMessage(net::MsgTip, "修改 班次名不能重复");
    else ctx.OutputMessage(net::MsgSuccess, "修改 ");
    return st;
}

int SetShiftNight(ClientContext& ctx, int32_t shiftId, bool night, const std::string& shiftName) {
    net::NetPacket p(0x0C, 0x0F);
    p.status = shiftId;
    p.setText1(night ? "1" : "0");
    std::string text;
    const int st = roundTrip(ctx, p, text);
    if (!ctx.conn.isOpen()) return -1;
    // Text1 carries the night flag as "1" or "0".
    if (st < 0) ctx.OutputMessage(net::MsgError, "夜班修改 " + text);
    else ctx.OutputMessage(net::MsgSuccess, "夜班设置 " + shiftName);
    return st;
}

int AddSegment(ClientContext& ctx, int32_t shiftId, const SegmentValues& v) {
    net::NetPacket p(0x0C, 0x0C);
    p.status = shiftId;
    const std::string list = SegmentValuesList(v);
    // The values list travels in the payload field with length 0.
    if (list.size() > 199) {
        ctx.OutputMessage(net::MsgTip, "班段管理 班段数据过长");
        return -1;
    }
    p.setPayloadBytes(list.data(), list.size());
    std::string text;
    const int st = roundTrip(ctx, p, text);
    if (!ctx.conn.isOpen()) return -1;
    if (st < 0) ctx.OutputMessage(net::MsgError, "班次管理 添加班段失败" + text);
    else ctx.OutputMessage(net::MsgSuccess, "班次管理 添加班段成功");
    return st;
}

int ChangeSegment(ClientContext& ctx, int32_t segmentId, int32_t shiftId, const SegmentValues& v) {
    net::NetPacket p(0x0C, 0x0D);
    p.status = segmentId;
    // The selector is 16 bits, so only the low 16 bits of the shift id are sent.
    p.selector = static_cast<uint16_t>(shiftId & 0xFFFF);
    const std::string list = SegmentAssignmentList(v);
    // The length counts the terminating NUL, which SendAll sends with the list.
    p.length = static_cast<uint32_t>(list.size() + 1);
    // The list always follows as its own block, however short.
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, list.c_str(), static_cast<long>(list.size() + 1)))
        return -1;
    // A failed send or receive returns -1 without a message; the connection is not checked here.
    if (!net::RecvPacket(ctx.conn, p)) return -1;
    if (p.status < 0) ctx.OutputMessage(net::MsgError, "修改班段 " + p.payloadStr());
    else ctx.OutputMessage(net::MsgSuccess, "班次管理 修改");
    return p.status;
}

int DeleteShiftObject(ClientContext& ctx, int kind, int32_t id, int32_t owner) {
    net::NetPacket p(0x0C, 0x0E);
    p.selector = static_cast<uint16_t>(kind);
    p.status = id;
    // Only members and segments put their owner id in the length field; shifts and groups leave it
    // unset.
    if (kind == 3 || kind == 4) p.length = static_cast<uint32_t>(owner);
    std::string text;
    const int st = roundTrip(ctx, p, text);
    if (!ctx.conn.isOpen()) return -1;
    const bool ok = st >= 0;
    // A group reports only its failure; a kind outside 1..4 reports nothing.
    switch (kind) {
    case 1: ctx.OutputMessage(ok ? net::MsgSuccess : net::MsgTip, "班次管理 删除" + (ok ? std::string() : " " + text)); break;
    case 4:
        if (ok) ctx.OutputMessage(net::MsgSuccess, "删除班段");
        else ctx.OutputMessage(net::MsgTip, "班段管理 删除失败 " + text);
        break;
    case 2:
        if (!ok) ctx.OutputMessage(net::MsgError, "删除失败" + text);
        break;
    case 3:
        if (ok) ctx.OutputMessage(net::MsgSuccess, "删除");
        else ctx.OutputMessage(net::MsgError, "删除" + text);
        break;
    }
    return st;
}

int AddGroupMember(ClientContext& ctx, int32_t groupId, int32_t shiftId) {
    net::NetPacket p(0x0C, 0x07);
    // The group id goes out as "%02d" text and the shift id as plain decimal.
    p.setText1(GroupIdText(groupId));
    p.setText2(std::to_string(shiftId));
    std::string text;
    const int st = roundTrip(ctx, p, text);
    if (!ctx.conn.isOpen()) return -1;
    if (st < 0) ctx.OutputMessage(net::MsgError, "添加班次到班组 " + text);
    else ctx.OutputMessage(net::MsgSuccess, "添加班次到班组");
    return st;
}

} // namespace core
