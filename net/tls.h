#pragma once
// Encrypted connections. The server holds one certificate; a client that does not find it signed
// by a CA it trusts decides by the certificate's SHA-256 fingerprint (trust on first use, then a
// pinned fingerprint). Inside the tunnel the packets and blocks are exactly those of the plain
// wire. OpenSSL does the cryptography.
#include <functional>
#include <memory>
#include <string>

#include "net/connection.h"

struct ssl_ctx_st;

namespace net {

// "AB:CD:..." (32 pairs), the form `openssl x509 -fingerprint -sha256` prints.
using Fingerprint = std::string;
// Upper case without separators, so pins typed or pasted in any usual form compare equal.
std::string normalizeFingerprint(std::string_view text);

// Writes a new self-signed certificate and its private key (mode 0600) for the given host name.
// False with a reason in *error.
bool makeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, const std::string& hostName,
                               std::string* error);
// The fingerprint of the (first) certificate in a PEM file; empty when it cannot be read.
Fingerprint certificateFileFingerprint(const std::string& certFile);

class TlsServer {
public:
    // The certificate (with its chain) and key to present; nullptr with a reason in *error.
    static std::shared_ptr<TlsServer> load(const std::string& certFile, const std::string& keyFile, std::string* error);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    const Fingerprint& fingerprint() const { return fingerprint_; }
    // The server's handshake on an accepted connection. False with a reason for the log.
    bool handshake(Connection& c, std::string* why) const;

private:
    TlsServer() = default;
    ssl_ctx_st* ctx_ = nullptr;
    Fingerprint fingerprint_;
};

struct PeerCertificate {
    Fingerprint fingerprint;
    std::string subject;
    // Signed by a CA of the system's store and issued for the host name connected to.
    bool trustedByCa = false;
};

enum class TlsOutcome {
    ok,
    refused,     // the certificate was not accepted (by the decision below)
    notTls,      // the server answered in plain packets: it does not speak TLS, or turned us away
    failed,      // any other handshake failure (versions, ciphers, a broken connection)
};

// The client's handshake after ConnectServer. `decide` is asked about a certificate no CA
// vouches for and returns whether to go on. On anything but ok the connection is closed and
// *why says what happened in the user's words; for notTls, *plainReply holds the packet the
// server sent, when a whole one came.
TlsOutcome startClientTls(Connection& c, const std::string& host,
                          const std::function<bool(const PeerCertificate&)>& decide, std::string* why,
                          NetPacket* plainReply = nullptr);

} // namespace net
