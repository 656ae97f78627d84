// The demo accounts as people: each stands for an employee, and the plain user works for part
// of the company only, on the home-page panels of a clerk's day.
#include "server/store/seed.h"

namespace store {
namespace {

// The units whose staff the demo clerk looks after, with everything below them.
const char* const kClerkUnits[] = {"总部", "生产中心"};
const char* const kClerkPanels[] = {"contracts_ending", "probations_ending", "birthdays", "absent_today"};

void seedUsers(Database& db, const SeedOptions&) {
    // Administrators stand for people in the head office's HR department; the clerk too.
    auto hr = db.prepare("SELECT e.EmpId FROM employees e JOIN departments d ON d.Dep_Id=e.Dep_Id "
                         "WHERE d.Dep_Name IN ('人力资源部', '招聘组', '薪酬组') ORDER BY e.EmpId LIMIT 3");
    std::vector<int64_t> people;
    while (hr->step()) people.push_back(hr->i64(0));
    const char* names[] = {"admin", "manager", "clerk"};
    for (size_t i = 0; i < people.size(); ++i) db.run("UPDATE users SET emp_id=? WHERE name=?", people[i], names[i]);

    auto clerk = db.scalarInt("SELECT id FROM users WHERE name='clerk'");
    if (!clerk) return;
    for (const char* unit : kClerkUnits) {
        auto top = db.scalarInt("SELECT Dep_Id FROM departments WHERE Dep_Name=? AND Dep_ParentId=0", unit);
        if (!top) continue;
        db.run("INSERT INTO user_departments(user_id, Dep_Id) SELECT ?, Dep_Id FROM departments "
               "WHERE Dep_Id=? OR Dep_TopId=?",
               *clerk, *top, *top);
    }
    for (const char* panel : kClerkPanels)
        db.run("INSERT INTO user_home_modules(user_id, Mod_Id) SELECT ?, Mod_Id FROM home_modules WHERE Mod_Source=?",
               *clerk, panel);
    // The manager sees every panel; administrators reach every department anyway.
    if (auto manager = db.scalarInt("SELECT id FROM users WHERE name='manager'"))
        db.run("INSERT INTO user_home_modules(user_id, Mod_Id) SELECT ?, Mod_Id FROM home_modules", *manager);
}

SeedRegistrar reg(50, "users", seedUsers);

} // namespace
} // namespace store
