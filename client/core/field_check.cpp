/*
 * Checks and converts text typed into form fields before it goes into the server's GBK records.
 * Fields are trimmed of blanks and then checked for being filled, for their GBK byte length
 * against a limit, and for characters GBK cannot represent. Each refusal is sent as a tip to the
 * optional message sink, and the call returns false. Small parsers handle sort numbers, separated
 * lists and date-time texts written with several separators.
 */
#include "client/core/field_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/gbk.h"
#include "net/rowstream.h"

namespace core {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
void tip(const net::MessageSink& sink, const std::string& text) {
    // A missing sink makes the checks silent; they still return false.
    if (sink) sink(net::MsgTip, text);
}
int atoiOf(std::string_view s) { return net::ParseRowId(s); }
} // namespace

std::string FirstUnsendableCharacter(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Takes the UTF-8 sequence length from its lead byte. A stray continuation byte is taken
        // alone, and n is cut short at the end of the text.
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        n = std::min(n, s.size() - i);
        if (c >= 0x80) {
            const std::string_view ch = s.substr(i, n);
            // ASCII is never tested. A character whose conversion comes back as a lone "?" is the
            // one reported.
            if (net::toGbk(ch) == "?") return std::string(ch);
        }
        i += n;
    }
    return {};
}

std::string UnsendableMessage(const std::string& label, std::string_view utf8) {
    const std::string ch = FirstUnsendableCharacter(utf8);
    if (ch.empty()) return {};
    return label + " 中的字符 \"" + ch + "\" 无法保存(系统字符集不支持), 请改用其他写法";
}

bool ReadDictSortNumber(std::string_view text, int& out, const net::MessageSink& sink) {
    const std::string t = Trim(text);
    // An empty field is accepted as sort number 0.
    if (t.empty()) {
        out = 0;
        return true;
    }
    long v = 0;
    // Digits only, so no sign is accepted. At most nine digits keep stol from overflowing before
    // the 65535 bound is checked.
    bool ok = t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
    if (ok) v = std::stol(t);
    if (!ok || v > 65535) {
        tip(sink, "排序号须是 0 到 65535 之间的整数");
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

bool RequireField(std::string_view text, const std::string& label, const net::MessageSink& sink) {
    if (!Trim(text).empty()) return true;
    tip(sink, label + ":必填项");
    return false;
}

bool CopyFieldText(int limit, std::string_view text, std::string& dest, const std::string& label,
                   const net::MessageSink& sink) {
    std::string t = Trim(text);
    // The limit counts a terminating zero. With limit 20, a text of 19 GBK bytes fits and one of
    // 20 is refused.
    if (static_cast<long>(net::gbkLength(t)) + 1 > limit) {
        tip(sink, "字符超长: " + label);
        return false;
    }
    if (auto why = UnsendableMessage(label, t); !why.empty()) {
        tip(sink, why);
        return false;
    }
    dest = t;
    return true;
}

bool CheckFieldText(const std::string& label, int limit, std::string_view text, const net::MessageSink& sink) {
    std::string t = Trim(text);
    if (t.empty()) {
        tip(sink, label + " 必填项");
        return false;
    }
    int len = static_cast<int>(net::gbkLength(t));
    // Unlike CopyFieldText, no terminator is counted here, and a limit of 0 or less turns the
    // length check off. The message gives limit / 2 as the Chinese-character limit, at two GBK
    // bytes each.
    if (limit > 0 && len > limit) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d 或者 中文字符:%d 当前长度:%d", limit, limit / 2, len);
        tip(sink, label + " 内容超长 最大长度英文字符:" + buf);
        return false;
    }
    if (auto why = UnsendableMessage(label, t); !why.empty()) {
        tip(sink, why);
        return false;
    }
    return true;
}

bool ReadIntField(int& out, std::string_view text, const std::string& label, const net::MessageSink& sink) {
    // Nine bytes at most, so a digit string cannot exceed int.
    if (!CheckFieldText(label, 9, text, sink)) return false;
    out = atoiOf(Trim(text));
    return true;
}

bool ReadShortField(std::string_view text, char (&dest)[20], const std::string& label, const net::MessageSink& sink) {
    // Nineteen GBK bytes plus the zero that the memset leaves fill the 20-byte buffer.
    if (!CheckFieldText(label, 19, text, sink)) return false;
    std::string g = net::toGbk(Trim(text));
    std::memset(dest, 0, sizeof dest);
    std::memcpy(dest, g.data(), std::min<size_t>(g.size(), 19));
    return true;
}

int CountItems(std::string_view text, char sep) {
    // Otherwise the count is separators + 1, so empty items count too: "a,,b" gives 3.
    if (text.empty()) return 0;
    int n = 1;
    for (char c : text)
        if (c == sep) ++n;
    return n;
}

void TakeFirstItem(std::string& text, std::string& item, bool remove) {
    // Always splits at a comma, whatever separator CountItems was given. Without a comma, the
    // whole text is the item.
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        item = text;
        if (remove) text.clear();
        return;
    }
    item = text.substr(0, comma);
    if (remove) text.erase(0, comma + 1);
}

int64_t ParseDateTime(const char* text) {
    if (!text) return 0;
    std::string_view t(text);
    // Texts shorter than 8 or longer than 23 characters give 0.
    if (t.size() < 8 || t.size() > 23) return 0;
    char sep = 0;
    std::string_view head = t.substr(0, 8);
    // The first of '-', '/' and '.' found in the first eight characters separates the parts. For
    // example, "2024/3/5" uses '/'.
    for (char cand : {'-', '/', '.'})
        if (head.find(cand) != std::string_view::npos) {
            sep = cand;
            break;
        }
    int year;
    std::string_view rest;
    if (sep) {
        size_t p = t.find(sep);
        year = atoiOf(t.substr(0, p));
        rest = t.substr(p + 1);
    } else {
        // Without a separator the text is read as "YYYYMMDD": "20240315" gives year 2024, month 03
        // and day "15".
        year = atoiOf(t.substr(0, 4));
        rest = t.substr(4);
        sep = '.';
    }
    int month;
    size_t p = rest.find(sep);
    if (p != std::string_view::npos) {
        month = atoiOf(rest.substr(0, p));
        rest = rest.substr(p + 1);
    } else {
        month = atoiOf(rest.substr(0, 2));
        rest = rest.substr(std::min<size_t>(2, rest.size()));
    }
    if (month < 1 || month > 12) return 0;

    int day, hour = 0, minute = 0, second = 0;
    size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) {
        day = atoiOf(rest);
    } else {
        day = atoiOf(rest.substr(0, blank));
        std::string_view time = rest.substr(blank + 1);
        size_t c1 = time.find(':');
        if (c1 != std::string_view::npos) {
            size_t c2 = time.find(':', c1 + 1);
            // A time needs two colons: "8:30" gives 0, while "8:30:00" gives 8, 30 and 0. A time
            // with no colon leaves all three at 0.
            if (c2 == std::string_view::npos) return 0;
            hour = atoiOf(time.substr(0, c1));
            minute = atoiOf(time.substr(c1 + 1, c2 - c1 - 1));
            std::string_view sec = time.substr(c2 + 1);
            second = atoiOf(sec.substr(0, sec.find(':')));
        }
    }
    // An impossible day is refused with or without a time: mktime would move it into the next
    // month without a word.
    int len = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        len = 30;
    else if (month == 2)
        len = ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    // For example, "2023-02-29" is refused because 2023 is not a leap year, so February has 28
    // days.
    if (day > len) return 0;
    if (year < 1900 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide daylight saving itself. The result is local time in seconds, and mktime's
    // -1 becomes 0.
    tm.tm_isdst = -1;
    std::time_t v = std::mktime(&tm);
    return v == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(v);
}

} // namespace core
