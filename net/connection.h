#pragma once
// The one TCP connection of a client (or one accepted connection of the server) and the blocking
// primitives on it. A lost connection reports itself once through the sink, closes the socket and
// shows handle 0 from then on, exactly like the peer expects.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/message.h"
#include "net/packet.h"

struct ssl_st;

namespace net {

class Connection {
public:
    explicit Connection(MessageSink sink = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // -1 before a socket exists, 0 once the connection was lost, the socket otherwise.
    int handle() const;
    bool isOpen() const { return state_ == State::Open; }

    bool create();    // a fresh, unconnected socket; closes any previous one
    void adopt(int fd); // takes over an already connected socket (server side, tests)
    void close();     // closes quietly and sets handle 0
    void markLost();  // reports the loss, closes, handle 0

    void report(int level, const std::string& text) const;
    void setSink(MessageSink sink) { sink_ = std::move(sink); }
    const MessageSink& sink() const { return sink_; }

    // The 102400-byte buffer follow-up blocks are read into; one per connection, reused. Made on
    // first use: the server's sessions never read into it, and each held 100 KB for nothing.
    char* blockBuffer() {
        if (block_.empty()) block_.resize(kMaxBlock);
        return block_.data();
    }

    int fd() const { return fd_; }

    // An encrypted connection: every byte from now on goes through this TLS session, which the
    // connection owns. The packets inside are the same as on a plain connection.
    void attachTls(ssl_st* ssl);
    bool encrypted() const { return ssl_ != nullptr; }
    // Bytes already received and decrypted but not yet read: the socket shows nothing for them,
    // so whoever waits on the socket must ask here first.
    bool hasBuffered() const;
    // Looks at up to n coming bytes without taking them and without waiting: how many there are
    // (0: none yet), or -1 when the peer closed or the connection failed.
    long peek(void* buf, long n);

private:
    enum class State { NotCreated, Created, Open, Lost };
    friend bool ConnectServer(Connection&, std::string_view, std::string_view);
    friend bool SendAll(Connection&, const void*, long);
    friend bool RecvAll(Connection&, void*, long);
    void dropTls();
    int fd_ = -1;
    ssl_st* ssl_ = nullptr;
    std::string readAhead_; // decrypted bytes a peek took off the TLS session
    State state_ = State::NotCreated;
    MessageSink sink_;
    std::vector<char> block_;
};

// host: dotted quad or a name to look up (first IPv4 address); port: decimal text.
bool ConnectServer(Connection& c, std::string_view host, std::string_view port);
// Loop until every byte moved. count <= 0 succeeds at once. Failure marks the connection lost.
bool SendAll(Connection& c, const void* buf, long count);
bool RecvAll(Connection& c, void* buf, long count);

inline bool SendPacket(Connection& c, const NetPacket& p) { return SendAll(c, &p, sizeof p); }
inline bool RecvPacket(Connection& c, NetPacket& p) { return RecvAll(c, &p, sizeof p); }

} // namespace net
