#pragma once
// The record requests every view and most edit dialogs share: column definitions, paged
// queries, row refresh, batch results, audits, combo choices, id-to-name lists.
// All of them talk through the context's connection and report through its output.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/row_table.h"
#include "net/packet.h"

namespace core {

struct ClientContext;

struct ColumnDef {
    std::string title;
    int align = AlignLeft; // "1" centred, "2" right, anything else left
    int width = 0;
    bool flag = false;     // the header item's data becomes 0x10000 (numeric sort)
};

// "titles;alignments;widths;flags", each a ","-list with one item per column.
std::vector<ColumnDef> ParseColumnDefinitions(std::string_view text);
// Puts the columns into a list (replacing its columns and rows).
void ApplyColumns(RowTable& table, const std::vector<ColumnDef>& cols);

// The key field the row refresh filters on; nullptr for view types without one.
const char* KeyFieldOf(int viewType);

struct PagingState {
    int total = 0, pages = 0, current = 0, pageSize = 0;
    // In: the column and sort state the whole view is to be ordered by (column -1: the view's
    // own order). Out: whether the server delivered the rows in that order.
    int sortColumn = -1, sortState = 0;
    bool sorted = false;
};

bool FetchViewColumns(ClientContext& ctx, uint16_t viewType, std::vector<ColumnDef>& out);
// Appends the page's rows to table and fills paging from the summary. condition is the
// two-part text (employee part, line feed, view part).
bool RunPagedQuery(ClientContext& ctx, uint16_t viewType, int page, const std::string& condition, RowTable& table,
                   PagingState& paging);
// The same, with the condition built after the pane is cleared, so what building it reports
// (a dropped filter piece) is still there when the rows arrive. clearFirst false keeps the pane
// as it is (a reload after an audit keeps the audit's summary).
bool RunPagedQuery(ClientContext& ctx, uint16_t viewType, int page, const std::function<std::string()>& condition,
                   RowTable& table, PagingState& paging, bool clearFirst = true);
// Refreshes (row >= 0) or appends (row = -1) the row of one record after it changed.
bool ReportRowItemUOI(ClientContext& ctx, int32_t id, uint16_t viewType, RowTable& table, int row);

struct BatchResult {
    int expected = 0, succeeded = 0;
    bool stopped = false; // a server error or a lost connection ended the batch early
};

// After an add (mode 1) or modify request: one reply per id of idList. table may be null.
BatchResult ReceiveSaveResults(ClientContext& ctx, const std::string& opName, const std::string& idList,
                               RowTable* table, uint16_t viewType, int mode);
// Sends the prepared packet, reads expected replies, removes the deleted rows; the number deleted.
int ReceiveDeleteResults(ClientContext& ctx, const std::string& opName, RowTable& table, net::NetPacket& prepared,
                         int expected);
// The record view's delete (class 0x30, op 2): ids as text, one reply per id.
BatchResult DeleteRecords(ClientContext& ctx, uint16_t viewType, const std::string& idList, RowTable& table);

// Reply status, -1 on a lost connection.
int AuditRecord(ClientContext& ctx, uint16_t viewType, int level, int32_t id);
int UnauditRecord(ClientContext& ctx, uint16_t viewType, int level, int32_t id);
int SendCommand(ClientContext& ctx, net::NetPacket& p, std::string_view opName, bool reportSuccess);

// Audit state of one record: how many steps the view type has, and which are done.
struct AuditState {
    int steps = 0;
    std::vector<bool> done;
};
bool FetchAuditState(ClientContext& ctx, uint16_t viewType, int32_t id, AuditState& out);
// "撤消"+n for a done step, "审核"+n otherwise.
std::string AuditButtonText(int step, bool done);
// "审核3" <-> "撤消3".
std::string FlipAuditText(const std::string& text);
// Runs audit step `step` (1..6) over ids; buttonText says whether to audit or unaudit and is
// flipped when at least one record succeeded. Rows are refreshed one by one.
BatchResult RunAuditStep(ClientContext& ctx, uint16_t viewType, int step, std::string& buttonText,
                         const std::vector<unsigned long>& ids, RowTable& table);

// Pairs of id and text (text and id with textFirst). Returns the chain result (1 ok).
int LoadComboPairs(ClientContext& ctx, const std::string& field, std::vector<std::pair<int32_t, std::string>>& out,
                   uint16_t selector, int32_t argument, std::string_view opName = "", bool textFirst = false);
bool GetEmpNameList(ClientContext& ctx, std::string& names, const std::string& idList, int32_t argument);
// Up to five strings from the key text's record; a null target skips its string.
bool FillTextsByKey(ClientContext& ctx, const std::string& key, std::array<std::string*, 5> targets);

// "数据量" as shown in the view function pane: "%d", or "%d.%d万" above 10000.
std::string FormatRowCount(int total);

} // namespace core
