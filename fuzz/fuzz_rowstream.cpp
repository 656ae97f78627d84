// RowStream payloads: rows read into a sink with a varying column count must come out whole,
// and writing them back with the server's writer must read as the same rows.
#include <cstdint>
#include <limits>

#include "net/rowstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Signed, so a sink that claims no or negative columns is tried too.
    const int columns = static_cast<int8_t>(data[0]) % 17;
    const bool withIds = data[1] & 1;
    std::span<const char> payload(reinterpret_cast<const char*>(data + 2), size - 2);

    net::RowVector first(columns);
    if (!net::AppendRows(payload, first, withIds)) return 0;
    const size_t width = columns < 1 ? 1 : static_cast<size_t>(columns);
    for (const auto& r : first.rows)
        if (r.second.size() != width) __builtin_trap();

    net::RowWriter writer(std::numeric_limits<size_t>::max());
    for (const auto& [id, texts] : first.rows) {
        if (!(withIds ? writer.addRow(id, texts) : writer.addRow(texts))) __builtin_trap();
    }
    const std::string again = writer.take();
    net::RowVector second(columns);
    net::AppendRows(again, second, withIds);
    if (second.rows != first.rows) __builtin_trap();

    auto strings = net::SplitStrings(payload);
    (void)strings;
    return 0;
}
