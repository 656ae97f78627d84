#pragma once
// The fields of one shift segment as clients send them: a values list for a new segment and an
// assignment list for a changed one. Both are read by a small grammar of our own (integers,
// quoted "HH:MM" times, names from a fixed set), never pasted into SQL.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace virud {

struct SegmentFields {
    int Isot = 0, s_IsTomorrow = 0, Times = 0;
    std::string s_begin; // "HH:MM" as typed
    int s_Isfree = 0, s_pValid = 0, s_nValid = 0, s_Early = 0, s_Later = 0;
    int x_IsTomorrow = 0;
    std::string x_end;
    int x_Isfree = 0, x_pValid = 0, x_nValid = 0, x_Early = 0, x_Later = 0;
    int s_float = 0, x_float = 0;

    // Minutes from midnight of the scheduled day, next-day times plus 1440.
    int start() const;
    int end() const;
};

// The field names in the order of the values list.
extern const std::array<const char*, 18> kSegmentFieldNames;

// "0,0,240,'08:00',0,30,30,0,0,0,'12:00',0,30,30,0,0,0,0". On failure error says what is
// wrong and where, in the user's words.
std::optional<SegmentFields> parseSegmentValues(std::string_view text, std::string& error);

// "Isot=0,s_IsTomorrow=0,...": each named field at most once, applied over `base`.
std::optional<SegmentFields> parseSegmentAssignments(std::string_view text, const SegmentFields& base,
                                                     std::string& error);

// The checks every stored segment passes: start before end, Times = end - start.
bool checkSegment(const SegmentFields& f, std::string& error);

} // namespace virud
