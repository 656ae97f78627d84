#pragma once
// A client-side connection to a test server: connect, read the greeting, log in.
#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>
#include <sys/time.h>

#include "net/connection.h"
#include "net/exchange.h"
#include "support/server_process.h"

namespace testing_support {

struct ClientSession {
    std::vector<std::pair<int, std::string>> lines;
    net::Connection conn{[this](int l, const std::string& t) { lines.emplace_back(l, t); }};
    net::NetPacket greeting;
    int userId = -1;
    int level = -1;

    bool connect(const ServerProcess& s) {
        if (!net::ConnectServer(conn, "127.0.0.1", std::to_string(s.port))) return false;
        // A server that never greets fails the test in seconds instead of hanging it.
        timeval limit{20, 0};
        setsockopt(conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const bool greeted = net::RecvPacket(conn, greeting);
        timeval none{0, 0};
        setsockopt(conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        return greeted;
    }
    // The login reply's status (the user id on success).
    int login(const std::string& name, const std::string& pw) {
        net::NetPacket p(0x01, 0x01);
        p.setText1(name);
        p.setText2(pw);
        int st = net::SendCommand(conn, p, "登陆 ", true);
        if (st >= 0) {
            userId = st;
            level = static_cast<int>(p.length);
        }
        return st;
    }
};

// One real server for a whole test suite (each suite its own, through the tag), and logins to
// it by demo account.
template <class Tag> struct SharedServer : ::testing::Test {
    static inline ServerProcess server;
    static void SetUpTestSuite() { ASSERT_TRUE(server.start()); }
    static void TearDownTestSuite() { server.stop(); }

    static const std::string& passwordOf(const std::string& user) {
        return user == "admin" ? server.adminPassword : user == "manager" ? server.managerPassword : server.clerkPassword;
    }
    // nullptr when the connection or the login fails.
    static std::unique_ptr<ClientSession> login(const std::string& user) {
        auto s = std::make_unique<ClientSession>();
        if (!s->connect(server) || s->login(user, passwordOf(user)) <= 0) return nullptr;
        return s;
    }
};

} // namespace testing_support
