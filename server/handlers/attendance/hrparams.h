#pragma once
// Checks of the HR parameter requests, reached directly by tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace virud {

inline constexpr int kHrParameterCount = 37;

// For n = 1..37 "n\0'value'\0", then one more NUL. The values (GBK decoded), or nullopt with
// the reason when the text is malformed or a value is out of its range.
std::optional<std::vector<std::string>> parseParameterText(std::string_view block, std::string& error);
// One value by its number.
bool checkHrParameter(int no, const std::string& value);
// "11 08:30 17:00": two flags, blank, start, blank, end.
bool checkPeriodText(const std::string& value);
// Extended parameters: "整数" and "小数" digits with at most one point, "日期" yyyy-mm-dd, other
// types free; always shorter than 200 bytes.
// Ranges of the attendance settings among the extended parameters (other keys pass).
bool checkAttendanceSetting(const std::string& key, const std::string& value, std::string& error);
bool checkExtendedValue(const std::string& type, const std::string& value, std::string& error);

} // namespace virud
