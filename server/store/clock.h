#pragma once
// The server's local time as the texts it stores: "%Y-%m-%d %H:%M:%S" stamps, "%Y-%m-%d" days.
#include <ctime>
#include <string>

namespace store {

inline std::string localTimeText(const char* format = "%Y-%m-%d %H:%M:%S") {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

} // namespace store
