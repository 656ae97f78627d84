#include "server/login_guard.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "server/store/database.h"

namespace virud {

namespace {
using Clock = std::chrono::steady_clock;
// A few mistakes cost nothing; after that each failure doubles the wait, up to a ceiling low
// enough that a real user whose name is being guessed still gets in.
constexpr int kFreeFailures = 3;
constexpr std::chrono::milliseconds kFirstDelay{250};
constexpr std::chrono::milliseconds kMaxDelay{4000};
constexpr std::chrono::minutes kForgetAfter{10};
// Bounds the tables when addresses or names are many.
constexpr size_t kMaxTracked = 10000;
} // namespace

LoginGuard::LoginGuard() : maxDelayMs_(kMaxDelay.count()) {}

LoginGuard& LoginGuard::instance() {
    static LoginGuard g;
    return g;
}

void LoginGuard::setMaxHashes(int n) {
    std::lock_guard lk(mu_);
    maxHashes_ = std::max(1, n);
}

int LoginGuard::countOf(std::map<std::string, Failures>& m, const std::string& key, Clock::time_point now) {
    auto it = m.find(key);
    if (it == m.end()) return 0;
    if (now - it->second.last > kForgetAfter) {
        m.erase(it);
        return 0;
    }
    return it->second.count;
}

std::chrono::milliseconds LoginGuard::delayFor(const std::string& name, const std::string& address) {
    std::lock_guard lk(mu_);
    auto now = Clock::now();
    return delayAfter(std::max(countOf(byName_, name, now), countOf(byAddress_, address, now)));
}

std::chrono::milliseconds LoginGuard::delayAfter(int n) const {
    if (n < kFreeFailures) return std::chrono::milliseconds(0);
    int shift = std::min(n - kFreeFailures, 10);
    return std::min(kFirstDelay * (1 << shift), std::chrono::milliseconds(maxDelayMs_.load()));
}

void LoginGuard::setMaxDelay(std::chrono::milliseconds ceiling) {
    maxDelayMs_ = std::max<int64_t>(0, ceiling.count());
}

namespace {
bool shared(store::Database& db) { return db.backend() == "postgres"; }
int64_t wallSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
const int64_t kForgetSeconds = std::chrono::duration_cast<std::chrono::seconds>(kForgetAfter).count();
} // namespace

std::chrono::milliseconds LoginGuard::delayFor(store::Database& db, const std::string& name, const std::string& address) {
    if (shared(db)) try {
            auto n = db.scalarInt("SELECT MAX(Lf_Count) FROM login_failures WHERE ((Lf_Kind=0 AND Lf_Who=?) OR "
                                  "(Lf_Kind=1 AND Lf_Who=?)) AND Lf_Last>=?",
                                  name, address, wallSeconds() - kForgetSeconds);
            return delayAfter(static_cast<int>(n.value_or(0)));
        } catch (const store::DbError& e) {
            std::fprintf(stderr, "virud: login failures: %s\n", e.what());
        }
    return delayFor(name, address);
}

void LoginGuard::failed(store::Database& db, const std::string& name, const std::string& address) {
    if (shared(db)) try {
            const int64_t now = wallSeconds();
            // A count older than the forgetting time starts again at one.
            auto st = db.prepare("INSERT INTO login_failures(Lf_Kind, Lf_Who, Lf_Count, Lf_Last) VALUES(?, ?, 1, ?) "
                                 "ON CONFLICT(Lf_Kind, Lf_Who) DO UPDATE SET Lf_Count = CASE WHEN "
                                 "excluded.Lf_Last - login_failures.Lf_Last > ? THEN 1 ELSE login_failures.Lf_Count + 1 END, "
                                 "Lf_Last = excluded.Lf_Last");
            for (auto [kind, who] : {std::pair{0, &name}, std::pair{1, &address}}) {
                st->reset();
                st->args(kind, *who, now, kForgetSeconds);
                st->step();
            }
            db.run("DELETE FROM login_failures WHERE Lf_Last<?", now - kForgetSeconds);
            return;
        } catch (const store::DbError& e) {
            std::fprintf(stderr, "virud: login failures: %s\n", e.what());
        }
    failed(name, address);
}

void LoginGuard::succeeded(store::Database& db, const std::string& name, const std::string& address) {
    if (shared(db)) try {
            // The address keeps its count, as in memory.
            db.run("DELETE FROM login_failures WHERE Lf_Kind=0 AND Lf_Who=?", name);
            return;
        } catch (const store::DbError& e) {
            std::fprintf(stderr, "virud: login failures: %s\n", e.what());
        }
    succeeded(name, address);
}

void LoginGuard::forgetOld(Clock::time_point now) {
    for (auto* m : {&byName_, &byAddress_}) {
        if (m->size() < kMaxTracked) continue;
        std::erase_if(*m, [&](const auto& kv) { return now - kv.second.last > kForgetAfter; });
        // Still full of fresh entries: drop the oldest half rather than grow without bound.
        if (m->size() >= kMaxTracked) {
            std::vector<Clock::time_point> times;
            for (const auto& kv : *m) times.push_back(kv.second.last);
            std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
            auto cut = times[times.size() / 2];
            std::erase_if(*m, [&](const auto& kv) { return kv.second.last < cut; });
        }
    }
}

void LoginGuard::failed(const std::string& name, const std::string& address) {
    std::lock_guard lk(mu_);
    auto now = Clock::now();
    forgetOld(now);
    for (auto [m, key] : {std::pair{&byName_, &name}, std::pair{&byAddress_, &address}}) {
        auto& f = (*m)[*key];
        if (now - f.last > kForgetAfter) f.count = 0;
        ++f.count;
        f.last = now;
    }
}

void LoginGuard::succeeded(const std::string& name, const std::string& address) {
    std::lock_guard lk(mu_);
    // The address keeps its count: one good account must not wash out guesses at others.
    (void)address;
    byName_.erase(name);
}

void LoginGuard::reset() {
    std::lock_guard lk(mu_);
    byName_.clear();
    byAddress_.clear();
}

// The ticket whose turn is next: the oldest of the first address after the one served last.
uint64_t LoginGuard::nextInLine() const {
    if (waiting_.empty()) return UINT64_MAX;
    auto it = waiting_.upper_bound(lastServed_);
    if (it == waiting_.end()) it = waiting_.begin();
    return it->second.front();
}

LoginGuard::HashSlot::HashSlot(LoginGuard& g, const std::string& address, Clock::time_point deadline) : g_(g) {
    std::unique_lock lk(g_.mu_);
    const uint64_t ticket = g_.nextTicket_++;
    auto& queue = g_.waiting_[address];
    queue.push_back(ticket);
    ok_ = g_.freed_.wait_until(lk, deadline, [&] { return g_.hashing_ < g_.maxHashes_ && g_.nextInLine() == ticket; });
    auto it = g_.waiting_.find(address);
    std::erase(it->second, ticket);
    if (it->second.empty()) g_.waiting_.erase(it);
    if (ok_) {
        ++g_.hashing_;
        g_.lastServed_ = address;
    }
    lk.unlock();
    // The next in line may fit in another free place, or move up now that this one left.
    g_.freed_.notify_all();
}

LoginGuard::HashSlot::~HashSlot() {
    if (!ok_) return;
    {
        std::lock_guard lk(g_.mu_);
        --g_.hashing_;
    }
    g_.freed_.notify_all();
}

} // namespace virud
