/*
 * Sorts ADO field type numbers into date, text, number, currency and boolean groups, and trims
 * object names (owner, brackets, connection suffix, file name). Each classifier reads the type
 * through typeNumber and tests it against one group. Errors go to an optional status only on
 * failure, so a status passed in stays as it was when the call succeeds.
 */
#include "dbaccess/FieldTypes.h"

#include "dbaccess/ado/Types.h"

#include <initializer_list>

namespace dbaccess::fieldtypes {

namespace {

constexpr int kTypeMismatch = 13;
constexpr int kInvalidArgument = 5;
constexpr int kInvalidUseOfNull = 94;

void fail(ado::Status* error, int number, const QString& text)
{
    if (error)
        *error = ado::Status::fail(number, text, QStringLiteral("DB_Dll"));
}

// The type number, or nullopt for a null (nullIsError decides whether that is an error).
std::optional<long long> typeNumber(const QVariant& Qtype, bool nullIsError, ado::Status* error)
{
    // Null or invalid types give no number; only the currency and boolean checks treat that as an
    // error.
    if (Qtype.isNull() || !Qtype.isValid()) {
        if (nullIsError)
            fail(error, kInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        return std::nullopt;
    }
    bool ok = false;
    // Text and numbers alike are read through their text: " 135 " gives 135, and "7.9" is cut down
    // to 7.
    const double n = Qtype.toString().trimmed().toDouble(&ok);
    if (!ok) {
        fail(error, kTypeMismatch, QStringLiteral("Type mismatch"));
        return std::nullopt;
    }
    return static_cast<long long>(n);
}

bool inGroup(const QVariant& Qtype, std::initializer_list<int> group, bool nullIsError, ado::Status* error)
{
    const auto n = typeNumber(Qtype, nullIsError, error);
    if (!n)
        return false;
    for (int t : group)
        if (*n == t)
            return true;
    return false;
}

const std::initializer_list<int> kDates = {ado::adDate,   ado::adFileTime,    ado::adDBDate,
                                           ado::adDBTime, ado::adDBTimeStamp, ado::adDBFileTime};
const std::initializer_list<int> kTexts = {ado::adBSTR,        ado::adChar,        ado::adWChar,
                                           ado::adVarChar,     ado::adLongVarChar, ado::adVarWChar,
                                           ado::adLongVarWChar};
const std::initializer_list<int> kNumbers = {
    ado::adSmallInt,    ado::adInteger, ado::adSingle,          ado::adDouble,
    ado::adDecimal,     ado::adTinyInt, ado::adUnsignedTinyInt, ado::adUnsignedSmallInt,
    ado::adUnsignedInt, ado::adBigInt,  ado::adUnsignedBigInt,  ado::adNumeric};

} // namespace

bool adodate(const QVariant& Qtype, ado::Status* error)
{
    return inGroup(Qtype, kDates, false, error);
}

QString ADOComilla(const QVariant& Qtype, ado::Status* error)
{
    // The text group is tested without the status, so a bad type number is reported once, by the
    // date test; dates and texts take a quote, and other types take none.
    if (inGroup(Qtype, kDates, false, error) || inGroup(Qtype, kTexts, false, nullptr))
        return QStringLiteral("'");
    return {};
}

bool ADOText(const QVariant& Qtype, ado::Status* error)
{
    return inGroup(Qtype, kTexts, false, error);
}

bool ADONumeric(const QVariant& Qtype, ado::Status* error)
{
    return inGroup(Qtype, kNumbers, false, error);
}

bool ADOCurrency(const QVariant& Qtype, ado::Status* error)
{
    return inGroup(Qtype, {ado::adCurrency}, true, error);
}

bool ADOBoolean(const QVariant& Qtype, ado::Status* error)
{
    return inGroup(Qtype, {ado::adBoolean}, true, error);
}

// No dot returns the name unchanged. Two or more dots strip the owner in place, so "a.b.c" also
// becomes "b.c" in rsName. One dot splits "dbo.T" into "dbo" for part 0 and "T" for any other
// part.
QString stSTF(QString& rsName, qint16 rnPart)
{
    const int first = rsName.indexOf(QLatin1Char('.'));
    if (first < 0)
        return rsName;
    if (rsName.indexOf(QLatin1Char('.'), first + 1) >= 0)
        return StripOwner(rsName);
    return rnPart == 0 ? rsName.left(first) : rsName.mid(first + 1);
}

QString AddBrackets(const QString& rObjName)
{
    // Example: "Order Details" becomes "[Order Details]", while a name that already starts with
    // "[" is kept as it is.
    if (rObjName.contains(QLatin1Char(' ')) && !rObjName.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + rObjName + QLatin1Char(']');
    return rObjName;
}

QString StripConnect(const QString& rsTblName, ado::Status* error)
{
    const int arrow = rsTblName.indexOf(QLatin1String("->"));
    if (arrow < 0)
        return rsTblName;
    if (arrow == 0) {
        fail(error, kInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
        return rsTblName;
    }
    return rsTblName.left(arrow - 1);
}

QString StripBrackets(const QString& rsObjName, ado::Status* error)
{
    if (!rsObjName.startsWith(QLatin1Char('[')))
        return rsObjName;
    if (rsObjName.size() < 2) {
        fail(error, kInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
        return rsObjName;
    }
    // Drops the first and last characters: "[x]" gives "x".
    return rsObjName.mid(1, rsObjName.size() - 2);
}

// Changes the caller's string as well as returning it; a name without a dot is left unchanged.
QString StripOwner(QString& rsTblName)
{
    const int dot = rsTblName.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        rsTblName = rsTblName.mid(dot + 1);
    return rsTblName;
}

QString StripFileName(const QString& rsFileName)
{
    const int slash = rsFileName.lastIndexOf(QLatin1Char('\\'));
    // Example: "C:\data\a.mdb" gives "C:\data"; a name with no backslash gives an empty text.
    return slash < 0 ? QString() : rsFileName.left(slash);
}

} // namespace dbaccess::fieldtypes
