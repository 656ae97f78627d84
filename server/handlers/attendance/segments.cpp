/*
 * Parses the 18 fields of one shift segment from client text, either as a positional values list
 * or as name=value assignments over an existing segment, then checks its times. Both paths split
 * the text with splitItems and hand each item to parseValue with its FieldSpec, which validates by
 * Kind and writes through intField or textField by the same index. kSpecs, intField's table,
 * textField's indices 3 and 10 and kSegmentFieldNames all follow one order, so a change to one
 * must be made to all. start and end turn the stored HH:MM texts into minutes for checkSegment.
 */
#include "server/handlers/attendance/segments.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace virud {
namespace {

// flag takes 0..1, minutes 0..1440, length 1..2880, and time a quoted 'HH:MM'.
enum class Kind { flag, minutes, length, time };

struct FieldSpec {
    const char* name;
    Kind kind;
    const char* caption; // how users know the field
};

// Same order as the values list.
const FieldSpec kSpecs[18] = {
    {"Isot", Kind::flag, "加班"},
    {"s_IsTomorrow", Kind::flag, "上班明天"},
    {"Times", Kind::length, "时长"},
    {"s_begin", Kind::time, "上班时间"},
    {"s_Isfree", Kind::flag, "上班免卡"},
    {"s_pValid", Kind::minutes, "上班班前打卡有效时间"},
    {"s_nValid", Kind::minutes, "上班班后打卡有效时间"},
    {"s_Early", Kind::minutes, "早到算加班"},
    {"s_Later", Kind::minutes, "迟到不计算"},
    {"x_IsTomorrow", Kind::flag, "下班明天"},
    {"x_end", Kind::time, "下班时间"},
    {"x_Isfree", Kind::flag, "下班免卡"},
    {"x_pValid", Kind::minutes, "下班班前打卡有效时间"},
    {"x_nValid", Kind::minutes, "下班班后打卡有效时间"},
    {"x_Early", Kind::minutes, "早退不计算"},
    {"x_Later", Kind::minutes, "延迟算加班"},
    {"s_float", Kind::flag, "上班浮动"},
    {"x_float", Kind::flag, "下班浮动"},
};

// Null at 3 and 10, the two time fields, which parseValue writes through textField instead; i must
// lie in 0..17.
int* intField(SegmentFields& f, int i) {
    int* fields[18] = {&f.Isot,     &f.s_IsTomorrow, &f.Times,    nullptr,      &f.s_Isfree, &f.s_pValid,
                       &f.s_nValid, &f.s_Early,      &f.s_Later,  &f.x_IsTomorrow, nullptr,  &f.x_Isfree,
                       &f.x_pValid, &f.x_nValid,     &f.x_Early,  &f.x_Later,   &f.s_float,  &f.x_float};
    return fields[i];
}
std::string* textField(SegmentFields& f, int i) { return i == 3 ? &f.s_begin : i == 10 ? &f.x_end : nullptr; }

// A token of the list: a plain word (number or name) or a quoted text.
struct Item {
    std::string text;
    bool quoted = false;
};

// Positions are 1-based: at(3) gives "第3项".
std::string at(size_t n) { return "第" + std::to_string(n) + "项"; }

// Splits at commas outside quotes; a quote inside a quoted text is refused.
bool splitItems(std::string_view s, std::vector<std::string>& out, std::string& error) {
    // Quote characters stay in the item so parseValue can recognise a time, and a comma inside
    // quotes does not split: "0,'08:00',1" gives three items. An odd count of quotes leaves
    // inQuote set, and the error names the item where the text ran out.
    std::string cur;
    bool inQuote = false;
    for (char ch : s) {
        if (ch == '\'') inQuote = !inQuote;
        if (ch == ',' && !inQuote) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur.push_back(ch);
    }
    if (inQuote) {
        error = at(out.size() + 1) + "的引号没有结束";
        return false;
    }
    out.push_back(cur);
    return true;
}

std::string trim(std::string_view s) {
    // Strips spaces, tabs and line ends; an all-blank input gives an empty string.
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

bool parseValue(const FieldSpec& spec, const std::string& raw, size_t pos, SegmentFields& f, int index,
                std::string& error) {
    // pos is the 1-based item position shown in errors; index picks the field, which differs from
    // pos-1 in an assignment list.
    const std::string v = trim(raw);
    const std::string where = at(pos) + "(" + spec.caption + ")";
    if (spec.kind == Kind::time) {
        // 'HH:MM' with hour 0..23 and minute 0..60, as the form allows.
        if (v.size() != 7 || v.front() != '\'' || v.back() != '\'' || v[3] != ':' || !std::isdigit((unsigned char)v[1]) ||
            !std::isdigit((unsigned char)v[2]) || !std::isdigit((unsigned char)v[4]) || !std::isdigit((unsigned char)v[5])) {
            error = where + "应为 '时:分' 格式的时间";
            return false;
        }
        // "'08:30'" gives h 8 and m 30 and is stored as "08:30", without quotes.
        const int h = (v[1] - '0') * 10 + (v[2] - '0'), m = (v[4] - '0') * 10 + (v[5] - '0');
        if (h > 23 || m > 60) {
            error = where + "超出范围(时0-23,分0-60)";
            return false;
        }
        *textField(f, index) = v.substr(1, 5);
        return true;
    }
    // At most five digits keeps stoi within int; signs, inner blanks and decimals are refused.
    if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos) {
        error = where + "应为不带符号的整数";
        return false;
    }
    const int n = std::stoi(v);
    // E.g. a Times of 3000 is refused, since length allows at most 2880 minutes, two days.
    const int hi = spec.kind == Kind::flag ? 1 : spec.kind == Kind::length ? 2880 : 1440;
    const int lo = spec.kind == Kind::length ? 1 : 0;
    if (n < lo || n > hi) {
        error = where + "超出范围(" + std::to_string(lo) + "-" + std::to_string(hi) + ")";
        return false;
    }
    *intField(f, index) = n;
    return true;
}

int clock(const std::string& hhmm, int tomorrow) {
    // Minutes from midnight, plus 24 hours when tomorrow is set: "08:00" gives 480, or 1920 on the
    // next day. A text that is not five characters long counts as 0.
    if (hhmm.size() != 5) return 0;
    return ((hhmm[0] - '0') * 10 + (hhmm[1] - '0') + (tomorrow ? 24 : 0)) * 60 + (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
}

} // namespace

const std::array<const char*, 18> kSegmentFieldNames = {
    "Isot",     "s_IsTomorrow", "Times",    "s_begin",  "s_Isfree", "s_pValid", "s_nValid", "s_Early", "s_Later",
    "x_IsTomorrow", "x_end",    "x_Isfree", "x_pValid", "x_nValid", "x_Early",  "x_Later",  "s_float", "x_float"};

int SegmentFields::start() const { return clock(s_begin, s_IsTomorrow); }
int SegmentFields::end() const { return clock(x_end, x_IsTomorrow); }

std::optional<SegmentFields> parseSegmentValues(std::string_view text, std::string& error) {
    std::vector<std::string> items;
    // All 18 items are required and read in kSpecs order; the first bad item ends parsing with its
    // error.
    if (!splitItems(text, items, error)) return std::nullopt;
    if (items.size() != 18) {
        error = "班段数据应有18项,收到" + std::to_string(items.size()) + "项";
        return std::nullopt;
    }
    SegmentFields f;
    for (size_t i = 0; i < items.size(); ++i)
        if (!parseValue(kSpecs[i], items[i], i + 1, f, static_cast<int>(i), error)) return std::nullopt;
    return f;
}

std::optional<SegmentFields> parseSegmentAssignments(std::string_view text, const SegmentFields& base,
                                                     std::string& error) {
    std::vector<std::string> items;
    if (!splitItems(text, items, error)) return std::nullopt;
    // Fields not named keep their base values; seen refuses a field named twice.
    SegmentFields f = base;
    bool seen[18] = {};
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t eq = items[i].find('=');
        if (eq == std::string::npos) {
            error = at(i + 1) + "应为 字段=值";
            return std::nullopt;
        }
        // Names are matched after trimming, exactly and case-sensitively, against kSpecs.
        const std::string name = trim(std::string_view(items[i]).substr(0, eq));
        int index = -1;
        for (int k = 0; k < 18; ++k)
            if (name == kSpecs[k].name) index = k;
        if (index < 0) {
            error = at(i + 1) + "的字段 \"" + name.substr(0, 30) + "\" 不是班段字段";
            return std::nullopt;
        }
        if (seen[index]) {
            error = at(i + 1) + "的字段 \"" + name + "\" 重复";
            return std::nullopt;
        }
        seen[index] = true;
        if (!parseValue(kSpecs[index], items[i].substr(eq + 1), i + 1, f, index, error)) return std::nullopt;
    }
    return f;
}

bool checkSegment(const SegmentFields& f, std::string& error) {
    // In the header's example start is 480 and end 720, so Times must be 240; an end of 02:00 with
    // x_IsTomorrow set counts as 1560.
    if (f.start() >= f.end()) {
        error = "上班时间不能大于或者等于下班时间";
        return false;
    }
    if (f.Times != f.end() - f.start()) {
        error = "时长 " + std::to_string(f.Times) + " 与上下班时间之差 " + std::to_string(f.end() - f.start()) + " 不符";
        return false;
    }
    return true;
}

} // namespace virud
