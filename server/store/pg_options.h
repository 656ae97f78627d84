#pragma once
// Settings of the PostgreSQL backend that come from the server's command line.

namespace store {

// The time a user's text (a report source, the SQL editor) may run on PostgreSQL before the
// database cancels it (statement_timeout); the server's own statements have no limit.
void setPostgresUserTextTimeout(int seconds);

} // namespace store
