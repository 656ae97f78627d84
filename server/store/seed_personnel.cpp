// Makes the demo staff agree with the demo resignations, reinstatements and changes by applying
// them with the server's own rules, as the personnel forms and the sweeper would have: whoever's
// last resignation stands is resigned, whoever was reinstated works under the new job number
// and the old one stays held, everyone sits where their latest change put them, and every
// department is led by someone at work in it.
#include "server/handlers/personnel/personnel.h"
#include "server/store/seed.h"

namespace store {
namespace {

void seedPersonnel(Database& db, const SeedOptions&) {
    // History the forms would have refused: a resignation before the employee joined, and a
    // change dated after a resignation that no reinstatement had undone by then.
    db.exec("DELETE FROM record_audits WHERE ViewType=16 AND RecId IN (SELECT l.Lea_Id FROM leave_applies l "
            "JOIN employees e ON e.EmpId=l.EmpId WHERE e.EntryDate IS NOT NULL AND l.Lea_Date < e.EntryDate);"
            "DELETE FROM release_positions WHERE Rel_LeaId IN (SELECT l.Lea_Id FROM leave_applies l "
            "JOIN employees e ON e.EmpId=l.EmpId WHERE e.EntryDate IS NOT NULL AND l.Lea_Date < e.EntryDate);"
            "DELETE FROM record_audits WHERE ViewType=11 AND RecId IN (SELECT l.Lea_Id FROM leave_applies l "
            "JOIN employees e ON e.EmpId=l.EmpId WHERE e.EntryDate IS NOT NULL AND l.Lea_Date < e.EntryDate);"
            "DELETE FROM leave_applies WHERE Lea_Id IN (SELECT l.Lea_Id FROM leave_applies l "
            "JOIN employees e ON e.EmpId=l.EmpId WHERE e.EntryDate IS NOT NULL AND l.Lea_Date < e.EntryDate);");
    // Staff generated as long gone get the resignation that explains it.
    db.exec("INSERT INTO leave_applies(EmpId, Lea_Date, Lea_Type, Lea_Because, Lea_PositionJZ, Lea_Handover, "
            "Lea_Credit, Lea_Advance, Lea_Remark) SELECT EmpId, LeaveDate, '辞职', '个人发展', '已交接', 1, 1, 0, "
            "'按流程办理' FROM employees e WHERE State='离职' AND LeaveDate IS NOT NULL AND NOT EXISTS "
            "(SELECT 1 FROM leave_applies l WHERE l.EmpId=e.EmpId)");
    const std::string changeAfterLeaving =
        "SELECT p.Pec_Id FROM person_changes p WHERE EXISTS (SELECT 1 FROM leave_applies l WHERE l.EmpId=p.EmpId "
        "AND l.Lea_Date <= p.Pec_Date AND NOT EXISTS (SELECT 1 FROM release_positions r WHERE r.Rel_LeaId=l.Lea_Id "
        "AND r.Rel_Date <= p.Pec_Date))";
    db.exec("DELETE FROM record_audits WHERE ViewType=82 AND RecId IN (" + changeAfterLeaving + ");"
            "DELETE FROM person_changes WHERE Pec_Id IN (" + changeAfterLeaving + ");");
    // The hand-over text says what the hand-over flag says.
    db.exec("UPDATE leave_applies SET Lea_PositionJZ = CASE WHEN Lea_Handover=1 THEN '已交接' ELSE '未交接' END");

    // Every record starts waiting, everyone at work under the number they joined with; the
    // reinstatements hold their numbers as the form reserves them.
    db.exec("UPDATE employees SET State='在职', LeaveDate=NULL;"
            "UPDATE leave_applies SET Lea_Applied=0; UPDATE release_positions SET Rel_Applied=0;"
            "UPDATE person_changes SET Pec_Applied=0; DELETE FROM placements;");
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
        if (old == b.job) continue;
        db.run("INSERT INTO reserved_jobnums(Jobnum, EmpId, Rel_LeaId) VALUES(?,?,?)", old, b.emp, b.lea);
        db.run("INSERT INTO reserved_jobnums(Jobnum, EmpId, Rel_LeaId) VALUES(?,?,?)", b.job, b.emp, b.lea);
    }
    virud::applyDuePersonnelRecords(db, virud::todayText());

    // A head who left, or whom a change moved elsewhere, is replaced by the longest-serving
    // employee still at work in the department.
    std::vector<int64_t> headless;
    auto deps = db.prepare("SELECT d.Dep_Id FROM departments d WHERE d.Dep_Head IS NULL OR NOT EXISTS (SELECT 1 FROM "
                           "employees e WHERE e.Dep_Id=d.Dep_Id AND e.EmpName=d.Dep_Head AND e.State='在职') "
                           "ORDER BY d.Dep_Id");
    while (deps->step()) headless.push_back(deps->i64(0));
    deps.reset();
    for (int64_t dep : headless) {
        auto head = db.scalarText("SELECT EmpName FROM employees WHERE Dep_Id=? AND State='在职' ORDER BY EntryDate, EmpId "
                                  "LIMIT 1",
                                  dep);
        if (head) db.run("UPDATE departments SET Dep_Head=? WHERE Dep_Id=?", *head, dep);
        else db.run("UPDATE departments SET Dep_Head=NULL WHERE Dep_Id=?", dep);
    }
}

SeedRegistrar reg(40, "personnel records", seedPersonnel);

} // namespace
} // namespace store
