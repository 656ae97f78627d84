#pragma once
// Which employees a user may see and change. Administrators reach everyone; a plain user reaches
// the staff of the departments granted to them in the rights dialog, and through them those
// employees' records. Every handler that lists, counts, fetches or writes employee data asks
// here, so the rule lives in one place.
#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace virud {

class Ctx;

struct DepartmentScope {
    bool all = true; // administrators, and code that runs for the server itself
    int userId = 0;

    static DepartmentScope everything() { return {}; }
    static DepartmentScope forUser(int userId, int level) { return {level >= 1, userId}; }

    // A condition on an SQL expression that holds a department id, with its parameters appended
    // to params; empty (and nothing appended) when the scope is everything.
    std::string departmentCondition(const std::string& depExpr, std::vector<store::Value>& params) const;
    // The same on an expression that holds an employee id.
    std::string employeeCondition(const std::string& empIdExpr, std::vector<store::Value>& params) const;

    bool reachesEmployee(store::Database& db, int64_t empId) const;
    bool reachesDepartment(store::Database& db, int64_t depId) const;
};

// The scope of the session's logged-in user, judged as the request runs.
DepartmentScope departmentScope(Ctx& c);

// Answers the refusal with `status` and returns false when the employee lies outside the
// session's scope. Unknown employees pass: the caller reports them in its own words.
bool requireEmployeeInScope(Ctx& c, int64_t empId, int32_t status = -1);

} // namespace virud
