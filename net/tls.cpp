/*
 * Sets up TLS on both ends of a connection with OpenSSL. The server loads one certificate and key
 * into a context and runs the handshake on each accepted socket. The client shares one context
 * built on first use, connects under a 30-second receive limit, and asks the caller to decide when
 * no CA vouches for the certificate. Both ends hand the finished SSL object to the Connection
 * through attachTls. A failed client handshake that received non-TLS bytes is reported as a plain
 * server, with its packet recovered when a whole one arrives.
 */
#include "net/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace net {
namespace {

// Describes only the most recent entry in OpenSSL's thread error queue without removing it;
// callers clear the queue themselves when they need a fresh start.
std::string lastError() {
    unsigned long e = ERR_peek_last_error();
    if (!e) return "unknown TLS error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// Each digest byte becomes two hex digits, high nibble first, with a colon before every byte but
// the first, so 0x3A gives "3A". SHA-256 gives 32 bytes, 95 characters in all. A null certificate
// or a failed digest gives an empty string.
Fingerprint fingerprintOf(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!cert || !X509_digest(cert, EVP_sha256(), md, &len)) return {};
    static const char hex[] = "0123456789ABCDEF";
    Fingerprint out;
    for (unsigned i = 0; i < len; ++i) {
        if (i) out += ':';
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// One deleter for the three owned kinds, picked by overload, so Owned<T> frees X509, EVP_PKEY and
// FILE with the matching call on every return path.
struct Closer {
    void operator()(X509* x) const { X509_free(x); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(FILE* f) const { std::fclose(f); }
};
template <class T> using Owned = std::unique_ptr<T, Closer>;

// True when the text parses as an IPv4 or IPv6 literal; 16 bytes is room for either. This picks an
// IP or DNS alternative name here and an IP or host-name check in the client.
bool isIpAddress(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// What the peer sent while the handshake ran: when it is not a TLS record, it is a plain
// server's packet, and the client can say so (and show a refusal it carried).
struct Received {
    // Never grows past kPacketSize, because recordReads stops appending there.
    std::string bytes;
};

// Runs after each socket read returns. It appends the bytes read to the Received given as the
// callback argument until that holds kPacketSize bytes, cutting the read that crosses the limit.
// It returns ret unchanged, so OpenSSL's read itself is unaffected.
long recordReads(BIO* b, int oper, const char* argp, size_t, int, long, int ret, size_t* processed) {
    if (oper == (BIO_CB_READ | BIO_CB_RETURN) && ret > 0 && processed && argp) {
        auto* r = reinterpret_cast<Received*>(BIO_get_callback_arg(b));
        if (r && r->bytes.size() < kPacketSize)
            r->bytes.append(argp, std::min(*processed, kPacketSize - r->bytes.size()));
    }
    return ret;
}

// Reads bytes[0], so it needs a non-empty string; startClientTls checks for that first.
bool looksLikeTls(const std::string& bytes) {
    // TLS records start with their content type: change_cipher_spec, alert, handshake, data.
    const unsigned char t = static_cast<unsigned char>(bytes[0]);
    return t >= 20 && t <= 23;
}

// Built once on first call and kept for the life of the process. If creation fails, the null
// result is kept too, and startClientTls then reports every handshake as failed.
SSL_CTX* clientContext() {
    static SSL_CTX* ctx = [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        if (!c) return c;
        SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
        // Verification is judged after the handshake: a certificate no CA vouches for may
        // still be one the user pinned.
        SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
        // Loads the system CA store, so SSL_get_verify_result can still report whether a CA
        // vouches for the peer even though the handshake does not stop on a failed check.
        SSL_CTX_set_default_verify_paths(c);
        return c;
    }();
    return ctx;
}

} // namespace

// Keeps only hex digits, upper-cased: "ab:cd 12" becomes "ABCD12". Every other character is
// dropped.
std::string normalizeFingerprint(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (std::isxdigit(static_cast<unsigned char>(ch))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return out;
}

// Builds a P-256 key and a version-3 certificate (field value 2) whose subject is also its issuer,
// then signs it with SHA-256. Nothing is written until signing succeeds.
bool makeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, const std::string& hostName,
                               std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return fail("cannot make a key: " + lastError());
    Owned<X509> cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial non-negative when it is read as a
    // two's-complement integer.
    serial[0] &= 0x7f; // a positive serial
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Backdating by an hour tolerates clocks that run behind; 3650 days is about ten years.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    // An empty host name gets a fixed name. A longer one is cut to 64 bytes, the upper bound for a
    // common name.
    const std::string cn = hostName.empty() ? std::string("virud-server") : hostName.substr(0, 64);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("VIRud"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The same name goes into the subject alternative name, where clients match host names or
    // addresses. An IP literal gets an IP entry instead of a DNS entry.
    const std::string san = (isIpAddress(cn) ? "IP:" : "DNS:") + cn;
    for (auto [nid, value] : {std::pair{NID_basic_constraints, std::string("critical,CA:FALSE")},
                              std::pair{NID_subject_alt_name, san}}) {
        // An extension that fails to build is skipped without an error.
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str());
        if (ext) {
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return fail("cannot sign the certificate: " + lastError());

    // Written beside and renamed into place, so a crash never leaves a key without its
    // certificate; the key is the owner's alone from its first byte.
    const std::string keyTmp = keyFile + ".new", certTmp = certFile + ".new";
    ::unlink(keyTmp.c_str());
    // Removing any stale temp file first lets O_EXCL create a fresh file. fchmod then sets exactly
    // 0600, whatever the umask left.
    int kfd = ::open(keyTmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (kfd < 0) return fail("cannot write " + keyTmp + ": " + std::strerror(errno));
    ::fchmod(kfd, 0600);
    // The flush is checked so that a full disk is reported here, not lost at close.
    Owned<FILE> kf(::fdopen(kfd, "w"));
    if (!kf || !PEM_write_PrivateKey(kf.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
        std::fflush(kf.get()) != 0)
        return fail("cannot write " + keyTmp);
    kf.reset();
    Owned<FILE> cf(std::fopen(certTmp.c_str(), "w"));
    if (!cf || !PEM_write_X509(cf.get(), cert.get()) || std::fflush(cf.get()) != 0)
        return fail("cannot write " + certTmp);
    cf.reset();
    // Each rename replaces its target in one step: the key first, then the certificate.
    if (std::rename(keyTmp.c_str(), keyFile.c_str()) != 0 || std::rename(certTmp.c_str(), certFile.c_str()) != 0)
        return fail("cannot put the certificate in place: " + std::string(std::strerror(errno)));
    return true;
}

// Reads only the first PEM certificate. A missing file or unparsable content gives an empty
// fingerprint.
Fingerprint certificateFileFingerprint(const std::string& certFile) {
    Owned<FILE> f(std::fopen(certFile.c_str(), "r"));
    if (!f) return {};
    Owned<X509> cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    return fingerprintOf(cert.get());
}

// The constructor is private, so load is the only way to get a TlsServer. Any server it returns
// holds a context whose key matches its certificate. fail appends OpenSSL's last error to the
// reason and clears the queue. The half-built server is freed by its shared_ptr through the
// destructor.
std::shared_ptr<TlsServer> TlsServer::load(const std::string& certFile, const std::string& keyFile, std::string* error) {
    std::shared_ptr<TlsServer> s(new TlsServer);
    auto fail = [&](const std::string& what) -> std::shared_ptr<TlsServer> {
        if (error) *error = what + ": " + lastError();
        ERR_clear_error();
        return nullptr;
    };
    s->ctx_ = SSL_CTX_new(TLS_server_method());
    if (!s->ctx_) return fail("cannot set up TLS");
    SSL_CTX_set_min_proto_version(s->ctx_, TLS1_2_VERSION);
    // No tickets: sessions are long and few, and a ticket is one more secret to keep.
    SSL_CTX_set_num_tickets(s->ctx_, 0);
    // With tickets and the session cache both off, every connection does a full handshake.
    SSL_CTX_set_session_cache_mode(s->ctx_, SSL_SESS_CACHE_OFF);
    // A chain file can also carry intermediates sent after the leaf; the stored fingerprint is
    // that of the leaf only.
    if (SSL_CTX_use_certificate_chain_file(s->ctx_, certFile.c_str()) != 1)
        return fail("cannot read the certificate " + certFile);
    if (SSL_CTX_use_PrivateKey_file(s->ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return fail("cannot read the private key " + keyFile);
    if (SSL_CTX_check_private_key(s->ctx_) != 1) return fail("the key " + keyFile + " does not belong to " + certFile);
    s->fingerprint_ = fingerprintOf(SSL_CTX_get0_certificate(s->ctx_));
    return s;
}

TlsServer::~TlsServer() {
    if (ctx_) SSL_CTX_free(ctx_);
}

// Blocks until SSL_accept finishes, retrying only after an interrupted system call. On success the
// Connection takes the SSL object. On failure the object is freed here, and closing the connection
// is left to the caller.
bool TlsServer::handshake(Connection& c, std::string* why) const {
    SSL* ssl = SSL_new(ctx_);
    if (!ssl || SSL_set_fd(ssl, c.fd()) != 1) {
        if (why) *why = lastError();
        SSL_free(ssl);
        return false;
    }
    for (;;) {
        ERR_clear_error();
        int r = SSL_accept(ssl);
        if (r == 1) break;
        if (SSL_get_error(ssl, r) == SSL_ERROR_SYSCALL && errno == EINTR) continue;
        if (why) *why = ERR_peek_last_error() ? lastError() : std::string("the peer left during the handshake");
        ERR_clear_error();
        SSL_free(ssl);
        return false;
    }
    c.attachTls(ssl);
    return true;
}

// On failure it classifies the outcome by what the peer sent. On success it restores the old
// timeout, builds a PeerCertificate, and asks decide only when CA verification did not pass. Every
// outcome but ok frees the SSL object and closes the connection.
TlsOutcome startClientTls(Connection& c, const std::string& host,
                          const std::function<bool(const PeerCertificate&)>& decide, std::string* why,
                          NetPacket* plainReply) {
    auto say = [&](const std::string& t) {
        if (why) *why = t;
    };
    SSL_CTX* ctx = clientContext();
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    // BIO_NOCLOSE leaves the descriptor with the Connection, so freeing the SSL object does not
    // close the socket.
    BIO* bio = ssl ? BIO_new_socket(c.fd(), BIO_NOCLOSE) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        c.close();
        say("无法建立加密连接");
        return TlsOutcome::failed;
    }
    Received received;
    // received lives on this stack frame, so the callback and its argument are removed right after
    // the handshake loop.
    BIO_set_callback_ex(bio, recordReads);
    BIO_set_callback_arg(bio, reinterpret_cast<char*>(&received));
    SSL_set_bio(ssl, bio, bio);
    // An IP literal is checked against the certificate's addresses and gets no SNI, since SNI
    // carries only host names. A host name is both sent as SNI and set as the name to verify.
    if (isIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    // A server that takes the connection and then says nothing must not hang the client.
    timeval before{}, limit{30, 0};
    socklen_t len = sizeof before;
    // The old timeout is saved so it can be put back after a successful handshake; after a failure
    // the connection is closed instead.
    getsockopt(c.fd(), SOL_SOCKET, SO_RCVTIMEO, &before, &len);
    setsockopt(c.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int r;
    // Only an interrupted system call is retried; a read that times out, or any other error, ends
    // the loop with r != 1.
    do {
        ERR_clear_error();
        r = SSL_connect(ssl);
    } while (r != 1 && SSL_get_error(ssl, r) == SSL_ERROR_SYSCALL && errno == EINTR);
    BIO_set_callback_ex(bio, nullptr);
    BIO_set_callback_arg(bio, nullptr);
    if (r != 1) {
        ERR_clear_error();
        TlsOutcome out = TlsOutcome::failed;
        say("加密连接失败");
        // If nothing was received, the outcome stays failed. A first byte that is not a TLS
        // content type means the server speaks the plain wire.
        if (!received.bytes.empty() && !looksLikeTls(received.bytes)) {
            out = TlsOutcome::notTls;
            say("服务器未启用加密连接");
            // The rest of the plain packet is still on the socket: read it to see what it says.
            std::string& got = received.bytes;
            // Each read waits at most 2 seconds and asks only for the bytes still missing, so got
            // stops at exactly kPacketSize. A quiet or closed socket ends the loop early.
            while (got.size() < kPacketSize) {
                pollfd pf{c.fd(), POLLIN, 0};
                if (::poll(&pf, 1, 2000) <= 0) break;
                char buf[kPacketSize];
                ssize_t n = ::recv(c.fd(), buf, kPacketSize - got.size(), 0);
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
            // The packet is copied byte for byte only when a whole one arrived.
            if (got.size() == kPacketSize && plainReply) std::memcpy(static_cast<void*>(plainReply), got.data(), kPacketSize);
        }
        SSL_free(ssl);
        c.close();
        return out;
    }
    setsockopt(c.fd(), SOL_SOCKET, SO_RCVTIMEO, &before, sizeof before);
    PeerCertificate peer;
    // The certificate is a counted reference, freed once its subject is copied. A missing
    // certificate leaves the fingerprint empty.
    X509* cert = SSL_get1_peer_certificate(ssl);
    const bool hasCert = cert != nullptr;
    peer.fingerprint = fingerprintOf(cert);
    if (cert) {
        char subject[256] = "";
        // A subject longer than 255 characters is cut.
        X509_NAME_oneline(X509_get_subject_name(cert), subject, sizeof subject);
        peer.subject = subject;
        X509_free(cert);
    }
    // The verify result includes the name check set above. A CA-signed certificate for another
    // host is therefore not trusted by CA and goes to decide.
    peer.trustedByCa = hasCert && SSL_get_verify_result(ssl) == X509_V_OK;
    // Without a decide callback, every certificate that no CA vouches for is refused.
    if (!peer.trustedByCa && (!decide || !decide(peer))) {
        SSL_free(ssl);
        c.close();
        say("服务器证书未被信任");
        return TlsOutcome::refused;
    }
    c.attachTls(ssl);
    return TlsOutcome::ok;
}

} // namespace net
