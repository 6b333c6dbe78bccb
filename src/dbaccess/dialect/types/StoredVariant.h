#pragma once

// A sql_variant value kept with its base type: the one form it is stored and carried in when its own stored
// form does not tell the type (a decimal, money, an nvarchar, a smallint...). An int, a float, a varchar of
// its own length and the date types' texts tell it, so they stay as they are, as earlier builds stored them.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace dialect {

// The two bytes of kVariantMark, the base type as declared ("decimal(10,2)", "nvarchar(20)"), a NUL, then
// the value as its type stores it: 'i' and a bigint's 8 bytes, 'f' and a double's 8, 't' and UTF-8 text,
// 'b' and bytes (a wide amount's form among them).
inline constexpr char kVariantMark[2] = {'\x1e', 'V'};

struct VariantValue {
    enum Kind : char { Integer = 'i', Real = 'f', Text = 't', Bytes = 'b' };
    QString type; // as declared, lower case
    Kind kind = Text;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // Text: UTF-8; Bytes: as stored
};

inline bool isVariantForm(const char* bytes, int size)
{
    return size > 3 && bytes && bytes[0] == kVariantMark[0] && bytes[1] == kVariantMark[1];
}
QByteArray variantForm(const VariantValue& v);
// The value of a variant form; false for any other bytes.
bool fromVariantForm(const char* bytes, int size, VariantValue* out);

// The value as a value of its base type crosses the layer: a number, a text, bytes (a wide amount as its
// digits).
QVariant variantBaseValue(const VariantValue& v);

} // namespace dialect
