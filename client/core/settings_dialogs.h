#pragma once
// The requests and rules behind the view settings dialogs ("设置视图属性" with its two pages,
// "字段扩展" and "选择模块"): the windows show what these fill in and call them for every action.
// Every routine reports through the context under the operation names the dialogs use.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/core/row_table.h"

namespace core {

struct ClientContext;

// --- "视图显示设置" ---
struct ViewInfo {
    std::string name;
    int pageSize = 0;
};
bool FetchViewInfo(ClientContext& ctx, uint16_t viewType, ViewInfo& out);
// Appends one row per field (item data = setting id); "null" cells are shown empty.
bool FetchViewColumnSettings(ClientContext& ctx, uint16_t viewType, RowTable& grid);

enum class RowMoveKind { Up, Down, Top, Bottom, JumpTo };
// Where the row at `mark` goes for a single-row move, or -1 when nothing moves. Jumping tells
// why it does not ("请选择要跳转行", "请输入目标行", "不需要原地跳转").
int PlanRowMove(ClientContext& ctx, RowMoveKind kind, int rowCount, int mark, const std::string& target);
// The index the checked block moves to for "已选择项跳到N行", or -1 with "请输入目标行".
int PlanCheckedJump(ClientContext& ctx, const std::string& target);

// --- "属性筛选设置" ---
struct FilterSetting {
    int32_t id = 0;
    std::string field, dataType, order;
    bool shown = false;
};
bool FetchFilterSettings(ClientContext& ctx, uint16_t viewType, std::vector<FilterSetting>& out);
// An order typed into a checked row. false without sending for an empty text or one longer than
// five characters ("设置筛选属性排序 排序数字超大"), false after the server refused.
bool SetFilterOrder(ClientContext& ctx, uint16_t viewType, int32_t id, const std::string& order);
bool SetFilterShown(ClientContext& ctx, uint16_t viewType, int32_t id, bool shown, const std::string& order);

// --- "字段扩展" ---
using IdNames = std::vector<std::pair<int32_t, std::string>>;
// Rows: field id, display name, source name; item data = source id.
bool FetchExtendedFields(ClientContext& ctx, uint16_t viewType, RowTable& list);
bool FetchExtensionSources(ClientContext& ctx, uint16_t viewType, IdNames& out);
bool FetchExtensibleFields(ClientContext& ctx, uint16_t viewType, int32_t source, IdNames& out);

enum class ExtendResult { Added, AlreadyListed, RefusedAsDuplicate, Failed, AddedSilently };
// Refuses locally when `extended` lists the field for this source already; otherwise asks the
// server. Added and AddedSilently mean the caller lists the new row.
ExtendResult AddExtendedField(ClientContext& ctx, uint16_t viewType, int32_t source, int32_t fieldId,
                              const RowTable& extended);
bool RemoveExtendedField(ClientContext& ctx, uint16_t viewType, int32_t source, int32_t fieldId);

// --- "选择模块" ---
// One row per module (item data = module id, text = name).
bool FetchModules(ClientContext& ctx, RowTable& list);

} // namespace core
