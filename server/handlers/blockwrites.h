#pragma once
// The batch write (class 0x30, ops 1 and 3) and the record fetch (class 0x31) carry one fixed
// record whose layout depends on the view type. One route serves every type; each area
// registers the types it owns here, so several areas never fight over the same (class, op).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace virud {

class Ctx;

struct BlockWrite {
    int viewType = 0;
    int mode = 1;           // 1 add, 3 modify
    std::string text;       // the request text as sent (UTF-8)
    std::string block;      // the record, exactly the type's size
};

struct BlockRecordType {
    // Answers one reply per id itself: the saved record id, -1 to stop the client, or below -1
    // with the reason for that id. The session has already read the record.
    std::function<void(Ctx&, const BlockWrite&)> write;
    // Answers one packet and, unless it is an error, the record (class 0x31, status = record id).
    std::function<void(Ctx&, int32_t id)> fetch;
};

void registerBlockRecord(int viewType, BlockRecordType t);

// Bytes of the record that follows a batch write of the view type (0 for none or unknown).
size_t blockSizeOf(int viewType);

// An id list as the client counts it: every "," starts another item, empty or not; items are
// trimmed.
std::vector<std::string> splitIdList(const std::string& text);
// A decimal id of at most ten digits, or nothing.
std::optional<int64_t> parseIdItem(const std::string& s);

} // namespace virud
