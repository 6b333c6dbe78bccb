/*
 * Tests the Windows-1252 conversions between QString and bytes. They cover a round trip of every
 * byte value, typical Spanish text, characters the code page lacks becoming '?', non-ASCII
 * characters at each position in ASCII text, and the file helpers that write, append and read with
 * an error message.
 */
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 values must come back, so decoding must give each byte a character that encodes back
    // to that same byte.
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
}

TEST(Windows1252, MapsTheCharactersOfSpanishText)
{
    const QString text = QString::fromUtf8("Ñandú € “cita” — ¿qué?");
    const QByteArray bytes = toWindows1252(text);
    // Each accented letter, quote, dash and euro sign becomes exactly one byte.
    EXPECT_EQ(bytes, QByteArray("\xd1"
                                "and\xfa \x80 \x93"
                                "cita\x94 \x97 \xbfqu\xe9?"));
    EXPECT_EQ(fromWindows1252(bytes), text);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The CJK character is one UTF-16 unit and the emoji is a surrogate pair; each becomes a
    // single '?', never two.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a\u4e2db\U0001F600c")), QByteArray("a?b?c"));
}

// Characters outside ASCII at every place of a run of ASCII, a pair of surrogates across each of them.
TEST(Windows1252, AnyCharacterAmongAsciiTextIsWrittenInItsPlace)
{
    const QString ascii = QStringLiteral("No se encontro el script");
    for (const QString& odd : {QString::fromUtf8("ó"), QString::fromUtf8("€"),
                               QString::fromUtf8("😀"), QString::fromUtf8("中")}) {
        // A surrogate pair (size 2) or 中 expects "?", and € and ó each expect their single
        // code-page byte.
        const QByteArray expected = odd.size() == 2 || odd == QString::fromUtf8("中") ? QByteArray("?")
                                    : odd == QString::fromUtf8("€")               ? QByteArray("\x80")
                                                                                       : QByteArray("\xf3");
        // at runs to ascii.size() inclusive, so the odd character is tried first, at every inner
        // position, and last.
        for (qsizetype at = 0; at <= ascii.size(); ++at) {
            const QString text = ascii.left(at) + odd + ascii.mid(at);
            EXPECT_EQ(toWindows1252(text), ascii.left(at).toLatin1() + expected + ascii.mid(at).toLatin1())
                << at;
        }
    }
}

TEST(Windows1252, FilesAreWrittenAndReadBack)
{
    testsupport::TempDir dir;
    const QString path = dir.file("BASES.TXT");
    const QString text = QString::fromUtf8("Compañía,DB,sa,x,srv\r\n");
    ASSERT_TRUE(writeWindows1252File(path, text));
    ASSERT_TRUE(appendWindows1252File(path, QStringLiteral("otra\r\n")));
    QString back;
    ASSERT_TRUE(readWindows1252File(path, &back));
    EXPECT_EQ(back, text + QStringLiteral("otra\r\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The 22 characters plus the 6 of "otra\r\n" take one byte each, with nothing added before
    // them.
    EXPECT_EQ(f.size(), text.size() + 6);

    QString error;
    // A missing file gives false and fills in the error text.
    EXPECT_FALSE(readWindows1252File(dir.file("missing"), &back, &error));
    EXPECT_FALSE(error.isEmpty());
}
