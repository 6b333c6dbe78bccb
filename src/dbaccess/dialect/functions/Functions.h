#pragma once

// The server's functions and the text collation, registered on a connection.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/types/SessionOptions.h"

#include <memory>

struct sqlite3;

namespace dialect {

class ConstraintCatalogue;

// The functions read the connection's SET options from `options` (the defaults when none is given);
// `constraints` gets the connection's constraint catalogue, whose kept statement its holder must release
// before the connection closes.
// DEFAULT written as a function's argument reaches the function as tsql_default()'s value: a pointer of this
// type, which reads as NULL anywhere else.
inline constexpr const char* kDefaultArgument = "tsql_default";
// A call of a schema's scalar function passes after its arguments tsql_argument_types(part...)'s value: a
// pointer of this type to the types their written forms give them (a part as a sql_variant keeps it, "" where
// the form does not tell), which a sql_variant parameter keeps.
inline constexpr const char* kArgumentTypes = "tsql_argument_types";

// SQLite's name of the collation the column `column` of the first of `tables` (comma-separated) that has it
// is declared in; empty when none has it or it is of no text type (Collations.cpp).
QString declaredCollation(sqlite3* h, const QString& tables, const QString& column);
// The server's collations on a connection the layer does not run (a database file being made).
bool registerServerCollations(sqlite3* h);
// SQLite's name of the database's own collation; empty for the default one (Collations.cpp).
QString databaseCollationOf(sqlite3* h);

bool registerFunctions(sqlite3* h, const ServerContext* context,
                       std::shared_ptr<const SessionOptions> options = nullptr,
                       std::shared_ptr<ConstraintCatalogue>* constraints = nullptr);

} // namespace dialect
