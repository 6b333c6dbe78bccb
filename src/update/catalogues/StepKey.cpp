#include "update/catalogues/StepKey.h"

#include <QRegularExpression>

namespace catalogues::StepKey {

bool equals(const QString& a, const QString& b)
{
    // Each pass looks for its key among all the steps' keys: compared in place, and by length first (case
    // is told apart a character for a character, so keys of other lengths never match).
    const QStringView x = QStringView(a).trimmed();
    const QStringView y = QStringView(b).trimmed();
    return x.size() == y.size() && x.compare(y, Qt::CaseInsensitive) == 0;
}

std::optional<QDate> parse(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = pattern.match(key.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString format(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace catalogues::StepKey
