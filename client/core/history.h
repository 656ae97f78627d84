#pragma once
// Requests of the change history: a record's entries for the "修改记录" views, the whole list
// with its filters for super administrators, and the list written to a workbook.
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/context.h"

namespace core {

// One changed field of one entry (an entry without fields gives one row with field empty).
struct RecordChange {
    int32_t entry = 0;
    std::string time, user, address, kind, field, before, after;
};

// The chosen record's history, newest first; false once the failure has been reported.
bool FetchRecordHistory(ClientContext& ctx, uint16_t viewType, int32_t recordId, std::vector<RecordChange>& out);

struct HistoryFilter {
    std::string user;  // exact user name; empty: everybody
    std::string table; // table name as the table list gives it; empty: all
    std::string from, to; // "YYYY-MM-DD" or with a time; empty: open
};

struct HistoryEntry {
    int32_t id = 0;
    std::string time, user, address, what, record, kind, changes;
};

// Newest first, at most the server's cap (kHistoryListCap rows).
inline constexpr size_t kHistoryListCap = 20000;
bool FetchHistoryList(ClientContext& ctx, const HistoryFilter& f, std::vector<HistoryEntry>& out);

struct HistoryTable {
    std::string name, caption;
};
bool FetchHistoryTables(ClientContext& ctx, std::vector<HistoryTable>& out);

// The header row and the rows of the list as a sheet shows them.
std::vector<std::string> HistorySheetHeader();
std::vector<std::vector<std::string>> HistorySheetRows(const std::vector<HistoryEntry>& entries);

} // namespace core
