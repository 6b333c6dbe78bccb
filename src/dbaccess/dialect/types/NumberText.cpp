#include "dbaccess/dialect/types/NumberText.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <cmath>
#include <cstdio>

namespace dialect {

namespace {

// Thousands commas in the integer part of a number's text.
QString withCommas(const QString& s)
{
    const qsizetype start = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = s.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = s.size();
    QString out = s;
    for (qsizetype at = end - 3; at > start; at -= 3)
        out.insert(at, QLatin1Char(','));
    return out;
}

// printf's %g or %e with the server's exponent of at least three digits ("1.23457e+008").
QString floatText(double value, int style)
{
    char buf[64];
    if (style == 1 || style == 2)
        std::snprintf(buf, sizeof buf, "%.*e", style == 1 ? 7 : 15, value);
    else
        std::snprintf(buf, sizeof buf, "%.6g", value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0 && s.size() - e - 2 < 3)
        s.insert(e + 2, QString(3 - (s.size() - e - 2), QLatin1Char('0')));
    return s;
}

} // namespace

bool numberText(const Decimal& value, NumberForm form, int scale, int style, QString* out)
{
    Decimal d = value;
    switch (form) {
    case NumberForm::Float:
        *out = floatText(exact::toDouble(value), style);
        return true;
    case NumberForm::Integer:
        exact::atScale(&d, 0, true);
        break;
    case NumberForm::Exact:
        if (!exact::atScale(&d, scale))
            return false;
        break;
    case NumberForm::Money:
        if (!exact::atScale(&d, style == 2 ? 4 : 2))
            return false;
        break;
    case NumberForm::Untyped:
        break;
    }
    *out = exact::text(d);
    if (form == NumberForm::Money && style == 1)
        *out = withCommas(*out);
    return true;
}

bool numberText(double value, NumberForm form, int scale, int style, QString* out)
{
    Decimal d;
    if (form == NumberForm::Float || !exact::fromDouble(value, &d)) {
        *out = floatText(value, form == NumberForm::Float ? style : 0);
        return true;
    }
    return numberText(d, form, scale, style, out);
}

bool numberTextAtScale(const QVariant& value, int scale, QString* text)
{
    Decimal d;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        d = Decimal{value.toLongLong(), 0};
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!exact::fromDouble(value.toDouble(), &d))
            return false;
        break;
    case QMetaType::QString:
        if (!exact::parse(value.toString(), &d))
            return false;
        break;
    case QMetaType::QByteArray:
        if (!exact::fromWideForm(value.toByteArray(), &d))
            return false;
        break;
    default:
        return false;
    }
    return numberText(d, scale >= 0 ? NumberForm::Exact : NumberForm::Untyped, scale, 0, text);
}

} // namespace dialect
