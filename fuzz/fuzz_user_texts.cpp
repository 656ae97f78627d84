// What reads the long texts users write: report conditions with their "@name = value"
// arguments, and SQL editor statements. Inputs run up to 100,000 bytes (run-all allows that for
// this target): every reader must be a loop, so a long input costs time, never stack.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "server/handlers/reports/report_source.h"
#include "server/query/condition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace virud::reports;

    std::string cond = text;
    const auto args = takeArguments(cond);
    for (const auto& [name, value] : args) {
        if (name.size() < 2 || name[0] != '@') std::abort();
        // Each argument is a whole "@name = literal" taken out: the rest never grows by more
        // than the "1 = 1" put in its place.
        (void)value;
    }
    if (args.empty() && cond != text) std::abort();
    static const query::Whitelist fields = {{"Dep_Name", {"src.Dep_Name", query::Field::Text}},
                                            {"Jobnum", {"src.Jobnum", query::Field::Text}}};
    (void)query::compileCondition(cond, fields);

    Definition d;
    if (parseDefinition(text, d)) {
        if (d.name.empty() || d.body.empty()) std::abort();
        if (d.kind != "view" && d.kind != "procedure" && d.kind != "proc" && d.kind != "function") std::abort();
        if (text.find(d.body) == std::string::npos) std::abort();
    }
    std::string one;
    if (singleStatement(text, one) && one.size() > text.size()) std::abort();
    const Expanded e = expandParameters(text);
    if (e.sql.size() > text.size()) std::abort();
    return 0;
}
