#pragma once
// Reading texts out of fixed record fields when the bytes come from a peer: a field without its
// NUL or with bytes that are not GBK is an error to report, not something to cut or guess at.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "net/gbk.h"

namespace net {

enum class FieldError { none, tooLong, badEncoding };

// The field's text decoded to UTF-8, or the reason it cannot be read.
inline FieldError readField(const char* field, size_t size, std::string& out) {
    const void* nul = std::memchr(field, 0, size);
    if (!nul) return FieldError::tooLong;
    auto t = fromGbk(std::string_view(field, static_cast<const char*>(nul) - field));
    if (!t) return FieldError::badEncoding;
    out = std::move(*t);
    return FieldError::none;
}
template <size_t N> FieldError readField(const char (&field)[N], std::string& out) { return readField(field, N, out); }

} // namespace net
