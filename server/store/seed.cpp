/*
 * Fills a database that has no users yet, and does so only once. Inside one transaction, with
 * history kept quiet, it writes the function catalogue and the admin account. For "demo" or
 * "large" it also writes two more accounts, their rights and every registered seed step, and it
 * finally records the mode in server_settings. SeedRegistrar objects append steps to the list
 * returned by seedSteps; the steps run sorted by order, and stable_sort keeps registration order
 * among equal orders.
 */
#include "server/store/seed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "server/store/history.h"
#include "server/store/password.h"

namespace store {

std::vector<SeedStep>& seedSteps() {
    // A function-local static exists before its first use, so registrars in other source files can
    // append to it during static initialisation in any order.
    static std::vector<SeedStep> steps;
    return steps;
}

namespace {

std::string passwordFrom(const char* env, const char* user) {
    const char* v = std::getenv(env);
    // An empty variable counts as unset. A generated password is printed and flushed so it shows
    // at once.
    if (v && *v) return v;
    std::string pw = randomPassword();
    std::printf("virud: generated password for user \"%s\": %s  (set %s to choose it)\n", user, pw.c_str(), env);
    std::fflush(stdout);
    return pw;
}

int addUser(Database& db, const char* name, int level, const std::string& pw) {
    db.run("INSERT INTO users(name, pwd_hash, level) VALUES(?, ?, ?)", name, hashPassword(pw), level);
    return static_cast<int>(db.lastInsertId());
}

// The functions every record view offers: add, delete, modify, query, calculate, audit 1..6.
struct ViewType {
    int type;
    const char* name;
};
const ViewType kViews[] = {
    {8, "人事信息"},    {9, "排班"},        {11, "离职"},        {16, "复职"},        {17, "打卡数据"},
    {31, "请假"},       {32, "调休"},       {33, "加班"},        {34, "出差"},        {36, "休假"},
    {42, "日考勤"},     {50, "月考勤"},     {69, "基本工资"},    {70, "福利"},        {71, "计件工资"},
    {72, "月工资报表"}, {73, "工资调整"},   {76, "宿舍信息"},    {77, "宿舍入住"},    {78, "宿舍退宿"},
    {80, "水电抄表"},   {81, "员工水电费"}, {82, "人事异动"},    {83, "劳动合同"},
};

// Each view gets fn 1 to 5 for the five operations and fn 10 to 15 for audits 1 to 6 (a=1 gives fn
// 10). With 24 views that is 264 rows, then 12 more are added below.
void seedFunctions(Database& db) {
    auto st = db.prepare("INSERT INTO app_functions(grp, fn, name) VALUES(?, ?, ?)");
    auto add = [&](int g, int f, const std::string& n) {
        // The one prepared statement is reset before each reuse.
        st->reset();
        st->args(g, f, n);
        st->step();
    };
    const char* ops[] = {"添加", "删除", "修改", "查询", "计算"};
    for (const auto& v : kViews) {
        for (int f = 1; f <= 5; ++f) add(v.type, f, std::string(v.name) + ops[f - 1]);
        for (int a = 1; a <= 6; ++a) add(v.type, 9 + a, std::string(v.name) + "审核" + std::to_string(a));
    }
    add(3, 3, "日历修改");
    add(3, 4, "日历设置");
    add(3, 5, "报表设计");
    const char* shiftOps[] = {"添加", "删除", "修改", "打开"};
    for (int f = 1; f <= 4; ++f) {
        add(24, f, std::string("班次") + shiftOps[f - 1]);
        add(25, f, std::string("班组") + shiftOps[f - 1]);
    }
    add(0x3a, 3, "报表保存");
}

} // namespace

void seedDatabase(Database& db, const std::string& mode) {
    // A missing count is read as zero. Any existing user stops the seeding, so a restart never
    // adds duplicate accounts.
    if (db.scalarInt("SELECT COUNT(*) FROM users").value_or(0) > 0) return;
    // The demo company is where the history starts, not a change anybody made.
    QuietHistory quiet(db);
    Transaction t(db);
    seedFunctions(db);
    int admin = addUser(db, "admin", 2, passwordFrom("VIRUD_ADMIN_PASSWORD", "admin"));
    (void)admin;
    if (mode == "demo" || mode == "large") {
        int manager = addUser(db, "manager", 1, passwordFrom("VIRUD_MANAGER_PASSWORD", "manager"));
        int clerk = addUser(db, "clerk", 0, passwordFrom("VIRUD_CLERK_PASSWORD", "clerk"));
        // The administrator holds every right; the clerk works on staff and attendance records
        // only and may not delete or audit them.
        db.run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT ?, grp, fn, 1 FROM app_functions", manager);
        // The clerk gets a row for every function, but value 1 only for the listed groups with fn
        // 1, 3, 4 or 5 and for grp 3 fn 4; every other row has 0.
        db.run("INSERT INTO user_rights(user_id, grp, fn, value) SELECT ?, grp, fn, "
               "CASE WHEN grp IN (8, 31, 32, 33, 34, 36, 42, 17) AND fn IN (1, 3, 4, 5) THEN 1 "
               "WHEN grp = 3 AND fn = 4 THEN 1 ELSE 0 END FROM app_functions",
               clerk);
        SeedOptions opt;
        opt.large = mode == "large";
        // Sorts a copy, leaving the shared registry in registration order.
        auto steps = seedSteps();
        std::stable_sort(steps.begin(), steps.end(), [](const SeedStep& a, const SeedStep& b) { return a.order < b.order; });
        for (const auto& s : steps) s.run(db, opt);
    }
    // The mode is stored whatever its value, even when it asked for no demo data.
    db.run("INSERT INTO server_settings(name, value) VALUES('seed', ?)", mode);
    t.commit();
}

} // namespace store
