#include "dbaccess/ShownValue.h"

#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QDateTime>
#include <QLocale>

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

// A number at `scale` places by the layer's one rule: an exact decimal's digits (a text, as a wide amount
// comes from the engine) or a double's shortest ones, rounded half away from zero, never a double's binary
// digits.
QString withScale(const QVariant& v, int scale)
{
    QString s;
    return dialect::numberTextAtScale(v, scale, &s) ? s : v.toString();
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
