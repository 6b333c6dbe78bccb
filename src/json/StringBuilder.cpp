/*
 * Keeps a growable UTF-16 buffer whose capacity moves in whole chunks and whose byte counts stay
 * within the signed 32-bit range. grow is the one place capacity rises: Insert (and so Append and
 * AppendNL) and a non-empty TheString pass through it before copying, while Remove and
 * HeapMinimize only lower the used length or the capacity. Positions are checked against
 * UsedBytes, not capacity, so the spare room filled with spaces is never part of the text. Bad
 * positions raise the subscript failure and sizes past the limit raise the overflow failure.
 */
#include "json/StringBuilder.h"

#include "json/Value.h"

#include <cstring>
#include <limits>

namespace json {

namespace {
// Ceiling for every byte count, so any size in bytes fits the int32 fields.
constexpr std::int64_t maxBytes = std::numeric_limits<std::int32_t>::max();

std::int64_t bytesOf(QStringView s)
{
    // Two bytes per UTF-16 unit, computed in 64 bits so a long text cannot wrap before the limit
    // check.
    return static_cast<std::int64_t>(s.size()) * 2;
}
} // namespace

void cStringBuilder::ChunkSize(int iChunkSize)
{
    if (iChunkSize < 1)
        throw RuntimeError::invalidCall();
    // Doubled in 64 bits: 1,500,000,000 characters make 3,000,000,000 bytes, over the limit, so
    // overflow is raised and the old step stays.
    const std::int64_t bytes = static_cast<std::int64_t>(iChunkSize) * 2;
    if (bytes > maxBytes)
        throw RuntimeError::overflow();
    ChunkBytes = static_cast<std::int32_t>(bytes);
}

char16_t* cStringBuilder::OffsetAddress(std::int32_t offsetBytes)
{
    // offsetBytes is always even, being a character count times two, so halving gives back the
    // character index.
    return reinterpret_cast<char16_t*>(BufferText.data()) + offsetBytes / 2;
}

void cStringBuilder::grow(std::int64_t bytes)
{
    if (bytes > maxBytes)
        throw RuntimeError::overflow();
    if (bytes <= CapacityBytes)
        return;
    // Rounds the shortfall up to whole chunks: with capacity 0, a chunk of 32768 bytes and a need
    // of 40000 bytes, chunks = (40000 + 32767) / 32768 = 2, so capacity becomes 65536 bytes (32768
    // characters).
    const std::int64_t chunks = (bytes - CapacityBytes + ChunkBytes - 1) / ChunkBytes;
    const std::int64_t capacity = CapacityBytes + chunks * ChunkBytes;
    // Rounding up can pass the limit even when the request did not, so the result is checked
    // again.
    if (capacity > maxBytes)
        throw RuntimeError::overflow();
    // The new room is filled with spaces and stays outside the text until UsedBytes covers it.
    BufferText.resize(static_cast<qsizetype>(capacity / 2), QChar(u' '));
    CapacityBytes = static_cast<std::int32_t>(capacity);
}

QString cStringBuilder::toString() const
{
    // An empty builder returns a null QString rather than a copy of an empty range.
    if (UsedBytes == 0)
        return {};
    return QString(BufferText.constData(), Length());
}

void cStringBuilder::TheString(QStringView sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    const QString copy = sThis.toString(); // sThis may point into the buffer
    // grow never shrinks, so a shorter replacement keeps the old capacity and only UsedBytes
    // drops.
    grow(bytesOf(copy));
    std::memcpy(OffsetAddress(0), copy.constData(), static_cast<size_t>(bytesOf(copy)));
    UsedBytes = static_cast<std::int32_t>(bytesOf(copy));
}

void cStringBuilder::Clear()
{
    // Frees the storage itself; the chunk size is kept.
    BufferText = QString();
    UsedBytes = 0;
    CapacityBytes = 0;
}

void cStringBuilder::AppendNL(QStringView sThis)
{
    Append(sThis);
    // The line end is CR LF.
    Append(u"\r\n");
}

void cStringBuilder::Append(QStringView sThis)
{
    if (sThis.isEmpty())
        return;
    Insert(Length(), sThis);
}

void cStringBuilder::Insert(int iIndex, QStringView sThis)
{
    // iIndex equal to Length is allowed and appends; the check comes before the empty test, so an
    // empty part at a bad index still raises.
    if (iIndex < 0 || static_cast<std::int64_t>(iIndex) * 2 > UsedBytes)
        throw RuntimeError::subscript();
    if (sThis.isEmpty())
        return;
    const char16_t* base = reinterpret_cast<const char16_t*>(BufferText.constData());
    const auto* src = reinterpret_cast<const char16_t*>(sThis.data());
    if (CapacityBytes > 0 && src >= base && src < base + Capacity()) {
        // A part of our own buffer: growing would move it.
        const QString copy = sThis.toString();
        // The copy lives outside the buffer, so this call takes the normal path and does not
        // recurse again.
        Insert(iIndex, copy);
        return;
    }
    const std::int64_t b = bytesOf(sThis);
    grow(UsedBytes + b);
    const std::int32_t at = iIndex * 2;
    // Shifts the tail right by the part's size to open a gap; memmove handles the overlap, and at
    // the end nothing moves.
    if (at < UsedBytes)
        std::memmove(OffsetAddress(static_cast<std::int32_t>(at + b)), OffsetAddress(at),
                     static_cast<size_t>(UsedBytes - at));
    std::memcpy(OffsetAddress(at), src, static_cast<size_t>(b));
    UsedBytes = static_cast<std::int32_t>(UsedBytes + b);
}

void cStringBuilder::Remove(int iIndex, int lLen)
{
    const std::int64_t from = static_cast<std::int64_t>(iIndex) * 2;
    const std::int64_t to = (static_cast<std::int64_t>(iIndex) + lLen) * 2;
    // With Length 10 (UsedBytes 20), Remove(8, 3) gives to = 22 and raises, while Remove(8, 2)
    // drops the last two characters.
    if (iIndex < 0 || lLen < 0 || from > UsedBytes || to > UsedBytes)
        throw RuntimeError::subscript();
    if (lLen == 0)
        return;
    std::memmove(OffsetAddress(static_cast<std::int32_t>(from)), OffsetAddress(static_cast<std::int32_t>(to)),
                 static_cast<size_t>(UsedBytes - to));
    UsedBytes = static_cast<std::int32_t>(UsedBytes - (to - from));
}

int cStringBuilder::Find(const QString& sToFind, int lStartIndex, int compare) const
{
    // An empty search text returns 0, the same answer as not found.
    if (sToFind.isEmpty())
        return 0;
    // Turns the 1-based start into a 0-based one; 0 and below search from the beginning.
    const qsizetype start = lStartIndex > 0 ? lStartIndex - 1 : 0;
    if (start >= Length())
        return 0;
    // An occurrence must end within the built text, so the spare room is never searched.
    const qsizetype at =
        view().indexOf(sToFind, start, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Back to 1-based: a match at index 0 returns 1.
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

void cStringBuilder::HeapMinimize()
{
    if (CapacityBytes - UsedBytes <= ChunkBytes)
        return;
    std::int32_t c = CapacityBytes;
    // Steps down whole chunks while more than one chunk is spare: used 10000, capacity 65536,
    // chunk 16384 bytes goes 65536, 49152, 32768, 16384 and stops there, 6384 bytes spare.
    while (c - UsedBytes > ChunkBytes)
        c -= ChunkBytes;
    // truncate and squeeze return the storage; what stays past UsedBytes is spare room.
    BufferText.truncate(c / 2);
    BufferText.squeeze();
    CapacityBytes = c;
}

} // namespace json
