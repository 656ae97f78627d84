#pragma once
// What keeps password guessing from costing everyone else: a bound on the password hashes
// computed at once (each takes memory and a core), and a delay before attempts on a name or
// from an address that failed repeatedly. The delay grows with the failures and is forgotten
// after a quiet while; nothing is ever locked, so nobody can lock a real user out.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace store {
class Database;
}

namespace virud {

class LoginGuard {
public:
    LoginGuard();
    static LoginGuard& instance();
    void setMaxHashes(int n);

    // The wait owed before the next attempt with this name from this address.
    std::chrono::milliseconds delayFor(const std::string& name, const std::string& address);
    void failed(const std::string& name, const std::string& address);
    void succeeded(const std::string& name, const std::string& address);
    // The same, kept in the database when servers share one (PostgreSQL); in this process's
    // memory otherwise, or when the database cannot answer.
    std::chrono::milliseconds delayFor(store::Database& db, const std::string& name, const std::string& address);
    void failed(store::Database& db, const std::string& name, const std::string& address);
    void succeeded(store::Database& db, const std::string& name, const std::string& address);

    // Holds one of the hash places while it lives. Attempts wait their turn address by address
    // in rotation, oldest first within an address: a flood from one place queues behind itself,
    // and an office of fifty behind one address still gets in, one turn per round. ok() is false
    // when no place came free before the deadline.
    class HashSlot {
    public:
        HashSlot(LoginGuard& g, const std::string& address, std::chrono::steady_clock::time_point deadline);
        ~HashSlot();
        HashSlot(const HashSlot&) = delete;
        HashSlot& operator=(const HashSlot&) = delete;
        bool ok() const { return ok_; }

    private:
        LoginGuard& g_;
        bool ok_ = false;
    };

    // For tests: forget every failure.
    void reset();
    // For a program that runs many sessions one after another (the fuzzer): a ceiling on the
    // wait owed, zero for none. Failures are counted as before.
    void setMaxDelay(std::chrono::milliseconds ceiling);

private:
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };
    std::chrono::milliseconds delayAfter(int failures) const;
    int countOf(std::map<std::string, Failures>& m, const std::string& key, std::chrono::steady_clock::time_point now);
    void forgetOld(std::chrono::steady_clock::time_point now);

    std::mutex mu_;
    std::condition_variable freed_;
    int maxHashes_ = 2;
    std::atomic<int64_t> maxDelayMs_;
    int hashing_ = 0;
    uint64_t nextTicket_ = 0;
    // Tickets waiting for a hash place, by address, and the address served last.
    std::map<std::string, std::deque<uint64_t>> waiting_;
    std::string lastServed_;
    uint64_t nextInLine() const;
    std::map<std::string, Failures> byName_, byAddress_;
};

} // namespace virud
