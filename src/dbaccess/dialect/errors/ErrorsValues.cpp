// Errors of values: conversions, dates, arithmetic and the arguments of the server's functions.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError integerOverflow(const QString& type, qint64 value)
{
    if (type != QLatin1String("tinyint") && type != QLatin1String("smallint"))
        return arithmeticOverflow(type == QLatin1String("integer") ? QStringLiteral("int") : type);
    return error(220, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                          .arg(type, QString::number(value)));
}

SqlError valueNotConverted(const QString& value, const QString& type)
{
    // a message holds 2,047 characters: the value is cut before it is written into one
    return withinMessage(
        error(native::ValueConversion,
              QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                  .arg(value.size() > kMessageCharacters ? value.left(kMessageCharacters) : value, type)));
}

SqlError invalidMinusOperand(const QString& type)
{
    return invalidOperand(type, QStringLiteral("minus"));
}

SqlError invalidDateFirst(const QString& value)
{
    // the server writes the number it read, without the zeros before it
    bool number = false;
    const qint64 n = value.toLongLong(&number);
    return error(
        2742, QStringLiteral("SET DATEFIRST %1 is out of range.").arg(number ? QString::number(n) : value));
}

SqlError statementTerminated()
{
    SqlError e = error(3621, QStringLiteral("The statement has been terminated."));
    e.sqlState = QStringLiteral("01000");
    return e;
}

} // namespace dialect::errors
