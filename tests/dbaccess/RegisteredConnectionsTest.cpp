/*
 * Tests the registered-connections text file. It checks parsing of one comma-separated line into
 * five fields, reading a whole file line by line, and RegistraBase, which appends a line whose
 * password has been passed through PasswordCodec. Each test works in its own TempDir, with the
 * file path given by registeredConnectionsFile for that directory.
 */
#include "dbaccess/RegisteredConnections.h"

#include "platform/PasswordCodec.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT only returns from this helper, not from the calling test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(RegisteredConnections, ParsesLinesLeniently)
{
    struct Case {
        const char* line;
        QStringList fields;
    };
    // Fields are trimmed, missing fields are empty, and double quotes let a comma into a field.
    // Fields beyond the fifth are ignored. An empty line gives five empty fields. Backslashes and
    // colons are kept as written.
    const Case cases[] = {
        {"SRV / BASE,BASE,BASE,xx,SRV", {"SRV / BASE", "BASE", "BASE", "xx", "SRV"}},
        {"  A ,  B", {"A", "B", "", "", ""}},
        {"\"A,1\",B,C,D,E,F,G", {"A,1", "B", "C", "D", "E"}},
        {"", {"", "", "", "", ""}},
        {"N,D,U,P,host\\inst:1500", {"N", "D", "U", "P", "host\\inst:1500"}},
    };
    for (const auto& c : cases) {
        const RegisteredConnection r = parseRegisteredLine(QString::fromLatin1(c.line));
        EXPECT_EQ((QStringList{r.nombre, r.base, r.usuario, r.password, r.servidor}), c.fields) << c.line;
    }
}

TEST(RegisteredConnections, ReadsCrLfAndLoneCrLines)
{
    testsupport::TempDir dir;
    const QString path = registeredConnectionsFile(dir.path());
    // Both CRLF and a lone CR end a line. A final CRLF adds no empty record.
    writeAll(path, "A,1,,,S1\r\nB,2,,,S2\rC,3,,,S3\r\n");
    QList<RegisteredConnection> lines;
    ASSERT_TRUE(readRegisteredConnections(path, &lines).ok());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].nombre, QStringLiteral("B"));
    EXPECT_EQ(lines[2].servidor, QStringLiteral("S3"));

    QList<RegisteredConnection> none;
    // A missing file reads as success with an empty list.
    EXPECT_TRUE(readRegisteredConnections(dir.file(QStringLiteral("missing.txt")), &none).ok());
    EXPECT_TRUE(none.isEmpty());
}

TEST(RegistraBase, AppendsOneLineWithTheEncodedPassword)
{
    testsupport::TempDir dir;
    platform::PasswordCodec codec(dir.file(QStringLiteral(".key")));
    const QString path = registeredConnectionsFile(dir.path());
    // Name and server are trimmed. The password is written through the codec, so the plain text
    // never appears in the file. The line ends with CRLF, and decoding the stored field gives the
    // password back.
    ASSERT_TRUE(RegistraBase(dir.path(), QStringLiteral(" SRV / BASE "), QStringLiteral("BASE"),
                             QStringLiteral("BASE"), QStringLiteral("secreto"), QStringLiteral(" SRV "),
                             QString(), false, codec)
                    .ok());
    const QByteArray first = readAll(path);
    EXPECT_TRUE(first.startsWith("SRV / BASE,BASE,BASE,"));
    EXPECT_TRUE(first.endsWith(",SRV\r\n"));
    EXPECT_FALSE(first.contains("secreto"));
    QList<RegisteredConnection> lines;
    readRegisteredConnections(path, &lines);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(codec.decode(lines[0].password), QStringLiteral("secreto"));
}

TEST(RegistraBase, StartsANewLineAfterAnOpenLastLine)
{
    testsupport::TempDir dir;
    platform::PasswordCodec codec(dir.file(QStringLiteral(".key")));
    const QString path = registeredConnectionsFile(dir.path());
    // The old last line has no line end, so the new line is placed after a lone CR, and both
    // records are read back.
    writeAll(path, "OLD,1,,,S");
    ASSERT_TRUE(RegistraBase(dir.path(), QStringLiteral("N"), QStringLiteral("D"), QStringLiteral("U"),
                             QString(), QStringLiteral("S2"), QString(), false, codec)
                    .ok());
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith("OLD,1,,,S\rN,D,U,"));
    QList<RegisteredConnection> lines;
    readRegisteredConnections(path, &lines);
    EXPECT_EQ(lines.size(), 2);
}

TEST(RegistraBase, RefusesFieldsTheFileCannotHold)
{
    testsupport::TempDir dir;
    platform::PasswordCodec codec(dir.file(QStringLiteral(".key")));
    // A comma or any line break in a field is refused. The error text does not repeat the
    // password, and no file is created.
    for (const QString& bad : {QStringLiteral("a,b"), QStringLiteral("a\r\nb"), QStringLiteral("a\nb")}) {
        const ado::Status st =
            RegistraBase(dir.path(), bad, QStringLiteral("D"), QStringLiteral("U"), QStringLiteral("P"),
                         QStringLiteral("S"), QString(), false, codec);
        EXPECT_FALSE(st.ok());
        EXPECT_FALSE(st.description().contains(QLatin1String("P,")));
    }
    EXPECT_FALSE(QFile::exists(registeredConnectionsFile(dir.path())));
}

} // namespace
