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
int capMinutes(int& minutes, int limit) {
    if (limit <= 0 || minutes <= limit) return 0;
    int excess = minutes - limit;
    minutes = limit;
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

Edge opening(const std::vector<Segment>& segs, const std::vector<Windows>& w) {
    const Windows& f = w.front();
    return {segs.front().start, f.startLo, std::max(f.startHi, f.endLo - 1), segs.front().startFree};
}
Edge closing(const std::vector<Segment>& segs, const std::vector<Windows>& w) {
    return {segs.back().end, w.back().endLo, w.back().endHi, segs.back().endFree};
}
Edge moved(Edge e, int by) {
    e.time += by, e.lo += by, e.hi += by;
    return e;
}

// The first minute that belongs to the next day's start rather than to the closing of the day
// before. Punches between the two windows are late clock-outs by default: staying late is common
// and a forgotten start punch must not take the evening away from the day before. Only when the
// next day has no punch of its own from its window to the middle of its first segment, the
// punches after the midpoint of the two times are its early arrival. Both days decide from the
// same punches, so no punch counts for both.
int dayBoundary(const std::vector<Punch>& punches, const Edge& prev, const Edge& next) {
    if (next.free) return next.lo;
    auto any = [&](int a, int b) {
        for (const auto& p : punches)
            if (p.minute >= a && p.minute <= b) return true;
        return false;
    };
    if (any(next.lo, next.hi)) return next.lo;
    const int mid = prev.time + (next.time - prev.time) / 2;
    const int from = std::max(prev.hi, mid) + 1;
    if (from >= next.lo || !any(from, next.lo - 1)) return next.lo;
    return from;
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

// A time as the reason text shows it: the day before or after is named, a marked supplementary
// punch keeps its mark.
std::string when(int minute, bool supplementary = false, bool mark = false) {
    std::string s = minute < 0 ? "前日" : minute >= 1440 ? "次日" : "";
    return s + clockText(minute, supplementary, mark);
}
std::string span(int a, int b) { return when(a) + "–" + when(b); }
std::string mins(int m) { return std::to_string(m) + " 分钟"; }
// Hours of a limit in minutes as the page shows them: "8", "7.5".
std::string hoursText(int minutes) {
    char b[32];
    if (minutes % 60 == 0) std::snprintf(b, sizeof b, "%d", minutes / 60);
    else std::snprintf(b, sizeof b, "%g", minutes / 60.0);
    return b;
}

void why(DayResult& r, std::string text) { r.reasons.push_back(std::move(text)); }

// Rest days and holidays: everything attended is overtime, inside the shift's segments when one
// is scheduled, else between the first and the last punch of the day.
void offDay(const DayInput& in, const Params& p, DayResult& r, std::vector<Span>& presence) {
    std::vector<const Punch*> day;
    for (const auto& x : in.punches)
        if (x.minute >= 0 && x.minute < 1440) day.push_back(&x);
    const bool holiday = in.type == DayType::Holiday;
    const std::string kind = holiday ? "节假日" : "休息日";
    if (in.shift && !in.shift->segments.empty()) {
        PunchPick pick(in.punches);
        for (const auto& s : in.shift->segments) {
            int a = pick.pick(s.start - s.startBefore, s.start + s.startAfter, true);
            int b = pick.pick(s.end - s.endBefore, s.end + s.endAfter, false);
            if (a < 0 || b < 0) continue;
            markEnds(r, &in.punches[a], &in.punches[b]);
            const int x = std::max(in.punches[a].minute, s.start), y = std::min(in.punches[b].minute, s.end);
            if (y > x) {
                presence.emplace_back(x, y);
                why(r, kind + " " + span(x, y) + " 按班段出勤");
            }
        }
    } else if (day.size() >= 2) {
        markEnds(r, day.front(), day.back());
        presence.emplace_back(day.front()->minute, day.back()->minute);
        why(r, kind + " " + span(day.front()->minute, day.back()->minute) + " 首末打卡之间出勤");
    } else if (day.size() == 1) {
        markEnds(r, day.front(), day.front());
        why(r, kind + " 只有一次打卡 " + when(day.front()->minute) + ", 不计加班");
    }
    int minutes = unionLength(presence);
    note(r, holiday ? "节假日" : "休息日");
    if (minutes <= 0) {
        if (r.reasons.empty()) why(r, kind + " 无出勤");
        return;
    }
    note(r, "加班");
    const int limit = holiday ? p.maxHolidayOvertime : p.maxRestOvertime;
    const int all = minutes;
    int excess = capMinutes(minutes, limit);
    (holiday ? r.holidayOvertime : r.restOvertime) = minutes;
    std::string t = kind + "加班 " + mins(all);
    if (excess > 0) {
        t += ", 超出最大值 " + hoursText(limit) + " 小时的 " + mins(excess);
        if (holiday ? p.holidayExcessToComp : p.restExcessToComp) {
            double ratio = holiday && p.holidayCompRatio > 0 ? p.holidayCompRatio : 1.0;
            const int comp = static_cast<int>(std::lround(excess * ratio));
            r.comp += comp;
            t += " 折算为调休加班";
            if (ratio != 1.0) {
                char b[32];
                std::snprintf(b, sizeof b, "%g", ratio);
                t += std::string(" (1:") + b + " 计 " + mins(comp) + ")";
            }
        } else {
            t += " 不计";
        }
    }
    why(r, t);
}

} // namespace

Edge openingEdge(const Shift& s) { return s.segments.empty() ? Edge{} : opening(s.segments, windows(s.segments)); }
Edge closingEdge(const Shift& s) { return s.segments.empty() ? Edge{} : closing(s.segments, windows(s.segments)); }

int hoursToMinutes(const std::string& text) {
    // Digits with at most one point; anything else is not a number of hours.
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos) return 0;
    const std::string t = text.substr(b, e - b + 1);
    if (t.find_first_not_of("0123456789.") != std::string::npos || std::count(t.begin(), t.end(), '.') > 1 || t == ".")
        return 0;
    return static_cast<int>(std::lround(std::strtod(t.c_str(), nullptr) * 60));
}

std::string DayResult::remark() const {
    std::string s;
    for (const auto& n : notes) {
        if (!s.empty()) s += ' ';
        s += n;
    }
    return s;
}

std::string DayResult::reason() const {
    std::string s;
    for (const auto& n : reasons) {
        if (!s.empty()) s += "; ";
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
    const bool mark = p.markSupplementary;
    auto punchText = [&](int i) { return when(in.punches[i].minute, in.punches[i].supplementary, mark); };

    if (in.type != DayType::Work) {
        offDay(in, p, r, presence);
    } else if (!in.shift || in.shift->segments.empty()) {
        note(r, "未排班");
        why(r, "工作日未排班");
    } else {
        const auto& segs = in.shift->segments;
        PunchPick pick(in.punches);
        auto wins = windows(segs);
        // The last segment's end is closed by the day's last punch up to where the next day
        // begins, and the first segment's start opened by the first punch back to where the day
        // before ends: neither staying late nor coming early turns into a forgotten punch.
        const int regularStartLo = wins.front().startLo;
        {
            const Edge open = opening(segs, wins), close = closing(segs, wins);
            const Edge next = in.next.time != kNoPunch ? in.next : moved(open, 1440);
            const Edge prev = in.prev.time != kNoPunch ? in.prev : moved(close, -1440);
            wins.back().endHi = std::max(wins.back().endHi, dayBoundary(in.punches, close, next) - 1);
            wins.front().startLo = std::min(wins.front().startLo, dayBoundary(in.punches, prev, open));
        }
        std::vector<Span> leave, trip, off, regular;
        for (const auto& c : in.covers) {
            if (c.kind == CoverLeave || c.kind == CoverRecess) leave.emplace_back(c.begin, c.end);
            else if (c.kind == CoverTrip) trip.emplace_back(c.begin, c.end);
            else if (c.kind == CoverHoliday) off.emplace_back(c.begin, c.end);
        }
        std::vector<Span> all = leave;
        all.insert(all.end(), trip.begin(), trip.end());
        all.insert(all.end(), off.begin(), off.end());
        for (const auto& s : segs)
            if (!s.overtime) regular.emplace_back(s.start, s.end);
        int lastOut = kNoPunch, lastEnd = kNoPunch; // of the last regular segment, for the form's reason
        std::string lastLabel;

        for (size_t si = 0; si < segs.size(); ++si) {
            const Segment& seg = segs[si];
            const Windows& w = wins[si];
            const int len = seg.end - seg.start;
            if (len <= 0) continue;
            const std::string label = "班" + std::to_string(si + 1);
            // Absences on the segment: each kind's share, every minute counted once.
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
                std::string cov;
                if (leaveMin > 0) cov += " 请假 " + mins(leaveMin);
                if (tripMin > 0) cov += " 出差 " + mins(tripMin) + "计出勤";
                if (offMin > 0) cov += " 放假 " + mins(offMin);
                if (!cov.empty()) why(r, label + cov);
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
            if (shiftBy != 0) why(r, label + " 浮动班段按上班 " + punchText(a) + " 移至 " + span(start, end));
            int b = pick.pick(w.endLo + shiftBy + outMove, w.endHi + shiftBy + outMove, false);
            const bool startOk = seg.startFree || a >= 0;
            const bool endOk = seg.endFree || b >= 0;
            markEnds(r, a >= 0 ? &in.punches[a] : nullptr, b >= 0 ? &in.punches[b] : nullptr);
            if (!startOk || !endOk) {
                std::string t = label + (seg.overtime ? " 加班段" : "");
                if (!startOk)
                    t += " 缺上班卡 (有效 " + span(w.startLo + inMove, w.startHi + inMove) + ")";
                if (!endOk)
                    t += std::string(startOk ? "" : ",") + " 缺下班卡 (有效 " +
                         span(w.endLo + shiftBy + outMove, std::min(w.endHi + shiftBy + outMove, end + 1440)) + ")";
                if (seg.overtime) {
                    why(r, t + ", 不计加班");
                    continue;
                }
                // The covered part is excused; the rest of the segment is missed.
                r.absent += len - covered;
                r.worked += tripMin;
                note(r, "缺卡");
                why(r, t + ", 缺勤 " + mins(len - covered));
                continue;
            }
            const int inT = a >= 0 ? in.punches[a].minute : start;
            const int outT = b >= 0 ? in.punches[b].minute : end;
            if (seg.overtime) {
                const int x = std::max(inT, start), y = std::min(outT, end);
                if (y > x) {
                    overtime.emplace_back(x, y);
                    presence.emplace_back(x, y);
                    why(r, label + " 加班段 " + span(x, y) + " 计加班 " + mins(y - x));
                }
                continue;
            }
            // Time covered by an absence at either end is neither late nor early.
            int late = std::max(0, inT - start);
            late -= clippedLength(all, start, start + late);
            int early = std::max(0, end - outT);
            early -= clippedLength(all, end - early, end);
            int lateAbsent = 0;
            if (late > 0) {
                std::string t = label + " 上班 " + punchText(a) + " 迟到 " + mins(late);
                if (late <= seg.lateTolerance) {
                    why(r, t + ", 在允许 " + mins(seg.lateTolerance) + "内不计");
                    late = 0;
                } else if (p.lateAsAbsence > 0 && late > p.lateAsAbsence) {
                    why(r, t + ", 超过 " + mins(p.lateAsAbsence) + "按旷工计");
                    lateAbsent = late;
                    late = 0;
                } else {
                    why(r, t + (seg.lateTolerance > 0 ? " (超过允许 " + mins(seg.lateTolerance) + ")" : ""));
                }
            }
            if (early > 0) {
                std::string t = label + " 下班 " + punchText(b) + " 早退 " + mins(early);
                if (early <= seg.earlyTolerance) {
                    why(r, t + ", 在允许 " + mins(seg.earlyTolerance) + "内不计");
                    early = 0;
                } else {
                    why(r, t + (seg.earlyTolerance > 0 ? " (超过允许 " + mins(seg.earlyTolerance) + ")" : ""));
                }
            }
            if (a < 0) why(r, label + " 免上班卡");
            if (b < 0) why(r, label + " 免下班卡");
            r.late += late;
            r.early += early;
            r.absent += lateAbsent;
            if (late > 0) note(r, "迟到");
            if (early > 0) note(r, "早退");
            if (lateAbsent > 0) note(r, "旷工");
            if (seg.earlyOvertime > 0 && start - inT > seg.earlyOvertime) {
                overtime.emplace_back(inT, start);
                why(r, label + " 上班 " + punchText(a) + ", 提前超过 " + mins(seg.earlyOvertime) + "计加班 " +
                           mins(start - inT));
            } else if (a >= 0 && si == 0 && inT < regularStartLo) {
                why(r, label + " 上班 " + punchText(a) + ", 早于上班 " + mins(start - inT) + "到岗" +
                           (seg.earlyOvertime > 0 ? std::string() : ", 不计加班"));
            }
            if (outT > end) {
                lastOut = outT, lastEnd = end, lastLabel = label + " 下班 " + punchText(b);
                if (seg.lateOvertime > 0 && outT - end > seg.lateOvertime) {
                    overtime.emplace_back(end, outT);
                    why(r, lastLabel + ", 延迟超过 " + mins(seg.lateOvertime) + "计加班 " + mins(outT - end));
                    lastOut = kNoPunch; // said
                }
            }
            r.worked += std::max(0, len - covered - late - early - lateAbsent) + tripMin;
            presence.emplace_back(std::max(inT, start), std::min(outT, end));
        }
        // Approved overtime counts where the employee was there for it, outside the regular
        // segments (those are paid as regular time already).
        bool formSaid = false;
        if (r.in != kNoPunch && r.out != kNoPunch)
            for (const auto& c : in.covers) {
                if (c.kind != CoverOvertime) continue;
                // The forms of the day before and after come along; they are not this day's.
                if (c.end <= wins.front().startLo || c.begin > wins.back().endHi) continue;
                const int x = std::max(c.begin, r.in), y = std::min(c.end, r.out);
                if (y <= x) {
                    why(r, "加班单 " + span(c.begin, c.end) + " 时段内无出勤, 不计加班");
                    continue;
                }
                std::vector<Span> part{{x, y}};
                const int counted = (y - x) - clippedLength(regular, x, y);
                for (const auto& g : regular) {
                    // Split the attended part of the form around the regular segments.
                    std::vector<Span> next;
                    for (auto [u, v] : part) {
                        if (g.second <= u || g.first >= v) next.emplace_back(u, v);
                        else {
                            if (g.first > u) next.emplace_back(u, g.first);
                            if (g.second < v) next.emplace_back(g.second, v);
                        }
                    }
                    part = std::move(next);
                }
                overtime.insert(overtime.end(), part.begin(), part.end());
                std::string t = "加班单 " + span(c.begin, c.end) + " 计加班 " + mins(counted);
                if (lastOut != kNoPunch && c.begin <= lastOut && c.end > lastEnd) {
                    t = lastLabel + ", " + t;
                    formSaid = true;
                }
                if (y < c.end) t += " (至末次打卡 " + when(r.out) + ")";
                why(r, t);
            }
        if (lastOut != kNoPunch && !formSaid && lastOut - lastEnd > 0 && lastOut > lastEnd + segs.back().endAfter)
            why(r, lastLabel + ", 晚于下班 " + mins(lastOut - lastEnd) + " 无加班单, 不计加班");
        presence.insert(presence.end(), overtime.begin(), overtime.end());
        r.overtime = unionLength(overtime);

        // Overtime first tops regular time up to the minutes that must be satisfied first.
        if (p.regularFirst > 0 && r.overtime > 0) {
            const int goal = std::min(p.regularFirst, r.due);
            const int moved = std::min(r.overtime, std::max(0, goal - r.worked));
            if (moved > 0) {
                r.worked += moved;
                r.overtime -= moved;
                why(r, "正班优先满足 " + hoursText(p.regularFirst) + " 小时: 加班 " + mins(moved) + "计入正班");
            }
        }
        // Regular minutes above the maximum go on as overtime or compensatory time.
        if (p.maxRegular > 0) {
            int worked = p.convertBeforePrecision ? r.worked : roundDown(r.worked, p.precision);
            int excess = capMinutes(worked, p.maxRegular);
            if (excess > 0) {
                r.worked = worked;
                std::string t = "正班超出最大值 " + hoursText(p.maxRegular) + " 小时的 " + mins(excess);
                if (p.excessMode == 1) r.overtime += excess, t += " 折算为加班";
                else if (p.excessMode == 2) r.comp += excess, t += " 折算为调休加班";
                else t += " 不计";
                why(r, t);
            }
        }
        const int otAll = r.overtime;
        int otExcess = capMinutes(r.overtime, p.maxWorkdayOvertime);
        if (otExcess > 0) {
            std::string t = "加班 " + mins(otAll) + " 超出最大值 " + hoursText(p.maxWorkdayOvertime) + " 小时, " +
                            mins(otExcess);
            if (p.workdayExcessToComp) r.comp += otExcess, t += " 折算为调休加班";
            else t += " 不计";
            why(r, t);
        }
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
    if (p.precision > 0) {
        const int figures[] = {r.worked, r.overtime, r.restOvertime, r.holidayOvertime, r.comp, r.leave, r.trip};
        for (int f : figures)
            if (f % p.precision != 0) {
                why(r, "工时按 " + mins(p.precision) + "精度向下取整");
                break;
            }
    }
    return r;
}

} // namespace engine
