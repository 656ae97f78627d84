/*
 * Chooses the next number for a record in a bounded range from a stored per-table mark and the
 * highest number in use, then saves the choice as the new mark.
 */
#include "server/store/codes.h"

#include <algorithm>

namespace store {

std::optional<int64_t> nextCode(Database& db, const std::string& table, const std::string& column,
                                int64_t first, int64_t last) {
    // table and column are the callers' own names, never a text from the wire.
    const std::string inRange = " WHERE " + column + " BETWEEN ? AND ?";
    const int64_t given =
        db.scalarInt("SELECT Code_Last FROM code_marks WHERE Code_Table=?", table).value_or(first - 1);
    const int64_t highest =
        db.scalarInt("SELECT MAX(" + column + ") FROM " + table + inRange, first, last).value_or(first - 1);
    // Both lookups default to first-1, so an empty table with no mark yields first; mark 7 and
    // highest 5 in [1,10] yield 8.
    int64_t next = std::max({given, highest, first - 1}) + 1;
    if (next > last) {
        // Every number above has been given: the lowest free one, if any.
        if (!db.scalarInt("SELECT 1 FROM " + table + " WHERE " + column + "=?", first)) {
            next = first;
        } else {
            // Smallest used number whose successor is free; capping t at last-1 keeps the answer
            // at most last.
            auto gap = db.scalarInt("SELECT MIN(t." + column + " + 1) FROM " + table + " t WHERE t." +
                                        column + " BETWEEN ? AND ? AND NOT EXISTS (SELECT 1 FROM " + table +
                                        " u WHERE u." + column + " = t." + column + " + 1)",
                                    first, last - 1);
            if (!gap)
                return std::nullopt;
            next = *gap;
        }
    }
    // Stored even for a reused gap, so the mark can move down.
    db.run("INSERT INTO code_marks(Code_Table, Code_Last) VALUES(?, ?) "
           "ON CONFLICT(Code_Table) DO UPDATE SET Code_Last=excluded.Code_Last",
           table, next);
    return next;
}

} // namespace store
