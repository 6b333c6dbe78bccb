#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace json {

// Collects a text part by part: the text sits at the start of a buffer that grows in whole chunks,
// and each part is written in place. Counts are in 16-bit characters; the fields keep bytes.
class cStringBuilder {
public:
    cStringBuilder() = default;

    int Length() const { return UsedBytes / 2; }
    int Capacity() const { return CapacityBytes / 2; }
    int ChunkSize() const { return ChunkBytes / 2; }
    // Growth step in characters; below 1 raises "Invalid procedure call" and keeps the old step.
    void ChunkSize(int iChunkSize);

    QString toString() const;
    // The built text without a copy; valid until the next change.
    QStringView view() const { return QStringView(BufferText.constData(), Length()); }
    // Replaces the whole text; an empty text releases the buffer.
    void TheString(QStringView sThis);

    void Clear();
    void AppendNL(QStringView sThis);
    void Append(QStringView sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    // Inserts before the 0-based iIndex (0..Length); outside raises "Subscript out of range".
    void Insert(int iIndex, QStringView sThis);
    void InsertByVal(int iIndex, QString sThis) { Insert(iIndex, sThis); }
    // Removes lLen characters from the 0-based iIndex; outside the text raises "Subscript out of range".
    void Remove(int iIndex, int lLen);
    // 1-based position of sToFind at or after lStartIndex (1 when 0 or below), 0 when absent.
    // compare 1 ignores case; any other value compares exactly. An empty sToFind is never found.
    int Find(const QString& sToFind, int lStartIndex = 1, int compare = 0) const;
    // Gives back spare room beyond one chunk.
    void HeapMinimize();

private:
    void grow(std::int64_t bytes);
    char16_t* OffsetAddress(std::int32_t offsetBytes);

    QString BufferText;
    std::int32_t ChunkBytes = 16384;
    std::int32_t UsedBytes = 0;
    std::int32_t CapacityBytes = 0;
};

} // namespace json
