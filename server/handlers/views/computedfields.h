#pragma once
// Computed columns and formulas over a record view's own columns: which columns a formula may
// name, and how computed columns join a page of rows.
#include <string>
#include <vector>

#include "server/handlers/views/viewdefs.h"
#include "server/query/formula.h"

namespace virud {

// The view's own stored columns (the base fields a formula may name), in display order.
struct BaseField {
    int id = 0;           // view field id
    std::string name;     // as formulas name it
    std::string caption;
    std::string column;   // the SELECT expression ("r.Sam_Base")
    std::string dataType; // view field type: int, real, text, date
    bool key = false;
};
std::vector<BaseField> baseFields(const ViewDef& v, const std::vector<ViewField>& fields);

// Slots follow the order of `base`. Numbers are assignable unless they are the record's key.
formula::Schema schemaOf(const std::vector<BaseField>& base);

// Adds to `select` the base columns the shown computed columns read, and gives those columns
// their evaluation. A formula that no longer checks (a column it named was removed) shows empty.
void attachComputedColumns(store::Database& db, const ViewDef& v, const std::vector<ViewField>& all,
                           std::vector<ViewField>& shown, std::string& select);

// A value of the row as a formula sees it.
formula::Value formulaValue(const store::Statement& st, int col, formula::Type type);

} // namespace virud
