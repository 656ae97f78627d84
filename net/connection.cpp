#include "net/connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

Connection::Connection(MessageSink sink) : sink_(std::move(sink)) {}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

int Connection::handle() const {
    switch (state_) {
    case State::NotCreated: return -1;
    case State::Lost: return 0;
    default: return fd_;
    }
}

static void tune(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool Connection::create() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
        state_ = State::Lost;
        return false;
    }
    state_ = State::Created;
    return true;
}

void Connection::adopt(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    tune(fd_);
    state_ = State::Open;
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::Lost;
}

void Connection::markLost() {
    report(MsgError, std::string(kLostConnection));
    close();
}

void Connection::report(int level, const std::string& text) const {
    if (sink_) sink_(level, text);
}

bool ConnectServer(Connection& c, std::string_view host, std::string_view port) {
    if (c.state_ != Connection::State::Created && !c.create()) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Like atoi: leading digits count, anything else ends the number.
    unsigned long p = 0;
    for (char ch : port) {
        if (ch < '0' || ch > '9') break;
        p = p * 10 + (ch - '0');
        if (p > 65535) return false;
    }
    addr.sin_port = htons(static_cast<uint16_t>(p));
    std::string h(host);
    if (inet_pton(AF_INET, h.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(h.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    }
    int r;
    do {
        r = ::connect(c.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        // A failed connect leaves the socket unusable; keep a fresh one for the next try.
        c.create();
        return false;
    }
    tune(c.fd_);
    c.state_ = Connection::State::Open;
    return true;
}

bool SendAll(Connection& c, const void* buf, long count) {
    if (count <= 0) return true;
    if (!c.isOpen()) {
        c.markLost();
        return false;
    }
    const char* p = static_cast<const char*>(buf);
    while (count > 0) {
        ssize_t n = ::send(c.fd(), p, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            c.markLost();
            return false;
        }
        p += n;
        count -= n;
    }
    return true;
}

bool RecvAll(Connection& c, void* buf, long count) {
    if (count <= 0) return true;
    if (!c.isOpen()) {
        c.markLost();
        return false;
    }
    char* p = static_cast<char*>(buf);
    while (count > 0) {
        ssize_t n = ::recv(c.fd(), p, static_cast<size_t>(count), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            c.markLost();
            return false;
        }
        p += n;
        count -= n;
    }
    return true;
}

} // namespace net
