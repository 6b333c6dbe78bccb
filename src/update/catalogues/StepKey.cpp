#include "update/catalogues/StepKey.h"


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
    // d/m/yyyy: one or two ASCII digits for the day and the month, four for the year.
    const QStringView t = QStringView(key).trimmed();
    qsizetype at = 0;
    const auto number = [&](int least, int most, int* value) {
        int digits = 0;
        *value = 0;
        for (; at < t.size() && digits < most && t[at] >= u'0' && t[at] <= u'9'; ++at, ++digits)
            *value = *value * 10 + (t[at].unicode() - u'0');
        return digits >= least;
    };
    const auto slash = [&] { return at < t.size() && t[at++] == u'/'; };
    int day = 0, month = 0, year = 0;
    if (!number(1, 2, &day) || !slash() || !number(1, 2, &month) || !slash() || !number(4, 4, &year) ||
        at != t.size())
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString format(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace catalogues::StepKey
