#include "client/core/photo.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "net/exchange.h"

namespace core {

bool CheckPhotoSize(uint64_t bytes, std::string& message) {
    if (bytes <= kPhotoLimit) return true;
    char buf[64];
    std::snprintf(buf, sizeof buf, "照片限制%dk", static_cast<int>(kPhotoLimit / 1024));
    message = buf;
    return false;
}

bool UploadPhoto(net::Connection& c, const std::string& path, int employeeId) {
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    net::NetPacket p(0x05, 0x04);
    p.selector = 1;
    p.setPayloadText(std::to_string(employeeId) + ".photo");
    if (!net::RoundTrip(c, p)) return false;
    if (p.status == -1) {
        c.report(net::MsgError, "图片保存失败" + p.payloadStr());
        return false;
    }
    // Each chunk goes behind the header the server just sent, so it can tell the chunks apart
    // from a new request.
    size_t off = 0;
    while (off < data.size()) {
        size_t n = std::min(kPhotoChunk, data.size() - off);
        p.status = off + n == data.size() ? 1 : 0;
        p.length = static_cast<uint32_t>(n);
        if (!net::SendPacket(c, p) || !net::SendAll(c, data.data() + off, static_cast<long>(n))) return false;
        off += n;
    }
    return true;
}

int ReceivePhoto(net::Connection& c, uint32_t totalSize, std::vector<char>& bytes) {
    bytes.clear();
    if (totalSize == 0) return 2;
    // Grown as chunks arrive rather than trusting the announced size with one allocation.
    bytes.reserve(std::min<uint32_t>(totalSize, 1u << 20));
    bool overrun = false;
    net::NetPacket p;
    for (;;) {
        if (!net::RecvPacket(c, p)) return 0;
        if (p.status == -1) return 0;
        if (p.length == 0) return 2;
        if (p.length > net::kMaxBlock) {
            c.markLost();
            return 0;
        }
        if (overrun || bytes.size() + p.length > totalSize) {
            // More than announced: read the chunk to stay in step with the peer, keep nothing.
            overrun = true;
            if (!net::RecvAll(c, c.blockBuffer(), p.length)) return 0;
        } else {
            size_t at = bytes.size();
            bytes.resize(at + p.length);
            if (!net::RecvAll(c, bytes.data() + at, p.length)) return 0;
        }
        if (p.status == 1) break;
    }
    if (overrun || bytes.size() != totalSize) {
        bytes.clear();
        return 0;
    }
    return 1;
}

int DownloadPhoto(net::Connection& c, const std::string& photoName, std::vector<char>& bytes) {
    net::NetPacket p(0x27, 0x04);
    if (!p.setPayloadText(photoName)) return 0;
    if (!net::RoundTrip(c, p)) return 0;
    if (p.status == -1) return 0; // its length would be the error text's, not a photo size
    return ReceivePhoto(c, p.length, bytes);
}

} // namespace core
