// The stored form of a sql_variant value that keeps its base type beside it.

#include "dbaccess/dialect/types/StoredVariant.h"

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/types/ExactDecimal.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <cstring>

namespace dialect {

QByteArray variantForm(const VariantValue& v)
{
    QByteArray out(kVariantMark, 2);
    out += v.type.toLatin1();
    out += '\0';
    out += char(v.kind);
    char number[8];
    switch (v.kind) {
    case VariantValue::Integer:
        std::memcpy(number, &v.integer, 8);
        out.append(number, 8);
        break;
    case VariantValue::Real:
        std::memcpy(number, &v.real, 8);
        out.append(number, 8);
        break;
    case VariantValue::Text:
    case VariantValue::Bytes:
        out += v.bytes;
        break;
    }
    return out;
}

bool fromVariantForm(const char* bytes, int size, VariantValue* out)
{
    if (!isVariantForm(bytes, size))
        return false;
    const char* end = bytes + size;
    const char* nul = static_cast<const char*>(std::memchr(bytes + 2, '\0', size_t(size - 2)));
    if (!nul || nul + 1 >= end)
        return false;
    out->type = QString::fromLatin1(bytes + 2, int(nul - bytes - 2));
    const char kind = nul[1];
    const char* value = nul + 2;
    const qsizetype rest = end - value;
    switch (kind) {
    case VariantValue::Integer:
    case VariantValue::Real:
        if (rest != 8)
            return false;
        if (kind == VariantValue::Integer)
            std::memcpy(&out->integer, value, 8);
        else
            std::memcpy(&out->real, value, 8);
        break;
    case VariantValue::Text:
    case VariantValue::Bytes:
        out->bytes = QByteArray(value, rest);
        break;
    default:
        return false;
    }
    out->kind = VariantValue::Kind(kind);
    return true;
}

QVariant variantBaseValue(const VariantValue& v)
{
    // a decimal comes with its digits at its scale, as the server sends it
    if (const TypeFacts f = typeFacts(v.type);
        f.form == TypeFacts::Exact && !f.money && v.kind != VariantValue::Text) {
        Decimal d;
        const bool read = v.kind == VariantValue::Integer ? (d = Decimal{v.integer, 0}, true)
                          : v.kind == VariantValue::Real  ? exact::fromDouble(v.real, &d)
                                                          : exact::fromWideForm(v.bytes, &d);
        if (read && exact::atScale(&d, f.scale))
            return QVariant(exact::text(d));
    }
    switch (v.kind) {
    case VariantValue::Integer:
        return QVariant(qlonglong(v.integer));
    case VariantValue::Real:
        return QVariant(v.real);
    case VariantValue::Text:
        return QVariant(QString::fromUtf8(v.bytes));
    case VariantValue::Bytes:
        break;
    }
    if (QString digits; wideNumberText(v.bytes, &digits))
        return QVariant(digits);
    return QVariant(v.bytes);
}

bool variantBaseValue(const QByteArray& bytes, QVariant* value)
{
    VariantValue v;
    if (!fromVariantForm(bytes.constData(), int(bytes.size()), &v))
        return false;
    *value = variantBaseValue(v);
    return true;
}

} // namespace dialect
