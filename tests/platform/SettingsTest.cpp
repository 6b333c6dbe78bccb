#include "platform/Settings.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::Settings;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedData_ = qgetenv("ACTUALIZADOR_DATA_DIR");
        qunsetenv("ACTUALIZADOR_DATA_DIR");
    }
    void TearDown() override
    {
        if (savedData_.isEmpty())
            qunsetenv("ACTUALIZADOR_DATA_DIR");
        else
            qputenv("ACTUALIZADOR_DATA_DIR", savedData_);
    }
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
    EXPECT_EQ(s.integer("database", "timeout", 700), 30);
    EXPECT_EQ(s.integer("database", "missing", 700), 700);
    EXPECT_EQ(s.integer("database", "malo", 700), 700);
    EXPECT_DOUBLE_EQ(s.number("Database", "Ratio", 0), 1.5);
    EXPECT_TRUE(s.flag("Database", "Activo", false));
    EXPECT_TRUE(s.flag("Database", "Malo", true));
    EXPECT_EQ(s.text("Other", "Key", "spec value"), "spec value");
}

TEST_F(SettingsTest, OverridesWinOverTheFile)
{
    Settings s = withFile("[A]\r\nK=file\r\n");
    s.set("a", "k", "override");
    EXPECT_EQ(s.text("A", "K", "def"), "override");
}

TEST_F(SettingsTest, DataFolderFromEnvironmentThenFileThenProgramFolder)
{
    const QString program = dir_.path() + "/";
    EXPECT_EQ(Settings(dir_.file("none.ini"), dir_.path()).dataFolder(), program);
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=datos\r\n").dataFolder(), program + "datos/");
    EXPECT_EQ(withFile("[database]\r\ndatafolder=/srv/db\r\n").dataFolder(), "/srv/db/");
    qputenv("ACTUALIZADOR_DATA_DIR", "/var/run-data");
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=/srv/db\r\n").dataFolder(), "/var/run-data/");
}

TEST_F(SettingsTest, KeyFileBesideTheDataByDefault)
{
    EXPECT_EQ(withFile("[Database]\r\nDataFolder=/srv/db\r\n").keyFile(), "/srv/db/.actualizador.key");
    EXPECT_EQ(withFile("[Security]\r\nKeyFile=/etc/act/key\r\n").keyFile(), "/etc/act/key");
}

TEST_F(SettingsTest, ConfigFileFromTheEnvironment)
{
    qputenv("ACTUALIZADOR_CONFIG", QFile::encodeName(dir_.file("elsewhere.ini")));
    EXPECT_EQ(Settings::fromEnvironment().filePath(), dir_.file("elsewhere.ini"));
    qunsetenv("ACTUALIZADOR_CONFIG");
    EXPECT_TRUE(Settings::fromEnvironment().filePath().endsWith("/actualizador.ini"));
}
