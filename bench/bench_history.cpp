// What the change history costs a batch write: the same batch (records added, changed and
// deleted, one transaction per record as the batch requests write them) on a database whose
// connection keeps the history and on one whose connection has no history triggers at all.
// Rounds alternate between the two so the machine's load falls on both alike; the medians are
// compared. The last line is the headline figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "server/store/history.h"
#include "server/store/migrate.h"

namespace {

constexpr int kRecords = 400;
constexpr int kRounds = 7;

void prepare(store::Database& db) {
    store::Transaction tx(db);
    store::QuietHistory quiet(db);
    db.run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '生产部')");
    auto emp = db.prepare("INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate, Phone, Address) "
                          "VALUES(?,?,?,1,'2020-01-01','13800000000','一号路')");
    for (int e = 1; e <= kRecords; ++e) {
        emp->reset();
        emp->args(e, "P" + std::to_string(e), "员工" + std::to_string(e));
        emp->step();
    }
    tx.commit();
}

// One batch: per record, a transaction that adds an adjustment and changes the employee; then
// per record a transaction that changes the adjustment; then one that deletes it.
double batch(store::Database& db, int round) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<int64_t> ids;
    for (int e = 1; e <= kRecords; ++e) {
        store::Transaction t(db);
        db.run("INSERT INTO salary_adjust(EmpId, Sba_Date, Sba_Base, Sba_Meal, Sba_Remark) VALUES(?, '2026-05-01', ?, 300, '调薪')",
               e, 4000.0 + e);
        ids.push_back(db.lastInsertId());
        db.run("UPDATE employees SET Phone=?, Position=? WHERE EmpId=?", "139" + std::to_string(round * 100000 + e),
               "技工" + std::to_string(round), e);
        t.commit();
    }
    for (int64_t id : ids) {
        store::Transaction t(db);
        db.run("UPDATE salary_adjust SET Sba_Base=Sba_Base+100, Sba_Remark='晋升' WHERE Sba_Id=?", id);
        t.commit();
    }
    for (int64_t id : ids) {
        store::Transaction t(db);
        db.run("DELETE FROM salary_adjust WHERE Sba_Id=?", id);
        t.commit();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<store::Database> open(const std::string& path) {
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path + s);
    auto db = store::openSqlite(path);
    store::migrate(*db);
    prepare(*db);
    return db;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    auto with = open(dir + "/bench_history_on.db");
    auto without = open(dir + "/bench_history_off.db");
    // The baseline connection loses its triggers: its writes cost what they cost before the history.
    store::removeHistoryTriggers(*without);
    store::HistoryContext who;
    who.userId = 1;
    who.userName = "admin";
    who.address = "127.0.0.1";
    store::setHistoryContext(*with, who);
    store::setHistoryContext(*without, who);

    batch(*with, 0); // warm-up: statements prepared, pages cached
    batch(*without, 0);
    std::vector<double> on, off;
    for (int r = 1; r <= kRounds; ++r) {
        if (r % 2) {
            on.push_back(batch(*with, r));
            off.push_back(batch(*without, r));
        } else {
            off.push_back(batch(*without, r));
            on.push_back(batch(*with, r));
        }
    }
    const int64_t entries = with->scalarInt("SELECT COUNT(*) FROM change_history").value_or(0);
    const int64_t none = without->scalarInt("SELECT COUNT(*) FROM change_history").value_or(0);
    const double a = median(on), b = median(off);
    std::printf("batch of %d records added, changed and deleted (%d transactions), median of %d rounds\n", kRecords,
                kRecords * 3, kRounds);
    std::printf("with history:    %.1f ms (%lld entries written in all)\n", a * 1000, static_cast<long long>(entries));
    std::printf("without history: %.1f ms (%lld entries)\n", b * 1000, static_cast<long long>(none));
    std::printf("%.2f× the write without history\n", a / b);
    return entries > 0 && none == 0 ? 0 : 1;
}
