#pragma once
#include <string>
#include <string_view>

namespace query {

// A quoted text of a condition or a formula, where '' stands for one quote. `i` is at the
// opening quote and ends past the closing one; false when the input ends first.
inline bool readQuoted(std::string_view s, size_t& i, std::string& out) {
    out.clear();
    for (++i; i < s.size(); ++i) {
        if (s[i] != '\'') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\'') {
            out += '\'';
            ++i;
            continue;
        }
        ++i;
        return true;
    }
    return false;
}

} // namespace query
