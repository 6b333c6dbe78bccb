/*
 * Converts between QString and Windows-1252 bytes, and reads, replaces or appends whole files in
 * that encoding. Bytes outside 0x80..0x9F and characters below 0x80 or in 0xA0..0xFF keep their
 * value in both directions; kHigh covers the 32 bytes in between, read by index when decoding and
 * searched when encoding. The file helpers only wrap the two conversions around QFile or
 * QSaveFile.
 */
#include "platform/TextCodec.h"

#include "platform/Paths.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace platform {

namespace {

// 0x80..0x9F; the five bytes Windows leaves unassigned map to the C1 control of the same value, as the
// platform's own conversion does, so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Any character outside the two direct ranges and absent from kHigh becomes '?', so a lossy
// conversion never fails.
char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QByteArray toWindows1252(const QString& text)
{
    // Every line of the logs is written through here: four ASCII characters are taken at a time.
    const char16_t* p = QStringView(text).utf16();
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* w = out.data();
    qsizetype i = 0;
    while (i < n) {
        // The eight bytes hold four UTF-16 units, and the mask keeps every bit from 0x80 up in
        // each unit. Zero therefore means all four are below 0x80 in either byte order, and they
        // are copied as they are: "ABCD" passes, while "ABéD" falls to the one-by-one path.
        if (n - i >= 4) {
            quint64 four;
            std::memcpy(&four, p + i, sizeof four);
            if (!(four & 0xFF80FF80FF80FF80ULL)) {
                w[0] = char(p[i]);
                w[1] = char(p[i + 1]);
                w[2] = char(p[i + 2]);
                w[3] = char(p[i + 3]);
                w += 4;
                i += 4;
                continue;
            }
        }
        const char16_t c = p[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            ++i; // one "?" for one character
        *w++ = encodeOne(c);
        ++i;
    }
    // A surrogate pair consumes two units but writes one byte, so the output can be shorter than
    // the text.
    out.truncate(w - out.constData());
    return out;
}

bool readWindows1252File(const QString& path, QString* text, QString* error)
{
    // `text` must point to a string; it is left as it was when the open fails.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *text = fromWindows1252(f.readAll());
    return true;
}

bool writeWindows1252File(const QString& path, const QString& text, QString* error)
{
    QSaveFile f(path);
    // Open, write and commit run in that order and stop at the first failure; without a commit
    // QSaveFile drops its temporary file, so the old file stays whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(toWindows1252(text)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool appendWindows1252File(const QString& path, const QString& text, QString* error)
{
    QFile f(path);
    QString problem;
    if (!openOwnerOnlyForAppend(f, &problem)) {
        if (error)
            *error = problem;
        return false;
    }
    if (f.write(toWindows1252(text)) < 0) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace platform
