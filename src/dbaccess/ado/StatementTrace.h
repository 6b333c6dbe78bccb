#pragma once

// A record of every statement SQLite runs in this process, for bench/sql_replay: nothing is recorded unless
// the program was started with ACTUALIZADOR_SQL_TRACE naming the file to write.

namespace ado {

// Call once, before any connection opens. Without the variable it does nothing.
void traceStatementsFromEnvironment();

} // namespace ado
