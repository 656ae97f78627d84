// The ".rep" template file reader: any file a user opens, cut short or made up.
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/core/report_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    report::ReportSettings s;
    std::vector<report::DesignCell> cells;
    report::ReadRepBytes(std::string_view(reinterpret_cast<const char*>(data), size), s, cells);
    // What was read must survive being written again, as "save" after "open" does.
    report::WriteRepBytes(s, cells);
    return 0;
}
