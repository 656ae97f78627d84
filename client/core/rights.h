#pragma once
// The rights table fetched after login and the check every guarded command makes.
#include <cstdint>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/rowstream.h"

namespace core {

struct AppRight {
    uint32_t group = 0;
    uint32_t function = 0;
    int32_t value = 0; // 0 denied, anything else granted (handed back as is)
    std::string name;  // at most 79 bytes kept
};

class Rights {
public:
    void clear() { table_.clear(); }
    void add(AppRight r) { table_.push_back(std::move(r)); }
    const std::vector<AppRight>& table() const { return table_; }

    // Parses one payload of the rights reply: records of group, function, value, name.
    void appendPayload(std::span<const char> payload);

    // 1 (or the entry's non-zero value) allowed, 0 denied, 2 not rights-controlled.
    int CheckRight(int userLevel, uint16_t group, uint16_t function, std::string& message) const;
    // CheckRight plus the standard messages through the sink.
    int HasRight(int userLevel, uint16_t group, uint16_t function, const net::MessageSink& sink) const;

private:
    std::vector<AppRight> table_;
};

// Empties the table and reloads it for the logged-in user; result as ExchangeRequest.
int FetchAppRights(net::Connection& c, int userId, Rights& rights);

} // namespace core
