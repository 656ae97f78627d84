// The assignment-list grammars of the attendance set-up: a shift segment's values list and its
// "name=value,..." change list, and the weekly rest list. A refusal must say why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/handlers/attendance/scheduling.h"
#include "server/handlers/attendance/segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto values = virud::parseSegmentValues(text, error);
    if (!values && error.empty()) std::abort();
    virud::SegmentFields base;
    if (values) {
        base = *values;
        std::string why;
        if (!virud::checkSegment(base, why) && why.empty()) std::abort();
    }
    error.clear();
    auto changed = virud::parseSegmentAssignments(text, base, error);
    if (!changed && error.empty()) std::abort();
    if (changed) {
        std::string why;
        if (!virud::checkSegment(*changed, why) && why.empty()) std::abort();
        (void)changed->start();
        (void)changed->end();
    }
    error.clear();
    auto rest = virud::parseWeeklyRest(text, error);
    if (!rest && error.empty()) std::abort();
    if (rest) {
        for (int d : rest->days)
            if (d != 0 && d != 1) std::abort();
    }
    error.clear();
    if (!virud::checkRestDayList(std::string(text), error) && error.empty()) std::abort();
    return 0;
}
