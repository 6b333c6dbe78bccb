// sql_variant values: a value keeps its base type (types/StoredVariant.h) when its stored form would not tell
// it, SQL_VARIANT_PROPERTY answers of that type, and a conversion reads the base value.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/StoredVariant.h"

#include <cmath>
#include <cstring>

namespace dialect::functions {

bool variantArg(sqlite3_value* v, VariantValue* out)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        return false;
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
    const int size = sqlite3_value_bytes(v);
    return out ? fromVariantForm(bytes, size, out) : isVariantForm(bytes, size);
}

namespace {

// A value (not NULL) as a sql_variant of the type `type` holds it.
VariantValue heldValue(sqlite3_value* v, const QString& type)
{
    VariantValue w;
    w.type = type;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        w.kind = VariantValue::Integer;
        w.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        w.kind = VariantValue::Real;
        w.real = sqlite3_value_double(v);
        break;
    case SQLITE_BLOB:
        w.kind = VariantValue::Bytes;
        w.bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default:
        w.kind = VariantValue::Text;
        w.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
    return w;
}

} // namespace

// The type a value of a sql_variant holds: the one kept with it, else told by its stored form: an integer is
// an int (a bigint past its range), a double a float, an exact number a numeric of its digits, a text in the
// one stored form of dates the date type of that form, any other text a varchar (an nvarchar when the code
// page cannot hold it).
QString heldType(sqlite3_value* v)
{
    if (VariantValue w; variantArg(v, &w))
        return w.type;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v);
        return n >= -2147483648LL && n <= 2147483647LL ? QStringLiteral("int") : QStringLiteral("bigint");
    }
    case SQLITE_FLOAT:
        return QStringLiteral("float");
    case SQLITE_BLOB: {
        if (Decimal d; isWide(v, &d))
            return QStringLiteral("numeric(%1,%2)")
                .arg(std::max(exact::digitsOf(d.units), d.scale))
                .arg(d.scale);
        return QStringLiteral("varbinary(%1)").arg(std::max(1, sqlite3_value_bytes(v)));
    }
    default:
        break;
    }
    const QString text = argText(v);
    const qsizetype n = text.size();
    if (n >= 10 && n <= 27 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[0].isDigit() && (n == 10 || text[10] == QLatin1Char('T')))
        return n == 10   ? QStringLiteral("date")
               : n == 23 ? QStringLiteral("datetime")
                         : QStringLiteral("datetime2");
    const QByteArray bytes = codePageBytes(text);
    const bool national = bytes.count('?') != text.count(QLatin1Char('?'));
    return QStringLiteral("%1(%2)")
        .arg(national ? QLatin1String("nvarchar") : QLatin1String("varchar"))
        .arg(std::max<qsizetype>(1, national ? n : bytes.size()));
}

std::pair<int, int> typeDigits(const QString& base, int length, int scale)
{
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric"))
        return {length > 0 ? length : 18, std::max(scale, 0)};
    if (const TypeFacts f = typeFacts(base); f.form != TypeFacts::Other)
        return {f.precision, f.scale};
    const int fraction = scale >= 0 ? scale : length > 0 ? length : 7; // datetime2(n) and time(n)
    if (base == QLatin1String("datetime2"))
        return {fraction == 0 ? 19 : fraction + 20, fraction};
    if (base == QLatin1String("time"))
        return {fraction == 0 ? 8 : fraction + 9, fraction};
    if (base == QLatin1String("datetimeoffset"))
        return {fraction == 0 ? 26 : fraction + 27, fraction};
    static const QHash<QString, std::pair<int, int>> fixed = {{QStringLiteral("date"), {10, 0}},
                                                              {QStringLiteral("datetime"), {23, 3}},
                                                              {QStringLiteral("smalldatetime"), {16, 0}}};
    return fixed.value(base, {0, 0});
}

// SQL_VARIANT_PROPERTY(value, property), and tsql_variant_property(value, property, type) or (value,
// property, tables, column) where the statement tells the value's type: its base type and that type's facts.
// A value of a sql_variant column or variable is of the type its stored form tells (heldType). NULL for a
// NULL value or a property of no such name.
void fnVariantProperty(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString property = argText(v[1]).trimmed().toLower();
    QString declared = argc == 3 ? argText(v[2]) : argc == 4 ? columnTypeArgument(ctx, v, 2) : QString();
    int length = 0, scale = -1;
    QString base = baseType(declared, &length, &scale);
    VariantValue kept;
    const bool tagged = variantArg(v[0], &kept);
    if (base.isEmpty() || base == QLatin1String("sql_variant") || tagged) {
        declared = heldType(v[0]);
        base = baseType(declared, &length, &scale);
    }
    if (base == QLatin1String("integer"))
        base = QStringLiteral("int");
    const bool text = isCharType(base);
    if (property == QLatin1String("basetype"))
        return resultText(ctx, base == QLatin1String("sysname") ? QStringLiteral("nvarchar") : base);
    if (property == QLatin1String("precision") || property == QLatin1String("scale")) {
        const auto [precision, digits] = typeDigits(base, length, scale);
        return sqlite3_result_int(ctx, property == QLatin1String("scale") ? digits : precision);
    }
    if (property == QLatin1String("maxlength"))
        return sqlite3_result_int(ctx, typeBytes(declared));
    if (property == QLatin1String("collation"))
        return text ? resultText(ctx, QStringLiteral("SQL_Latin1_General_CP1_CI_AS"))
                    : sqlite3_result_null(ctx);
    if (property == QLatin1String("totalbytes")) {
        // the value's bytes and what the variant keeps of its type: 2 bytes, 4 with a precision and scale,
        // 8 with a length and collation
        if (text) {
            const QString held = tagged ? QString::fromUtf8(kept.bytes) : argText(v[0]);
            const bool national = base.startsWith(QLatin1Char('n')) || base == QLatin1String("sysname");
            return sqlite3_result_int64(ctx, 8 + (national ? 2 * held.size() : codePageBytes(held).size()));
        }
        if (base == QLatin1String("varbinary") || base == QLatin1String("binary"))
            return sqlite3_result_int(ctx, 4 + (tagged ? int(kept.bytes.size()) : sqlite3_value_bytes(v[0])));
        const bool exactType = base == QLatin1String("decimal") || base == QLatin1String("numeric");
        return sqlite3_result_int(ctx, typeBytes(declared) + (exactType ? 4 : 2));
    }
    sqlite3_result_null(ctx);
}

namespace {

// A type as the variant keeps it: lower case, no blanks, int for integer.
QString keptType(const QString& declared)
{
    QString type = declared.toLower();
    type.remove(QLatin1Char(' '));
    return type == QLatin1String("integer") ? QStringLiteral("int") : type;
}

// The type an expression's typing part (translate/ResultTypes.cpp: "t" and a type, "n" and a type text)
// gives a value; empty when it does not tell. A column's own declared type stands whole.
QString typeOfPart(sqlite3_context* ctx, const QString& part)
{
    if (part.startsWith(QLatin1Char('t')))
        return keptType(part.mid(1));
    if (!part.startsWith(QLatin1Char('n')))
        return {};
    const QString text = part.mid(1);
    QString declared;
    bool whole = false;
    std::optional<NumberType> number;
    const bool read = readNumberType(
        text,
        [&](const QString& tables, const QString& column) {
            declared = declaredType(ctx, tables, column);
            whole = text == columnTypeText(tables, column);
            return declared;
        },
        &number);
    if (!read)
        return {};
    if (whole)
        return keptType(declared);
    if (!number)
        return {};
    if (number->approximate)
        return QStringLiteral("float");
    if (number->money)
        return QStringLiteral("money");
    if (number->integer)
        return number->precision > 10 ? QStringLiteral("bigint") : QStringLiteral("int");
    return QStringLiteral("numeric(%1,%2)").arg(number->precision).arg(number->scale);
}

} // namespace

// tsql_variant(value, part): the value as a sql_variant holds it, its base type the one `part` tells, kept
// beside it where its stored form tells another (a value already a variant's stays as it is).
void fnToVariant(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || variantArg(v[0], nullptr))
        return sqlite3_result_value(ctx, v[0]);
    const QString type = statementConstant<QString>(ctx, 1, [&] { return typeOfPart(ctx, argText(v[1])); });
    // a whole float is kept with its type: a column's affinity would store it as an integer
    const bool wholeFloat = sqlite3_value_type(v[0]) == SQLITE_FLOAT &&
                            sqlite3_value_double(v[0]) == std::floor(sqlite3_value_double(v[0]));
    if (type.isEmpty() || type == QLatin1String("sql_variant") || (type == heldType(v[0]) && !wholeFloat))
        return sqlite3_result_value(ctx, v[0]);
    const QByteArray form = variantForm(heldValue(v[0], type));
    sqlite3_result_blob(ctx, form.constData(), int(form.size()), SQLITE_TRANSIENT);
}

// tsql_variant_value(value): a sql_variant's base value as SQLite compares it: a number, a text, an amount
// past a double in its wide form; any other value as it is.
void fnVariantValue(sqlite3_context* ctx, int, sqlite3_value** v)
{
    VariantValue w;
    if (!variantArg(v[0], &w))
        return sqlite3_result_value(ctx, v[0]);
    switch (w.kind) {
    case VariantValue::Integer:
        return sqlite3_result_int64(ctx, w.integer);
    case VariantValue::Real:
        return sqlite3_result_double(ctx, w.real);
    case VariantValue::Text:
        return sqlite3_result_text(ctx, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT);
    case VariantValue::Bytes:
        return sqlite3_result_blob(ctx, w.bytes.constData(), int(w.bytes.size()), SQLITE_TRANSIENT);
    }
}

namespace {

// The families of the server's order of sql_variant values, lowest first: a value of a higher family is the
// greater, and values of two families are never equal.
enum Family : char { Guids = 1, Binaries, Texts, ExactNumbers, ApproximateNumbers, Dates };

Family familyOf(const QString& type)
{
    int length = 0, scale = -1;
    const QString base = baseType(type, &length, &scale);
    if (dateKind(base) != DateKind::None)
        return Dates;
    if (base == QLatin1String("float") || base == QLatin1String("real"))
        return ApproximateNumbers;
    if (base == QLatin1String("uniqueidentifier"))
        return Guids;
    if (base == QLatin1String("varbinary") || base == QLatin1String("binary"))
        return Binaries;
    if (isCharType(base) || base == QLatin1String("sysname"))
        return Texts;
    return ExactNumbers;
}

// A date type's value as datetime2 holds it: a time on 1900-01-01, a date at midnight, seven digits of
// fraction; a datetimeoffset's offset left out.
void appendDateOrder(QByteArray text, QByteArray* key)
{
    if (text.size() >= 5 && text[2] == ':')
        text.prepend("1900-01-01T");
    if (text.size() < 19)
        text.append(QByteArray("T00:00:00").right(19 - text.size()));
    QByteArray fraction;
    if (text.size() > 20 && text[19] == '.')
        for (qsizetype k = 20; k < text.size() && k < 27 && std::isdigit(uchar(text[k])); ++k)
            fraction.append(text[k]);
    text.truncate(19);
    text[10] = 'T';
    key->append(text).append('.').append(fraction.leftJustified(7, '0'));
}

// The value of `v` as a sql_variant of `type` holds it; empty type: the one it holds (heldType).
struct Ordered {
    QString type;
    VariantValue value;
};

Ordered orderedValue(sqlite3_value* v, const QString& type)
{
    Ordered o;
    if (variantArg(v, &o.value)) {
        o.type = o.value.type;
        return o;
    }
    o.type = type.isEmpty() || type == QLatin1String("sql_variant") ? heldType(v) : type;
    o.value = heldValue(v, o.type);
    return o;
}

// The order key of a value: its family, then bytes that order as its base value does in it, so that keys
// compare (memcmp) as the server compares sql_variant values, equal only for equal values. Every key ends
// where no longer key of its family goes on, so a value may follow it.
QByteArray variantOrderKey(const Ordered& o, const CollationRules& rules)
{
    const Family family = familyOf(o.type);
    const VariantValue& w = o.value;
    QByteArray key(1, char(family));
    const auto* bytes = reinterpret_cast<const unsigned char*>(w.bytes.constData());
    const int size = int(w.bytes.size());
    switch (family) {
    case ExactNumbers:
    case ApproximateNumbers: {
        Decimal d{w.integer, 0};
        const bool exactValue = w.kind == VariantValue::Integer ||
                                (w.kind == VariantValue::Bytes && exact::fromWideForm(w.bytes, &d)) ||
                                (w.kind == VariantValue::Text && exact::parse(QString::fromUtf8(w.bytes), &d));
        appendNumberOrder(exactValue ? &d : nullptr, w.kind == VariantValue::Real ? w.real : 0, &key);
        key.append('\0');
        break;
    }
    case Texts:
        if (w.kind == VariantValue::Text || w.kind == VariantValue::Bytes) {
            appendCollationOrder(bytes, size, rules, &key);
        } else {
            const QByteArray text = (w.kind == VariantValue::Integer ? QString::number(w.integer)
                                                                     : QString::number(w.real)).toUtf8();
            appendCollationOrder(reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()), rules,
                                 &key);
        }
        break;
    case Dates:
        appendDateOrder(w.bytes, &key);
        key.append('\0');
        break;
    case Guids:
        appendGuidOrder(bytes, size, &key);
        key.append('\0');
        break;
    case Binaries:
        appendCollationOrder(bytes, size, CollationRules{true, true, false, false, true}, &key);
        break;
    }
    return key;
}

// What a statement's key calls read once: the type their part tells and the database's collation.
struct KeyPart {
    QString type;
    CollationRules rules;
};

} // namespace

// tsql_variant_key(value, part [, kept]): the order key of a value compared, ordered or grouped as a
// sql_variant is, `part` (an expression's typing part, empty for a sql_variant) telling its type; with
// `kept`, the value itself follows the key, for tsql_variant_keyed to give back (MIN and MAX). NULL for NULL.
void fnVariantKey(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const KeyPart part = statementConstant<KeyPart>(ctx, 1, [&] {
        const QString collation = databaseCollationOf(sqlite3_context_db_handle(ctx));
        return KeyPart{typeOfPart(ctx, argText(v[1])),
                       collationRules(collation.isEmpty() ? QString::fromLatin1(kCollation) : collation)};
    });
    QByteArray key = variantOrderKey(orderedValue(v[0], part.type), part.rules);
    if (argc > 2) {
        // the value as SQLite holds it: its class, its bytes, then their count
        const int type = sqlite3_value_type(v[0]);
        const qsizetype from = key.size();
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            const qint64 n = sqlite3_value_int64(v[0]);
            const double x = sqlite3_value_double(v[0]);
            key.append(type == SQLITE_INTEGER ? 'i' : 'f');
            key.append(type == SQLITE_INTEGER ? reinterpret_cast<const char*>(&n) : reinterpret_cast<const char*>(&x),
                       8);
        } else {
            key.append(type == SQLITE_TEXT ? 't' : 'b');
            key.append(type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(v[0]))
                                           : static_cast<const char*>(sqlite3_value_blob(v[0])),
                       sqlite3_value_bytes(v[0]));
        }
        const qint32 n = qint32(key.size() - from);
        key.append(reinterpret_cast<const char*>(&n), 4);
    }
    sqlite3_result_blob(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// tsql_variant_keyed(key): the value a key with its value kept holds.
void fnVariantKeyed(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int size = sqlite3_value_type(v[0]) == SQLITE_BLOB ? sqlite3_value_bytes(v[0]) : 0;
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v[0]));
    qint32 n = 0;
    if (size >= 5)
        std::memcpy(&n, p + size - 4, 4);
    if (n < 1 || n > size - 4)
        return sqlite3_result_null(ctx);
    const char* value = p + size - 4 - n;
    switch (value[0]) {
    case 'i': {
        qint64 i = 0;
        std::memcpy(&i, value + 1, 8);
        return sqlite3_result_int64(ctx, i);
    }
    case 'f': {
        double x = 0;
        std::memcpy(&x, value + 1, 8);
        return sqlite3_result_double(ctx, x);
    }
    case 't':
        return sqlite3_result_text(ctx, value + 1, n - 1, SQLITE_TRANSIENT);
    default:
        return sqlite3_result_blob(ctx, value + 1, n - 1, SQLITE_TRANSIENT);
    }
}

// tsql_convert of a variant's value: its base value converted as a value of its base type.
void convertVariant(sqlite3_context* ctx, sqlite3_value** v, int argc, const VariantValue& w)
{
    const QString target = keptType(argText(v[0]));
    if (target == QLatin1String("sql_variant"))
        return sqlite3_result_value(ctx, v[1]);
    // the scale tsql_convert reads a value of the type's text by
    const TypeFacts f = typeFacts(w.type);
    const int scale = f.form == TypeFacts::Exact         ? (f.money ? kMoneyValue : f.scale)
                      : f.form == TypeFacts::Approximate ? kFloatValue
                      : dateKind(w.type) != DateKind::None
                          ? kDateValue - int(dateKind(w.type))
                      : w.type == QLatin1String("uniqueidentifier") ? kGuidValue
                                                                    : -1;
    // the base value as SQLite carries it, from a statement that gives it back
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), "SELECT ?1, ?2, ?3", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return sqlite3_result_error_nomem(ctx);
    }
    switch (w.kind) {
    case VariantValue::Integer:
        sqlite3_bind_int64(st, 1, w.integer);
        break;
    case VariantValue::Real:
        sqlite3_bind_double(st, 1, w.real);
        break;
    case VariantValue::Text:
        sqlite3_bind_text(st, 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_STATIC);
        break;
    case VariantValue::Bytes:
        sqlite3_bind_blob(st, 1, w.bytes.constData(), int(w.bytes.size()), SQLITE_STATIC);
        break;
    }
    if (argc > 2)
        sqlite3_bind_value(st, 2, v[2]);
    sqlite3_bind_int(st, 3, scale);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_finalize(st);
        return sqlite3_result_error_nomem(ctx);
    }
    sqlite3_value* args[4] = {v[0], sqlite3_value_dup(sqlite3_column_value(st, 0)),
                              sqlite3_value_dup(sqlite3_column_value(st, 1)),
                              sqlite3_value_dup(sqlite3_column_value(st, 2))};
    sqlite3_finalize(st);
    if (args[1] && args[2] && args[3])
        fnConvert(ctx, 4, args);
    else
        sqlite3_result_error_nomem(ctx);
    for (int k = 1; k < 4; ++k)
        sqlite3_value_free(args[k]);
}

namespace {

const char* operatorName(QChar sign)
{
    switch (sign.unicode()) {
    case u'+':
        return "add";
    case u'-':
        return "subtract";
    case u'*':
        return "multiply";
    case u'/':
        return "divide";
    default:
        return "modulo";
    }
}

// The length of the type text's first operand at the start of `s` (NumberTypes.h): a column's, a named or
// known type's, a group's or an applied one's.
qsizetype operandLength(QStringView s)
{
    if (s.isEmpty())
        return 0;
    const QChar c = s[0];
    if (c == u'c' || c == u't') {
        qsizetype k = 1;
        for (int part = c == u'c' ? 0 : 1; part < 2; ++part) {
            const qsizetype colon = s.indexOf(u':', k);
            if (colon < 0)
                return s.size();
            k = colon + 1 + s.mid(k, colon - k).toLongLong();
        }
        return std::min(k, s.size());
    }
    if (c == u'(') {
        qsizetype k = 1;
        while (k < s.size() && s[k] != u')') {
            k += std::max<qsizetype>(1, operandLength(s.mid(k)));
            if (k < s.size() && QStringView(u"+-*/%|").contains(s[k]))
                ++k;
        }
        return std::min(k + 1, s.size());
    }
    if ((c == u'S' || c == u'A' || c == u'C') && s.size() > 1 && s[1] == u'(')
        return 1 + operandLength(s.mid(1));
    qsizetype k = 1;
    while (k < s.size() && (s[k].isDigit() || s[k] == u'.'))
        ++k;
    return k;
}

// What the server's messages name an operand of a type text: its column's declared type, a known type's name.
QString operandTypeName(sqlite3_context* ctx, QStringView s)
{
    if (s.startsWith(u'c') || s.startsWith(u't')) {
        std::optional<NumberType> ignored;
        QString declared;
        if (s.startsWith(u't'))
            declared = s.mid(s.indexOf(u':') + 1).toString();
        else
            readNumberType(
                s,
                [&](const QString& tables, const QString& column) {
                    declared = declaredType(ctx, tables, column);
                    return declared;
                },
                &ignored);
        int length = 0, scale = -1;
        const QString base = baseType(declared.toLower(), &length, &scale);
        return base == QLatin1String("integer") ? QStringLiteral("int") : base;
    }
    std::optional<NumberType> n;
    if (!readNumberType(s, [](const QString&, const QString&) { return QString(); }, &n) || !n)
        return QStringLiteral("sql_variant");
    return n->approximate ? QStringLiteral("float")
           : n->money     ? QStringLiteral("money")
           : n->integer   ? QString::fromLatin1(n->precision > 10 ? "bigint" : "int")
                          : QStringLiteral("numeric");
}

} // namespace

bool readOperandTypes(sqlite3_context* ctx, QStringView text, std::optional<NumberType>* out, SqlError* refused)
{
    bool variant = false;
    const bool read = readNumberType(
        text, [&](const QString& tables, const QString& column) { return declaredType(ctx, tables, column); },
        out, &variant);
    if (!variant)
        return read;
    // the operands of the group it stands in, and the operator beside it
    QStringList names;
    QString signs;
    if (text.startsWith(u'(')) {
        for (qsizetype k = 1; k < text.size() && text[k] != u')';) {
            const qsizetype n = std::max<qsizetype>(1, operandLength(text.mid(k)));
            names << operandTypeName(ctx, text.mid(k, n));
            k += n;
            if (k < text.size() && text[k] != u')')
                signs += text[k++];
        }
    }
    const qsizetype at = names.indexOf(QStringLiteral("sql_variant"));
    if (at < 0 || names.size() < 2 || signs.size() + 1 != names.size()) {
        *refused = errors::incompatibleOperands(QStringLiteral("sql_variant"), QStringLiteral("sql_variant"),
                                                QLatin1String("add"));
        return false;
    }
    const qsizetype left = at > 0 ? at - 1 : 0;
    *refused = errors::incompatibleOperands(names[left], names[left + 1], QLatin1String(operatorName(signs[left])));
    return false;
}

SqlError variantOperand(QChar sign, sqlite3_value* left, sqlite3_value* right)
{
    const auto name = [](sqlite3_value* v) {
        switch (v ? sqlite3_value_type(v) : SQLITE_BLOB) {
        case SQLITE_INTEGER:
            return QStringLiteral("int");
        case SQLITE_FLOAT:
            return QStringLiteral("float");
        case SQLITE_TEXT:
            return QStringLiteral("varchar");
        default:
            return !v || variantArg(v) ? QStringLiteral("sql_variant") : QStringLiteral("varbinary");
        }
    };
    return errors::incompatibleOperands(name(left), name(right), QLatin1String(operatorName(sign)));
}

} // namespace dialect::functions
