#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace catalogues::StepKey {

// Keys are compared as text, ignoring letter case and surrounding blanks.
bool equals(const QString& a, const QString& b);
// The one text of all the keys equals() takes for this one.
QString lookupForm(const QString& key);
// A key read as a date, day first: d/m/yyyy with one- or two-digit day and month. Nothing else is a date.
std::optional<QDate> parse(const QString& key);
// "dd/mm/yyyy".
QString format(const QDate& date);

} // namespace catalogues::StepKey
