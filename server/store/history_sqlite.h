#pragma once
// The SQLite side of the change history that SQL cannot say cheaply: the changed fields of a row,
// built in one pass by the connection rather than by string concatenation in every trigger.
struct sqlite3;

namespace store {

// virud_history_fields(kind, names, value, ...) for 'add' and 'delete', and
// virud_history_fields('change', names, old, new, ...): the row's fields that are set (add,
// delete) or that differ (change), as the object {"name":[old,new],...}; NULL for an update that
// changed nothing. names lists the columns in the order of their values, each as its JSON key
// behind one character: '=' plain, '*' a secret (only that it is set shows), '#' binary. Behind a
// kind, '+' asks for one part of a wide table's fields: the ',"name":[old,new]' pieces alone
// ('' when none), to be joined with the other parts.
void registerHistoryFields(sqlite3* db);

} // namespace store
