// Errors of values: conversions, dates, arithmetic and the arguments of the server's functions.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError dateConversion()
{
    return error(native::DateConversion,
                 QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

SqlError dateOutOfRange()
{
    return error(native::DateOutOfRange,
                 QStringLiteral("The conversion of a varchar data type to a datetime data "
                                "type resulted in an out-of-range value."));
}

SqlError invalidDateStyle(int style, const QString& type)
{
    return error(
        281, QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                 .arg(style)
                 .arg(type));
}

SqlError dateAddOverflow()
{
    return error(native::DateAddOverflow,
                 QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
}

SqlError dateNotConstructed()
{
    return error(289, QStringLiteral("Cannot construct data type date, some of the arguments have values which "
                                     "are not valid."));
}

SqlError divideByZero()
{
    return error(native::DivideByZero, QStringLiteral("Divide by zero error encountered."));
}

SqlError integerOverflow(const QString& type, qint64 value)
{
    if (type != QLatin1String("tinyint") && type != QLatin1String("smallint"))
        return arithmeticOverflow(type == QLatin1String("integer") ? QStringLiteral("int") : type);
    return error(220, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                          .arg(type, QString::number(value)));
}

SqlError arithmeticOverflow(const QString& type)
{
    return error(
        native::ArithmeticOverflow,
        QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(type));
}

SqlError valueNotConverted(const QString& value, const QString& type)
{
    // a message holds 2,047 characters: the value is cut before it is written into one
    return withinMessage(
        error(native::ValueConversion,
              QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                  .arg(value.size() > kMessageCharacters ? value.left(kMessageCharacters) : value, type)));
}

SqlError guidNotConverted()
{
    return error(
        native::GuidConversion,
        QStringLiteral("Conversion failed when converting from a character string to uniqueidentifier."));
}

SqlError guidTextTooShort()
{
    return error(8170,
                 QStringLiteral("Insufficient result space to convert uniqueidentifier value to char."));
}

SqlError operandTypeClash(const QString& from, const QString& to)
{
    return error(206, QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(from, to));
}

SqlError conversionNotAllowed(const QString& from, const QString& to)
{
    return error(529,
                 QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.").arg(from, to));
}

SqlError numericNotConverted()
{
    return error(native::NumericConversion, QStringLiteral("Error converting data type varchar to numeric."));
}

SqlError incompatibleOperands(const QString& left, const QString& right, const QString& operation)
{
    return error(402, QStringLiteral("The data types %1 and %2 are incompatible in the %3 operator.")
                          .arg(left, right, operation));
}

SqlError invalidMinusOperand(const QString& type)
{
    return invalidOperand(type, QStringLiteral("minus"));
}

SqlError invalidTopCount()
{
    return error(1014, QStringLiteral("A TOP or FETCH clause contains an invalid value."));
}

SqlError invalidOperand(const QString& type, const QString& what)
{
    return error(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.").arg(type, what));
}

SqlError invalidArgumentType(const QString& type, int argument, const QString& function)
{
    return error(8116, QStringLiteral("Argument data type %1 is invalid for argument %2 of %3 function.")
                           .arg(type)
                           .arg(argument)
                           .arg(function));
}

SqlError subqueryReturnedMany()
{
    return error(512,
                 QStringLiteral("Subquery returned more than 1 value. This is not permitted when the "
                                "subquery follows =, !=, <, <= , >, >= or when the subquery is used as an "
                                "expression."));
}

SqlError varcharNotConverted(const QString& type)
{
    return error(native::NumericConversion,
                 QStringLiteral("Error converting data type varchar to %1.").arg(type));
}

SqlError moneyNotConverted()
{
    return error(
        235, QStringLiteral("Cannot convert a char value to money. The char value has incorrect syntax."));
}

SqlError dateNotImplicit(const QString& type)
{
    return error(257, QStringLiteral(
                          "Implicit conversion from data type datetime to %1 is not allowed. Use the CONVERT "
                          "function to run this query.")
                          .arg(type));
}

SqlError numericOverflow(const QString& type)
{
    return error(native::ArithmeticOverflow,
                 QStringLiteral("Arithmetic overflow error converting numeric to data type %1.").arg(type));
}

SqlError invalidEscape(const QString& escape)
{
    return error(
        506,
        QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.").arg(escape));
}

SqlError invalidLength(const QString& function)
{
    return error(536, QStringLiteral("Invalid length parameter passed to the %1 function.").arg(function));
}

SqlError invalidDateFirst(const QString& value)
{
    // the server writes the number it read, without the zeros before it
    bool number = false;
    const qint64 n = value.toLongLong(&number);
    return error(
        2742, QStringLiteral("SET DATEFIRST %1 is out of range.").arg(number ? QString::number(n) : value));
}

SqlError unknownLanguage(const QString& name)
{
    return error(2740,
                 QStringLiteral("SET LANGUAGE failed because '%1' is not an official language name or a "
                                "language alias on this SQL Server.")
                     .arg(name));
}

SqlError invalidDateOrder(const QString& name)
{
    return error(2741, QStringLiteral("SET DATEFORMAT date order '%1' is invalid.").arg(name));
}

SqlError dataTruncated()
{
    return error(8152, QStringLiteral("String or binary data would be truncated."));
}

SqlError statementTerminated()
{
    SqlError e = error(3621, QStringLiteral("The statement has been terminated."));
    e.sqlState = QStringLiteral("01000");
    return e;
}

SqlError joinedTextTooLong()
{
    return error(9829,
                 QStringLiteral("STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB "
                                "types to avoid result truncation."));
}

} // namespace dialect::errors
