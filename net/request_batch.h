#pragma once
// Several requests framed into one buffer, so they go out in one write and their replies can be
// read afterwards in the same order.
#include <string>
#include <string_view>

#include "net/connection.h"
#include "net/packet.h"

namespace net {

// Frames a request exactly as SendWithBytes sends it (inline up to 200 bytes, a follow-up block
// above), appended to out; false (reported through c) when the bytes are too long to travel.
bool AppendWithBytes(NetPacket& p, Connection& c, std::string_view wireText, std::string& out);
// The same for a UTF-8 text, sent as GBK with its NUL.
bool AppendWithText(NetPacket& p, Connection& c, std::string_view utf8Text, std::string& out);

} // namespace net
