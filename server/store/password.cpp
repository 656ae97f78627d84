#include "server/store/password.h"

#include <sodium.h>
#include <stdexcept>

namespace store {

static void init() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium cannot start");
}

// Argon2id with 19 MiB and 2 passes: the current recommendation for interactive logins, safe
// with far less memory per attempt than libsodium's 64 MiB "interactive" preset.
constexpr unsigned long long kOps = 2;
constexpr size_t kMem = 19u * 1024u * 1024u;

std::string hashPassword(std::string_view pw) {
    init();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.data(), pw.size(), kOps, kMem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view pw) {
    init();
    return crypto_pwhash_str_verify(hash.c_str(), pw.data(), pw.size()) == 0;
}

bool needsRehash(const std::string& hash) {
    init();
    return crypto_pwhash_str_needs_rehash(hash.c_str(), kOps, kMem) != 0;
}

std::string randomPassword(int length) {
    init();
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string s;
    for (int i = 0; i < length; ++i) s.push_back(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return s;
}

} // namespace store
