/*
 * Turns the absence, trip and attendance form inputs into fixed-size net records, sends them over
 * the context's connection and reports each outcome through ctx.OutputMessage. Each Build function
 * zeroes its record, checks required inputs in a fixed order and stops at the first failed check
 * after showing its message. The matching Save function then sends a request packet followed by
 * the raw record bytes. Fetch functions read a reply packet and, unless its status is -1, the raw
 * record that follows it. The attendance actions check a right, put dates as text in the packet
 * and the key text after it, then report the reply status, which carries counts or the request's
 * state.
 */
#include "client/core/attendance_forms.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "client/core/field_check.h"
#include "net/exchange.h"
#include "net/gbk.h"
#include "net/records/employee.h"
#include "net/rowstream.h"

namespace core {
namespace {

// Formats into a 512-byte buffer; snprintf cuts off any longer output.
std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// Converts to local calendar time with localtime_r, which fills the caller's tm instead of a
// shared one.
std::tm local(int64_t secs) {
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The sink captures ctx by reference, so it must not outlive the context.
net::MessageSink sinkOf(ClientContext& ctx) {
    return [&ctx](int level, const std::string& t) { ctx.OutputMessage(level, t); };
}

// Copies a checked text into a fixed field.
template <size_t N> bool copyField(ClientContext& ctx, char (&f)[N], const std::string& text, const std::string& label) {
    std::string t;
    // CopyFieldText checks the text against the field size N and reports problems itself. A later
    // setField failure means the result still does not fit, and it gets its own tip naming the
    // label.
    if (!CopyFieldText(static_cast<int>(N), text, t, label, sinkOf(ctx))) return false;
    if (!net::setField(f, t)) {
        ctx.OutputMessage(net::MsgTip, "字符超长: " + label);
        return false;
    }
    return true;
}

// Trims, then uses atoi, so text that does not start with a number counts as 0.
int toInt(const std::string& s) { return std::atoi(Trim(s).c_str()); }

bool readReply(ClientContext& ctx, net::NetPacket& p) { return net::RecvPacket(ctx.conn, p); }

} // namespace

// Example: 90000 seconds gives 1500 minutes, which is 1 day and 60 minutes. A partial minute is
// dropped by the integer division.
void AbsenceDuration(int64_t startSecs, int64_t endSecs, int& days, int& minutes) {
    const int64_t total = (endSecs - startSecs) / 60;
    days = static_cast<int>(total / 1440);
    minutes = static_cast<int>(total - int64_t(days) * 1440);
}

std::string AbsenceTimeText(int64_t secs) {
    std::tm t = local(secs);
    // Hour and minute are not padded here, so 9:05 becomes "9:5:00"; TripTimeText writes
    // "09:05:00".
    return fmt("%04d-%02d-%02d %d:%d:00", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

std::string TripTimeText(int64_t secs) {
    std::tm t = local(secs);
    return fmt("%04d-%02d-%02d %02d:%02d:00", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

int64_t RecordTimeSecs(const std::string& text) { return ParseDateTime(text.c_str()); }

// Groups 3 with shift "A" and 5 with shift "B" give "3:A,5:B"; an empty list gives an empty
// string.
std::string ShiftPairsText(const std::vector<ShiftChoice>& rows) {
    std::string s;
    for (const auto& r : rows) {
        if (!s.empty()) s += ',';
        s += std::to_string(r.groupId) + ":" + r.shiftId;
    }
    return s;
}

bool BuildAbsence(ClientContext& ctx, const AbsenceInput& in, net::AbsenceRecord& out) {
    // Zeroing first means unused bytes are sent as zeros and a record left by a failed build holds
    // no earlier data.
    std::memset(&out, 0, sizeof out);
    if (!RequireField(in.keyText, "员工", sinkOf(ctx))) return false;
    const int days = toInt(in.daysText), minutes = toInt(in.minutesText);
    // Negative values are rejected, and so is the case where both are 0; 0 days and 30 minutes
    // passes.
    if (days < 0 || minutes < 0 || (days == 0 && minutes == 0)) {
        ctx.OutputMessage(net::MsgTip, in.title + " 时长不能<=0");
        return false;
    }
    if (!in.typeChosen) {
        ctx.OutputMessage(net::MsgError, in.title + " 类型为必选项");
        return false;
    }
    // Every shift row needs a non-blank shift id.
    for (const auto& r : in.shifts)
        if (Trim(r.shiftId).empty()) {
            ctx.OutputMessage(net::MsgTip, in.title + " 具体班次必填");
            return false;
        }
    out.type = in.type;
    out.days = days;
    out.minutes = minutes;
    net::setField(out.begin, AbsenceTimeText(in.start));
    net::setField(out.end, AbsenceTimeText(in.end));
    // The remark is copied last, and its result is the function's result.
    return copyField(ctx, out.remark, in.remark, "备注说明");
}

BatchResult SaveAbsence(ClientContext& ctx, const AbsenceInput& in, const net::AbsenceRecord& rec, int mode,
                        RowTable* table) {
    // Clears the output area first when that callback is set.
    if (ctx.clearOutput) ctx.clearOutput();
    // Mode 3 is sent as 3; every other mode is sent as 1.
    net::NetPacket p(0x30, static_cast<uint16_t>(mode == 3 ? 3 : 1));
    p.selector = static_cast<uint16_t>(in.viewType);
    // The replies answer the key text's items; the shift pairs after the line feed are not
    // counted.
    std::string text = in.keyText + "\n" + ShiftPairsText(in.shifts);
    BatchResult r;
    // If the text or the record cannot be sent, the result is marked stopped and no replies are
    // read.
    if (!net::SendWithText(p, ctx.conn, text)) {
        r.stopped = true;
        return r;
    }
    if (!net::SendAll(ctx.conn, &rec, sizeof rec)) {
        r.stopped = true;
        return r;
    }
    return ReceiveSaveResults(ctx, in.title, in.keyText, table, static_cast<uint16_t>(in.viewType), mode);
}

bool FetchAbsence(ClientContext& ctx, int viewType, int32_t id, net::AbsenceRecord& out) {
    net::NetPacket p(0x31, 0x00);
    p.selector = static_cast<uint16_t>(viewType);
    // The record id travels in the status field. A reply status of -1 carries the server's message
    // in its payload.
    p.status = id;
    if (!net::SendPacket(ctx.conn, p) || !readReply(ctx, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, p.payloadStr());
        return false;
    }
    return net::RecvAll(ctx.conn, &out, sizeof out);
}

namespace {
// Rows of a RowStream chain with ids.
bool chainRows(ClientContext& ctx, net::NetPacket& p, const std::string& opName, int columns,
               const std::function<void(int32_t, const std::vector<std::string>&)>& row) {
    // Rows are collected for the whole chain before the callback runs once per row. The callback
    // runs even when the chain ends with a status other than 1, but the function returns true only
    // for 1.
    net::RowVector rows(columns);
    int st = net::ReceiveChain(opName, ctx.conn, p, [&](std::span<const char> data) { net::AppendRows(data, rows, true); });
    for (const auto& [id, cells] : rows.rows) row(id, cells);
    return st == 1;
}
} // namespace

bool LoadShiftGroups(ClientContext& ctx, int viewType, int mode, const std::string& keyText, std::vector<GroupRow>& out) {
    net::NetPacket p(0x05, 0x0E);
    p.selector = static_cast<uint16_t>(viewType);
    p.status = mode;
    out.clear();
    if (!net::SendWithText(p, ctx.conn, keyText)) return false;
    return chainRows(ctx, p, "获取班组信息", 3, [&](int32_t id, const std::vector<std::string>& c) {
        // Missing cells become empty strings: cells 0 to 2 fill group, shift and shiftId.
        out.push_back({id, c.size() > 0 ? c[0] : "", c.size() > 1 ? c[1] : "", c.size() > 2 ? c[2] : ""});
    });
}

bool LoadGroupMembers(ClientContext& ctx, int32_t groupId, std::vector<MemberRow>& out) {
    net::NetPacket p(0x05, 0x0F);
    p.status = groupId;
    out.clear();
    if (!net::SendPacket(ctx.conn, p)) return false;
    return chainRows(ctx, p, "获取班组明细", 5, [&](int32_t id, const std::vector<std::string>& c) {
        MemberRow m;
        m.shiftId = id;
        // The row id goes to shiftId, and up to five cells fill the text fields in order; fewer
        // cells leave the rest empty.
        std::string* f[] = {&m.group, &m.shift, &m.begin, &m.end, &m.night};
        for (size_t i = 0; i < 5 && i < c.size(); ++i) *f[i] = c[i];
        out.push_back(m);
    });
}

bool BuildTrip(ClientContext& ctx, const TripInput& in, net::TripRecord& out) {
    std::memset(&out, 0, sizeof out);
    auto sink = sinkOf(ctx);
    // The fields are checked in this order, and only the first empty one is reported.
    const std::pair<const std::string*, const char*> required[] = {
        {&in.travellerNames, "出差人员"}, {&in.from, "出发地"},   {&in.to, "目的地"},
        {&in.contact, "联系人"},          {&in.phone, "联系人电话"}, {&in.task, "出差任务"}};
    for (auto [text, label] : required)
        if (!RequireField(*text, label, sink)) return false;
    out.days = toInt(in.days);
    out.minutes = toInt(in.minutes);
    // Only a sum of 0 is rejected here.
    if (out.days + out.minutes == 0) {
        ctx.OutputMessage(net::MsgTip, "时长不能为0");
        return false;
    }
    if (in.travellerIds.size() > kMaxTravellerIds) {
        ctx.OutputMessage(net::MsgTip, "出差人员超越上限");
        return false;
    }
    out.travellers = toInt(in.travellers);
    out.advance = toInt(in.advance);
    net::setField(out.begin, TripTimeText(in.start));
    net::setField(out.end, TripTimeText(in.end));
    // Short-circuiting stops at the first field that fails to copy, after its message.
    return copyField(ctx, out.from, in.from, "出发地") && copyField(ctx, out.to, in.to, "目的地") &&
           copyField(ctx, out.contact, in.contact, "联系人") && copyField(ctx, out.phone, in.phone, "联系人电话") &&
           copyField(ctx, out.purpose, in.purpose, "费用说明") && copyField(ctx, out.task, in.task, "任务") &&
           copyField(ctx, out.remark, in.remark, "备注") && copyField(ctx, out.names, in.travellerNames, "出差人员");
}

int32_t SaveTrip(ClientContext& ctx, int32_t tripId, const std::string& ids, const net::TripRecord& rec) {
    // A negative trip id means add (subcommand 1, no id); otherwise it is a modify (3) with the id
    // in status.
    const bool add = tripId < 0;
    const std::string opName = add ? "添加出差记录 " : "修改出差记录 ";
    if (ids.size() > kMaxTravellerIds) {
        ctx.OutputMessage(net::MsgTip, "出差人员超越上限");
        return -1;
    }
    net::NetPacket p(0x14, static_cast<uint16_t>(add ? 0x01 : 0x03));
    p.selector = 0;
    if (!add) p.status = tripId;
    std::memcpy(p.payload, ids.data(), ids.size());
    // The length is the id text plus 3, so the limit of 197 gives at most 200.
    p.length = static_cast<uint32_t>(ids.size() + 3);
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, &rec, sizeof rec) || !readReply(ctx, p)) return -1;
    const std::string text = opName + p.payloadStr();
    // -1 is shown as an error, values below -1 as a tip and any other value as success. Every
    // negative status is returned as -1.
    if (p.status == -1) ctx.OutputMessage(net::MsgError, text);
    else if (p.status < -1) ctx.OutputMessage(net::MsgTip, text);
    else ctx.OutputMessage(net::MsgSuccess, text);
    return p.status < 0 ? -1 : p.status;
}

namespace {
// Selector 0 fetches the trip record and 1 fetches its report; both treat status -1 as a refusal
// with a message.
template <class R> bool fetchTripBlock(ClientContext& ctx, int32_t tripId, uint16_t selector, const char* opName, R& out) {
    net::NetPacket p(0x14, 0x04);
    p.selector = selector;
    p.status = tripId;
    if (!net::SendPacket(ctx.conn, p) || !readReply(ctx, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, std::string(opName) + p.payloadStr());
        return false;
    }
    return net::RecvAll(ctx.conn, &out, sizeof out);
}
} // namespace

bool FetchTrip(ClientContext& ctx, int32_t tripId, net::TripRecord& out) {
    return fetchTripBlock(ctx, tripId, 0, "获取出差信息 ", out);
}

bool FetchTripReport(ClientContext& ctx, int32_t tripId, net::TripReportRecord& out) {
    return fetchTripBlock(ctx, tripId, 1, "获取出差报告 ", out);
}

bool AddRouteLeg(ClientContext& ctx, const RouteLeg& leg, std::string& route, std::string& total) {
    // From, to and transport are required.
    if (Trim(leg.from).empty() || Trim(leg.to).empty() || Trim(leg.transport).empty()) {
        ctx.OutputMessage(net::MsgTip, "带*号必填");
        return false;
    }
    // A blank cost counts as "0". With total "100" and cost "50", total becomes "150" and
    // "A->B(50元 x);" is appended after a blank. A non-numeric total counts as 0.
    std::string cost = Trim(leg.cost).empty() ? std::string("0") : Trim(leg.cost);
    total = std::to_string(toInt(total) + toInt(cost));
    std::string text = fmt("%s->%s(%s元 %s);", Trim(leg.from).c_str(), Trim(leg.to).c_str(), cost.c_str(),
                           Trim(leg.note).c_str());
    if (!route.empty()) route += ' ';
    route += text;
    return true;
}

bool BuildTripReport(ClientContext& ctx, int32_t tripId, const TripReportInput& in, net::TripReportRecord& out) {
    std::memset(&out, 0, sizeof out);
    // A report needs a saved trip, which has a non-negative id.
    if (tripId < 0) {
        ctx.OutputMessage(net::MsgTip, "请先保存出差申请");
        return false;
    }
    if (!in.appraiseChosen) {
        ctx.OutputMessage(net::MsgTip, "对方公司评价必选项");
        return false;
    }
    auto sink = sinkOf(ctx);
    if (!RequireField(in.route, "总路线", sink) || !RequireField(in.completion, "任务完成情况", sink)) return false;
    out.totalCost = toInt(in.total);
    out.appraise = in.appraise;
    return copyField(ctx, out.route, in.route, "总路线") && copyField(ctx, out.completion, in.completion, "任务完成情况") &&
           copyField(ctx, out.otherEval, in.otherEval, "对方公司评价备注") &&
           copyField(ctx, out.leaderEval, in.leaderEval, "我方公司评价");
}

bool SaveTripReport(ClientContext& ctx, int32_t tripId, const net::TripReportRecord& rec) {
    net::NetPacket p(0x14, 0x03);
    p.selector = 1;
    p.status = tripId;
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, &rec, sizeof rec)) return false;
    // The key text is the trip id alone, so exactly one reply item is expected, and the report
    // counts as saved only when exactly that one succeeded.
    BatchResult r = ReceiveSaveResults(ctx, "保存出差报告 ", std::to_string(tripId), nullptr, 34, 3);
    return !r.stopped && r.succeeded == 1;
}

std::vector<std::string> PunchLines(const char* data, size_t size) {
    std::vector<std::string> lines;
    std::string current, line;
    size_t pos = 0;
    while (pos < size) {
        const char* s = data + pos;
        // strnlen is bounded by the bytes left, so a final text without a terminator ends at the
        // buffer's end; pos then steps past the terminator.
        size_t n = strnlen(s, size - pos);
        pos += n + 1;
        if (n == 0) break; // a stream's closing empty text
        std::string text = net::fromGbkLossy(std::string_view(s, n));
        // A text that is not a punch (the day's reasons, which follow its punches) stands on a
        // line of its own under them.
        if (text.size() < 11 || text[4] != '-' || text[7] != '-' || text[10] != ' ') {
            if (!line.empty()) lines.push_back(current + ":   " + line);
            line.clear();
            current.clear();
            lines.push_back(text);
            continue;
        }
        // For "YYYY-MM-DD hh:mm:ss(x)", date is the first 10 characters and rest is "hh:mm:ss(x)".
        // shown keeps rest's first 5 characters and everything from index 8, giving "hh:mm(x)"
        // without the seconds.
        std::string date = text.substr(0, 10);
        std::string rest = text.size() > 11 ? text.substr(11) : std::string();
        std::string shown = rest.substr(0, 5) + (rest.size() > 8 ? rest.substr(8) : std::string());
        // A new date writes out the previous day's line first.
        if (date != current) {
            if (!current.empty()) lines.push_back(current + ":   " + line);
            line.clear();
            current = date;
        }
        // A time with a parenthesised note is followed by one blank; other times by five.
        line += shown + (shown.find('(') == std::string::npos ? "     " : " ");
    }
    // Writes out the last day's line, which no later date flushed.
    if (!line.empty()) lines.push_back(current + ":   " + line);
    return lines;
}

void ShowPunches(ClientContext& ctx, int32_t attendanceId) {
    net::NetPacket p(0x1F, 0x05);
    p.status = attendanceId;
    if (!net::SendPacket(ctx.conn, p)) return;
    // PunchLines is called once per received chunk, and each chunk's lines are shown as info
    // messages.
    net::ReceiveChain("获取员工打卡信息", ctx.conn, p, [&](std::span<const char> data) {
        for (const auto& l : PunchLines(data.data(), data.size())) ctx.OutputMessage(net::MsgInfo, l);
    });
}

namespace {
std::string dayText(int64_t secs) {
    std::tm t = local(secs);
    return fmt("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}
std::string dateTimeText(int64_t secs) {
    std::tm t = local(secs);
    return fmt("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
               t.tm_sec);
}
} // namespace

bool DailyCompute(ClientContext& ctx, const AttendanceRequest& r) {
    // Stops when the context lacks this right.
    if (!ctx.HasRight(42, 5)) return false;
    // An empty key text is allowed only when every employee is chosen.
    if (r.keyText.empty() && !r.allEmployees) {
        ctx.OutputMessage(net::MsgTip, "日考勤计算 请选择员工");
        return false;
    }
    net::NetPacket p(0x1F, 0x09);
    // Record mode sends selector 1 and no dates; otherwise the two picker days go in the texts.
    p.selector = r.recordMode ? 1 : 0;
    if (!r.recordMode) {
        // The span is counted in whole days by integer division: 32 days and 23 hours gives 32 and
        // passes, while 33 full days is rejected.
        if ((r.to - r.from) / 86400 >= 33) {
            ctx.OutputMessage(net::MsgTip, "日考勤时间跨度不能超过32天");
            return false;
        }
        p.setText1(dayText(r.from));
        p.setText2(dayText(r.to));
    }
    if (!net::SendWithText(p, ctx.conn, r.keyText) || !readReply(ctx, p)) return false;
    // Status 0 means the computation was started and 1 that the server is busy. Only 0 returns
    // true.
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "日考勤计算 " + p.payloadStr());
    else if (p.status == 0) ctx.OutputMessage(net::MsgTip, "计算指令已发出,计算时间可能比较长,请稍后再查询结果");
    else if (p.status == 1) ctx.OutputMessage(net::MsgTip, "服务器日考勤计算程序在忙...请稍后再试");
    return p.status == 0;
}

int DailyComputeState(ClientContext& ctx, std::string& text) {
    net::NetPacket p(0x1F, 0x0B);
    // Also returns -1 when the request cannot be sent or answered; text is left unchanged in that
    // case.
    if (!net::SendPacket(ctx.conn, p) || !readReply(ctx, p)) return -1;
    text = p.payloadStr();
    if (p.status == -1) ctx.OutputMessage(net::MsgError, "日考勤计算进度 " + text);
    return p.status;
}

bool MonthlyStatistics(ClientContext& ctx, const std::string& year, const std::string& month) {
    if (!ctx.HasRight(50, 5)) return false;
    net::NetPacket p(0x1F, 0x0A);
    // Year and month are joined with "-" exactly as given, without padding.
    p.setText1(year + "-" + month);
    if (!net::SendPacket(ctx.conn, p) || !readReply(ctx, p)) return false;
    const std::string text = "月考勤统计 " + p.payloadStr();
    if (p.status == -1) ctx.OutputMessage(net::MsgError, text);
    else if (p.status < 0) ctx.OutputMessage(net::MsgTip, text);
    else ctx.OutputMessage(net::MsgSuccess, text);
    return p.status >= 0;
}

bool DeletePatches(ClientContext& ctx, const AttendanceRequest& r) {
    const std::string op = "批量删除补卡(按时间段) ";
    if (!ctx.HasRight(17, 2)) return false;
    if (r.keyText.empty()) {
        ctx.OutputMessage(net::MsgTip, op + "请选择员工");
        return false;
    }
    net::NetPacket p(0x1F, 0x08);
    p.selector = r.recordMode ? 1 : 0;
    if (!r.recordMode) {
        p.setText1(dateTimeText(r.from));
        p.setText2(dateTimeText(r.to));
    }
    if (!net::SendWithText(p, ctx.conn, r.keyText) || !readReply(ctx, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, op + p.payloadStr());
        return false;
    }
    // The participant count comes from the key text; the number deleted is the reply status.
    ctx.OutputMessage(net::MsgPlain, fmt("==========%s 参与人数:%d  删除量:%d ============", op.c_str(),
                                         CountItems(r.keyText), p.status));
    return true;
}

bool PatchAtTime(ClientContext& ctx, const std::string& keyText, int64_t when) {
    const std::string op = "批量补卡(按指定时间) ";
    if (!ctx.HasRight(17, 1)) return false;
    if (keyText.empty()) {
        ctx.OutputMessage(net::MsgTip, op + "请选择员工");
        return false;
    }
    net::NetPacket p(0x1F, 0x06);
    p.setText1(dateTimeText(when));
    if (!net::SendWithText(p, ctx.conn, keyText) || !readReply(ctx, p)) return false;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, op + p.payloadStr());
        return false;
    }
    const int planned = CountItems(keyText);
    ctx.OutputMessage(net::MsgPlain,
                      fmt("==========%s 计划补卡量:%d  成功:%d  失败:%d(在指定时间为不在职状态会导致补卡失败)============",
                          op.c_str(), planned, p.status, planned - p.status));
    return true;
}

bool PatchBySegments(ClientContext& ctx, const AttendanceRequest& r, const bool (&flags)[11]) {
    const std::string op = "批量补卡(自定义班段) ";
    if (!ctx.HasRight(17, 1)) return false;
    if (r.keyText.empty()) {
        ctx.OutputMessage(net::MsgTip, op + "请选择员工");
        return false;
    }
    net::NetPacket p(0x1F, 0x07);
    p.selector = r.recordMode ? 1 : 0;
    if (!r.recordMode) {
        p.setText1(dayText(r.from));
        p.setText2(dayText(r.to));
    }
    // The 11 flags are written into the payload as '1' or '0' characters, in the order of the
    // header's flag list.
    for (int i = 0; i < 11; ++i) p.payload[i] = flags[i] ? '1' : '0';
    p.length = 0;
    // The key text goes in a second packet sent after the first. The reply is read into that
    // second packet, and its status is the total number of patches.
    net::NetPacket second;
    if (!net::SendPacket(ctx.conn, p) || !net::SendWithText(second, ctx.conn, r.keyText) || !readReply(ctx, second))
        return false;
    if (second.status == -1) {
        ctx.OutputMessage(net::MsgError, op + second.payloadStr());
        return false;
    }
    ctx.OutputMessage(net::MsgPlain, fmt("========== %s 参与补卡人数:%d  总补卡量:%d ==========", op.c_str(),
                                         CountItems(r.keyText), second.status));
    return true;
}

} // namespace core
