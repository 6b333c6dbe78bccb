/*
 * Callbacks in SQLite's scalar-function form for T-SQL text and number built-ins. Each reads its
 * arguments from the value array through isNull and argText, and sets one result on the context: a
 * value, NULL or an error. Most answer NULL as soon as an argument they need is NULL. Lengths and
 * positions count QString's UTF-16 units, and positions are 1-based as in T-SQL.
 */
#include "dbaccess/dialect/FunctionSupport.h"

#include <QUuid>

#include <cmath>

namespace dialect::functions {

void fnLen(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, trimRight(argText(v[0])).size());
}

void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // Answers by stored type: a blob gives its byte count, any integer or float gives 8, and text
    // gives two bytes per UTF-16 unit, so 'abc' gives 6.
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_BLOB:
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(v[0]));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int64(ctx, 8);
    default:
        return sqlite3_result_int64(ctx, argText(v[0]).size() * 2);
    }
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString find = argText(v[0]);
    const QString in = argText(v[1]);
    // A missing or NULL third argument starts the search at 1, and anything below 1 is raised to
    // 1; the start is made 0-based for indexOf.
    int start = argc > 2 && !isNull(v[2]) ? sqlite3_value_int(v[2]) : 1;
    if (start < 1)
        start = 1;
    // An empty search text finds nothing and gives 0.
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = in.indexOf(find, start - 1, Qt::CaseInsensitive);
    // indexOf's 0-based hit is made 1-based, and a miss gives 0: CHARINDEX('b', 'abc') finds index
    // 1 and returns 2.
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

// The text searched for is found whatever its case, accents still told apart, as under the database's
// collation; SQLite's own REPLACE minds case.
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const QString in = argText(v[0]);
    const QString find = argText(v[1]);
    // An empty search text, or one not found, returns the input unchanged without building a copy.
    if (find.isEmpty() || !in.contains(find, Qt::CaseInsensitive))
        return resultText(ctx, in);
    resultText(ctx, QString(in).replace(find, argText(v[2]), Qt::CaseInsensitive));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    // A negative count is an error; a count past the text's length gives the whole text, as
    // QString::left does.
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the left function.", -1);
    resultText(ctx, argText(v[0]).left(n));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    if (n < 0)
        return sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
    resultText(ctx, argText(v[0]).right(n));
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[0]);
    // A count of zero or below gives an empty string, not NULL.
    resultText(ctx, n > 0 ? QString(n, QLatin1Char(' ')) : QString());
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    resultText(ctx, n > 0 ? argText(v[0]).repeated(n) : QString());
}

void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    // Defaults are length 10 and no decimals. The number becomes fixed-point text, right-justified
    // to the length, or that many asterisks when it is too long: 3.14159 with length 6 and 2
    // decimals gives '  3.14', and 123456 with length 3 gives '***'.
    const int length = argc > 1 ? sqlite3_value_int(v[1]) : 10;
    const int decimals = argc > 2 ? sqlite3_value_int(v[2]) : 0;
    const QString s = QString::number(sqlite3_value_double(v[0]), 'f', decimals);
    resultText(ctx, s.size() > length ? QString(length, QLatin1Char('*'))
                                      : s.rightJustified(length, QLatin1Char(' ')));
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int t = sqlite3_value_type(v[0]);
    // Stored numbers always count. NULL counts as 0, and any other value counts when its trimmed
    // text parses as a double.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    if (t == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    bool ok = false;
    argText(v[0]).trimmed().toDouble(&ok);
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

void fnCeiling(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    // Integers pass through as 64-bit integers, so large values are not rounded by a trip through
    // double; everything else is ceiled as a double.
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(v[0])));
}

void fnFloor(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    // As in fnCeiling, integers come back unchanged and stay integers.
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
    sqlite3_result_double(ctx, std::floor(sqlite3_value_double(v[0])));
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    // The result is always a double, even for two integer arguments: POWER(2, 3) gives 8.0.
    sqlite3_result_double(ctx, std::pow(sqlite3_value_double(v[0]), sqlite3_value_double(v[1])));
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A fresh random UUID as 36 upper-case characters with hyphens and no braces.
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace dialect::functions
