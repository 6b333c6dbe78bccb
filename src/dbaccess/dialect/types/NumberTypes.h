#pragma once

// The exact numeric types SQL Server gives an arithmetic's operands and results: what decides whether a
// result is money (rounded to four places), where a decimal quotient is cut and how many places a value
// shows as text. The translator types what a statement's text settles; a type that depends on a column is
// written as a type text and read when the statement runs, by the same rules.

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace dialect {

struct NumberType {
    int precision = 0;
    int scale = 0;
    bool integer = false;
    bool money = false;
    bool approximate = false; // float or real
};

// The type of `l sign r` for + - * / %, by the server's precedence (float above decimal above money above
// the integer types); `|` is the type one of two values takes beside the other (COALESCE, CASE). Nothing
// when either is not known.
std::optional<NumberType> combinedType(const std::optional<NumberType>& l, QChar sign,
                                       const std::optional<NumberType>& r);
// A number literal's type: a constant is typed by its own digits (3 is numeric(1,0), 1.50 numeric(3,2)), one
// with an exponent is a float; a whole number is an int, past int's range a numeric of its digits.
std::optional<NumberType> literalNumberType(QStringView text);
// Whether a literal is a whole number (digits only) within int's range.
bool wholeInIntRange(QStringView text);
// A declared or converted-to type: money, decimal(p, s), an integer type or float; nothing for others.
std::optional<NumberType> declaredNumberType(const QString& typeText);
// The declared type that names a number type: "int", "bigint", "money", "float", "decimal(p,s)".
QString declaredNumberName(const NumberType& n);

// What an aggregate or rounding does to its argument's type: 'S' SUM, 'A' AVG, 'C' CEILING and FLOOR.
std::optional<NumberType> appliedType(QChar what, const std::optional<NumberType>& argument);

// How the operators' functions compute a result of the type: Plain as SQLite holds its operands (a type
// not known, bigint), Int checked against int's range, Money, Float, or Exact at `scale`.
struct ResultRule {
    enum Kind { Plain, Int, Money, Float, Exact };
    Kind kind = Plain;
    int scale = 0;
};
ResultRule resultRule(const std::optional<NumberType>& type);

// Type texts. A known type: "i10.0", "m19.4", "d12.2", "f53.0"; "?" for one not known; a column
// "c<n>:<tables><n>:<name>" (the tables comma-separated, each part after its length); a value of a type named
// as declared, "t<n>:<type>" (a sql_variant variable, a text beside one); "S(x)", "A(x)", "C(x)" as
// appliedType; "(x+y)", "(x|y)", operators from the left in one group "(x+y*z)".
QString numberTypeText(const std::optional<NumberType>& type);
QString columnTypeText(const QString& tables, const QString& column);
QString namedTypeText(const QString& type);
// A call of a schema's scalar function: a column of no tables, its declared type the function's RETURNS type.
inline QString functionTypeText(const QString& function)
{
    return columnTypeText(QString(), function);
}
// The declared type of a column in the first of the tables that has it; empty when none does.
using DeclaredColumnType = std::function<QString(const QString& tables, const QString& column)>;
// Reads a whole type text; false when it is not one. `variant` is set when an operand is of type sql_variant.
bool readNumberType(QStringView text, const DeclaredColumnType& declared, std::optional<NumberType>* out,
                    bool* variant = nullptr);
// The declared type a value's typing parts name (ResultTypes.cpp writes them: "t<type>" a type the text
// settles, "s..." a text function's result, "n<type text>" a number type over columns; several one a line, the
// highest by precedence); `declared` gives a column's. Empty when they name none.
QString partsDeclaredType(QStringView parts, const DeclaredColumnType& declared);

// Whether a value of the type may be past what a double holds (types/ExactDecimal.h): money and decimals of
// more than 15 digits.
bool mayBeWide(const std::optional<NumberType>& type);

} // namespace dialect
