#include "dbaccess/ShownValue.h"

#include "dbaccess/ado/Recordset.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace dbaccess {

namespace {

bool isBit(const QVariant& v, const ShownColumn& c)
{
    return v.typeId() == QMetaType::Bool || c.type == ado::adBoolean;
}

bool hasScale(const ShownColumn& c)
{
    return c.scale >= 0 &&
           (c.type == ado::adCurrency || c.type == ado::adNumeric || c.type == ado::adDecimal);
}

// A decimal text (as an exact decimal comes from the engine) padded or rounded to `scale` digits; digits
// beyond a double's precision are kept when only padding is needed.
QString withScale(const QVariant& v, int scale)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    if (v.typeId() == QMetaType::QString) {
        const QRegularExpressionMatch m = plain.match(v.toString());
        if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
            return v.toString();
        const QString fraction = m.captured(3);
        if (fraction.size() <= scale) {
            const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
            const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
            return scale == 0
                       ? sign + whole
                       : sign + whole + QLatin1Char('.') + fraction.leftJustified(scale, QLatin1Char('0'));
        }
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'f', scale) : v.toString();
}

} // namespace

ShownColumn shownColumn(const ado::Field& field)
{
    return {field.Type(), field.NumericScale()};
}

QString shownValue(const QVariant& v, const ShownColumn& column)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        break;
    }
    if (isBit(v, column))
        return v.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    if (hasScale(column))
        return withScale(v, column.scale);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        // Plain digits, as an amount is read back; only a number too long for them keeps its exponent.
        const double d = v.toDouble();
        if (std::isfinite(d) && std::fabs(d) < 1e15)
            return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return v.toString();
}

} // namespace dbaccess
