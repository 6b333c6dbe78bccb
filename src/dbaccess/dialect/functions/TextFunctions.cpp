#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/HeldText.h"
#include "dbaccess/dialect/types/StoredVariant.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dialect::functions {

namespace {

// A long text is read as its UTF-8 bytes where SQLite holds it, never as a copy of two bytes a character; its
// characters are counted as a text's (two for one past U+FFFF).
struct LongText {
    const unsigned char* p = nullptr;
    qint64 size = 0;

    // false for a short text or another value
    bool read(sqlite3_value* v)
    {
        if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) <= (1 << 16))
            return false;
        p = sqlite3_value_text(v);
        size = sqlite3_value_bytes(v);
        return p != nullptr;
    }
    static int units(unsigned char lead) { return (lead & 0xC0) == 0x80 ? 0 : 1 + (lead >= 0xF0); }
    qint64 characters(qint64 end) const
    {
        qint64 n = 0;
        for (qint64 i = 0; i < end; ++i)
            n += units(p[i]);
        return n;
    }
    qint64 codePoints() const
    {
        qint64 n = 0;
        for (qint64 i = 0; i < size; ++i)
            n += (p[i] & 0xC0) != 0x80;
        return n;
    }
    // the byte where the character after the first `count` begins (a character is taken whole)
    qint64 byteAfter(qint64 count) const
    {
        qint64 i = 0;
        for (qint64 seen = 0; i < size; ++i) {
            const int u = units(p[i]);
            if (u && (seen += u) > count)
                break;
        }
        return i;
    }
    void result(sqlite3_context* ctx, qint64 from, qint64 to) const
    {
        sqlite3_result_text64(ctx, reinterpret_cast<const char*>(p) + from, sqlite3_uint64(to - from),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
    }
};

} // namespace

void fnLen(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    if (LongText t; t.read(v[0])) {
        qint64 end = t.size;
        while (end > 0 && t.p[end - 1] == ' ')
            --end;
        return sqlite3_result_int64(ctx, t.characters(end));
    }
    const QString text = argText(v[0]);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    sqlite3_result_int64(ctx, end);
}

// tsql_bytes_as_text(value): a long text a driver binds as its UTF-8 bytes, read as the text where they are
// held when the layer lent them (any other value as it is, bytes as a text of them).
void fnBytesAsText(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) != SQLITE_BLOB)
        return sqlite3_result_value(ctx, v[0]);
    const void* bytes = sqlite3_value_blob(v[0]);
    const int size = sqlite3_value_bytes(v[0]);
    if (Utf8Text lent;
        bytes && lentValue(bytes, &lent) && lent.bytes.size() == size && !std::memchr(bytes, 0, size_t(size)))
        // the binding keeps the bytes while the statement runs; told they end in a zero, SQLite never copies
        // them
        return sqlite3_result_text(ctx, static_cast<const char*>(bytes), -1, SQLITE_STATIC);
    sqlite3_result_text(ctx, bytes ? static_cast<const char*>(bytes) : "", size, SQLITE_TRANSIENT);
}

namespace {

// A letter's other case as the collation's case mapping has it: every letter of Unicode one for one. A letter
// whose other case is several (ß) has none; µ keeps its form, whose capital no varchar of code page 1252
// holds.
template <bool Upper> char32_t otherCase(char32_t c)
{
    if (c == 0xB5)
        return c;
    return Upper ? QChar::toUpper(c) : QChar::toLower(c);
}

template <bool Upper> void caseMapped(sqlite3_context* ctx, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    if (isWide(v[0]))
        return resultText(ctx, argText(v[0]));
    const auto* p = sqlite3_value_text(v[0]);
    const int n = sqlite3_value_bytes(v[0]);
    int i = 0;
    for (; i < n && p[i] < 0x80 && !(Upper ? (p[i] >= 'a' && p[i] <= 'z') : (p[i] >= 'A' && p[i] <= 'Z'));
         ++i) {
    }
    if (i == n) // nothing to change
        return sqlite3_result_text(ctx, reinterpret_cast<const char*>(p), n, SQLITE_TRANSIENT);
    bool ascii = true;
    for (int j = i; j < n && ascii; ++j)
        ascii = p[j] < 0x80;
    if (ascii) {
        auto* out = static_cast<char*>(sqlite3_malloc(n > 0 ? n : 1));
        if (!out)
            return sqlite3_result_error_nomem(ctx);
        for (int j = 0; j < n; ++j) {
            const char c = char(p[j]);
            out[j] =
                Upper ? (c >= 'a' && c <= 'z' ? char(c - 32) : c) : (c >= 'A' && c <= 'Z' ? char(c + 32) : c);
        }
        return sqlite3_result_text(ctx, out, n, sqlite3_free);
    }
    QList<uint> points = QString::fromUtf8(reinterpret_cast<const char*>(p), n).toUcs4();
    for (uint& c : points)
        c = otherCase<Upper>(c);
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size()));
}

} // namespace

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** v)
{
    caseMapped<true>(ctx, v);
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** v)
{
    caseMapped<false>(ctx, v);
}

void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_BLOB:
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(v[0]));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int64(ctx, 8);
    default:
        if (LongText t; t.read(v[0]))
            return sqlite3_result_int64(ctx, t.characters(t.size) * 2);
        return sqlite3_result_int64(ctx, argText(v[0]).size() * 2);
    }
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString find = argText(v[0]);
    const QString in = argText(v[1]);
    int start = argc > 2 && !isNull(v[2]) ? sqlite3_value_int(v[2]) : 1;
    if (start < 1)
        start = 1;
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = in.indexOf(find, start - 1, Qt::CaseInsensitive);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

// The text searched for is found whatever its case, accents still told apart, as under the database's
// collation; SQLite's own REPLACE minds case.
void fnReplace(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const QString in = argText(v[0]);
    const QString find = argText(v[1]);
    if (find.isEmpty() || !in.contains(find, Qt::CaseInsensitive))
        return resultText(ctx, in);
    resultText(ctx, QString(in).replace(find, argText(v[2]), Qt::CaseInsensitive));
}

template <bool Left> void fnEnd(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const int n = sqlite3_value_int(v[1]);
    if (n < 0)
        return resultError(ctx, errors::invalidLength(QLatin1String(Left ? "left" : "right")));
    if (LongText t; t.read(v[0]))
        return Left ? t.result(ctx, 0, t.byteAfter(n))
                    : t.result(ctx, t.byteAfter(std::max<qint64>(0, t.characters(t.size) - n)), t.size);
    resultText(ctx, Left ? argText(v[0]).left(n) : argText(v[0]).right(n));
}

template void fnEnd<true>(sqlite3_context*, int, sqlite3_value**);
template void fnEnd<false>(sqlite3_context*, int, sqlite3_value**);

namespace {

// A non-max character result of REPLICATE or SPACE stops at 8,000 bytes, as the server truncates it; the
// count is cut before anything is allocated.
constexpr qint64 kMaxCharacters = 8000;

} // namespace

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(v[0]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    resultText(ctx, QString(qsizetype(std::min(n, kMaxCharacters)), QLatin1Char(' ')));
}

namespace {

// `cap` is the most characters the result holds: 8,000 for varchar, 4,000 for nvarchar, 0 for a max type.
void replicate(sqlite3_context* ctx, sqlite3_value* text, sqlite3_value* count, qint64 cap)
{
    if (isNull(text) || isNull(count))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(count);
    if (n < 0)
        return sqlite3_result_null(ctx);
    if (n == 0)
        return resultText(ctx, QString());
    // a text longer than the cap is of a max type (a long literal is)
    if (cap > 0 && sqlite3_value_bytes(text) <= cap * 4) {
        const QString unit = argText(text);
        if (unit.isEmpty())
            return resultText(ctx, QString());
        if (unit.size() <= cap) {
            const qint64 times = std::min(n, (cap + unit.size() - 1) / unit.size());
            return resultText(ctx, unit.repeated(qsizetype(times)).left(qsizetype(cap)));
        }
    }
    const auto* unit = reinterpret_cast<const char*>(sqlite3_value_text(text));
    const qint64 bytes = sqlite3_value_bytes(text);
    if (!unit || bytes == 0)
        return resultText(ctx, QString());
    if (n > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1) / bytes)
        return sqlite3_result_error_toobig(ctx);
    // made once and lent: a long result is never held twice, and a variable given it keeps these bytes
    const auto size = qsizetype(bytes * n);
    QByteArray made(size, Qt::Uninitialized);
    char* out = made.data();
    std::memcpy(out, unit, size_t(bytes));
    for (qsizetype done = bytes; done < size;) {
        const qsizetype copy = std::min(done, size - done);
        std::memcpy(out + done, out, size_t(copy));
        done += copy;
    }
    resultLent(ctx, Utf8Text{std::move(made), nullptr});
}

} // namespace

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** v)
{
    replicate(ctx, v[0], v[1], kMaxCharacters);
}

// tsql_replicate(cap, text, count): REPLICATE of a text whose written form tells its type (N'...', a
// conversion to nvarchar or to a max type).
void fnReplicateTyped(sqlite3_context* ctx, int, sqlite3_value** v)
{
    replicate(ctx, v[1], v[2], sqlite3_value_int64(v[0]));
}

void fnReplicateColumn(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length = 0;
    int scale = -1;
    const QString type = baseType(columnTypeArgument(ctx, v, 2), &length, &scale);
    const bool max = length < 0 || type == QLatin1String("text") || type == QLatin1String("ntext");
    const bool national = type == QLatin1String("nchar") || type == QLatin1String("nvarchar");
    replicate(ctx, v[0], v[1], max ? 0 : national ? kMaxCharacters / 2 : kMaxCharacters);
}

namespace {

// DATALENGTH of a sql_variant's value kept with its base type: a text's characters as that type counts them,
// a number's type's bytes.
void variantLength(sqlite3_context* ctx, const VariantValue& held)
{
    int length = 0;
    int scale = -1;
    const QString type = baseType(held.type, &length, &scale);
    if (held.kind == VariantValue::Text && isCharType(type)) {
        const QString s = QString::fromUtf8(held.bytes);
        const bool national = type.startsWith(QLatin1Char('n')) || type == QLatin1String("sysname");
        if ((type == QLatin1String("char") || type == QLatin1String("nchar")) && length > 0)
            return sqlite3_result_int64(ctx, national ? 2 * qint64(length) : length);
        return sqlite3_result_int64(ctx, national ? 2 * s.size() : s.toUcs4().size());
    }
    if (held.kind != VariantValue::Text && typeFacts(held.type).form != TypeFacts::Other)
        if (const int bytes = typeBytes(held.type); bytes > 0)
            return sqlite3_result_int64(ctx, bytes);
    sqlite3_result_int64(ctx, held.bytes.size());
}

} // namespace

namespace {

// The declared type the parts from v[2] on (a CASE's or COALESCE's results) name together, read once for the
// statement.
QString highestPartType(sqlite3_context* ctx, sqlite3_value** v, int argc)
{
    if (const auto* known = static_cast<const QString*>(sqlite3_get_auxdata(ctx, 2)))
        return *known;
    const QString highest = partDeclaredType(ctx, v, 2, argc);
    // SQLite keeps it while the parts stay the same constants (it may free it at once)
    sqlite3_set_auxdata(ctx, 2, new QString(highest), [](void* p) { delete static_cast<QString*>(p); });
    return highest;
}

} // namespace

void fnDataLengthTyped(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 2) // only the translator calls it, with a type after its value
        return sqlite3_result_null(ctx);
    const int xt = sqlite3_value_type(v[0]);
    if (xt == SQLITE_NULL)
        return fnDataLength(ctx, 1, v);
    QString declared = argc == 2                                        ? argText(v[1])
                       : argText(v[1]) == QLatin1String(kPartsArgument) ? highestPartType(ctx, v, argc)
                                                                        : columnTypeArgument(ctx, v, 1);
    if (declared.isEmpty())
        return fnDataLength(ctx, 1, v);
    // a sql_variant counts the bytes of the value of its base type it holds
    VariantValue held;
    const bool variant = declared.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0;
    if (variant && variantArg(v[0], &held))
        return variantLength(ctx, held);
    if (xt == SQLITE_BLOB && !isWide(v[0]))
        return fnDataLength(ctx, 1, v);
    if (variant)
        declared = heldType(v[0]);
    const bool padded = argc != 4; // a text function's result over a char(n) is as long as its characters
    if (xt != SQLITE_TEXT) { // a number's type's bytes
        const int bytes = typeFacts(declared).form != TypeFacts::Other ? typeBytes(declared) : 0;
        return bytes > 0 ? sqlite3_result_int64(ctx, bytes) : fnDataLength(ctx, 1, v);
    }
    int length = 0;
    int scale = -1;
    const QString type = baseType(declared, &length, &scale);
    if (!isCharType(type)) { // a date's or a uniqueidentifier's type's bytes, whatever text holds it here
        const int bytes =
            isDateType(declared) || type == QLatin1String("time") || type == QLatin1String("uniqueidentifier")
                ? typeBytes(declared)
                : 0;
        return bytes > 0 ? sqlite3_result_int64(ctx, bytes) : fnDataLength(ctx, 1, v);
    }
    const bool national = type.startsWith(QLatin1Char('n')) || type == QLatin1String("sysname");
    // a char(n) holds n characters, its blanks included
    if ((type == QLatin1String("char") || type == QLatin1String("nchar")) && length > 0 && padded)
        return sqlite3_result_int64(ctx, national ? 2 * qint64(length) : length);
    if (LongText t; t.read(v[0]))
        return sqlite3_result_int64(ctx, national ? 2 * t.characters(t.size) : t.codePoints());
    const QString s = argText(v[0]);
    if (national)
        return sqlite3_result_int64(ctx, 2 * s.size());
    // one byte a character in the varchar's code page
    sqlite3_result_int64(ctx, s.toUcs4().size());
}

// STR(number [, length [, decimals]]): NULL for a length outside 1..8000 or negative decimals; more than 16
// decimals are 16. Decimals that do not fit the length are given up, the last kept one rounded; a number
// whose integer part does not fit is all asterisks.
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || (argc > 1 && isNull(v[1])) || (argc > 2 && isNull(v[2])))
        return sqlite3_result_null(ctx);
    const qint64 length = argc > 1 ? sqlite3_value_int64(v[1]) : 10;
    const qint64 decimals = argc > 2 ? sqlite3_value_int64(v[2]) : 0;
    if (length < 1 || length > kMaxCharacters || decimals < 0)
        return sqlite3_result_null(ctx);
    Decimal wide;
    const double x = isWide(v[0], &wide) ? exact::toDouble(wide) : sqlite3_value_double(v[0]);
    // rounding may carry into the integer part (999.96 to one place is 1000.0), so each count is tried
    for (int places = int(std::min<qint64>(decimals, 16)); places >= 0; --places) {
        const QString s = QString::number(x, 'f', places);
        if (s.size() <= length)
            return resultText(ctx, s.rightJustified(qsizetype(length), QLatin1Char(' ')));
    }
    resultText(ctx, QString(qsizetype(length), QLatin1Char('*')));
}

// SUBSTRING(text, start, length): the characters from start (counted from 1; before the first ones count
// without giving any) for length characters; a negative length is error 536.
void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(v[1]);
    const qint64 length = sqlite3_value_int64(v[2]);
    if (length < 0)
        return resultError(ctx, errors::invalidLength(QStringLiteral("substring")));
    // the part [from, end) of a value of `size` characters or bytes
    qint64 from = 0;
    qint64 end = 0;
    const auto span = [&](qint64 size) {
        from = std::clamp<qint64>(start, 1, size + 1);
        end = std::clamp<qint64>(start > std::numeric_limits<qint64>::max() - length
                                     ? std::numeric_limits<qint64>::max()
                                     : start + length,
                                 from, size + 1);
    };
    if (sqlite3_value_type(v[0]) == SQLITE_BLOB) {
        span(sqlite3_value_bytes(v[0]));
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v[0]));
        return sqlite3_result_blob(ctx, p ? p + from - 1 : "", int(end - from), SQLITE_TRANSIENT);
    }
    LongText t;
    const bool bytes = t.read(v[0]);
    const QString text = bytes ? QString() : argText(v[0]);
    span(bytes ? t.characters(t.size) : text.size());
    if (bytes)
        return t.result(ctx, t.byteAfter(from - 1), t.byteAfter(end - 1));
    resultText(ctx, text.mid(qsizetype(from - 1), qsizetype(end - from)));
}

// STUFF(text, start, length, insert): NULL when start is outside the text or length is negative.
void fnStuff(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const QString text = argText(v[0]);
    const qint64 start = sqlite3_value_int64(v[1]);
    const qint64 length = sqlite3_value_int64(v[2]);
    if (start < 1 || start > text.size() || length < 0)
        return sqlite3_result_null(ctx);
    const qsizetype cut = qsizetype(std::min<qint64>(length, text.size() - start + 1));
    resultText(ctx, text.left(qsizetype(start - 1)) + (isNull(v[3]) ? QString() : argText(v[3])) +
                        text.mid(qsizetype(start - 1) + cut));
}

// QUOTENAME(name [, quote]): the name delimited, its closing delimiter doubled; NULL for a name past a
// sysname's 128 characters or a delimiter the server does not take.
void fnQuoteName(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || (argc > 1 && isNull(v[1])))
        return sqlite3_result_null(ctx);
    const QString name = argText(v[0]);
    const QString quote = argc > 1 ? argText(v[1]) : QStringLiteral("[");
    if (name.size() > 128 || quote.isEmpty())
        return sqlite3_result_null(ctx);
    // the delimiter given, and the pair it stands for
    static const char16_t kDelimiters[][3] = {{u'[', u'[', u']'}, {u']', u'[', u']'}, {u'(', u'(', u')'},
                                              {u')', u'(', u')'}, {u'<', u'<', u'>'}, {u'>', u'<', u'>'},
                                              {u'{', u'{', u'}'}, {u'}', u'{', u'}'}, {u'\'', u'\'', u'\''},
                                              {u'"', u'"', u'"'}, {u'`', u'`', u'`'}};
    for (const auto& [given, open, close] : kDelimiters) {
        if (quote[0].unicode() != given)
            continue;
        const QString closing(QChar{close});
        return resultText(ctx, QChar(open) + QString(name).replace(closing, closing + closing) + closing);
    }
    sqlite3_result_null(ctx);
}

namespace {

// The characters of the code page's bytes 0x80 to 0x9F; each other byte is the character of its code. The
// five bytes the code page leaves unassigned stand for the characters of their codes, so every byte has one.
const char16_t kCodePageUpper[] = u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160"
                                  u"\u2039\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022"
                                  u"\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";

// A character's code in the server's code page (1252); '?' for one the code page lacks.
char codePageByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return char(c);
    const auto at = std::find(std::begin(kCodePageUpper), std::end(kCodePageUpper) - 1, c);
    return at != std::end(kCodePageUpper) - 1 ? char(0x80 + (at - std::begin(kCodePageUpper))) : '?';
}

} // namespace

QByteArray codePageBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        // a character beyond the first plane is one '?'
        if (text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate())
            ++k;
        bytes += text[k].isLowSurrogate() ? '?' : codePageByte(text[k].unicode());
    }
    return bytes;
}

QString textOfBytes(const QByteArray& bytes, bool national)
{
    QString text;
    if (national) {
        // an odd last byte is a character's low byte
        text.resize((bytes.size() + 1) / 2);
        for (qsizetype k = 0; k < bytes.size(); k += 2)
            text[k / 2] =
                QChar(char16_t(quint8(bytes[k]) | (k + 1 < bytes.size() ? quint8(bytes[k + 1]) << 8 : 0)));
        return text;
    }
    text.resize(bytes.size());
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const quint8 b = quint8(bytes[k]);
        text[k] = QChar(b >= 0x80 && b < 0xA0 ? kCodePageUpper[b - 0x80] : char16_t(b));
    }
    return text;
}

// ASCII(text): the code of the first character in the server's code page; NULL for an empty text.
void fnAscii(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString text = argText(v[0]);
    if (text.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, static_cast<unsigned char>(codePageByte(text[0].unicode())));
}

// NCHAR(code): the Unicode character of a code of the first plane; NULL outside it (the collation has no
// supplementary characters).
void fnNChar(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 code = sqlite3_value_int64(v[0]);
    if (code < 0 || code > 0xFFFF)
        return sqlite3_result_null(ctx);
    resultText(ctx, QString(QChar(char16_t(code))));
}

QByteArray joinedText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT: {
        QString text;
        numberText(sqlite3_value_double(v), NumberForm::Untyped, 0, 0, &text);
        return text.toLatin1();
    }
    case SQLITE_BLOB:
        if (Decimal wide; isWide(v, &wide))
            return exact::text(wide).toLatin1();
        [[fallthrough]];
    default:
        return QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// CONCAT(value, value [, ...]): NULLs join as empty texts.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 2 || argc > 254)
        return resultError(ctx, errors::argumentCount(QStringLiteral("concat"), 2, 254));
    QByteArray joined;
    for (int k = 0; k < argc; ++k)
        joined += joinedText(v[k]);
    sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int t = sqlite3_value_type(v[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    if (t == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    // a text any number type reads: a float's, or money's with its currency signs and commas
    const QString s = argText(v[0]).trimmed();
    bool ok = false;
    s.toDouble(&ok);
    Decimal money;
    sqlite3_result_int(ctx, ok || (!s.isEmpty() && exact::parseMoney(s, &money)) ? 1 : 0);
}

template <bool Up> void fnWhole(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(v[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
    Decimal x;
    if (!isWide(v[0], &x))
        return sqlite3_result_double(ctx, Up ? std::ceil(sqlite3_value_double(v[0]))
                                             : std::floor(sqlite3_value_double(v[0])));
    Decimal whole = x;
    exact::atScale(&whole, 0, true);
    if (exact::compare(whole, x) != 0 && (x.units > 0) == Up)
        whole.units += Up ? 1 : -1;
    resultDecimal(ctx, whole);
}

template void fnWhole<true>(sqlite3_context*, int, sqlite3_value**);
template void fnWhole<false>(sqlite3_context*, int, sqlite3_value**);

// ABS and SIGN as SQLite's own, but a wide value is the number it holds (SQLite reads any blob as 0) and
// ABS of bigint's smallest value is the server's overflow.
void fnAbs(sqlite3_context* ctx, int, sqlite3_value** v)
{
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v[0]);
        if (n == std::numeric_limits<qint64>::min())
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
        return sqlite3_result_int64(ctx, n < 0 ? -n : n);
    }
    default:
        if (Decimal wide; isWide(v[0], &wide)) {
            wide.units = wide.units < 0 ? -wide.units : wide.units;
            return resultDecimal(ctx, wide);
        }
        return sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(v[0])));
    }
}

void fnSign(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (Decimal wide; isWide(v[0], &wide))
        return sqlite3_result_int(ctx, wide.units < 0 ? -1 : 1);
    const int type = sqlite3_value_numeric_type(v[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(v[0]);
    sqlite3_result_int(ctx, x < 0 ? -1 : x > 0 ? 1 : 0);
}

namespace {

// A decimal to a whole power, exactly, at the places of its type; 8115 past 38 digits.
void widePower(sqlite3_context* ctx, const Decimal& x, int power, int places)
{
    Decimal p{1, 0};
    for (int k = 0; k < power; ++k) {
        if (!exact::apply('*', p, x, &p))
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("numeric")));
    }
    if (p.scale > places)
        exact::atScale(&p, places);
    resultDecimal(ctx, p);
}

} // namespace

void fnPower(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    Decimal base;
    const bool wideBase = isWide(v[0], &base);
    // a decimal to a whole power stays exact
    const bool wholePower = sqlite3_value_numeric_type(v[1]) == SQLITE_INTEGER &&
                            sqlite3_value_int64(v[1]) >= 0 && sqlite3_value_int64(v[1]) <= 128;
    const double p =
        std::pow(wideBase ? exact::toDouble(base) : sqlite3_value_double(v[0]), sqlite3_value_double(v[1]));
    if (argc < 3 && wideBase && wholePower)
        return widePower(ctx, base, int(sqlite3_value_int64(v[1])), base.scale);
    if (argc < 3)
        return sqlite3_result_double(ctx, p);
    // the argument's type, read once per statement: a bound past which an integer overflows, or -1 for
    // none; places to round to, or -1 for none
    struct PowerType {
        double top = -1;
        int places = -1;
    };
    const PowerType t = statementConstant<PowerType>(ctx, 2, [&] {
        PowerType read;
        std::optional<NumberType> type;
        if (readTypeText(ctx, argText(v[2]), &type) && type && !type->approximate) {
            if (type->integer)
                read.top = type->precision > 10 ? 9223372036854775808.0 : 2147483648.0;
            else
                read.places = type->scale;
        }
        return read;
    });
    if (t.top < 0 && wholePower && (wideBase || t.places >= 0) && numberDecimal(v[0], &base))
        return widePower(ctx, base, int(sqlite3_value_int64(v[1])), t.places >= 0 ? t.places : base.scale);
    if (t.top > 0) {
        const double whole = std::trunc(p);
        if (!(whole < t.top && whole >= -t.top))
            return resultError(ctx,
                               errors::arithmeticOverflow(QLatin1String(t.top > 3e9 ? "bigint" : "int")));
        return sqlite3_result_int64(ctx, qint64(whole));
    }
    sqlite3_result_double(ctx, t.places >= 0 ? roundToScale(p, t.places) : p);
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// PARSENAME('server.database.schema.object', part): the part counted from the right (1 the object's), without
// its brackets or quotes; NULL for no such part, an empty one, or a text that is no such name.
void fnParseName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString name = argText(v[0]);
    const qint64 wanted = sqlite3_value_int64(v[1]);
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == QLatin1Char('.')) {
            parts << part;
            part.clear();
            continue;
        }
        const QChar open = name[i];
        if ((open == QLatin1Char('[') || open == QLatin1Char('"')) && part.isEmpty()) {
            const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            qsizetype j = i + 1;
            for (; j < name.size(); ++j) {
                if (name[j] != close)
                    part += name[j];
                else if (j + 1 < name.size() && name[j + 1] == close)
                    part += name[j++];
                else
                    break;
            }
            if (j >= name.size() || (j + 1 < name.size() && name[j + 1] != QLatin1Char('.')))
                return sqlite3_result_null(ctx);
            i = j;
            continue;
        }
        part += open;
    }
    if (parts.size() > 4 || wanted < 1 || wanted > parts.size() || parts[parts.size() - wanted].isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, parts[parts.size() - wanted]);
}

// CHOOSE(index, value 1, value 2, ...): the value the index names, NULL for none.
void fnChoose(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 2) // the server reads CHOOSE with fewer arguments as a syntax error
        return resultError(ctx, errors::functionArgumentCount(QStringLiteral("choose"), 2));
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 index = sqlite3_value_int64(v[0]);
    if (index < 1 || index >= argc)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, v[index]);
}

} // namespace dialect::functions
