/*
 * Decides what a session's user may reach by building SQL conditions and existence checks against
 * the departments granted in user_departments; a scope with all set adds no condition and passes
 * every check. departmentScope reads the session's id and level per request, and
 * requireEmployeeInScope combines it with reachesEmployee to answer refusals.
 */
#include "server/handlers/admin/department_scope.h"

#include "server/session.h"

namespace virud {

std::string DepartmentScope::departmentCondition(const std::string& depExpr, std::vector<store::Value>& params) const {
    if (all) return {};
    // Exactly one parameter is appended, matching the single "?" in the returned text, so callers
    // must append params in the order the conditions enter their SQL.
    params.emplace_back(static_cast<int64_t>(userId));
    return depExpr + " IN (SELECT ud.Dep_Id FROM user_departments ud WHERE ud.user_id=?)";
}

std::string DepartmentScope::employeeCondition(const std::string& empIdExpr, std::vector<store::Value>& params) const {
    if (all) return {};
    params.emplace_back(static_cast<int64_t>(userId));
    return empIdExpr + " IN (SELECT se.EmpId FROM employees se JOIN user_departments ud ON ud.Dep_Id=se.Dep_Id "
                       "WHERE ud.user_id=?)";
}

bool DepartmentScope::reachesEmployee(store::Database& db, int64_t empId) const {
    if (all) return true;
    return db.scalarInt("SELECT 1 FROM employees e JOIN user_departments ud ON ud.Dep_Id=e.Dep_Id "
                        "WHERE e.EmpId=? AND ud.user_id=?",
                        empId, userId)
        .has_value();
}

bool DepartmentScope::reachesDepartment(store::Database& db, int64_t depId) const {
    if (all) return true;
    return db.scalarInt("SELECT 1 FROM user_departments WHERE user_id=? AND Dep_Id=?", userId, depId).has_value();
}

DepartmentScope departmentScope(Ctx& c) { return DepartmentScope::forUser(c.userId(), c.level()); }

bool requireEmployeeInScope(Ctx& c, int64_t empId, int32_t status) {
    auto scope = departmentScope(c);
    if (scope.all || scope.reachesEmployee(c.db(), empId)) return true;
    // An id that matches no employee passes here, so only existing employees outside the scope are
    // refused.
    if (!c.db().scalarInt("SELECT 1 FROM employees WHERE EmpId=?", empId)) return true;
    c.replyStatus(status, "员工 " + std::to_string(empId) + " 不在您有权限的部门");
    return false;
}

} // namespace virud
