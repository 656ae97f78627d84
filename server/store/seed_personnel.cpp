// Makes the demo staff agree with the demo resignations and reinstatements: whoever's last
// resignation stands is resigned, whoever was reinstated works under the new job number and
// the old one stays held, as the personnel forms would have left them.
#include "server/store/seed.h"

namespace store {
namespace {

void seedPersonnel(Database& db, const SeedOptions&) {
    // Department heads stay at work, and a resignation dated before the entry is left as history.
    db.exec("UPDATE employees SET State='离职', LeaveDate=(SELECT MAX(l.Lea_Date) FROM leave_applies l "
            "WHERE l.EmpId=employees.EmpId) WHERE EmpId IN (SELECT l.EmpId FROM leave_applies l WHERE NOT EXISTS "
            "(SELECT 1 FROM release_positions r WHERE r.Rel_LeaId=l.Lea_Id)) "
            "AND NOT EXISTS (SELECT 1 FROM departments d WHERE d.Dep_Head=employees.EmpName AND d.Dep_Id=employees.Dep_Id) "
            "AND (EntryDate IS NULL OR EntryDate < (SELECT MAX(l.Lea_Date) FROM leave_applies l "
            "WHERE l.EmpId=employees.EmpId))");
    struct Back {
        int64_t lea, emp;
        std::string job;
    };
    std::vector<Back> back;
    auto st = db.prepare("SELECT r.Rel_LeaId, r.EmpId, r.Rel_Jobnum FROM release_positions r ORDER BY r.Rel_LeaId");
    while (st->step()) back.push_back({st->i64(0), st->i64(1), st->text(2)});
    st.reset();
    for (const auto& b : back) {
        auto old = db.scalarText("SELECT Jobnum FROM employees WHERE EmpId=?", b.emp).value_or("");
        db.run("UPDATE release_positions SET Rel_OldJobnum=? WHERE Rel_LeaId=?", old, b.lea);
        db.run("UPDATE employees SET State='在职', LeaveDate=NULL, Jobnum=?, Dep_Id=COALESCE((SELECT Rel_DepId FROM "
               "release_positions WHERE Rel_LeaId=?), Dep_Id) WHERE EmpId=?",
               b.job, b.lea, b.emp);
        if (old != b.job) db.run("INSERT INTO reserved_jobnums(Jobnum, EmpId, Rel_LeaId) VALUES(?,?,?)", old, b.emp, b.lea);
    }
    db.exec("INSERT INTO placements(EmpId, Pla_Date, Pla_Kind, Pla_RecId) SELECT EmpId, d, k, i FROM ("
            "SELECT EmpId, Pec_Date AS d, 1 AS k, Pec_Id AS i FROM person_changes "
            "UNION ALL SELECT EmpId, Rel_Date, 0, Rel_LeaId FROM release_positions) x ORDER BY d, k, i");
}

SeedRegistrar reg(40, "personnel records", seedPersonnel);

} // namespace
} // namespace store
