#pragma once
// Personnel records that change the employee: changes, resignations and reinstatements take
// effect on their effective date. Those dated later wait and are applied once their day has come.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/store/database.h"

namespace virud {

// Today as "%Y-%m-%d" in the server's local time.
std::string todayText();

// Applies every waiting record dated today or earlier, oldest first, each in its own
// transaction. Returns how many were applied.
int applyDuePersonnelRecords(store::Database& db, const std::string& today);

// Runs the above at start and then every few minutes on a connection of its own, so a record
// dated tomorrow takes effect shortly after midnight even when the server keeps running.
class DueRecordSweeper {
public:
    explicit DueRecordSweeper(std::function<std::unique_ptr<store::Database>()> openDb);
    ~DueRecordSweeper();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread t_;
};

} // namespace virud
