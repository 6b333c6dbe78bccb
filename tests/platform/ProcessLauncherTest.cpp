/*
 * Exercises the process launcher, the system identity and the bundle of fake services that other
 * tests use. A launch request holds a program, its arguments, a working folder and two flags, the
 * fourth choosing whether to wait. The result tells whether the program started, and gives its
 * exit code and an error text.
 */
#include "platform/ProcessLauncher.h"
#include "platform/Identity.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

TEST(ProcessLauncher, WaitsAndReturnsTheExitCode)
{
    QtProcessLauncher launcher;
    // The fourth field is true, so start waits and the exit code of "exit 7" is already known when
    // it returns.
    const LaunchResult r = launcher.start({"/bin/sh", {"-c", "exit 7"}, {}, true, false});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 7);
}

TEST(ProcessLauncher, ArgumentsReachTheProgramAsTheyAre)
{
    testsupport::TempDir dir;
    QtProcessLauncher launcher;
    // Holds a blank, a semicolon, a command substitution and quotes. It comes back byte for byte
    // only if it reaches the program as one argument that no shell along the way has read.
    const QString tricky = "a b;c $(rm -rf x) \"q\"";
    const LaunchResult r = launcher.start(
        {"/bin/sh", {"-c", "printf %s \"$1\" > out.txt", "sh", tricky}, dir.path(), true, false});
    ASSERT_TRUE(r.started);
    QFile f(dir.file("out.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), tricky);
}

TEST(ProcessLauncher, MissingProgramIsNotStarted)
{
    QtProcessLauncher launcher;
    // A missing program must be reported as not started, with an error text, whether or not the
    // call waits.
    for (bool wait : {true, false}) {
        const LaunchResult r = launcher.start({"/no/such/program", {}, {}, wait, false});
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(Identity, TemporaryFolderFromTempThenTmp)
{
    testsupport::TempDir dir;
    // Saves both variables so the process environment can be put back at the end of the test.
    const QByteArray savedTemp = qgetenv("TEMP"), savedTmp = qgetenv("TMP");
    // The trailing slash is expected to be dropped from the result, and the folder is expected to
    // be created.
    qputenv("TEMP", QFile::encodeName(dir.file("t1/")));
    EXPECT_EQ(Identity::fromSystem().tempFolder(), dir.file("t1"));
    EXPECT_TRUE(QDir(dir.file("t1")).exists());
    qunsetenv("TEMP");
    qputenv("TMP", QFile::encodeName(dir.file("t2")));
    EXPECT_EQ(Identity::fromSystem().tempFolder(), dir.file("t2"));
    qunsetenv("TMP");
    // With neither variable set, some existing folder is still returned.
    EXPECT_TRUE(QDir(Identity::fromSystem().tempFolder()).exists());
    EXPECT_FALSE(Identity::fromSystem().computerName().isEmpty());
    qputenv("TEMP", savedTemp);
    qputenv("TMP", savedTmp);
    // qputenv with an empty value leaves the variable set but empty, so a variable that was absent
    // or empty is unset again.
    if (savedTemp.isEmpty())
        qunsetenv("TEMP");
    if (savedTmp.isEmpty())
        qunsetenv("TMP");
}

TEST(TestServices, BundleHoldsTheFakes)
{
    testsupport::TestServices t;
    Services& s = t.services();
    // The calls go through the Services references, and the checks below read the bundle's own
    // fakes, so each reference must reach that same fake.
    s.exit.end(3);
    s.sleeper.sleep(500);
    s.pump.processEvents();
    EXPECT_TRUE(s.launcher.start({"x", {}, {}, true, false}).started);
    EXPECT_TRUE(t.exit.ended);
    EXPECT_EQ(t.exit.code, 3);
    EXPECT_EQ(t.sleeper.calls, QList<int>({500}));
    EXPECT_EQ(t.pump.calls, 1);
    EXPECT_EQ(t.launcher.started.size(), 1);
    EXPECT_EQ(s.codec.decode(s.codec.encode("x")), "x");
    // The section and key are written in upper case with CRLF line ends, yet the lookup uses lower
    // case and is expected to find "c".
    t.setSettingsFile("[A]\r\nB=c\r\n");
    EXPECT_EQ(s.settings.text("a", "b", ""), "c");
}
