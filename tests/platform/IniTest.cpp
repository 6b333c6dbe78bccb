#include "platform/Ini.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::IniDocument;
using platform::IniFile;

namespace {

const QByteArray kSample = "; family settings\r\n"
                           "[KestGestion]\r\n"
                           "PathSistema=C:\\Kest\\\r\n"
                           "  Fuente = Segoe UI  \r\n"
                           "Lista=a,b;c\r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Single='x'\r\n"
                           "Half=\"open\r\n"
                           "Dup=first\r\n"
                           "Dup=second\r\n"
                           "\r\n"
                           "[PC01|OPERADOR]\r\n"
                           "Tema=3\r\n";

} // namespace

TEST(IniDocument, ReadsFollowWindowsProfileRules)
{
    const IniDocument doc(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"KestGestion", "PathSistema", "C:\\Kest\\"},
        {"kestgestion", "pathsistema", "C:\\Kest\\"}, // case of section and key ignored
        {" KESTGESTION ", "FUENTE", "Segoe UI"},      // blanks around trimmed
        {"KestGestion", "Lista", "a,b;c"},            // "," and ";" kept
        {"KestGestion", "Quoted", "  spaced  "},      // one pair of quotes removed
        {"KestGestion", "Single", "x"},
        {"KestGestion", "Half", "\"open"}, // an unmatched quote stays
        {"KestGestion", "Dup", "first"},   // the first key counts
        {"pc01|operador", "tema", "3"},
        {"KestGestion", "Tema", "<default>"}, // key of another section
        {"Missing", "PathSistema", "<default>"},
        {"KestGestion", "; family settings", "<default>"}, // comments are not keys
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            doc.read(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
            QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

TEST(IniDocument, ListsSectionsAndKeys)
{
    const IniDocument doc(kSample);
    EXPECT_EQ(doc.sections(), QStringList({"KestGestion", "PC01|OPERADOR"}));
    EXPECT_EQ(doc.keys("pc01|operador"), QStringList({"Tema"}));
}

TEST(IniDocument, ChangingAValueKeepsEveryOtherByte)
{
    IniDocument doc(kSample);
    doc.write("kestgestion", "fuente", "Arial");
    QByteArray expected = kSample;
    expected.replace("  Fuente = Segoe UI  \r\n", "  Fuente =Arial\r\n");
    EXPECT_EQ(doc.bytes(), expected);
    EXPECT_EQ(doc.read("KestGestion", "Fuente"), "Arial");
}

TEST(IniDocument, NewKeyGoesAtTheEndOfItsSection)
{
    IniDocument doc(kSample);
    doc.write("KESTGESTION", "Nueva", "1");
    QByteArray expected = kSample;
    expected.replace("Dup=second\r\n", "Dup=second\r\nNueva=1\r\n");
    EXPECT_EQ(doc.bytes(), expected);
}

TEST(IniDocument, NewSectionIsAppendedWithCrLf)
{
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"", "[S]\r\nK=v\r\n"},
        {"[A]\r\nX=1\r\n", "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
        {"[A]\nX=1", "[A]\nX=1\r\n[S]\r\nK=v\r\n"},       // a last line without line end
        {"[A]\r\nX=1\r", "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"}, // a file cut after a CR
    };
    for (const Case& c : cases) {
        IniDocument doc(c.before);
        doc.write("S", "K", "v");
        EXPECT_EQ(doc.bytes(), c.after) << c.before.toStdString();
    }
}

TEST(IniDocument, NewKeyAfterALastLineWithoutLineEnd)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"no_line_end", "[A]\nX=1", "[A]\nX=1\r\nY=2\r\n"},
        {"cut_after_cr", "[A]\r\nX=1\r", "[A]\r\nX=1\r\nY=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument doc(c.before);
        doc.write("a", "Y", "2");
        EXPECT_EQ(doc.bytes(), c.after);
        EXPECT_EQ(doc.read("A", "X", "-"), "1");
        EXPECT_EQ(doc.read("A", "Y", "-"), "2");
    }
}

TEST(IniDocument, RemoveKeyTakesOnlyItsLine)
{
    IniDocument doc(kSample);
    EXPECT_TRUE(doc.removeKey("kestgestion", "lista"));
    QByteArray expected = kSample;
    expected.replace("Lista=a,b;c\r\n", "");
    EXPECT_EQ(doc.bytes(), expected);
    EXPECT_FALSE(doc.removeKey("kestgestion", "lista"));
}

TEST(IniFile, WindowsTextOnDiskAndInPlaceWrite)
{
    testsupport::TempDir dir;
    const QString path = dir.file("qelvix.ini");
    QByteArray original = "[Empresa]\r\nNombre=Compa\xf1"
                          "\xed"
                          "a \x80\r\n[Otra]\r\nClave=1\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    IniFile ini(path);
    EXPECT_EQ(ini.read("EMPRESA", "nombre"), QString::fromUtf8("Compañía €"));

    ASSERT_TRUE(ini.write("otra", "clave", QString::fromUtf8("año")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Empresa]\r\nNombre=Compa\xf1"
                                      "\xed"
                                      "a \x80\r\n[Otra]\r\nClave=a\xf1"
                                      "o\r\n"));
}

TEST(IniFile, MissingFileGivesDefaultsAndIsCreatedOnWrite)
{
    testsupport::TempDir dir;
    IniFile ini(dir.file("nuevo.ini"));
    EXPECT_EQ(ini.read("S", "K", "def"), "def");
    ASSERT_TRUE(ini.write("S", "K", "v"));
    EXPECT_EQ(ini.read("s", "k", "def"), "v");
}

// The program writes its folder into the family file at every start: a write that changes nothing must not
// replace the file (a replaced file has a new inode and changes its folder's time).
TEST(IniFile, WriteOfTheValueAlreadyThereLeavesTheFileAlone)
{
    testsupport::TempDir dir;
    const QString path = dir.file("familia.ini");
    IniFile ini(path);
    ASSERT_TRUE(ini.write("KestGestion", "PathSistema", "/opt/prog/"));
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    ASSERT_TRUE(ini.write("kestgestion", "pathsistema", "/opt/prog/"));
    EXPECT_EQ(inode(), first);
    ASSERT_TRUE(ini.write("KestGestion", "PathSistema", "/opt/otro/"));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(ini.read("KestGestion", "PathSistema"), "/opt/otro/");
}

TEST(IniFile, WriteIntoAFolderThatDoesNotExistFails)
{
    testsupport::TempDir dir;
    IniFile ini(dir.file("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.write("S", "K", "v"));
    EXPECT_FALSE(ini.errorString().isEmpty());
}

TEST(IniDocument, LineBreaksInAValueCannotAddKeys)
{
    IniDocument doc("[A]\r\nK=1\r\n");
    doc.write("A", "K", "x\r\n[B]\r\nL=2");
    EXPECT_EQ(doc.read("A", "K"), "x  [B]  L=2");
    EXPECT_TRUE(doc.sections() == QStringList({"A"}));
}

TEST(IniFile, AFileItCreatesIsTheOwnersOnlyAndOneThatExistsKeepsItsMode)
{
    QTemporaryDir dir;
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    const mode_t before = ::umask(0);
    const QString fresh = dir.filePath(QStringLiteral("nuevo.ini"));
    EXPECT_TRUE(platform::IniFile(fresh).write(QStringLiteral("DATOS"), QStringLiteral("Clave"),
                                               QStringLiteral("x")));
    const QString old = dir.filePath(QStringLiteral("viejo.ini"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
    EXPECT_TRUE(
        platform::IniFile(old).write(QStringLiteral("DATOS"), QStringLiteral("Clave"), QStringLiteral("x")));
    ::umask(before);
    EXPECT_EQ(modeOf(fresh), mode_t(0600));
    EXPECT_EQ(modeOf(old), mode_t(0644));
}
