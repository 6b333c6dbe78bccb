// Long texts held as their UTF-8 bytes, and the values lent to SQLite where they are held.

#include "dbaccess/dialect/functions/HeldText.h"

#include <QString>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace dialect {

QVariant heldText(QByteArray utf8)
{
    return heldText(Utf8Text{std::move(utf8), nullptr});
}

QVariant heldText(Utf8Text text)
{
    static const bool converts = QMetaType::registerConverter<Utf8Text, QString>(
        [](const Utf8Text& t) { return QString::fromUtf8(t.bytes); });
    (void)converts;
    return QVariant::fromValue(std::move(text));
}

bool isHeldText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Utf8Text>();
}

namespace {

// Each value lent keeps its bytes (shared, not copied) until the last borrower lets it go, so a variable
// given a new value meanwhile leaves a statement's value as it was.
std::mutex lentLock;
std::unordered_map<const void*, std::pair<Utf8Text, int>> lent;

void giveBackBytes(void* bytes)
{
    const std::lock_guard<std::mutex> hold(lentLock);
    const auto it = lent.find(bytes);
    if (it != lent.end() && --it->second.second == 0)
        lent.erase(it);
}

} // namespace

void lend(const Utf8Text& value)
{
    const std::lock_guard<std::mutex> hold(lentLock);
    auto& entry = lent[value.bytes.constData()];
    if (entry.second++ == 0)
        entry.first = value;
}

void giveBack(const Utf8Text& value)
{
    giveBackBytes(const_cast<char*>(value.bytes.constData()));
}

bool lentValue(const void* bytes, Utf8Text* out)
{
    const std::lock_guard<std::mutex> hold(lentLock);
    const auto it = lent.find(bytes);
    if (it == lent.end())
        return false;
    *out = it->second.first;
    return true;
}

bool bindLent(sqlite3_stmt* st, int i, const Utf8Text& value, bool blob)
{
    lend(value);
    const QByteArray& bytes = value.bytes;
    if (blob)
        return sqlite3_bind_blob64(st, i, bytes.constData(), sqlite3_uint64(bytes.size()), giveBackBytes) !=
               SQLITE_NOMEM;
    // told it ends in a zero (a length SQLite counts), SQLite reads the text where it is instead of copying
    // it to add one
    if (!std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        return sqlite3_bind_text(st, i, bytes.constData(), -1, giveBackBytes) != SQLITE_NOMEM;
    return sqlite3_bind_text64(st, i, bytes.constData(), sqlite3_uint64(bytes.size()), giveBackBytes,
                               SQLITE_UTF8) != SQLITE_NOMEM;
}

void resultLent(sqlite3_context* ctx, const Utf8Text& text)
{
    lend(text);
    const QByteArray& bytes = text.bytes;
    if (!std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        return sqlite3_result_text(ctx, bytes.constData(), -1, giveBackBytes);
    sqlite3_result_text64(ctx, bytes.constData(), sqlite3_uint64(bytes.size()), giveBackBytes, SQLITE_UTF8);
}

} // namespace dialect
