#pragma once
// Copies of a SQLite database taken while the server keeps serving, and putting one back.
#include <string>

namespace virud::ops {

// Writes a consistent copy of the database at dbPath to file: every transaction committed
// before the copy began, none that commits while it runs. The copy is checked before it takes
// the target's name, so an existing file there is replaced only by a sound copy. Returns an
// empty text on success, else what went wrong.
std::string backupSqlite(const std::string& dbPath, const std::string& file);

// Replaces the contents of the database at dbPath with a copy made by backupSqlite. The
// server must be stopped: sessions of a running server would keep working on what they read
// before, so a database a server holds (holdSqliteDatabase) is refused. The copy is checked
// first; a damaged one leaves the database as it was.
std::string restoreSqlite(const std::string& file, const std::string& dbPath);

// Keeps every other server and restore off the SQLite database at dbPath until this process
// ends, through a lock on the file dbPath + ".lock" beside it (SQLite's own locks last one
// transaction, and the attendance computation's busy flag and the sweeper assume one server per
// SQLite file). Empty when held; otherwise why not. A lock file that cannot be made is no refusal:
// the database's own opening then says what is wrong.
std::string holdSqliteDatabase(const std::string& dbPath);

} // namespace virud::ops
