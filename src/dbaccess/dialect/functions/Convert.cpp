#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace dialect::functions {

double roundToScale(double d, int places)
{
    // The server rounds the decimal digits half away from zero. A double's decimal digits are those of
    // its shortest text, so 1.005 (held as 1.00499999...) rounds to 1.01 as the server's 1.005 does.
    Decimal x;
    if (!exact::fromDouble(d, &x) || x.scale <= places || places < 0) {
        if (!std::isfinite(d) || places < 0 || x.scale <= places)
            return d;
        const double f = std::pow(10.0, places);
        return std::round(d * f) / f;
    }
    exact::atScale(&x, places);
    return exact::toDouble(x);
}

void fnRoundToScale(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const int places = sqlite3_value_int(v[1]);
    double rounded = 0;
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_FLOAT:
        rounded = roundToScale(sqlite3_value_double(v[0]), places);
        break;
    case SQLITE_INTEGER:
        rounded = sqlite3_value_double(v[0]);
        break;
    case SQLITE_TEXT: {
        bool ok = false;
        const double d = argText(v[0]).trimmed().toDouble(&ok);
        if (ok) {
            rounded = roundToScale(d, places);
            break;
        }
        return sqlite3_result_value(ctx, v[0]);
    }
    default:
        return sqlite3_result_value(ctx, v[0]);
    }
    // tsql_round(value, scale, limit, type): the column's precision leaves no room for the value
    if (argc > 3 && std::fabs(rounded) >= sqlite3_value_double(v[2]))
        return resultError(ctx, errors::numericOverflow(argText(v[3])));
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, v[0]);
    sqlite3_result_double(ctx, rounded);
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int places = std::clamp(sqlite3_value_int(v[1]), -38, 38);
    const bool truncate = argc > 2 && !isNull(v[2]) && sqlite3_value_int(v[2]) != 0;
    Decimal x;
    const bool integer = sqlite3_value_numeric_type(v[0]) == SQLITE_INTEGER;
    const bool wide = !integer && isWide(v[0], &x);
    if (integer)
        x = Decimal{sqlite3_value_int64(v[0]), 0};
    else if (!wide && !exact::fromDouble(sqlite3_value_double(v[0]), &x))
        return sqlite3_result_value(ctx, v[0]);
    if (places >= x.scale)
        return sqlite3_result_value(ctx, v[0]);
    // half away from zero, or toward zero when truncating, at `places` (tens and hundreds when negative):
    // the value over 10^-places rounded to no places, then scaled back
    Decimal r{x.units, x.scale + std::max(-places, 0)};
    exact::atScale(&r, std::max(places, 0), truncate);
    __int128 unit = 0;
    if (places < 0 && (!exact::powerOfTen(-places, &unit) || __builtin_mul_overflow(r.units, unit, &r.units)))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("numeric")));
    if (argc > 3 && !isNull(v[3]) &&
        !exact::withinPrecision(r, std::clamp(sqlite3_value_int(v[3]), 0, 38) + r.scale))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("numeric")));
    if (integer) {
        if (r.units > std::numeric_limits<qint64>::max() || r.units < std::numeric_limits<qint64>::min())
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
        return sqlite3_result_int64(ctx, qint64(r.units));
    }
    if (wide)
        return resultDecimal(ctx, r);
    sqlite3_result_double(ctx, exact::toDouble(r));
}

namespace {

void conversionError(sqlite3_context* ctx, const QString& value, const QString& type)
{
    resultError(ctx, errors::valueNotConverted(value, type));
}

// `scale` is that of a decimal value, kMoneyValue or kFloatValue, when the value's type is known; -1
// otherwise. A number too long for the text's length is '*' when it is an integer going into char or
// varchar, 8115 otherwise.
void toText(sqlite3_context* ctx, sqlite3_value* x, const QString& type, int length, int style, int scale)
{
    const int xt = sqlite3_value_type(x);
    const NumberForm form = scale >= 0             ? NumberForm::Exact
                            : scale == kMoneyValue ? NumberForm::Money
                            : scale == kFloatValue ? NumberForm::Float
                                                   : NumberForm::Untyped;
    QString s;
    Decimal wide;
    const bool isWideValue = xt == SQLITE_BLOB && isWide(x, &wide);
    if (isWideValue || xt == SQLITE_INTEGER || xt == SQLITE_FLOAT) {
        const bool written =
            xt == SQLITE_FLOAT
                ? numberText(sqlite3_value_double(x), form, scale, style, &s)
                : numberText(isWideValue ? wide : Decimal{sqlite3_value_int64(x), 0}, form, scale, style, &s);
        if (!written)
            return resultError(ctx, errors::numericOverflow(type));
    } else {
        s = argText(x);
        if (scale == kGuidValue && length > 0 && length < 36)
            return resultError(ctx, errors::guidTextTooShort());
        // A date's text: of its column's type, or the one form datetime values have here.
        const DateKind kind = scale <= kDateValue && scale > kDateValue - int(DateKind::None)
                                  ? DateKind(kDateValue - scale)
                              : s.size() == 23 && s[10] == u'T' ? DateKind::DateTime
                                                                : DateKind::None;
        if (kind != DateKind::None || style != 0) {
            const SessionOptions& o = optionsOf(ctx);
            const DateNames& names = dateNames(o.language);
            const QDateTime dt =
                readDateText(s, kind == DateKind::None ? DateKind::DateTime2 : kind, o.dateOrder, names);
            if (dt.isValid()) {
                const DateKind as = kind != DateKind::None ? kind
                                    : s.size() <= 10       ? DateKind::Date
                                                           : DateKind::DateTime;
                const std::optional<QString> written = dateText(dt, as, style == 0 ? -1 : style, names);
                if (!written)
                    return resultError(ctx, errors::invalidDateStyle(style, dateKindName(as)));
                s = *written;
            }
        }
    }
    const bool number = xt == SQLITE_INTEGER || xt == SQLITE_FLOAT || isWideValue;
    if (length > 0 && s.size() > length) {
        if (number && xt == SQLITE_INTEGER && scale == -1 && !type.startsWith(QLatin1Char('n')))
            return resultText(ctx, QStringLiteral("*"));
        if (number)
            return resultError(ctx, xt == SQLITE_INTEGER && scale == -1 ? errors::arithmeticOverflow(type)
                                                                        : errors::numericOverflow(type));
        s = s.left(length);
    }
    resultText(ctx, s);
}

// A text as a uniqueidentifier (8169 when it is none); a value of another type stays as it is.
void toGuid(sqlite3_context* ctx, sqlite3_value* x)
{
    if (sqlite3_value_type(x) != SQLITE_TEXT)
        return sqlite3_result_value(ctx, x);
    QString stored;
    if (!guidText(argText(x), &stored))
        return resultError(ctx, errors::guidNotConverted());
    resultText(ctx, stored);
}

void toInteger(sqlite3_context* ctx, sqlite3_value* x, const QString& type)
{
    const int xt = sqlite3_value_type(x);
    qint64 n = 0;
    if (xt == SQLITE_INTEGER) {
        n = sqlite3_value_int64(x);
    } else if (xt == SQLITE_FLOAT) {
        const double d = std::trunc(sqlite3_value_double(x));
        // beyond bigint (or NaN) before the cast, not after it
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return resultError(ctx, errors::arithmeticOverflow(type));
        n = qint64(d);
    } else if (Decimal wide; xt == SQLITE_BLOB && isWide(x, &wide)) {
        exact::atScale(&wide, 0, true); // toward zero, as a fraction is cut
        if (wide.units < std::numeric_limits<qint64>::min() ||
            wide.units > std::numeric_limits<qint64>::max())
            return resultError(ctx, errors::arithmeticOverflow(type));
        n = qint64(wide.units);
    } else {
        const QString s = argText(x).trimmed();
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok) {
            if (type == QLatin1String("bit") &&
                (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                 s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                n = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
            } else if (s.isEmpty()) {
                n = 0;
            } else {
                return conversionError(ctx, s, type);
            }
        }
    }
    if (type == QLatin1String("bit"))
        n = n != 0 ? 1 : 0;
    else if (qint64 min = 0, max = 0;
             xt != SQLITE_TEXT && integerRange(type, &min, &max) && (n < min || n > max))
        return resultError(ctx, xt == SQLITE_INTEGER ? errors::integerOverflow(type, n)
                                                     : errors::arithmeticOverflow(type == QLatin1String("integer")
                                                                                      ? QStringLiteral("int")
                                                                                      : type));
    sqlite3_result_int64(ctx, n);
}

void toDecimal(sqlite3_context* ctx, sqlite3_value* x, const TypeFacts& facts)
{
    const int xt = sqlite3_value_type(x);
    Decimal exactValue{0, 0};
    bool isExact = true;
    double d = 0;
    if (xt == SQLITE_INTEGER) {
        d = sqlite3_value_double(x);
        exactValue = Decimal{sqlite3_value_int64(x), 0};
    } else if (xt == SQLITE_FLOAT) {
        d = sqlite3_value_double(x);
        isExact = exact::fromDouble(d, &exactValue);
    } else if (xt == SQLITE_BLOB && isWide(x, &exactValue)) {
        d = exact::toDouble(exactValue);
    } else {
        const QString s = argText(x).trimmed();
        bool ok = false;
        d = s.toDouble(&ok);
        // money reads currency signs and commas too
        const bool moneyForm = !ok && facts.money && exact::parseMoney(s, &exactValue);
        if (moneyForm)
            d = exact::toDouble(exactValue);
        if (!ok && !moneyForm && !s.isEmpty())
            return resultError(ctx, facts.money                       ? errors::moneyNotConverted()
                                    : facts.form == TypeFacts::Exact ? errors::numericNotConverted()
                                                                     : errors::varcharNotConverted(QStringLiteral("float")));
        isExact = moneyForm || s.isEmpty() || exact::parse(s, &exactValue) || exact::fromDouble(d, &exactValue);
    }
    if (facts.form != TypeFacts::Exact) // real holds a single's digits
        return sqlite3_result_double(ctx, facts.precision == 24 ? double(float(d)) : d);
    if (!isExact || !exact::atScale(&exactValue, facts.scale) || exactValue.units > facts.maxUnits ||
        exactValue.units < facts.minUnits)
        return resultError(ctx, errors::numericOverflow(facts.money ? facts.name : QStringLiteral("numeric")));
    resultDecimal(ctx, exactValue);
}

// `fromDate`: the value is of a date type, its text the one form the engine stores (year first), which no
// date order or style reads otherwise.
void toDate(sqlite3_context* ctx, sqlite3_value* x, const QString& type, int style, bool fromDate)
{
    const int xt = sqlite3_value_type(x);
    if (type == QLatin1String("time")) {
        const QDateTime dt = xt == SQLITE_INTEGER || xt == SQLITE_FLOAT
                                 ? dayNumber(sqlite3_value_double(x))
                                 : sessionDate(ctx, argText(x), DateKind::Time);
        if (!dt.isValid())
            return resultError(ctx, errors::dateConversion());
        return resultText(ctx, dt.time().toString(QStringLiteral("HH:mm:ss.zzz")));
    }
    // As a column of the type stores the value: the same reading, rounding and range.
    QString stored;
    if (xt == SQLITE_INTEGER || xt == SQLITE_FLOAT) {
        // days since 1900-01-01, as SQL Server converts numbers
        if (!numberAsDate(sqlite3_value_double(x), type, &stored))
            return resultError(ctx, errors::arithmeticOverflow(dateTypeName(type)));
        return resultText(ctx, stored);
    }
    const QString s = argText(x);
    if (!storedDate(s, type, fromDate ? DateOrder::Ymd : optionsOf(ctx).dateOrder, &stored,
                    optionsOf(ctx).language, fromDate ? 0 : style))
        return resultError(ctx, errors::dateTextNotStored(s, type));
    resultText(ctx, stored);
}

} // namespace

namespace {

// The places a value shows as text when a type text gives its type (or, in texts an earlier build stored, a
// column and what was done to it: "sum", "avg", "ceiling", ...): its decimal scale, kMoneyValue for money,
// kFloatValue for float and real, -1 for other types. Read once per statement.
int typeTextScale(sqlite3_context* ctx, int argc, sqlite3_value** v, int at = 3)
{
    return statementConstant<int>(ctx, argc == 7 ? 5 : at, [&] {
        QString text;
        if (argc == 7) {
            const QString what = argText(v[6]);
            text = columnTypeText(argText(v[4]), argText(v[5]));
            const char* applied = what == QLatin1String("avg")   ? "A"
                                  : what == QLatin1String("sum") ? "S"
                                  : what == QLatin1String("ceiling") || what == QLatin1String("floor")
                                      ? "C"
                                      : nullptr;
            if (applied)
                text = QLatin1String(applied) + (QLatin1Char('(') + text + QLatin1Char(')'));
        } else {
            text = argText(v[at]);
        }
        std::optional<NumberType> type;
        int scale = -1;
        // a column's declared type, seen as the text is read: a date column's values are dates
        QString declared;
        const bool read = readNumberType(
            text,
            [ctx, &declared](const QString& tables, const QString& column) {
                declared = declaredType(ctx, tables, column);
                return declared;
            },
            &type);
        if (read && type && !type->integer)
            scale = type->money ? kMoneyValue : type->approximate ? kFloatValue : type->scale;
        else if (text == QLatin1String("uniqueidentifier") ||
                 (read && !type && text.startsWith(QLatin1Char('c')) &&
                  declared.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0))
            scale = kGuidValue;
        else if (read && !type && text.startsWith(QLatin1Char('c')) && dateKind(declared) != DateKind::None)
            scale = kDateValue - int(dateKind(declared));
        return scale;
    });
}

} // namespace

QByteArray integerBytes(qint64 n, const QString& type)
{
    const int width = !type.isEmpty() && typeFacts(type).form == TypeFacts::Integer ? typeBytes(type)
                      : n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? 4
                                                                                                          : 8;
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i, n >>= 8)
        bytes[i] = char(n & 0xFF);
    return bytes;
}

QByteArray integerIntoBinary(qint64 n, int length, bool fixed, const QString& type)
{
    QByteArray bytes = integerBytes(n, type);
    if (length > 0 && bytes.size() > length)
        bytes = bytes.right(length);
    if (fixed && bytes.size() < length)
        bytes.prepend(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

namespace {

bool isBinaryTarget(const QString& type)
{
    return type == QLatin1String("binary") || type == QLatin1String("varbinary");
}

// binary(n) and varbinary(n) of a value: bytes as they are (a text's own, or its hex digits under style 1 or
// 2); a number's bytes are kept and padded on the left, any other value's on the right. Without a length
// the conversion is of 30 bytes.
void toBinary(sqlite3_context* ctx, sqlite3_value* x, const QString& type, const QString& written, int length,
              int style, const QString& source)
{
    const int xt = sqlite3_value_type(x);
    QByteArray bytes;
    bool number = false;
    if (xt == SQLITE_BLOB) {
        bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(x)), sqlite3_value_bytes(x));
    } else if (xt == SQLITE_INTEGER) {
        bytes = integerBytes(sqlite3_value_int64(x), source);
        number = true;
    } else if (xt == SQLITE_FLOAT) {
        return sqlite3_result_value(ctx, x);
    } else if (style == 1 || style == 2) {
        QString hex = argText(x);
        const bool prefixed = hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        if (prefixed != (style == 1) || hex.size() % 2 != 0)
            return resultError(ctx, errors::varcharNotConverted(type));
        if (prefixed)
            hex.remove(0, 2);
        const auto hexDigit = [](QChar c) {
            return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        };
        if (!std::all_of(hex.cbegin(), hex.cend(), hexDigit))
            return resultError(ctx, errors::varcharNotConverted(type));
        bytes = QByteArray::fromHex(hex.toLatin1());
    } else {
        bytes = codePageBytes(argText(x));
    }
    const int n = written.contains(QLatin1Char('(')) ? length : 30;
    if (n > 0 && bytes.size() > n)
        bytes = number ? bytes.right(n) : bytes.left(n);
    if (n > 0 && type == QLatin1String("binary") && bytes.size() < n)
        bytes = number ? QByteArray(n - bytes.size(), '\0') + bytes : bytes.leftJustified(n, '\0');
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// A binary value as text: its bytes as the characters of a varchar or an nvarchar (`national`), or its hex
// digits under style 1 ('0x01AB') or 2 ('01AB').
void binaryToText(sqlite3_context* ctx, sqlite3_value* x, int length, int style, bool national)
{
    const QByteArray bytes(static_cast<const char*>(sqlite3_value_blob(x)), sqlite3_value_bytes(x));
    QString s = style == 1 || style == 2 ? QString::fromLatin1(bytes.toHex().toUpper())
                                         : textOfBytes(bytes, national);
    if (style == 1)
        s.prepend(QLatin1String("0x"));
    if (length > 0 && s.size() > length)
        s.truncate(length);
    resultText(ctx, s);
}

void binaryToInteger(sqlite3_context* ctx, sqlite3_value* x, const QString& type)
{
    sqlite3_result_int64(
        ctx, binaryAsInteger(QByteArray::fromRawData(static_cast<const char*>(sqlite3_value_blob(x)),
                                                     sqlite3_value_bytes(x)),
                             type));
}

} // namespace

qint64 binaryAsInteger(const QByteArray& bytes, const QString& type)
{
    const int width = type == QLatin1String("bigint")                                    ? 8
                      : type == QLatin1String("smallint")                                ? 2
                      : type == QLatin1String("tinyint") || type == QLatin1String("bit") ? 1
                                                                                         : 4;
    quint64 u = 0;
    for (qsizetype i = std::max<qsizetype>(0, bytes.size() - width); i < bytes.size(); ++i)
        u = (u << 8) | quint8(bytes[i]);
    qint64 n = qint64(u);
    if (width < 8 && type != QLatin1String("tinyint") && type != QLatin1String("bit") &&
        (u & (quint64(1) << (8 * width - 1))))
        n = qint64(u) - (qint64(1) << (8 * width)); // the sign bit of the type's width
    return type == QLatin1String("bit") ? n != 0 : n;
}

namespace {

// A number converted to date, datetime2 or time: a conversion the server never makes, whatever the number
// (datetime and smalldatetime count days); "int" or "float", nothing for a conversion it makes.
const char* refusedNumberType(const QString& type, sqlite3_value* x)
{
    const int xt = sqlite3_value_type(x);
    if ((xt != SQLITE_INTEGER && xt != SQLITE_FLOAT) ||
        !(type == QLatin1String("date") || type == QLatin1String("datetime2") ||
          type == QLatin1String("time")))
        return nullptr;
    return xt == SQLITE_FLOAT                                         ? "float"
           : sqlite3_value_int64(x) == qint32(sqlite3_value_int64(x)) ? "int"
                                                                      : "bigint";
}

// The declared type of the value converted, when the conversion is told it (its typing part after the style),
// read once for the statement.
QString sourceType(sqlite3_context* ctx, sqlite3_value** v)
{
    return statementConstant<QString>(ctx, 3, [&] { return partDeclaredType(ctx, v, 3, 4); });
}

} // namespace

void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    int length = 0;
    int scale = -1;
    const QString written = argText(v[0]);
    const QString type = baseType(written, &length, &scale);
    sqlite3_value* x = v[1];
    const int style = argc > 2 && !isNull(v[2]) ? sqlite3_value_int(v[2]) : 0;
    if (isNull(x))
        return sqlite3_result_null(ctx);
    if (VariantValue w; variantArg(x, &w))
        return convertVariant(ctx, v, argc, w);
    if (isBinaryTarget(type))
        return toBinary(ctx, x, type, written, length, style,
                        argc > 3 && sqlite3_value_type(x) == SQLITE_INTEGER ? sourceType(ctx, v) : QString());
    const bool binary = sqlite3_value_type(x) == SQLITE_BLOB && !isWide(x);
    qint64 low = 0;
    qint64 high = 0;
    const bool integer = integerRange(type, &low, &high);
    if (binary && isCharType(type))
        return binaryToText(ctx, x, written.contains(QLatin1Char('(')) ? length : conversionLength(written),
                            style, type.startsWith(QLatin1Char('n')));
    if (binary && integer)
        return binaryToInteger(ctx, x, type);
    if (isCharType(type))
        return toText(ctx, x, type, written.contains(QLatin1Char('(')) ? length : conversionLength(written),
                      style,
                      argc > 3 && sqlite3_value_type(v[3]) == SQLITE_TEXT ? typeTextScale(ctx, argc, v)
                      : argc > 3 && !isNull(v[3])                         ? sqlite3_value_int(v[3])
                      : argc == 7                                         ? typeTextScale(ctx, argc, v)
                                                                          : -1);
    if (integer)
        return toInteger(ctx, x, type);
    if (const TypeFacts facts = typeFacts(written); facts.form != TypeFacts::Other)
        return toDecimal(ctx, x, facts);
    if (const char* number = refusedNumberType(type, x))
        return resultError(ctx, errors::conversionNotAllowed(QLatin1String(number), type));
    if (type.contains(QLatin1String("date")) || type == QLatin1String("time")) {
        const int source = argc > 3 && sqlite3_value_type(v[3]) == SQLITE_TEXT ? typeTextScale(ctx, argc, v)
                           : argc > 3 && !isNull(v[3])                         ? sqlite3_value_int(v[3])
                                                                               : -1;
        return toDate(ctx, x, type, style, source <= kDateValue && source > kDateValue - int(DateKind::None));
    }
    if (type == QLatin1String("uniqueidentifier"))
        return toGuid(ctx, x);
    sqlite3_result_value(ctx, x);
}

void fnBinaryText(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) != SQLITE_BLOB || isWide(v[0]))
        return sqlite3_result_value(ctx, v[0]);
    int length = 0;
    int scale = -1;
    const QString type = baseType(columnTypeArgument(ctx, v, 1), &length, &scale);
    if (!isCharType(type))
        return sqlite3_result_value(ctx, v[0]);
    binaryToText(ctx, v[0], 0, 0, type.startsWith(QLatin1Char('n')));
}

QString partDeclaredType(sqlite3_context* ctx, sqlite3_value** v, int from, int to)
{
    QStringList parts;
    for (int a = from; a < to; ++a)
        parts << argText(v[a]);
    return partsDeclaredType(parts.join(QLatin1Char('\n')), [ctx](const QString& tables, const QString& column) {
        return declaredType(ctx, tables, column);
    });
}

void fnBranchValue(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    // the type to convert to (empty: none), read once for the statement from the branches' types, after
    // whether the value is of a date type already
    if (argc < 3)
        return sqlite3_result_null(ctx);
    const auto* known = static_cast<const QString*>(sqlite3_get_auxdata(ctx, 1));
    QString decided;
    if (!known) {
        const qint64 own = sqlite3_value_int64(v[1]) + 2;
        const QString highest = partDeclaredType(ctx, v, 2, argc);
        const QString ownType = own >= 2 && own < argc ? partDeclaredType(ctx, v, int(own), int(own) + 1) : QString();
        decided = comparedConversion(ownType, highest);
        // money beside a decimal: the decimal that holds both, as decimal ranks above money
        if (decided.isEmpty() && typeFacts(highest).form == TypeFacts::Exact) {
            std::optional<NumberType> common;
            bool money = false;
            for (int a = 2; a < argc; ++a) {
                const std::optional<NumberType> n = declaredNumberType(partDeclaredType(ctx, v, a, a + 1));
                money = money || (n && n->money);
                common = a == 2 ? n : combinedType(common, u'|', n);
            }
            if (money && common && !common->money)
                decided = declaredNumberName(*common);
        }
        if (!decided.isEmpty())
            decided.prepend(QLatin1Char(datePrecedence(ownType) > 0 ? 'd' : '-'));
        // SQLite keeps it while the parts stay the same constants (it may free it at once)
        sqlite3_set_auxdata(ctx, 1, new QString(decided), [](void* p) { delete static_cast<QString*>(p); });
        known = &decided;
    }
    if (known->isEmpty() || isNull(v[0]))
        return sqlite3_result_value(ctx, v[0]);
    const QString type = known->mid(1);
    if (const TypeFacts f = typeFacts(type);
        (f.money || f.form == TypeFacts::Exact) && sqlite3_value_type(v[0]) != SQLITE_TEXT)
        return toDecimal(ctx, v[0], f);
    if (const QString number = numberConversionOf(type); !number.isEmpty())
        return textAsNumber(ctx, v[0], number);
    int length = 0;
    int scale = -1;
    if (datePrecedence(type) > 0)
        return toDate(ctx, v[0], baseType(type, &length, &scale), 0, known->front() == QLatin1Char('d'));
    sqlite3_result_value(ctx, v[0]);
}

namespace {

// Binary bytes as the integer they make beside an integer; false for any other value.
bool bitsOf(sqlite3_value* v, qint64* out)
{
    const int n = sqlite3_value_bytes(v);
    const auto* bytes =
        static_cast<const char*>(sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : nullptr);
    if (!bytes || isWide(v) || isVariantForm(bytes, n))
        return false;
    *out = binaryAsInteger(QByteArray::fromRawData(bytes, n), QLatin1String(n <= 4 ? "int" : "bigint"));
    return true;
}

} // namespace

void fnBitsOperand(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (qint64 bits = 0; bitsOf(v[0], &bits))
        return sqlite3_result_int64(ctx, bits);
    sqlite3_result_value(ctx, v[0]);
}

void fnExclusiveOr(sqlite3_context* ctx, int, sqlite3_value** v)
{
    qint64 operands[2];
    for (int i = 0; i < 2; ++i) {
        if (sqlite3_value_type(v[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
        if (!bitsOf(v[i], &operands[i]))
            operands[i] = sqlite3_value_int64(v[i]);
    }
    sqlite3_result_int64(ctx, operands[0] ^ operands[1]);
}

namespace {

// Whether the type text of tsql_number_text's value names a sql_variant (a column, a function's result),
// which a text function takes only converted. Read once per statement.
bool typedAsVariant(sqlite3_context* ctx, sqlite3_value** v)
{
    return statementConstant<bool>(ctx, 2, [&] {
        std::optional<NumberType> ignored;
        bool variant = false;
        readNumberType(
            argText(v[1]),
            [ctx](const QString& tables, const QString& column) { return declaredType(ctx, tables, column); },
            &ignored, &variant);
        return variant;
    });
}

} // namespace

void fnNumberText(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc == 3 && typedAsVariant(ctx, v)) {
        const QString place = argText(v[2]);
        return resultError(ctx, errors::invalidArgumentType(QStringLiteral("sql_variant"),
                                                            place.section(QLatin1Char(' '), 1).toInt(),
                                                            place.section(QLatin1Char(' '), 0, 0)));
    }
    const int xt = sqlite3_value_type(v[0]);
    if (xt == SQLITE_TEXT || xt == SQLITE_NULL || (xt == SQLITE_BLOB && !isWide(v[0])))
        return sqlite3_result_value(ctx, v[0]);
    const int scale =
        sqlite3_value_type(v[1]) == SQLITE_TEXT ? typeTextScale(ctx, argc, v, 1) : sqlite3_value_int(v[1]);
    if (scale <= kDateValue) // a date column's number an earlier build left
        return sqlite3_result_value(ctx, v[0]);
    toText(ctx, v[0], QStringLiteral("varchar"), 0, 0, scale);
}

// tsql_typed_as_column(value, tables, column): ISNULL's replacement, of its first argument's type when that
// is a column of a sized text type (a longer text is cut, a number made its text) or of an integer, decimal
// or money type (a fraction is cut toward zero or rounded to the column's scale).
// tsql_typed_as_column(value, tables, column, 1): COALESCE's, as views and triggers of earlier builds keep
// it, which takes the column's type only where it has the higher precedence (a text beside a number column,
// a number beside a money or float one), and cuts no text.
void fnTypedAsColumn(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    struct Declared {
        QString type;
        int length = 0;
        TypeFacts facts;
    };
    auto* declared = static_cast<const Declared*>(sqlite3_get_auxdata(ctx, 2));
    std::unique_ptr<Declared> read;
    if (!declared) {
        read = std::make_unique<Declared>();
        int scale = -1;
        const QString type = declaredType(ctx, argText(v[1]), argText(v[2]));
        read->type = baseType(type, &read->length, &scale);
        read->facts = typeFacts(type);
        if (!isCharType(read->type))
            read->length = 0;
        declared = read.get();
    }
    sqlite3_value* x = v[0];
    const int xt = sqlite3_value_type(x);
    const bool number = xt == SQLITE_FLOAT || xt == SQLITE_TEXT || (xt == SQLITE_BLOB && isWide(x));
    if (argc > 3 && (declared->length > 0 || (xt != SQLITE_TEXT && !declared->facts.money)))
        sqlite3_result_value(ctx, x);
    else if (number && declared->facts.form == TypeFacts::Integer)
        toInteger(ctx, x, declared->facts.name);
    else if (number && declared->facts.form == TypeFacts::Exact)
        toDecimal(ctx, x, declared->facts);
    else if (declared->length <= 0 || xt == SQLITE_NULL ||
             (xt == SQLITE_TEXT && sqlite3_value_bytes(x) <= declared->length))
        sqlite3_result_value(ctx, x);
    else
        toText(ctx, x, declared->type, declared->length, 0, -1);
    if (read) // SQLite keeps it while the column name stays the same constant (it may free it at once)
        sqlite3_set_auxdata(ctx, 2, read.release(), [](void* p) { delete static_cast<Declared*>(p); });
}

// TRY_CONVERT and TRY_CAST: the value when the conversion succeeds, else NULL; tsql_convert converts it.
void fnConvertible(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    // a conversion the server never makes fails TRY_CONVERT too
    int length = 0;
    int scale = -1;
    if (argc > 1 && !isNull(v[1]))
        if (const QString type = baseType(argText(v[0]), &length, &scale);
            const char* number = refusedNumberType(type, v[1]))
            return resultError(ctx, errors::conversionNotAllowed(QLatin1String(number), type));
    Attempt attempt;
    fnConvert(ctx, argc, v);
    if (attempt.failed)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, v[1]);
}

} // namespace dialect::functions
