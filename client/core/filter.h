#pragma once
// The attribute filter: the attributes the server offers per view type, the values the user
// typed, and how they become the condition text of a page request.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/message.h"

namespace net {
class Connection;
}

namespace core {

struct ClientContext;

struct FilterAttribute {
    int viewType = 0;         // 8, the employee record, applies to every view
    std::string group;        // topic the attribute is listed under
    std::string dataType;     // "string", "combo", "int", "bit", "ymd", "ym"
    std::string displayName;  // caption and the name quoted in messages
    std::string field;        // column expression written into the condition
    std::string value;        // the cell as the user left it
    std::vector<std::pair<int32_t, std::string>> choices; // "combo" and "bit"
};

enum class FilterOp { None, Greater, Less, Between, Empty, NotEmpty };

struct FilterPiece {
    FilterOp op = FilterOp::None;
    std::string value, value2;
};

// One piece of a cell (already trimmed, "=" removed). false when the piece is dropped; the
// reason goes to sink.
bool ParseFilterCell(std::string_view piece, const std::string& displayName, FilterPiece& out,
                     const net::MessageSink& sink);
std::string BuildCellCondition(const std::string& field, const std::string& dataType, const FilterPiece& piece);
// A whole text cell: its pieces' conditions joined with " or "; empty when nothing applies.
std::string BuildCellConditions(const FilterAttribute& a, const net::MessageSink& sink);
// The condition for one view type: choice fragments first, then the text cells, all " and ".
std::string BuildFilterCondition(const std::vector<FilterAttribute>& attrs, int viewType, const net::MessageSink& sink);
// The payload of a page request: the employee condition, a line feed, the view's own condition.
std::string BuildQueryCondition(const std::vector<FilterAttribute>& attrs, int viewType, const net::MessageSink& sink);

// The description shown under an editable attribute; empty for choice types.
std::string FilterTypeDescription(const std::string& dataType);

// Requests the attributes and then the choices of every "combo" attribute ("bit" gets its two
// fixed choices). Stops at the first failed request; attrs keeps what arrived.
bool LoadFilterAttributes(ClientContext& ctx, std::vector<FilterAttribute>& attrs);

// Groups in order of first occurrence of a change: a group whose attributes are not adjacent
// appears twice. Each entry: group caption and the indices of its attributes.
std::vector<std::pair<std::string, std::vector<int>>> FilterGroups(const std::vector<FilterAttribute>& attrs);

} // namespace core
