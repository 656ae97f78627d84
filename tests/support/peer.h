#pragma once
// A scripted peer on the other end of a socket pair: tests queue the bytes it sends and read
// what our side wrote, with no server involved.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "net/connection.h"
#include "net/packet.h"

namespace testing_support {

struct ScriptedPeer {
    int ours = -1, theirs = -1;
    std::thread writer;

    ScriptedPeer() {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
            ours = sv[0];
            theirs = sv[1];
        }
    }
    ~ScriptedPeer() {
        if (writer.joinable()) writer.join();
        if (theirs >= 0) ::close(theirs);
    }
    // Hands our end to a connection (which then owns it).
    void attach(net::Connection& c) { c.adopt(ours); }

    // Sends the bytes from a thread so large scripts cannot block on a full socket buffer;
    // closeAfter ends the peer's side once written, like a server going away.
    void send(std::string bytes, bool closeAfter = false) {
        if (writer.joinable()) writer.join();
        writer = std::thread([this, b = std::move(bytes), closeAfter] {
            size_t off = 0;
            while (off < b.size()) {
                ssize_t n = ::send(theirs, b.data() + off, b.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
            if (closeAfter) ::shutdown(theirs, SHUT_WR);
        });
    }
    // Reads exactly n bytes our side sent.
    std::string read(size_t n) {
        std::string out(n, '\0');
        size_t off = 0;
        while (off < n) {
            ssize_t r = ::recv(theirs, out.data() + off, n - off, 0);
            if (r <= 0) break;
            off += static_cast<size_t>(r);
        }
        out.resize(off);
        return out;
    }
};

inline std::string packetBytes(const net::NetPacket& p) {
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// A reply packet with the given status and payload bytes, inline or followed by its block.
inline std::string reply(int32_t status, const std::string& payload, bool forceBlock = false) {
    net::NetPacket p;
    p.status = status;
    p.length = static_cast<uint32_t>(payload.size());
    if (payload.size() <= 200 && !forceBlock) {
        std::memcpy(p.payload, payload.data(), payload.size());
        return packetBytes(p);
    }
    return packetBytes(p) + payload;
}

} // namespace testing_support
