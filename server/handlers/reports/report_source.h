#pragma once
// What report data sources and the SQL editor share: which tables no report text may read, the
// objects a data source may stand for, routine texts with their @parameters, and field lists.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "server/query/condition.h"
#include "server/store/database.h"

namespace virud {
class Ctx;
}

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

// Runs while a text a user wrote is read: it stops the statement when the time limit passes,
// the client goes away or the server stops, bounds the size of every value, and counts the rows
// and bytes of the result. A refusal then says which limit was hit.
class UserQuery {
public:
    explicit UserQuery(Ctx& c);
    ~UserQuery();
    UserQuery(const UserQuery&) = delete;
    UserQuery& operator=(const UserQuery&) = delete;

    // Counts one row of the result; false once a limit is passed (or the query was stopped).
    bool take(size_t bytes);
    // The text for the user when the query failed or stopped: the limit that was hit, or
    // `otherwise` for an error of the text itself.
    std::string refusal(const store::DbError& e, const std::string& otherwise) const;
    bool stopped() const;

private:
    void watch();
    Ctx& c_;
    store::Database& db_;
    std::chrono::steady_clock::time_point started_, deadline_;
    int64_t rows_ = 0, bytes_ = 0;
    mutable std::mutex mu_;
    std::condition_variable wake_;
    bool done_ = false;
    std::string hit_;
    std::thread watcher_;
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

// Longest texts a user's SQL or a report condition may be. Everything that reads them is a loop,
// but the database's own parser and the memory a text costs in every copy are not free.
constexpr size_t kMaxSqlText = 64 * 1024;
constexpr size_t kMaxConditionText = 32 * 1024;

// Takes "@name = literal" comparisons out of a report condition as routine arguments; each is
// replaced by a comparison that always holds, so the rest keeps its shape for the condition
// grammar. Literals are numbers or quoted texts ('' for a quote); quoted text of the condition
// is never looked into.
std::map<std::string, store::Value, query::CaseLess> takeArguments(std::string& cond);

// "CREATE|ALTER [OR REPLACE] PROCEDURE|PROC|FUNCTION|VIEW name AS body" in the SQL editor; kind
// comes back in lower case. false when the text has another shape.
struct Definition {
    std::string kind, name, body;
};
bool parseDefinition(std::string_view text, Definition& out);

// The text without a trailing ";" and blanks; false when another statement follows.
bool singleStatement(std::string text, std::string& out);

// Checks that a text is one reading statement the guard allows; the reason otherwise.
bool checkSelect(store::Database& db, const std::string& select, std::string& why);

} // namespace virud::reports
