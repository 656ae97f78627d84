#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/store/database.h"

namespace virud {

struct ServerConfig {
    std::string dbPath;
    std::string host = "127.0.0.1";
    int port = 7531;
    int maxConnections = 256;
    // Each session gets a database connection of its own from here.
    std::function<std::unique_ptr<store::Database>()> openDb;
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
    ServerConfig cfg_;
    int listenFd_ = -1;
    int boundPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mu_;
    std::list<Slot> slots_;
};

} // namespace virud
