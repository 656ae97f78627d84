#pragma once
// The monthly salary: each employee's row of salary_month built from the pay items in force
// (the latest adjustment effective by the month's end, else the base salary record), the month's
// welfare and piece-rate pay, the monthly attendance figures and dormitory fees, and then the
// enabled formulas in their execution order. Every figure is an exact decimal, rounded to its
// column's places once, when a formula assigns it or when it is stored.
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

// Income tax withheld under the cumulative method: the tax due on the year's taxable income so
// far (annual brackets 3% to 45% with their quick deductions), rounded to the cent; none below 0.
formula::Decimal cumulativeIncomeTax(formula::Decimal taxableSoFar);

// What earlier salary rows of the year hold for the tax of a later month.
struct TaxYearSoFar {
    formula::Decimal income, special, withheld;
    int months = 0;
};
// This month's withholding: the cumulative tax on (income so far + this month's income
// − threshold × months paid this year including this one − special deductions so far and now)
// less what was withheld before; never below 0.
formula::Decimal monthlyWithholding(const TaxYearSoFar& before, formula::Decimal income, formula::Decimal special,
                                    formula::Decimal threshold);

// Inputs of a month a salary run would miss: dormitory fees not computed although people lived
// in the dormitories, no monthly attendance figures. Texts for the user; empty when complete.
std::vector<std::string> missingSalaryInputs(store::Database& db, const std::string& month);

struct SalaryRun {
    int computed = 0;
    std::vector<std::string> errors; // one per employee not computed, for the user
    std::string failure;             // set when nothing could run (a formula no longer checks)
};

// month "YYYY-MM"; employees: ids to compute (already checked against the user's departments).
// The run is one transaction: its rows appear together or not at all, so a run killed half-way
// leaves the month as the previous run left it. A second run replaces the month's rows, except
// rows already audited, which are reported and kept; an employee whose formulas fail is listed
// and loses the old row of that month, so no row of the month comes from an earlier run.
// With ownTransaction false the caller's transaction holds the run (the demo seed).
SalaryRun computeSalaries(store::Database& db, const std::string& month, const std::vector<int64_t>& employees,
                          bool ownTransaction = true);

// Employees on the payroll in that month: entered by its end and not gone before it began.
std::vector<int64_t> payrollEmployees(store::Database& db, const std::string& month);

// "YYYY-MM" with a real month, from the client's "year-month" text ("2026-3" is accepted).
bool normaliseMonth(const std::string& text, std::string& month);

} // namespace engine
