// Reply chains as a hostile or broken server might send them, read the way the client reads a
// list: every payload appended to a row sink. The first byte picks the reading mode.
#include <cstdint>

#include "fuzz/far_end.h"
#include "net/exchange.h"
#include "net/rowstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const auto chainMode = (mode & 1) ? net::ChainMode::AlwaysBlock : net::ChainMode::Normal;
    const bool withIds = mode & 2;
    const bool summary = mode & 4;
    net::RowVector rows(1 + ((mode >> 3) & 7));

    fuzzing::FarEnd peer(data + 1, size - 1);
    {
        size_t messages = 0;
        net::Connection conn([&](int, const std::string& t) { messages += t.size(); });
        conn.adopt(peer.near());
        unsigned long touched = 0;
        auto handler = [&](std::span<const char> payload) {
            // Reading every byte lets the sanitizer see a span that reaches past its buffer.
            for (char ch : payload) touched += static_cast<unsigned char>(ch);
            net::AppendRows(payload, rows, withIds);
        };
        for (int round = 0; round < 64 && conn.isOpen(); ++round) {
            net::NetPacket p(0x10, 0x02);
            if (net::ReceiveChain("fuzz ", conn, p, handler, chainMode) == 0) break;
            if (summary) {
                net::QuerySummary s;
                if (!net::ReadQuerySummary(conn, s, "fuzz ")) break;
            }
        }
        for (const auto& r : rows.rows)
            if (static_cast<int>(r.second.size()) != rows.columns) __builtin_trap();
        (void)touched;
    }
    return 0;
}
