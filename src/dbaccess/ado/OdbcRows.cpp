// Result sets read off an ODBC statement, each value in the type ADO gives its column.

#include "dbaccess/ado/OdbcSupport.h"

#include <QDateTime>

#include <optional>

namespace ado::detail::odbc {

namespace {

// Covers the fixed, variable and long forms of both narrow and wide character types; fetchDeclared
// uses it both to pick columns the driver reported as text and to leave alone declarations that
// are themselves text.
bool isTextType(int type)
{
    return type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
           type == adLongVarChar || type == adLongVarWChar;
}

// One value of a fixed-size C type; nothing for a null or a failed read.
template <typename T>
std::optional<T> fixedData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, SQLLEN length)
{
    T v{};
    SQLLEN ind = 0;
    // A failed call and SQL_NULL_DATA both give nullopt, so callers cannot tell a null from an
    // error; length is 0 for scalar C types, whose buffer size the driver does not need, and the
    // struct size for dates and times.
    if (!SQL_SUCCEEDED(SQLGetData(h, col, cType, &v, length, &ind)) || ind == SQL_NULL_DATA)
        return std::nullopt;
    return v;
}

QVariant decimalData(SQLHSTMT h, SQLUSMALLINT col, int precision, int scale)
{
    // The value is read as text so that none of its digits are lost to a binary form.
    char buf[64];
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA)
        return QVariant();
    // ind counts all the bytes the driver had, so it is capped at 63 to stay inside the buffer,
    // whose last byte holds the terminating zero.
    const QByteArray text(buf, int(qMin<SQLLEN>(ind, sizeof buf - 1)));
    // Whole numbers of up to 18 digits fit a 64-bit integer, so NUMERIC(10,0) '1234567890' becomes
    // qlonglong 1234567890; anything with a scale or wider, such as DECIMAL(9,2) '12.50' or
    // NUMERIC(20,0), becomes a double.
    if (scale == 0 && precision <= 18)
        return QVariant(text.toLongLong());
    return QVariant(text.toDouble());
}

QVariant binaryData(SQLHSTMT h, SQLUSMALLINT col)
{
    QByteArray out;
    char buf[4096];
    SQLLEN ind = 0;
    // On a long value SQLGetData returns SQL_SUCCESS_WITH_INFO while more remains and SQL_SUCCESS
    // on the last piece, each call going on where the previous one stopped.
    for (;;) {
        const SQLRETURN rc = SQLGetData(h, col, SQL_C_BINARY, buf, sizeof buf, &ind);
        // A failure ends the loop but keeps what was read so far; SQL_NO_DATA means the value was
        // already read whole.
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
            break;
        if (ind == SQL_NULL_DATA)
            return QVariant();
        // ind is the number of bytes left before this call, or SQL_NO_TOTAL; when more than the
        // buffer remains, the buffer was filled. For a 5000-byte value the first call has ind 5000
        // and takes 4096, and the second has ind 904, returns SQL_SUCCESS and takes 904.
        const SQLLEN got = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf)) ? SQLLEN(sizeof buf) : ind;
        out.append(buf, int(got));
        if (rc == SQL_SUCCESS)
            break;
    }
    return QVariant(out);
}

QVariant textData(SQLHSTMT h, SQLUSMALLINT col)
{
    QString out;
    SQLWCHAR buf[512];
    // The capacity is given in bytes, as SQLGetData expects for SQL_C_WCHAR: 512 *
    // sizeof(SQLWCHAR), not 512 characters.
    constexpr SQLLEN capacity = SQLLEN(sizeof buf);
    SQLLEN ind = 0;
    for (;;) {
        const SQLRETURN rc = SQLGetData(h, col, SQL_C_WCHAR, buf, capacity, &ind);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc))
            break;
        if (ind == SQL_NULL_DATA)
            return QVariant();
        // Each piece but the last fills the buffer, less its terminating zero.
        const SQLLEN bytes =
            (ind == SQL_NO_TOTAL || ind >= capacity) ? capacity - SQLLEN(sizeof(SQLWCHAR)) : ind;
        // Bytes become SQLWCHAR units for fromW: ind 20 gives 10 units, and a full piece gives
        // 511, leaving out the terminating zero.
        out.append(fromW(buf, bytes / SQLLEN(sizeof(SQLWCHAR))));
        if (rc == SQL_SUCCESS)
            break;
    }
    return QVariant(out);
}

// The C type to read is chosen from the SQL type the driver described. Every integer width goes
// through a signed 64-bit read and becomes qlonglong, and every floating width becomes double. Any
// type not listed, including character and GUID types, is read as wide text.
QVariant getData(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT type, int precision, int scale)
{
    switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: {
        const auto v = fixedData<SQLBIGINT>(h, col, SQL_C_SBIGINT, 0);
        return v ? QVariant(qlonglong(*v)) : QVariant();
    }
    case SQL_BIT: {
        const auto v = fixedData<unsigned char>(h, col, SQL_C_BIT, 0);
        return v ? QVariant(*v != 0) : QVariant();
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        const auto v = fixedData<double>(h, col, SQL_C_DOUBLE, 0);
        return v ? QVariant(*v) : QVariant();
    }
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return decimalData(h, col, precision, scale);
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATETIME: {
        const auto v =
            fixedData<SQL_TIMESTAMP_STRUCT>(h, col, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
        if (!v)
            return QVariant();
        // fraction counts nanoseconds, so dividing by 1,000,000 gives milliseconds: 123456789
        // becomes 123 ms.
        return QVariant(QDateTime(QDate(v->year, v->month, v->day),
                                  QTime(v->hour, v->minute, v->second, int(v->fraction / 1000000))));
    }
    case SQL_TYPE_DATE: {
        const auto v = fixedData<SQL_DATE_STRUCT>(h, col, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT));
        return v ? QVariant(QDate(v->year, v->month, v->day)) : QVariant();
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
        const auto v = fixedData<SQL_TIME_STRUCT>(h, col, SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT));
        // SQL_TIME_STRUCT has no fraction, so times come back in whole seconds.
        return v ? QVariant(QTime(v->hour, v->minute, v->second)) : QVariant();
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return binaryData(h, col);
    default:
        return textData(h, col);
    }
}

} // namespace

// Each column is described once, filling the FieldInfo list and keeping its SQL type, digits and
// size. SQLFetch is then called until SQL_NO_DATA, and each row is read column by column, numbered
// from 1 as ODBC requires. *ok is only ever set to false, so the caller must set it true first. On
// an error the rows read so far are still returned.
RowSet fetch(Kind kind, SQLHSTMT h, SQLSMALLINT n, QList<Error>* errors, bool* ok)
{
    RowSet rs;
    std::vector<SQLSMALLINT> sqlTypes(n);
    std::vector<int> scales(n), precisions(n);
    for (SQLSMALLINT i = 0; i < n; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(h, SQLUSMALLINT(i + 1), name, 256, &nameLength, &type, &size, &digits, &nullable);
        FieldInfo f;
        // nameLength is the full length of the name even when it did not fit, so it is capped at
        // 255, leaving the last of the 256 slots for the terminating zero.
        f.name = fromW(name, qMin<SQLSMALLINT>(nameLength, 255));
        f.type = adoTypeFromOdbc(type, int(size), digits);
        f.definedSize = fixedSize(f.type);
        // A variable-size type takes the column size as its defined size. A size of 0 or of at
        // least 1073741823 (2^30 - 1) turns the type into its long form, with a defined size of
        // 1073741823 for wide text and 2147483647 (2^31 - 1) otherwise.
        if (f.definedSize == 0) {
            if (size == 0 || size >= 1073741823) {
                f.type = (f.type == adVarBinary || f.type == adBinary) ? adLongVarBinary
                         : (f.type == adVarChar || f.type == adChar)   ? adLongVarChar
                         : (f.type == adVarWChar || f.type == adWChar) ? adLongVarWChar
                                                                       : f.type;
                f.definedSize = f.type == adLongVarWChar ? 1073741823 : 2147483647;
            } else {
                f.definedSize = qint64(size);
            }
        }
        // Only numeric types get a precision, taken from the size the driver reported.
        if (f.type == adNumeric || f.type == adCurrency || f.type == adDouble || f.type == adSingle ||
            f.type == adInteger || f.type == adSmallInt || f.type == adBigInt || f.type == adUnsignedTinyInt)
            f.precision = int(size);
        f.scale = digits;
        sqlTypes[i] = type;
        scales[i] = digits;
        precisions[i] = int(size);
        rs.fields.push_back(f);
    }
    // SQL_SUCCESS_WITH_INFO still reads a row; only SQL_ERROR and SQL_INVALID_HANDLE stop with a
    // failure.
    for (;;) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) {
            readDiagnostics(kind, SQL_HANDLE_STMT, h, errors);
            *ok = false;
            break;
        }
        QVariantList row;
        row.reserve(n);
        for (SQLSMALLINT i = 0; i < n; ++i)
            row.append(getData(h, SQLUSMALLINT(i + 1), sqlTypes[i], precisions[i], scales[i]));
        rs.rows.push_back(std::move(row));
    }
    return rs;
}

// A result set of the embedded engine. The SQLite ODBC driver describes columns of types it does not
// know (money, decimal, smalldatetime) as texts; their declarations give the types and values that
// the engine reports for them through QSQLITE.
bool fetchDeclared(Kind kind, SQLHSTMT h, RowSet* rows, QList<Error>* errors)
{
    SQLSMALLINT n = 0;
    // A null handle or a failed column count returns false with the diagnostics, before anything
    // is fetched.
    if (!h || !SQL_SUCCEEDED(SQLNumResultCols(h, &n))) {
        readDiagnostics(kind, SQL_HANDLE_STMT, h, errors);
        return false;
    }
    // A column whose type name cannot be read keeps adEmpty, which later leaves it as fetch typed
    // it.
    std::vector<FieldInfo> declared(static_cast<size_t>(n));
    for (SQLSMALLINT i = 0; i < n; ++i) {
        SQLWCHAR name[128] = {};
        SQLSMALLINT length = 0;
        declared[size_t(i)].type = adEmpty;
        // length is in bytes, so it is divided by sizeof(SQLWCHAR) and capped at 127 characters,
        // inside the 128-slot buffer.
        if (SQL_SUCCEEDED(SQLColAttributeW(h, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, name, sizeof name,
                                           &length, nullptr)))
            declared[size_t(i)] = fieldFromDeclaration(
                QString(), fromW(name, qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 127)));
    }
    // ok starts true because fetch only ever sets it to false.
    bool ok = true;
    *rows = fetch(kind, h, n, errors, &ok);
    for (size_t i = 0; i < declared.size() && i < rows->fields.size(); ++i) {
        FieldInfo& field = rows->fields[i];
        const int type = declared[i].type;
        // Only a column that fetch typed as text, and whose declaration gives a known type that is
        // not text, GUID or binary, is replaced. For example, a decimal column that the driver
        // reported as text takes the declared field, keeps its fetched name, and has every value
        // converted by valueAsDeclared.
        if (!isTextType(field.type) || type == adEmpty || isTextType(type) || type == adGUID ||
            type == adBinary || type == adVarBinary || type == adLongVarBinary)
            continue;
        declared[i].name = field.name;
        field = declared[i];
        for (QVariantList& row : rows->rows)
            row[qsizetype(i)] = valueAsDeclared(row.at(qsizetype(i)), type);
    }
    return ok;
}

} // namespace ado::detail::odbc
