/*
 * Tests the small runtime helpers: the host part of server strings, file existence and readability
 * checks, whole-file copying, opening commands, documents and URLs through the fixture's launcher,
 * and elapsed seconds across midnight. File tests use the fixture's temporary folder, and
 * pattern() gives repeatable content so copies can be compared byte for byte.
 */
#include "runtime/Helpers.h"
#include "RuntimeFixture.h"

#include <QDir>
#include <QFile>

using namespace ModGlobal;

namespace {
// Each byte depends on its position, so a shifted or truncated copy differs. For example, i=8
// gives 8*31+1=249.
QByteArray pattern(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        b[i] = char((i * 31 + i / 7) & 0xFF);
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(ObtieneIP, TakesTheHostPart)
{
    // Text up to the first "/" is dropped, then everything from the next ":". So "a/b/c:d" keeps
    // "b/c", and a backslash instance name is kept whole.
    const QList<std::pair<const char*, const char*>> table = {{"SRV01", "SRV01"},
                                                              {"10.0.0.5:1433", "10.0.0.5"},
                                                              {"tcp/10.0.0.5:1433", "10.0.0.5"},
                                                              {"SRV01\\SQLEXPRESS", "SRV01\\SQLEXPRESS"},
                                                              {"a/b/c:d", "b/c"},
                                                              {"", ""}};
    for (const auto& [in, out] : table)
        EXPECT_EQ(ObtieneIP(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST_F(RuntimeTest, FileTestsAcceptQuotedPathsOnlyInExisteArchivo)
{
    const QString path = ts.dir().file(QStringLiteral("a b.txt"));
    writeFile(path, "x");
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    EXPECT_TRUE(PuedeLeerArchivo(path));
    // Only ExisteArchivo strips surrounding quotes. An empty path and a folder are not files for
    // either check.
    EXPECT_TRUE(ExisteArchivo(quoted));
    EXPECT_FALSE(PuedeLeerArchivo(quoted));
    EXPECT_FALSE(ExisteArchivo(QString()));
    EXPECT_FALSE(PuedeLeerArchivo(QString()));
    EXPECT_FALSE(ExisteArchivo(ts.dir().path())); // a folder
    EXPECT_FALSE(ExisteArchivo(ts.dir().file(QStringLiteral("missing"))));
}

TEST_F(RuntimeTest, CopyWritesTheWholeFileAtAnySize)
{
    // The sizes run from zero to over three megabytes, and each must come out byte for byte.
    for (const qint64 size : {qint64(0), qint64(32768), qint64(40000), qint64(3) * 1024 * 1024 + 5}) {
        const QString src = ts.dir().file(QStringLiteral("src.bin"));
        const QString dst = ts.dir().file(QStringLiteral("dst.bin"));
        writeFile(src, pattern(size));
        writeFile(dst, pattern(size + 1000)); // a longer file ends with exactly the source's length
        EXPECT_TRUE(CopiarArchivo(src, dst)) << size;
        EXPECT_EQ(readFile(dst), pattern(size)) << size;
    }
}

TEST_F(RuntimeTest, CopyReportsFailureTruthfully)
{
    const QString dst = ts.dir().file(QStringLiteral("dst.bin"));
    // A missing source fails without creating the destination, and a destination in a folder that
    // does not exist also fails.
    EXPECT_FALSE(CopiarArchivo(ts.dir().file(QStringLiteral("missing")), dst));
    EXPECT_FALSE(QFile::exists(dst));

    const QString src = ts.dir().file(QStringLiteral("src.bin"));
    writeFile(src, "abc");
    EXPECT_FALSE(CopiarArchivo(src, ts.dir().file(QStringLiteral("no/such/folder/x.bin"))));
}

TEST_F(RuntimeTest, CommandsAndDocumentsOpenWithoutAShell)
{
    // Both calls reach the launcher's open call with the surrounding quotes removed, and neither
    // starts a process.
    EXPECT_TRUE(EjecutarComando(session, QStringLiteral("\"/tmp/Script 101010.TXT\"")));
    EXPECT_TRUE(AbrirConShell(session, QStringLiteral("/tmp/Control Empresas.txt"), true));
    EXPECT_EQ(ts.launcher.opened, QStringList({QStringLiteral("/tmp/Script 101010.TXT"),
                                               QStringLiteral("/tmp/Control Empresas.txt")}));
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST_F(RuntimeTest, AbrirURLReportsBlankAndFailedAddresses)
{
    // A blank URL prompts and opens nothing. A valid one is trimmed before opening. A failed open
    // prompts with the address and a code.
    ts.op.expectMessage(QStringLiteral("URL vacia"), platform::OK);
    AbrirURL(session, QStringLiteral("   "));
    EXPECT_TRUE(ts.launcher.opened.isEmpty());

    AbrirURL(session, QStringLiteral(" https://example.test/a "));
    EXPECT_EQ(ts.launcher.opened, QStringList{QStringLiteral("https://example.test/a")});

    ts.launcher.openResult = false;
    ts.op.expectMessage(QStringLiteral("No se pudo abrir la URL: https://x.test\r\nCodigo: "), platform::OK);
    AbrirURL(session, QStringLiteral("https://x.test"));
}

TEST(SegundosTranscurridos, SmallDifferencesAndMidnight)
{
    // A tiny difference counts as zero. An end earlier than the start is taken as past midnight,
    // so 86399.5 to 0.5 is 1 second.
    EXPECT_EQ(SegundosTranscurridos(100.0f, 100.005f), 0.0f);
    EXPECT_FLOAT_EQ(SegundosTranscurridos(86399.5f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(SegundosTranscurridos(10.0f, 12.5f), 2.5f);
}
