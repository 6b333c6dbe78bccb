// Built-ins vendors' scripts call that SQLite has no counterpart of: REVERSE, CONCAT_WS, HASHBYTES over the
// bytes the server hashes, STRING_SPLIT's pieces and PARSE's reading of a text in a culture.

#include "dbaccess/dialect/functions/FunctionSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace dialect::functions {

namespace {

// Whether the type parts the translator wrote for a value (as expressionTypeParts writes them) make it an
// nchar or nvarchar: one such part is enough, since it ranks above the other texts.
bool nationalText(sqlite3_context* ctx, int count, sqlite3_value** parts)
{
    const auto national = [](const QString& type) {
        int length = 0;
        int scale = -1;
        const QString base = baseType(type, &length, &scale);
        return isCharType(base) && (base.startsWith(QLatin1Char('n')) || base == QLatin1String("sysname"));
    };
    for (int i = 0; i < count; ++i) {
        const QString part = argText(parts[i]);
        if (part.startsWith(QLatin1Char('t'))) {
            if (national(part.mid(1)))
                return true;
            continue;
        }
        bool found = false;
        std::optional<NumberType> number;
        readNumberType(
            QStringView(part).mid(1),
            [&](const QString& tables, const QString& column) {
                const QString declared = declaredType(ctx, tables, column);
                found = found || national(declared);
                return declared;
            },
            &number);
        if (found)
            return true;
    }
    return false;
}

} // namespace

// REVERSE(text): its characters in the opposite order, a pair of surrogates kept as one character.
void fnReverse(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc != 1)
        return resultError(ctx, errors::argumentCount(QStringLiteral("reverse"), 1, 1));
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString text = QString::fromUtf8(joinedText(v[0]));
    QString out;
    out.reserve(text.size());
    for (qsizetype k = text.size(); k-- > 0;) {
        if (k > 0 && text[k].isLowSurrogate() && text[k - 1].isHighSurrogate()) {
            out.append(text[k - 1]);
            out.append(text[k]);
            --k;
        } else {
            out.append(text[k]);
        }
    }
    resultText(ctx, out);
}

// CONCAT_WS(separator, value, value [, ...]): the values that are not NULL joined by the separator (NULL: an
// empty one); all of them NULL give an empty text.
void fnConcatWithSeparator(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 3 || argc > 254)
        return resultError(ctx, errors::argumentCount(QStringLiteral("concat_ws"), 3, 254));
    const QByteArray separator = joinedText(v[0]);
    QByteArray joined;
    bool first = true;
    for (int k = 1; k < argc; ++k) {
        if (isNull(v[k]))
            continue;
        if (!first)
            joined += separator;
        first = false;
        joined += joinedText(v[k]);
    }
    sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
}

// tsql_hashbytes(algorithm, value, part...): HASHBYTES of a varbinary's bytes, a varchar's in code page
// 1252, an nvarchar's in UTF-16LE; the parts type the value (nationalText). NULL for an algorithm the
// server does not name.
void fnHashBytes(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 2)
        return resultError(ctx, errors::argumentCount(QStringLiteral("hashbytes"), 2, 2));
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString name = argText(v[0]).trimmed().toUpper();
    QCryptographicHash::Algorithm algorithm;
    if (name == QLatin1String("MD4"))
        algorithm = QCryptographicHash::Md4;
    else if (name == QLatin1String("MD5"))
        algorithm = QCryptographicHash::Md5;
    else if (name == QLatin1String("SHA") || name == QLatin1String("SHA1"))
        algorithm = QCryptographicHash::Sha1;
    else if (name == QLatin1String("SHA2_256"))
        algorithm = QCryptographicHash::Sha256;
    else if (name == QLatin1String("SHA2_512"))
        algorithm = QCryptographicHash::Sha512;
    else
        return sqlite3_result_null(ctx);
    QByteArray bytes;
    const int type = sqlite3_value_type(v[1]);
    const bool national = nationalText(ctx, argc - 2, v + 2);
    if (type == SQLITE_BLOB && !isWide(v[1])) {
        bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v[1])), sqlite3_value_bytes(v[1]));
    } else if (type == SQLITE_TEXT || national || argc > 2) {
        const QString text = argText(v[1]);
        if (national)
            bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        else
            bytes = codePageBytes(text);
    } else {
        return resultError(ctx, errors::invalidArgumentType(
                                    QLatin1String(type == SQLITE_INTEGER ? "int" : "float"), 2,
                                    QStringLiteral("hashbytes")));
    }
    const QByteArray hash = QCryptographicHash::hash(bytes, algorithm);
    sqlite3_result_blob(ctx, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
}

void fnTextBytes(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 1 || sqlite3_value_type(v[0]) != SQLITE_TEXT)
        return argc < 1 ? sqlite3_result_null(ctx) : sqlite3_result_value(ctx, v[0]);
    const QString text = argText(v[0]);
    const QByteArray bytes = nationalText(ctx, argc - 1, v + 1)
                                 ? QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                 : codePageBytes(text);
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// tsql_string_split(text, separator): STRING_SPLIT's pieces as a JSON array, in their order (empty ones
// kept); an empty array for a NULL text. The separator is one character (214).
void fnStringSplit(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const QString separator = argc == 2 && !isNull(v[1]) ? argText(v[1]) : QString();
    if (argc != 2 || separator.size() != 1)
        return resultError(ctx, errors::parameterOfType(QStringLiteral("separator"),
                                                        QStringLiteral("nchar(1)/nvarchar(1)")));
    QJsonArray pieces;
    if (!isNull(v[0]))
        for (const QString& piece : argText(v[0]).split(separator[0]))
            pieces.append(piece);
    const QByteArray json = QJsonDocument(pieces).toJson(QJsonDocument::Compact);
    sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

namespace {

// .NET's number styles, as PARSE reads each type.
enum class NumberStyle { Number, Float, Currency };

// A number text of `locale` in `style` as a plain one ('-1234.5', '1.5e3'); empty when it is none.
QString plainNumber(QString s, NumberStyle style, const QLocale& locale)
{
    s = s.trimmed();
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    bool negative = false;
    if (style == NumberStyle::Currency) {
        if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
            negative = true;
            s = s.mid(1, s.size() - 2).trimmed();
        }
        for (const QString& symbol :
             {locale.currencySymbol(), QStringLiteral("\u20ac"), QStringLiteral("$")}) {
            if (!symbol.isEmpty() && s.startsWith(symbol))
                s = s.mid(symbol.size()).trimmed();
            if (!symbol.isEmpty() && s.endsWith(symbol))
                s = s.chopped(symbol.size()).trimmed();
        }
    }
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = negative != (s[0] == QLatin1Char('-'));
        s = s.mid(1);
    } else if (style != NumberStyle::Float &&
               (s.endsWith(QLatin1Char('-')) || s.endsWith(QLatin1Char('+')))) {
        negative = negative != s.endsWith(QLatin1Char('-'));
        s.chop(1);
    }
    QString digits;
    bool inFraction = false;
    bool any = false;
    qsizetype k = 0;
    for (; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            any = true;
        } else if (!inFraction && s.mid(k).startsWith(point)) {
            digits += QLatin1Char('.');
            inFraction = true;
            k += point.size() - 1;
        } else if (!inFraction && style != NumberStyle::Float && !group.isEmpty() && any &&
                   s.mid(k).startsWith(group)) {
            k += group.size() - 1;
        } else {
            break;
        }
    }
    if (!any)
        return {};
    if (k < s.size()) { // an exponent, where the style allows one
        if (style != NumberStyle::Float || !(s[k] == QLatin1Char('e') || s[k] == QLatin1Char('E')))
            return {};
        const QString exponent = s.mid(k + 1);
        bool whole = false;
        exponent.toInt(&whole);
        if (!whole)
            return {};
        digits += QLatin1Char('e') + exponent;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// The date order of a culture's short date pattern.
DateOrder cultureDateOrder(const QLocale& locale)
{
    const QString f = locale.dateFormat(QLocale::ShortFormat).toLower();
    const qsizetype d = f.indexOf(QLatin1Char('d'));
    const qsizetype m = f.indexOf(QLatin1Char('m'));
    const qsizetype y = f.indexOf(QLatin1Char('y'));
    if (y >= 0 && y < m && m < d)
        return DateOrder::Ymd;
    return m >= 0 && m < d ? DateOrder::Mdy : DateOrder::Dmy;
}

} // namespace

// tsql_parse(text, type, culture, attempt): PARSE's and TRY_PARSE's reading of a text written in a culture
// (the session language's when NULL), as a plain text the conversion to `type` around it reads: a number
// without groups in the invariant form, a date in ISO form. A text the culture does not read is 9819, or
// NULL when attempted.
void fnParse(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc != 4)
        return resultError(ctx, errors::argumentCount(QStringLiteral("parse"), 2, 3));
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString type = argText(v[1]).trimmed().toLower();
    const bool named = !isNull(v[2]);
    QString culture;
    QLocale locale;
    if (!cultureOf(ctx, named ? std::optional(argText(v[2]).trimmed()) : std::nullopt, &culture, &locale))
        return;
    const QString text = argText(v[0]);
    int length = 0;
    int scale = -1;
    const QString base = baseType(type, &length, &scale);
    const TypeFacts::Form form = typeFacts(base).form;
    QString plain;
    const DateKind kind = dateKind(base);
    if (kind != DateKind::None) {
        const QDateTime dt = readDateText(text.trimmed(), kind == DateKind::Time ? DateKind::DateTime2 : kind,
                                          cultureDateOrder(locale), cultureNames(culture));
        if (dt.isValid())
            plain = kind == DateKind::Time ? dt.time().toString(QStringLiteral("HH:mm:ss.zzz"))
                                           : dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    } else {
        const bool money = base == QLatin1String("money") || base == QLatin1String("smallmoney");
        const bool approximate = base == QLatin1String("float") || base == QLatin1String("real");
        plain = plainNumber(text,
                            money         ? NumberStyle::Currency
                            : approximate ? NumberStyle::Float
                                          : NumberStyle::Number,
                            locale);
        // an integer type takes a fraction of zeros only
        if (form == TypeFacts::Integer && plain.contains(QLatin1Char('.'))) {
            const QString fraction = plain.section(QLatin1Char('.'), 1);
            plain = fraction.count(QLatin1Char('0')) == fraction.size()
                        ? plain.section(QLatin1Char('.'), 0, 0)
                        : QString();
        }
    }
    if (!plain.isEmpty())
        return resultText(ctx, plain);
    if (sqlite3_value_int(v[3]) != 0)
        return sqlite3_result_null(ctx);
    resultError(ctx, errors::parseFailed(text, base, named ? culture : QString()));
}

} // namespace dialect::functions
