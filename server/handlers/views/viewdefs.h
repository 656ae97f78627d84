#pragma once
// The record views as the database defines them: which table, which fields, how they show.
// Every handler of the record views reads its view through here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/handlers/admin/department_scope.h"
#include "server/query/condition.h"
#include "server/store/database.h"

namespace virud {

class Ctx;

struct ViewDef {
    int type = 0;
    std::string name, table, keyColumn, keyField, keyExpr, from, baseFrom, baseAlias;
    bool hasEmployee = true;
    int auditSteps = 0;
    int pageSize = 50;
};

struct ViewField {
    int id = 0;
    std::string field, alias, caption, expr, condExpr, dataType;
    bool show = true;
    int align = 0;
    int order = 0;
    bool descending = false;
    int width = 100;
    std::optional<int> decimals, rounding;
    bool extension = false;
    int calcId = 0; // a computed column: its value comes from `calc`, not from the SELECT
    std::function<std::string(const store::Statement&)> calc;
    bool numeric() const { return dataType == "int" || dataType == "real"; }
};

std::optional<ViewDef> loadView(store::Database& db, int type);
// In display order.
std::vector<ViewField> loadFields(store::Database& db, int type);

// Field names a condition may use. With baseOnly, only plain columns of the view's own table,
// so a condition that compiles against it needs no joins.
query::Whitelist whitelistFor(const std::vector<ViewField>& fields, const std::string& baseAlias, bool baseOnly);
bool isBaseColumn(const std::string& expr, const std::string& alias);

// A column value as the lists show it: decimals and rounding applied to numbers.
std::string formatValue(const store::Statement& st, int col, const ViewField& f);

// Titles may not carry the separators of the column-definition text.
std::string cleanCaption(std::string caption);

// A page of a view as SQL: the count and the rows share the compiled condition's parameters;
// the rows take the page size and offset after them.
struct PageQuery {
    std::string error; // where the condition does not parse; nothing else is set then
    std::string countSql, rowsSql;
    // When the order is the key alone: the page after a known key, or before one (both take the
    // parameters, the key, the page size, then how many rows to pass over first).
    std::string seekAfterSql, seekBeforeSql;
    std::vector<store::Value> params;
    std::vector<ViewField> shown;
    int pageSize = 0;
    int page = 1;
    // Without a condition the total is the table's row count, all of it or the scope's
    // departments' share (user > 0), which the store may keep without counting.
    std::string totalTable, totalColumn;
    int totalUser = 0;
    bool plainTotal = false;
    // The stamp of the tables read, taken by countRows before anything is read: what is
    // remembered for this query (total, page edges) holds while it stays the same.
    mutable std::optional<int64_t> stamp;
    // All rows of one table in the order of its row key: page edges then hold across writes
    // past them (keyVersion, taken with the stamp).
    std::string keyTable, keyColumn;
    mutable std::optional<int64_t> keyVersion;
    bool sorted = false; // ordered by the column the client asked for
    void bindRows(store::Statement& st) const;
};
// condition = employee part, line feed, view part, as the client sends it. Views of employee
// data keep to the scope's departments, in the count as in the rows.
// The column a user sorted a view of several pages by: its index among the shown columns and
// the list's sort state (0 ascending, 1 descending, 2 shorter texts first, 3 longer first).
struct PageOrder {
    int column = -1;
    int state = 0;
};
// The order a client asks for in the request's second text ("column,state"); none when empty
// or not of that form.
PageOrder parsePageOrder(const std::string& text);
PageQuery buildPageQuery(store::Database& db, const ViewDef& v, const std::string& condition, int page,
                         const DepartmentScope& scope, PageOrder sort = {});

// The number of rows the page query's condition matches (remembered while the data is unchanged).
int64_t countRows(store::Database& db, const PageQuery& q);
// The page's rows (key first, then the shown columns), by seeking from a neighbouring page's
// remembered key where the order allows, by OFFSET otherwise. After reading them, tell
// rememberPage the page's first and last key.
std::unique_ptr<store::Statement> openPage(store::Database& db, const PageQuery& q);
void rememberPage(store::Database& db, const PageQuery& q, int64_t firstKey, int64_t lastKey);
std::string employeeKey(const ViewDef& v);

// Answers -1 with the refusal when the user lacks the right. Replies that open a chain or a
// batch must refuse with -1: anything else would be read as data or as one result of many.
bool needRight(Ctx& c, int group, int function);
// Whether record id of the view belongs to an employee of the session's departments (always
// true for administrators and for views that hold no employee data). A missing record is false.
bool recordInScope(Ctx& c, const ViewDef& v, int64_t id);

// Answers -1 when the type names no record view.
std::optional<ViewDef> requireView(Ctx& c, int type);

} // namespace virud
