/*
 * Holds the client state and routes connection and rights messages through one replaceable output
 * sink.
 */
#include "client/core/context.h"

namespace core {

ClientContext::ClientContext() {
    // Connection losses are reported wherever messages currently go.
    conn.setSink([this](int l, const std::string& t) { OutputMessage(l, t); });
}

void ClientContext::OutputMessage(int level, const std::string& text) const {
    // Messages sent before setOutput installs a sink are dropped.
    if (output_) output_(level, text);
}

void ClientContext::setOutput(net::MessageSink sink) { output_ = std::move(sink); }

int ClientContext::HasRight(uint16_t group, uint16_t function) const {
    return rights.HasRight(level, group, function, [this](int l, const std::string& t) { OutputMessage(l, t); });
}

ClientContext& clientContext() {
    // Created on the first call and shared by every later call.
    static ClientContext ctx;
    return ctx;
}

} // namespace core
