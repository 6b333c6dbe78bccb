// The functions behind identity values and computed columns: an identity's type and a computed column's.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"

namespace dialect {

namespace functions {

void fnIdentityType(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const IdentityFacts f = identityFacts(argText(v[0]), QStringLiteral("rowid"));
    if (!f.typeKept)
        return sqlite3_result_null(ctx);
    resultText(ctx, f.type);
}

void fnComputedType(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QString type = computedTypeMark(argText(v[0]), argText(v[1]));
    if (type.isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, type);
}

} // namespace functions

} // namespace dialect
