#include "update/catalogues/StepKey.h"

#include <QRegularExpression>

namespace catalogues::StepKey {

bool equals(const QString& a, const QString& b)
{
    // Each pass looks for its key among all the steps' keys: compared in place, and by length first (case
    // is told apart a character for a character, so keys of other lengths never match).
    const QStringView x = QStringView(a).trimmed();
    const QStringView y = QStringView(b).trimmed();
    if (x.size() != y.size())
        return false;
    // Keys are ASCII: told apart at their first differing character; any other one is left to Qt.
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < x.size(); ++i) {
        const char16_t p = x[i].unicode();
        const char16_t q = y[i].unicode();
        if (p >= 0x80 || q >= 0x80)
            return x.compare(y, Qt::CaseInsensitive) == 0;
        if (p != q && lower(p) != lower(q))
            return false;
    }
    return true;
}

QString lookupForm(const QString& key)
{
    return key.trimmed().toCaseFolded();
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
