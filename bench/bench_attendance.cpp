// The daily computation of a month for ten thousand employees from about 1.2 million punches,
// through the engine on a real SQLite file: set-up, punches and absences read, rules applied,
// rows written in one transaction per employee. The last line is the headline figure.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "server/engine/attendance_store.h"
#include "server/engine/datetime.h"
#include "server/store/history.h"
#include "server/store/migrate.h"
#include "server/store/seed.h"

using namespace engine;

namespace {

constexpr int kEmployees = 10000;
constexpr int kYear = 2025, kMonth = 3, kDays = 31;

std::string at(int day, int minute) {
    DateTime t;
    civil(day, t.y, t.mo, t.d);
    t.h = minute / 60, t.mi = minute % 60;
    return formatDateTime(t);
}

void build(store::Database& db) {
    store::DemoRandom rnd(7);
    store::Transaction tx(db);
    db.run("INSERT INTO departments(Dep_Id, Dep_Name) VALUES(1, '生产部')");
    db.run("INSERT INTO shifts(Ban_Id, Ban_Name, Ban_Night) VALUES(1, '白班', 0), (2, '夜班', 1)");
    auto seg = db.prepare("INSERT INTO shift_segments(Ban_Id, Seg_Start, Seg_End, Times, s_begin, x_end, s_pValid, "
                          "s_nValid, x_pValid, x_nValid, s_Later, x_Early, x_Later) VALUES(?,?,?,?,?,?,60,60,60,60,5,5,60)");
    const int segs[][3] = {{1, 480, 720}, {1, 780, 1050}, {2, 1320, 1800}};
    for (auto& s : segs) {
        seg->reset();
        seg->args(s[0], s[1], s[2], s[2] - s[1], "00:00", "00:00");
        seg->step();
    }
    auto emp = db.prepare("INSERT INTO employees(EmpId, Jobnum, EmpName, Dep_Id, EntryDate, DefaultScheduleId) "
                          "VALUES(?,?,?,1,'2020-01-01',?)");
    auto rest = db.prepare("INSERT INTO rest_rules(EmpId, xs_z0, xs_z6) VALUES(?,1,1)");
    auto punch = db.prepare("INSERT INTO card_data(EmpId, Card_Time, Card_Mark, Card_Machine) VALUES(?,?,'','1')");
    const int first = dayNumber(kYear, kMonth, 1);
    long punches = 0;
    for (int e = 1; e <= kEmployees; ++e) {
        const bool night = e % 5 == 0;
        emp->reset();
        emp->args(e, "B" + std::to_string(e), "员工" + std::to_string(e), night ? 2 : 1);
        emp->step();
        rest->reset();
        rest->args(e);
        rest->step();
        for (int d = first; d < first + kDays; ++d) {
            int wd = weekday(d);
            // Everyone punches four times a day, weekends too for some, as terminals do.
            if ((wd == 0 || wd == 6) && rnd.range(0, 9) > 0) continue;
            const int base[] = {night ? 1300 : 470, night ? 1400 : 722, night ? 1500 : 775, night ? 1805 : 1055};
            for (int k = 0; k < 4; ++k) {
                int m = base[k] + rnd.range(-8, 12);
                if (rnd.range(0, 99) == 0) continue; // forgotten
                // Terminals often log a second touch a minute later.
                const int touches = rnd.range(0, 99) < 38 ? 2 : 1;
                for (int t = 0; t < touches; ++t, ++m) {
                    punch->reset();
                    punch->args(e, at(d + m / 1440, m % 1440));
                    punch->step();
                    ++punches;
                }
            }
        }
    }
    tx.commit();
    std::printf("%ld punches for %d employees over %d days\n", punches, kEmployees, kDays);
}

} // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "bench_attendance.db").string();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    auto db = store::openSqlite(path);
    store::migrate(*db);
    build(*db);
    ComputeRequest r;
    r.firstDay = dayNumber(kYear, kMonth, 1);
    r.lastDay = r.firstDay + kDays - 1;
    auto t0 = std::chrono::steady_clock::now();
    // As the server runs it: one history entry for the run, not one per employee and day.
    ComputeStats s;
    {
        store::QuietHistory quiet(*db);
        s = computeAttendance(*db, r);
    }
    store::recordHistory(*db, "attendance", dateText(r.firstDay) + "~" + dateText(r.lastDay), "computed",
                         {{"员工数", std::to_string(s.employees)}, {"记录数", std::to_string(s.rows)}});
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto late = db->scalarInt("SELECT COUNT(*) FROM attendance WHERE Att_Late>0").value_or(0);
    auto reasons = db->scalarInt("SELECT COUNT(*) FROM attendance WHERE Att_Reason IS NOT NULL").value_or(0);
    std::printf("%d rows written, %lld days late, %lld with their reasons\n", s.rows, static_cast<long long>(late),
                static_cast<long long>(reasons));

    // The floor: what a person would write by hand for the same punches without any rule - one
    // row per employee and day with the first and last punch and their count, stored.
    db->exec("CREATE TABLE floor_days(EmpId INTEGER, Day TEXT, FirstPunch TEXT, LastPunch TEXT, Punches INTEGER, "
             "PRIMARY KEY (EmpId, Day))");
    auto f0 = std::chrono::steady_clock::now();
    {
        store::Transaction tx(*db);
        db->run("INSERT INTO floor_days SELECT EmpId, substr(Card_Time, 1, 10), MIN(Card_Time), MAX(Card_Time), "
                "COUNT(*) FROM card_data WHERE Card_Time>=? AND Card_Time<? GROUP BY EmpId, substr(Card_Time, 1, 10)",
                dateText(r.firstDay), dateText(r.lastDay + 1));
        tx.commit();
    }
    double floorSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count();
    std::printf("%.2f× the SQL floor (%.1f s vs %.1f s, %d employees × %d days)\n", secs / floorSecs, secs, floorSecs,
                kEmployees, kDays);
    return s.rows == kEmployees * kDays ? 0 : 1;
}
