// The server's configuration file: every line either becomes an option pair or stops the whole
// read with an error naming its line, never both, and no value comes back empty.
#include <cstdint>
#include <string>
#include <string_view>

#include "server/ops/config_file.h"

namespace {
constexpr std::string_view kAllowed[] = {"db", "postgres", "listen", "seed", "max-connections", "io-timeout"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto args = virud::ops::readConfigText(std::string_view(reinterpret_cast<const char*>(data), size),
                                                 "virud.conf", kAllowed, error);
    if (!error.empty() && !args.empty()) __builtin_trap();
    if (args.size() % 2 != 0) __builtin_trap();
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0 || args[i + 1].empty()) __builtin_trap();
    }
    return 0;
}
