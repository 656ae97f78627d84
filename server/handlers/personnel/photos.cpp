// Photo upload and download. The upload's chunks are not requests: each is led by a copy of the
// packet we answered with, so they are told apart from the next request by that packet's mark.
#include "server/handlers/personnel/photos.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "net/records/fields.h"
#include "server/handlers/admin/department_scope.h"
#include "server/server.h"
#include "server/session.h"

namespace virud {
namespace {

constexpr char kChunkMark[] = "PHOTO-CHUNK";

// "123.photo" (or a bare "123") names the photo of employee 123; nothing else names a photo.
std::optional<int64_t> photoOwner(const net::NetPacket& req) {
    std::string name;
    if (net::readField(req.payload, name) != net::FieldError::none) return std::nullopt;
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".photo") == 0) name.resize(name.size() - 6);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(name);
}

// Looks at the next packet without taking it off the stream, so a packet that is not ours is
// left for the session to dispatch. A peer that closes or stalls with part of a packet sent
// ends here: peeking again would return the same partial bytes for ever.
bool peekPacket(net::Connection& conn, net::NetPacket& p, const ServerConfig& cfg) {
    const int fd = conn.fd();
    using namespace std::chrono;
    // Nothing yet may be an idle client (an empty photo sends no chunk); part of a packet is a
    // peer in the middle of sending, which gets the I/O timeout.
    auto start = steady_clock::now();
    auto idleEnd = start + seconds(cfg.idleTimeoutSec);
    std::optional<steady_clock::time_point> partialEnd;
    for (;;) {
        long n = conn.peek(&p, sizeof p);
        if (n == static_cast<long>(sizeof p)) return true;
        if (n < 0) return false;
        auto now = steady_clock::now();
        if (n > 0 && !partialEnd) partialEnd = now + seconds(cfg.ioTimeoutSec);
        auto end = partialEnd ? *partialEnd : idleEnd;
        if (now >= end) return false;
        // Wakes when more bytes come, or when the peer hangs up behind what it sent.
        pollfd pf{fd, POLLIN | POLLRDHUP, 0};
        auto slice = std::min<long long>(duration_cast<milliseconds>(end - now).count() + 1, 1000);
        int r = ::poll(&pf, 1, static_cast<int>(slice));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (pf.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
            // Whatever is buffered now is all there will be.
            return conn.peek(&p, sizeof p) == static_cast<long>(sizeof p);
        }
    }
}

bool isChunkHeader(const net::NetPacket& p) {
    return p.requestClass == 0x05 && p.operation == 0x04 && std::strncmp(p.text1, kChunkMark, sizeof p.text1) == 0;
}

void uploadPhoto(Ctx& c) {
    // The client only stops at status -1: any refusal here must be -1, or it sends the chunks.
    auto owner = photoOwner(c.req);
    if (!owner) {
        c.error("照片名称无效");
        return;
    }
    if (!c.hasRight(8, 1) && !c.hasRight(8, 3)) {
        c.error("没有权限 保存员工照片");
        return;
    }
    if (!c.db().scalarInt("SELECT 1 FROM employees WHERE EmpId=?", *owner)) {
        c.error("员工不存在");
        return;
    }
    if (!requireEmployeeInScope(c, *owner)) return;
    net::NetPacket go(0x05, 0x04);
    go.selector = c.req.selector;
    std::memcpy(go.text1, kChunkMark, sizeof kChunkMark);
    if (!c.reply(go)) return;
    // The chunks may be long in coming (or, for an empty photo, never): no database connection
    // waits for them.
    c.session().releaseDb();

    // No reply follows the chunks; a photo that breaks the limits is read to its end and dropped
    // so the stream stays in step, and the stored photo is left as it was.
    std::string photo;
    bool tooLarge = false;
    net::NetPacket h;
    for (;;) {
        if (!peekPacket(c.session().conn(), h, c.session().config())) {
            // Gone, stalled half-way, or silent past the idle timeout: the session ends.
            c.session().conn().close();
            return;
        }
        if (!isChunkHeader(h)) break;
        if (!c.readPacket(h)) return;
        if (h.length > net::kMaxBlock) {
            // Cannot be skipped reliably: the peer is out of step.
            std::fprintf(stderr, "virud: photo chunk of %u bytes, closing the connection\n", h.length);
            c.session().conn().close();
            return;
        }
        std::string chunk(h.length, '\0');
        if (!c.readRaw(chunk.data(), chunk.size())) return;
        if (h.length > kPhotoChunk || photo.size() + chunk.size() > kPhotoMaxBytes) tooLarge = true;
        if (!tooLarge) photo += chunk;
        if (h.status == 1) break;
    }
    if (tooLarge) {
        std::fprintf(stderr, "virud: photo of employee %lld refused: larger than %zu bytes\n",
                     static_cast<long long>(*owner), kPhotoMaxBytes);
        return;
    }
    if (photo.empty()) return;
    c.db().run("INSERT INTO employee_photos(EmpId, Photo) VALUES(?, CAST(? AS BLOB)) ON CONFLICT(EmpId) DO UPDATE "
               "SET Photo=excluded.Photo, UpdatedAt=CURRENT_TIMESTAMP",
               *owner, photo);
}

// The client reads the first packet's length as the photo size whatever its status, so a
// refusal carries length 0 ("no photo"), with its text for anyone who looks.
void refuseDownload(Ctx& c, std::string_view text) {
    net::NetPacket p;
    p.status = -1;
    p.setPayloadText(text);
    p.length = 0;
    c.reply(p);
}

void downloadPhoto(Ctx& c) {
    auto owner = photoOwner(c.req);
    if (!owner)
        refuseDownload(c, "照片名称无效");
    else if (!c.hasRight(8, 4))
        refuseDownload(c, "没有权限 查询员工");
    else if (!departmentScope(c).reachesEmployee(c.db(), *owner))
        refuseDownload(c, "员工不在您有权限的部门");
    else
        sendPhoto(c, *owner);
}

void registerPhotos(Dispatch& d) {
    d.on(0x05, 0x04, uploadPhoto, Needs::login, Framing::raw);
    d.on(0x27, 0x04, downloadPhoto, Needs::login, Framing::raw);
}

Registrar reg(registerPhotos);

} // namespace

bool sendPhoto(Ctx& c, int64_t empId) {
    std::string photo =
        c.db().scalarText("SELECT Photo FROM employee_photos WHERE EmpId=?", empId).value_or(std::string());
    net::NetPacket head;
    head.length = static_cast<uint32_t>(photo.size());
    if (!c.reply(head)) return false;
    for (size_t at = 0; at < photo.size(); at += kPhotoChunk) {
        const size_t n = std::min(kPhotoChunk, photo.size() - at);
        net::NetPacket p;
        p.status = at + n == photo.size() ? 1 : 0;
        p.length = static_cast<uint32_t>(n);
        if (!c.reply(p) || !c.sendRaw(photo.data() + at, n)) return false;
    }
    return true;
}

} // namespace virud
