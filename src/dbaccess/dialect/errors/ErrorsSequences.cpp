// Errors of sequences: their options as CREATE and ALTER SEQUENCE give them, and the numbers they run out of.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError sequenceOptions(int number, const QString& sequence)
{
    static const std::pair<int, const char*> kTexts[] = {
        {11700, "The increment for sequence object '%1' cannot be zero."},
        {11701, "The absolute value of the increment for sequence object '%1' must be less than or equal to the "
                "difference between the minimum and maximum value of the sequence object."},
        {11702, "The sequence object '%1' must be of data type int, bigint, smallint, tinyint, or decimal or "
                "numeric with a scale of 0, or any user-defined data type that is based on one of the above "
                "integer data types."},
        {11703, "The start value for sequence object '%1' must be between the minimum and maximum value of the "
                "sequence object."},
        {11705, "The minimum value for sequence object '%1' must be less than its maximum value."},
        {11706, "The cache size for sequence object '%1' must be greater than 0."},
        {11728, "The sequence object '%1' has reached its minimum or maximum value. Restart the sequence object "
                "to allow new values to be generated."},
    };
    for (const auto& [n, text] : kTexts)
        if (n == number)
            return error(n, QString::fromLatin1(text).arg(sequence));
    return layerFailure("sequence error");
}

SqlError sequenceArgumentNotHere(bool alter)
{
    return alter ? error(11710, QStringLiteral("Argument 'START WITH' cannot be used in an ALTER SEQUENCE statement."))
                 : error(11709, QStringLiteral("The 'RESTART WITH' argument cannot be used in a CREATE SEQUENCE "
                                               "statement."));
}

} // namespace dialect::errors
