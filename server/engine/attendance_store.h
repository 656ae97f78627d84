#pragma once
// The attendance computation against the database: reads the set-up (calendar, shifts, groups,
// schedules, rest rules, parameters), the punches and the absences, and writes the daily and
// monthly rows. An employee's days are always replaced in one transaction.
#include <cstdint>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/attendance.h"
#include "server/store/database.h"

namespace engine {

struct ComputeRequest {
    std::vector<int64_t> employees; // empty: everyone in service during the range
    int firstDay = 0, lastDay = 0;  // day numbers, inclusive
    // Record mode: exactly these (employee, day) pairs; employees and the range are ignored.
    std::vector<std::pair<int64_t, int>> pairs;
    // Off when the caller already holds a transaction (the demo seed).
    bool ownTransactions = true;
};

struct ComputeStats {
    int employees = 0, rows = 0, skipped = 0; // skipped: audited days, left as they were
};

using Progress = std::function<void(int done, int total)>;

ComputeStats computeAttendance(store::Database& db, const ComputeRequest& r, const Progress& progress = {});

// Daily rows of the record ids (view 42) as (employee, day) pairs.
std::vector<std::pair<int64_t, int>> attendancePairs(store::Database& db, const std::vector<int64_t>& attIds);

// Monthly statistics of every employee with daily rows in the month's period (or only of the
// employees in `only`, when given); the rows written.
int computeMonth(store::Database& db, int year, int month, bool ownTransaction = true,
                 const std::set<int64_t>* only = nullptr);

// The extended parameters of attendance that are switched on.
struct AttendanceSettings {
    int startDay = INT32_MIN;            // no attendance is computed before this day
    int monthEndDay = 31;                // the day a month's attendance ends on; 31 the natural month
    std::map<int64_t, int> departmentEnd; // a department's own end day, for it and its sub-departments
    int lateAsAbsence = 0;               // minutes; 0 off
    int64_t nightAllowanceCents = 0;     // per night shift worked; 0 off
};
AttendanceSettings loadSettings(store::Database& db);
// The first and last day of the attendance month that ends in year-month on `endDay`.
std::pair<int, int> monthPeriod(int year, int month, int endDay);

Params loadParams(store::Database& db);

// What a day asks of an employee: its type and the shift that applies (a group resolved
// against the punches as the computation does).
struct DayPlan {
    DayType type = DayType::Work;
    std::optional<Shift> shift;
};
class Planner {
public:
    Planner(store::Database& db, int firstDay, int lastDay);
    ~Planner();
    DayPlan plan(int64_t employee, int day);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The shift groups the employees are scheduled with, by month schedule or default, in id order.
std::vector<int64_t> scheduledGroups(store::Database& db, const std::vector<int64_t>& employees);

// The shift's name and segments as the set-up stores them.
bool loadShift(store::Database& db, int64_t id, Shift& out);

} // namespace engine
