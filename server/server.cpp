#include "server/server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <system_error>
#include <sys/socket.h>
#include <unistd.h>

#include "net/packet.h"
#include "server/session.h"

namespace virud {

Server::Server(ServerConfig cfg) : cfg_(std::move(cfg)) {
    if (!cfg_.pool) cfg_.pool = std::make_shared<DbPool>(cfg_.openDb, cfg_.dbConnections);
}

Server::~Server() {
    stop();
    reap(true);
    if (listenFd_ >= 0) ::close(listenFd_);
    if (spareFd_ >= 0) ::close(spareFd_);
}

bool Server::listen() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* res = nullptr;
    std::string port = std::to_string(cfg_.port);
    if (getaddrinfo(cfg_.host.c_str(), port.c_str(), &hints, &res) != 0 || !res) {
        std::fprintf(stderr, "virud: cannot resolve listen address %s\n", cfg_.host.c_str());
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, res->ai_addr, res->ai_addrlen) != 0 || ::listen(listenFd_, 64) != 0) {
        std::fprintf(stderr, "virud: cannot listen on %s:%d: %s\n", cfg_.host.c_str(), cfg_.port, strerror(errno));
        freeaddrinfo(res);
        return false;
    }
    freeaddrinfo(res);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    boundPort_ = ntohs(a.sin_port);
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

void Server::reap(bool all) {
    std::list<Slot> dead;
    {
        std::lock_guard lk(mu_);
        for (auto it = slots_.begin(); it != slots_.end();) {
            if (all) it->session->shutdown();
            if (all || it->session->finished()) {
                dead.splice(dead.end(), slots_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : dead)
        if (s.thread.joinable()) s.thread.join();
}

void Server::run() {
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        int r = ::poll(&pfd, 1, 250);
        reap(false);
        if (r <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) turnAwayWithoutDescriptors();
            continue;
        }
        size_t live = 0, pending = 0;
        {
            std::lock_guard lk(mu_);
            for (const auto& slot : slots_) {
                if (slot.session->finished()) continue;
                ++live;
                if (!slot.session->loggedIn()) ++pending;
            }
        }
        if (static_cast<int>(live) >= cfg_.maxConnections) {
            refuse(fd, "服务器连接数已满");
            continue;
        }
        if (static_cast<int>(pending) >= cfg_.maxUnauthenticated) {
            // The oldest connection that has not said a word makes room: a real client logs in
            // right after it connects, so sockets left idle on purpose cannot keep it out. One
            // waiting in the login queue stays: a crowd logging in at once is not idle.
            std::lock_guard lk(mu_);
            for (auto& slot : slots_)
                if (!slot.session->finished() && !slot.session->loggedIn() && !slot.session->hasSpoken()) {
                    slot.session->shutdown();
                    break;
                }
        }
        auto s = std::make_shared<Session>(fd, cfg_);
        std::lock_guard lk(mu_);
        try {
            slots_.push_back(Slot{s, std::thread([s] { s->run(); })});
        } catch (const std::system_error& e) {
            // Out of threads or memory: this one connection is turned away, the server goes on.
            std::fprintf(stderr, "virud: cannot start a session thread: %s\n", e.what());
            s->conn().close();
        }
    }
    reap(true);
}

// Out of descriptors the waiting connection stays queued and poll reports it at once, for ever:
// the loop would spin and the peer would wait without a word. The descriptor kept in reserve
// lets us take that connection, tell it why, and close it.
void Server::turnAwayWithoutDescriptors() {
    if (spareFd_ < 0) {
        ::poll(nullptr, 0, 100);
        spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return;
    }
    ::close(spareFd_);
    spareFd_ = -1;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) refuse(fd, "服务器连接数已满");
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void Server::refuse(int fd, const char* text) {
    net::NetPacket busy;
    busy.status = -1;
    busy.setPayloadText(text);
    busy.length = 0; // a refusal announces no block
    // Never wait on a peer that does not read: the accept loop serves everyone.
    ssize_t n = ::send(fd, &busy, sizeof busy, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)n;
    ::close(fd);
}

void Server::stop() { stopping_ = true; }

} // namespace virud
