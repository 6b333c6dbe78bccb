// A value written into a column takes the column's stored form here, whoever writes it: a statement's
// literal is turned as the statement runs (typedValues), anything else goes through tsql_store() as
// it is written (statements, trigger bodies, INSERT ... SELECT, bound parameters of recordsets and commands),
// and the table SELECT INTO makes declares its columns as their sources. Numbers are read as decimals, never
// compared as doubles, so that a type's own limits are accepted and one unit past them is not.
// The rule itself; the engine's part is exec/TypedValues.cpp, the function's functions/StoreFunction.cpp.

#include "dbaccess/dialect/types/NumberText.h"
#include "dbaccess/dialect/types/StoredValue.h"

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dialect {

namespace {

// A literal number as written (an exponent makes it a float, read as the double it is).
bool literalDecimal(const QString& text, Decimal* out)
{
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && exact::fromDouble(d, out);
    }
    return exact::parse(text, out);
}

// The one text form a date column stores: what a date value is when it reaches a number column.
bool isStoredDateText(const QString& s)
{
    const qsizetype n = s.size();
    return (n == 10 || n == 19 || n >= 23) && n <= 27 && s[4] == QLatin1Char('-') &&
           s[7] == QLatin1Char('-') && s[0].isDigit() && (n == 10 || s[10] == QLatin1Char('T'));
}

WrittenValue realValue(double d)
{
    WrittenValue v;
    v.kind = WrittenValue::Real;
    v.real = d;
    return v;
}

WrittenValue integerValue(qint64 n)
{
    WrittenValue v;
    v.kind = WrittenValue::Integer;
    v.integer = n;
    return v;
}

bool intoDate(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error,
              DateOrder order, const QString& language)
{
    QString stored;
    if (in.kind == WrittenValue::Text) {
        if (!storedDate(in.text, c.declared, order, &stored, language)) {
            *error = errors::dateTextNotStored(in.text, c.declared);
            return false;
        }
    } else {
        // A number is the days since 1900-01-01 (a number past a double's range reads as no number).
        bool ok = true;
        const double days = in.kind == WrittenValue::Integer ? double(in.integer)
                            : in.kind == WrittenValue::Real  ? in.real
                            : in.kind == WrittenValue::Wide
                                ? exact::toDouble(in.wide)
                                : QString(in.text).remove(QLatin1Char(' ')).toDouble(&ok);
        if (!ok || !numberAsDate(days, c.declared, &stored)) {
            *error = errors::arithmeticOverflow(dateTypeName(c.declared));
            return false;
        }
    }
    out->kind = WrittenValue::Text;
    out->text = stored;
    return true;
}

bool intoExact(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    Decimal x;
    const bool money = c.typeName.endsWith(QLatin1String("money"));
    switch (in.kind) {
    case WrittenValue::Integer:
        *out = in; // an integer is at any scale already; only the precision can refuse it
        x = {in.integer, 0};
        break;
    case WrittenValue::Real:
        if (!exact::fromDouble(in.real, &x)) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        break;
    case WrittenValue::Number:
        if (!literalDecimal(QString(in.text).remove(QLatin1Char(' ')), &x)) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        break;
    case WrittenValue::Text:
        if (isStoredDateText(in.text)) {
            *error = errors::dateNotImplicit(c.typeName);
            return false;
        }
        if (!(money ? exact::parseMoney(in.text, &x) : exact::parse(in.text, &x))) {
            *error = money ? errors::moneyNotConverted() : errors::numericNotConverted();
            return false;
        }
        break;
    case WrittenValue::Wide:
        x = in.wide;
        break;
    case WrittenValue::Null:
        *out = in;
        return true;
    }
    const Decimal written = x;
    if (!exact::atScale(&x, c.scale) || x.units > c.maxUnits || x.units < c.minUnits) {
        // A double cannot hold money's own limits: the one nearest a limit stands for it.
        const bool atLimit = in.kind == WrittenValue::Real &&
                             in.real <= exact::toDouble({c.maxUnits, c.scale}) &&
                             in.real >= exact::toDouble({c.minUnits, c.scale});
        if (!atLimit) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        x = {in.real > 0 ? c.maxUnits : c.minUnits, c.scale};
    }
    if (in.kind == WrittenValue::Integer)
        return true;
    if (!exact::heldByDouble(x)) {
        const Decimal n = exact::normalized(x);
        if (exact::needsWideForm(n)) {
            out->kind = WrittenValue::Wide;
            out->wide = n;
        } else { // whole, inside bigint's range
            *out = integerValue(qint64(n.units));
        }
        return true;
    }
    if (in.kind == WrittenValue::Number && written.scale <= c.scale) {
        *out = in; // the literal stands as written
        return true;
    }
    *out = realValue(exact::toDouble(x));
    return true;
}

bool intoInteger(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    const bool bit = c.typeName == QLatin1String("bit");
    qint64 n = 0;
    bool overflow = false;
    // Decimals lose their fraction, toward zero, as the server converts them.
    const auto truncated = [&](double d) {
        d = std::trunc(d);
        overflow = !(d >= -9223372036854775808.0 && d < 9223372036854775808.0);
        return overflow ? 0 : qint64(d);
    };
    switch (in.kind) {
    case WrittenValue::Null:
        *out = in;
        return true;
    case WrittenValue::Integer:
        n = in.integer;
        break;
    case WrittenValue::Real:
        n = truncated(in.real);
        break;
    case WrittenValue::Number: {
        const QString s = QString(in.text).remove(QLatin1Char(' '));
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok)
            n = truncated(s.toDouble(&ok));
        overflow = overflow || !ok;
        break;
    }
    case WrittenValue::Wide: {
        Decimal x = in.wide;
        overflow = !exact::atScale(&x, 0, true) || x.units < std::numeric_limits<qint64>::min() ||
                   x.units > std::numeric_limits<qint64>::max();
        n = overflow ? 0 : qint64(x.units);
        break;
    }
    case WrittenValue::Text: {
        const QString s = in.text.trimmed();
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok && bit &&
            (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
             s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
            n = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        } else if (!ok && s.isEmpty()) {
            n = 0;
        } else if (!ok) {
            *error = isStoredDateText(in.text) ? errors::dateNotImplicit(c.typeName)
                                               : errors::valueNotConverted(in.text, c.typeName);
            return false;
        }
        break;
    }
    }
    if (bit) {
        n = n != 0 ? 1 : 0;
    } else if (overflow || n < qint64(c.minUnits) || n > qint64(c.maxUnits)) {
        const bool integer = !overflow && (in.kind == WrittenValue::Integer ||
                                           (in.kind == WrittenValue::Number && !in.text.contains(QLatin1Char('.')) &&
                                            !in.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)));
        *error = integer ? errors::integerOverflow(c.typeName, n) : errors::arithmeticOverflow(c.typeName);
        return false;
    }
    if (in.kind == WrittenValue::Number && !bit && !in.text.contains(QLatin1Char('.')) &&
        !in.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        *out = in;
        return true;
    }
    if (in.kind == WrittenValue::Integer && in.integer == n) {
        *out = in;
        return true;
    }
    *out = integerValue(n);
    return true;
}

bool intoApproximate(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    double d = 0;
    switch (in.kind) {
    case WrittenValue::Wide:
        d = exact::toDouble(in.wide);
        break;
    case WrittenValue::Integer: // a float holds a double, whatever computes with it
        d = double(in.integer);
        break;
    case WrittenValue::Real:
        d = in.real;
        break;
    case WrittenValue::Number:
        if (!c.single) {
            *out = in;
            return true;
        }
        d = in.text.toDouble();
        break;
    case WrittenValue::Null:
        *out = in;
        return true;
    case WrittenValue::Text: {
        const QString s = in.text.trimmed();
        bool ok = false;
        d = s.toDouble(&ok);
        if (!ok && !s.isEmpty()) {
            *error = isStoredDateText(in.text) ? errors::dateNotImplicit(c.typeName)
                                               : errors::varcharNotConverted(c.typeName);
            return false;
        }
        break;
    }
    }
    // real (float(24)) holds a single's digits
    *out = realValue(c.single ? double(float(d)) : d);
    return true;
}

bool intoGuid(const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    if (in.kind != WrittenValue::Text) {
        *error = errors::operandTypeClash(in.kind == WrittenValue::Integer ? QStringLiteral("int")
                                          : in.kind == WrittenValue::Real  ? QStringLiteral("float")
                                                                           : QStringLiteral("numeric"),
                                          QStringLiteral("uniqueidentifier"));
        return false;
    }
    out->kind = WrittenValue::Text;
    if (guidText(in.text, &out->text))
        return true;
    *error = errors::guidNotConverted();
    return false;
}

// A sized text or binary type's length; varchar without one is varchar(1), (max) is unbounded.
void sizeOf(const QString& declared, ColumnForm* c)
{
    int length = 0;
    int scale = -1;
    const QString base = baseType(declared, &length, &scale);
    c->binary = base == QLatin1String("binary") || base == QLatin1String("varbinary");
    const bool fixed = base == QLatin1String("char") || base == QLatin1String("nchar");
    if (!c->binary && !fixed && base != QLatin1String("varchar") && base != QLatin1String("nvarchar"))
        return;
    if (declared.contains(QLatin1String("max"), Qt::CaseInsensitive))
        return;
    c->length = length == 0 ? 1 : std::max(length, 0);
    c->padded = fixed || base == QLatin1String("binary");
}

// A value into a sized text column: trailing blanks past its length are dropped, anything else past it is
// refused (ANSI_WARNINGS ON); char and nchar pad it with blanks. Binary values are measured as bytes where
// they are stored (fnStore).
bool intoSized(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    *out = in;
    if (c.binary || in.kind != WrittenValue::Text)
        return true;
    const qsizetype n = in.text.size();
    if (n > c.length) {
        for (qsizetype i = c.length; i < n; ++i) {
            if (in.text[i] != QLatin1Char(' ')) {
                *error = errors::dataTruncated();
                return false;
            }
        }
        out->text.truncate(c.length);
    } else if (c.padded && n < c.length) {
        out->text.resize(c.length, QLatin1Char(' '));
    }
    return true;
}

} // namespace

bool guidText(QStringView text, QString* stored)
{
    if (text.startsWith(u'{')) {
        if (text.size() < 38 || text[37] != u'}')
            return false;
        text = text.mid(1, 36);
    } else if (text.size() < 36) {
        return false;
    }
    QString out(36, Qt::Uninitialized);
    for (int i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
            out[i] = QLatin1Char('-');
        } else if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) {
            out[i] = QChar(c);
        } else if (c >= u'a' && c <= u'f') {
            out[i] = QChar(char16_t(c - 32));
        } else {
            return false;
        }
    }
    *stored = std::move(out);
    return true;
}

namespace {

ColumnForm readColumnForm(const QString& declared)
{
    ColumnForm c;
    c.declared = declared;
    int precision = 0;
    int scale = -1;
    c.typeName = baseType(declared, &precision, &scale);
    if (isDateType(declared)) {
        c.kind = ColumnForm::Date;
    } else if (c.typeName == QLatin1String("uniqueidentifier")) {
        c.kind = ColumnForm::Guid;
    } else if (const TypeFacts f = typeFacts(declared);
               f.form == TypeFacts::Exact || f.form == TypeFacts::Integer) {
        c.kind = f.form == TypeFacts::Exact ? ColumnForm::Exact : ColumnForm::Integer;
        c.typeName = f.name;
        c.scale = f.scale;
        c.maxUnits = f.maxUnits;
        c.minUnits = f.minUnits;
    } else if (f.form == TypeFacts::Approximate) {
        c.kind = ColumnForm::Approximate;
        c.single = f.precision == 24;
    } else {
        sizeOf(declared, &c);
    }
    return c;
}

} // namespace

// A database declares few types and every column's values are typed by them: each is read once.
ColumnForm columnForm(const QString& declared)
{
    if (declared.isEmpty())
        return readColumnForm(declared);
    thread_local QHash<QString, ColumnForm> known;
    if (const auto it = known.constFind(declared); it != known.cend())
        return *it;
    if (known.size() >= 512)
        known.clear();
    return *known.insert(declared, readColumnForm(declared));
}

bool storedValue(const ColumnForm& column, const WrittenValue& in, WrittenValue* out, SqlError* error,
                 DateOrder order, const QString& language)
{
    if (in.kind == WrittenValue::Number && !column.binary && isCharType(column.typeName)) {
        // a number literal into a text column is its text, as CAST writes a constant of its type
        WrittenValue text;
        text.kind = WrittenValue::Text;
        const QString written = QString(in.text).remove(QLatin1Char(' '));
        Decimal d;
        bool real = false;
        const double x = written.toDouble(&real);
        if (written.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                ? real && numberText(x, NumberForm::Float, 0, 0, &text.text)
                : exact::parse(written, &d) && numberText(d, NumberForm::Exact, d.scale, 0, &text.text))
            return storedValue(column, text, out, error, order, language);
    }
    if (column.sized() && in.kind != WrittenValue::Null)
        return intoSized(column, in, out, error);
    if (in.kind == WrittenValue::Null || column.kind == ColumnForm::Free) {
        *out = in;
        return true;
    }
    switch (column.kind) {
    case ColumnForm::Date:
        return intoDate(column, in, out, error, order, language);
    case ColumnForm::Exact:
        return intoExact(column, in, out, error);
    case ColumnForm::Integer:
        return intoInteger(column, in, out, error);
    case ColumnForm::Approximate:
        return intoApproximate(column, in, out, error);
    case ColumnForm::Guid:
        return intoGuid(in, out, error);
    case ColumnForm::Free:
        break;
    }
    *out = in;
    return true;
}

QString boundValueSql(const QString& declared)
{
    const ColumnForm form = columnForm(declared);
    if (form.kind == ColumnForm::Free && !form.sized())
        return QStringLiteral("?");
    return QStringLiteral("tsql_store(?, %1)").arg(quoteLiteral(declared));
}

} // namespace dialect
