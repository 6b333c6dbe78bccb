#include "dbaccess/ado/Engine.h"

#include "dbaccess/dialect/SqliteTsql.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

#include <sql.h>
#include <sqlext.h>

namespace ado::detail {

namespace {

// Days from 1900-01-01 beyond which no date type reaches (NaN is not below it either).
constexpr double kDaysOfAnyDate = 3.0e6;

FieldInfo fieldOfDeclaration(const QString& decl)
{
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*\\[?([A-Za-z_ ]+?)\\]?\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    FieldInfo f;
    const QRegularExpressionMatch m = re.match(decl);
    const QString base = m.hasMatch() ? m.captured(1).trimmed().toLower() : decl.trimmed().toLower();
    const QString arg = m.hasMatch() ? m.captured(2).toLower() : QString();
    const bool isMax = arg == QLatin1String("max");
    const qint64 n = isMax ? 0 : arg.toLongLong();
    const auto text = [&](int type, int longType, qint64 maxSize) {
        if (isMax) {
            f.type = longType;
            f.definedSize = maxSize;
        } else {
            f.type = type;
            f.definedSize = arg.isEmpty() ? 1 : n;
        }
    };
    if (base == QLatin1String("int") || base == QLatin1String("integer")) {
        f.type = adInteger;
        f.definedSize = 4;
        f.precision = 10;
    } else if (base == QLatin1String("smallint")) {
        f.type = adSmallInt;
        f.definedSize = 2;
        f.precision = 5;
    } else if (base == QLatin1String("tinyint")) {
        f.type = adUnsignedTinyInt;
        f.definedSize = 1;
        f.precision = 3;
    } else if (base == QLatin1String("bigint")) {
        f.type = adBigInt;
        f.definedSize = 8;
        f.precision = 19;
    } else if (base == QLatin1String("bit") || base == QLatin1String("boolean")) {
        f.type = adBoolean;
        f.definedSize = 2;
    } else if (base == QLatin1String("money") || base == QLatin1String("smallmoney")) {
        f.type = adCurrency;
        f.definedSize = 8;
        f.precision = 19;
        f.scale = 4;
    } else if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) {
        f.type = adNumeric;
        f.definedSize = 19;
        f.precision = arg.isEmpty() ? 18 : int(n);
        f.scale = m.captured(3).toInt();
    } else if (base == QLatin1String("float") || base == QLatin1String("double") ||
               base == QLatin1String("double precision")) {
        f.type = adDouble;
        f.definedSize = 8;
        f.precision = 15;
    } else if (base == QLatin1String("real")) {
        f.type = adSingle;
        f.definedSize = 4;
        f.precision = 7;
    } else if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime") ||
               base == QLatin1String("datetime2") || base == QLatin1String("timestamp")) {
        f.type = adDBTimeStamp;
        f.definedSize = 16;
    } else if (base == QLatin1String("date")) {
        f.type = adDBDate;
        f.definedSize = 6;
    } else if (base == QLatin1String("time")) {
        f.type = adDBTime;
        f.definedSize = 6;
    } else if (base == QLatin1String("char")) {
        text(adChar, adLongVarChar, 2147483647);
    } else if (base == QLatin1String("nchar")) {
        text(adWChar, adLongVarWChar, 1073741823);
    } else if (base == QLatin1String("varchar")) {
        text(adVarChar, adLongVarChar, 2147483647);
    } else if (base == QLatin1String("nvarchar")) {
        text(adVarWChar, adLongVarWChar, 1073741823);
    } else if (base == QLatin1String("text")) {
        f.type = adLongVarChar;
        f.definedSize = 2147483647;
    } else if (base == QLatin1String("ntext")) {
        f.type = adLongVarWChar;
        f.definedSize = 1073741823;
    } else if (base == QLatin1String("uniqueidentifier")) {
        f.type = adGUID;
        f.definedSize = 16;
    } else if (base == QLatin1String("binary")) {
        text(adBinary, adLongVarBinary, 2147483647);
    } else if (base == QLatin1String("varbinary")) {
        text(adVarBinary, adLongVarBinary, 2147483647);
    } else if (base == QLatin1String("image") || base == QLatin1String("blob")) {
        f.type = adLongVarBinary;
        f.definedSize = 2147483647;
    } else {
        // Undeclared (expressions) or unknown: the value decides later.
        f.type = adEmpty;
    }
    return f;
}

} // namespace

FieldInfo fieldFromDeclaration(const QString& name, const QString& decl)
{
    // A database repeats a few declarations in every table and result: each is read once a thread.
    constexpr qsizetype kDeclarationsKept = 512;
    thread_local QHash<QString, FieldInfo> known;
    FieldInfo f;
    if (const auto found = known.constFind(decl); found != known.constEnd()) {
        f = *found;
    } else {
        if (known.size() >= kDeclarationsKept)
            known.clear();
        f = fieldOfDeclaration(decl);
        known.insert(decl, f);
    }
    f.name = name;
    return f;
}

QVariant valueAsDeclared(const QVariant& v, int type)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QByteArray) {
        // a number no double holds comes as its digits
        if (QString digits; dialect::wideNumberText(v.toByteArray(), &digits))
            return QVariant(digits);
        // a sql_variant's value as a value of its base type
        if (QVariant base; dialect::variantBaseValue(v.toByteArray(), &base))
            return valueAsDeclared(base, type);
    }
    switch (type) {
    case adBoolean:
        return QVariant(v.toLongLong() != 0);
    case adCurrency:
    case adDouble:
    case adSingle:
        return QVariant(v.toDouble());
    case adNumeric:
        return v.typeId() == QMetaType::QString ? QVariant(v.toDouble()) : v;
    case adDBTimeStamp: {
        // A number an earlier build stored counts days from 1900-01-01; one past any date stays a number.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return std::fabs(v.toDouble()) < kDaysOfAnyDate
                       ? QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0))
                                      .addMSecs(qRound64(v.toDouble() * 86400000.0)))
                       : v;
        if (v.typeId() != QMetaType::QString)
            return v;
        QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt) : v;
    }
    case adDBDate: {
        // A number an earlier build stored counts days from 1900-01-01.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return std::fabs(v.toDouble()) < kDaysOfAnyDate
                       ? QVariant(QDate(1900, 1, 1).addDays(qint64(std::floor(v.toDouble()))))
                       : v;
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : v;
    }
    case adDBTime: {
        const QTime t = QTime::fromString(v.toString(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : v;
    }
    default:
        return v;
    }
}

int adoTypeFromOdbc(int sqlType, int precision, int scale)
{
    switch (sqlType) {
    case SQL_CHAR:
        return adChar;
    case SQL_VARCHAR:
        return adVarChar;
    case SQL_LONGVARCHAR:
        return adLongVarChar;
    case SQL_WCHAR:
        return adWChar;
    case SQL_WVARCHAR:
        return adVarWChar;
    case SQL_WLONGVARCHAR:
        return adLongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // money reaches ODBC as decimal(19,4) (smallmoney as (10,4)).
        return scale == 4 && (precision == 19 || precision == 10) ? adCurrency : adNumeric;
    case SQL_INTEGER:
        return adInteger;
    case SQL_SMALLINT:
        return adSmallInt;
    case SQL_TINYINT:
        return adUnsignedTinyInt;
    case SQL_BIGINT:
        return adBigInt;
    case SQL_BIT:
        return adBoolean;
    case SQL_REAL:
        return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return adDouble;
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME:
        return adDBTimeStamp;
    case SQL_TYPE_DATE:
        return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return adDBTime;
    case SQL_GUID:
        return adGUID;
    case SQL_BINARY:
        return adBinary;
    case SQL_VARBINARY:
        return adVarBinary;
    case SQL_LONGVARBINARY:
        return adLongVarBinary;
    default:
        return adVarWChar;
    }
}

std::vector<FieldInfo> tablesRowsetFields()
{
    return {{QStringLiteral("TABLE_CATALOG"), adVarWChar, 128, 0, 0},
            {QStringLiteral("TABLE_SCHEMA"), adVarWChar, 128, 0, 0},
            {QStringLiteral("TABLE_NAME"), adVarWChar, 128, 0, 0},
            {QStringLiteral("TABLE_TYPE"), adVarWChar, 32, 0, 0}};
}

std::vector<FieldInfo> columnsRowsetFields()
{
    return {{QStringLiteral("TABLE_CATALOG"), adVarWChar, 128, 0, 0},
            {QStringLiteral("TABLE_SCHEMA"), adVarWChar, 128, 0, 0},
            {QStringLiteral("TABLE_NAME"), adVarWChar, 128, 0, 0},
            {QStringLiteral("COLUMN_NAME"), adVarWChar, 128, 0, 0},
            {QStringLiteral("ORDINAL_POSITION"), adUnsignedInt, 4, 10, 0},
            {QStringLiteral("COLUMN_HASDEFAULT"), adBoolean, 2, 0, 0},
            {QStringLiteral("IS_NULLABLE"), adBoolean, 2, 0, 0},
            {QStringLiteral("DATA_TYPE"), adUnsignedSmallInt, 2, 5, 0},
            {QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), adUnsignedInt, 4, 10, 0},
            {QStringLiteral("NUMERIC_PRECISION"), adUnsignedSmallInt, 2, 5, 0},
            {QStringLiteral("NUMERIC_SCALE"), adSmallInt, 2, 5, 0}};
}

} // namespace ado::detail
