/*
 * Implements the Connection lifecycle and the blocking byte movers that use it. create() makes a
 * socket (Created), ConnectServer or adopt makes it Open, and close or markLost makes it Lost.
 * SendAll, RecvAll and peek touch the socket only while it is Open, and every failure in them goes
 * through markLost. With a TLS session attached, all bytes go through the session, and peek
 * decrypts ahead into readAhead_, which RecvAll drains before it reads the session again.
 */
#include "net/connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace net {

Connection::Connection(MessageSink sink) : sink_(std::move(sink)) {}

Connection::~Connection() {
    // The TLS session is freed before the socket it is bound to is closed.
    dropTls();
    if (fd_ >= 0) ::close(fd_);
}

void Connection::dropTls() {
    if (ssl_) SSL_free(ssl_); // the socket stays ours: SSL_set_fd does not close it
    ssl_ = nullptr;
    // Decrypted bytes belong to the session being dropped; if they were kept, the next session's
    // reads would return them first.
    readAhead_.clear();
}

void Connection::attachTls(ssl_st* ssl) {
    dropTls();
    ssl_ = ssl;
}

// Both our read-ahead and OpenSSL's own pending record count, because neither makes the socket
// readable.
bool Connection::hasBuffered() const { return !readAhead_.empty() || (ssl_ && SSL_has_pending(ssl_)); }

long Connection::peek(void* buf, long n) {
    if (n <= 0) return 0;
    if (!isOpen()) return -1;
    if (!ssl_) {
        // MSG_PEEK leaves the bytes queued in the kernel and MSG_DONTWAIT keeps the call from
        // blocking; r == 0 is the peer closing, which returns -1.
        ssize_t r = ::recv(fd_, buf, static_cast<size_t>(n), MSG_PEEK | MSG_DONTWAIT);
        if (r > 0) return r;
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1;
    }
    // A peek on the TLS session sees one record at most, and a packet may straddle two: what
    // has arrived is decrypted into our own buffer, which the next reads drain first.
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // The socket is non-blocking only for this loop, so SSL_read answers WANT_READ instead of
    // waiting; the saved flags are restored after it.
    bool failed = false;
    // Bytes of a record beyond n are kept as well: with n = 8 and a 300-byte record arrived, all
    // 300 go into readAhead_ and 8 are copied out.
    while (readAhead_.size() < static_cast<size_t>(n)) {
        char chunk[4096];
        // Clears the error queue so SSL_get_error judges only this SSL_read.
        ERR_clear_error();
        int r = SSL_read(ssl_, chunk, sizeof chunk);
        if (r > 0) {
            readAhead_.append(chunk, static_cast<size_t>(r));
            continue;
        }
        const int e = SSL_get_error(ssl_, r);
        if (e == SSL_ERROR_WANT_READ || (e == SSL_ERROR_SYSCALL && errno == EINTR)) break;
        // Any other outcome, the peer's close_notify included, is a failure.
        failed = true;
        break;
    }
    ::fcntl(fd_, F_SETFL, flags);
    const size_t have = std::min(readAhead_.size(), static_cast<size_t>(n));
    // A failure counts only when nothing is buffered; bytes already decrypted are still returned.
    if (have == 0 && failed) return -1;
    // Nothing is erased, so the bytes stay for RecvAll to take.
    std::memcpy(buf, readAhead_.data(), have);
    return static_cast<long>(have);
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
    // The setsockopt result is ignored; TCP_NODELAY only sends small packets without delay.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// If socket() fails, the state becomes Lost with fd_ at -1, so handle() then returns 0, not -1.
bool Connection::create() {
    dropTls();
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) {
        state_ = State::Lost;
        return false;
    }
    state_ = State::Created;
    return true;
}

// The connection takes ownership of fd and closes it later; the state is set to Open without any
// check.
void Connection::adopt(int fd) {
    dropTls();
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    tune(fd_);
    state_ = State::Open;
}

void Connection::close() {
    dropTls();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = State::Lost;
}

// Reports on every call, so a caller that keeps using a lost connection reports the loss again
// through SendAll or RecvAll.
void Connection::markLost() {
    report(MsgError, std::string(kLostConnection));
    close();
}

void Connection::report(int level, const std::string& text) const {
    if (sink_) sink_(level, text);
}

bool ConnectServer(Connection& c, std::string_view host, std::string_view port) {
    // Only a Created socket is reused; any other state first gets a fresh socket.
    if (c.state_ != Connection::State::Created && !c.create()) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Like atoi: leading digits count, anything else ends the number.
    unsigned long p = 0;
    for (char ch : port) {
        if (ch < '0' || ch > '9') break;
        p = p * 10 + (ch - '0');
        // Stopping above 65535 also keeps a long run of digits from overflowing p: "8080x" gives
        // 8080, "" gives 0, and "70000" fails.
        if (p > 65535) return false;
    }
    addr.sin_port = htons(static_cast<uint16_t>(p));
    std::string h(host);
    if (inet_pton(AF_INET, h.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        // A failed lookup returns with the socket still Created, ready for another try.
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
    // The state becomes Open only after connect succeeds.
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
    if (c.ssl_) {
        while (count > 0) {
            ERR_clear_error();
            // SSL_write takes an int, so each call is capped at 1 GiB and the loop sends the rest.
            int n = SSL_write(c.ssl_, p, static_cast<int>(std::min<long>(count, 1 << 30)));
            if (n <= 0) {
                // Only an interrupted call is retried; any other error, WANT_WRITE included, marks
                // the connection lost.
                if (SSL_get_error(c.ssl_, n) == SSL_ERROR_SYSCALL && errno == EINTR) continue;
                c.markLost();
                return false;
            }
            p += n;
            count -= n;
        }
        return true;
    }
    while (count > 0) {
        // With MSG_NOSIGNAL, a peer that has gone away causes an EPIPE error instead of a SIGPIPE
        // that would end the process.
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
    if (c.ssl_) {
        // Read-ahead bytes came before anything still in the session, so they are served first;
        // otherwise the stream would be reordered.
        if (!c.readAhead_.empty()) {
            const size_t take = std::min(c.readAhead_.size(), static_cast<size_t>(count));
            std::memcpy(p, c.readAhead_.data(), take);
            c.readAhead_.erase(0, take);
            p += take;
            count -= static_cast<long>(take);
        }
        while (count > 0) {
            ERR_clear_error();
            int n = SSL_read(c.ssl_, p, static_cast<int>(std::min<long>(count, 1 << 30)));
            if (n <= 0) {
                // A timeout shows as "want read" on a blocking socket: the peer stalled.
                if (SSL_get_error(c.ssl_, n) == SSL_ERROR_SYSCALL && errno == EINTR) continue;
                c.markLost();
                return false;
            }
            p += n;
            count -= n;
        }
        return true;
    }
    while (count > 0) {
        // recv returning 0 means the peer closed, and that is treated as a loss.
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
