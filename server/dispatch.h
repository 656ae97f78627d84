#pragma once
// The table from (class, op) to handlers. Handler files register themselves with a static
// Registrar, so adding an area means adding a file, not editing a central list.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/packet.h"

namespace virud {

class Ctx;
using Handler = std::function<void(Ctx&)>;

enum class Needs {
    nothing, // allowed before login
    login,
    admin, // level 1 or 2
    super, // level 2
};

// How the request's payload travels. Most requests follow the generic rule; those that use
// `length` as a number (or carry their own blocks) read what they need themselves.
enum class Framing {
    generic, // length 0: none; 1..200: inline; above: one follow-up block
    raw,     // length is an argument; the handler reads any blocks itself
};

struct Route {
    Handler fn;
    Needs needs = Needs::login;
    Framing framing = Framing::generic;
    // Bytes of a fixed record that follow the packet of a raw request. When the session refuses
    // the request before its handler runs, it still reads them so the stream stays in step.
    size_t trailer = 0;
    // The same for requests whose record size depends on the packet (the view type in selector).
    std::function<size_t(const net::NetPacket&)> trailerOf;
    // Runs a text the user wrote: it waits for one of the pool's places for such texts.
    bool userQuery = false;
    // Writes one small record: a run of such requests already waiting on the connection is
    // handled in one transaction, each in its own savepoint, and answered after the commit.
    bool groupCommit = false;
};

class Dispatch {
public:
    void on(uint16_t cls, uint16_t op, Handler fn, Needs needs = Needs::login,
            Framing framing = Framing::generic);
    // Declares the fixed record that follows the packet of an already registered raw request.
    void trailer(uint16_t cls, uint16_t op, size_t bytes);
    void trailer(uint16_t cls, uint16_t op, std::function<size_t(const net::NetPacket&)> bytesOf);
    void markUserQuery(uint16_t cls, uint16_t op);
    void markGroupCommit(uint16_t cls, uint16_t op);
    // Requests whose payload is a text (or two NUL-separated ones) and whose `length` peers
    // fill or leave 0 as they please: the payload field is read up to its last text whatever
    // `length` says, unless it announces a follow-up block.
    static bool payloadIsText(uint16_t cls, uint16_t op);
    const Route* find(uint16_t cls, uint16_t op) const;
    size_t size() const { return routes_.size(); }
    // Every registered (class, op), ordered by class then op.
    std::vector<std::pair<uint16_t, uint16_t>> keys() const;

    // Every handler registered through Registrar.
    static Dispatch& global();

private:
    std::map<uint32_t, Route> routes_;
};

struct Registrar {
    explicit Registrar(void (*fn)(Dispatch&)) { fn(Dispatch::global()); }
};

} // namespace virud
