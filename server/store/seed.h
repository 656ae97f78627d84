#pragma once
// Demo data. Each area contributes a step with an order number; steps run in order inside one
// transaction when a new database is created with --seed demo (or large).
#include <functional>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace store {

struct SeedOptions {
    bool large = false; // fill the big tables for benchmarks
};

struct SeedStep {
    int order;
    const char* name;
    std::function<void(Database&, const SeedOptions&)> run;
};

std::vector<SeedStep>& seedSteps();

struct SeedRegistrar {
    SeedRegistrar(int order, const char* name, std::function<void(Database&, const SeedOptions&)> fn) {
        seedSteps().push_back({order, name, std::move(fn)});
    }
};

// Creates the accounts every database needs (the first super administrator) and, when asked,
// the demo company. Passwords come from the environment; missing ones are generated and
// printed once, since nobody can read them back from the hashes.
void seedDatabase(Database& db, const std::string& mode);

// A deterministic pseudo-random stream so every demo database is the same.
class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : s_(seed ? seed : 1) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    template <class C> const auto& pick(const C& c) { return c[next() % std::size(c)]; }

private:
    uint64_t s_;
};

} // namespace store
