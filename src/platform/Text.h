#pragma once

#include <QString>
#include <QVariant>

namespace platform::text {

// The family's line break, in messages, logs and the files it shares.
inline const QString kCrLf = QStringLiteral("\r\n");

// A null (or invalid) value becomes the empty text; anything else its text.
QString nullSafe(const QVariant& value);

// The number a text spells, as currency (four decimals): "000125" gives 125; blanks around, a sign,
// "." or "," as the decimal mark and an exponent ("1E6") are taken; anything else gives 0.
double toCurrency(const QString& text);
// The same amount written exactly in plain C-locale notation ("1000000", "-0.5", never an exponent),
// rounded half away from zero on the digits themselves.
QString currencyText(const QString& text);

// Every occurrence of `what` replaced, without regard to case unless told otherwise.
QString replaceAll(const QString& text, const QString& what, const QString& by,
                   Qt::CaseSensitivity cs = Qt::CaseInsensitive);

QString removeChar(const QString& text, QChar c);

// The first n characters (all of them when shorter; empty for n <= 0).
QString left(const QString& text, int n);

// The family's stored form of a code: trimmed and right-aligned with blanks to `width`
// (unit "1" in width 4 is "   1"); a longer code is kept whole.
QString padCode(const QString& code, int width);
constexpr int ArticleCodeWidth = 25;
constexpr int UnitCodeWidth = 4;

// Passwords in connection and parameter texts ("Password=", "PWD=", "@Password=", up to ";") shown as
// "***", for everything that goes to a log or a screen.
QString maskSecrets(const QString& text);

// Number of blank-separated words.
int wordCount(const QString& text);

} // namespace platform::text
