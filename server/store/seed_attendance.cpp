// Demo punches, leave and a trip for the two months before the current one, with the noise a
// real company has: late arrivals, early leaving, forgotten punches, overtime, night shifts and
// people coming in on a rest day. The two months are computed so the views open with results.
#include <chrono>
#include <algorithm>
#include <cstdio>

#include "server/engine/attendance_store.h"
#include "server/engine/datetime.h"
#include "server/store/seed.h"

namespace store {
namespace {

using namespace engine;

std::string at(int day, int minute) {
    DateTime t;
    int d = day + (minute >= 0 ? minute / 1440 : -1);
    int m = ((minute % 1440) + 1440) % 1440;
    civil(d, t.y, t.mo, t.d);
    t.h = m / 60, t.mi = m % 60;
    return formatDateTime(t);
}

void seedAttendance(Database& db, const SeedOptions& opt) {
    using namespace std::chrono;
    const year_month_day today{floor<days>(system_clock::now())};
    const year_month thisMonth(today.year(), today.month());
    const year_month firstMonth = thisMonth - months(2);
    const int first = dayNumber(int(firstMonth.year()), int(unsigned(firstMonth.month())), 1);
    const int last = dayNumber(int(thisMonth.year()), int(unsigned(thisMonth.month())), 1) - 1;

    // The placeholders of the record views give way to punches the computation can explain.
    db.run("DELETE FROM card_data");
    if (!opt.large) { // the large table stays for the benchmarks that page through it
        db.run("DELETE FROM record_audits WHERE ViewType IN (42, 50)");
        db.run("DELETE FROM attendance");
        db.run("DELETE FROM attendance_month");
    }

    std::vector<int64_t> emps;
    {
        auto st = db.prepare("SELECT EmpId FROM employees WHERE LeaveDate IS NULL AND NoPunch=0 ORDER BY EmpId");
        while (st->step()) emps.push_back(st->i64(0));
    }
    if (emps.size() > 320) emps.resize(320); // the demo pages through a few hundred staff

    std::vector<int64_t> overtimeKinds;
    {
        auto st = db.prepare("SELECT Vc_Id FROM view_codes WHERE Vc_Kind='Ove_Type' ORDER BY Vc_Order");
        while (st->step()) overtimeKinds.push_back(st->i64(0));
    }
    auto overtimeForm = db.prepare("INSERT INTO overtime(EmpId, Ove_Type, Ove_Begin, Ove_End, Ove_Days, Ove_Minutes, "
                                   "Ove_Remark) VALUES(?, ?, ?, ?, 0, ?, '赶货加班')");
    DemoRandom rnd(20260101);
    auto punch = db.prepare("INSERT INTO card_data(EmpId, Card_Time, Card_Mark, Card_Machine, Card_Patch) "
                            "VALUES(?, ?, '', ?, 0)");
    auto add = [&](int64_t e, int day, int minute) {
        punch->reset();
        punch->args(e, at(day, minute), minute % 2 ? "大门1号机" : "大门2号机");
        punch->step();
    };
    Planner planner(db, first, last);
    for (int64_t e : emps) {
        for (int day = first; day <= last; ++day) {
            DayPlan plan = planner.plan(e, day);
            if (plan.type != DayType::Work) {
                // Now and then someone comes in on a rest day.
                if (rnd.range(0, 99) < 4) {
                    int in = rnd.range(8 * 60, 10 * 60);
                    add(e, day, in);
                    add(e, day, in + rnd.range(3 * 60, 7 * 60));
                }
                continue;
            }
            if (!plan.shift) continue;
            const int luck = rnd.range(0, 99);
            const auto& segs = plan.shift->segments;
            for (size_t i = 0; i < segs.size(); ++i) {
                const Segment& s = segs[i];
                const bool firstSeg = i == 0, lastSeg = i + 1 == segs.size();
                int in = s.start - rnd.range(3, 20);
                int out = s.end + rnd.range(1, 12);
                // Late and early stay inside the punch windows, where the shift still takes them.
                if (firstSeg && luck < 9) in = s.start + rnd.range(6, std::max(7, std::min(45, s.startAfter)));
                if (lastSeg && luck >= 9 && luck < 14) out = s.end - rnd.range(6, std::max(7, std::min(60, s.endBefore)));
                // Staying on: half an hour to three hours after the end. Most of them have an
                // approved overtime form up to the last full half hour; the others stayed
                // without one, which counts as overtime only where the shift pays late leaving.
                if (lastSeg && luck >= 14 && luck < 26) {
                    out = s.end + rnd.range(30, 180);
                    const int formEnd = s.end + (out - s.end) / 30 * 30;
                    if (luck < 23 && formEnd > s.end && !overtimeKinds.empty()) {
                        overtimeForm->reset();
                        overtimeForm->args(e, overtimeKinds[rnd.next() % overtimeKinds.size()], at(day, s.end),
                                           at(day, formEnd), formEnd - s.end);
                        overtimeForm->step();
                    }
                }
                const bool forgetIn = luck >= 26 && luck < 29 && firstSeg;
                const bool forgetOut = luck >= 29 && luck < 31 && lastSeg;
                if (!forgetIn) add(e, day, in);
                if (!forgetOut) add(e, day, out);
            }
        }
    }

    // Leave for a few, a whole day or a morning; a trip for three.
    auto kinds = [&](const char* k) {
        std::vector<int64_t> v;
        auto st = db.prepare("SELECT Vc_Id FROM view_codes WHERE Vc_Kind=? ORDER BY Vc_Order");
        st->args(k);
        while (st->step()) v.push_back(st->i64(0));
        return v;
    };
    auto leaveKinds = kinds("Afl_Type");
    for (int i = 0; i < 24 && !leaveKinds.empty(); ++i) {
        int64_t e = emps[rnd.next() % emps.size()];
        int day = first + rnd.range(0, last - first);
        bool morning = i % 3 == 0;
        db.run("INSERT INTO ask_for_leave(EmpId, Afl_Type, Afl_Begin, Afl_End, Afl_Days, Afl_Minutes, Afl_Remark) "
               "VALUES(?,?,?,?,?,?,?)",
               e, leaveKinds[rnd.next() % leaveKinds.size()], at(day, morning ? 8 * 60 : 0),
               at(day, morning ? 12 * 60 : 1439), morning ? 0 : 1, morning ? 240 : 0, morning ? "上午请假" : "全天请假");
    }
    if (emps.size() >= 3) {
        int day = first + 10;
        db.run("INSERT INTO evection(EmpId, Eve_Count, Eve_Names, Eve_Days, Eve_Minutes, Eve_Advance, Eve_Contact, "
               "Eve_Phone, Eve_Begin, Eve_End, Eve_From, Eve_To, Eve_Task) "
               "SELECT ?, 3, (SELECT group_concat(EmpName, ',') FROM employees WHERE EmpId IN (?,?,?)), 3, 0, 3000, "
               "'王经理', '13800138000', ?, ?, '广州', '上海', '展会布展'",
               emps[0], emps[0], emps[1], emps[2], at(day, 8 * 60), at(day + 2, 18 * 60));
        int64_t trip = db.lastInsertId();
        for (int i = 0; i < 3; ++i) db.run("INSERT INTO evection_members(Eve_Id, EmpId) VALUES(?,?)", trip, emps[i]);
    }

    ComputeRequest r;
    r.firstDay = first, r.lastDay = last;
    r.employees = emps;
    r.ownTransactions = false;
    computeAttendance(db, r);
    for (year_month m = firstMonth; m < thisMonth; m += months(1))
        computeMonth(db, int(m.year()), int(unsigned(m.month())), false);
}

SeedRegistrar reg(50, "attendance punches", seedAttendance);

} // namespace
} // namespace store
