// The work calendar: date types, the type of each day, big and small weeks.
#include <chrono>
#include <cstdio>
#include <set>

#include "net/gbk.h"
#include "server/store/codes.h"
#include "server/handlers/attendance/setup_common.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace setup;

constexpr int kMaxDateTypes = 23; // what the calendar's legend can show
// Both values go to requireRight together with 3. Every handler that only reads asks for
// kCalendarRead, and every handler that writes asks for kCalendarEdit.
constexpr int kCalendarRead = 4, kCalendarEdit = 3;

// The low byte is red, the next byte green and the third byte blue, so 0x3C2814 prints as
// "20,40,60". parseRgb reads this text back into the same packed value.
std::string rgbText(int64_t c) {
    char b[24];
    std::snprintf(b, sizeof b, "%d,%d,%d", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    return b;
}

// Each comma-separated field must be one to three decimal digits and at most 255. For example
// "1,2,3" gives 0x030201, while "1,2", "1,,3" and "256,0,0" give nullopt.
std::optional<int64_t> parseRgb(const std::string& s) {
    int v[3] = {}, n = 0;
    size_t b = 0;
    while (n < 3) {
        size_t e = s.find(',', b);
        std::string part = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        v[n++] = std::stoi(part);
        if (v[n - 1] > 255) return std::nullopt;
        if (e == std::string::npos) break;
        b = e + 1;
    }
    // Text with fewer than three fields, such as "1,2", leaves the loop with n below 3 and fails
    // here.
    if (n != 3 || s.find(',', b) != std::string::npos) return std::nullopt;
    return v[0] | (v[1] << 8) | (v[2] << 16);
}

void yearList(Ctx& c) {
    if (!c.requireRight(3, kCalendarRead)) return;
    using namespace std::chrono;
    // The year comes from the system clock cut to whole days.
    const int now = int(year_month_day{floor<days>(system_clock::now())}.year());
    std::set<int> years;
    // For a current year Y, the list always holds Y-2 through Y+2, even with no stored days. The
    // set drops duplicates of the stored years merged in below and sends every year in ascending
    // order.
    for (int y = now - 2; y <= now + 2; ++y) years.insert(y);
    // The year is the first four characters of the stored yyyy-mm-dd text.
    auto st = c.db().prepare("SELECT DISTINCT substr(Cal_Date, 1, 4) FROM calendar_days");
    while (st->step()) years.insert(std::atoi(st->text(0).c_str()));
    ChainWriter w(c);
    // When add fails, the handler returns at once and finish is never reached.
    for (int y : years)
        if (!w.add({std::to_string(y)})) return;
    w.finish();
}

void dateTypes(Ctx& c) {
    if (!c.requireRight(3, kCalendarRead)) return;
    // A fourth string tells what the computation makes of the type's days: 0 working day,
    // 1 rest day, 2 holiday. Readers that know three strings per row stop at the colour.
    auto st = c.db().prepare("SELECT Dt_Id, Dt_Name, Dt_Color, Dt_Kind FROM date_types ORDER BY Dt_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1), rgbText(st->i64(2)), st->text(3)})) return;
    w.finish();
}

void monthDays(Ctx& c) {
    if (!c.requireRight(3, kCalendarRead)) return;
    int y = 0, m = 0;
    // The month travels in text1 as yyyymm.
    if (!parseYearMonth(c.req.text1Str(), y, m)) return void(c.error("月份格式有误,应为yyyymm"));
    const int n = daysInMonth(y, m);
    // There is one string per day of the month, so a 29-day month sends 29 strings. A blank " "
    // stands for a day with no stored type.
    std::vector<std::string> days(n, " ");
    auto st = c.db().prepare("SELECT Cal_Date, Dt_Id FROM calendar_days WHERE Cal_Date BETWEEN ? AND ?");
    st->args(isoDate(y, m, 1), isoDate(y, m, n));
    while (st->step()) {
        // The day number comes from characters 8-9 of yyyy-mm-dd. The range check keeps d-1 inside
        // the vector.
        int d = std::atoi(st->text(0).substr(8, 2).c_str());
        if (d >= 1 && d <= n) days[d - 1] = st->text(1);
    }
    // All days of a month fit one packet's block many times over.
    ChainWriter w(c);
    if (!w.add(days)) return;
    w.finish();
}

void smallWeeks(Ctx& c) {
    if (!c.requireRight(3, kCalendarRead)) return;
    int y = 0, m = 0;
    // Unlike monthDays, the yyyymm text is read from the payload, because of this handler's raw
    // framing.
    if (!parseYearMonth(payloadText(c), y, m)) return void(c.error("月份格式有误,应为yyyymm"));
    auto st = c.db().prepare(
        "SELECT Cw_Saturday FROM calendar_weeks WHERE Cw_Small=1 AND Cw_Saturday BETWEEN ? AND ? ORDER BY Cw_Saturday");
    // The range runs from the month's first day to its last, so only that month's small Saturdays
    // are listed.
    st->args(isoDate(y, m, 1), isoDate(y, m, daysInMonth(y, m)));
    std::string list;
    while (st->step()) {
        std::string d = st->text(0);
        if (!list.empty()) list += ",";
        // Each yyyy-mm-dd is turned into yyyymmdd and joined with commas, the same form saveWeeks
        // reads. A month with no small weeks still replies status 1 with an empty payload.
        list += d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2);
    }
    net::NetPacket p;
    p.status = 1;
    p.setPayloadText(list);
    c.reply(p);
}

// Strings of a RowStream payload, up to the empty string that ends it.
std::vector<std::string> streamStrings(const std::string& raw) {
    return net::SplitStrings(std::span<const char>(raw.data(), raw.size()));
}

void saveMonth(Ctx& c) {
    const std::string raw = rawPayload(c);
    if (!c.requireRight(3, kCalendarEdit)) return;
    const std::string ys = c.req.text1Str(), ms = c.req.text2Str();
    int y = 0, m = 0;
    // The year must be four characters in text1 and the month two characters in text2. Joined,
    // they form the yyyymm text that parseYearMonth checks.
    if (ys.size() != 4 || ms.size() != 2 || !parseYearMonth(ys + ms, y, m)) return void(c.error("保存日历:年月有误"));
    const int n = daysInMonth(y, m);
    auto values = streamStrings(raw);
    // The count must match the month exactly: 31 strings for a 30-day month are refused.
    if (static_cast<int>(values.size()) != n)
        return void(c.error("保存日历:" + std::to_string(y) + "年" + std::to_string(m) + "月有" + std::to_string(n) +
                            "天,收到" + std::to_string(values.size()) + "天"));
    auto& db = c.db();
    // A type of 0 marks a day that gets no row.
    std::vector<int64_t> types(n, 0);
    for (int d = 0; d < n; ++d) {
        const std::string& v = values[d];
        // The " " that monthDays sends for an untyped day lands here. So a month that is read and
        // saved unchanged keeps those days untyped.
        if (v == "null" || v.empty() || v[0] == ' ') continue;
        // Allowing at most 10 digits and no sign keeps stoll within range.
        if (v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos)
            return void(c.error("保存日历:第" + std::to_string(d + 1) + "天的日期类型 \"" + v.substr(0, 12) + "\" 无效"));
        types[d] = std::stoll(v);
        // Every typed day is checked before anything is written. So a type deleted in the meantime
        // refuses the whole save with status -1 and leaves the month's rows untouched.
        if (!db.scalarInt("SELECT 1 FROM date_types WHERE Dt_Id=?", types[d]))
            return void(c.refuse("保存日历:第" + std::to_string(d + 1) + "天的日期类型已被删除,请重新打开日历", -1));
    }
    // The month is replaced as a whole. All its rows are deleted, and only the typed days are
    // inserted again, inside one transaction.
    store::Transaction t(db);
    db.run("DELETE FROM calendar_days WHERE Cal_Date BETWEEN ? AND ?", isoDate(y, m, 1), isoDate(y, m, n));
    auto ins = db.prepare("INSERT INTO calendar_days(Cal_Date, Dt_Id) VALUES(?, ?)");
    for (int d = 0; d < n; ++d) {
        // A type sent as "0" also ends up with no row.
        if (!types[d]) continue;
        // The prepared insert is reset before each reuse, so it can be bound again.
        ins->reset();
        ins->args(isoDate(y, m, d + 1), types[d]);
        ins->step();
    }
    t.commit();
    c.ok("日历已保存");
}

void saveWeeks(Ctx& c) {
    const std::string raw = rawPayload(c);
    if (!c.requireRight(3, kCalendarEdit)) return;
    auto values = streamStrings(raw);
    // The payload is pairs: a Saturday as yyyymmdd, then "1" for a small week or "0" for a big
    // one.
    if (values.size() % 2 != 0) return void(c.error("大小周数据不成对"));
    std::vector<std::pair<std::string, int>> weeks;
    for (size_t i = 0; i < values.size(); i += 2) {
        const std::string& d = values[i];
        int y = 0, m = 0;
        // The date must be exactly eight digits, and its first six must form a valid yyyymm.
        if (d.size() != 8 || !parseYearMonth(d.substr(0, 6), y, m) || d.find_first_not_of("0123456789") != std::string::npos)
            return void(c.error("大小周日期 \"" + d.substr(0, 12) + "\" 无效"));
        const int day = std::stoi(d.substr(6, 2));
        // The day must exist in that month, and weekdayOf must return 6, which is the value this
        // check takes as Saturday.
        if (day < 1 || day > daysInMonth(y, m) || weekdayOf(y, m, day) != 6)
            return void(c.error("大小周日期 " + d + " 不是星期六"));
        if (values[i + 1] != "0" && values[i + 1] != "1") return void(c.error("大小周标记应为0或1"));
        // Every pair is checked before any write, so one bad pair rejects the whole batch.
        weeks.emplace_back(isoDate(y, m, day), values[i + 1] == "1");
    }
    auto& db = c.db();
    store::Transaction t(db);
    // Each listed Saturday's row is deleted and then inserted again. If a Saturday appears twice,
    // its last flag wins. Saturdays that are not listed keep their rows.
    auto del = db.prepare("DELETE FROM calendar_weeks WHERE Cw_Saturday=?");
    auto ins = db.prepare("INSERT INTO calendar_weeks(Cw_Saturday, Cw_Small) VALUES(?, ?)");
    for (const auto& [d, small] : weeks) {
        del->reset();
        del->args(d);
        del->step();
        ins->reset();
        ins->args(d, small);
        ins->step();
    }
    t.commit();
    c.ok();
}

// The kind of a new date type travels in `text1` ("0" working day, "1" rest day, "2" holiday);
// without one it is a rest day, since a company's own day is most often a day off.
void addDateType(Ctx& c) {
    if (!c.requireRight(3, kCalendarEdit)) return;
    const std::string kindText = c.req.text1Str();
    if (!kindText.empty() && kindText != "0" && kindText != "1" && kindText != "2")
        return void(c.error("日期类型的性质应为工作日、休息日或节假日"));
    // An empty kind defaults to 1. Otherwise the single digit character is turned into its number.
    const int kind = kindText.empty() ? 1 : kindText[0] - '0';
    auto& db = c.db();
    // The count, the choice of id and the insert all run inside one transaction.
    store::Transaction t(db);
    // When 23 types already exist, the request is refused.
    if (db.scalarInt("SELECT COUNT(*) FROM date_types").value_or(0) >= kMaxDateTypes)
        return void(c.refuse("日期类型已达上限"));
    // nextCode picks an id within 1..INT32_MAX. An empty result is refused with the same message
    // as a full legend.
    const auto id = store::nextCode(db, "date_types", "Dt_Id", 1, INT32_MAX);
    if (!id) return void(c.refuse("日期类型已达上限"));
    // The new type gets a placeholder name and colour 0, which rgbText shows as "0,0,0". Dt_System
    // is 0, so the type can later be renamed or deleted.
    db.run("INSERT INTO date_types(Dt_Id, Dt_Name, Dt_Color, Dt_Kind, Dt_System) VALUES(?, '未定义', 0, ?, 0)", *id, kind);
    t.commit();
    // The new id is sent back in status. Its range, capped at INT32_MAX, keeps the cast exact.
    c.replyStatus(static_cast<int32_t>(*id), "已添加");
}

// The date type a request names; refuses (and returns false) for a missing or built-in one.
bool editableType(Ctx& c, bool builtInAllowed) {
    // req.status carries the date type's id. When no row matches, scalarInt returns empty.
    auto sys = c.db().scalarInt("SELECT Dt_System FROM date_types WHERE Dt_Id=?", c.req.status);
    if (!sys) return c.refuse("日期类型不存在", -1), false;
    // recolourDateType passes true, so built-in types can still change colour. renameDateType and
    // deleteDateType pass false.
    if (*sys && !builtInAllowed) return c.refuse("系统内定的日期类型不能修改名称或删除"), false;
    return true;
}

void renameDateType(Ctx& c) {
    const std::string name = payloadText(c);
    if (!c.requireRight(3, kCalendarEdit) || !editableType(c, false)) return;
    if (name.empty()) return void(c.refuse("类型名不能为空"));
    // The length is counted in GBK bytes, so a name may have up to 10 two-byte Chinese characters
    // or 20 ASCII characters.
    if (net::gbkLength(name) > 20) return void(c.refuse("类型名不能超过20个字节"));
    c.db().run("UPDATE date_types SET Dt_Name=? WHERE Dt_Id=?", name, c.req.status);
    c.ok();
}

void recolourDateType(Ctx& c) {
    const std::string text = payloadText(c);
    if (!c.requireRight(3, kCalendarEdit) || !editableType(c, true)) return;
    // The payload must be "r,g,b" text, stored packed as rgbText expects.
    auto colour = parseRgb(text);
    if (!colour) return void(c.error("颜色应为 红,绿,蓝 三个0-255的数"));
    c.db().run("UPDATE date_types SET Dt_Color=? WHERE Dt_Id=?", *colour, c.req.status);
    c.ok();
}

void deleteDateType(Ctx& c) {
    if (!c.requireRight(3, kCalendarEdit) || !editableType(c, false)) return;
    // Its days lose their type with it (the calendar's foreign key cascades).
    auto& db = c.db();
    // The type's days are deleted first and then the type itself, in one transaction, so either
    // both go or neither does.
    store::Transaction t(db);
    db.run("DELETE FROM calendar_days WHERE Dt_Id=?", c.req.status);
    db.run("DELETE FROM date_types WHERE Dt_Id=?", c.req.status);
    t.commit();
    c.ok();
}

void registerCalendar(Dispatch& d) {
    // Every command below is in group 0x0A. Each entry binds one command code to its handler.
    d.on(0x0A, 0x05, yearList);
    d.on(0x0A, 0x06, monthDays);
    d.on(0x0A, 0x07, dateTypes);
    // These carry their arguments in the payload field whatever `length` says.
    d.on(0x0A, 0x08, renameDateType, Needs::login, Framing::raw);
    d.on(0x0A, 0x09, recolourDateType, Needs::login, Framing::raw);
    d.on(0x0A, 0x0A, addDateType);
    d.on(0x0A, 0x0B, deleteDateType);
    d.on(0x0A, 0x0C, saveMonth, Needs::login, Framing::raw);
    d.on(0x0A, 0x0D, saveWeeks, Needs::login, Framing::raw);
    d.on(0x0A, 0x0E, smallWeeks, Needs::login, Framing::raw);
}

Registrar reg(registerCalendar);

} // namespace
} // namespace virud
