#pragma once
// A loopback relay between a client and a real server that notes the class and operation of
// every request packet the client sends, so a test can count what a window asks for. Only
// requests without follow-up blocks can be told apart (the relay reads the client's side in
// whole packets), which is all that logging in and start-up send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/packet.h"

namespace testing_support {

class CountingRelay {
public:
    ~CountingRelay() { stop(); }

    // Listens on a free loopback port and relays the first connection to serverPort.
    bool start(int serverPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port = ntohs(a.sin_port);
        thread_ = std::thread([this, serverPort] { run(serverPort); });
        return true;
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
    }
    std::vector<std::pair<int, int>> requests() {
        std::lock_guard<std::mutex> g(m_);
        return seen_;
    }
    void clear() {
        std::lock_guard<std::mutex> g(m_);
        seen_.clear();
    }

    int port = 0;

private:
    void run(int serverPort) {
        pollfd lp{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&lp, 1, 50) == 0) {
        }
        if (stop_) return;
        const int client = ::accept(listen_, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(serverPort));
        if (client < 0 || server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        std::string pending;
        char buf[65536];
        while (!stop_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0) continue;
            if (fds[0].revents) {
                ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                pending.append(buf, static_cast<size_t>(n));
                while (pending.size() >= sizeof(net::NetPacket)) {
                    net::NetPacket p;
                    std::memcpy(&p, pending.data(), sizeof p);
                    {
                        std::lock_guard<std::mutex> g(m_);
                        seen_.emplace_back(p.requestClass, p.operation);
                    }
                    if (!sendAll(server, pending.data(), sizeof p)) return;
                    pending.erase(0, sizeof p);
                }
            }
            if (fds[1].revents) {
                ssize_t n = ::recv(server, buf, sizeof buf, 0);
                if (n <= 0) break;
                if (!sendAll(client, buf, static_cast<size_t>(n))) break;
            }
        }
        ::close(client);
        ::close(server);
    }
    static bool sendAll(int fd, const char* p, size_t n) {
        while (n) {
            ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }

    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::pair<int, int>> seen_;
};

} // namespace testing_support
