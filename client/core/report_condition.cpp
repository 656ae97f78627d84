/*
 * Converts between the condition box's display lines and the condition text sent with a data
 * request. DisplayLine writes a line from a parameter's description, an operator word and the
 * values, quoting them for quoted types. BuildConditionText reads each line back through
 * convertLine: it finds the parameter by the longest description at the line's start, parses the
 * operator word and values, and writes the name, an SQL operator and the escaped values.
 * convertLine accepts only the exact words and spacing DisplayLine writes, so the two must change
 * together. MissingRequired uses the same description match.
 */
#include "client/core/report_condition.h"

#include <utility>

namespace report {

namespace {

// Doubles every single quote inside the value and wraps the result in quotes, so O'Neil gives
// 'O''Neil'.
std::string quote(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// The display form of a value: quoted as typed, so a quote in it shows once.
std::string show(const std::string& v, bool quoted) { return quoted ? "'" + v + "'" : v; }

// Strips the display quotes of one value; false when a quoted type lacks them.
bool unquote(std::string v, bool quoted, std::string& out) {
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // Only blanks are trimmed. An unquoted value must be non-empty after trimming, while a quoted
    // one may be empty between its quotes, as in ''.
    if (!quoted) {
        out = v;
        return !v.empty();
    }
    if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') return false;
    out = v.substr(1, v.size() - 2);
    return true;
}

bool isNumber(const std::string& v) {
    // Only digits and dots pass, so a sign is refused while "1.2.3" passes.
    return !v.empty() && v.find_first_not_of("0123456789.") == std::string::npos;
}

// A value as it goes into the condition text.
bool valueText(const std::string& shown, const Parameter& p, std::string& out) {
    // Quoted types lose their display quotes and are escaped with quote(). 布尔值 maps 是 to 1 and
    // anything else to 0. Every other type must pass isNumber.
    std::string v;
    const bool q = QuotedType(p.dataType);
    if (!unquote(shown, q, v)) return false;
    if (q) {
        out = quote(v);
        return true;
    }
    if (p.dataType == "布尔值") {
        out = v == "是" ? "1" : "0";
        return true;
    }
    if (!isNumber(v)) return false;
    out = v;
    return true;
}

std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false;
    for (char c : s) {
        // A quote toggles the in-quote state, so commas inside quotes do not split. "'a,b','c'"
        // gives "'a,b'" and "'c'", with the quotes left for valueText to strip.
        if (c == '\'') inQuote = !inQuote;
        if (c == ',' && !inQuote) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The parameter a line starts with: the longest description followed by a blank.
const Parameter* lineParameter(const std::string& line, const std::vector<Parameter>& params) {
    // The longest match wins. A line "部门 名称 等于 'x'" starts with both "部门 " and "部门 名称 ", and goes
    // to the parameter 部门 名称.
    const Parameter* best = nullptr;
    for (const Parameter& p : params) {
        const std::string head = p.description + " ";
        if (!p.description.empty() && line.compare(0, head.size(), head) == 0 &&
            (!best || p.description.size() > best->description.size()))
            best = &p;
    }
    return best;
}

bool endsWith(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

bool convertLine(const std::string& line, const std::vector<Parameter>& params, std::string& out) {
    const Parameter* p = lineParameter(line, params);
    if (!p) return false;
    const std::string rest = line.substr(p->description.size() + 1);
    const bool q = QuotedType(p->dataType);
    auto after = [&](const std::string& word, std::string& tail) {
        if (rest.compare(0, word.size(), word) != 0) return false;
        tail = rest.substr(word.size());
        return true;
    };
    std::string tail, v;
    // Each word includes its trailing blank. With name Dept, "部门 等于 'x'" leaves the tail "'x'" and
    // becomes "Dept = 'x'".
    static const std::pair<const char*, const char*> compare[] = {{"等于 ", "="}, {"大于 ", ">"}, {"小于 ", "<"}};
    for (const auto& [word, op] : compare) {
        if (!after(word, tail)) continue;
        if (!valueText(tail, *p, v)) return false;
        out = p->name + " " + op + " " + v;
        return true;
    }
    // Each item is converted on its own, so 集合包含('a','b') gives "name in ('a','b')". One bad item
    // refuses the whole line.
    if (after("集合包含(", tail)) {
        if (!endsWith(tail, ")")) return false;
        tail.pop_back();
        std::string list;
        for (const std::string& item : splitList(tail)) {
            if (!valueText(item, *p, v)) return false;
            list += (list.empty() ? "" : ",") + v;
        }
        out = p->name + " in (" + list + ")";
        return true;
    }
    if (after("区间 ", tail)) {
        const std::string mid = " 与 ", end = " 之间";
        // For quoted types the separator is searched with its quotes, "' 与 '", so a 与 inside a
        // value does not split it. cut keeps the closing quote with the first value: "'1' 与 '5'
        // 之间" gives '1' and '5'.
        const size_t m = q ? tail.find("' 与 '") : tail.find(mid);
        if (m == std::string::npos || !endsWith(tail, end)) return false;
        const size_t cut = q ? m + 1 : m;
        std::string a, b;
        if (!valueText(tail.substr(0, cut), *p, a) ||
            !valueText(tail.substr(cut + mid.size(), tail.size() - cut - mid.size() - end.size()), *p, b))
            return false;
        out = p->name + " between " + a + " and " + b;
        return true;
    }
    if (after("包含字符(", tail)) {
        // The typed text goes between % signs and is quoted as a whole, matching DisplayLine,
        // which writes it without show(). An empty "()" is refused.
        if (!endsWith(tail, ")") || tail.size() < 2) return false;
        tail.pop_back();
        std::string pattern = "%" + tail + "%";
        out = p->name + " like " + quote(pattern);
        return true;
    }
    return false;
}

} // namespace

bool QuotedType(const std::string& t) { return t == "字符" || t == "日期" || t == "时间"; }

std::string DisplayLine(const Parameter& p, CondOp op, const std::vector<std::string>& values, std::string& error) {
    auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };
    const bool q = QuotedType(p.dataType);
    const std::string& d = p.description;
    switch (op) {
    case CondOp::Equal:
        // Each check sets error through the comma operator and returns an empty line. Boolean has
        // no check and writes value(0) as it is, which valueText later maps through 是.
        if (value(0).empty()) return error = "等值不能为空", std::string();
        return d + " 等于 " + show(value(0), q);
    case CondOp::Greater:
        if (value(0).empty()) return error = "大于值不能为空", std::string();
        return d + " 大于 " + show(value(0), q);
    case CondOp::Less:
        if (value(0).empty()) return error = "小于值不能为空", std::string();
        return d + " 小于 " + show(value(0), q);
    case CondOp::Set: {
        if (value(0).empty()) return error = "集合值不能为空", std::string();
        std::string list;
        // Items are split with the quote-aware splitList, so a quoted 'a,b' stays one item.
        for (const std::string& item : splitList(value(0))) list += (list.empty() ? "" : ",") + show(item, q);
        return d + " 集合包含(" + list + ")";
    }
    case CondOp::Between:
        if (value(0).empty() || value(1).empty()) return error = "区间值不能为空", std::string();
        return d + " 区间 " + show(value(0), q) + " 与 " + show(value(1), q) + " 之间";
    case CondOp::Contains:
        if (value(0).empty()) return error = "包含字符值不能为空", std::string();
        return d + " 包含字符(" + value(0) + ")";
    case CondOp::Boolean: return d + " 等于 " + value(0);
    }
    return {};
}

bool BuildConditionText(const std::vector<std::string>& lines, const std::vector<Parameter>& params,
                        std::string& out, std::string& error) {
    // out is cleared first and may hold a partial text when false comes back. Pieces are joined
    // with single blanks, e.g. "Dept = 'x' and Age > 3".
    out.clear();
    for (const std::string& line : lines) {
        std::string piece;
        if (line == "而且")
            piece = "and";
        else if (line == "或者")
            piece = "or";
        else if (line == "(" || line == ")")
            piece = line;
        else if (!convertLine(line, params, piece)) {
            error = "格式有误";
            return false;
        }
        out += (out.empty() ? "" : " ") + piece;
    }
    return true;
}

std::vector<const Parameter*> MissingRequired(const std::vector<std::string>& lines,
                                              const std::vector<Parameter>& params) {
    std::vector<const Parameter*> out;
    // A required parameter counts as used when some line's longest-description match is that
    // parameter.
    for (const Parameter& p : params) {
        if (!p.required()) continue;
        bool used = false;
        for (const std::string& line : lines)
            if (lineParameter(line, params) == &p) used = true;
        if (!used) out.push_back(&p);
    }
    return out;
}

} // namespace report
