#pragma once
// The state of the one logged-in client: its connection, user and rights, and where messages go.
// Windows reach it through clientContext(); tests build their own and install it.
#include <functional>
#include <string>

#include "client/core/rights.h"
#include "net/connection.h"

namespace core {

struct ClientContext {
    net::Connection conn;
    Rights rights;
    int userId = -1;
    std::string userName;
    int level = 0; // 0 ordinary, 1 administrator, 2 super administrator
    // The ribbon's highlight text, which the record views mark in their cells.
    std::string highlightText;
    // Empties the output pane (no-op until a pane exists).
    std::function<void()> clearOutput;

    ClientContext();
    // Writes one message through the output sink (the pane, or a message box before it exists).
    void OutputMessage(int level, const std::string& text) const;
    void setOutput(net::MessageSink sink);
    int HasRight(uint16_t group, uint16_t function) const;
    int CheckRight(uint16_t group, uint16_t function, std::string& msg) const {
        return rights.CheckRight(level, group, function, msg);
    }

private:
    net::MessageSink output_;
};

ClientContext& clientContext();

} // namespace core
