#pragma once
// Saving a view's display settings: the grid rows become fixed 120-byte records.
#include <string>
#include <vector>

#include "client/core/row_table.h"
#include "net/records/viewcolumnsetting.h"

namespace core {

struct ClientContext;

// cells: the display grid's texts in column order (field, alias, caption, show, alignment,
// order, descending, width, decimals, rounding, extension).
net::ViewColumnSetting BuildViewColumnSetting(uint32_t id, const std::vector<std::string>& cells);
// The first grid cell whose text the record cannot carry as typed (a width of 1200 would go out
// as "120"): its message for the user, and the row and column; an empty message when all fit.
struct SettingProblem {
    std::string message;
    int row = -1, column = -1;
};
SettingProblem CheckViewColumnSettings(const RowTable& grid);
// Sends the page size and one record per grid row, top to bottom. false when refused locally
// (page size outside 10..1000, a cell CheckViewColumnSettings refuses), by the server, or by a
// lost connection.
bool SaveViewSettings(ClientContext& ctx, uint16_t viewType, const std::string& pageSize, const RowTable& grid);

} // namespace core
