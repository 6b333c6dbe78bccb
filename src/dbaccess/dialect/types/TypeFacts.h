#pragma once

// The facts of a declared number type, read in one place: its form, name, precision, scale and limits.

#include <QString>
#include <QStringView>

namespace dialect {

struct TypeFacts {
    enum Form { Other, Exact, Integer, Approximate };
    Form form = Other;
    QString name; // as the server names it: "decimal", "money", "int", "float", ... ("integer" is "int")
    int precision = 0;
    int scale = 0;
    bool money = false; // money or smallmoney
    // Exact: the values allowed, in units of the last place; Integer: the range.
    __int128 maxUnits = 0;
    __int128 minUnits = 0;
};

// The range of an integer type by its lower-case name ("int", "integer", "bigint", "smallint", "tinyint",
// "bit"); false for other names. Cheap enough for every row.
bool integerRange(QStringView name, qint64* min, qint64* max);

// The facts of `declared` ("decimal(12, 2)", "money", "INT", ...); form Other for no number type.
TypeFacts typeFacts(const QString& declared);

} // namespace dialect
