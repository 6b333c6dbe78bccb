#pragma once

// A long text held as its UTF-8 bytes, and the long values the layer lends SQLite where they are held: bound
// to a statement or given as a function's result, each found again by its place when a row reads it.

#include <QByteArray>
#include <QVariant>

#include <memory>

#include <sqlite3.h>

namespace dialect {

// A long text as its UTF-8 bytes, one byte a character for the usual texts where a QString takes two: a
// variable, a parameter or a row holds a text of more than kHeldAsUtf8 bytes so, and binds it where it is.
// toString() gives it as text.
struct Utf8Text {
    QByteArray bytes;
    // Where `bytes` are a view of memory SQLite made (a statement's row), what keeps it: the statement.
    std::shared_ptr<const void> owner;
};
constexpr qsizetype kHeldAsUtf8 = 1 << 20;
QVariant heldText(QByteArray utf8);
QVariant heldText(Utf8Text text);
bool isHeldText(const QVariant& v);

// Binds a long value where it is held (a text, or bytes when `blob`), kept until SQLite lets it go.
bool bindLent(sqlite3_stmt* st, int i, const Utf8Text& value, bool blob = false);
// A function's long text result handed over where it is held, kept until SQLite lets it go.
void resultLent(sqlite3_context* ctx, const Utf8Text& text);
// The value lent whose bytes start at `bytes`: false when none is.
bool lentValue(const void* bytes, Utf8Text* out);
// Keeps a value lent (to a driver binding it where it is) until returned.
void lend(const Utf8Text& value);
void giveBack(const Utf8Text& value);

} // namespace dialect

Q_DECLARE_METATYPE(dialect::Utf8Text)
