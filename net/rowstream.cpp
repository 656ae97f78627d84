/*
 * Reads and builds the row streams that packets carry: NUL-terminated GBK strings ended by an
 * empty string. SplitStrings and AppendRows read them through Cursor, handing rows to a RowSink.
 * RowWriter builds them, refusing any row that would pass its limit, and take closes the stream
 * with the final NUL.
 */
#include "net/rowstream.h"

#include <cstring>

#include "net/gbk.h"

namespace net {

// Parses like atoi: leading whitespace, an optional sign, then digits up to the first non-digit.
// No digits gives 0.
int32_t ParseRowId(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\v' || t[i] == '\f')) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        // Capping at 2^31 lets "-2147483648" come out exact, while larger positive values clamp to
        // INT32_MAX below; "99999999999" gives 2147483647.
        if (v > 0x80000000LL) v = 0x80000000LL; // saturate instead of overflowing
    }
    v = neg ? -v : v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

namespace {
// Walks the strings of a stream; returns false at the terminating empty string or the end.
struct Cursor {
    const char* p;
    const char* end;
    bool next(std::string_view& out) {
        if (p >= end) return false;
        const void* nul = std::memchr(p, 0, end - p);
        if (!nul) { // unterminated tail: not a whole string
            p = end;
            return false;
        }
        out = std::string_view(p, static_cast<const char*>(nul) - p);
        p = static_cast<const char*>(nul) + 1;
        return true;
    }
};
} // namespace

std::vector<std::string> SplitStrings(std::span<const char> payload) {
    std::vector<std::string> out;
    Cursor cur{payload.data(), payload.data() + payload.size()};
    std::string_view s;
    while (cur.next(s) && !s.empty()) out.push_back(fromGbkLossy(s));
    return out;
}

bool AppendRows(std::span<const char> payload, RowSink& sink, bool withIds) {
    // A null payload is the only case that returns false.
    if (!payload.data()) return false;
    int cols = sink.columnCount();
    // A sink reporting no columns still takes one text per row.
    if (cols < 1) cols = 1;
    Cursor cur{payload.data(), payload.data() + payload.size()};
    for (;;) {
        std::string_view first;
        // An empty first string is the stream's end marker.
        if (!cur.next(first) || first.empty()) break;
        int32_t id = 0;
        std::vector<std::string> texts;
        texts.reserve(cols);
        if (withIds) {
            // With ids, the first string is the row id, not a column, so cols more texts follow
            // it.
            id = ParseRowId(first);
        } else {
            texts.push_back(fromGbkLossy(first));
        }
        bool whole = true;
        while (static_cast<int>(texts.size()) < cols) {
            std::string_view s;
            if (!cur.next(s)) {
                whole = false;
                break;
            }
            texts.push_back(fromGbkLossy(s));
        }
        // A row cut short by the end of the payload is dropped and reading stops, yet the call
        // still returns true.
        if (!whole) break;
        sink.appendRow(id, std::move(texts));
    }
    return true;
}

bool AppendRows(const char* payload, size_t size, RowSink& sink, bool withIds) {
    return AppendRows(std::span<const char>(payload, size), sink, withIds);
}

bool RowWriter::addRow(const std::vector<std::string>& texts, const int32_t* id) {
    std::string row;
    if (id) {
        row += std::to_string(*id);
        row.push_back('\0');
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string g = toGbk(texts[i]);
        // A row without id that starts with an empty string would read as the end of the
        // stream; a lone blank keeps it a row.
        if (g.empty() && i == 0 && !id) g.push_back(' ');
        row += g;
        row.push_back('\0');
    }
    // The +1 reserves room for the NUL that take appends, so a taken stream never exceeds limit_.
    if (buf_.size() + row.size() + 1 > limit_) return false;
    buf_ += row;
    ++rows_;
    return true;
}

std::string RowWriter::take() {
    std::string out = std::move(buf_);
    out.push_back('\0');
    buf_.clear();
    rows_ = 0;
    return out;
}

} // namespace net
