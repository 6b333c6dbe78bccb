#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace dbaccess {

// Which server a statement is written for; only date literals differ.
enum class SqlDialect { SqlServer, Embedded, Oracle };

namespace sql {

// A text as a quoted SQL literal: embedded quotes doubled, so no value can end the literal early.
QString quoted(const QString& text);

// The leading number of a text: blanks skipped, "." as the decimal point, reading stops at the first
// character that cannot continue the number; 0 when the text does not begin with one ("12abc" 12).
double leadingNumber(const QString& text);
// A number in plain C-locale notation ("1.5", never "1,5" nor "1e+06"), without blanks or needless zeros.
QString formatNumber(double value);
// The leading number of a text, written back as a number.
QString numberText(const QString& text);

// A date (optionally with a time) in one of the spellings the family types: d/m/yyyy, d-m-yyyy,
// yyyy-mm-dd, yyyymmdd, each optionally followed by hh:mm[:ss[.zzz]] (or "T" and the time).
std::optional<QDateTime> parseDate(const QString& text);
// A literal the dialect reads as that date whatever its regional settings.
QString dateLiteral(const QDateTime& value, SqlDialect dialect);
// The right side of a date comparison: the dialect's date literal, or the text quoted when it is no date.
QString dateOperand(const QString& text, SqlDialect dialect);
// The right side of a comparison of unknown type: kept as given when it is a plain number, NULL or one
// well-formed quoted literal; anything else is quoted, so it cannot change the statement.
QString untypedOperand(const QString& text);

// A value written as an SQL literal: Tipo "@" a number ("." as decimal point, null as 0), "'" a quoted
// text (null as NULL), anything else the value's text (null as NULL).
QString SQLValue(const QVariant& Valor, const QString& Tipo);

// The text with every quoted literal blanked out (same length), so searches see only statement text.
QString outsideLiterals(const QString& text);

} // namespace sql
} // namespace dbaccess
