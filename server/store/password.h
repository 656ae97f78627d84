#pragma once
#include <string>
#include <string_view>

namespace store {

// Argon2id hashes in libsodium's self-describing string form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// A readable random password for first-start accounts nobody configured.
std::string randomPassword(int length = 12);

} // namespace store
