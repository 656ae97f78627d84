// The home page: reminder and statistics panels. The panels' layout is data; their rows come
// from queries kept here, run for the user's own departments and counted from today's date.
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

#include "server/handlers/admin/department_scope.h"
#include "server/handlers/admin/departments.h"
#include "server/handlers/views/viewdefs.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace std::chrono;

// Formats a day as zero-padded "YYYY-MM-DD" (month 3, day 7 become "03" and "07"), so the result
// compares in date order as text against the stored date columns in the queries below.
std::string ymd(sys_days d) {
    year_month_day t{d};
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02u-%02u", int(t.year()), unsigned(t.month()), unsigned(t.day()));
    return b;
}

// Takes the calendar day from the server's local time zone, not UTC, and drops the time of day.
sys_days today() {
    const auto now = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return sys_days(year{local.tm_year + 1900} / month(local.tm_mon + 1) / day(local.tm_mday));
}

// Whole days from a to a "%Y-%m-%d..." text; 0 when the text is no date.
long daysUntil(sys_days from, const std::string& text) {
    // sscanf reads only the leading "Y-M-D", so a trailing time such as " 08:30" is ignored; the
    // result is negative for a day already past.
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return 0;
    year_month_day t{year{y}, month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
    // An impossible date such as month 13 fails ok() and counts as 0, the same as an unparsed
    // text.
    if (!t.ok()) return 0;
    return (sys_days(t) - from).count();
}

// A cell the client will not skip: it drops empty and blank texts, which would shift the row.
std::string cell(const store::Statement& st, int col) {
    // NULL and whitespace-only texts both become "-".
    if (st.isNull(col)) return "-";
    std::string s = st.text(col);
    return s.find_first_not_of(" \t\r\n") == std::string::npos ? "-" : s;
}

// Holds what every panel query shares: the request, the department names, and the department fence
// with its bound values. It also fixes "now" once, so all rows of one answer count from the same
// day.
struct Panel {
    Ctx& c;
    DepartmentTree tree;
    std::vector<store::Value> params;
    std::string fence; // " AND ..." on e.Dep_Id, or empty
    sys_days now = today();

    explicit Panel(Ctx& ctx) : c(ctx), tree(ctx.db()) {
        // departmentCondition appends the fence's values to params, which prepare() binds last;
        // any SQL using fence must therefore put it after its own placeholders.
        std::string f = departmentScope(ctx).departmentCondition("e.Dep_Id", params);
        if (!f.empty()) fence = " AND " + f;
    }
    // Binds the caller's values from position 1 in order, then the fence values after them. For
    // example, two dates plus a fence with one value bind as 1, 2 and 3.
    std::unique_ptr<store::Statement> prepare(const std::string& sql, std::vector<store::Value> first) {
        auto st = c.db().prepare(sql);
        int i = 0;
        for (const auto& v : first) st->bind(++i, v);
        for (const auto& v : params) st->bind(++i, v);
        return st;
    }
    // Shows the department's path in the tree, or "-" when the id is not found there.
    std::string dep(const store::Statement& st, int col) {
        std::string p = tree.path(st.i64(col));
        return p.empty() ? "-" : p;
    }
};

using Source = std::function<bool(Panel&, ChainWriter&)>;

// Texts only: every cell is one string and rows follow one another.
bool add(ChainWriter& w, const std::vector<std::string>& cells) {
    // A false from the writer stops the panel; callers then return false and moduleCells skips
    // finish().
    for (const auto& s : cells)
        if (!w.add({s})) return false;
    return true;
}

// The window is inclusive at both ends, from today to 30 days ahead. The last cell is the days
// left, from 0 to 30.
bool contractsEnding(Panel& p, ChainWriter& w) {
    // An employee's latest contract only: one renewed in time is no reminder.
    auto st = p.prepare("SELECT e.Dep_Id, e.Jobnum, e.EmpName, r.com_Begin, r.com_End FROM compacts r "
                        "JOIN employees e ON e.EmpId=r.EmpId WHERE r.com_End BETWEEN ? AND ? AND e.State<>'离职' "
                        "AND NOT EXISTS (SELECT 1 FROM compacts n WHERE n.EmpId=r.EmpId AND n.com_End>r.com_End)" +
                            p.fence + " ORDER BY r.com_End, e.Dep_Id, e.EmpId",
                        {ymd(p.now), ymd(p.now + days(30))});
    // The days-left column reads the raw end text (column 4), not the "-"-filled cell, so a NULL
    // end gives 0.
    while (st->step())
        if (!add(w, {p.dep(*st, 0), cell(*st, 1), cell(*st, 2), cell(*st, 3), cell(*st, 4),
                     std::to_string(daysUntil(p.now, st->text(4)))}))
            return false;
    return true;
}

// Only contracts with a nonzero com_Probation count. The window is 14 days, and all of an
// employee's contracts are listed, not just the latest.
bool probationsEnding(Panel& p, ChainWriter& w) {
    auto st = p.prepare("SELECT e.Dep_Id, e.Jobnum, e.EmpName, e.EntryDate, r.com_ProbEnd FROM compacts r "
                        "JOIN employees e ON e.EmpId=r.EmpId WHERE r.com_Probation<>0 AND r.com_ProbEnd BETWEEN ? AND ? "
                        "AND e.State<>'离职'" +
                            p.fence + " ORDER BY r.com_ProbEnd, e.Dep_Id, e.EmpId",
                        {ymd(p.now), ymd(p.now + days(14))});
    while (st->step())
        if (!add(w, {p.dep(*st, 0), cell(*st, 1), cell(*st, 2), cell(*st, 3), cell(*st, 4),
                     std::to_string(daysUntil(p.now, st->text(4)))}))
            return false;
    return true;
}

bool birthdays(Panel& p, ChainWriter& w) {
    // Characters 5-6 of "YYYY-MM-DD" hold the month; SQL substr(Birthday, 6, 2) is 1-based and
    // picks the same two characters.
    const std::string month = ymd(p.now).substr(5, 2);
    const int year = int(year_month_day{p.now}.year());
    auto st = p.prepare("SELECT e.Dep_Id, e.Jobnum, e.EmpName, e.Birthday FROM employees e "
                        "WHERE substr(e.Birthday, 6, 2)=? AND e.State<>'离职'" +
                            p.fence + " ORDER BY e.Dep_Id, substr(e.Birthday, 9, 2), e.EmpId",
                        {month});
    while (st->step()) {
        const std::string b = st->text(3);
        // Age is this year minus the birth year only, without checking whether the day has passed;
        // a birthday with fewer than four characters shows 0.
        const int age = b.size() >= 4 ? year - std::atoi(b.substr(0, 4).c_str()) : 0;
        if (!add(w, {p.dep(*st, 0), cell(*st, 1), cell(*st, 2), cell(*st, 3), std::to_string(age)})) return false;
    }
    return true;
}

// Lists working employees whose DefaultScheduleId is 0, by department then employee.
bool withoutSchedule(Panel& p, ChainWriter& w) {
    auto st = p.prepare("SELECT e.Dep_Id, e.Jobnum, e.EmpName, e.Position, e.EntryDate FROM employees e "
                        "WHERE e.DefaultScheduleId=0 AND e.State<>'离职'" +
                            p.fence + " ORDER BY e.Dep_Id, e.EmpId",
                        {});
    while (st->step())
        if (!add(w, {p.dep(*st, 0), cell(*st, 1), cell(*st, 2), cell(*st, 3), cell(*st, 4)})) return false;
    return true;
}

// Each absence table follows the same column pattern, built from its prefix, e.g. Afl_Begin,
// Afl_End, Afl_Days, Afl_Minutes. Each gets the same label column.
bool absentToday(Panel& p, ChainWriter& w) {
    struct Kind {
        const char *table, *prefix, *label;
    };
    const Kind kinds[] = {{"ask_for_leave", "Afl", "请假"},
                          {"recess", "Rec", "调休"},
                          {"vacation", "Vac", "休假"},
                          {"evection", "Eve", "出差"}};
    std::string sql;
    for (const auto& k : kinds) {
        const std::string px = k.prefix;
        if (!sql.empty()) sql += " UNION ALL ";
        // Each part of the query matches records whose range overlaps today. It starts on or
        // before the day's last second and ends on or after its first moment.
        sql += "SELECT e.Dep_Id, e.EmpId, e.Jobnum, e.EmpName, '" + std::string(k.label) + "', r." + px + "_Days, r." +
               px + "_Minutes FROM " + k.table + " r JOIN employees e ON e.EmpId=r.EmpId WHERE r." + px +
               "_Begin<=? AND r." + px + "_End>=?" + p.fence;
    }
    const std::string t = ymd(p.now);
    // Each part of the union takes today's bounds and then the department fence.
    auto st = p.c.db().prepare(sql + " ORDER BY 1, 2");
    // Placeholders are numbered across the whole UNION. With a one-value fence, each of the four
    // parts takes three, 12 in all.
    int i = 0;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        st->bind(++i, t + " 23:59:59");
        st->bind(++i, t);
        for (const auto& v : p.params) st->bind(++i, v);
    }
    while (st->step()) {
        const int64_t d = st->i64(5), m = st->i64(6);
        // Whole days win when present; otherwise minutes are shown as truncated hours, so 90
        // minutes becomes "1小时" and 30 minutes "0小时".
        std::string span = d > 0 ? std::to_string(d) + "天" : std::to_string(m / 60) + "小时";
        if (!add(w, {p.dep(*st, 0), cell(*st, 2), cell(*st, 3), st->text(4), span})) return false;
    }
    return true;
}

bool awaitingAudit(Panel& p, ChainWriter& w) {
    // Only view types with audit steps are counted.
    auto views = p.c.db().prepare("SELECT ViewType FROM view_types WHERE AuditSteps>0 ORDER BY ViewType");
    std::vector<int> types;
    while (views->step()) types.push_back(views->i32(0));
    for (int type : types) {
        auto v = loadView(p.c.db(), type);
        // A type is skipped when its view cannot be loaded or the user lacks right 4 on it.
        if (!v || !p.c.hasRight(type, 4)) continue;
        // The view type is placeholder 1 (a.ViewType=?). Any fence values follow it, matching the
        // order in which the fence is appended to the SQL.
        std::vector<store::Value> params{static_cast<int64_t>(type)};
        // The department fence only applies to views that carry an employee; other views are
        // counted whole.
        std::string fence = v->hasEmployee ? departmentScope(p.c).departmentCondition("e.Dep_Id", params) : "";
        auto st = p.c.db().prepare("SELECT COUNT(*) FROM " + v->from + " WHERE NOT EXISTS (SELECT 1 FROM record_audits a "
                                   "WHERE a.ViewType=? AND a.RecId=" + v->keyExpr + ")" +
                                   (fence.empty() ? "" : " AND " + fence));
        for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
        // Counts rows with no audit record for this view type; a type with 0 waiting rows adds no
        // row.
        const int64_t n = st->step() ? st->i64(0) : 0;
        if (n > 0 && !add(w, {v->name, std::to_string(n)})) return false;
    }
    return true;
}

// Maps a module's Mod_Source text to the function that fills it; built once on first use.
const std::map<std::string, Source>& sources() {
    static const std::map<std::string, Source> m = {
        {"contracts_ending", contractsEnding}, {"probations_ending", probationsEnding},
        {"birthdays", birthdays},              {"no_schedule", withoutSchedule},
        {"absent_today", absentToday},         {"awaiting_audit", awaitingAudit},
    };
    return m;
}

// A super administrator gets every panel; everyone else the panels granted to them.
std::string visibleModules(Ctx& c) {
    // For level 2 and above, the placeholder is bound to the user id, and any nonzero id makes the
    // condition true for every module. Below that, the same value selects the user's granted
    // modules.
    return c.level() >= 2 ? "SELECT Mod_Id FROM home_modules WHERE ?<>0"
                          : "SELECT Mod_Id FROM user_home_modules WHERE user_id=?";
}

void moduleRows(Ctx& c) {
    auto st = c.db().prepare("SELECT Mod_Id, Mod_Title, Mod_Sides, Mod_FontSize, Mod_HeaderHeight, Mod_RowHeight, "
                             "Mod_Colour, Mod_Buttons, Mod_Colour2, Mod_Field10, Mod_ShowZero, Mod_Align, Mod_Titles, "
                             "Mod_Widths, Mod_Kinds, Mod_Flags FROM home_modules WHERE Mod_Id IN (" +
                             visibleModules(c) + ") ORDER BY Mod_Order, Mod_Id");
    // Binds the one placeholder from visibleModules.
    st->args(c.userId());
    ChainWriter w(c);
    while (st->step()) {
        std::vector<std::string> row;
        // All 16 layout columns go out as text, in the order of the SELECT.
        for (int i = 0; i < 16; ++i) row.push_back(st->text(i));
        if (!w.add(row)) return;
    }
    w.finish();
}

void moduleCells(Ctx& c) {
    // Placeholder 1 is the requested module id from the request status; placeholder 2 is the user
    // id for visibleModules. A module the user cannot see looks the same as one that does not
    // exist.
    auto src = c.db().prepare("SELECT Mod_Source FROM home_modules WHERE Mod_Id=? AND Mod_Id IN (" + visibleModules(c) + ")");
    src->args(c.req.status, c.userId());
    if (!src->step()) return void(c.error("没有此首页项目的权限"));
    auto it = sources().find(src->text(0));
    if (it == sources().end()) return void(c.error("首页项目没有数据来源"));
    Panel p(c);
    ChainWriter w(c);
    // The Panel is built only after both checks pass, so its department queries run only for an
    // allowed module.
    if (!it->second(p, w)) return;
    w.finish();
}

void registerHomePage(Dispatch& d) {
    d.on(0x02, 0x05, moduleRows);
    d.on(0x02, 0x06, moduleCells);
}

Registrar reg(registerHomePage);

} // namespace

} // namespace virud
