// The functions behind identity values and computed columns: the next identity of a statement's rows, an
// identity's type and a computed column's.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"

namespace dialect {

namespace functions {

void fnIdentityNext(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // The statement's counter lives beside its constant first argument as long as the statement runs.
    auto* next = static_cast<__int128*>(sqlite3_get_auxdata(ctx, 0));
    if (!next) {
        next = new __int128(optionsOf(ctx).firstIdentity);
        sqlite3_set_auxdata(ctx, 0, next, [](void* p) { delete static_cast<__int128*>(p); });
        // SQLite deletes it at once when it cannot keep it
        next = static_cast<__int128*>(sqlite3_get_auxdata(ctx, 0));
        if (!next)
            return sqlite3_result_error_nomem(ctx);
    }
    const __int128 value = *next;
    if (value < sqlite3_value_int64(v[1]) || value > sqlite3_value_int64(v[2]))
        return resultError(ctx, identityOverflow(argText(v[3])));
    *next += sqlite3_value_int64(v[0]);
    sqlite3_result_int64(ctx, qint64(value));
}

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
