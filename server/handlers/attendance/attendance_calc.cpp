// Attendance computation and punch data: the daily computation runs on a thread of its own
// (one at a time for the whole server), the monthly statistics and the supplementary punches
// run on the request.
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "net/gbk.h"
#include "server/engine/attendance_store.h"
#include "server/engine/datetime.h"
#include "server/handlers/admin/department_scope.h"
#include "server/handlers/idlist.h"
#include "server/handlers/views/viewdefs.h"
#include "server/server.h"
#include "server/store/history.h"
#include "server/session.h"

namespace virud {
namespace {

using namespace engine;

// Names the daily computation's lock in a database shared by several servers.
constexpr int64_t kDailyComputationLock = 7306160010;

// The one daily computation of the server. A second start while it runs is refused as busy.
class DailyJob {
public:
    static DailyJob& instance() {
        static DailyJob j;
        return j;
    }
    bool start(std::function<void()> work) {
        std::lock_guard<std::mutex> l(mu_);
        if (running_) return false;
        if (thread_.joinable()) thread_.join();
        running_ = true;
        // Whoever asks from now on hears of this computation, not of the one before.
        state_ = State{};
        state_.running = true;
        thread_ = std::thread([this, w = std::move(work)] {
            try {
                w();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "virud: daily attendance stopped: %s\n", e.what());
            }
            std::lock_guard<std::mutex> l2(mu_);
            running_ = false;
        });
        return true;
    }
    ~DailyJob() {
        if (thread_.joinable()) thread_.join();
    }

    // What the page shows while it waits: the employees done of all, and the last outcome.
    struct State {
        bool running = false, finished = false;
        int done = 0, total = 0, employees = 0, days = 0, kept = 0;
        std::string failure;
    };
    void progress(int done, int total) {
        std::lock_guard<std::mutex> l(mu_);
        state_.done = done, state_.total = total;
    }
    void end(int employees, int days, int kept, std::string failure) {
        std::lock_guard<std::mutex> l(mu_);
        state_.running = false, state_.finished = true;
        state_.employees = employees, state_.days = days, state_.kept = kept;
        state_.failure = std::move(failure);
    }
    State state() {
        std::lock_guard<std::mutex> l(mu_);
        return state_;
    }

private:
    State state_;
    std::mutex mu_;
    std::thread thread_;
    bool running_ = false;
};

std::vector<int64_t> idsOf(const std::string& text) {
    std::vector<int64_t> out;
    for (const auto& item : splitIds(text))
        if (auto id = parseId(item)) out.push_back(*id);
    return out;
}

// Employees and days outside the user's departments are left out, as if not chosen.
void keepInScope(Ctx& c, std::vector<int64_t>& emps) {
    const DepartmentScope scope = departmentScope(c);
    std::erase_if(emps, [&](int64_t e) { return !scope.reachesEmployee(c.db(), e); });
}
void keepInScope(Ctx& c, std::vector<std::pair<int64_t, int>>& pairs) {
    const DepartmentScope scope = departmentScope(c);
    std::erase_if(pairs, [&](const auto& p) { return !scope.reachesEmployee(c.db(), p.first); });
}

std::optional<int> dayOf(const std::string& text) {
    auto t = parseDateTime(text);
    if (!t) return std::nullopt;
    return dayNumber(t->y, t->mo, t->d);
}

bool reply(Ctx& c, int32_t status, const std::string& text) {
    net::NetPacket p;
    p.status = status;
    if (!text.empty()) p.setPayloadText(text);
    return c.reply(p);
}

void dailyCompute(Ctx& c) {
    if (!c.requireRight(42, 5)) return;
    ComputeRequest r;
    const bool recordMode = c.req.selector == 1;
    if (recordMode) {
        r.pairs = attendancePairs(c.db(), idsOf(c.text));
        keepInScope(c, r.pairs);
        if (r.pairs.empty()) {
            c.error("所选记录不存在");
            return;
        }
    } else {
        auto a = dayOf(c.req.text1Str()), b = dayOf(c.req.text2Str());
        if (!a || !b) {
            c.error("日期无效");
            return;
        }
        if (*b < *a) {
            c.error("结束日期早于开始日期");
            return;
        }
        if (*b - *a > 32) {
            c.error("日考勤时间跨度不能超过32天");
            return;
        }
        r.firstDay = *a, r.lastDay = *b;
        r.employees = idsOf(c.text);
        if (r.employees.empty() && !c.text.empty()) {
            c.error("员工编号无效");
            return;
        }
        const DepartmentScope scope = departmentScope(c);
        if (r.employees.empty() && !scope.all) {
            // "All employees" of a user who manages some departments: the staff of those.
            std::vector<store::Value> params;
            std::string cond = scope.employeeCondition("EmpId", params);
            auto st = c.db().prepare("SELECT EmpId FROM employees WHERE " + cond);
            for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
            while (st->step()) r.employees.push_back(st->i64(0));
            if (r.employees.empty()) {
                c.error("没有可计算的员工");
                return;
            }
        } else {
            keepInScope(c, r.employees);
            if (r.employees.empty() && !c.text.empty()) {
                c.error("所选员工不在您管理的部门");
                return;
            }
        }
    }
    // The computation's own connection also carries the busy flag every server on a shared
    // database sees; it is let go when the computation closes the connection.
    std::shared_ptr<store::Database> db;
    try {
        db = c.session().config().openDb();
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "virud: daily attendance: %s\n", e.what());
    }
    if (!db) {
        c.error("数据库无法连接");
        return;
    }
    if (!db->tryHold(kDailyComputationLock)) {
        reply(c, 1, "计算进行中");
        return;
    }
    // The job writes on a connection of its own, in the name of who started it.
    store::setHistoryContext(*db, store::historyContext(c.db()));
    const std::string span = recordMode ? "所选记录" : dateText(r.firstDay) + "~" + dateText(r.lastDay);
    bool started = DailyJob::instance().start([db, r, span] {
        auto& job = DailyJob::instance();
        std::fprintf(stderr, "virud: daily attendance started\n");
        int lastShown = -1;
        ComputeStats stats;
        try {
            // One history entry for the run, not one per day of each employee.
            store::QuietHistory quiet(*db);
            stats = computeAttendance(*db, r, [&](int done, int total) {
                job.progress(done, total);
                int tenth = done * 10 / std::max(total, 1);
                if (tenth != lastShown) {
                    lastShown = tenth;
                    std::fprintf(stderr, "virud: daily attendance %d/%d employees\n", done, total);
                }
            });
        } catch (...) {
            job.end(0, 0, 0, "计算中断,请查看服务器日志");
            throw;
        }
        store::recordHistory(*db, "attendance", span, "computed",
                             {{"员工数", std::to_string(stats.employees)}, {"记录数", std::to_string(stats.rows)},
                              {"保留已审核", std::to_string(stats.skipped)}});
        std::fprintf(stderr, "virud: daily attendance done: %d employees, %d days written, %d audited days kept\n",
                     stats.employees, stats.rows, stats.skipped);
        job.end(stats.employees, stats.rows, stats.skipped, {});
    });
    reply(c, started ? 0 : 1, started ? "计算已开始" : "计算进行中");
}

// Where the daily computation stands: status 2 while it runs ("done/total" employees), 1 when
// the last one finished (its outcome as text), 0 when none ran since the server started.
void dailyState(Ctx& c) {
    if (!needRight(c, 42, 4)) return;
    const auto s = DailyJob::instance().state();
    if (s.running) return void(reply(c, 2, std::to_string(s.done) + "/" + std::to_string(s.total)));
    if (!s.finished) return void(reply(c, 0, ""));
    if (!s.failure.empty()) return void(reply(c, 1, s.failure));
    std::string t = "完成: " + std::to_string(s.employees) + " 人 " + std::to_string(s.days) + " 天";
    if (s.kept > 0) t += ", 已审核 " + std::to_string(s.kept) + " 天未重算";
    reply(c, 1, t);
}

void monthlyStatistics(Ctx& c) {
    if (!c.requireRight(50, 5)) return;
    std::string m = c.req.text1Str();
    int y = 0, mo = 0;
    if (std::sscanf(m.c_str(), "%4d-%2d", &y, &mo) != 2 || y < 1900 || mo < 1 || mo > 12) {
        c.error("月份无效 \"" + m + "\"");
        return;
    }
    // A user who manages some departments restates only their staff's months.
    const DepartmentScope scope = departmentScope(c);
    std::optional<std::set<int64_t>> only;
    if (!scope.all) {
        only.emplace();
        std::vector<store::Value> params;
        auto st = c.db().prepare("SELECT EmpId FROM employees WHERE " + scope.employeeCondition("EmpId", params));
        for (size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
        while (st->step()) only->insert(st->i64(0));
    }
    int n = 0;
    {
        store::QuietHistory quiet(c.db());
        n = computeMonth(c.db(), y, mo, true, only ? &*only : nullptr);
    }
    char month[8];
    std::snprintf(month, sizeof month, "%04d-%02d", y, mo);
    store::recordHistory(c.db(), "attendance_month", month, "computed", {{"员工数", std::to_string(n)}});
    c.ok("完成, " + std::to_string(n) + " 人");
}

// The punches of one daily record's day (and of the next morning for a night shift).
void punchesOfRecord(Ctx& c) {
    if (!needRight(c, 42, 4)) return;
    auto st = c.db().prepare("SELECT a.EmpId, a.Att_Date, COALESCE((SELECT s.Ban_Night FROM shifts s WHERE "
                             "s.Ban_Name=a.Att_Shift), 0), a.Att_Reason FROM attendance a WHERE a.Att_Id=?");
    st->args(c.req.status);
    if (!st->step()) {
        c.error("记录不存在");
        return;
    }
    auto day = dayOf(st->text(1));
    if (!requireEmployeeInScope(c, st->i64(0))) return;
    if (!day) {
        c.error("记录日期无效");
        return;
    }
    const bool night = st->i32(2) != 0;
    const bool mark = loadParams(c.db()).markSupplementary;
    auto p = c.db().prepare("SELECT Card_Time, Card_Patch FROM card_data WHERE EmpId=? AND Card_Time>=? AND "
                            "Card_Time<? ORDER BY Card_Time");
    p->args(st->i64(0), dateText(*day), night ? dateText(*day + 1) + " 12:00:00" : dateText(*day + 1));
    std::string wire;
    while (p->step()) {
        std::string t = p->text(0);
        if (auto dt = parseDateTime(t)) t = formatDateTime(*dt);
        if (mark && p->i32(1)) t += "(补卡)";
        std::string g = net::toGbk(t);
        if (wire.size() + g.size() + 1 > net::kMaxBlock) break;
        wire += g;
        wire.push_back('\0');
    }
    // The reasons the computation gave for the day follow its punches.
    if (!st->isNull(3) && !st->text(3).empty()) {
        std::string g = net::toGbk("计算说明: " + st->text(3));
        if (wire.size() + g.size() + 1 <= net::kMaxBlock) {
            wire += g;
            wire.push_back('\0');
        }
    }
    net::NetPacket r;
    r.status = 1;
    sendPayload(c, r, wire);
}

// In service at a moment: entered on or before its day and not left before it.
bool inService(store::Database& db, int64_t emp, const std::string& day) {
    return db.scalarInt("SELECT 1 FROM employees WHERE EmpId=? AND (EntryDate IS NULL OR EntryDate<=?) AND "
                        "(LeaveDate IS NULL OR LeaveDate>=?)",
                        emp, day, day)
        .has_value();
}

int addPunch(store::Database& db, int64_t emp, const std::string& when) {
    if (db.scalarInt("SELECT 1 FROM card_data WHERE EmpId=? AND Card_Time=?", emp, when)) return 0;
    db.run("INSERT INTO card_data(EmpId, Card_Time, Card_Mark, Card_Machine, Card_Patch) VALUES(?,?,'补卡','补卡',1)",
           emp, when);
    return 1;
}

void punchAtTime(Ctx& c) {
    if (!c.requireRight(17, 1)) return;
    auto t = parseDateTime(c.req.text1Str());
    if (!t) {
        c.error("补卡时间无效");
        return;
    }
    const std::string when = formatDateTime(*t), day = when.substr(0, 10);
    int added = 0;
    auto emps = idsOf(c.text);
    keepInScope(c, emps);
    store::Transaction tx(c.db());
    for (int64_t e : emps)
        if (inService(c.db(), e, day)) added += addPunch(c.db(), e, when);
    tx.commit();
    reply(c, added, "补卡 " + std::to_string(added) + " 张");
}

// (employee, day) pairs the request names: record ids in record mode, else employees over the
// day range.
bool pairsOf(Ctx& c, const std::string& keys, bool recordMode, const std::string& from, const std::string& to,
             std::vector<std::pair<int64_t, int>>& out) {
    if (recordMode) {
        out = attendancePairs(c.db(), idsOf(keys));
        keepInScope(c, out);
        return true;
    }
    auto a = dayOf(from), b = dayOf(to);
    if (!a || !b || *b < *a || *b - *a > 366) return false;
    auto emps = idsOf(keys);
    keepInScope(c, emps);
    for (int64_t e : emps)
        for (int d = *a; d <= *b; ++d) out.emplace_back(e, d);
    return true;
}

void punchBySegments(Ctx& c) {
    net::NetPacket second;
    if (!c.readPacket(second)) return;
    std::string keysGbk;
    if (second.length > net::kMaxBlock) return; // out of step
    if (second.length > net::kInlinePayload) {
        keysGbk.resize(second.length);
        if (!c.readRaw(keysGbk.data(), keysGbk.size())) return;
    } else {
        keysGbk.assign(second.payload, second.length);
    }
    const std::string keys = net::fromGbkLossy(std::string_view(keysGbk.c_str()));
    if (!c.requireRight(17, 1)) return;
    bool flag[11];
    for (int i = 0; i < 11; ++i) flag[i] = c.req.payload[i] == '1';
    std::vector<std::pair<int64_t, int>> pairs;
    if (!pairsOf(c, keys, c.req.selector == 1, c.req.text1Str(), c.req.text2Str(), pairs)) {
        c.error("日期无效");
        return;
    }
    auto& db = c.db();
    int added = 0;
    if (pairs.empty()) {
        reply(c, 0, "没有要补卡的日期");
        return;
    }
    int first = pairs.front().second, last = first;
    for (auto [e, d] : pairs) first = std::min(first, d), last = std::max(last, d);
    Planner planner(db, first, last);
    store::Transaction tx(db);
    for (const auto& pair : pairs) {
        // Plain variables rather than structured bindings: the lambdas below capture them, which
        // clang (the fuzzing build) does not allow for bindings before C++20 support is complete.
        const auto emp = pair.first;
        const auto day = pair.second;
        if (!inService(db, emp, dateText(day))) continue;
        DayPlan plan = planner.plan(emp, day);
        if (plan.type != DayType::Work || !plan.shift) continue;
        const auto& segs = plan.shift->segments;
        for (size_t i = 0; i < segs.size() && i < 4; ++i) {
            const Segment& s = segs[i];
            if (s.overtime && !flag[10]) continue;
            auto when = [&](int minute) {
                DateTime t;
                civil(day + (minute >= 0 ? minute / 1440 : -1), t.y, t.mo, t.d);
                int m = ((minute % 1440) + 1440) % 1440;
                t.h = m / 60, t.mi = m % 60;
                return formatDateTime(t);
            };
            auto punchIn = [&](int a, int b) {
                return db.scalarText("SELECT MIN(Card_Time) FROM card_data WHERE EmpId=? AND Card_Time BETWEEN ? AND ?",
                                     emp, when(a), when(b));
            };
            auto punchOut = [&](int a, int b) {
                return db.scalarText("SELECT MAX(Card_Time) FROM card_data WHERE EmpId=? AND Card_Time BETWEEN ? AND ?",
                                     emp, when(a), when(b));
            };
            if (flag[i * 2]) {
                auto have = punchIn(s.start - s.startBefore, s.start + s.startAfter);
                // Late: the punch lies after the start beyond the tolerance.
                bool late = have && *have > when(s.start + s.lateTolerance);
                if (!have || (late && flag[8])) added += addPunch(db, emp, when(s.start));
            }
            if (flag[i * 2 + 1]) {
                auto have = punchOut(s.end - s.endBefore, s.end + s.endAfter);
                bool early = have && *have < when(s.end - s.earlyTolerance);
                if (!have || (early && flag[9])) added += addPunch(db, emp, when(s.end));
            }
        }
    }
    tx.commit();
    reply(c, added, "补卡 " + std::to_string(added) + " 张");
}

void deletePatches(Ctx& c) {
    if (!c.requireRight(17, 2)) return;
    auto& db = c.db();
    int deleted = 0;
    store::Transaction tx(db);
    if (c.req.selector == 1) {
        auto pairs = attendancePairs(db, idsOf(c.text));
        keepInScope(c, pairs);
        for (auto [emp, day] : pairs)
            deleted += db.run("DELETE FROM card_data WHERE Card_Patch=1 AND EmpId=? AND Card_Time>=? AND Card_Time<?",
                              emp, dateText(day), dateText(day + 1));
    } else {
        auto a = parseDateTime(c.req.text1Str()), b = parseDateTime(c.req.text2Str());
        if (!a || !b || *b < *a) {
            c.error("时间段无效");
            return;
        }
        auto emps = idsOf(c.text);
        keepInScope(c, emps);
        for (int64_t e : emps)
            deleted += db.run("DELETE FROM card_data WHERE Card_Patch=1 AND EmpId=? AND Card_Time BETWEEN ? AND ?", e,
                              formatDateTime(*a), formatDateTime(*b));
    }
    tx.commit();
    reply(c, deleted, "删除补卡 " + std::to_string(deleted) + " 张");
}

void registerAttendanceCalc(Dispatch& d) {
    d.on(0x1F, 0x05, punchesOfRecord);
    d.on(0x1F, 0x06, punchAtTime);
    // The flags travel in the payload with length 0; the key text follows in a second packet.
    d.on(0x1F, 0x07, punchBySegments, Needs::login, Framing::raw);
    d.trailer(0x1F, 0x07, net::kPacketSize);
    d.on(0x1F, 0x08, deletePatches);
    d.on(0x1F, 0x09, dailyCompute);
    d.on(0x1F, 0x0A, monthlyStatistics);
    d.on(0x1F, 0x0B, dailyState);
}

Registrar reg(registerAttendanceCalc);

} // namespace
} // namespace virud
