#include "StartupFixture.h"

#include "mainwindow/ModPyAfipWsUpdate.h"
#include "runtime/ConfigStore.h"

#include <QFile>

using namespace ModPyAfipWsUpdate;

TEST(ComponentsBuild, ReadsTheNumberAfterTheMarker)
{
    struct Case {
        const char* version;
        int build;
    };
    const Case cases[] = {{"3.1.0-bq6", 6}, {"3.1.0-BQ5", 5}, {"3.1.0", 0},   {"3.1.0-bq", 0},
                          {"1-bq 7x", 7},   {"1-bq2.5", 2},   {"1-bq3.5", 4}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(buildFromVersion(QString::fromLatin1(c.version)), c.build) << c.version;
}

class ComponentsTest : public StartupTest {
protected:
    void SetUp() override
    {
        mainwindow::StartupSequence seq(session, globals, update, sink());
        ASSERT_TRUE(seq.conectar(kEmbedded));
    }
    void installer()
    {
        QFile f(ts.dir().file(kInstaller));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    void configure(const char* wsfe, const char* version)
    {
        ModGlobal::GrabaCfg(session, QStringLiteral("WSFE_URL"), QString::fromLatin1(wsfe));
        ts.settings.set(QStringLiteral("ElectronicInvoicing"), QStringLiteral("DisplayVersion"),
                        QString::fromLatin1(version));
    }
};

TEST_F(ComponentsTest, NothingIsAskedWhenInvoicingIsOffTheBuildIsCurrentOrTheInstallerIsMissing)
{
    configure(" ", "1.0-bq1");
    installer();
    VerificarComponentesFE(session);
    configure("https://ws", "1.0-bq6");
    VerificarComponentesFE(session);
    QFile::remove(ts.dir().file(kInstaller));
    configure("https://ws", "1.0-bq5");
    VerificarComponentesFE(session);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST_F(ComponentsTest, AnswerNoRunsNothing)
{
    configure("https://ws", "");
    installer();
    ts.op.expectMessage(QStringLiteral("Desea instalarlos ahora?"), platform::No);
    VerificarComponentesFE(session);
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST_F(ComponentsTest, AWindowsInstallerIsReportedAsNotApplicable)
{
    configure("https://ws", "1.0-bq5");
    installer();
    ts.op.expectMessage(QStringLiteral("Desea instalarlos ahora?"), platform::Yes);
    ts.op.expectMessage(QStringLiteral("no corresponde a este sistema"), platform::OK);
    VerificarComponentesFE(session);
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST_F(ComponentsTest, AnInstallerThatLeavesTheBuildOldIsReportedWithItsExitCode)
{
    configure("https://ws", "1.0-bq5");
    ts.settings.set(QStringLiteral("ElectronicInvoicing"), QStringLiteral("Installer"),
                    QStringLiteral("instalar.sh"));
    QFile f(ts.dir().file(QStringLiteral("instalar.sh")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ts.launcher.results.push_back({true, 3, {}});
    ts.op.expectMessage(QStringLiteral("Desea instalarlos ahora?"), platform::Yes);
    ts.op.expectMessage(QStringLiteral("no se completo (codigo 3)"), platform::OK);
    VerificarComponentesFE(session);
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_EQ(ts.launcher.started.first().arguments,
              (QStringList{QStringLiteral("/SILENT"), QStringLiteral("/NORESTART")}));
    EXPECT_TRUE(ts.launcher.started.first().wait);
}
