/*
 * Routes live in an ordered map keyed by class in the high 16 bits and op in the low 16, so
 * iteration runs by class, then op. on must come before trailer, markUserQuery and markGroupCommit
 * for the same key, because those only change an existing route and do nothing otherwise.
 */
#include "server/dispatch.h"

namespace virud {

void Dispatch::on(uint16_t cls, uint16_t op, Handler fn, Needs needs, Framing framing) {
    Route r;
    r.fn = std::move(fn);
    r.needs = needs;
    r.framing = framing;
    // Registering the same pair again replaces the earlier route, with its trailer and flags
    // reset.
    routes_[(uint32_t(cls) << 16) | op] = std::move(r);
}

void Dispatch::trailer(uint16_t cls, uint16_t op, size_t bytes) {
    auto it = routes_.find((uint32_t(cls) << 16) | op);
    if (it != routes_.end()) it->second.trailer = bytes;
}

void Dispatch::trailer(uint16_t cls, uint16_t op, std::function<size_t(const net::NetPacket&)> bytesOf) {
    auto it = routes_.find((uint32_t(cls) << 16) | op);
    if (it != routes_.end()) it->second.trailerOf = std::move(bytesOf);
}

void Dispatch::markUserQuery(uint16_t cls, uint16_t op) {
    auto it = routes_.find((uint32_t(cls) << 16) | op);
    if (it != routes_.end()) it->second.userQuery = true;
}

void Dispatch::markGroupCommit(uint16_t cls, uint16_t op) {
    auto it = routes_.find((uint32_t(cls) << 16) | op);
    if (it != routes_.end()) it->second.groupCommit = true;
}

// A fixed list, independent of what is registered; for class 0x24, every op from 0x0B through 0x12
// counts.
bool Dispatch::payloadIsText(uint16_t cls, uint16_t op) {
    switch (cls) {
    case 0x0E: return op == 0x05;
    case 0x20: return op == 0x07;
    case 0x23: return op == 0x04;
    case 0x24: return op >= 0x0B && op <= 0x12;
    case 0x25: return op == 0x06;
    default: return false;
    }
}

// The pointer stays valid across later registrations, since map insertions do not move existing
// elements.
const Route* Dispatch::find(uint16_t cls, uint16_t op) const {
    auto it = routes_.find((uint32_t(cls) << 16) | op);
    return it == routes_.end() ? nullptr : &it->second;
}

std::vector<std::pair<uint16_t, uint16_t>> Dispatch::keys() const {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    out.reserve(routes_.size());
    for (const auto& [key, route] : routes_) out.emplace_back(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
    return out;
}

// Built on first use, so Registrar objects in any file can register during static initialization.
Dispatch& Dispatch::global() {
    static Dispatch d;
    return d;
}

} // namespace virud
