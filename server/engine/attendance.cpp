#include "server/engine/attendance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace engine {
namespace {

using Span = std::pair<int, int>; // [first, second)

// Total length of a set of spans, each minute counted once.
int unionLength(std::vector<Span> s) {
    std::sort(s.begin(), s.end());
    int total = 0, curA = 0, curB = 0;
    bool open = false;
    for (auto [a, b] : s) {
        if (b <= a) continue;
        if (!open || a > curB) {
            if (open) total += curB - curA;
            curA = a, curB = b, open = true;
        } else {
            curB = std::max(curB, b);
        }
    }
    if (open) total += curB - curA;
    return total;
}

int clippedLength(const std::vector<Span>& s, int a, int b) {
    std::vector<Span> c;
    for (auto [x, y] : s) c.emplace_back(std::max(x, a), std::min(y, b));
    return unionLength(std::move(c));
}

void note(DayResult& r, const char* text) {
    if (std::find(r.notes.begin(), r.notes.end(), text) == r.notes.end()) r.notes.emplace_back(text);
}

// Hours above a limit: what stays, and what goes on to the conversion.
int capMinutes(int& minutes, int maxHours) {
    if (maxHours <= 0 || minutes <= maxHours * 60) return 0;
    int excess = minutes - maxHours * 60;
    minutes = maxHours * 60;
    return excess;
}

int roundDown(int minutes, int precision) { return precision > 0 ? minutes / precision * precision : minutes; }

struct PunchPick {
    const std::vector<Punch>& punches;
    std::vector<bool> used;
    explicit PunchPick(const std::vector<Punch>& p) : punches(p), used(p.size(), false) {}
    // The earliest (or latest) unused punch inside [a, b]; -1 when none.
    int pick(int a, int b, bool earliest) {
        int found = -1;
        for (size_t i = 0; i < punches.size(); ++i) {
            if (used[i] || punches[i].minute < a || punches[i].minute > b) continue;
            if (found < 0 || !earliest) found = static_cast<int>(i);
            if (earliest) break;
        }
        if (found >= 0) used[found] = true;
        return found;
    }
};

constexpr int kOvertimeReach = 240;

struct Windows {
    int startLo, startHi, endLo, endHi;
};

// Where each segment looks for its punches. A segment that pays early arrival or late leaving
// as overtime looks further out, up to four hours, since leaving two hours late is what it
// expects; further would reach the punches of the shift before or after. Where the end of one segment and the start of the next compete for the same
// punches (a short lunch), the midpoint between them decides.
std::vector<Windows> windows(const std::vector<Segment>& segs) {
    std::vector<Windows> w;
    for (const auto& s : segs)
        w.push_back({s.earlyOvertime > 0 ? std::min(s.start - s.startBefore, s.start - kOvertimeReach) : s.start - s.startBefore,
                     s.start + s.startAfter, s.end - s.endBefore,
                     s.lateOvertime > 0 ? std::max(s.end + s.endAfter, s.end + kOvertimeReach) : s.end + s.endAfter});
    for (size_t i = 0; i + 1 < segs.size(); ++i) {
        if (w[i].endHi < w[i + 1].startLo) continue;
        const int mid = (segs[i].end + segs[i + 1].start) / 2;
        w[i].endHi = std::min(w[i].endHi, std::max(mid, segs[i].end));
        w[i + 1].startLo = std::max(w[i + 1].startLo, std::min(mid + 1, segs[i + 1].start));
    }
    return w;
}

void markEnds(DayResult& r, const Punch* first, const Punch* last) {
    if (first && (r.in == kNoPunch || first->minute < r.in)) {
        r.in = first->minute;
        r.inSupplementary = first->supplementary;
    }
    if (last && (r.out == kNoPunch || last->minute > r.out)) {
        r.out = last->minute;
        r.outSupplementary = last->supplementary;
    }
}

// Rest days and holidays: everything attended is overtime, inside the shift's segments when one
// is scheduled, else between the first and the last punch of the day.
void offDay(const DayInput& in, const Params& p, DayResult& r, std::vector<Span>& presence) {
    std::vector<const Punch*> day;
    for (const auto& x : in.punches)
        if (x.minute >= 0 && x.minute < 1440) day.push_back(&x);
    if (in.shift && !in.shift->segments.empty()) {
        PunchPick pick(in.punches);
        for (const auto& s : in.shift->segments) {
            int a = pick.pick(s.start - s.startBefore, s.start + s.startAfter, true);
            int b = pick.pick(s.end - s.endBefore, s.end + s.endAfter, false);
            if (a < 0 || b < 0) continue;
            markEnds(r, &in.punches[a], &in.punches[b]);
            presence.emplace_back(std::max(in.punches[a].minute, s.start), std::min(in.punches[b].minute, s.end));
        }
    } else if (day.size() >= 2) {
        markEnds(r, day.front(), day.back());
        presence.emplace_back(day.front()->minute, day.back()->minute);
    } else if (day.size() == 1) {
        markEnds(r, day.front(), day.front());
    }
    int minutes = unionLength(presence);
    bool holiday = in.type == DayType::Holiday;
    note(r, holiday ? "节假日" : "休息日");
    if (minutes <= 0) return;
    note(r, "加班");
    int excess = capMinutes(minutes, holiday ? p.maxHolidayOvertimeHours : p.maxRestOvertimeHours);
    (holiday ? r.holidayOvertime : r.restOvertime) = minutes;
    if (excess > 0 && (holiday ? p.holidayExcessToComp : p.restExcessToComp)) {
        double ratio = holiday && p.holidayCompRatio > 0 ? p.holidayCompRatio : 1.0;
        r.comp += static_cast<int>(std::lround(excess * ratio));
    }
}

} // namespace

std::string DayResult::remark() const {
    std::string s;
    for (const auto& n : notes) {
        if (!s.empty()) s += ' ';
        s += n;
    }
    return s;
}

double toHours(int minutes, int precision) {
    if (precision > 0) return roundDown(minutes, precision) / 60.0;
    return std::round(minutes * 100.0 / 60.0) / 100.0;
}

std::string clockText(int minute, bool supplementary, bool mark) {
    if (minute == kNoPunch) return {};
    int m = ((minute % 1440) + 1440) % 1440;
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d", m / 60, m % 60);
    std::string s = b;
    if (supplementary && mark) s += "(补)";
    return s;
}

DayResult computeDay(const DayInput& in, const Params& p) {
    DayResult r;
    std::vector<Span> presence; // attended time, for the counting periods
    std::vector<Span> overtime; // overtime spans of a working day, each minute counted once

    if (in.type != DayType::Work) {
        offDay(in, p, r, presence);
    } else if (!in.shift || in.shift->segments.empty()) {
        note(r, "未排班");
    } else {
        PunchPick pick(in.punches);
        const auto wins = windows(in.shift->segments);
        for (size_t si = 0; si < in.shift->segments.size(); ++si) {
            const Segment& seg = in.shift->segments[si];
            const Windows& w = wins[si];
            const int len = seg.end - seg.start;
            if (len <= 0) continue;
            // Absences on the segment: each kind's share, every minute counted once.
            std::vector<Span> leave, trip, off;
            for (const auto& c : in.covers) {
                if (c.kind == CoverLeave || c.kind == CoverRecess) leave.emplace_back(c.begin, c.end);
                else if (c.kind == CoverTrip) trip.emplace_back(c.begin, c.end);
                else if (c.kind == CoverHoliday) off.emplace_back(c.begin, c.end);
            }
            std::vector<Span> all = leave;
            all.insert(all.end(), trip.begin(), trip.end());
            all.insert(all.end(), off.begin(), off.end());
            const int covered = clippedLength(all, seg.start, seg.end);
            const int leaveMin = clippedLength(leave, seg.start, seg.end);
            const int tripMin = clippedLength(trip, seg.start, seg.end);
            const int offMin = covered - leaveMin - tripMin;
            if (!seg.overtime) {
                r.due += len - std::max(0, offMin);
                r.leave += leaveMin;
                r.trip += tripMin;
                r.off += std::max(0, offMin);
                if (leaveMin > 0) note(r, "请假");
                if (tripMin > 0) note(r, "出差");
                if (offMin > 0) note(r, "放假");
            }
            if (covered >= len) {
                if (!seg.overtime) r.worked += tripMin;
                continue;
            }

            // An absence at the start (or end) of the segment moves the punch expected there to
            // where the absence ends (or begins).
            int coverStart = seg.start, coverEnd = seg.end;
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto& [x, y] : all) {
                    if (x <= coverStart && coverStart < y && y < seg.end) coverStart = y, moved = true;
                    if (x < coverEnd && coverEnd <= y && x > seg.start) coverEnd = x, moved = true;
                }
            }
            const int inMove = coverStart - seg.start, outMove = coverEnd - seg.end;
            int a = pick.pick(w.startLo + inMove, w.startHi + inMove, true);
            int shiftBy = 0;
            if (a >= 0 && (seg.startFloat || seg.endFloat)) shiftBy = in.punches[a].minute - seg.start;
            const int start = seg.start + shiftBy, end = seg.end + shiftBy;
            int b = pick.pick(w.endLo + shiftBy + outMove, w.endHi + shiftBy + outMove, false);
            const bool startOk = seg.startFree || a >= 0;
            const bool endOk = seg.endFree || b >= 0;
            markEnds(r, a >= 0 ? &in.punches[a] : nullptr, b >= 0 ? &in.punches[b] : nullptr);
            if (!startOk || !endOk) {
                if (seg.overtime) continue;
                // The covered part is excused; the rest of the segment is missed.
                r.absent += len - covered;
                r.worked += tripMin;
                note(r, "缺卡");
                continue;
            }
            const int inT = a >= 0 ? in.punches[a].minute : start;
            const int outT = b >= 0 ? in.punches[b].minute : end;
            if (seg.overtime) {
                if (outT > inT) overtime.emplace_back(std::max(inT, start), std::min(outT, end));
                presence.emplace_back(std::max(inT, start), std::min(outT, end));
                continue;
            }
            // Time covered by an absence at either end is neither late nor early.
            int late = std::max(0, inT - start);
            late -= clippedLength(all, start, start + late);
            if (late <= seg.lateTolerance) late = 0;
            int early = std::max(0, end - outT);
            early -= clippedLength(all, end - early, end);
            if (early <= seg.earlyTolerance) early = 0;
            r.late += late;
            r.early += early;
            if (late > 0) note(r, "迟到");
            if (early > 0) note(r, "早退");
            if (seg.earlyOvertime > 0 && start - inT > seg.earlyOvertime) overtime.emplace_back(inT, start);
            if (seg.lateOvertime > 0 && outT - end > seg.lateOvertime) overtime.emplace_back(end, outT);
            r.worked += std::max(0, len - covered - late - early) + tripMin;
            presence.emplace_back(std::max(inT, start), std::min(outT, end));
        }
        // Approved overtime counts where the employee was there for it.
        if (r.in != kNoPunch && r.out != kNoPunch)
            for (const auto& c : in.covers)
                if (c.kind == CoverOvertime)
                    overtime.emplace_back(std::max(c.begin, r.in), std::min(c.end, r.out));
        presence.insert(presence.end(), overtime.begin(), overtime.end());
        r.overtime = unionLength(overtime);

        // Regular minutes above the maximum go on as overtime or compensatory time.
        if (p.maxRegularHours > 0) {
            int worked = p.convertBeforePrecision ? r.worked : roundDown(r.worked, p.precision);
            int excess = capMinutes(worked, p.maxRegularHours);
            if (excess > 0) {
                r.worked = worked;
                if (p.excessMode == 1) r.overtime += excess;
                else if (p.excessMode == 2) r.comp += excess;
            }
        }
        int otExcess = capMinutes(r.overtime, p.maxWorkdayOvertimeHours);
        if (otExcess > 0 && p.workdayExcessToComp) r.comp += otExcess;
        if (r.overtime > 0) note(r, "加班");
    }

    for (size_t i = 0; i < p.periods.size(); ++i) {
        const auto& pd = p.periods[i];
        if (!pd.enabled) continue;
        int a = pd.start, b = pd.end;
        if (!pd.endValid) b = r.out == kNoPunch ? a : std::max(a, r.out);
        else if (b <= a) b += 1440;
        r.periods[i] = clippedLength(presence, a, b);
    }
    return r;
}

} // namespace engine
