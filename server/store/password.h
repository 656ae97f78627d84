#pragma once
#include <string>
#include <string_view>

namespace store {

// Argon2id hashes in libsodium's self-describing string form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// True when the hash was made with other parameters than hashPassword uses now; the parameters
// travel in the hash, so old hashes still verify and are replaced at the next good login.
bool needsRehash(const std::string& hash);
// A readable random password for first-start accounts nobody configured.
std::string randomPassword(int length = 12);

} // namespace store
