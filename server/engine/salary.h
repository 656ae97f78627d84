#pragma once
// The monthly salary: each employee's row of salary_month built from the pay items in force
// (the latest adjustment effective by the month's end, else the base salary record), the month's
// welfare and piece-rate pay, the monthly attendance figures and dormitory fees, and then the
// enabled formulas in their execution order.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "server/query/formula.h"
#include "server/store/database.h"

namespace engine {

// The record type whose formulas run over the salary rows.
inline constexpr int kSalaryType = 72;

// The salary row's fields as formulas name them (the monthly salary view's own columns).
formula::Schema salarySchema(store::Database& db);

// An assignment list checked against the salary row.
formula::Result<std::vector<formula::Assignment>> checkSalaryFormula(store::Database& db, const std::string& text);

struct SalaryRun {
    int computed = 0;
    std::vector<std::string> errors; // one per employee not computed, for the user
    std::string failure;             // set when nothing could run (a formula no longer checks)
};

// month "YYYY-MM"; employees: ids to compute (already checked against the user's departments).
// Each employee is written in a transaction of its own; a second run replaces the month's rows,
// except rows already audited, which are reported and kept.
SalaryRun computeSalaries(store::Database& db, const std::string& month, const std::vector<int64_t>& employees);

// Employees on the payroll in that month: entered by its end and not gone before it began.
std::vector<int64_t> payrollEmployees(store::Database& db, const std::string& month);

// "YYYY-MM" with a real month, from the client's "year-month" text ("2026-3" is accepted).
bool normaliseMonth(const std::string& text, std::string& month);

} // namespace engine
