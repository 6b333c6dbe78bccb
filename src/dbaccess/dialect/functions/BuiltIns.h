#pragma once

// The functions a name in a statement may reach: SQL Server's built-ins, the only ones a script may call by
// a name of one part; the SQLite built-ins the layer's statements call, and those SQLite's own statements
// behind an ALTER TABLE call. A connection's authorizer allows these and the layer's own functions, nothing
// else; the translator refuses a script's call of any other function the engine answers to.

#include <QStringView>

#include <string_view>

namespace dialect::functions {

struct BuiltIn {
    const char* name;   // lower case, as SQLite names it to the authorizer
    bool serverName;    // SQL Server has a function of this name: a script may call it
};

// The table's row of `name` (lower case), or null when it is none of them.
const BuiltIn* usedBuiltIn(std::string_view name);
// The same for a name as a script writes it, in any case.
const BuiltIn* usedBuiltIn(QStringView name);

// Whether `name` (lower case) is one of SQLite's functions the layer writes only into statements of its own,
// never into a view's or trigger's text: printf, typeof and those SQLite's statements behind ALTER TABLE
// call.
bool ownStatementsOnly(std::string_view name);

// Whether SQL Server has a built-in function of this name (any case).
bool serverFunction(QStringView name);
// Whether the engine answers a call of this name (any case) with a function of its own: one of SQLite's or
// one the layer registers (tsql_*, like), whatever a script may call.
bool engineFunction(QStringView name);

} // namespace dialect::functions
