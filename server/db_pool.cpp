/*
 * Lends database connections up to a fixed count, opening them lazily and reusing returned ones,
 * and caps how many user-written queries may hold one at once. One mutex guards the idle list, the
 * opened count and the query count; a second guards a stamp-checked cache of strings. Each acquire
 * must be paired with a release, and each taken slot with releaseUserQuerySlot.
 */
#include "server/db_pool.h"

#include <algorithm>

namespace virud {

// A size below 1 becomes 1.
DbPool::DbPool(Opener open, int size) : open_(std::move(open)), size_(std::max(1, size)) {}

std::unique_ptr<store::Database> DbPool::acquire() {
    std::unique_lock lk(mu_);
    // opened_ counts every connection that exists, idle or lent out, so this waits only when all
    // size_ exist and none is idle.
    freed_.wait(lk, [&] { return !idle_.empty() || opened_ < size_; });
    if (!idle_.empty()) {
        auto db = std::move(idle_.back());
        idle_.pop_back();
        return db;
    }
    ++opened_;
    // The increment reserves the slot before the lock is dropped for a possibly slow open. A
    // failed or null open gives the slot back and wakes one waiter.
    lk.unlock();
    try {
        auto db = open_();
        if (db) return db;
    } catch (...) {
        std::lock_guard again(mu_);
        --opened_;
        freed_.notify_one();
        throw;
    }
    std::lock_guard again(mu_);
    --opened_;
    freed_.notify_one();
    return nullptr;
}

bool DbPool::takeUserQuerySlot(std::chrono::milliseconds wait) {
    std::unique_lock lk(mu_);
    // A pool of 4 allows 3 user queries; pools of 1 or 2 allow 1.
    const int room = std::max(1, size_ - 1);
    if (!userQueryDone_.wait_for(lk, wait, [&] { return userQueries_ < room; })) return false;
    ++userQueries_;
    return true;
}

void DbPool::releaseUserQuerySlot() {
    {
        std::lock_guard lk(mu_);
        --userQueries_;
    }
    userQueryDone_.notify_one();
}

void DbPool::release(std::unique_ptr<store::Database> db) {
    if (!db) return;
    db->holdCountersForRequest(false);
    // A handler that left a transaction open must not hand it to the next request.
    if (db->inTransaction()) {
        // A rollback error is swallowed so that the connection still returns to the pool.
        try {
            db->rollback();
        } catch (...) {
        }
    }
    {
        std::lock_guard lk(mu_);
        idle_.push_back(std::move(db));
    }
    freed_.notify_one();
}

std::optional<std::string> DbPool::recall(const std::string& key, int64_t stamp) {
    std::lock_guard lk(keptMu_);
    auto it = kept_.find(key);
    // A stale entry stays until keep overwrites it or the cache is cleared.
    if (it == kept_.end() || it->second.stamp != stamp) return std::nullopt;
    return it->second.value;
}

void DbPool::keep(const std::string& key, int64_t stamp, std::string value) {
    std::lock_guard lk(keptMu_);
    // The whole cache is dropped at 8192 entries; later recalls simply miss.
    if (kept_.size() >= 8192) kept_.clear();
    kept_[key] = {stamp, std::move(value)};
}

} // namespace virud
