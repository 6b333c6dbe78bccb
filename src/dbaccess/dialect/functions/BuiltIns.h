#pragma once

// The SQLite built-in functions the layer's statements call, and those SQLite's own statements behind an
// ALTER TABLE call: the one table of them. A connection's authorizer allows these and the layer's own
// functions, nothing else; a script may write only those SQL Server has too.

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

} // namespace dialect::functions
