#pragma once
// What keeps password guessing from costing everyone else: a bound on the password hashes
// computed at once (each takes memory and a core), and a delay before attempts on a name or
// from an address that failed repeatedly. The delay grows with the failures and is forgotten
// after a quiet while; nothing is ever locked, so nobody can lock a real user out.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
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

    // Holds one of the hash places while it lives.
    class HashSlot {
    public:
        explicit HashSlot(LoginGuard& g);
        ~HashSlot();
        HashSlot(const HashSlot&) = delete;
        HashSlot& operator=(const HashSlot&) = delete;

    private:
        LoginGuard& g_;
    };

    // Counts one login attempt in progress from an address while it lives; false when that
    // address already has as many in progress as one client may (then nothing is counted).
    class Attempt {
    public:
        Attempt(LoginGuard& g, std::string address);
        ~Attempt();
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;
        bool admitted() const { return admitted_; }

    private:
        LoginGuard& g_;
        std::string address_;
        bool admitted_ = false;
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
    uint64_t nextTicket_ = 0, serving_ = 0;
    std::map<std::string, Failures> byName_, byAddress_;
    std::map<std::string, int> inProgress_;
};

} // namespace virud
