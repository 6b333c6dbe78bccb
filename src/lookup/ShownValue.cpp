/*
 * Formats a value for the lookups by its exact type: date-times, dates and booleans get fixed
 * day-first or Spanish forms, and everything else goes through nullSafe.
 */
#include "lookup/ShownValue.h"

#include "platform/Text.h"

#include <QDateTime>

namespace lookup {

QString shownValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        // A time of exactly midnight is dropped, so a plain date stored as a date-time shows only
        // the day.
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    return platform::text::nullSafe(v);
}

} // namespace lookup
