// SUM and AVG as the server computes them (Operators.cpp writes the typed calls): integers are summed
// exactly (8115 past bigint, or past int for the SUM of an int), an integer's average is an integer, decimals
// and money are summed and averaged exactly at their scale.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/IntRange.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace dialect::functions {

namespace {

// A sum of decimals kept exact while its values have decimal texts; plain doubles beside it for the rest.
// It lives in SQLite's aggregate memory, which is only 8-byte aligned: the 128-bit units are kept as two
// 64-bit halves and copied in and out.
struct ExactSum {
    bool inexact;
    int scale;
    quint64 low;
    qint64 high;
    double approx;

    Decimal exact() const
    {
        const auto u = (static_cast<unsigned __int128>(static_cast<quint64>(high)) << 64) | low;
        return Decimal{static_cast<__int128>(u), scale};
    }
    void store(const Decimal& d)
    {
        const auto u = static_cast<unsigned __int128>(d.units);
        low = static_cast<quint64>(u);
        high = static_cast<qint64>(static_cast<quint64>(u >> 64));
        scale = d.scale;
    }
    void add(double d, int sign)
    {
        Decimal x;
        if (inexact || !exact::fromDouble(d, &x)) {
            approx += sign * d;
            inexact = true;
            return;
        }
        add(x, sign, d);
    }
    void add(const Decimal& x, int sign, double approximately)
    {
        approx += sign * approximately;
        if (inexact)
            return;
        Decimal sum = exact();
        if (!exact::apply(sign > 0 ? '+' : '-', sum, x, &sum)) {
            inexact = true;
            return;
        }
        store(sum);
    }
    double value() const { return inexact ? approx : exact::toDouble(exact()); }
    // The exact sum over `count` at `places`, rounded as a decimal is; false when the sum is not exact.
    bool average(qint64 count, int places, Decimal* out) const
    {
        if (inexact || !exact::quotient(exact(), Decimal{count, 0}, places + 1, out))
            return false;
        exact::atScale(out, places);
        return true;
    }
};
static_assert(std::is_trivially_copyable_v<ExactSum> && alignof(ExactSum) <= 8);

struct Average {
    bool decided;
    bool integer;
    bool intRange; // of an int, smallint or tinyint, whose sum is an int (8115 past its range)
    bool real; // a value that is no integer came
    int scale; // of a decimal or money column, plus one; 0 for other types
    bool wide; // a wide value came: exact, whatever the type
    qint64 count;
    qint64 sum;
    ExactSum realSum;
};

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
        a->realSum.add(double(a->sum), 1);
    }
    if (Decimal wide; isWide(x, &wide)) {
        a->wide = true;
        return a->realSum.add(wide, 1, exact::toDouble(wide));
    }
    a->realSum.add(sqlite3_value_double(x), 1);
}

struct Sum {
    qint64 count;
    qint64 integer; // while only integers came
    bool real;
    bool decided;
    bool intRange;  // SUM of an int, whose result is an int
    bool exactType; // of a decimal or money, or a wide value came: exact to 38 digits, 8115 past them
    bool money;
    ExactSum realSum;
};

static_assert(alignof(Sum) <= 8 && alignof(Average) <= 8, "SQLite's aggregate memory is 8-byte aligned");

void addToSum(sqlite3_context* ctx, sqlite3_value* x, int sign)
{
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (isNull(x))
        return;
    s->count += sign;
    if (!s->real && sqlite3_value_numeric_type(x) == SQLITE_INTEGER) {
        qint64 sum = 0;
        const bool over = sign > 0 ? __builtin_add_overflow(s->integer, sqlite3_value_int64(x), &sum)
                                   : __builtin_sub_overflow(s->integer, sqlite3_value_int64(x), &sum);
        if (!over)
            return void(s->integer = sum);
        if (!s->exactType) // a decimal's whole amounts go on past bigint
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
    }
    if (!s->real) {
        s->real = true;
        s->realSum.add(Decimal{s->integer, 0}, 1, double(s->integer));
    }
    if (Decimal wide; isWide(x, &wide)) {
        s->exactType = true;
        return s->realSum.add(wide, sign, exact::toDouble(wide));
    }
    if (sqlite3_value_type(x) == SQLITE_INTEGER)
        return s->realSum.add(Decimal{sqlite3_value_int64(x), 0}, sign, sqlite3_value_double(x));
    s->realSum.add(sqlite3_value_double(x), sign);
}

void sumResult(sqlite3_context* ctx, const Sum* s)
{
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    if (!s->real && s->intRange && !inIntRange(s->integer))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("int")));
    if (!s->real)
        return sqlite3_result_int64(ctx, s->integer);
    if (!s->exactType)
        return sqlite3_result_double(ctx, s->realSum.value());
    static const TypeFacts moneyFacts = typeFacts(QStringLiteral("money"));
    Decimal sum = s->realSum.exact();
    if (s->realSum.inexact || (s->money && (!exact::atScale(&sum, 4) || sum.units > moneyFacts.maxUnits ||
                                            sum.units < moneyFacts.minUnits)))
        return resultError(ctx, errors::arithmeticOverflow(QLatin1String(s->money ? "money" : "numeric")));
    resultDecimal(ctx, sum);
}

// The type an expression over columns names, or none when its text names none.
std::optional<NumberType> typedArgument(sqlite3_context* ctx, sqlite3_value* typeText)
{
    std::optional<NumberType> type;
    if (!readTypeText(ctx, argText(typeText), &type))
        return std::nullopt;
    return type;
}

// The type SUM or AVG (`what`) takes its values as, read at a group's first row (an aggregate keeps no
// statement cache) from the arguments after the value: none for an int's, a type text, or a column's tables
// and name, whose type may be one they refuse (8117). False after the error.
bool summedType(sqlite3_context* ctx, int argc, sqlite3_value** v, const char* what,
                std::optional<NumberType>* out)
{
    if (argc < 3) {
        *out = argc == 2 ? typedArgument(ctx, v[1]) : declaredNumberType(QStringLiteral("int"));
        return true;
    }
    const QString declared = columnType(sqlite3_context_db_handle(ctx), argText(v[1]), argText(v[2]));
    int length = 0;
    int scale = 0;
    const QString base = baseType(declared, &length, &scale);
    if (isCharType(base) || base == QLatin1String("bit") || base == QLatin1String("uniqueidentifier") ||
        isDateType(base)) {
        resultError(ctx, errors::invalidOperand(base, QLatin1String(what)));
        return false;
    }
    *out = declaredNumberType(declared);
    return true;
}

} // namespace

void fnSumStep(sqlite3_context* ctx, int, sqlite3_value** v)
{
    addToSum(ctx, v[0], 1);
}

void fnSumTypedStep(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    auto* s = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (!s->decided) {
        s->decided = true;
        std::optional<NumberType> type;
        if (!summedType(ctx, argc, v, "sum", &type))
            return;
        s->intRange = type && type->integer && type->precision <= 10;
        s->exactType = type && !type->integer && !type->approximate;
        s->money = type && type->money;
    }
    addToSum(ctx, v[0], 1);
}

void fnSumInverse(sqlite3_context* ctx, int, sqlite3_value** v)
{
    addToSum(ctx, v[0], -1);
}

void fnSumFinal(sqlite3_context* ctx)
{
    sumResult(ctx, static_cast<Sum*>(sqlite3_aggregate_context(ctx, 0)));
}

void fnAverageOfSum(sqlite3_context* ctx)
{
    const auto* s = static_cast<const Sum*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    if (!s->real)
        return sqlite3_result_double(ctx, double(s->integer) / double(s->count));
    // at least six places, as an average of decimals has
    if (Decimal average;
        s->exactType && s->realSum.average(s->count, std::max(s->realSum.scale, 6), &average))
        return resultDecimal(ctx, average);
    sqlite3_result_double(ctx, s->realSum.value() / double(s->count));
}

void fnAverageTypedStep(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a)
        return sqlite3_result_error_nomem(ctx);
    if (!a->decided) {
        a->decided = true;
        std::optional<NumberType> type;
        if (!summedType(ctx, argc, v, "avg", &type))
            return;
        a->integer = type && type->integer;
        a->intRange = a->integer && type->precision <= 10;
        // AVG of decimal(p, s) has at least six decimals; AVG of money is money
        a->scale = !type || type->integer || type->approximate
                       ? 0
                       : 1 + (type->money ? 4 : std::max(type->scale, 6));
    }
    addToAverage(ctx, a, v[0]);
}

void fnAverageFinal(sqlite3_context* ctx)
{
    auto* a = static_cast<Average*>(sqlite3_aggregate_context(ctx, 0));
    if (!a || a->count == 0)
        return sqlite3_result_null(ctx);
    // the sum is of the average's type, as the server sums it
    if (a->integer && !a->real && a->intRange && !inIntRange(a->sum))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("int")));
    if (a->integer && !a->real)
        return sqlite3_result_int64(ctx, a->sum / a->count); // toward zero, as the server divides
    // at least six places, as an average of decimals has
    const int places = a->scale > 0 ? a->scale - 1 : std::max(a->realSum.scale, 6);
    if (Decimal average;
        (a->scale > 0 || a->wide) && a->real && a->realSum.average(a->count, places, &average))
        return resultDecimal(ctx, average);
    const double average = (a->real ? a->realSum.value() : double(a->sum)) / double(a->count);
    sqlite3_result_double(ctx, a->scale > 0 ? roundToScale(average, a->scale - 1) : average);
}

void fnAverage(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const qint64 count = sqlite3_value_int64(v[1]);
    if (isNull(v[0]) || count == 0)
        return sqlite3_result_null(ctx);
    const auto t =
        statementConstant<std::optional<NumberType>>(ctx, 2, [&] { return typedArgument(ctx, v[2]); });
    if (t && t->integer && sqlite3_value_type(v[0]) == SQLITE_INTEGER) {
        const qint64 sum = sqlite3_value_int64(v[0]);
        if (t->precision <= 10 && !inIntRange(sum))
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("int")));
        return sqlite3_result_int64(ctx, sum / count); // toward zero, as the server divides
    }
    Decimal sum;
    const bool exactSum = numberDecimal(v[0], &sum);
    // AVG of decimal(p, s) has at least six decimals, rounded; AVG of money is money
    const int places = !t ? 0 : t->money ? 4 : std::max(t->scale, 6);
    if (Decimal average; t && !t->integer && !t->approximate && exactSum &&
                         exact::quotient(sum, Decimal{count, 0}, places + 1, &average)) {
        exact::atScale(&average, places);
        return resultDecimal(ctx, average);
    }
    sqlite3_result_double(ctx, sqlite3_value_double(v[0]) / double(count));
}

} // namespace dialect::functions
