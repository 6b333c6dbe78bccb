#pragma once

#include <QString>

namespace dbaccess {

// A statement of the SQL Server dialect rewritten for Oracle: row limits, function names, quoted
// identifiers, date literals, conversions, empty-text comparisons, date styles. Pure text; the caller
// decides that the connection is Oracle. A text with an odd number of single quotes comes back unchanged.
QString oracleDialect(const QString& statement);

// Positions of the first "TOP" keyword outside literals (-1 when none): a whole word followed by a blank.
int findTopOutsideLiterals(const QString& statement);

} // namespace dbaccess
