#pragma once

// The one rule that turns a value into its column's stored form, and what a column's declared type asks of
// it.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/types/ExactDecimal.h"

#include <QString>

namespace dialect {

// What a column's declared type asks of a value written into it.
struct ColumnForm {
    enum Kind { Free, Date, Exact, Integer, Approximate, Guid };
    Kind kind = Free;
    QString declared;
    QString typeName; // as the server's errors name it: "numeric", "money", "int", ...
    int scale = 0;    // Exact: places kept
    // Exact: the values allowed, in units of the last place kept; Integer: the range.
    __int128 maxUnits = 0;
    __int128 minUnits = 0;
    // Free: a sized text's characters or a sized binary's bytes (0: unbounded); char, nchar and binary keep
    // shorter values padded to it.
    int length = 0;
    bool padded = false;
    bool binary = false;
    bool single = false; // Approximate: real, a float of 24 bits or fewer
    bool sized() const { return kind == Free && length > 0; }
};
ColumnForm columnForm(const QString& declared);
// A text as a uniqueidentifier holds it: its 32 hexadecimal digits in groups of 8-4-4-4-12, upper case. The
// text may carry braces; what follows the 36 characters (38 in braces) is dropped, as the server truncates a
// longer text. False for a text that is no uniqueidentifier.
bool guidText(QStringView text, QString* stored);
// A value on its way into a column. `Number` is a statement's number literal, its text as written; `Wide`
// a number no double holds (types/ExactDecimal.h), in `wide`.
struct WrittenValue {
    enum Kind { Null, Integer, Real, Number, Text, Wide };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QString text;
    Decimal wide;
};
// The value as the column stores it: a date in its one text form, a money or decimal value at its scale
// and inside its precision and its type's limits, a number where a number column is; otherwise false with
// the server's error. A literal the column keeps as written comes back as it came.
// Date texts are read in `order` and `language` (month names), the connection's.
bool storedValue(const ColumnForm& column, const WrittenValue& in, WrittenValue* out, SqlError* error,
                 DateOrder order, const QString& language = QString());

} // namespace dialect
