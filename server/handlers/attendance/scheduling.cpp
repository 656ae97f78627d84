// Scheduling: the shift palette, day colours, default schedules, rest rules, and the month
// schedule record of the schedule view.
#include <cstdio>
#include <cstring>
#include <set>

#include "net/gbk.h"
#include "net/records/schedule.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/attendance/scheduling.h"
#include "server/handlers/attendance/setup_common.h"
#include "server/session.h"

namespace virud {

using namespace setup;

namespace {

// Right number passed to requireRight by every handler here; the level is 3 for the writes and 4
// for the listings.
constexpr int kScheduleView = 9;

// Sends every palette entry as a two-text row, name then id, ordered by Pal_Kind and then Pal_Id;
// when ChainWriter::add fails the reply stops without finish.
void palette(Ctx& c) {
    auto st = c.db().prepare("SELECT Pal_Name, Pal_Id FROM shift_palette ORDER BY Pal_Kind, Pal_Id");
    ChainWriter w(c);
    while (st->step())
        if (!w.add({st->text(0), st->text(1)})) return;
    w.finish();
}

// Answers one row per day of the month given in text1 ("yyyymm"): the two-digit day, taken from
// characters 9–10 of the stored ISO date, and the colour of its date type as "r,g,b". A day
// without a calendar_days row joined to a date type gives no row.
void dayColours(Ctx& c) {
    int y = 0, m = 0;
    if (!parseYearMonth(c.req.text1Str(), y, m)) return void(c.error("月份格式有误,应为yyyymm"));
    auto st = c.db().prepare("SELECT substr(d.Cal_Date, 9, 2), t.Dt_Color FROM calendar_days d "
                             "JOIN date_types t ON t.Dt_Id=d.Dt_Id WHERE d.Cal_Date BETWEEN ? AND ? ORDER BY d.Cal_Date");
    // The range runs from the 1st to the last day of the month, e.g. 202402 gives 2024-02-01 ..
    // 2024-02-29.
    st->args(isoDate(y, m, 1), isoDate(y, m, daysInMonth(y, m)));
    ChainWriter w(c);
    while (st->step()) {
        const int64_t col = st->i64(1);
        char rgb[24];
        // The low byte is written first, then the next two: a stored 0xFF8000 gives "0,128,255".
        std::snprintf(rgb, sizeof rgb, "%d,%d,%d", int(col & 0xFF), int((col >> 8) & 0xFF), int((col >> 16) & 0xFF));
        if (!w.add({st->text(0), rgb})) return;
    }
    w.finish();
}

// All ids must name employees; answers the refusal itself.
bool allEmployees(Ctx& c, const std::vector<int64_t>& ids) {
    // Checking stops at the first bad id, so exactly one refusal is sent and the caller only has
    // to return on false; the department scope is fetched once for the whole list.
    if (ids.empty()) return c.error("请选择员工"), false;
    const auto scope = departmentScope(c);
    for (auto id : ids) {
        if (!c.db().scalarInt("SELECT 1 FROM employees WHERE EmpId=?", id))
            return c.error("员工 " + std::to_string(id) + " 不存在"), false;
        if (!scope.reachesEmployee(c.db(), id)) return c.error("员工 " + std::to_string(id) + " 不在您的管理范围内"), false;
    }
    return true;
}

// Six columns: id, job number, name, department, position and the default palette name, which is
// empty when DefaultScheduleId names no palette entry; the trailing space lets callers append a
// WHERE clause directly.
const char* kDefaultRow = "SELECT e.EmpId, e.Jobnum, e.EmpName, d.Dep_Name, e.Position, "
                          "COALESCE((SELECT p.Pal_Name FROM shift_palette p WHERE p.Pal_Id=e.DefaultScheduleId), '') "
                          "FROM employees e LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id ";

// Sends each remaining row of st keyed by EmpId, NULLs as empty texts; ok is shared with the
// caller, so once a send fails neither this loop nor the caller's keeps writing, and the caller
// must skip finish.
void sendDefaultRows(Ctx& c, store::Statement& st, ChainWriter& w, bool& ok) {
    while (ok && st.step()) {
        std::vector<std::string> row;
        for (int i = 0; i < 6; ++i) row.push_back(st.isNull(i) ? std::string() : st.text(i));
        ok = w.add(st.i32(0), row);
    }
    (void)c;
}

void saveDefault(Ctx& c) {
    // status holds the palette id to set and text the chosen employees; every employee is checked
    // before any update, so a single bad id changes nothing.
    if (!c.requireRight(kScheduleView, 3)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    auto& db = c.db();
    if (!paletteIdExists(db, c.req.status)) return void(c.error("所选班次或班组不存在"));
    // All updates commit together, after the palette id was found to exist.
    store::Transaction t(db);
    for (auto id : *ids) db.run("UPDATE employees SET DefaultScheduleId=? WHERE EmpId=?", c.req.status, id);
    t.commit();
    c.ok("已为 " + std::to_string(ids->size()) + " 名员工设置默认排班");
}

void clearDefault(Ctx& c) {
    if (!c.requireRight(kScheduleView, 3)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    auto& db = c.db();
    store::Transaction t(db);
    // 0 is the value that defaultsWhere treats as no default schedule.
    for (auto id : *ids) db.run("UPDATE employees SET DefaultScheduleId=0 WHERE EmpId=?", id);
    t.commit();
    c.ok("已清除 " + std::to_string(ids->size()) + " 名员工的默认排班");
}

void defaultsOf(Ctx& c) {
    // Unlike the saves, ids outside the caller's department scope are skipped without a refusal,
    // and ids with no employee simply give no row.
    if (!c.requireRight(kScheduleView, 4)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids) return;
    auto st = c.db().prepare(std::string(kDefaultRow) + "WHERE e.EmpId=?");
    const auto scope = departmentScope(c);
    ChainWriter w(c);
    bool ok = true;
    for (auto id : *ids) {
        if (!scope.reachesEmployee(c.db(), id)) continue;
        // The one prepared statement is reset and rebound for each id.
        st->reset();
        st->args(id);
        sendDefaultRows(c, *st, w, ok);
        if (!ok) return;
    }
    w.finish();
}

// Staff in service with (op 0x0B) or without (op 0x0A) a default schedule.
void defaultsWhere(Ctx& c, bool with) {
    if (!c.requireRight(kScheduleView, 4)) return;
    std::vector<store::Value> params;
    // An empty fence adds no condition; otherwise its parameters are bound from position 1, since
    // kDefaultRow itself has no placeholders.
    std::string fence = departmentScope(c).employeeCondition("e.EmpId", params);
    auto st = c.db().prepare(std::string(kDefaultRow) + "WHERE e.LeaveDate IS NULL AND e.State NOT IN ('离职', '退休') AND " +
                             (with ? "e.DefaultScheduleId<>0" : "e.DefaultScheduleId=0") +
                             (fence.empty() ? std::string() : " AND " + fence) + " ORDER BY e.EmpId");
    for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i) + 1, params[i]);
    ChainWriter w(c);
    bool ok = true;
    sendDefaultRows(c, *st, w, ok);
    if (ok) w.finish();
}

// --- rest rules ---------------------------------------------------------------------------

// The text of a packet that follows the first one of a rest-rule request.
bool secondText(Ctx& c, net::NetPacket& p, std::string& text) {
    // Reads the following packet into p; a length above kInlinePayload announces a raw block of
    // that many bytes, refused above kMaxBlock, otherwise the text sits in the fixed payload
    // field. Only the text up to the first NUL is decoded.
    if (!c.readPacket(p)) return false;
    std::string raw;
    if (p.length > net::kInlinePayload) {
        if (p.length > net::kMaxBlock) return false;
        raw.resize(p.length);
        if (!c.readRaw(raw.data(), raw.size())) return false;
    } else {
        raw.assign(p.payload, sizeof p.payload);
    }
    text = net::fromGbkLossy(std::string_view(raw.c_str()));
    return true;
}

// Makes sure every employee has a rest-rule row to update.
void ensureRestRows(store::Database& db, const std::vector<int64_t>& ids) {
    // An inserted row carries only EmpId, so its other columns start at the table defaults until
    // the caller's UPDATE sets them; the caller holds the transaction around both.
    for (auto id : ids)
        if (!db.scalarInt("SELECT 1 FROM rest_rules WHERE EmpId=?", id))
            db.run("INSERT INTO rest_rules(EmpId) VALUES(?)", id);
}

// Only the exact texts "0" and "1" count; " 1" or "01" give nullopt.
std::optional<int> flagText(const std::string& v) {
    if (v == "0") return 0;
    if (v == "1") return 1;
    return std::nullopt;
}

void saveWeekly(Ctx& c) {
    net::NetPacket second;
    std::string list;
    // The second packet is read before the rights and id checks, so it is consumed even when the
    // request is refused.
    if (!secondText(c, second, list)) return;
    if (!c.requireRight(kScheduleView, 3)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    std::string why;
    auto rule = parseWeeklyRest(list, why);
    if (!rule) return void(c.error(why));
    auto& db = c.db();
    store::Transaction t(db);
    ensureRestRows(db, *ids);
    // days[0] is Sunday and lands in xs_z0, days[1..6] in xs_z1..xs_z6.
    for (auto id : *ids)
        db.run("UPDATE rest_rules SET xs_z0=?, xs_z1=?, xs_z2=?, xs_z3=?, xs_z4=?, xs_z5=?, xs_z6=?, xs_DivBigorSmall=?, "
               "LestDayCalot=? WHERE EmpId=?",
               rule->days[0], rule->days[1], rule->days[2], rule->days[3], rule->days[4], rule->days[5], rule->days[6],
               rule->divBigSmall, rule->lestDayCalot, id);
    t.commit();
    c.ok();
}

void saveLastDays(Ctx& c) {
    if (!c.requireRight(kScheduleView, 3)) return;
    // status carries N, the count of last days of each month, and text1 the rest-day punch flag.
    const int n = c.req.status;
    if (n < 1 || n > 28) return void(c.error("休月份最后N天数,不能填大于28或者小于1的数字"));
    auto calot = flagText(c.req.text1Str());
    if (!calot) return void(c.error("休息日打卡标记应为0或1"));
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    auto& db = c.db();
    store::Transaction t(db);
    ensureRestRows(db, *ids);
    for (auto id : *ids) db.run("UPDATE rest_rules SET Rest_LastN=?, LestDayCalot=? WHERE EmpId=?", n, *calot, id);
    t.commit();
    c.ok();
}

void saveMonthDays(Ctx& c) {
    net::NetPacket second;
    std::string days;
    if (!secondText(c, second, days)) return;
    // Both packets must carry the same request class and operation; a second packet that differs
    // is taken as incomplete data.
    if (second.requestClass != c.req.requestClass || second.operation != c.req.operation)
        return void(c.error("休息日期号数据不完整"));
    if (!c.requireRight(kScheduleView, 3)) return;
    auto calot = flagText(c.req.text1Str());
    if (!calot) return void(c.error("休息日打卡标记应为0或1"));
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    std::string why;
    // E.g. "05,12,20" passes; "5,12" fails because each day needs two digits.
    if (!checkRestDayList(days, why)) return void(c.error(why));
    auto& db = c.db();
    store::Transaction t(db);
    ensureRestRows(db, *ids);
    for (auto id : *ids) db.run("UPDATE rest_rules SET Rest_Days=?, LestDayCalot=? WHERE EmpId=?", days, *calot, id);
    t.commit();
    c.ok();
}

void clearRest(Ctx& c) {
    if (!c.requireRight(kScheduleView, 3)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids || !allEmployees(c, *ids)) return;
    auto& db = c.db();
    store::Transaction t(db);
    // The row is deleted rather than zeroed, so restRows shows the employee with blank rule cells.
    for (auto id : *ids) db.run("DELETE FROM rest_rules WHERE EmpId=?", id);
    t.commit();
    c.ok();
}

void restRows(Ctx& c) {
    if (!c.requireRight(kScheduleView, 4)) return;
    auto ids = employeeIds(c, c.text);
    if (!ids) return;
    // Columns: five identity texts at 0..4, the division flag and Monday..Saturday then Sunday
    // (xs_z1..xs_z6, xs_z0) at 5..12, Rest_LastN 13, Rest_Days 14, the punch flag 15, and r.EmpId
    // at 16, which is NULL when the LEFT JOIN found no rest_rules row.
    auto st = c.db().prepare(
        "SELECT e.EmpId, e.Jobnum, e.EmpName, e.Position, d.Dep_Name, r.xs_DivBigorSmall, r.xs_z1, r.xs_z2, r.xs_z3, "
        "r.xs_z4, r.xs_z5, r.xs_z6, r.xs_z0, r.Rest_LastN, r.Rest_Days, r.LestDayCalot, r.EmpId "
        "FROM employees e LEFT JOIN departments d ON d.Dep_Id=e.Dep_Id LEFT JOIN rest_rules r ON r.EmpId=e.EmpId "
        "WHERE e.EmpId=?");
    const auto scope = departmentScope(c);
    ChainWriter w(c);
    for (auto id : *ids) {
        if (!scope.reachesEmployee(c.db(), id)) continue;
        st->reset();
        st->args(id);
        // An id with no employees row gives no reply row.
        if (!st->step()) continue;
        std::vector<std::string> row;
        for (int i = 0; i < 5; ++i) row.push_back(st->isNull(i) ? std::string() : st->text(i));
        const bool has = !st->isNull(16);
        // Without a rest row every rule cell is an empty text, so each row has 16 texts either
        // way.
        for (int i = 5; i <= 12; ++i) row.push_back(has ? (st->i64(i) ? "是" : "否") : "");
        // A Rest_LastN of 0 shows as empty, the same as no rule.
        row.push_back(has && st->i64(13) ? st->text(13) : "");
        row.push_back(has && !st->isNull(14) ? st->text(14) : "");
        row.push_back(has ? (st->i64(15) ? "是" : "否") : "");
        if (!w.add(st->i32(0), row)) return;
    }
    st->reset();
    w.finish();
}

// Binds the default-schedule handlers to operations of request class 0x0D and the rest-rule
// handlers to class 0x1E.
void registerScheduling(Dispatch& d) {
    d.on(0x0D, 0x06, palette);
    d.on(0x0D, 0x07, dayColours);
    d.on(0x0D, 0x09, saveDefault);
    d.on(0x0D, 0x0A, [](Ctx& c) { defaultsWhere(c, false); });
    d.on(0x0D, 0x0B, [](Ctx& c) { defaultsWhere(c, true); });
    d.on(0x0D, 0x0C, clearDefault);
    d.on(0x0D, 0x0D, defaultsOf);
    d.on(0x1E, 0x04, restRows);
    // The weekly and monthly-day saves send a second packet after the first.
    d.on(0x1E, 0x05, saveWeekly);
    d.trailer(0x1E, 0x05, net::kPacketSize);
    d.on(0x1E, 0x06, saveLastDays);
    d.on(0x1E, 0x07, saveMonthDays);
    d.trailer(0x1E, 0x07, net::kPacketSize);
    d.on(0x1E, 0x08, clearRest);
}

Registrar reg(registerScheduling);

} // namespace

// --- rules shared with tests --------------------------------------------------------------

std::optional<WeeklyRest> parseWeeklyRest(std::string_view text, std::string& error) {
    // Exactly the pieces the page writes, in its order; nothing else.
    static const char* names[] = {"xs_z1", "xs_z2", "xs_z3", "xs_z4", "xs_z5", "xs_z6", "xs_z0", "xs_DivBigorSmall",
                                  "LestDayCalot"};
    // r starts from the WeeklyRest defaults, but all nine fields are overwritten once every piece
    // parses.
    WeeklyRest r;
    size_t pos = 0;
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string_view name = names[i];
        // The length test makes sure "=" and one value character follow the name; "xs_z1=" alone
        // fails here at piece 1.
        if (text.substr(pos, name.size()) != name || pos + name.size() + 2 > text.size() ||
            text[pos + name.size()] != '=') {
            error = "按周休息数据第" + std::to_string(i + 1) + "项应为 " + std::string(name) + "=0或1";
            return std::nullopt;
        }
        pos += name.size() + 1;
        const char v = text[pos++];
        if (v != '0' && v != '1') {
            error = "按周休息数据 " + std::string(name) + " 的值应为0或1";
            return std::nullopt;
        }
        const int f = v - '0';
        // Pieces come Monday..Saturday, then Sunday: piece i < 6 goes to days[i+1], piece 6
        // (xs_z0) to days[0]. In the header's example xs_z6=1 sets days[6] and xs_z0=1 sets
        // days[0].
        if (i < 6) r.days[i + 1] = f;
        else if (i == 6) r.days[0] = f;
        else if (i == 7) r.divBigSmall = f;
        else r.lestDayCalot = f;
        const bool last = i + 1 == std::size(names);
        // Every piece but the ninth must be followed by a comma; the ninth must end the text,
        // which the check after the loop enforces.
        if (!last) {
            if (pos >= text.size() || text[pos] != ',') {
                error = "按周休息数据在 " + std::string(name) + " 之后缺少逗号";
                return std::nullopt;
            }
            ++pos;
        }
    }
    if (pos != text.size()) {
        error = "按周休息数据末尾有多余内容";
        return std::nullopt;
    }
    return r;
}

bool checkRestDayList(const std::string& list, std::string& error) {
    if (list.empty()) {
        error = "请填休息日期号";
        return false;
    }
    // Each day takes two digits plus a comma, so k days need 3k−1 characters: 19 days take 56,
    // while 20 take 59 and are refused here.
    if (list.size() > 58) {
        error = "添加日期天数已达上限";
        return false;
    }
    std::set<int> seen;
    size_t b = 0;
    for (;;) {
        size_t e = list.find(',', b);
        const std::string item = list.substr(b, e == std::string::npos ? std::string::npos : e - b);
        // Empty items, such as the one after the trailing comma in "05,", fail this check; the
        // error quotes at most 8 characters of the item.
        if (item.size() != 2 || item.find_first_not_of("0123456789") != std::string::npos) {
            error = "日期号 \"" + item.substr(0, 8) + "\" 应为两位数字";
            return false;
        }
        // stoi cannot fail here: the item is exactly two digits.
        const int d = std::stoi(item);
        if (d < 1 || d > 31) {
            error = "日期号数不能大于31或者小于1";
            return false;
        }
        // The set refuses the second "12" in "12,05,12".
        if (!seen.insert(d).second) {
            error = "日期号 " + item + " 重复";
            return false;
        }
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return true;
}

// --- the month schedule record ------------------------------------------------------------

ScheduleOutcome saveSchedule(Ctx& c, int64_t id, bool modify, std::string_view block) {
    // The block is copied byte for byte into net::ScheduleRecord, so its size must match exactly;
    // -2 in the outcome marks every refusal.
    if (block.size() != sizeof(net::ScheduleRecord)) return {-2, "排班数据长度有误"};
    net::ScheduleRecord r;
    std::memcpy(&r, block.data(), sizeof r);
    if (r.year < 1900 || r.year > 9999 || r.month < 1 || r.month > 12) return {-2, "排班年月有误"};
    auto& db = c.db();
    const int n = daysInMonth(r.year, r.month);
    // Index d is day d+1, and a zero entry is an unscheduled day that skips the checks. For
    // 2023-02 n is 28, so a nonzero days[28], the 29th, is refused.
    for (int d = 0; d < 31; ++d) {
        if (r.days[d] == 0) continue;
        if (d >= n) return {-2, std::to_string(r.month) + "月没有" + std::to_string(d + 1) + "日"};
        if (!paletteIdExists(db, r.days[d])) return {-2, std::to_string(d + 1) + "日的班次或班组不存在"};
    }
    std::string cols;
    // Yields "Pai_D1=?, Pai_D2=?, ..., Pai_D31=?": 31 placeholders bound 1..31, with the record id
    // at 32.
    for (int d = 1; d <= 31; ++d) cols += (d > 1 ? ", Pai_D" : "Pai_D") + std::to_string(d) + "=?";
    if (modify) {
        // For a modify, id is the record id; the record's employee must be in scope and its year
        // and month must equal the block's, so a modify can only rewrite the days.
        auto st = db.prepare("SELECT Pai_Year, Pai_Month, EmpId FROM schedules WHERE Pai_Id=?");
        st->args(id);
        if (!st->step()) return {-2, "排班记录 " + std::to_string(id) + " 不存在"};
        if (!departmentScope(c).reachesEmployee(db, st->i64(2))) return {-2, "排班记录 " + std::to_string(id) + " 不在您的管理范围内"};
        if (st->i32(0) != r.year || st->i32(1) != r.month) return {-2, "排班记录的月份不能修改"};
        auto up = db.prepare("UPDATE schedules SET " + cols + " WHERE Pai_Id=?");
        for (int d = 0; d < 31; ++d) up->bind(d + 1, static_cast<int64_t>(r.days[d]));
        up->bind(32, id);
        up->step();
        return {static_cast<int32_t>(id), "排班已修改"};
    }
    // For an add, id is the employee id, and each employee may have one record per month.
    auto name = db.scalarText("SELECT EmpName FROM employees WHERE EmpId=?", id);
    if (!name) return {-2, "员工 " + std::to_string(id) + " 不存在"};
    if (!departmentScope(c).reachesEmployee(db, id)) return {-2, *name + " 不在您的管理范围内"};
    if (db.scalarInt("SELECT 1 FROM schedules WHERE EmpId=? AND Pai_Year=? AND Pai_Month=?", id, r.year, r.month))
        return {-2, *name + " " + std::to_string(r.year) + "年" + std::to_string(r.month) + "月已有排班,请在排班记录中修改"};
    std::string names, marks;
    for (int d = 1; d <= 31; ++d) {
        names += ", Pai_D" + std::to_string(d);
        marks += ", ?";
    }
    // Placeholders: EmpId, year and month at 1..3, the 31 days at 4..34.
    auto ins = db.prepare("INSERT INTO schedules(EmpId, Pai_Year, Pai_Month" + names + ") VALUES(?, ?, ?" + marks + ")");
    ins->args(id, r.year, r.month);
    for (int d = 0; d < 31; ++d) ins->bind(4 + d, static_cast<int64_t>(r.days[d]));
    ins->step();
    return {static_cast<int32_t>(db.lastInsertId()), *name + " 排班已添加"};
}

bool fetchSchedule(Ctx& c, int64_t id, std::string& block, std::string& error) {
    // Selected columns: year 0, month 1, days 2..32, EmpId 33.
    std::string cols = "Pai_Year, Pai_Month";
    for (int d = 1; d <= 31; ++d) cols += ", Pai_D" + std::to_string(d);
    cols += ", EmpId";
    auto st = c.db().prepare("SELECT " + cols + " FROM schedules WHERE Pai_Id=?");
    st->args(id);
    if (!st->step()) {
        error = "排班记录 " + std::to_string(id) + " 不存在";
        return false;
    }
    if (!departmentScope(c).reachesEmployee(c.db(), st->i64(33))) {
        error = "排班记录 " + std::to_string(id) + " 不在您的管理范围内";
        return false;
    }
    net::ScheduleRecord r{};
    r.year = st->i32(0);
    r.month = st->i32(1);
    // NULL day columns come back as 0, the value saveSchedule uses for an unscheduled day.
    for (int d = 0; d < 31; ++d) r.days[d] = st->isNull(2 + d) ? 0 : st->i32(2 + d);
    block.assign(reinterpret_cast<const char*>(&r), sizeof r);
    return true;
}

} // namespace virud
