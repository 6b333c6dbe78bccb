#pragma once

#include <QString>
#include <QVariant>

namespace ado {
class Field;
}

namespace dbaccess {

// What a column declares about how its values read: its ADO type and, for money and decimals, its scale.
struct ShownColumn {
    int type = 0;   // ado::DataType; adEmpty when the column is not known
    int scale = -1; // digits after the point; -1 when not known
};

ShownColumn shownColumn(const ado::Field& field);

// A value as the console and the lookups show it: nothing for a null; dates day first ("dd/MM/yyyy", with
// " HH:mm:ss" when the time is not midnight); bits as Verdadero / Falso; money and decimals with the scale of
// their column, a point as the decimal separator (a shown value may be handed back to a statement); anything
// else as its text.
QString shownValue(const QVariant& value, const ShownColumn& column = {});

} // namespace dbaccess
