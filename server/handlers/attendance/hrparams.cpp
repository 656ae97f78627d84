// The HR parameters (37 numbered values) and the extended parameter table. Only the super
// administrator reads or changes them; the audit levels among them set the audit steps of
// their views.
#include "server/handlers/attendance/hrparams.h"

#include <cctype>
#include <cstring>

#include "net/gbk.h"
#include "server/handlers/attendance/setup_common.h"
#include "server/session.h"

namespace virud {
namespace {

// The check passes at level 2 or higher. Otherwise it sends the error reply and returns false, and
// callers just return.
bool superOnly(Ctx& c) {
    if (c.level() >= 2) return true;
    c.error("需要超级管理员权限");
    return false;
}

void loadParameters(Ctx& c) {
    // The reply is read as a block of `length` bytes unless it is an error.
    c.setBlockReply();
    if (!superOnly(c)) return;
    // There is one slot per parameter. A number with no stored row is sent as an empty string.
    std::vector<std::string> values(kHrParameterCount);
    auto st = c.db().prepare("SELECT no, value FROM hr_parameters WHERE no BETWEEN 1 AND 37");
    while (st->step()) values[st->i32(0) - 1] = st->text(1);
    // The block holds the 37 values in number order, each GBK-encoded and followed by a NUL.
    std::string block;
    for (const auto& v : values) {
        block += net::toGbk(v);
        block.push_back('\0');
    }
    net::NetPacket p;
    p.status = 1;
    p.length = static_cast<uint32_t>(block.size());
    // The raw bytes follow the header only when the header was sent.
    if (c.reply(p)) c.sendRaw(block.data(), block.size());
}

// Every failure of the save is status -1: the client counts any other status as success.
void saveParameters(Ctx& c) {
    const uint32_t n = c.req.length;
    // The length is checked before anything is allocated. A length of 0, or one above kMaxBlock,
    // is rejected without reading the body.
    if (n == 0 || n > net::kMaxBlock) return void(c.error("参数数据长度有误"));
    std::string block(n, '\0');
    // The body is read before the rights check, so its bytes are taken off the connection even
    // when the request is then refused.
    if (!c.readRaw(block.data(), n)) return;
    if (!superOnly(c)) return;
    std::string why;
    // All 37 values are parsed and checked before any row is written.
    auto values = parseParameterText(block, why);
    if (!values) return void(c.error(why));
    auto& db = c.db();
    store::Transaction t(db);
    auto up = db.prepare("UPDATE hr_parameters SET value=? WHERE no=?");
    // Parameter number i+1 receives values[i].
    for (int i = 0; i < kHrParameterCount; ++i) {
        up->reset();
        up->args((*values)[i], i + 1);
        up->step();
    }
    // Each view listed in hr_audit_views gets, as its AuditSteps, the integer value of the
    // parameter it is mapped to. For example, a view mapped to parameter 5 that is saved as '3'
    // gets 3 steps. Views not listed keep their steps.
    db.run("UPDATE view_types SET AuditSteps = (SELECT CAST(p.value AS INTEGER) FROM hr_audit_views a "
           "JOIN hr_parameters p ON p.no=a.no WHERE a.ViewType=view_types.ViewType) "
           "WHERE ViewType IN (SELECT ViewType FROM hr_audit_views)");
    t.commit();
    c.ok("参数已保存");
}

const char* yesNo(int64_t v) { return v ? "是" : "否"; }

void listExtended(Ctx& c) {
    if (!superOnly(c)) return;
    // Rows are sorted by Par_Order, with ties broken by Par_Id.
    auto st = c.db().prepare("SELECT Par_Id, Par_Module, Par_Desc, Par_Type, Par_Value, Par_Enabled, Par_Remark "
                             "FROM ext_parameters ORDER BY Par_Order, Par_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add(st->i32(0), {st->text(1), st->text(2), st->text(3), st->text(4), yesNo(st->i64(5)), st->text(6)}))
            return;
    w.finish();
}

void setExtendedValue(Ctx& c) {
    const std::string v = setup::payloadText(c);
    if (!superOnly(c)) return;
    auto type = c.db().scalarText("SELECT Par_Type FROM ext_parameters WHERE Par_Id=?", c.req.status);
    // When no parameter has this id, scalarText returns empty.
    if (!type) return void(c.error("参数不存在"));
    std::string why;
    if (!checkExtendedValue(*type, v, why)) return void(c.error(why));
    // A missing key becomes "". No branch of checkAttendanceSetting matches "", so such a value
    // passes that check.
    const std::string key = c.db().scalarText("SELECT Par_Key FROM ext_parameters WHERE Par_Id=?", c.req.status).value_or("");
    if (!checkAttendanceSetting(key, v, why)) return void(c.error(why));
    c.db().run("UPDATE ext_parameters SET Par_Value=? WHERE Par_Id=?", v, c.req.status);
    c.ok("参数值已保存");
}

void setExtendedEnabled(Ctx& c) {
    const std::string v = setup::payloadText(c);
    if (!superOnly(c)) return;
    if (v != "0" && v != "1") return void(c.error("启用标记应为0或1"));
    // The result of run is taken as the number of rows changed. A result of 0 means no parameter
    // has that id.
    if (c.db().run("UPDATE ext_parameters SET Par_Enabled=? WHERE Par_Id=?", v == "1" ? 1 : 0, c.req.status) == 0)
        return void(c.error("参数不存在"));
    c.ok(v == "1" ? "已启用" : "已停用");
}

void registerHrParameters(Dispatch& d) {
    d.on(0x17, 0x03, saveParameters, Needs::login, Framing::raw);
    d.on(0x17, 0x04, loadParameters);
    d.on(0x17, 0x05, listExtended);
    // Their values travel in the payload field while `length` stays 0.
    d.on(0x17, 0x06, setExtendedValue, Needs::login, Framing::raw);
    d.on(0x17, 0x07, setExtendedEnabled, Needs::login, Framing::raw);
}

Registrar reg(registerHrParameters);

// The text must be non-empty and made only of ASCII digits.
bool digits(const std::string& v) { return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos; }

// Up to three characters of digits with at most one point; empty means off.
bool smallNumber(const std::string& v) {
    if (v.empty()) return true;
    if (v.size() > 3 || v.find_first_not_of("0123456789.") != std::string::npos) return false;
    // At most one point is allowed, and a point alone fails. So "1.5", "12." and "10" pass, while
    // "." and "1.." fail.
    return v.find('.') == v.rfind('.') && v != ".";
}

bool oneOf(const std::string& v, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (v == a) return true;
    return false;
}

} // namespace

bool checkPeriodText(const std::string& v) {
    if (v.size() != 14) return false;
    // two(at, max) reads the two characters at at and at+1 as a two-digit number and requires it
    // to be at most max.
    auto two = [&](size_t at, int max) {
        return std::isdigit((unsigned char)v[at]) && std::isdigit((unsigned char)v[at + 1]) &&
               (v[at] - '0') * 10 + (v[at + 1] - '0') <= max;
    };
    // Each flag must be 0 or 1, each hour at most 23 and each minute at most 59. So "11 24:00
    // 17:00" fails.
    return (v[0] == '0' || v[0] == '1') && (v[1] == '0' || v[1] == '1') && v[2] == ' ' && two(3, 23) && v[5] == ':' &&
           two(6, 59) && v[8] == ' ' && two(9, 23) && v[11] == ':' && two(12, 59);
}

bool checkHrParameter(int no, const std::string& v) {
    // These numbers are audit levels. Each must be a single digit from 0 to 6.
    static const int audit[] = {3, 4, 5, 6, 7, 8, 9, 10, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
    for (int a : audit)
        if (no == a) return v.size() == 1 && v[0] >= '0' && v[0] <= '6';
    switch (no) {
    // The value may take at most 5 GBK bytes and may contain no single quote.
    case 1: return net::gbkLength(v) <= 5 && v.find('\'') == std::string::npos;
    // digits() runs first, so stoi only ever sees one or two digits. The value must then be
    // between 3 and 10.
    case 2: return digits(v) && v.size() <= 2 && std::stoi(v) >= 3 && std::stoi(v) <= 10;
    case 11: return v.empty() || (digits(v) && v.size() <= 3); // minutes: whole numbers only
    case 12: return oneOf(v, {"0", "1", "2"});
    case 17: return oneOf(v, {"", "0", "1", "2"});
    case 18: case 19: case 21: case 24: return oneOf(v, {"0", "1"});
    case 35: case 36: case 37: return checkPeriodText(v);
    default: return smallNumber(v); // 11, 13..16, 20, 23
    }
}

std::optional<std::vector<std::string>> parseParameterText(std::string_view block, std::string& error) {
    std::vector<std::string> values;
    size_t pos = 0;
    // next returns the text up to the next NUL and moves pos past that NUL. It returns false when
    // no NUL is left.
    auto next = [&](std::string& out) {
        size_t e = block.find('\0', pos);
        if (e == std::string_view::npos) return false;
        out.assign(block.substr(pos, e - pos));
        pos = e + 1;
        return true;
    };
    for (int n = 1; n <= kHrParameterCount; ++n) {
        std::string number, quoted;
        if (!next(number) || !next(quoted)) {
            error = "参数数据不完整,缺少第" + std::to_string(n) + "项";
            return std::nullopt;
        }
        // The number must be the exact decimal text of n, so "01", or a skipped number, fails.
        if (number != std::to_string(n)) {
            error = "参数数据第" + std::to_string(n) + "项的编号 \"" + number.substr(0, 8) + "\" 有误";
            return std::nullopt;
        }
        // The value must be wrapped in single quotes, which are then stripped. So "''" yields an
        // empty value.
        if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') {
            error = "参数" + std::to_string(n) + "的值应在单引号中";
            return std::nullopt;
        }
        // fromGbk returns nullopt for bytes it cannot decode, and the error then shows "?" for the
        // value.
        auto value = net::fromGbk(quoted.substr(1, quoted.size() - 2));
        if (!value || !checkHrParameter(n, *value)) {
            error = "参数" + std::to_string(n) + "的值 \"" + (value ? value->substr(0, 20) : std::string("?")) + "\" 无效";
            return std::nullopt;
        }
        values.push_back(*value);
    }
    // After the 37 pairs, one more NUL must follow. Any bytes after it are ignored.
    if (pos >= block.size() || block[pos] != '\0') {
        error = "参数数据没有正确结束";
        return std::nullopt;
    }
    return values;
}

bool checkAttendanceSetting(const std::string& key, const std::string& v, std::string& error) {
    auto whole = [&](int lo, int hi) {
        // Allowing at most 4 digits keeps stoi within range.
        return !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos &&
               std::stoi(v) >= lo && std::stoi(v) <= hi;
    };
    // rfind(..., 0) == 0 tests for a prefix. So every per-department key starting with
    // "attendance.month_end_day.dept." shares the 1..31 range.
    if (key == "attendance.month_end_day" || key.rfind("attendance.month_end_day.dept.", 0) == 0) {
        if (!whole(1, 31)) error = "月考勤截止日应为1到31之间的整数";
    } else if (key == "attendance.absent_after") {
        if (!whole(0, 1440)) error = "迟到分钟数应为0到1440之间的整数";
    } else if (key == "attendance.night_allowance") {
        const size_t dot = v.find('.');
        // The value needs digits with at most one point, at most two decimals, no leading point
        // and no more than 7 characters. So "12.50" passes, while "1.234" and ".5" fail.
        const bool ok = !v.empty() && v.find_first_not_of("0123456789.") == std::string::npos &&
                        (dot == std::string::npos || (v.find('.', dot + 1) == std::string::npos && v.size() - dot - 1 <= 2)) &&
                        dot != 0 && v.size() <= 7;
        if (!ok) error = "夜班津贴应为金额,最多两位小数";
    } else if (key == "attendance.start_date") {
        // Only the length is checked, plus month characters 5-6 in 1..12 and day characters 8-9 in
        // 1..31.
        const bool ok = v.size() == 10 && std::stoi(v.substr(5, 2)) >= 1 && std::stoi(v.substr(5, 2)) <= 12 &&
                        std::stoi(v.substr(8, 2)) >= 1 && std::stoi(v.substr(8, 2)) <= 31;
        if (!ok) error = "考勤启用日期不是有效的日期";
    }
    // Success is read from error being empty, so the caller must pass an empty string. Keys with
    // no branch above always pass.
    return error.empty();
}

bool checkExtendedValue(const std::string& type, const std::string& v, std::string& error) {
    // A value of 200 GBK bytes or more is refused, whatever its type.
    if (net::gbkLength(v) >= 200) {
        error = "值超长";
        return false;
    }
    if (type == "整数" || type == "小数") {
        // "整数" and "小数" share one check: only digits and at most one point. An empty value passes.
        if (v.find_first_not_of("0123456789.") != std::string::npos || v.find('.') != v.rfind('.')) {
            error = type == "整数" ? "参数值填写有误只能填写数字类型" : "参数值填写有误,只能填写数字或者\".\"号";
            return false;
        }
    } else if (type == "日期") {
        // Only the shape is checked, not the ranges, so "9999-99-99" passes.
        bool ok = v.size() == 10 && v[4] == '-' && v[7] == '-';
        for (size_t i = 0; ok && i < v.size(); ++i)
            if (i != 4 && i != 7) ok = std::isdigit((unsigned char)v[i]);
        if (!ok) {
            error = "参数值填写有误 不是标准的日期格式 (如:2020-01-01)";
            return false;
        }
    }
    return true;
}

} // namespace virud
