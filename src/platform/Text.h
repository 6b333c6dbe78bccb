#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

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

// text.contains(word, Qt::CaseInsensitive) for an ASCII word, at a fraction of the cost on an ASCII text
// (the usual statement): its letters are compared on their ASCII case alone. A text with any other
// character is also given to QString's own search, since some of those fold to an ASCII letter.
bool containsCi(QStringView text, QLatin1StringView word);

// Whether any of `words` is in `text` as containsCi finds it, reading an ASCII text once whatever the
// number of words (a script's batch of many megabytes is looked through for a few words at once).
bool containsAnyCi(QStringView text, std::initializer_list<QLatin1StringView> words);

// a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0, without copies; two names whose first
// characters are different ASCII letters, digits or signs answer at once.
bool sameTrimmedCi(QStringView a, QStringView b);

// a.compare(b, Qt::CaseInsensitive) == 0, without Unicode's case folding while both are ASCII (names, the
// usual case); a pair of other characters is left to QString's own comparison.
bool sameCi(QStringView a, QStringView b);

// What a text's upper case takes: nothing when it holds no lower-case ASCII letter and no other character,
// raising ASCII letters when it is ASCII, Unicode's tables otherwise. Names and keywords are nearly always
// ASCII and mostly upper case already.
enum class UpperCase { Same, Ascii, Unicode };
UpperCase upperCaseOf(QStringView text);

// The upper case of an ASCII `text`, written to `out` (text.size() characters).
void writeAsciiUpper(QStringView text, char16_t* out);

// `text` between two `quote`s, each `quote` inside it doubled: an SQL literal ('...') or quoted name ("...").
// Built in one allocation; statements quote many names and values.
QString quotedDoubling(QStringView text, char16_t quote);

// The first n characters (all of them when shorter; empty for n <= 0).
QString left(const QString& text, int n);

// The family's stored form of a code: trimmed and right-aligned with blanks to `width`
// (unit "1" in width 4 is "   1"); a longer code is kept whole.
QString padCode(const QString& code, int width);
constexpr int ArticleCodeWidth = 25;
constexpr int UnitCodeWidth = 4;

// One "@Tag=value" item of the family's parameter string, found as its readers find it: the tag anywhere
// in the text and in any case, blanks before its "=", the value up to the next ";" or the end.
struct ParameterItem {
    qsizetype at = -1; // the tag's "@"
    QString name;      // the tag without "@"
    qsizetype valueFrom = 0;
    qsizetype valueTo = 0; // the ";" that ends the value, or the end of the text
    QString value(const QString& text) const { return text.mid(valueFrom, valueTo - valueFrom).trimmed(); }
};
// The first item whose "@" stands at or after `from`. Items may overlap: in "@Usuario=sa@Password=x;" the
// user's value runs up to ";", and "@Password" is an item of its own.
// A reader that walks every item passes `semicolon` (first -2): the ";" one item's search found is kept, so
// a long text costs one search, not one per item.
std::optional<ParameterItem> nextParameterItem(const QString& text, qsizetype from = 0,
                                               qsizetype* semicolon = nullptr);

// Number of blank-separated words.
int wordCount(const QString& text);

} // namespace platform::text
