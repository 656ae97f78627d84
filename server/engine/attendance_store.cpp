/*
 * Turns stored attendance data into daily and monthly attendance rows, with the daily rules
 * themselves left to computeDay. Loader reads once per run the data every employee shares: HR
 * parameters, settings, calendar days, small-week Saturdays, shifts and their punch-free copies,
 * shift groups, and each shift's opening and closing edges. Computer prepares its statements once
 * and, for each employee, loads schedules, rest rule, punches, covers, group choices and audited
 * days over the range widened by a day on each side. It then resolves each day's type and shift
 * and upserts the result. computeAttendance batches employees into commits, and computeMonth sums
 * the daily rows over each employee's department-specific month period, leaving audited months
 * untouched.
 */
#include "server/engine/attendance_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "server/engine/datetime.h"

namespace engine {
namespace {

// Missing numbers give 0, as does text that std::stoi rejects or that overflows int; a leading
// integer is taken as it stands, so "7.5" gives 7.
int paramInt(const std::map<int, std::string>& v, int no) {
    auto it = v.find(no);
    if (it == v.end()) return 0;
    try {
        return std::stoi(it->second);
    } catch (...) {
        return 0;
    }
}

// Only a text of exactly 14 characters is read: flags at 0 and 1, two-digit fields at 3, 6, 9 and
// 12, so "11 08:30 17:00" gives enabled, endValid, start 510 and end 1020. A non-digit in any
// field returns a disabled period with zeros, and the separators at 2, 5, 8 and 11 are not
// checked.
Period parsePeriod(const std::string& t) {
    // "11 08:30 17:00"
    Period p;
    if (t.size() != 14) return p;
    auto two = [&](size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    for (size_t i : {3u, 6u, 9u, 12u})
        if (t[i] < '0' || t[i] > '9' || t[i + 1] < '0' || t[i + 1] > '9') return p;
    p.enabled = t[0] == '1';
    p.endValid = t[1] == '1';
    p.start = two(3) * 60 + two(6);
    p.end = two(9) * 60 + two(12);
    return p;
}

struct Calendar {
    // dayType treats kind 2 as a holiday and kind 1 as rest, and only type id 1 leaves the day to
    // the rest rules.
    std::map<int, std::pair<int, int>> days; // day -> (type id, kind)
    std::set<int> smallSaturdays;
};

// weekly is indexed by weekday(); monthDays holds days of the month, and lastN rests the month's
// last N days.
struct RestRule {
    bool weekly[7] = {};
    bool bigSmall = false;
    std::set<int> monthDays;
    int lastN = 0;
    bool countPunches = true;
};

// Weekday 6 with bigSmall set rests only on days in the small-week list; otherwise a weekly flag
// alone rests the day.
bool isRestByRule(const RestRule& r, const Calendar& cal, int day) {
    int wd = weekday(day), y, mo, d;
    civil(day, y, mo, d);
    if (r.weekly[wd]) {
        if (wd != 6 || !r.bigSmall) return true;
        if (cal.smallSaturdays.count(day)) return true;
    }
    if (r.monthDays.count(d)) return true;
    // With lastN 2 in a 30-day month, d > 28 rests the 29th and 30th; lastN 0 switches this rule
    // off.
    return r.lastN > 0 && d > daysInMonth(y, mo) - r.lastN;
}

// Built once per Computer; everything it holds is read-only afterwards and shared by all employees
// of the run.
struct Loader {
    store::Database& db;
    Params params;
    Calendar cal;
    std::map<int64_t, Shift> shifts;
    std::map<int64_t, Shift> freeShifts; // the same for staff exempt from punching
    std::map<int64_t, std::vector<int64_t>> groups;
    std::map<int64_t, Edge> openings, closings; // of each shift, in its own day's minutes

    AttendanceSettings settings;

    explicit Loader(store::Database& d, int first, int last) : db(d) {
        params = loadParams(db);
        settings = loadSettings(db);
        // The calendar is read one day wider on each side because neighbour() asks dayType about
        // the day before and the day after.
        auto c = db.prepare("SELECT c.Cal_Date, c.Dt_Id, t.Dt_Kind FROM calendar_days c JOIN date_types t ON "
                            "t.Dt_Id=c.Dt_Id WHERE c.Cal_Date BETWEEN ? AND ?");
        c->args(dateText(first - 1), dateText(last + 1));
        while (c->step())
            if (auto t = parseDateTime(c->text(0))) cal.days[dayNumber(t->y, t->mo, t->d)] = {c->i32(1), c->i32(2)};
        auto w = db.prepare("SELECT Cw_Saturday FROM calendar_weeks WHERE Cw_Small=1 AND Cw_Saturday BETWEEN ? AND ?");
        // Small Saturdays are read a week wider on each side, so a weekly rest check near either
        // end still finds its week's entry.
        w->args(dateText(first - 7), dateText(last + 7));
        while (w->step())
            if (auto t = parseDateTime(w->text(0))) cal.smallSaturdays.insert(dayNumber(t->y, t->mo, t->d));
        auto s = db.prepare("SELECT Ban_Id FROM shifts");
        while (s->step()) loadShift(db, s->i64(0), shifts[s->i64(0)]);
        for (const auto& [id, sh] : shifts) {
            // The copies have every segment end free, for employees flagged NoPunch; the segments'
            // times and windows stay the same.
            Shift f = sh;
            for (auto& g : f.segments) g.startFree = g.endFree = true;
            freeShifts[id] = f;
        }
        for (const auto& [id, sh] : shifts) {
            // Edges come from the regular shifts only; neighbour() adds the free flag itself for
            // NoPunch employees.
            openings[id] = openingEdge(sh);
            closings[id] = closingEdge(sh);
        }
        // Members are ordered by id, and resolve() keeps the first candidate on a tie because its
        // comparison is strict.
        auto g = db.prepare("SELECT Bg_Id, Ban_Id FROM shift_group_members ORDER BY Bg_Id, Ban_Id");
        while (g->step()) groups[g->i64(0)].push_back(g->i64(1));
    }

    DayType dayType(const std::optional<RestRule>& rule, int day, bool& countPunches) const {
        // Punches count unless a matching rest rule says otherwise, so every other path leaves
        // this true.
        countPunches = true;
        auto it = cal.days.find(day);
        if (it != cal.days.end() && it->second.second == 2) return DayType::Holiday;
        // A type other than the plain working day is a decision of the calendar (a swapped
        // working day, a company holiday); the plain one leaves the day to the rest rules.
        if (it != cal.days.end() && it->second.first != 1) return it->second.second == 1 ? DayType::Rest : DayType::Work;
        // Reached only for days without a calendar row or with type id 1. For example, type 1 with
        // kind 1 and no matching rule still falls through to rest at the next test.
        if (rule && isRestByRule(*rule, cal, day)) {
            countPunches = rule->countPunches;
            return DayType::Rest;
        }
        if (it != cal.days.end() && it->second.second == 1) return DayType::Rest;
        return DayType::Work;
    }
};

// Begin and end are in epoch minutes; rec is the record id that, together with kind, finds the
// shift an absence chose for a group.
struct Cover2 {
    int64_t begin, end; // minutes since the epoch
    int kind;
    int64_t rec;
};

// Day number times 1440 plus the clock minutes, so minutes of different days compare directly.
int64_t epochMinute(const DateTime& t) { return int64_t(dayNumber(t.y, t.mo, t.d)) * 1440 + t.h * 60 + t.mi; }

struct EmployeeData {
    int64_t id = 0;
    // The defaults leave the employment range open when dates are null or unreadable.
    int entry = INT32_MIN, leave = INT32_MAX;
    int64_t defaultSchedule = 0;
    bool noPunch = false;
    // Each month row holds the 31 day columns' shift or group ids, with 0 for a null column.
    std::map<int, std::array<int64_t, 31>> months; // y*100+mo
    std::optional<RestRule> rule;
    std::vector<std::pair<int64_t, bool>> punches; // epoch minute, supplementary
    std::vector<Cover2> covers;
    // The key packs kind and record id into one number as kind times 10^12 plus the record id.
    std::map<std::pair<int64_t, int64_t>, int64_t> chosen; // (cover kind*1e12+rec, group) -> shift
    std::set<int> audited;
};

class Computer {
public:
    // Statements are prepared once and reset before and after each use, since one Computer serves
    // many employees.
    Computer(store::Database& db, int first, int last) : db_(db), ld_(db, first, last), first_(first), last_(last) {
        emp_ = db.prepare("SELECT EntryDate, LeaveDate, DefaultScheduleId, NoPunch FROM employees WHERE EmpId=?");
        // SELECT * is used because load() picks the year, month and Pai_D columns by name.
        sched_ = db.prepare("SELECT * FROM schedules WHERE EmpId=? AND Pai_Year*100+Pai_Month BETWEEN ? AND ?");
        rest_ = db.prepare("SELECT xs_z0, xs_z1, xs_z2, xs_z3, xs_z4, xs_z5, xs_z6, xs_DivBigorSmall, Rest_Days, "
                           "Rest_LastN, LestDayCalot FROM rest_rules WHERE EmpId=?");
        punch_ = db.prepare("SELECT Card_Time, Card_Patch FROM card_data WHERE EmpId=? AND Card_Time>=? AND Card_Time<? "
                            "ORDER BY Card_Time");
        // Table i pairs with kinds[i]; trips are read separately because they reach the employee
        // through a member table.
        const char* tables[][2] = {{"ask_for_leave", "Afl"}, {"recess", "Rec"}, {"overtime", "Ove"}, {"vacation", "Vac"}};
        const int kinds[] = {CoverLeave, CoverRecess, CoverOvertime, CoverHoliday};
        for (int i = 0; i < 4; ++i) {
            std::string p = tables[i][1];
            // Begin before the window's end and end after its start selects every record that
            // overlaps the window.
            cover_[i] = db.prepare("SELECT " + p + "_Id, " + p + "_Begin, " + p + "_End FROM " + tables[i][0] +
                                   " WHERE EmpId=? AND " + p + "_Begin<? AND " + p + "_End>?");
            kinds_[i] = kinds[i];
        }
        trip_ = db.prepare("SELECT v.Eve_Id, v.Eve_Begin, v.Eve_End FROM evection_members m JOIN evection v ON "
                           "v.Eve_Id=m.Eve_Id WHERE m.EmpId=? AND v.Eve_Begin<? AND v.Eve_End>?");
        chosen_ = db.prepare("SELECT GroupId, ShiftId FROM absence_shifts WHERE ViewType=? AND RecId=?");
        // A day is audited when its daily row has an audit record of view type 42.
        audited_ = db.prepare("SELECT a.Att_Date FROM attendance a JOIN record_audits r ON r.ViewType=42 AND "
                              "r.RecId=a.Att_Id WHERE a.EmpId=? AND a.Att_Date BETWEEN ? AND ?");
        // One row per employee and date; a recompute overwrites every computed column and keeps
        // the row itself.
        upsert_ = db.prepare(
            "INSERT INTO attendance(EmpId, Att_Date, Att_Shift, Att_In, Att_Out, Att_WorkHours, Att_Late, Att_Early, "
            "Att_Absent, Att_Overtime, Att_Leave, Att_Remark, Att_DayType, Att_DueHours, Att_RestOvertime, "
            "Att_HolidayOvertime, Att_CompHours, Att_TripHours, Att_Period1, Att_Period2, Att_Period3, Att_Reason, "
            "Att_Night, Att_ComputedAt) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,CURRENT_TIMESTAMP) "
            "ON CONFLICT(EmpId, Att_Date) DO UPDATE SET Att_Shift=excluded.Att_Shift, Att_In=excluded.Att_In, "
            "Att_Out=excluded.Att_Out, Att_WorkHours=excluded.Att_WorkHours, Att_Late=excluded.Att_Late, "
            "Att_Early=excluded.Att_Early, Att_Absent=excluded.Att_Absent, Att_Overtime=excluded.Att_Overtime, "
            "Att_Leave=excluded.Att_Leave, Att_Remark=excluded.Att_Remark, Att_DayType=excluded.Att_DayType, "
            "Att_DueHours=excluded.Att_DueHours, Att_RestOvertime=excluded.Att_RestOvertime, "
            "Att_HolidayOvertime=excluded.Att_HolidayOvertime, Att_CompHours=excluded.Att_CompHours, "
            "Att_TripHours=excluded.Att_TripHours, Att_Period1=excluded.Att_Period1, "
            "Att_Period2=excluded.Att_Period2, Att_Period3=excluded.Att_Period3, Att_Reason=excluded.Att_Reason, "
            "Att_Night=excluded.Att_Night, Att_ComputedAt=excluded.Att_ComputedAt");
    }

    // Computes the given days of one employee inside the caller's transaction.
    void employee(int64_t id, const std::vector<int>& days, ComputeStats& stats) {
        // The data is loaded for the span from days.front() to days.back(), so days must be sorted
        // and non-empty, as computeAttendance makes them.
        EmployeeData e;
        e.id = id;
        load(e, days.front(), days.back());
        for (int day : days) {
            // Days outside employment or before the start date are dropped without counting; an
            // unknown employee has entry INT32_MAX, so every day drops.
            if (day < e.entry || day > e.leave || day < ld_.settings.startDay) continue;
            if (e.audited.count(day)) {
                ++stats.skipped;
                continue;
            }
            computeAndStore(e, day);
            ++stats.rows;
        }
    }

private:
    void load(EmployeeData& e, int first, int last) {
        emp_->reset();
        emp_->args(e.id);
        if (emp_->step()) {
            // A null or unparsable date keeps the open bound set in EmployeeData.
            if (auto t = emp_->isNull(0) ? std::nullopt : parseDateTime(emp_->text(0))) e.entry = dayNumber(t->y, t->mo, t->d);
            if (auto t = emp_->isNull(1) ? std::nullopt : parseDateTime(emp_->text(1))) e.leave = dayNumber(t->y, t->mo, t->d);
            e.defaultSchedule = emp_->isNull(2) ? 0 : emp_->i64(2);
            e.noPunch = emp_->i32(3) != 0;
        } else {
            e.entry = INT32_MAX; // gone: nothing to compute
        }
        emp_->reset();
        int y1, m1, d1, y2, m2, d2;
        // The days either side too: their shifts bound this range's first and last punches.
        civil(first - 1, y1, m1, d1);
        civil(last + 1, y2, m2, d2);
        sched_->reset();
        sched_->args(e.id, y1 * 100 + m1, y2 * 100 + m2);
        while (sched_->step()) {
            int y = 0, mo = 0;
            std::array<int64_t, 31> ds{};
            for (int c = 0; c < sched_->columns(); ++c) {
                std::string n = sched_->columnName(c);
                if (n == "Pai_Year") y = sched_->i32(c);
                else if (n == "Pai_Month") mo = sched_->i32(c);
                else if (n.rfind("Pai_D", 0) == 0 && !sched_->isNull(c)) {
                    // The digits after "Pai_D" give the day; a null column leaves that day 0.
                    int d = std::atoi(n.c_str() + 5);
                    if (d >= 1 && d <= 31) ds[d - 1] = sched_->i64(c);
                }
            }
            e.months[y * 100 + mo] = ds;
        }
        sched_->reset();
        rest_->reset();
        rest_->args(e.id);
        if (rest_->step()) {
            RestRule r;
            for (int i = 0; i < 7; ++i) r.weekly[i] = rest_->i32(i) != 0;
            r.bigSmall = rest_->i32(7) != 0;
            // Rest_Days is a comma list; an empty piece becomes 0, which matches no day of the
            // month.
            if (!rest_->isNull(8))
                for (const auto& part : split(rest_->text(8))) r.monthDays.insert(std::atoi(part.c_str()));
            r.lastN = rest_->i32(9);
            r.countPunches = rest_->i32(10) != 0;
            e.rule = r;
        }
        rest_->reset();
        // Punches run from the start of the day before first to just before the start of last+2,
        // so the whole day after last is included.
        const std::string from = dateText(first - 1), to = dateText(last + 2);
        punch_->reset();
        punch_->args(e.id, from, to);
        while (punch_->step())
            if (auto t = parseDateTime(punch_->text(0))) e.punches.emplace_back(epochMinute(*t), punch_->i32(1) != 0);
        punch_->reset();
        auto readCovers = [&](store::Statement& st, int kind) {
            st.reset();
            // The arguments go in the order window end, then window start, to fit Begin<? AND
            // End>?.
            st.args(e.id, to, from);
            while (st.step()) {
                auto b = parseDateTime(st.text(1)), en = parseDateTime(st.text(2));
                if (b && en) e.covers.push_back({epochMinute(*b), epochMinute(*en), kind, st.i64(0)});
            }
            st.reset();
        };
        for (int i = 0; i < 4; ++i) readCovers(*cover_[i], kinds_[i]);
        readCovers(*trip_, CoverTrip);
        // Trips carry no chosen shift, so only the other covers are looked up.
        for (const auto& c : e.covers) {
            if (c.kind == CoverTrip) continue;
            chosen_->reset();
            chosen_->args(c.kind, c.rec);
            while (chosen_->step()) e.chosen[{c.kind * 1000000000000LL + c.rec, chosen_->i64(0)}] = chosen_->i64(1);
            chosen_->reset();
        }
        audited_->reset();
        // Audits are only looked for inside the range itself, not in the widened days.
        audited_->args(e.id, dateText(first), dateText(last));
        while (audited_->step())
            if (auto t = parseDateTime(audited_->text(0))) e.audited.insert(dayNumber(t->y, t->mo, t->d));
        audited_->reset();
    }

    // Keeps empty pieces: "1,,3" gives "1", "", "3", a trailing comma adds a final empty piece,
    // and an empty text gives one empty piece.
    static std::vector<std::string> split(const std::string& s) {
        std::vector<std::string> out;
        size_t b = 0;
        while (b <= s.size()) {
            size_t e = s.find(',', b);
            if (e == std::string::npos) e = s.size();
            out.push_back(s.substr(b, e - b));
            b = e + 1;
        }
        return out;
    }

    // A month row decides the whole month: a day id above 0 is returned, 0 means unscheduled, and
    // only a month with no row falls back to the default schedule. Ids above 1000 are treated as
    // groups by the callers.
    int64_t scheduled(const EmployeeData& e, int day) const {
        int y, mo, d;
        civil(day, y, mo, d);
        auto it = e.months.find(y * 100 + mo);
        if (it != e.months.end() && it->second[d - 1] > 0) return it->second[d - 1];
        if (it != e.months.end()) return 0; // the month is scheduled and this day left free
        return e.defaultSchedule;
    }

    struct Resolved {
        DayInput in;
        DayResult r;
        const Shift* shift = nullptr;
    };

    // The day's type, punches, absences and shift; a group's shift is the one an absence chose
    // for it, else whichever member fits the punches best.
    Resolved resolve(const EmployeeData& e, int day) const {
        Resolved out;
        DayInput& in = out.in;
        bool countPunches = true;
        in.type = ld_.dayType(e.rule, day, countPunches);
        const int64_t base = int64_t(day) * 1440;
        // When the matching rest rule does not count punches, none are passed, and the day is
        // computed as if no one punched.
        if (countPunches)
            for (auto [m, patch] : e.punches) {
                int64_t rel = m - base;
                // Punches from noon of the day before up to the end of the next day are kept; a
                // punch at 23:00 the evening before is -60.
                if (rel >= -720 && rel < 2880) in.punches.push_back({static_cast<int>(rel), patch});
            }
        std::vector<const Cover2*> active;
        for (const auto& c : e.covers) {
            // Covers are clipped to the previous day's start through the next day's end and
            // dropped when nothing remains; the kept ones stay listed in active for the group
            // lookup.
            int64_t b = std::max<int64_t>(c.begin - base, -1440), en = std::min<int64_t>(c.end - base, 2880);
            if (en <= b) continue;
            in.covers.push_back({static_cast<int>(b), static_cast<int>(en), c.kind});
            active.push_back(&c);
        }
        const int64_t pal = scheduled(e, day);
        const auto& shifts = e.noPunch ? ld_.freeShifts : ld_.shifts;
        in.next = neighbour(e, day, true);
        in.prev = neighbour(e, day, false);
        // Above 1000 the id names a shift group whose member must be chosen.
        if (pal > 1000) {
            auto g = ld_.groups.find(pal);
            std::vector<int64_t> candidates;
            // If several active covers chose a shift for this group, the last one in e.covers
            // wins.
            for (const Cover2* c : active) {
                auto it = e.chosen.find({c->kind * 1000000000000LL + c->rec, pal});
                if (it != e.chosen.end()) candidates = {it->second};
            }
            if (candidates.empty() && g != ld_.groups.end()) candidates = g->second;
            int best = INT32_MAX;
            for (int64_t sid : candidates) {
                auto s = shifts.find(sid);
                if (s == shifts.end()) continue;
                in.shift = &s->second;
                DayResult t = computeDay(in, ld_.params);
                // Absence weighs four times lateness or early leaving. A member with 30 absent
                // minutes scores 120, one with 50 late and 40 early scores 90, so the second is
                // taken.
                int miss = t.absent * 4 + t.late + t.early;
                if (miss < best) best = miss, out.r = t, out.shift = &s->second;
            }
            in.shift = out.shift;
            // No usable candidate, either from no group or no loaded member shift, leaves the day
            // computed without a shift.
            if (!out.shift) out.r = computeDay(in, ld_.params);
        } else {
            // Id 0 or an id not among the shifts gives no shift.
            auto s = pal > 0 ? shifts.find(pal) : shifts.end();
            in.shift = out.shift = s == shifts.end() ? nullptr : &s->second;
            out.r = computeDay(in, ld_.params);
        }
        return out;
    }

    // The next working day's opening or the previous one's closing, in this day's minutes; none
    // when that day asks for no shift. Of a group's shifts the one reaching furthest towards
    // this day stands for it, as the group's choice depends on punches not yet divided.
    Edge neighbour(const EmployeeData& e, int day, bool next) const {
        const int other = next ? day + 1 : day - 1;
        bool count = true;
        // A default Edge, with time kNoPunch, is returned when the other day is not a working day.
        if (ld_.dayType(e.rule, other, count) != DayType::Work) return {};
        const int64_t pal = scheduled(e, other);
        const auto& shifts = e.noPunch ? ld_.freeShifts : ld_.shifts;
        const std::vector<int64_t>* ids = nullptr;
        std::vector<int64_t> one{pal};
        if (pal > 1000) {
            auto g = ld_.groups.find(pal);
            // An unknown group gives no edge either.
            if (g == ld_.groups.end()) return {};
            ids = &g->second;
        } else {
            ids = &one;
        }
        Edge best;
        for (int64_t id : *ids) {
            auto s = shifts.find(id);
            if (s == shifts.end() || s->second.segments.empty()) continue;
            const auto& edges = next ? ld_.openings : ld_.closings;
            Edge x = edges.at(id);
            // Moves the other day's minutes into this day's, so a next-day start at 480 becomes
            // 1920 and a previous-day end at 1020 becomes -420.
            const int by = next ? 1440 : -1440;
            x.time += by, x.lo += by, x.hi += by;
            x.free = x.free || e.noPunch;
            // The first usable shift is taken, then a later one replaces it if its window opens
            // earlier (next day) or closes later (previous day).
            if (best.time == kNoPunch || (next ? x.lo < best.lo : x.hi > best.hi)) best = x;
        }
        return best;
    }

public:
    DayPlan plan(int64_t emp, int day) {
        // One employee's data is cached over the Computer's whole range; asking for a different
        // employee reloads it, so the day must lie within first_ to last_.
        if (cached_.id != emp) {
            cached_ = EmployeeData{};
            cached_.id = emp;
            load(cached_, first_, last_);
        }
        Resolved x = resolve(cached_, day);
        DayPlan p;
        p.type = x.in.type;
        if (x.shift) p.shift = *x.shift;
        return p;
    }

private:
    EmployeeData cached_;

    // Hours are rounded to the precision except the due hours, which use 0. The night column is 1
    // only for a night shift on a working day with worked time.
    void computeAndStore(const EmployeeData& e, int day) {
        Resolved x = resolve(e, day);
        const DayInput& in = x.in;
        const DayResult& r = x.r;
        const std::string shiftName = x.shift ? x.shift->name : std::string();
        const Params& p = ld_.params;
        const bool mark = p.markSupplementary;
        const char* typeText = in.type == DayType::Work ? "工作日" : in.type == DayType::Rest ? "休息日" : "节假日";
        upsert_->reset();
        // An empty text is stored as a null value rather than an empty string.
        auto text = [](const std::string& s) { return s.empty() ? store::Value{} : store::Value{s}; };
        upsert_->args(e.id, dateText(day), text(shiftName), text(clockText(r.in, r.inSupplementary, mark)),
                      text(clockText(r.out, r.outSupplementary, mark)), toHours(r.worked, p.precision), r.late, r.early,
                      r.absent, toHours(r.overtime, p.precision), toHours(r.leave, p.precision), text(r.remark()),
                      typeText, toHours(r.due, 0), toHours(r.restOvertime, p.precision),
                      toHours(r.holidayOvertime, p.precision), toHours(r.comp, p.precision),
                      toHours(r.trip, p.precision), toHours(r.periods[0], p.precision),
                      toHours(r.periods[1], p.precision), toHours(r.periods[2], p.precision), text(r.reason()),
                      x.shift && x.shift->night && in.type == DayType::Work && r.worked > 0 ? 1 : 0);
        upsert_->step();
        upsert_->reset();
    }

    store::Database& db_;
    Loader ld_;
    int first_, last_;
    std::unique_ptr<store::Statement> emp_, sched_, rest_, punch_, cover_[4], trip_, chosen_, audited_, upsert_;
    int kinds_[4] = {};
};

} // namespace

// Keeps Computer, which lives in this file's unnamed namespace, behind Planner's pointer.
struct Planner::Impl {
    Computer c;
    Impl(store::Database& db, int first, int last) : c(db, first, last) {}
};
Planner::Planner(store::Database& db, int first, int last) : d_(std::make_unique<Impl>(db, first, last)) {}
Planner::~Planner() = default;
DayPlan Planner::plan(int64_t emp, int day) { return d_->c.plan(emp, day); }

// Parameters are read by number from hr_parameters; a missing number gives 0, or false for the
// flags.
Params loadParams(store::Database& db) {
    std::map<int, std::string> v;
    auto st = db.prepare("SELECT no, value FROM hr_parameters");
    while (st->step()) v[st->i32(0)] = st->text(1);
    Params p;
    // A negative precision is clamped to 0, which means exact.
    p.precision = std::max(0, paramInt(v, 11));
    p.excessMode = paramInt(v, 12);
    // Hour limits and the ratio are decimals ("7.5"), as the parameter page accepts them.
    auto hours = [&](int no) { return v.count(no) ? hoursToMinutes(v[no]) : 0; };
    p.maxRegular = hours(13);
    p.maxRestOvertime = hours(14);
    p.maxHolidayOvertime = hours(15);
    p.regularFirst = hours(16);
    // Only the value 2 turns this off, so a missing parameter leaves conversion before precision
    // on.
    p.convertBeforePrecision = paramInt(v, 17) != 2;
    p.restExcessToComp = paramInt(v, 18) == 1;
    p.holidayExcessToComp = paramInt(v, 19) == 1;
    // The ratio goes through hoursToMinutes and back, so "1.5" gives 90 minutes and then 1.5.
    p.holidayCompRatio = hours(20) / 60.0;
    p.markSupplementary = paramInt(v, 21) == 1;
    p.maxWorkdayOvertime = hours(23);
    p.workdayExcessToComp = paramInt(v, 24) == 1;
    // Parameters 35 to 37 are the three periods; a missing one parses as disabled.
    for (int i = 0; i < 3; ++i) p.periods[i] = parsePeriod(v.count(35 + i) ? v[35 + i] : std::string());
    // The lateness limit comes from the extended parameters, so ext_parameters is read again here.
    p.lateAsAbsence = loadSettings(db).lateAsAbsence;
    return p;
}

// Only enabled keys under "attendance." are read; a value that does not parse leaves the field at
// its default, and a later row for the same key overwrites an earlier one.
AttendanceSettings loadSettings(store::Database& db) {
    AttendanceSettings s;
    auto st = db.prepare("SELECT Par_Key, Par_Value FROM ext_parameters WHERE Par_Enabled=1 AND Par_Key LIKE 'attendance.%'");
    auto whole = [](const std::string& v, int lo, int hi) -> std::optional<int> {
        // Only one to four plain digits are accepted, so "-1", "+5" and "12345" all fail before
        // std::stoi sees them.
        if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        int n = std::stoi(v);
        if (n < lo || n > hi) return std::nullopt;
        return n;
    };
    const std::string deptKey = "attendance.month_end_day.dept.";
    while (st->step()) {
        const std::string key = st->text(0), v = st->text(1);
        if (key == "attendance.start_date") {
            if (auto t = parseDateTime(v)) s.startDay = dayNumber(t->y, t->mo, t->d);
        } else if (key == "attendance.month_end_day") {
            if (auto n = whole(v, 1, 31)) s.monthEndDay = *n;
        } else if (key.rfind(deptKey, 0) == 0) {
            // The key's suffix after the prefix is the department id, which must be a whole number
            // from 1 to 9999.
            auto dep = whole(key.substr(deptKey.size()), 1, 9999);
            auto n = whole(v, 1, 31);
            if (dep && n) s.departmentEnd[*dep] = *n;
        } else if (key == "attendance.absent_after") {
            if (auto n = whole(v, 0, 1440)) s.lateAsAbsence = *n;
        } else if (key == "attendance.night_allowance") {
            // Yuan with at most two decimals, kept in cents so that sums stay exact.
            const size_t dot = v.find('.');
            auto yuan = whole(v.substr(0, dot), 0, 9999);
            std::string cents = dot == std::string::npos ? "" : v.substr(dot + 1);
            if (yuan && cents.size() <= 2 && cents.find_first_not_of("0123456789") == std::string::npos) {
                while (cents.size() < 2) cents += '0';
                s.nightAllowanceCents = int64_t(*yuan) * 100 + std::stoi(cents);
            }
        }
    }
    return s;
}

// The period runs from the day after the previous month's end day to this month's. With end day
// 25, March runs from February 26 to March 25; January's period starts in the previous December.
std::pair<int, int> monthPeriod(int year, int month, int endDay) {
    // An end day past the month's last day ends it on the last day (the 30th in February).
    auto endIn = [&](int y, int m) { return dayNumber(y, m, std::min(endDay, daysInMonth(y, m))); };
    const int py = month == 1 ? year - 1 : year, pm = month == 1 ? 12 : month - 1;
    return {endIn(py, pm) + 1, endIn(year, month)};
}

bool loadShift(store::Database& db, int64_t id, Shift& out) {
    // Returns false for an unknown id and leaves out untouched; otherwise the segments are
    // replaced in start order.
    auto s = db.prepare("SELECT Ban_Name, Ban_Night FROM shifts WHERE Ban_Id=?");
    s->args(id);
    if (!s->step()) return false;
    out.id = static_cast<int>(id);
    out.name = s->text(0);
    out.night = s->i32(1) != 0;
    out.segments.clear();
    auto g = db.prepare("SELECT Seg_Start, Seg_End, Isot, s_Isfree, x_Isfree, s_float, x_float, s_pValid, s_nValid, "
                        "x_pValid, x_nValid, s_Early, s_Later, x_Early, x_Later FROM shift_segments WHERE Ban_Id=? "
                        "ORDER BY Seg_Start");
    g->args(id);
    while (g->step()) {
        Segment x;
        x.start = g->i32(0), x.end = g->i32(1);
        x.overtime = g->i32(2) != 0;
        x.startFree = g->i32(3) != 0, x.endFree = g->i32(4) != 0;
        x.startFloat = g->i32(5) != 0, x.endFloat = g->i32(6) != 0;
        x.startBefore = g->i32(7), x.startAfter = g->i32(8);
        x.endBefore = g->i32(9), x.endAfter = g->i32(10);
        x.earlyOvertime = g->i32(11), x.lateTolerance = g->i32(12);
        x.earlyTolerance = g->i32(13), x.lateOvertime = g->i32(14);
        out.segments.push_back(x);
    }
    return true;
}

// With pairs, only those employee-days are computed, and the range spans their smallest and
// largest day. Otherwise every day of the range is computed for the listed employees, or for
// everyone employed at some point in it.
ComputeStats computeAttendance(store::Database& db, const ComputeRequest& r, const Progress& progress) {
    ComputeStats stats;
    std::map<int64_t, std::vector<int>> work;
    int first = r.firstDay, last = r.lastDay;
    if (!r.pairs.empty()) {
        first = INT32_MAX, last = INT32_MIN;
        for (auto [e, d] : r.pairs) {
            work[e].push_back(d);
            first = std::min(first, d), last = std::max(last, d);
        }
    } else {
        std::vector<int> days;
        for (int d = r.firstDay; d <= r.lastDay; ++d) days.push_back(d);
        std::vector<int64_t> emps = r.employees;
        if (emps.empty()) {
            auto st = db.prepare("SELECT EmpId FROM employees WHERE (EntryDate IS NULL OR EntryDate<=?) AND "
                                 "(LeaveDate IS NULL OR LeaveDate>=?) ORDER BY EmpId");
            st->args(dateText(r.lastDay), dateText(r.firstDay));
            while (st->step()) emps.push_back(st->i64(0));
        }
        for (int64_t e : emps) work[e] = days;
    }
    // Nothing to compute builds no Computer, so no shared data is loaded.
    if (work.empty()) return stats;
    Computer c(db, first, last);
    // Several employees share a commit: every commit rewrites the index pages of each date it
    // touched, so one commit per employee wrote the same pages thousands of times. An employee's
    // days still never straddle two commits, and the write lock is let go often enough for the
    // other sessions.
    constexpr int kRowsPerCommit = 4096;
    constexpr auto kLockHold = std::chrono::milliseconds(250);
    std::optional<store::Transaction> tx;
    auto since = std::chrono::steady_clock::now();
    int pending = 0, done = 0;
    for (auto& [emp, days] : work) {
        // Sorting and removing duplicates meets the order employee() relies on and stores each day
        // once.
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
        // Without ownTransactions, every row goes into the caller's transaction and nothing is
        // committed here.
        if (r.ownTransactions && !tx) {
            tx.emplace(db);
            since = std::chrono::steady_clock::now();
        }
        const int before = stats.rows;
        c.employee(emp, days, stats);
        pending += stats.rows - before;
        ++stats.employees;
        // Checked only between employees: with 31 days each, 133 employees reach 4123 rows and
        // commit, unless 250 ms pass first.
        if (tx && (pending >= kRowsPerCommit || std::chrono::steady_clock::now() - since >= kLockHold)) {
            tx->commit();
            tx.reset();
            pending = 0;
        }
        if (progress) progress(++done, static_cast<int>(work.size()));
    }
    if (tx) tx->commit();
    return stats;
}

// Maps daily row ids to (employee, day) pairs; an unknown id or an unreadable date is skipped.
std::vector<std::pair<int64_t, int>> attendancePairs(store::Database& db, const std::vector<int64_t>& ids) {
    std::vector<std::pair<int64_t, int>> out;
    auto st = db.prepare("SELECT EmpId, Att_Date FROM attendance WHERE Att_Id=?");
    for (int64_t id : ids) {
        st->reset();
        st->args(id);
        if (st->step())
            if (auto t = parseDateTime(st->text(1))) out.emplace_back(st->i64(0), dayNumber(t->y, t->mo, t->d));
    }
    return out;
}

// Returns how many monthly rows were inserted; only, when given, limits the deletion and the
// summing to those employees.
int computeMonth(store::Database& db, int year, int month, bool ownTransaction, const std::set<int64_t>* only) {
    char m[16];
    std::snprintf(m, sizeof m, "%04d-%02d", year, month);
    const std::string monthText = m;
    const AttendanceSettings settings = loadSettings(db);

    // Each employee's month ends on the end day of the nearest department (itself or above) that
    // has one, else on the general end day.
    std::map<int64_t, std::pair<int64_t, int64_t>> deps; // id -> (parent, own end day or 0)
    {
        auto st = db.prepare("SELECT Dep_Id, Dep_ParentId FROM departments");
        while (st->step()) deps[st->i64(0)] = {st->i64(1), 0};
        for (auto [d, end] : settings.departmentEnd)
            if (deps.count(d)) deps[d].second = end;
    }
    auto endDayOf = [&](int64_t dep) {
        // The climb stops after 64 parents, at a missing department or at id 0, then uses the
        // general end day.
        for (int hops = 0; dep > 0 && hops < 64; ++hops) {
            auto it = deps.find(dep);
            if (it == deps.end()) break;
            if (it->second.second > 0) return static_cast<int>(it->second.second);
            dep = it->second.first;
        }
        return settings.monthEndDay;
    };
    std::map<int64_t, int> endDayOfEmployee;
    std::set<int> endDays;
    {
        auto st = db.prepare("SELECT EmpId, Dep_Id FROM employees");
        while (st->step()) {
            if (only && !only->count(st->i64(0))) continue;
            // A null department gives id 0, which goes straight to the general end day.
            const int e = endDayOf(st->isNull(1) ? 0 : st->i64(1));
            endDayOfEmployee[st->i64(0)] = e;
            endDays.insert(e);
        }
    }

    std::optional<store::Transaction> tx;
    if (ownTransaction) tx.emplace(db);
    // An audited month stays as it was audited; the others of the employees asked for go.
    auto audited = db.prepare("SELECT 1 FROM attendance_month x WHERE x.EmpId=? AND x.Atm_Month=?");
    auto del = db.prepare("DELETE FROM attendance_month WHERE EmpId=? AND Atm_Month=? AND NOT EXISTS (SELECT 1 FROM "
                          "record_audits a WHERE a.ViewType=50 AND a.RecId=attendance_month.Atm_Id)");
    if (only) {
        for (int64_t e : *only) {
            del->reset();
            del->args(e, monthText);
            del->step();
        }
    } else {
        db.run("DELETE FROM attendance_month WHERE Atm_Month=? AND NOT EXISTS (SELECT 1 FROM record_audits a WHERE "
               "a.ViewType=50 AND a.RecId=attendance_month.Atm_Id)",
               monthText);
    }
    // A day with due hours counts 1 toward days due, and toward days worked its worked share up to
    // 1: 6 of 8 hours gives 0.75. Absent minutes become days through the due hours: 120 minutes of
    // an 8-hour day gives 0.25.
    auto sum = db.prepare(
        "SELECT EmpId, "
        "SUM(CASE WHEN Att_DueHours>0 THEN 1 ELSE 0 END), "
        "ROUND(SUM(CASE WHEN Att_DueHours<=0 THEN 0 WHEN Att_WorkHours>=Att_DueHours THEN 1 "
        "ELSE Att_WorkHours/Att_DueHours END), 2), "
        "SUM(Att_Late), SUM(Att_Early), SUM(Att_Absent), SUM(Att_Overtime), SUM(Att_Leave), SUM(Att_WorkHours), "
        "SUM(CASE WHEN Att_Late>0 THEN 1 ELSE 0 END), SUM(CASE WHEN Att_Early>0 THEN 1 ELSE 0 END), "
        "ROUND(SUM(CASE WHEN Att_DueHours>0 THEN Att_Absent/60.0/Att_DueHours ELSE 0 END), 2), "
        "SUM(Att_RestOvertime), SUM(Att_HolidayOvertime), SUM(Att_CompHours), SUM(Att_TripHours), "
        "SUM(Att_Period1), SUM(Att_Period2), SUM(Att_Period3), SUM(Att_Night) "
        "FROM attendance WHERE Att_Date BETWEEN ? AND ? GROUP BY EmpId");
    auto ins = db.prepare(
        "INSERT INTO attendance_month(EmpId, Atm_Month, Atm_DaysDue, Atm_DaysWorked, Atm_Late, Atm_Early, Atm_Absent, "
        "Atm_Overtime, Atm_Leave, Atm_WorkHours, Atm_LateTimes, Atm_EarlyTimes, Atm_AbsentDays, Atm_RestOvertime, "
        "Atm_HolidayOvertime, Atm_CompHours, Atm_TripHours, Atm_Period1, Atm_Period2, Atm_Period3, Atm_NightShifts, "
        "Atm_NightAllowance, Atm_From, Atm_To, Atm_ComputedAt) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,CURRENT_TIMESTAMP)");
    int n = 0;
    for (int endDay : endDays) {
        const auto [from, to] = monthPeriod(year, month, endDay);
        sum->reset();
        sum->args(dateText(from), dateText(to));
        while (sum->step()) {
            const int64_t emp = sum->i64(0);
            auto it = endDayOfEmployee.find(emp);
            // The sum covers everyone with rows in the period, so only employees whose own end day
            // this is get a row from it.
            if (it == endDayOfEmployee.end() || it->second != endDay) continue;
            audited->reset();
            audited->args(emp, monthText);
            if (audited->step()) continue;
            // The allowance is in cents: 3 nights at 1250 gives 3750.
            const int64_t nights = sum->i64(19);
            ins->reset();
            ins->args(emp, monthText, sum->f64(1), sum->f64(2), sum->i64(3), sum->i64(4), sum->i64(5), sum->f64(6),
                      sum->f64(7), sum->f64(8), sum->i64(9), sum->i64(10), sum->f64(11), sum->f64(12), sum->f64(13),
                      sum->f64(14), sum->f64(15), sum->f64(16), sum->f64(17), sum->f64(18), nights,
                      nights * settings.nightAllowanceCents, dateText(from), dateText(to));
            ins->step();
            ++n;
        }
    }
    audited->reset();
    sum->reset();
    if (tx) tx->commit();
    return n;
}

// Collects the distinct group ids, above 1000, from every schedule month and default of the given
// employees, returned in ascending order.
std::vector<int64_t> scheduledGroups(store::Database& db, const std::vector<int64_t>& employees) {
    std::set<int64_t> out;
    std::string days;
    for (int d = 1; d <= 31; ++d) days += (d > 1 ? "," : "") + std::string("Pai_D") + std::to_string(d);
    auto sched = db.prepare("SELECT " + days + " FROM schedules WHERE EmpId=?");
    auto def = db.prepare("SELECT DefaultScheduleId FROM employees WHERE EmpId=?");
    for (int64_t e : employees) {
        sched->reset();
        sched->args(e);
        while (sched->step())
            for (int c = 0; c < 31; ++c)
                if (!sched->isNull(c) && sched->i64(c) > 1000) out.insert(sched->i64(c));
        def->reset();
        def->args(e);
        if (def->step() && !def->isNull(0) && def->i64(0) > 1000) out.insert(def->i64(0));
    }
    return {out.begin(), out.end()};
}

} // namespace engine
