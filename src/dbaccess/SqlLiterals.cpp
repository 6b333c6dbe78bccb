/*
 * Turns values and texts into SQL literals and comparison operands. Text goes through the single
 * quoting call; numbers are read leniently from text and written back as plain C-locale digits;
 * dates are parsed from day-first, ISO or compact spellings and written in the form each dialect
 * reads. dateOperand and untypedOperand are built on parseDate, dateLiteral and quoted, numberText
 * chains leadingNumber into formatNumber, and SQLValue picks its form by the Tipo marker. No state
 * is shared except the regular expressions, which are compiled once on first use and only read
 * afterwards.
 */
#include "dbaccess/SqlLiterals.h"

#include "platform/Text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace dbaccess::sql {

QString quoted(const QString& text)
{
    return platform::text::quotedDoubling(text, u'\'');
}

// The number is gathered character by character into a C-locale text and converted once at the
// end. For example, " -1 2.5e3x" collects "-12.5e3" and stops at the x, giving -12500.
double leadingNumber(const QString& text)
{
    // Blanks inside the number are skipped as well, as the old number reader did.
    QString digits;
    bool seenDigit = false, seenPoint = false, seenExp = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            seenDigit = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) &&
                   (digits.isEmpty() || (seenExp && digits.back().toLower() == QLatin1Char('e')))) {
            digits += c;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            digits += c;
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExp) {
            digits += QLatin1Char('e');
            seenExp = true;
        } else {
            break;
        }
    }
    // A trailing exponent mark or sign without digits is not part of the number.
    while (!digits.isEmpty() && !digits.back().isDigit() && digits.back() != QLatin1Char('.'))
        digits.chop(1);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // An unreadable text, or one too large to give a finite double, yields 0 rather than an error.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString formatNumber(double value)
{
    // The comparison also catches -0.0, so "-0" is never written. NaN and infinities also become
    // "0" instead of text that no statement could read.
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // The shortest digits that read back as the same double, never in exponent form.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString numberText(const QString& text)
{
    return formatNumber(leadingNumber(text));
}

// The spellings are tried in order: day-first, then ISO, then compact. Day-first always ends in a
// four-digit year, so an ISO text can never be read as day-first.
std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})(?:[ T]+(.*))?$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(.*))?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:[ T]+(.*))?$"));
    static const QRegularExpression hms(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?$"));
    const QString t = text.trimmed();
    int y = 0, m = 0, d = 0;
    QString rest;
    if (auto a = dmy.match(t); a.hasMatch()) {
        d = a.captured(1).toInt();
        m = a.captured(2).toInt();
        y = a.captured(3).toInt();
        rest = a.captured(4);
    } else if (auto b = ymd.match(t); b.hasMatch()) {
        y = b.captured(1).toInt();
        m = b.captured(2).toInt();
        d = b.captured(3).toInt();
        rest = b.captured(4);
    } else if (auto c = compact.match(t); c.hasMatch()) {
        y = c.captured(1).toInt();
        m = c.captured(2).toInt();
        d = c.captured(3).toInt();
        rest = c.captured(4);
    } else {
        return std::nullopt;
    }
    // QDate checks the calendar, so a 31st of month 2 or a month 13 gives nullopt rather than a
    // date that rolls over.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!rest.trimmed().isEmpty()) {
        const auto h = hms.match(rest.trimmed());
        if (!h.hasMatch())
            return std::nullopt;
        // Fraction digits are padded on the right, so ".5" becomes 500 ms and ".05" 50 ms. Missing
        // seconds read as 0.
        time = QTime(h.captured(1).toInt(), h.captured(2).toInt(), h.captured(3).toInt(),
                     h.captured(4).isEmpty() ? 0 : h.captured(4).leftJustified(3, QLatin1Char('0')).toInt());
        // The pattern allows hours up to 99, so an hour such as 25 is rejected only here.
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString dateLiteral(const QDateTime& value, SqlDialect dialect)
{
    // A time of exactly midnight chooses the date-only form of each dialect.
    const bool midnight = value.time() == QTime(0, 0);
    switch (dialect) {
    case SqlDialect::Oracle:
        if (midnight)
            return QStringLiteral("TO_DATE('%1','DD/MM/YYYY')")
                .arg(value.toString(QStringLiteral("dd/MM/yyyy")));
        return QStringLiteral("TO_DATE('%1','DD/MM/YYYY HH24:MI:SS')")
            .arg(value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    case SqlDialect::Embedded:
        // The embedded engine keeps dates as ISO texts with milliseconds.
        return quoted(value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    // SQL Server falls through to the shared forms below: an unseparated yyyyMMdd for midnight,
    // otherwise ISO with a T and milliseconds.
    case SqlDialect::SqlServer:
        break;
    }
    if (midnight)
        return quoted(value.toString(QStringLiteral("yyyyMMdd")));
    return quoted(value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

QString dateOperand(const QString& text, SqlDialect dialect)
{
    if (const auto date = parseDate(text))
        return dateLiteral(*date, dialect);
    return quoted(text.trimmed());
}

// The pattern accepts exactly one operand with optional surrounding blanks, which are kept. It
// takes a number such as "-1.5e3" or ".5", NULL in any case, or a single literal whose inner
// quotes are doubled, such as "N'a''b'". "'a' + 'b'" fails it and is quoted as a whole.
QString untypedOperand(const QString& text)
{
    static const QRegularExpression plain(
        QStringLiteral("^\\s*(?:[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|NULL|N?'(?:[^']|'')*')\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Most operands are whole numbers (a row's key): digits alone are plain without the pattern.
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Empty text is neither digits nor a pattern match, so it goes through quoted.
    if (digits || plain.match(text).hasMatch())
        return text;
    return quoted(text);
}

// For "@", integer types are written from their integer value, so large keys keep every digit.
// Unsigned types use toULongLong, so values above the signed range are not wrapped.
QString SQLValue(const QVariant& Valor, const QString& Tipo)
{
    const bool isNull = Valor.isNull() || !Valor.isValid();
    if (Tipo == QLatin1String("@")) {
        if (isNull)
            return QStringLiteral("0");
        // Currency keeps four decimals. A number goes in by its value: its text form may be in exponent
        // notation ("1e+06") or rounded.
        switch (Valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            return QString::number(Valor.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            return QString::number(Valor.toULongLong());
        // A double is first written through formatNumber, so currencyText never sees exponent
        // notation or "nan".
        case QMetaType::Double:
        case QMetaType::Float:
            return platform::text::currencyText(formatNumber(Valor.toDouble()));
        default:
            return platform::text::currencyText(Valor.toString());
        }
    }
    if (isNull)
        return QStringLiteral("NULL");
    if (Tipo == QLatin1String("'"))
        return quoted(Valor.toString());
    // Any other marker writes the variant's own text unquoted; the caller must already know it is
    // a valid literal.
    return Valor.toString();
}

// Only characters are replaced, so positions in the result match the input. A doubled quote
// toggles twice: "a='x''y' b" becomes "a=' '' ' b", and both quote marks stay. A literal that is
// never closed is blanked to the end.
QString outsideLiterals(const QString& text)
{
    QString out = text;
    bool inLiteral = false;
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i) == QLatin1Char('\'')) {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral)
            out[i] = QLatin1Char(' ');
    }
    return out;
}

} // namespace dbaccess::sql
