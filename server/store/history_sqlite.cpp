/*
 * Implements virud_history_fields for SQLite connections. registerHistoryFields adds it as a
 * function that takes any number of arguments. historyFields walks the names argument with
 * nextName, in step with the value arguments. It skips unchanged columns with sameValue and unset
 * ones with a NULL test, then writes each kept pair as JSON with appendValue for the trigger to
 * store.
 */
#include "server/store/history_sqlite.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "server/store/history.h"

namespace store {
namespace {

// The same marks that history.cpp hands PostgreSQL, here already quoted as JSON strings.
constexpr std::string_view kSecretValue = "\"******\"";
constexpr std::string_view kBinaryValue = "\"<二进制数据>\"";

void appendValue(std::string& out, sqlite3_value* v, char flag) {
    const int type = sqlite3_value_type(v);
    // NULL is tested before the flag, so an empty secret column shows null, not the mark.
    if (type == SQLITE_NULL) return void(out += "null");
    if (flag == '*') return void(out += kSecretValue);
    // A blob in a column not declared binary is still no text: JSON cannot hold it.
    if (flag == '#' || type == SQLITE_BLOB) return void(out += kBinaryValue);
    if (type == SQLITE_INTEGER) {
        char buf[24];
        // Twenty-four bytes hold any int64 in decimal.
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v));
        return void(out.append(buf, r.ptr));
    }
    if (type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        // SQLite's own text of a real (5000.0, 0.1) is what readers of the history expect.
        if (!std::isfinite(d)) return void(out += d > 0 ? "9.0e+999" : "-9.0e+999");
        // Whole amounts, the usual case, spare the general formatting.
        if (std::abs(d) < 1e15 && d == std::trunc(d)) {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
            out.append(buf, r.ptr);
            return void(out += ".0");
        }
        char buf[40];
        // Fifteen significant digits, so 0.1 comes out as 0.1 and not as its longer binary
        // expansion.
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", d);
        return void(out += buf);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // Text is taken by its byte count, and a null text pointer counts as empty.
    appendJsonText(out, std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(v))));
}

// What `a IS NOT b` says of two values of one column, bytes compared as they are: a change of
// letter case is a change even in a column that sorts without case.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    // NULL equals only NULL.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        // An integer against a float compares as doubles, so 5 and 5.0 count as unchanged.
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    // Text against blob is always a change.
    if (ta != tb) return false;
    const void* pa = ta == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const int la = sqlite3_value_bytes(a);
    const void* pb = tb == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    const int lb = sqlite3_value_bytes(b);
    return la == lb && (la == 0 || std::memcmp(pa, pb, static_cast<size_t>(la)) == 0);
}

// The next column of a names argument: its flag and its JSON key, from *p on.
bool nextName(const char*& p, const char* end, char& flag, std::string_view& key) {
    // The shortest entry is a flag followed by an empty key, three bytes in all, and the key's
    // opening quote must follow the flag directly.
    if (end - p < 3 || p[1] != '"') return false;
    flag = *p;
    const char* from = p + 1;
    const char* q = from + 1;
    while (q < end && *q != '"') q += *q == '\\' ? 2 : 1;
    if (q >= end) return false;
    // The key keeps both of its quotes: from ="id" the key is "id" with its quotes.
    key = std::string_view(from, static_cast<size_t>(q + 1 - from));
    p = q + 1;
    return true;
}

void historyFields(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) return sqlite3_result_error(ctx, "virud_history_fields: kind and names expected", -1);
    const auto* kind = sqlite3_value_text(argv[0]);
    const int kindBytes = sqlite3_value_bytes(argv[0]);
    // Only the first letter of the kind is read; anything that starts with neither 'c' nor 'd'
    // counts as an add.
    const bool change = kind && kind[0] == 'c', del = kind && kind[0] == 'd';
    const bool part = kindBytes > 0 && kind[kindBytes - 1] == '+';
    const int step = change ? 2 : 1;
    const auto* names = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const char* p = names;
    const char* end = names ? names + sqlite3_value_bytes(argv[1]) : nullptr;
    std::string out;
    out.reserve(512);
    if (!part) out += '{';
    for (int i = 2; i < argc; i += step) {
        char flag = '=';
        std::string_view key;
        // Fails when names run out before the values, or when a change leaves one value without
        // its pair.
        if (i + step > argc || !names || !nextName(p, end, flag, key))
            return sqlite3_result_error(ctx, "virud_history_fields: names and values do not pair", -1);
        sqlite3_value* before = change || del ? argv[i] : nullptr;
        sqlite3_value* after = change ? argv[i + 1] : del ? nullptr : argv[i];
        // A change skips equal values; an add or delete skips a column whose only value is NULL.
        if (change ? sameValue(before, after) : sqlite3_value_type(before ? before : after) == SQLITE_NULL) continue;
        // A part prefixes every piece with a comma, which the SQL joining the parts strips once.
        if (part || out.size() > 1) out += ',';
        out += key;
        out += ":[";
        if (before) appendValue(out, before, flag);
        else out += "null";
        out += ',';
        if (after) appendValue(out, after, flag);
        else out += "null";
        out += ']';
    }
    if (!part) {
        // An empty change gives NULL, an empty add or delete gives {}, and an empty part gives ''.
        if (change && out.size() == 1) return sqlite3_result_null(ctx);
        out += '}';
    }
    // SQLITE_TRANSIENT makes SQLite copy the text before out goes away.
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerHistoryFields(sqlite3* db) {
    // -1 accepts any number of arguments.
    sqlite3_create_function_v2(db, "virud_history_fields", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &historyFields, nullptr, nullptr, nullptr);
}

} // namespace store
