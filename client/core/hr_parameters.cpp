/*
 * Loads and saves the HR parameter set and the extended parameters over function 0x17, and checks
 * the values typed for them. Fixed parameters travel as one NUL-separated block.
 * BuildParameterText writes it for subfunction 3, and LoadHrParameters receives subfunction 4's
 * block, which ParseParameterBlock reads as kHrParameters NUL-ended values. Extended parameters
 * are a row table loaded with subfunction 5 and changed one value at a time through
 * SetExtParameter. A counting period is stored as a fixed-position text written by FormatPeriod
 * and read back by ParsePeriod.
 */
#include "client/core/hr_parameters.h"

#include <cstdio>
#include <cstdlib>

#include "client/core/context.h"
#include "client/core/record_requests.h"
#include "net/exchange.h"
#include "net/gbk.h"

namespace core {

namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Zeros are added on the left up to two characters ("7" gives "07"); longer text is kept as is.
std::string pad2(const std::string& s) { return s.size() >= 2 ? s : std::string(2 - s.size(), '0') + s; }

} // namespace

// Gives "11 08:00 17:30": two flags, then start and end times at the fixed positions ParsePeriod
// reads.
std::string FormatPeriod(const CountingPeriod& p) {
    return std::string(p.enabled ? "1" : "0") + (p.endValid ? "1" : "0") + " " + pad2(p.startHour) + ":" +
           pad2(p.startMinute) + " " + pad2(p.endHour) + ":" + pad2(p.endMinute);
}

CountingPeriod ParsePeriod(const std::string& t) {
    CountingPeriod p;
    // A text too short for a part leaves that part empty.
    auto part = [&](size_t at, size_t n) { return t.size() >= at + n ? t.substr(at, n) : std::string(); };
    p.enabled = part(0, 1) == "1";
    p.endValid = part(1, 1) == "1";
    p.startHour = part(3, 2);
    p.startMinute = part(6, 2);
    p.endHour = part(9, 2);
    p.endMinute = part(12, 2);
    return p;
}

bool CheckPeriods(const std::array<CountingPeriod, 3>& periods) {
    for (const auto& p : periods) {
        // Only upper bounds are checked; atoi reads an empty or non-numeric field as 0, which
        // passes.
        if (std::atoi(p.startHour.c_str()) > 23 || std::atoi(p.endHour.c_str()) > 23) return false;
        if (std::atoi(p.startMinute.c_str()) > 59 || std::atoi(p.endMinute.c_str()) > 59) return false;
    }
    return true;
}

std::string BuildParameterText(const HrValues& values) {
    std::string out;
    for (int n = 1; n <= kHrParameters; ++n) {
        out += std::to_string(n);
        out.push_back('\0');
        // Each value is trimmed, converted to GBK and quoted after its 1-based number:
        // "1\0'abc'\0". A final extra NUL ends the list.
        out += "'" + net::toGbk(trimmed(values[n - 1])) + "'";
        out.push_back('\0');
    }
    out.push_back('\0');
    return out;
}

bool ParseParameterBlock(std::span<const char> block, HrValues& values) {
    size_t pos = 0;
    for (int n = 0; n < kHrParameters; ++n) {
        size_t e = pos;
        while (e < block.size() && block[e] != '\0') ++e;
        // Returns false when the block ends before the n-th terminator; values already read stay
        // changed.
        if (e >= block.size()) return false;
        values[n] = net::fromGbkLossy(std::string_view(block.data() + pos, e - pos));
        pos = e + 1;
    }
    return true;
}

// The first box wins, so both checked gives "1".
std::string ConvertChoice(bool firstChecked, bool secondChecked) {
    return firstChecked ? "1" : secondChecked ? "2" : "0";
}

// Digits with at most one point; no sign is allowed, and an empty value passes.
bool ExtNumberOk(const std::string& v) {
    int points = 0;
    for (char ch : v) {
        if (ch == '.') ++points;
        else if (ch < '0' || ch > '9') return false;
    }
    return points <= 1;
}

// Checks the shape only, not the ranges of month or day.
bool ExtDateOk(const std::string& v) {
    if (v.size() != 10 || v[4] != '-' || v[7] != '-') return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (i != 4 && i != 7 && (v[i] < '0' || v[i] > '9')) return false;
    return true;
}

// An empty result means the value fits its type; any type other than the three gives "".
std::string ExtValueError(int row, const std::string& type, const std::string& value) {
    char b[200] = {};
    if (type == "整数" && !ExtNumberOk(value))
        std::snprintf(b, sizeof b, "第%d行 参数值填写有误只能填写数字类型", row);
    else if (type == "小数" && !ExtNumberOk(value))
        std::snprintf(b, sizeof b, "第%d行 参数值填写有误,只能填写数字或者\".\"号", row);
    else if (type == "日期" && !ExtDateOk(value))
        std::snprintf(b, sizeof b, "第%d行 参数值填写有误 不是标准的日期格式 (如:2020-01-01)", row);
    return b;
}

int LoadHrParameters(ClientContext& ctx, HrValues& values) {
    net::NetPacket p(0x17, 0x04);
    if (!net::RoundTrip(ctx.conn, p)) return 0;
    if (p.status == -1 || p.length < 1) {
        ctx.OutputMessage(net::MsgError, "获取参数数据" + p.payloadStr());
        return 0;
    }
    // A length over the block limit marks the connection lost instead of reading it.
    if (p.length > net::kMaxBlock) {
        ctx.conn.markLost();
        return 0;
    }
    if (!net::RecvAll(ctx.conn, ctx.conn.blockBuffer(), p.length)) return 0;
    // The block is read into the connection's block buffer; the result is 1 only when every value
    // parses.
    return ParseParameterBlock(std::span<const char>(ctx.conn.blockBuffer(), p.length), values) ? 1 : 0;
}

int SaveHrParameters(ClientContext& ctx, const HrValues& values) {
    const std::string text = BuildParameterText(values);
    // The size is checked before anything is sent.
    if (text.size() > net::kMaxBlock) {
        ctx.OutputMessage(net::MsgError, "参数值超长于缓冲区,请联系开发团队");
        return 0;
    }
    net::NetPacket p(0x17, 0x03);
    // length announces the block that SendAll sends right after the header.
    p.length = static_cast<uint32_t>(text.size());
    // Always a block of its own, however short.
    if (!net::SendPacket(ctx.conn, p) || !net::SendAll(ctx.conn, text.data(), static_cast<long>(text.size())))
        return 0;
    if (!net::RecvPacket(ctx.conn, p)) return 0;
    if (p.status == -1) {
        ctx.OutputMessage(net::MsgError, "参数保存 " + p.payloadStr());
        return 0;
    }
    ctx.OutputMessage(net::MsgSuccess, "参数保存");
    return 1;
}

int LoadExtParameters(ClientContext& ctx, RowTable& table) {
    net::NetPacket p(0x17, 0x05);
    return net::ExchangeRequest("初始化参数数据 ", ctx.conn, p,
                                [&](std::span<const char> s) { net::AppendRows(s, table, true); });
}

int SetExtParameter(ClientContext& ctx, int op, int32_t id, const std::string& value) {
    net::NetPacket p(0x17, static_cast<uint16_t>(op));
    p.status = id;
    const std::string g = net::toGbk(value);
    // The payload must hold the text plus its terminating NUL, hence >=. Returns -1 without
    // sending.
    if (g.size() >= sizeof p.payload) {
        ctx.OutputMessage(net::MsgTip, "值超长");
        return -1;
    }
    p.setPayloadBytes(g.c_str(), g.size() + 1); // length stays 0
    // op selects the subfunction and status carries the parameter id.
    return SendCommand(ctx, p, "设置扩展参数值 ", true);
}

} // namespace core
