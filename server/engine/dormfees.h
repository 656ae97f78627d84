#pragma once
// Dormitory fees of a month: each room's water, electricity and hot water (the month's
// consumption times the room's unit prices) shared among its residents by their days in the
// room, plus the room fee for every day a resident lived there.
#include <cstdint>
#include <vector>

#include "server/store/database.h"

namespace engine {

// Shares of an amount in cents by weights (days); the shares add up to the amount exactly.
// All weights 0 (or none) gives no shares worth anything.
std::vector<int64_t> splitCents(int64_t cents, const std::vector<int>& weights);

struct DormFeeSummary {
    int rows = 0;             // fee rows written
    int rooms = 0;            // rooms with residents in the month
    int withoutReading = 0;   // of those, rooms without the month's readings (room fee only)
    int emptyWithReading = 0; // rooms read but without residents: nobody to charge
    int keptAudited = 0;      // audited fee rows left as they were
};

// Replaces the month's fee rows, except audited ones, in one transaction (the caller's, when it
// holds one: the demo seed).
DormFeeSummary computeDormFees(store::Database& db, int year, int month, bool ownTransaction = true);

} // namespace engine
