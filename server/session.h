#pragma once
// One session per TCP connection: it owns its socket and its own database connection, reads
// requests, frames their payloads and hands them to the dispatch table.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/connection.h"
#include "net/packet.h"
#include "net/rowstream.h"
#include "server/dispatch.h"
#include "server/store/database.h"

namespace virud {

class Session;

// The logged-in user as the database has it now: read at the start of every request, so a
// level lowered, an account disabled or a right taken away applies from the next request on.
struct CurrentUser {
    int id = -1;
    int level = 0;
    bool enabled = false;
    std::string name;
};

// Texts of this type reach the client as they are; any other failure is logged and the client
// gets a plain "server error", since the text may carry SQL, paths or internal names.
struct UserError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a handler sees: the request, the database, the logged-in user, and the ways to answer.
class Ctx {
public:
    Ctx(Session& s, const net::NetPacket& req, std::string bytes);

    const net::NetPacket& req;
    // Request payload in wire form (inline field of `length` bytes, or the follow-up block),
    // and the same read as a NUL-terminated GBK text decoded to UTF-8.
    const std::string bytes;
    std::string text;

    store::Database& db();
    // Gives the connection back before a long wait on the peer; the next db() takes one again.
    void releaseDb();
    Session& session() { return s_; }
    int userId() const;
    int level() const;
    // The session's user as of this request (id -1 when nobody is logged in).
    const CurrentUser& user() const;

    // Single-packet answers.
    bool reply(net::NetPacket& p);
    bool replyStatus(int32_t status, std::string_view text = {});
    bool ok(std::string_view text = {}) { return replyStatus(1, text); }
    bool error(std::string_view text) { return replyStatus(-1, text); }
    bool refuse(std::string_view text, int32_t status = -2) { return replyStatus(status, text); }

    // Raw stream access for requests that carry record blocks or continuation packets.
    bool sendRaw(const void* data, size_t n);
    bool readRaw(void* data, size_t n);
    bool readPacket(net::NetPacket& p);

    // The group/function right of the logged-in user as it is now; answers the refusal itself
    // when denied. Looked up once per request and function.
    bool requireRight(int group, int function);
    bool hasRight(int group, int function);
    // At least one query right of any function (what the choosers need).
    bool hasAnyQueryRight();

    // Marks the request as answered so an exception afterwards does not add a stray packet.
    void answered() { answered_ = true; }
    bool isAnswered() const { return answered_; }
    // For requests whose reply the peer reads as a block of `length` bytes whatever the status:
    // refusals then keep their text in the payload field and announce no block.
    void setBlockReply() { blockReply_ = true; }

    // A chain that sent packets with more to come must still be ended, even by an error.
    void setChainOpen(bool open) { chainOpen_ = open; }
    bool chainOpen() const { return chainOpen_; }

private:
    Session& s_;
    bool answered_ = false;
    bool chainOpen_ = false;
    bool blockReply_ = false;
    std::map<std::pair<int, int>, bool> rights_;
};

// A reply chain of RowStream packets: rows are packed up to the block limit; the last packet
// carries status 1. Rows that come one by one from a query stream straight onto the socket.
class ChainWriter {
public:
    explicit ChainWriter(Ctx& c, size_t limit = net::kMaxBlock) : c_(c), w_(limit) {}
    ~ChainWriter();
    ChainWriter(const ChainWriter&) = delete;
    ChainWriter& operator=(const ChainWriter&) = delete;
    bool add(int32_t id, const std::vector<std::string>& texts);
    bool add(const std::vector<std::string>& texts);
    bool finish(); // sends what is left with status 1
    size_t sent() const { return total_; }

private:
    bool flush(int32_t status);
    bool drain();
    bool addImpl(const std::vector<std::string>& t, const int32_t* id);
    // Bytes of finished packets held back before they must go out.
    static constexpr size_t kHoldLimit = 4u << 20;
    Ctx& c_;
    net::RowWriter w_;
    std::string out_;
    size_t total_ = 0;
};

// Sends a text or bytes as one reply packet: inline up to 200 bytes, a block above.
bool sendPayload(Ctx& c, net::NetPacket& p, std::string_view wire);

struct ServerConfig;

class Session {
public:
    Session(int fd, const ServerConfig& cfg);
    ~Session();
    void run(); // until the peer closes, falls silent past its timeout, or the server stops
    void shutdown();

    net::Connection& conn() { return conn_; }
    // The database connection of the current request, taken from the pool on first use.
    store::Database& db();
    // Gives the connection back before a long wait on the peer; the next db() takes one again.
    void releaseDb();
    int userId() const { return user_.id; }
    int level() const { return user_.level; }
    const CurrentUser& user() const { return user_; }
    // A login (id > 0) or a logout (id -1).
    void setUser(int id, int level);
    bool loggedIn() const { return loggedIn_; }
    bool finished() const { return done_; }
    // True once the peer sent a request: a connection waiting in the login queue is not idle.
    bool hasSpoken() const;
    // How long the request being handled may wait for its turn to log in.
    std::chrono::steady_clock::time_point loginDeadline() const;
    // The peer's IP address as text ("" when unknown).
    const std::string& peerAddress() const { return peer_; }
    const ServerConfig& config() const { return cfg_; }

    // Everything a request answers goes through here: straight onto the socket, or held back
    // while a group of requests waits for its commit.
    bool send(const void* data, size_t n);

private:
    bool handle(net::NetPacket& p);
    bool handleOne(net::NetPacket& p);
    bool handleGroup(net::NetPacket& p);
    bool nextWaiting(uint16_t requestClass, uint16_t operation);
    bool waitForRequest();
    bool startTls();
    void refreshUser();

    const ServerConfig& cfg_;
    net::Connection conn_;
    std::unique_ptr<store::Database> db_;
    CurrentUser user_;
    std::string peer_;
    std::chrono::steady_clock::time_point connectedAt_, lastRequest_;
    std::atomic<bool> loggedIn_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> spoke_{false};
    // A group of requests committed together: its transaction stays open (and its database
    // connection with this session) from the first request to the commit, and its answers wait.
    bool groupOpen_ = false;
    bool holding_ = false;
    bool requestFailed_ = false;
    std::string held_;
    std::vector<char> peek_;
};

} // namespace virud
