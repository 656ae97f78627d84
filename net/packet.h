#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace net {

inline constexpr size_t kPacketSize = 260;
inline constexpr size_t kInlinePayload = 200;
inline constexpr size_t kMaxBlock = 102400;

// The one message unit, identical in both directions. Both ends are little-endian x86/ARM
// hosts, so the struct is sent as it lies in memory; the asserts pin the layout.
struct NetPacket {
    uint16_t requestClass = 0;
    uint16_t operation = 0;
    uint16_t selector = 0;
    uint8_t pad0[2] = {};
    int32_t status = 0;
    uint32_t length = 0;
    uint8_t pad1[4] = {};
    char text1[20] = {};
    char text2[20] = {};
    char payload[200] = {};

    NetPacket() = default;
    NetPacket(uint16_t cls, uint16_t op) : requestClass(cls), operation(op) {}

    void clear() { *this = NetPacket(); }

    // Setters take UTF-8 and store GBK. They return false (and leave the field empty) when the
    // encoded text plus its NUL does not fit: callers check limits before they write.
    bool setText1(std::string_view utf8);
    bool setText2(std::string_view utf8);
    bool setPayloadText(std::string_view utf8); // also sets length = bytes + 1
    // Raw bytes into the payload field; length is left to the caller.
    bool setPayloadBytes(const void* data, size_t n);

    std::string text1Str() const;
    std::string text2Str() const;
    std::string payloadStr() const; // up to the first NUL within the 200-byte field
};

static_assert(sizeof(NetPacket) == kPacketSize, "NetPacket must be 260 bytes");
static_assert(offsetof(NetPacket, requestClass) == 0);
static_assert(offsetof(NetPacket, operation) == 2);
static_assert(offsetof(NetPacket, selector) == 4);
static_assert(offsetof(NetPacket, status) == 8);
static_assert(offsetof(NetPacket, length) == 12);
static_assert(offsetof(NetPacket, text1) == 20);
static_assert(offsetof(NetPacket, text2) == 40);
static_assert(offsetof(NetPacket, payload) == 60);

// Copies an already-encoded text into a fixed field with its NUL; false when it does not fit.
bool putField(char* field, size_t size, std::string_view gbk);

} // namespace net
