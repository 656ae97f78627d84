#pragma once
// The parameter dialog's condition box: display lines a user builds from parameters, operators
// and connectors, and the condition text they become for the data request.
#include <string>
#include <vector>

#include "client/core/report_model.h"

namespace report {

enum class CondOp { Equal, Greater, Less, Set, Between, Contains, Boolean };

// Text, date and time values are quoted; numbers and truth values are not.
bool QuotedType(const std::string& dataType);

// The display line of one condition, or an empty string with the check message in error.
// values: one value, two for Between, a ","-list for Set.
std::string DisplayLine(const Parameter& p, CondOp op, const std::vector<std::string>& values, std::string& error);

// Lines in order ("而且", "或者", "(", ")" or condition lines) into the condition text; false
// with "格式有误" in error when a line cannot be read.
bool BuildConditionText(const std::vector<std::string>& lines, const std::vector<Parameter>& params,
                        std::string& out, std::string& error);

// Required parameters (names beginning with "@") not yet used by any line.
std::vector<const Parameter*> MissingRequired(const std::vector<std::string>& lines,
                                              const std::vector<Parameter>& params);

} // namespace report
