#pragma once
// One row of a view's display settings as the settings dialog saves it: 120 bytes, texts
// NUL-padded GBK, numbers as short texts.
#include <cstddef>
#include <cstdint>

namespace net {

struct ViewColumnSetting {
    uint32_t id = 0;          // the setting's id
    char show[2] = {};        // "1" shown, "0" hidden
    char descending[2] = {};  // "1" descending
    char width[4] = {};       // up to 3 digits
    char align[4] = {};       // "0" left, "1" centre, "2" right
    char order[4] = {};       // display order, up to 3 digits
    char decimals[8] = {};    // digits, or "null"
    char rounding[8] = {};    // "0" half up, "1" up, "2" down, or "null"
    char field[16] = {};
    char alias[23] = {};
    char caption[45] = {};
};

static_assert(sizeof(ViewColumnSetting) == 120);
static_assert(offsetof(ViewColumnSetting, show) == 4);
static_assert(offsetof(ViewColumnSetting, descending) == 6);
static_assert(offsetof(ViewColumnSetting, width) == 8);
static_assert(offsetof(ViewColumnSetting, align) == 12);
static_assert(offsetof(ViewColumnSetting, order) == 16);
static_assert(offsetof(ViewColumnSetting, decimals) == 20);
static_assert(offsetof(ViewColumnSetting, rounding) == 28);
static_assert(offsetof(ViewColumnSetting, field) == 36);
static_assert(offsetof(ViewColumnSetting, alias) == 52);
static_assert(offsetof(ViewColumnSetting, caption) == 75);

} // namespace net
