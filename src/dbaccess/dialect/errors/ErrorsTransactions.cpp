// Errors of transactions and of RAISERROR.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError noTransactionToEnd(const QString& verb)
{
    return error(
        verb == QLatin1String("COMMIT") ? 3902 : 3903,
        QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.").arg(verb));
}

SqlError openTransactionRolledBack(SqlError failure, bool whole)
{
    failure.description +=
        whole ? QStringLiteral(" (3998) Uncommittable transaction is detected at the end of the batch. The "
                               "transaction is rolled back.")
              : QStringLiteral(" (3998) The transaction levels this batch began are rolled back; the "
                               "transaction open before it stays open.");
    return failure;
}

SqlError raised(const QString& message)
{
    return withinMessage(error(native::NotOnEmbeddedEngine, message));
}

SqlError raisedWith(const QString& format, const QVariantList& values, int first)
{
    const auto isText = [](const QVariant& v) {
        return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
    };
    QString out;
    int next = first;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < format.size() &&
               (format[j].isDigit() || QStringLiteral("-+ #.*lhI64").contains(format[j])))
            ++j;
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j];
        const int position = next - first + 1;
        const QVariant v = next < values.size() ? values[next++] : QVariant();
        const bool number = type == QLatin1Char('d') || type == QLatin1Char('i') ||
                            type == QLatin1Char('u') || type == QLatin1Char('x') ||
                            type == QLatin1Char('X') || type == QLatin1Char('o');
        if (!v.isNull() && number == isText(v))
            return error(2786, QStringLiteral("The data type of substitution parameter %1 does not match the "
                                              "expected type of the format specification.")
                                   .arg(position));
        if (type == QLatin1Char('d') || type == QLatin1Char('i') || type == QLatin1Char('u'))
            out += v.isNull() ? QStringLiteral("(null)") : QString::number(v.toLongLong());
        else if (type == QLatin1Char('x') || type == QLatin1Char('X'))
            out += QString::number(v.toLongLong(), 16);
        else
            out += v.isNull() ? QStringLiteral("(null)") : v.toString();
        i = j;
    }
    return raised(out);
}

} // namespace dialect::errors
