// Encrypted connections: the handshake, the pinned certificate, and peers that speak the other
// wire, each against the real server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <string>

#include "client_session.h"
#include "net/exchange.h"
#include "net/tls.h"
#include "support/server_process.h"

namespace {

using testing_support::ClientSession;
using testing_support::ServerProcess;
namespace fs = std::filesystem;

// Connects and, when a fingerprint is given, encrypts the connection with that one pinned; then
// reads the greeting. The outcome of the handshake goes to *outcome.
bool connectPinned(ClientSession& s, const ServerProcess& server, const std::string& pin,
                   net::TlsOutcome* outcome = nullptr, std::string* why = nullptr, net::NetPacket* plain = nullptr) {
    if (!net::ConnectServer(s.conn, "127.0.0.1", std::to_string(server.port))) return false;
    bool asked = false;
    const auto decide = [&](const net::PeerCertificate& cert) {
        asked = true;
        return net::normalizeFingerprint(cert.fingerprint) == net::normalizeFingerprint(pin);
    };
    std::string reason;
    const net::TlsOutcome o = net::startClientTls(s.conn, "127.0.0.1", decide, &reason, plain);
    if (outcome) *outcome = o;
    if (why) *why = reason;
    if (o != net::TlsOutcome::ok) return false;
    EXPECT_TRUE(asked) << "a self-signed certificate passed without the pin being asked";
    timeval limit{20, 0};
    setsockopt(s.conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return net::RecvPacket(s.conn, s.greeting);
}

struct Tls : ::testing::Test {
    ServerProcess server;
    void SetUp() override {
        server.tls = true;
        ASSERT_TRUE(server.start());
        ASSERT_EQ(net::normalizeFingerprint(server.fingerprint).size(), 64u) << server.fingerprint;
    }
};

TEST_F(Tls, LoginAndRequestsTravelEncrypted) {
    ClientSession s;
    ASSERT_TRUE(connectPinned(s, server, server.fingerprint));
    EXPECT_EQ(s.greeting.status, 0);
    EXPECT_EQ(s.greeting.payloadStr(), "VIRud");
    ASSERT_GT(s.login("admin", server.adminPassword), 0);
    // A paged query: a reply chain with blocks above 200 bytes, and its summary packet.
    net::NetPacket p(0x10, 0x02);
    p.selector = 8;
    p.setText1("1");
    ASSERT_TRUE(net::SendWithText(p, s.conn, "\n"));
    size_t bytes = 0;
    ASSERT_EQ(net::ReceiveChain("", s.conn, p, [&](std::span<const char> b) { bytes += b.size(); }), 1);
    net::QuerySummary sum;
    ASSERT_TRUE(net::ReadQuerySummary(s.conn, sum, ""));
    EXPECT_GT(bytes, 200u);
    EXPECT_GT(std::atoi(sum.total.c_str()), 0);
}

// Requests written together arrive in one record: the second is decrypted with the first and
// never shows on the socket, so a server that waited on the socket alone would not answer it.
TEST_F(Tls, RequestsSentTogetherAreAllAnswered) {
    ClientSession s;
    ASSERT_TRUE(connectPinned(s, server, server.fingerprint));
    ASSERT_GT(s.login("clerk", server.clerkPassword), 0);
    net::NetPacket two[2] = {net::NetPacket(0x7F, 0x01), net::NetPacket(0x7F, 0x02)};
    ASSERT_TRUE(net::SendAll(s.conn, two, sizeof two));
    timeval limit{5, 0};
    setsockopt(s.conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (int i = 0; i < 2; ++i) {
        net::NetPacket reply;
        ASSERT_TRUE(net::RecvPacket(s.conn, reply)) << "no answer to request " << i + 1;
        EXPECT_EQ(reply.status, -1);
        EXPECT_NE(reply.payloadStr().find("未知请求"), std::string::npos) << reply.payloadStr();
    }
}

TEST_F(Tls, ChangedCertificateIsRefused) {
    const std::string pinned = server.fingerprint;
    // The server gets a new certificate (its files gone, a new one made at the next start).
    fs::remove(fs::path(server.dbPath).parent_path() / "virud-cert.pem");
    fs::remove(fs::path(server.dbPath).parent_path() / "virud-key.pem");
    ASSERT_TRUE(server.restart());
    ASSERT_NE(net::normalizeFingerprint(server.fingerprint), net::normalizeFingerprint(pinned));
    ClientSession s;
    net::TlsOutcome outcome{};
    std::string why;
    EXPECT_FALSE(connectPinned(s, server, pinned, &outcome, &why));
    EXPECT_EQ(outcome, net::TlsOutcome::refused);
    EXPECT_FALSE(s.conn.isOpen());
    // The same client with the new fingerprint gets in.
    ClientSession again;
    ASSERT_TRUE(connectPinned(again, server, server.fingerprint));
    EXPECT_GT(again.login("admin", server.adminPassword), 0);
}

TEST_F(Tls, CertificateIsKeptAcrossStartsAndItsKeyIsPrivate) {
    const fs::path dir = fs::path(server.dbPath).parent_path();
    struct stat st {};
    ASSERT_EQ(::stat((dir / "virud-key.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(net::certificateFileFingerprint((dir / "virud-cert.pem").string()), server.fingerprint);
    const std::string first = server.fingerprint;
    ASSERT_TRUE(server.restart());
    EXPECT_EQ(server.fingerprint, first);
}

TEST_F(Tls, PlainClientIsToldToTurnEncryptionOn) {
    // A plain client waits for the greeting without a word, as every client of the plain wire.
    ClientSession plain;
    ASSERT_TRUE(plain.connect(server));
    EXPECT_EQ(plain.greeting.status, -1);
    EXPECT_NE(plain.greeting.payloadStr().find("加密连接"), std::string::npos) << plain.greeting.payloadStr();
    EXPECT_EQ(plain.greeting.length, 0u);
    // One that sends its login straight away is told the same.
    ClientSession eager;
    ASSERT_TRUE(net::ConnectServer(eager.conn, "127.0.0.1", std::to_string(server.port)));
    net::NetPacket login(0x01, 0x01);
    login.setText1("admin");
    login.setText2(server.adminPassword);
    ASSERT_TRUE(net::SendPacket(eager.conn, login));
    net::NetPacket reply;
    ASSERT_TRUE(net::RecvPacket(eager.conn, reply));
    EXPECT_EQ(reply.status, -1);
    EXPECT_NE(reply.payloadStr().find("加密连接"), std::string::npos);
}

TEST(TlsServerOptions, GivenCertificateIsPresented) {
    ServerProcess first;
    first.tls = true;
    ASSERT_TRUE(first.start());
    const fs::path made = fs::path(first.dbPath).parent_path();
    const fs::path keep = fs::temp_directory_path() / ("virud-given-cert-" + std::to_string(::getpid()));
    fs::create_directories(keep);
    fs::copy_file(made / "virud-cert.pem", keep / "company.pem", fs::copy_options::overwrite_existing);
    fs::copy_file(made / "virud-key.pem", keep / "company.key", fs::copy_options::overwrite_existing);
    first.stop();

    ServerProcess given;
    given.tls = true;
    given.extraArgs = {"--tls-cert", (keep / "company.pem").string(), "--tls-key", (keep / "company.key").string()};
    ASSERT_TRUE(given.start());
    EXPECT_EQ(given.fingerprint, net::certificateFileFingerprint((keep / "company.pem").string()));
    EXPECT_FALSE(fs::exists(fs::path(given.dbPath).parent_path() / "virud-cert.pem"))
        << "a certificate was made although one was given";
    ClientSession s;
    EXPECT_TRUE(connectPinned(s, given, given.fingerprint));
    given.stop();
    fs::remove_all(keep);
}

TEST(TlsServerOptions, PlainServerIsRecognisedByAnEncryptingClient) {
    ServerProcess plainServer; // --no-tls
    ASSERT_TRUE(plainServer.start());
    EXPECT_TRUE(plainServer.fingerprint.empty());
    ClientSession s;
    net::TlsOutcome outcome{};
    std::string why;
    net::NetPacket plainReply;
    EXPECT_FALSE(connectPinned(s, plainServer, "00", &outcome, &why, &plainReply));
    EXPECT_EQ(outcome, net::TlsOutcome::notTls);
    EXPECT_NE(why.find("未启用加密连接"), std::string::npos) << why;
    // What it sent is its greeting, whole.
    EXPECT_EQ(plainReply.status, 0);
    EXPECT_EQ(plainReply.payloadStr(), "VIRud");
}

} // namespace
