// The formula grammar: expressions and assignment lists as payroll officers type them (after the
// client's quote doubling). What parses is evaluated over a row of awkward values, and every
// refusal must say where it went wrong, within the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/query/formula.h"

namespace {

// The slot numbers 0 to 4 match the positions of the values that row() returns.
const formula::Schema& schema() {
    static const formula::Schema s = {
        {"Sam_Base", {0, formula::Type::Number, false}},
        {"Sam_Bonus", {1, formula::Type::Number, true}},
        {"Sam_Total", {2, formula::Type::Number, true}},
        {"EmpName", {3, formula::Type::Text, false}},
        {"Sam_Remark", {4, formula::Type::Text, true}},
    };
    return s;
}

// Bit 0 leaves slot 0 empty, or it takes nums[pick % 6]; slot 1 takes nums[(pick / 2) % 6]; slot 2
// is always empty; bit 2 empties the name; bit 3 makes the remark 300 characters instead of 1. For
// example, pick 6 gives slot 0 the number 0 and slot 1 the number -1e308, an empty name and a
// one-character remark.
std::vector<formula::Value> row(uint8_t pick) {
    using V = formula::Value;
    const double nums[] = {0, -0.0, 1e308, -1e308, std::numeric_limits<double>::infinity(), 3.5};
    return {pick & 1 ? V{} : V::number(nums[pick % 6]), V::number(nums[(pick / 2) % 6]), V{},
            V::text(pick & 4 ? "" : "张三"), V::text(std::string(pick & 8 ? 300 : 1, 'x'))};
}

void check(const formula::Error& e, std::string_view text) {
    // The position is measured in formula::characters rather than bytes, and it may point one past
    // the last character.
    if (e.message.empty() || e.position > formula::characters(text) + 1) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte is held back to choose the row values and the display mode; the rest is the
    // formula text as it arrives.
    const std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto text = formula::undoubleQuotes(wire);
    if (auto* e = std::get_if<formula::Error>(&text)) {
        check(*e, wire);
        return 0;
    }
    const std::string& t = std::get<std::string>(text);
    const auto values = row(data[0]);
    auto expr = formula::parseExpression(t, schema());
    if (auto* e = std::get_if<formula::Error>(&expr)) {
        check(*e, t);
    } else {
        formula::Value out;
        std::string why;
        // An evaluation may fail on these values, but it must say why.
        if (!std::get<formula::Expr>(expr).eval(values, out, why) && why.empty()) std::abort();
        // The displayed text is discarded; only a crash or a sanitizer report matters here.
        formula::display(out, data[0] % 8);
    }
    auto list = formula::parseAssignments(t, schema());
    if (auto* e = std::get_if<formula::Error>(&list)) {
        check(*e, t);
    } else {
        for (const auto& a : std::get<std::vector<formula::Assignment>>(list)) {
            // Every parsed assignment must name a field in the schema that is assignable and whose
            // slot matches the one recorded in the assignment.
            const auto* f = [&]() -> const formula::Field* {
                auto it = schema().find(a.field);
                return it == schema().end() ? nullptr : &it->second;
            }();
            if (!f || !f->assignable || f->slot != a.slot) std::abort();
            formula::Value out;
            std::string why;
            if (!a.value.eval(values, out, why) && why.empty()) std::abort();
        }
    }
    return 0;
}
