// The operators of SQL Server's arithmetic that SQLite computes otherwise (Operators.cpp writes the
// calls): a text beside a number is converted to the number's type, zero divisors and integers beyond
// their type raise the server's errors, averages of integers stay integers.

#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/FunctionSupport.h"

#include <QRegularExpression>

namespace dialect::functions {

namespace {

constexpr qint64 kIntMin = -2147483648LL;
constexpr qint64 kIntMax = 2147483647LL;

bool inIntRange(qint64 v)
{
    return v >= kIntMin && v <= kIntMax;
}

bool isText(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    return type == SQLITE_TEXT || type == SQLITE_BLOB;
}

// A text as the integer SQL Server reads from it: blanks around an optional sign and digits.
bool textInteger(const QString& text, qint64* out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.trimmed().toLongLong(&ok);
    return ok;
}

bool textNumber(const QString& text, double* out)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.trimmed().toDouble(&ok);
    return ok;
}

// A stored date (ISO text) beside a number: the number counts days, as datetime + int does on the server.
bool addDays(sqlite3_context* ctx, const QString& text, sqlite3_value* days, int sign)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]|$)"));
    if (!iso.match(text).hasMatch())
        return false;
    const QDateTime dt = parseDate(text);
    if (!dt.isValid())
        return false;
    resultText(ctx, formatIso(dt.addMSecs(qint64(sign * sqlite3_value_double(days) * 86400000.0))));
    return true;
}

// Checked integer arithmetic: `intRange` when both operands are int on the server, whose result must
// then be an int as well.
template <typename F> void integerResult(sqlite3_context* ctx, qint64 a, qint64 b, bool intRange, F op)
{
    qint64 r = 0;
    if (op(a, b, &r))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
    if (intRange && inIntRange(a) && inIntRange(b) && !inIntRange(r))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("int")));
    sqlite3_result_int64(ctx, r);
}

bool addOverflows(qint64 a, qint64 b, qint64* r)
{
    return __builtin_add_overflow(a, b, r);
}

bool subtractOverflows(qint64 a, qint64 b, qint64* r)
{
    return __builtin_sub_overflow(a, b, r);
}

bool multiplyOverflows(qint64 a, qint64 b, qint64* r)
{
    return __builtin_mul_overflow(a, b, r);
}

// A text operand converted to the type of the number beside it; false after raising the error.
bool converted(sqlite3_context* ctx, sqlite3_value* text, sqlite3_value* number, qint64* i, double* d)
{
    const QString s = argText(text);
    if (sqlite3_value_type(number) == SQLITE_INTEGER) {
        if (textInteger(s, i))
            return true;
        resultError(ctx, errors::valueNotConverted(s, QStringLiteral("int")));
        return false;
    }
    if (textNumber(s, d))
        return true;
    resultError(ctx, errors::numericNotConverted());
    return false;
}

template <typename Checked>
void arithmetic(sqlite3_context* ctx, int argc, sqlite3_value** v, Checked checked,
                double (*real)(double, double))
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const bool intRange = argc > 2 && sqlite3_value_int(v[2]) != 0;
    qint64 i[2] = {0, 0};
    double d[2] = {0, 0};
    bool integer = true;
    for (int n = 0; n < 2; ++n) {
        sqlite3_value* x = v[n];
        sqlite3_value* other = v[1 - n];
        if (isText(x)) {
            if (!converted(ctx, x, other, &i[n], &d[n]))
                return;
            integer = integer && sqlite3_value_type(other) == SQLITE_INTEGER;
            d[n] = integer ? double(i[n]) : d[n];
        } else if (sqlite3_value_type(x) == SQLITE_INTEGER) {
            i[n] = sqlite3_value_int64(x);
            d[n] = double(i[n]);
        } else {
            integer = false;
            d[n] = sqlite3_value_double(x);
        }
    }
    if (integer)
        return integerResult(ctx, i[0], i[1], intRange, checked);
    sqlite3_result_double(ctx, real(d[0], d[1]));
}

} // namespace

void fnAdd(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const bool text0 = isText(v[0]);
    const bool text1 = isText(v[1]);
    if (text0 && text1) {
        const QByteArray joined =
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0])) +
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v[1])), sqlite3_value_bytes(v[1]));
        return sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
    }
    if (text0 != text1 && addDays(ctx, argText(text0 ? v[0] : v[1]), text0 ? v[1] : v[0], 1))
        return;
    arithmetic(ctx, argc, v, addOverflows, [](double a, double b) { return a + b; });
}

void fnSubtract(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isText(v[0]) && !isNull(v[1]) && !isText(v[1]) && addDays(ctx, argText(v[0]), v[1], -1))
        return;
    arithmetic(ctx, argc, v, subtractOverflows, [](double a, double b) { return a - b; });
}

void fnMultiply(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    arithmetic(ctx, argc, v, multiplyOverflows, [](double a, double b) { return a * b; });
}

void fnDivisor(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_value* x = v[0];
    switch (sqlite3_value_type(x)) {
    case SQLITE_INTEGER:
        if (sqlite3_value_int64(x) == 0)
            return resultError(ctx, errors::divideByZero());
        break;
    case SQLITE_FLOAT:
        if (sqlite3_value_double(x) == 0.0)
            return resultError(ctx, errors::divideByZero());
        break;
    case SQLITE_TEXT: {
        const QString s = argText(x);
        double d = 0;
        if (!textNumber(s, &d))
            return resultError(ctx, errors::valueNotConverted(s, QStringLiteral("int")));
        if (d == 0.0)
            return resultError(ctx, errors::divideByZero());
        break;
    }
    default:
        break;
    }
    sqlite3_result_value(ctx, x);
}

// AVG -------------------------------------------------------------------------------------------

namespace {

struct Average {
    bool decided;
    bool integer;
    bool real; // a value that is no integer came
    qint64 count;
    qint64 sum;
    double realSum;
};

// AVG of bit is refused on the server; the other integer types average as integers.
bool averagesAsInteger(const char* declared)
{
    if (!declared)
        return false;
    int length = 0;
    int scale = -1;
    const QString base = baseType(QString::fromUtf8(declared), &length, &scale);
    for (const char* n : {"int", "integer", "smallint", "tinyint", "bigint"})
        if (base == QLatin1String(n))
            return true;
    return false;
}

// Whether the column, in the first of the tables that has it, is declared an integer.
bool integerColumn(sqlite3* h, const QString& tables, const QString& column)
{
    const QByteArray col = column.toUtf8();
    for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const char* declared = nullptr;
        if (sqlite3_table_column_metadata(h, nullptr, table.toUtf8().constData(), col.constData(), &declared,
                                          nullptr, nullptr, nullptr, nullptr) == SQLITE_OK)
            return averagesAsInteger(declared);
    }
    return false;
}

void addToAverage(sqlite3_context* ctx, Average* a, sqlite3_value* x)
{
    if (isNull(x))
        return;
    ++a->count;
    if (a->integer && !a->real && sqlite3_value_type(x) == SQLITE_INTEGER) {
        if (__builtin_add_overflow(a->sum, sqlite3_value_int64(x), &a->sum))
            resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
        return;
    }
    if (!a->real) {
        a->real = true;
        a->realSum = double(a->sum);
    }
    a->realSum += sqlite3_value_double(x);
}

} // namespace

void fnAverageIntegerStep(sqlite3_context* ctx, int, sqlite3_value** v)
{
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a)
        return sqlite3_result_error_nomem(ctx);
    a->integer = true;
    addToAverage(ctx, a, v[0]);
}

void fnAverageColumnStep(sqlite3_context* ctx, int, sqlite3_value** v)
{
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a)
        return sqlite3_result_error_nomem(ctx);
    if (!a->decided) {
        a->decided = true;
        a->integer = integerColumn(sqlite3_context_db_handle(ctx), argText(v[1]), argText(v[2]));
    }
    addToAverage(ctx, a, v[0]);
}

void fnAverageFinal(sqlite3_context* ctx)
{
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, 0));
    if (!a || a->count == 0)
        return sqlite3_result_null(ctx);
    if (a->integer && !a->real)
        return sqlite3_result_int64(ctx, a->sum / a->count); // toward zero, as the server divides
    sqlite3_result_double(ctx, (a->real ? a->realSum : double(a->sum)) / double(a->count));
}

} // namespace dialect::functions
