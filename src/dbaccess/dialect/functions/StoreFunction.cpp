// tsql_store: a value as its column stores it, for the statements SQLite runs itself; tsql_amount_off: which
// amounts an earlier build stored need their column's form.

#include "dbaccess/dialect/functions/FunctionSupport.h"

#include <cmath>

namespace dialect {

namespace functions {

namespace {

bool isAscii(const unsigned char* text, int bytes)
{
    return std::all_of(text, text + bytes, [](unsigned char c) { return c < 0x80; });
}

void resultStored(sqlite3_context* ctx, const WrittenValue& out)
{
    switch (out.kind) {
    case WrittenValue::Integer:
        return sqlite3_result_int64(ctx, out.integer);
    case WrittenValue::Real:
        return sqlite3_result_double(ctx, out.real);
    case WrittenValue::Wide: {
        const QByteArray b = exact::wideForm(out.wide);
        return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case WrittenValue::Null:
        return sqlite3_result_null(ctx);
    default:
        return resultText(ctx, out.text);
    }
}

// What a column of the form stores of `in`, or its error.
void store(sqlite3_context* ctx, const ColumnForm& form, const WrittenValue& in)
{
    WrittenValue out;
    SqlError error;
    if (!storedValue(form, in, &out, &error, optionsOf(ctx).dateOrder, optionsOf(ctx).language))
        return resultError(ctx, error);
    resultStored(ctx, out);
}

// A number no double holds: a number column takes it as any number, a text column as its text.
void storeWide(sqlite3_context* ctx, const ColumnForm& form, const Decimal& wide)
{
    WrittenValue in;
    in.kind = form.kind == ColumnForm::Free ? WrittenValue::Text : WrittenValue::Wide;
    in.text = exact::text(wide);
    in.wide = wide;
    store(ctx, form, in);
}

// A binary value into a text column is its bytes as the type's characters (a varchar's one a byte in the
// server's code page, an nvarchar's two), as the server converts it; into any other column (a sql_variant) it
// stays as it is.
void storeBytesAsText(sqlite3_context* ctx, const ColumnForm& form, sqlite3_value* value)
{
    int length = 0;
    int scale = -1;
    const QString type = baseType(form.declared, &length, &scale);
    if (!isCharType(type))
        return sqlite3_result_value(ctx, value);
    WrittenValue in;
    in.kind = WrittenValue::Text;
    in.text = textOfBytes(QByteArray::fromRawData(static_cast<const char*>(sqlite3_value_blob(value)),
                                                  sqlite3_value_bytes(value)),
                          type.startsWith(QLatin1Char('n')));
    store(ctx, form, in);
}

} // namespace

// tsql_store(value, declared type [, 1]): what a column of the type stores of a value written into it; with
// 1 the value is of a date type, its text the one form the engine stores, which no date order reads
// otherwise. tsql_store(value, binary type, integer type): an integer of that type.
void fnStore(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_value(ctx, v[0]);
    // The declared type is a constant of the statement: its form is read once.
    auto* form = static_cast<ColumnForm*>(sqlite3_get_auxdata(ctx, 1));
    if (!form) {
        form = new ColumnForm(columnForm(argText(v[1])));
        sqlite3_set_auxdata(ctx, 1, form, [](void* p) { delete static_cast<ColumnForm*>(p); });
        form = static_cast<ColumnForm*>(sqlite3_get_auxdata(ctx, 1));
        if (!form) // SQLite could not keep it; it freed it already
            return sqlite3_result_error_nomem(ctx);
    }
    if (Decimal wide;
        type == SQLITE_BLOB && (form->kind != ColumnForm::Free || form->sized()) && isWide(v[0], &wide))
        return storeWide(ctx, *form, wide);
    if (type == SQLITE_BLOB && form->kind == ColumnForm::Free && !form->binary)
        return storeBytesAsText(ctx, *form, v[0]);
    // an integer into a binary column: its bytes as CONVERT gives them, the last ones kept, padded on the left
    if (type == SQLITE_INTEGER && form->binary) {
        const QByteArray bytes = integerIntoBinary(sqlite3_value_int64(v[0]), form->length, form->padded,
                                                   argc > 2 ? argText(v[2]) : QString());
        return sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    if (form->sized() && (type == SQLITE_BLOB || type == SQLITE_TEXT)) {
        // Most values fit: a text of no more UTF-8 bytes than the length has no more characters either.
        const int bytes = sqlite3_value_bytes(v[0]);
        if (bytes <= form->length && !form->padded)
            return sqlite3_result_value(ctx, v[0]);
        if (bytes == form->length && (type == SQLITE_BLOB || isAscii(sqlite3_value_text(v[0]), bytes)))
            return sqlite3_result_value(ctx, v[0]); // as many characters as bytes: padded already
        if (type == SQLITE_BLOB) {
            if (!form->binary)
                return sqlite3_result_value(ctx, v[0]);
            if (bytes > form->length)
                return resultError(ctx, errors::dataTruncated());
            QByteArray padded(static_cast<const char*>(sqlite3_value_blob(v[0])), bytes);
            padded.resize(form->length, '\0');
            return sqlite3_result_blob(ctx, padded.constData(), int(padded.size()), SQLITE_TRANSIENT);
        }
    }
    if ((form->kind == ColumnForm::Free && (!form->sized() || type != SQLITE_TEXT)) ||
        (type == SQLITE_BLOB && form->kind != ColumnForm::Integer))
        return sqlite3_result_value(ctx, v[0]);
    WrittenValue in;
    if (type == SQLITE_BLOB) { // binary into an integer column: the integer the server converts it to
        in.kind = WrittenValue::Integer;
        in.integer =
            binaryAsInteger(QByteArray::fromRawData(static_cast<const char*>(sqlite3_value_blob(v[0])),
                                                    sqlite3_value_bytes(v[0])),
                            form->typeName);
    } else if (type == SQLITE_INTEGER) {
        in.kind = WrittenValue::Integer;
        in.integer = sqlite3_value_int64(v[0]);
    } else if (type == SQLITE_FLOAT) {
        in.kind = WrittenValue::Real;
        in.real = sqlite3_value_double(v[0]);
    } else {
        in.kind = WrittenValue::Text;
        in.text = argText(v[0]);
    }
    WrittenValue out;
    SqlError error;
    const DateOrder order = argc > 2 ? DateOrder::Ymd : optionsOf(ctx).dateOrder;
    if (!storedValue(*form, in, &out, &error, order, optionsOf(ctx).language))
        return resultError(ctx, error);
    switch (out.kind) {
    case WrittenValue::Text:
        // Most values come in their stored form already: SQLite keeps the argument's own text.
        if (type == SQLITE_TEXT && out.text == in.text)
            return sqlite3_result_value(ctx, v[0]);
        return resultText(ctx, out.text);
    case WrittenValue::Integer:
    case WrittenValue::Real:
    case WrittenValue::Wide:
        return resultStored(ctx, out);
    default:
        return sqlite3_result_value(ctx, v[0]);
    }
}

void fnAmountOff(sqlite3_context* ctx, int, sqlite3_value** v)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double upper = sqlite3_value_double(v[2]);
    const double lower = sqlite3_value_double(v[3]);
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_INTEGER: {
        // compared as SQLite compares an integer with a double: both exact in long double
        const long double x = static_cast<long double>(sqlite3_value_int64(v[0]));
        return sqlite3_result_int(ctx, x >= upper || x <= lower);
    }
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v[0]);
        if (x >= upper || x <= lower)
            return sqlite3_result_int(ctx, 1);
        // A double is on its scale when it is the one nearest to a number of units of the scale: its units
        // rounded half away from zero and divided back give it again. That is exact while the units have
        // at most 15 digits, and is asked up to scale 11.
        const int scale = sqlite3_value_int(v[1]);
        if (scale < 0 || scale > 11 || !(std::fabs(x) < kPowers[15 - scale]))
            return sqlite3_result_null(ctx);
        const double units = x * kPowers[scale];
        const double whole = double(qint64(units + (units < 0 ? -0.5 : 0.5)));
        return sqlite3_result_int(ctx, whole / kPowers[scale] != x);
    }
    default:
        return sqlite3_result_int(ctx, 0);
    }
}

} // namespace functions

} // namespace dialect
