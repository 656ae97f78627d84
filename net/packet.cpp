/*
 * Fills and reads a packet's fixed text fields. Setters encode UTF-8 to GBK and copy it in with
 * putField; getters decode up to the first NUL through fieldText.
 */
#include "net/packet.h"

#include "net/gbk.h"

namespace net {

bool putField(char* field, size_t size, std::string_view gbk) {
    std::memset(field, 0, size);
    // Zeroing first means a refused text leaves the field empty. A 19-byte text fits a 20-byte
    // field with its NUL; a 20-byte text does not.
    if (gbk.size() + 1 > size) return false;
    std::memcpy(field, gbk.data(), gbk.size());
    return true;
}

bool NetPacket::setText1(std::string_view utf8) { return putField(text1, sizeof text1, toGbk(utf8)); }
bool NetPacket::setText2(std::string_view utf8) { return putField(text2, sizeof text2, toGbk(utf8)); }

bool NetPacket::setPayloadText(std::string_view utf8) {
    std::string g = toGbk(utf8);
    if (!putField(payload, sizeof payload, g)) {
        length = 0;
        return false;
    }
    // length counts the trailing NUL, so a 5-byte GBK text gives 6.
    length = static_cast<uint32_t>(g.size() + 1);
    return true;
}

bool NetPacket::setPayloadBytes(const void* data, size_t n) {
    std::memset(payload, 0, sizeof payload);
    if (n > sizeof payload) return false;
    if (n) std::memcpy(payload, data, n);
    return true;
}

std::string NetPacket::text1Str() const { return fieldText(text1, sizeof text1); }
std::string NetPacket::text2Str() const { return fieldText(text2, sizeof text2); }
std::string NetPacket::payloadStr() const { return fieldText(payload, sizeof payload); }

} // namespace net
