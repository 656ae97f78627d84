#pragma once
// A few database connections shared by every session: a request takes one when it first touches
// the database and gives it back when it is answered. Connections (and what they keep: prepared
// statements, the memory map, remembered totals) serve everyone instead of one idle session each.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store/database.h"

namespace virud {

class DbPool {
public:
    using Opener = std::function<std::unique_ptr<store::Database>()>;
    DbPool(Opener open, int size);

    // Waits while every connection is in use; throws what opening a new one throws.
    std::unique_ptr<store::Database> acquire();
    void release(std::unique_ptr<store::Database> db);

    // What the server keeps about its users between requests (their row, their rights), each
    // entry tagged with the change stamp of the tables it was read from: a stamp that moved
    // makes it a miss, so a change acts on the very next request.
    std::optional<std::string> recall(const std::string& key, int64_t stamp);
    void keep(const std::string& key, int64_t stamp, std::string value);
    // Texts users write (report data, the SQL editor) may hold a connection until their time
    // limit: they get all connections but one, so a login or an ordinary request always finds
    // one. Waits up to `wait`; false when none came free.
    bool takeUserQuerySlot(std::chrono::milliseconds wait);
    void releaseUserQuerySlot();

private:
    Opener open_;
    int size_;
    int opened_ = 0;
    std::mutex mu_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<store::Database>> idle_;
    struct Kept {
        int64_t stamp;
        std::string value;
    };
    std::mutex keptMu_;
    std::unordered_map<std::string, Kept> kept_;
    int userQueries_ = 0;
    std::condition_variable userQueryDone_;
};

} // namespace virud
