#pragma once
// What report data sources and the SQL editor share: which tables no report text may read, the
// objects a data source may stand for, routine texts with their @parameters, and field lists.
#include <string>
#include <string_view>
#include <vector>

#include "server/store/database.h"

namespace virud::reports {

// Credentials and server settings stay out of reach of every text a user runs.
struct CredentialGuard : store::Database::ReadGuard {
    bool hidden(std::string_view table) const override;
};
bool hiddenObject(std::string_view name);

// Holds the guard for as long as it lives.
class Guarded {
public:
    explicit Guarded(store::Database& db);
    ~Guarded();
    bool ok() const { return ok_; }

private:
    store::Database& db_;
    CredentialGuard guard_;
    bool ok_;
};

bool plainIdentifier(std::string_view name);
std::string quoteIdentifier(std::string_view name);

// The catalogue's type text of a database object: "用户表", "视图", "存储过程", "表函数"; empty
// when there is no such object (or it is hidden).
std::string objectType(store::Database& db, const std::string& name);

// A routine text with its @parameters turned into '?' placeholders, in order of appearance.
struct Expanded {
    std::string sql;
    std::vector<std::string> params; // names with their "@", one per placeholder
};
Expanded expandParameters(std::string_view text);
// The distinct @names of a text, in order of first appearance.
std::vector<std::string> parameterNames(std::string_view text);

struct FieldInfo {
    std::string name, type, description;
};
// The columns of a table, view or routine; throws store::DbError when the object cannot be read.
std::vector<FieldInfo> discoverFields(store::Database& db, const std::string& name, const std::string& type);

// Checks that a text is one reading statement the guard allows; the reason otherwise.
bool checkSelect(store::Database& db, const std::string& select, std::string& why);

} // namespace virud::reports
