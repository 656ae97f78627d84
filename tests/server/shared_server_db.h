#pragma once
// A shared server and a connection of the suite's own to its database, to look at what the
// requests wrote.
#include <memory>

#include "client_session.h"
#include "support/server_db.h"

namespace testing_support {

template <class Tag> struct SharedServerWithDb : SharedServer<Tag> {
    static inline std::unique_ptr<store::Database> db;
    static void SetUpTestSuite() {
        SharedServer<Tag>::SetUpTestSuite();
        db = openServerDb(SharedServer<Tag>::server);
    }
    static void TearDownTestSuite() {
        db.reset();
        SharedServer<Tag>::TearDownTestSuite();
    }
};

} // namespace testing_support
