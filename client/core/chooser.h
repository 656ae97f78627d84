#pragma once
// The employee chooser's rules: the search condition it sends and the running selection.
#include <string>
#include <string_view>

namespace core {

struct ChooserSearch {
    std::string ids;      // "1, 2,3"
    std::string jobNums;  // "A01,A02"
    std::string names;    // "张,李"
    std::string sex, position, state; // selected list entries, empty when none
};

// The non-empty parts joined by " and "; empty when nothing is filled in.
std::string BuildChooserCondition(const ChooserSearch& s);

// Ids, job numbers and names collected with "添加", each joined by "," in the order added.
struct ChooserSelection {
    std::string ids, jobNums, names;

    bool contains(std::string_view id) const;
    // false (nothing added) when the id is already chosen.
    bool add(std::string_view id, std::string_view jobNum, std::string_view name);
    void clear() { ids.clear(), jobNums.clear(), names.clear(); }
};

} // namespace core
