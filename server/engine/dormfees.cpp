/*
 * Builds one month's dormitory fee rows. It fills a map of rooms keyed by room id from three
 * queries in turn: unit prices, the month's meter differences, and resident days clipped from
 * move-in and move-out records. Readings and stays for room ids missing from dorm_rooms are
 * skipped. Each room's water, electricity and hot-water cost is rounded to the cent once, then
 * split over residents by days, and a per-day room fee is added. Unaudited rows of the month are
 * deleted first, and pairs that already have an audited row get no new row.
 */
#include "server/engine/dormfees.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "server/engine/datetime.h"
#include "server/query/decimal.h"

namespace engine {

// Example: 100 cents over weights {1,1,1} gives total 3 and whole shares 33 each, so 99 is given.
// Each remainder is 1, so the first entry gets the last cent: {34,33,33}.
std::vector<int64_t> splitCents(int64_t cents, const std::vector<int>& weights) {
    std::vector<int64_t> out(weights.size(), 0);
    const int64_t total = std::accumulate(weights.begin(), weights.end(), int64_t{0});
    // Empty weights or all-zero weights give a vector of zeros the size of the weights.
    if (total <= 0) return out;
    // Largest remainders get the cents that whole shares leave over, so nobody pays a cent
    // more than their days justify and the room's amount is charged in full.
    std::vector<std::pair<int64_t, size_t>> rest;
    int64_t given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Integer division truncates, so the whole shares never add up to more than the amount,
        // and at most one cent per entry is left over.
        out[i] = cents * weights[i] / total;
        given += out[i];
        rest.emplace_back(cents * weights[i] % total, i);
    }
    // The stable sort keeps equal remainders in index order. The callers' index order is ascending
    // employee id, because Room::days is an ordered map, so ties favour the lower id.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; given < cents && k < rest.size(); ++k, ++given) ++out[rest[k].second];
    return out;
}

namespace {

using formula::Decimal;

// Prices and readings are stored with a few places; the product is taken exactly and rounded
// half away from zero to the cent once (in binary, 1.5 * 0.35 is 0.52499.. and lost its cent).
int64_t costCents(double quantity, double price) {
    // A quantity or price that Decimal cannot hold, or a product out of range, charges 0 cents.
    const auto q = Decimal::fromDouble(quantity), p = Decimal::fromDouble(price);
    if (!q || !p) return 0;
    const auto c = Decimal::mul(*q, *p);
    return c ? c->toCents() : 0;
}
// Amounts are kept in whole cents until the moment they are bound for storage.
double fromCents(int64_t c) { return static_cast<double>(c) / 100.0; }

// Only the first ten characters are parsed, so any time part is ignored. A date that does not
// parse gives nullopt, and the caller skips that stay.
std::optional<int> dayOf(const std::string& text) {
    auto t = parseDateTime(text.substr(0, 10));
    if (!t) return std::nullopt;
    return dayNumber(t->y, t->mo, t->d);
}

// `read` records that the month had a meter row, even one with zero use. `days` is ordered by
// employee id, which fixes the order of the shares and of the rounding cents.
struct Room {
    double water = 0, elec = 0, hot = 0, fee = 0; // unit prices
    bool read = false;
    double useWater = 0, useElec = 0, useHot = 0;
    std::map<int64_t, int> days; // employee -> days in the room this month
};

} // namespace

DormFeeSummary computeDormFees(store::Database& db, int year, int month, bool ownTransaction) {
    DormFeeSummary sum;
    const int first = dayNumber(year, month, 1), last = dayNumber(year, month, daysInMonth(year, month));
    char ym[16];
    // "YYYY-MM" is the month key that the meter and fee tables are filtered and written by.
    std::snprintf(ym, sizeof ym, "%04d-%02d", year, month);
    const std::string monthText = ym, firstText = dateText(first), lastText = dateText(last);

    std::optional<store::Transaction> t;
    // With ownTransaction false the statements run in whatever transaction the caller holds, and
    // nothing here commits.
    if (ownTransaction) t.emplace(db);
    std::map<int64_t, Room> rooms;
    {
        auto st = db.prepare("SELECT Roo_Id, COALESCE(Roo_WaterPrice, 0), COALESCE(Roo_ElecPrice, 0), "
                             "COALESCE(Roo_HotPrice, 0), COALESCE(Roo_Fee, 0) FROM dorm_rooms");
        while (st->step()) {
            // Every room gets an entry, so later steps can tell residents and readings apart per
            // room.
            Room& r = rooms[st->i64(0)];
            r.water = st->f64(1), r.elec = st->f64(2), r.hot = st->f64(3), r.fee = st->f64(4);
        }
    }
    {
        auto st = db.prepare("SELECT Roo_Id, Wem_Water - Wem_WaterPrev, Wem_Elec - Wem_ElecPrev, Wem_Hot - Wem_HotPrev "
                             "FROM dorm_meters WHERE Wem_Month=?");
        st->args(monthText);
        while (st->step()) {
            // Meter rows of rooms that are not in dorm_rooms are dropped.
            auto it = rooms.find(st->i64(0));
            if (it == rooms.end()) continue;
            Room& r = it->second;
            r.read = true;
            // A meter that went backwards (replaced, or a typing slip) charges nothing.
            r.useWater = std::max(0.0, st->f64(1)), r.useElec = std::max(0.0, st->f64(2)),
            r.useHot = std::max(0.0, st->f64(3));
        }
    }
    {
        // Both the move-in and the move-out day count as days in the room.
        auto st = db.prepare("SELECT p.EmpId, p.Roo_Id, p.Dpi_Date, x.Dpt_Date FROM dorm_putin p "
                             "LEFT JOIN dorm_putout x ON x.Dpt_DpiId=p.Dpi_Id "
                             "WHERE p.Dpi_Date <= ? AND (x.Dpt_Date IS NULL OR x.Dpt_Date >= ?)");
        st->args(lastText, firstText);
        while (st->step()) {
            auto it = rooms.find(st->i64(1));
            auto in = dayOf(st->text(2));
            if (it == rooms.end() || !in) continue;
            // Stays are clipped to the month. Moving in on the 20th of a 30-day month with no
            // move-out gives days 20 to 30, which is 11. Moving in on the 10th and out on the 12th
            // gives 3.
            int from = std::max(first, *in), to = last;
            if (!st->isNull(3)) {
                auto out = dayOf(st->text(3));
                // A move-out date that does not parse drops the whole stay rather than treating it
                // as open.
                if (!out) continue;
                to = std::min(last, *out);
            }
            // Several stays of one employee in the same room add up.
            if (to >= from) it->second.days[st->i64(0)] += to - from + 1;
        }
    }

    // Audited rows stay as they were; the same employee and room are not charged twice.
    std::set<std::pair<int64_t, int64_t>> audited;
    {
        auto st = db.prepare("SELECT c.EmpId, c.Roo_Id FROM dorm_costs c WHERE c.Wec_Month=? AND EXISTS "
                             "(SELECT 1 FROM record_audits a WHERE a.ViewType=81 AND a.RecId=c.Wec_Id)");
        st->args(monthText);
        while (st->step()) audited.emplace(st->i64(0), st->i64(1));
        // Counts distinct employee and room pairs, not audited rows.
        sum.keptAudited = static_cast<int>(audited.size());
    }
    db.run("DELETE FROM dorm_costs WHERE Wec_Month=? AND NOT EXISTS "
           "(SELECT 1 FROM record_audits a WHERE a.ViewType=81 AND a.RecId=dorm_costs.Wec_Id)",
           monthText);

    auto ins = db.prepare("INSERT INTO dorm_costs(EmpId, Roo_Id, Wec_Month, Wec_Water, Wec_Elec, Wec_Hot, Wec_Room, "
                          "Wec_Total) VALUES(?,?,?,?,?,?,?,?)");
    for (auto& [roomId, r] : rooms) {
        // A room with no resident days writes nothing. It is counted only when some reading shows
        // positive use.
        if (r.days.empty()) {
            if (r.read && (r.useWater > 0 || r.useElec > 0 || r.useHot > 0)) ++sum.emptyWithReading;
            continue;
        }
        ++sum.rooms;
        // Without a reading all three uses stay 0, so only the room fee is charged.
        if (!r.read) ++sum.withoutReading;
        std::vector<int64_t> emps;
        std::vector<int> weights;
        for (auto& [emp, d] : r.days) emps.push_back(emp), weights.push_back(d);
        // Each utility is rounded for the whole room before splitting, so the shares add up to the
        // room's rounded cost.
        auto water = splitCents(costCents(r.useWater, r.water), weights);
        auto elec = splitCents(costCents(r.useElec, r.elec), weights);
        auto hot = splitCents(costCents(r.useHot, r.hot), weights);
        for (size_t i = 0; i < emps.size(); ++i) {
            // An audited resident's share is neither written nor moved to the others.
            if (audited.count({emps[i], roomId})) continue;
            // The room fee is days times the daily fee, rounded once. For example, 11 days at 12.5
            // gives 13750 cents.
            const int64_t fee = costCents(weights[i], r.fee);
            ins->reset();
            ins->args(emps[i], roomId, monthText, fromCents(water[i]), fromCents(elec[i]), fromCents(hot[i]),
                      fromCents(fee), fromCents(water[i] + elec[i] + hot[i] + fee));
            ins->step();
            ++sum.rows;
        }
    }
    if (t) t->commit();
    return sum;
}

} // namespace engine
