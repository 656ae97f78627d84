#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/tls.h"
#include "server/db_pool.h"
#include "server/store/database.h"

namespace virud {

struct ServerConfig {
    std::string dbPath;
    std::string host = "127.0.0.1";
    int port = 7531;
    int maxConnections = 256;
    // Connections not logged in yet: bounded apart, so sockets that never log in cannot take the
    // room of real users.
    int maxUnauthenticated = 64;
    int loginTimeoutSec = 30;       // a connection not logged in by then is closed
    int idleTimeoutSec = 8 * 3600;  // a logged-in session silent this long is closed
    // A peer that stalls this long in the middle of an exchange (part of a packet or block
    // read, or a reply it does not take) ends its session.
    int ioTimeoutSec = 30;
    int maxConcurrentHashes = 2;    // password hashes computed at once
    int dbConnections = 8;          // database connections shared by the sessions
    // Texts users write (report data, the SQL editor): how long one may run, how many rows and
    // bytes its result may have.
    int queryTimeoutSec = 30;
    int maxResultRows = 200000;
    int64_t maxResultBytes = 64ll << 20;
    // Opens a database connection; the server keeps up to dbConnections of them in its pool.
    std::function<std::unique_ptr<store::Database>()> openDb;
    std::shared_ptr<DbPool> pool; // made by the server from openDb when not set
    // Set: every connection is encrypted and a peer speaking the plain wire is turned away.
    std::shared_ptr<net::TlsServer> tls;
};

class Session;

class Server {
public:
    explicit Server(ServerConfig cfg);
    ~Server();
    // Binds and listens; false with a message on stderr when the address is taken.
    bool listen();
    int port() const { return boundPort_; }
    void run(); // accept loop until stop()
    void stop();

private:
    struct Slot {
        std::shared_ptr<Session> session;
        std::thread thread;
    };
    void reap(bool all);
    void refuse(int fd, const char* text);
    void turnAwayWithoutDescriptors();
    ServerConfig cfg_;
    int listenFd_ = -1;
    int boundPort_ = 0;
    int spareFd_ = -1; // kept in reserve to answer a peer when descriptors run out
    std::atomic<bool> stopping_{false};
    std::mutex mu_;
    std::list<Slot> slots_;
};

} // namespace virud
