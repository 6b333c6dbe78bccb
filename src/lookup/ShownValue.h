#pragma once

#include <QString>
#include <QVariant>

namespace lookup {

// A value as the lookups show it: nothing for a null, dates day first ("dd/mm/yyyy", with the time when it
// is not midnight), true and false in Spanish, anything else as its text.
QString shownValue(const QVariant& value);

} // namespace lookup
