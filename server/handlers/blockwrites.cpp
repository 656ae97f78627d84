/*
 * Routes batch writes (class 0x30, ops 1 and 3) and record fetches (class 0x31) to per-view-type
 * handlers kept in one static map, which registerBlockRecord fills. A batch write first reads the
 * fixed record whose size blockSizeOf gives, and only then looks up the handler. A type that is
 * unregistered or has no write function therefore still has its bytes consumed before it gets an
 * error. splitIdList and parseIdItem parse the comma-separated id lists the client sends.
 */
#include "server/handlers/blockwrites.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "server/session.h"

namespace virud {
namespace {

// A function-local static exists before its first use, so registrations made by other files during
// static initialisation always find the map.
std::map<int, BlockRecordType>& types() {
    static std::map<int, BlockRecordType> t;
    return t;
}

// Record sizes of every view type that writes a block, registered or not: the stream must stay
// in step even for a type whose area is not built, so its record is read and then refused.
size_t knownSize(int viewType) {
    switch (viewType) {
    case 83: return 312;
    case 82: return 416;
    case 11: return 648;
    case 9: return 132;
    case 31: case 32: case 33: case 36: return 328;
    case 73: return 336;
    case 71: return 360;
    case 70: return 312;
    default: return 0; // move-in (77, 0xFFFF) sends no record
    }
}

void batchWrite(Ctx& c) {
    BlockWrite w;
    w.viewType = c.req.selector;
    // Operation 0x03 becomes mode 3 (modify); any other routed operation becomes mode 1 (add).
    w.mode = c.req.operation == 0x03 ? 3 : 1;
    w.text = c.text;
    // An empty block means the view type sends no record, so nothing is read.
    w.block.resize(blockSizeOf(w.viewType));
    if (!w.block.empty() && !c.readRaw(w.block.data(), w.block.size())) return;
    auto it = types().find(w.viewType);
    if (it == types().end() || !it->second.write) {
        c.error("不支持的记录类型 " + std::to_string(w.viewType));
        return;
    }
    it->second.write(c, w);
}

void fetchRecord(Ctx& c) {
    c.setBlockReply();
    auto it = types().find(c.req.selector);
    if (it == types().end() || !it->second.fetch) {
        c.error("不支持的记录类型 " + std::to_string(c.req.selector));
        return;
    }
    it->second.fetch(c, c.req.status);
}

void registerBlockWrites(Dispatch& d) {
    d.on(0x30, 0x01, batchWrite);
    d.on(0x30, 0x03, batchWrite);
    // The same size function feeds both ops, so the bytes taken off the stream always equal the
    // buffer batchWrite resizes to.
    auto size = [](const net::NetPacket& p) { return blockSizeOf(p.selector); };
    d.trailer(0x30, 0x01, size);
    d.trailer(0x30, 0x03, size);
    d.on(0x31, 0x00, fetchRecord);
}

Registrar reg(registerBlockWrites);

} // namespace

void registerBlockRecord(int viewType, BlockRecordType t) { types()[viewType] = std::move(t); }

size_t blockSizeOf(int viewType) { return knownSize(viewType); }

// Every comma starts a new item: "1,,2" gives "1", "", "2", and "a," gives "a", "". Empty text
// gives no items at all.
std::vector<std::string> splitIdList(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t b = 0;
    for (;;) {
        size_t e = text.find(',', b);
        std::string item = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
        size_t s = item.find_first_not_of(" \t\r\n"), t = item.find_last_not_of(" \t\r\n");
        out.push_back(s == std::string::npos ? std::string() : item.substr(s, t - s + 1));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

// Accepts 1 to 10 ASCII digits only, so "-1", "12a" and eleven-digit text give nothing. Ten digits
// always fit in int64, and leading zeros pass: "007" gives 7.
std::optional<int64_t> parseIdItem(const std::string& s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    return std::strtoll(s.c_str(), nullptr, 10);
}

} // namespace virud
