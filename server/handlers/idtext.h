#pragma once
// Id lists as the client writes them.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace virud {

// Every "," starts another item, empty or not; items are trimmed.
inline std::vector<std::string> splitIdText(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t b = 0;
    for (;;) {
        size_t e = text.find(',', b);
        std::string item = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
        size_t s = item.find_first_not_of(" \t\r\n"), t = item.find_last_not_of(" \t\r\n");
        out.push_back(s == std::string::npos ? std::string() : item.substr(s, t - s + 1));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

// A decimal id of at most ten digits, or nothing.
inline std::optional<int64_t> parseIdText(const std::string& s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    return std::strtoll(s.c_str(), nullptr, 10);
}

} // namespace virud
