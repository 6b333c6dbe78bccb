#include "platform/Text.h"

#include <QRegularExpression>
#include <cmath>

namespace platform::text {

QString nullSafe(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return value.toString();
}

double toCurrency(const QString& text)
{
    QString t = text.trimmed();
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9.,]*[0-9][0-9.,]*$"));
    if (!shape.match(t).hasMatch())
        return 0.0;
    const qsizetype dots = t.count(QLatin1Char('.'));
    const qsizetype commas = t.count(QLatin1Char(','));
    QChar decimal;
    if (dots && commas)
        decimal = t.lastIndexOf(QLatin1Char('.')) > t.lastIndexOf(QLatin1Char(',')) ? QLatin1Char('.')
                                                                                    : QLatin1Char(',');
    else if (dots == 1)
        decimal = QLatin1Char('.');
    else if (commas == 1)
        decimal = QLatin1Char(',');
    // Marks that are not the decimal one group thousands.
    QString plain;
    for (const QChar c : t) {
        if (c == decimal)
            plain += QLatin1Char('.');
        else if (c != QLatin1Char('.') && c != QLatin1Char(','))
            plain += c;
    }
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return 0.0;
    return std::round(v * 10000.0) / 10000.0;
}

QString replaceAll(const QString& text, const QString& what, const QString& by, Qt::CaseSensitivity cs)
{
    if (what.isEmpty())
        return text;
    QString out = text;
    out.replace(what, by, cs);
    return out;
}

QString removeChar(const QString& text, QChar c)
{
    QString out = text;
    out.remove(c);
    return out;
}

QString left(const QString& text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString padCode(const QString& code, int width)
{
    const QString t = code.trimmed();
    return t.size() >= width ? t : t.rightJustified(width, QLatin1Char(' '));
}

QString maskSecrets(const QString& text)
{
    static const QRegularExpression secret(
        QStringLiteral(
            "((?:^|[;,{\\s\"'])@?(?:password|pwd)\\s*=\\s*)(?:\"[^\"]*\"|'[^']*'|\\{[^}]*\\}|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(secret, QStringLiteral("\\1***"));
    return out;
}

int wordCount(const QString& text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

} // namespace platform::text
