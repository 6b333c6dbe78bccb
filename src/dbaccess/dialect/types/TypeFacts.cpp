#include "dbaccess/dialect/types/TypeFacts.h"

#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/ExactDecimal.h"

#include <QStringList>

#include <algorithm>

#include <limits>

namespace dialect {

QString baseType(const QString& type, int* length, int* scale)
{
    const int paren = int(type.indexOf(QLatin1Char('(')));
    *length = 0;
    *scale = -1;
    if (paren < 0) {
        QString t = type.trimmed().toLower();
        // the server keeps the two words' type as float
        if (t.startsWith(QLatin1String("double")) && t.size() > 6 && t[6].isSpace() &&
            QStringView(t).mid(6).trimmed() == QLatin1String("precision"))
            t = QStringLiteral("float");
        return t;
    }
    // the size between the parentheses; a text that never closes them has what follows the first
    const qsizetype close = type.lastIndexOf(QLatin1Char(')'));
    const QStringView inside = QStringView(type).mid(paren + 1, close > paren ? close - paren - 1 : -1);
    const qsizetype comma = inside.indexOf(QLatin1Char(','));
    *length = (comma < 0 ? inside : inside.left(comma)).trimmed().toInt();
    if (comma >= 0) {
        const QStringView second = inside.mid(comma + 1);
        const qsizetype next = second.indexOf(QLatin1Char(','));
        *scale = (next < 0 ? second : second.left(next)).trimmed().toInt();
    }
    return type.left(paren).trimmed().toLower();
}

bool isCharType(const QString& t)
{
    return t.contains(QLatin1String("char")) || t == QLatin1String("text") || t == QLatin1String("ntext") ||
           t == QLatin1String("sysname");
}

int conversionLength(const QString& written)
{
    int length = 0;
    int scale = -1;
    const QString type = baseType(written, &length, &scale);
    if (written.contains(QLatin1Char('(')))
        return std::max(length, 0);
    // a char, varchar, nchar or nvarchar conversion written without a length is of 30
    return type.endsWith(QLatin1String("text")) || type == QLatin1String("sysname") ? 0 : 30;
}

int joinedTextLimit(const QString& type)
{
    const QString name = type.section(QLatin1Char('('), 0, 0).trimmed().toUpper();
    if (!detail::isTextType(name))
        return 4000;
    const QString size = type.section(QLatin1Char('('), 1).remove(QLatin1Char(' ')).toLower();
    if (size.startsWith(QLatin1String("-1)")) || size.startsWith(QLatin1String("max)")) ||
        name == QLatin1String("TEXT") || name == QLatin1String("NTEXT"))
        return 0;
    return name.startsWith(QLatin1Char('N')) || name == QLatin1String("SYSNAME") ? 4000 : 8000;
}

int dataTypePrecedence(const QString& declared)
{
    // lowest first, as the server ranks them
    static const char* const kOrder[] = {
        "binary", "varbinary", "char",   "varchar", "nchar",         "nvarchar", "sysname",  "uniqueidentifier",
        "image",  "text",      "ntext",  "bit",     "tinyint",       "smallint", "int",      "bigint",
        "smallmoney", "money", "decimal", "real",   "float",         "time",     "date",     "smalldatetime",
        "datetime", "datetime2", "datetimeoffset", "sql_variant"};
    int length = 0;
    int scale = -1;
    QString base = baseType(declared, &length, &scale);
    if (base == QLatin1String("numeric"))
        base = QStringLiteral("decimal");
    else if (base == QLatin1String("integer"))
        base = QStringLiteral("int");
    for (size_t k = 0; k < std::size(kOrder); ++k)
        if (base == QLatin1String(kOrder[k]))
            return int(k) + 1;
    return 0;
}

QString comparedConversion(const QString& own, const QString& other)
{
    int length = 0;
    int scale = -1;
    if (own.isEmpty() || other.isEmpty())
        return {};
    const QString ownBase = baseType(own, &length, &scale);
    const QString base = baseType(other, &length, &scale);
    const auto dated = [](const QString& b) {
        return b == QLatin1String("date") || b.contains(QLatin1String("datetime"));
    };
    // a date type beside one above it (date beside datetime) is read as that one; binary beside an integer
    // is the integer its bytes make
    if (dated(ownBase))
        return dated(base) && dataTypePrecedence(other) > dataTypePrecedence(own) ? other : QString();
    if (ownBase == QLatin1String("binary") || ownBase == QLatin1String("varbinary")) {
        const TypeFacts f = typeFacts(other);
        return f.form == TypeFacts::Integer && base != QLatin1String("bit") ? other : QString();
    }
    if (!isCharType(ownBase))
        return {};
    if (base == QLatin1String("uniqueidentifier") || base == QLatin1String("time") || dated(base))
        return other;
    return numberConversionOf(other).isEmpty() || base == QLatin1String("bit") ? QString() : other;
}

QString numberConversionOf(const QString& declared)
{
    if (declared.isEmpty())
        return {};
    const TypeFacts f = typeFacts(declared);
    switch (f.form) {
    case TypeFacts::Integer:
        return f.name == QLatin1String("bigint") ? QStringLiteral("bigint") : QStringLiteral("int");
    case TypeFacts::Exact:
        return f.money ? QStringLiteral("money") : QStringLiteral("numeric");
    case TypeFacts::Approximate:
        return QStringLiteral("float");
    case TypeFacts::Other:
        break;
    }
    return {};
}

QString textResultType(const QString& type)
{
    int length = 0;
    int scale = -1;
    return isCharType(baseType(type, &length, &scale)) ? type : QStringLiteral("varchar(8000)");
}

bool integerRange(QStringView name, qint64* min, qint64* max)
{
    struct Range {
        const char* name;
        qint64 min;
        qint64 max;
    };
    static constexpr Range ranges[] = {
        {"int", -2147483648LL, 2147483647},
        {"integer", -2147483648LL, 2147483647},
        {"bigint", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
        {"smallint", -32768, 32767},
        {"tinyint", 0, 255},
        {"bit", 0, 1}};
    for (const Range& r : ranges)
        if (name == QLatin1String(r.name)) {
            *min = r.min;
            *max = r.max;
            return true;
        }
    return false;
}

TypeFacts typeFacts(const QString& declared)
{
    TypeFacts f;
    int length = 0;
    int scale = -1;
    f.name = baseType(declared, &length, &scale);
    const QString& t = f.name;
    if (t == QLatin1String("money") || t == QLatin1String("smallmoney")) {
        const bool small = t == QLatin1String("smallmoney");
        f.form = TypeFacts::Exact;
        f.money = true;
        f.precision = small ? 10 : 19;
        f.scale = 4;
        f.maxUnits = small ? 2147483647 : std::numeric_limits<qint64>::max();
        f.minUnits = small ? -2147483648LL : std::numeric_limits<qint64>::min();
    } else if (t == QLatin1String("decimal") || t == QLatin1String("numeric") || t == QLatin1String("dec")) {
        f.form = TypeFacts::Exact;
        if (t == QLatin1String("dec"))
            f.name = QStringLiteral("decimal");
        f.precision = std::clamp(length > 0 ? length : 18, 1, 38);
        f.scale = std::clamp(scale, 0, 38);
        __int128 limit = 0;
        exact::powerOfTen(std::max(f.precision, f.scale), &limit);
        f.maxUnits = limit - 1;
        f.minUnits = -f.maxUnits;
    } else if (qint64 min = 0, max = 0; integerRange(t, &min, &max)) {
        f.form = TypeFacts::Integer;
        f.precision = max > 2147483647 ? 19 : max == 2147483647 ? 10 : max == 32767 ? 5 : max == 255 ? 3 : 1;
        f.minUnits = min;
        f.maxUnits = max;
        if (t == QLatin1String("integer"))
            f.name = QStringLiteral("int");
    } else if (t == QLatin1String("float") || t == QLatin1String("real")) {
        f.form = TypeFacts::Approximate;
        f.precision = t == QLatin1String("real") || (length > 0 && length <= 24) ? 24 : 53;
    }
    return f;
}

int declaredScale(const QString& declared)
{
    const TypeFacts f = typeFacts(declared);
    return f.form == TypeFacts::Exact ? f.scale : -1;
}

QString overflowType(const QString& declared)
{
    const TypeFacts f = typeFacts(declared);
    return f.money ? f.name : QStringLiteral("numeric");
}

const char* const kDefaultCollationName = "SQL_Latin1_General_CP1_CI_AS";
const char* const kDatabaseCollationTable = "_tsql_database_collation";

CollationRules collationRules(QStringView name)
{
    CollationRules r;
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is(kCollation) || is(kSpanishCollation) || is(kAccentlessCollation) || is(kSpanishAccentlessCollation)) {
        r.text = true;
        r.spanish = is(kSpanishCollation) || is(kSpanishAccentlessCollation);
        r.accentless = is(kAccentlessCollation) || is(kSpanishAccentlessCollation);
        return r;
    }
    if (is("BINARY")) {
        r.text = r.caseSensitive = r.binary = true;
        return r;
    }
    // a Windows or SQL collation: its name ends in its case and accent rules or its binary order
    const auto has = [&](const char* part) { return name.contains(QLatin1String(part), Qt::CaseInsensitive); };
    if (!(has("_CI") || has("_CS") || has("_BIN")))
        return r;
    r.text = true;
    r.binary = has("_BIN");
    r.caseSensitive = has("_CS") || r.binary;
    r.accentless = has("_AI");
    r.spanish = name.startsWith(QLatin1String("Modern_Spanish"), Qt::CaseInsensitive);
    return r;
}

bool defaultCollation(QStringView name)
{
    return name.isEmpty() || name.compare(QLatin1String(kCollation), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String(kGuidCollation), Qt::CaseInsensitive) == 0;
}

QString serverCollationName(QStringView name)
{
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // the layer's own names, which a text of an earlier build may keep: each the collation it compares in,
    // the accent-insensitive one the default's order without regard to accents
    if (is(kSpanishCollation))
        return QStringLiteral("Modern_Spanish_CI_AS");
    if (is(kAccentlessCollation))
        return QStringLiteral("SQL_Latin1_General_CP1_CI_AI");
    if (is(kSpanishAccentlessCollation))
        return QStringLiteral("Modern_Spanish_CI_AI");
    if (defaultCollation(name))
        return QLatin1String(kDefaultCollationName);
    return name.toString();
}

QString engineCollationName(const QString& name)
{
    if (name.compare(QLatin1String(kDefaultCollationName), Qt::CaseInsensitive) == 0)
        return QLatin1String(kCollation);
    return name;
}

} // namespace dialect
