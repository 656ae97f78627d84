#pragma once
// The HR parameters page's rules: the 37 values, the 14-character counting periods, the
// parameter text of the save, and the checks of the extended parameters.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/core/row_table.h"

namespace core {

struct ClientContext;

constexpr int kHrParameters = 37;
using HrValues = std::array<std::string, kHrParameters>; // value of number n at [n - 1]

struct CountingPeriod {
    bool enabled = false, endValid = false;
    std::string startHour, startMinute, endHour, endMinute;
};

// "%d%d %02s:%02s %02s:%02s" with each field padded on the left with "0".
std::string FormatPeriod(const CountingPeriod& p);
// Splits by position; a short text leaves the missing fields empty.
CountingPeriod ParsePeriod(const std::string& text);
// Every hour at most 23 and every minute at most 59 (decimal value of the text).
bool CheckPeriods(const std::array<CountingPeriod, 3>& periods);

// For n = 1..37: n, NUL, the value trimmed between single quotes, NUL; then one more NUL (GBK).
std::string BuildParameterText(const HrValues& values);
// The load reply's block: 37 NUL-terminated texts. false when fewer arrive.
bool ParseParameterBlock(std::span<const char> block, HrValues& values);

// Number 12 from its two exclusive check boxes after a click on one of them.
std::string ConvertChoice(bool firstChecked, bool secondChecked);

// Extended parameter checks. row counts from 0. The error text, or empty when the value passes.
bool ExtNumberOk(const std::string& v);
bool ExtDateOk(const std::string& v);
std::string ExtValueError(int row, const std::string& type, const std::string& value);

// Requests of class 0x17.
int LoadHrParameters(ClientContext& ctx, HrValues& values);
int SaveHrParameters(ClientContext& ctx, const HrValues& values);
int LoadExtParameters(ClientContext& ctx, RowTable& table);
// op 6 value, 7 enabled ("1"/"0").
int SetExtParameter(ClientContext& ctx, int op, int32_t id, const std::string& value);

} // namespace core
