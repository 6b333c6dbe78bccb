/*
 * Tests for Settings, which reads an INI file into typed lookups that fall back on the caller's
 * default. The tests cover in-memory overrides, how the data folder and key file are resolved, the
 * config path taken from the environment, reparsing only on change, and one warning for a file
 * that is present but bad. The fixture clears ACTUALIZADOR_DATA_DIR for each test and restores it
 * afterwards. withFile writes bytes into actualizador.ini in a temporary folder and builds a
 * Settings over that file, with the folder as the program folder.
 */
#include "platform/Settings.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run's own value is saved before clearing so TearDown can put it back. Clearing is
        // needed because the environment value beats the file's DataFolder.
        savedData_ = qgetenv("ACTUALIZADOR_DATA_DIR");
        qunsetenv("ACTUALIZADOR_DATA_DIR");
    }
    void TearDown() override
    {
        // An empty saved value is restored as unset, not as an empty variable.
        if (savedData_.isEmpty())
            qunsetenv("ACTUALIZADOR_DATA_DIR");
        else
            qputenv("ACTUALIZADOR_DATA_DIR", savedData_);
    }
    // Every call rewrites the same actualizador.ini, so later Settings in one test see the newer
    // bytes. The second argument is the program folder that dataFolder falls back on.
    Settings withFile(const QByteArray& bytes)
    {
        QFile f(dir_.file("actualizador.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        return Settings(dir_.file("actualizador.ini"), dir_.path());
    }
    testsupport::TempDir dir_;
    QByteArray savedData_;
};

} // namespace

TEST_F(SettingsTest, TypedValuesWithTheCallersDefault)
{
    const Settings s = withFile("[Database]\r\nTimeout=30\r\nRatio=1.5\r\nActivo=si\r\nMalo=x\r\n");
    // Sections and keys match without regard to case, so "database"/"timeout" finds [Database]
    // Timeout.
    EXPECT_EQ(s.integer("database", "timeout", 700), 30);
    EXPECT_EQ(s.integer("database", "missing", 700), 700);
    // "x" is no integer, so the caller's 700 comes back rather than 0.
    EXPECT_EQ(s.integer("database", "malo", 700), 700);
    EXPECT_DOUBLE_EQ(s.number("Database", "Ratio", 0), 1.5);
    EXPECT_TRUE(s.flag("Database", "Activo", false));
    // "x" is no flag word, so the default true is kept, while "si" above reads as true.
    EXPECT_TRUE(s.flag("Database", "Malo", true));
    EXPECT_EQ(s.text("Other", "Key", "given value"), "given value");
}

TEST_F(SettingsTest, OverridesWinOverTheFile)
{
    Settings s = withFile("[A]\r\nK=file\r\n");
    // The override's lower-case section and key still shadow the file's [A] K.
    s.set("a", "k", "override");
    EXPECT_EQ(s.text("A", "K", "def"), "override");
}

TEST_F(SettingsTest, DataFolderFromEnvironmentThenFileThenProgramFolder)
{
    const QString program = dir_.path() + "/";
    // A missing file gives the program folder with a trailing slash. A relative DataFolder such as
    // "datos" is joined to it as program + "datos/", and an absolute one stands alone with a slash
    // added.
    EXPECT_EQ(Settings(dir_.file("none.ini"), dir_.path()).dataFolder(), program);
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=datos\r\n").dataFolder(), program + "datos/");
    EXPECT_EQ(withFile("[database]\r\ndatafolder=/srv/db\r\n").dataFolder(), "/srv/db/");
    // Set after SetUp cleared it; TearDown undoes it.
    qputenv("ACTUALIZADOR_DATA_DIR", "/var/run-data");
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=/srv/db\r\n").dataFolder(), "/var/run-data/");
}

TEST_F(SettingsTest, KeyFileBesideTheDataByDefault)
{
    // With no [Security] KeyFile, the key sits in the resolved data folder as ".actualizador.key".
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=/srv/db\r\n").keyFile(), "/srv/db/.actualizador.key");
    EXPECT_EQ(withFile("[Security]\r\nKeyFile=/etc/act/key\r\n").keyFile(), "/etc/act/key");
}

TEST_F(SettingsTest, ConfigFileFromTheEnvironment)
{
    qputenv("ACTUALIZADOR_CONFIG", QFile::encodeName(dir_.file("elsewhere.ini")));
    EXPECT_EQ(Settings::fromEnvironment().filePath(), dir_.file("elsewhere.ini"));
    qunsetenv("ACTUALIZADOR_CONFIG");
    // With the variable unset, only the default file name is checked, not its folder.
    EXPECT_TRUE(Settings::fromEnvironment().filePath().endsWith("/actualizador.ini"));
}

TEST_F(SettingsTest, TheFileIsParsedOnceAndAgainOnlyWhenItChanges)
{
    Settings s = withFile("[A]\r\nK=uno\r\n");
    EXPECT_EQ(s.text("A", "K", "def"), "uno");
    QFile f(dir_.file("actualizador.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time is read before writing so it can be put back afterwards.
    const QDateTime stamp = f.fileTime(QFileDevice::FileModificationTime);
    // Same size and time: taken for the file already parsed.
    f.write("[A]\r\nK=dos\r\n");
    f.flush();
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(s.text("A", "K", "def"), "uno");
    // A real change is seen at the next lookup.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[A]\r\nK=tres\r\nL=4\r\n");
    f.close();
    EXPECT_EQ(s.text("A", "K", "def"), "tres");
    EXPECT_EQ(s.integer("a", "l", 0), 4);
}

TEST_F(SettingsTest, AFileThatCannotBeReadOrParsedGivesOneWarningNamingItAndTheDefaults)
{
    struct Case {
        const char* name;
        QByteArray bytes; // empty: the path is a folder
    } cases[] = {{"a folder", {}},
                 {"not text", QByteArray("[A]\0K=1\r\n", 9)},
                 {"no section", "K=1\r\nL=2\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file("actualizador.ini");
        if (c.bytes.isEmpty()) {
            // A folder at the file's path exists but cannot be read as a file.
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        Settings s(path, dir.path());
        QStringList warnings;
        s.setWarningSink([&](const QString& line) { warnings << line; });
        EXPECT_EQ(s.text("A", "K", "def"), "def");
        EXPECT_EQ(s.integer("A", "K", 7), 7);
        // Two lookups produce a single warning, and it must name the path.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().contains(path)) << warnings.first().toStdString();
    }
    // A missing file is the normal case: no warning.
    Settings missing(dir_.file("none.ini"), dir_.path());
    QStringList warnings;
    missing.setWarningSink([&](const QString& line) { warnings << line; });
    EXPECT_EQ(missing.text("A", "K", "def"), "def");
    EXPECT_TRUE(warnings.isEmpty());
}
