/*
 * Turns the employee chooser's search fields into a condition string for the server, and keeps the
 * running selection as three parallel comma-joined lists. Both rest on trimmedItems, which splits
 * a comma list into trimmed, non-empty pieces. Text values go through quoted, which doubles any
 * single quote inside them.
 */
#include "client/core/chooser.h"

#include <vector>

namespace core {

namespace {

std::string trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    // " 王 " gives "王"; a text of blanks only gives an empty string.
    return std::string(s.substr(b, s.find_last_not_of(blanks) - b + 1));
}

std::vector<std::string> trimmedItems(std::string_view text) {
    std::vector<std::string> items;
    std::string_view rest = text;
    for (;;) {
        size_t comma = rest.find(',');
        // "王," or "王,,李": an empty piece would match everyone, so it is no piece at all.
        if (auto item = trim(rest.substr(0, comma)); !item.empty()) items.push_back(std::move(item));
        if (comma == std::string_view::npos) break;
        // Steps past the comma; the piece after the last comma is handled on the next pass, just
        // before the loop ends.
        rest.remove_prefix(comma + 1);
    }
    return items;
}

// The server's grammar reads a quote inside a literal only when it is doubled.
std::string quoted(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        // O'Neil becomes 'O''Neil'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string likeAny(const char* field, std::string_view text) {
    std::string out;
    if (trimmedItems(text).empty()) return {};
    for (const auto& item : trimmedItems(trim(text))) {
        if (!out.empty()) out += " or ";
        // Each piece matches anywhere in the field: "张, 李" becomes (EmpName like '%张%' or EmpName
        // like '%李%').
        std::string pattern = "%" + item + "%";
        out += std::string(field) + " like " + quoted(pattern);
    }
    return "(" + out + ")";
}

} // namespace

std::string BuildChooserCondition(const ChooserSearch& s) {
    std::vector<std::string> parts;
    if (!trim(s.ids).empty()) {
        std::string joined;
        // Ids go in unquoted and are rejoined without blanks: " 1, 2,3" gives EmpId in(1,2,3).
        for (const auto& item : trimmedItems(trim(s.ids))) joined += (joined.empty() ? "" : ",") + item;
        if (!joined.empty()) parts.push_back("EmpId in(" + joined + ")");
    }
    if (auto jobs = likeAny("Jobnum", s.jobNums); !jobs.empty()) parts.push_back(jobs);
    if (auto names = likeAny("EmpName", s.names); !names.empty()) parts.push_back(names);
    // The three list fields are exact matches, each one quoted.
    if (!s.sex.empty()) parts.push_back("sex=" + quoted(s.sex));
    if (!s.position.empty()) parts.push_back("position=" + quoted(s.position));
    if (!s.state.empty()) parts.push_back("state=" + quoted(s.state));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " and ") + p;
    return out;
}

bool ChooserSelection::contains(std::string_view id) const {
    if (ids.empty()) return false;
    // Whole trimmed items are compared, so "1" is not found in "12,31".
    for (const auto& item : trimmedItems(ids))
        if (item == id) return true;
    return false;
}

bool ChooserSelection::add(std::string_view id, std::string_view jobNum, std::string_view name) {
    if (contains(id)) return false;
    auto append = [](std::string& list, std::string_view v) {
        if (!list.empty()) list += ',';
        list += v;
    };
    // The three lists grow together, so the k-th item of each belongs to the same employee; only
    // the id is checked for duplicates.
    append(ids, id);
    append(jobNums, jobNum);
    append(names, name);
    return true;
}

} // namespace core
