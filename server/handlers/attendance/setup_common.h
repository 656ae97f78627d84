#pragma once
// Small helpers the attendance set-up handlers share: payloads that travel in the payload
// field whatever `length` says, month arguments, and the employee id lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/session.h"

namespace virud::setup {

// The request's payload for requests whose `length` is not a byte count or stays 0: the whole
// payload field, or the follow-up block when `length` announces one.
std::string rawPayload(Ctx& c);
// The first NUL-terminated text of rawPayload, decoded; blanks at both ends removed.
std::string payloadText(Ctx& c);

// "yyyymm" (year 1900..9999, month 1..12).
bool parseYearMonth(const std::string& text, int& year, int& month);
int daysInMonth(int year, int month);
// "%04d-%02d-%02d"
std::string isoDate(int year, int month, int day);
// 0 Sunday .. 6 Saturday
int weekdayOf(int year, int month, int day);

// Employee ids of a chosen-employees text ("12,15,"): numbers only, each once; empty items
// are skipped. nullopt (and a refusal sent) when an item is not a number.
std::optional<std::vector<int64_t>> employeeIds(Ctx& c, const std::string& text);

// Palette ids: shifts 1..1000, groups above.
bool paletteIdExists(store::Database& db, int64_t id);

} // namespace virud::setup
