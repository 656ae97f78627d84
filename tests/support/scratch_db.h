#pragma once
// A database of its own for a test that drives the store and the engines in-process: a SQLite
// file in a fresh folder, or, with VIRUD_TEST_POSTGRES set, a PostgreSQL database made for it and
// dropped afterwards, so one test checks whichever backend the run is about.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/store/database.h"
#include "support/server_process.h"

namespace testing_support {

class ScratchDb {
public:
    explicit ScratchDb(const std::string& tag) {
        if (const char* base = testPostgres()) {
            static std::atomic<int> serial{0};
            base_ = base;
            name_ = "virud_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
            ok_ = psql(base_, "CREATE DATABASE " + name_);
            conninfo_ = base_ + " dbname=" + name_;
            // Taking the schema lock puts in the functions the SQLite spellings need, as a
            // server does before it migrates.
            if (ok_) {
                auto db = store::openPostgres(conninfo_);
                db->holdSchemaLock(true);
                db->holdSchemaLock(false);
            }
        } else {
            std::string tmpl = "/tmp/virud-" + tag + "-XXXXXX";
            ok_ = mkdtemp(tmpl.data()) != nullptr;
            dir_ = tmpl;
        }
    }
    ~ScratchDb() {
        // Every connection of the test must be closed by now; FORCE ends any that is not.
        if (!name_.empty()) psql(base_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    bool ok() const { return ok_; }
    bool postgres() const { return !name_.empty(); }
    // A new connection to the same database each call, as another session would have.
    std::unique_ptr<store::Database> open() const {
        return postgres() ? store::openPostgres(conninfo_) : store::openSqlite(dir_ + "/t.db");
    }

private:
    bool ok_ = false;
    std::string base_, name_, conninfo_, dir_;
};

} // namespace testing_support
