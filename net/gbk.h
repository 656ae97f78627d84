#pragma once
// The wire speaks GBK; everything inside the programs is UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace net {

// UTF-8 -> GBK. Characters GBK cannot hold become '?'; malformed UTF-8 bytes too.
std::string toGbk(std::string_view utf8);
// GBK -> UTF-8. Invalid GBK input is an error (nullopt).
std::optional<std::string> fromGbk(std::string_view gbk);
// GBK -> UTF-8 for texts we only show: invalid sequences become '?'.
std::string fromGbkLossy(std::string_view gbk);
// Length of the text once encoded, which is what every field limit counts.
size_t gbkLength(std::string_view utf8);
// Opens the shared conversion descriptors every thread falls back on when it cannot open its
// own; a program calls it at start, while descriptors are plentiful.
void warmUpGbk();
// Reads a NUL-terminated text out of a fixed field (never past its end) and decodes it.
std::string fieldText(const char* field, size_t size);

} // namespace net
