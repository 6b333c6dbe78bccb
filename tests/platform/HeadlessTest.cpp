#include "platform/Headless.h"

#include "support/TempDir.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Sets the display variables for one case and puts them back.
class DisplayEnv {
public:
    DisplayEnv(const char* qpa, const char* display, const char* wayland)
    {
        for (int i = 0; i < 3; ++i) {
            saved_[i] = qgetenv(names_[i]);
            had_[i] = qEnvironmentVariableIsSet(names_[i]);
        }
        set(0, qpa);
        set(1, display);
        set(2, wayland);
    }
    ~DisplayEnv()
    {
        for (int i = 0; i < 3; ++i)
            set(i, had_[i] ? saved_[i].constData() : nullptr);
    }

private:
    void set(int i, const char* value)
    {
        if (value)
            qputenv(names_[i], value);
        else
            qunsetenv(names_[i]);
    }
    const char* names_[3] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    QByteArray saved_[3];
    bool had_[3] = {};
};

} // namespace

TEST(Headless, DetectedFromThePlatformOrAMissingDisplay)
{
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool headless;
    };
    const Case cases[] = {
        {"offscreen", ":0", nullptr, true},
        {nullptr, nullptr, nullptr, true},
        {nullptr, ":0", nullptr, false},
        {"xcb", nullptr, "wayland-0", false},
        {"", "", "", true},
    };
    for (const Case& c : cases) {
        DisplayEnv env(c.qpa, c.display, c.wayland);
        EXPECT_EQ(platform::runsHeadless(), c.headless)
            << (c.qpa ? c.qpa : "-") << (c.display ? c.display : "-");
    }
}

// A run killed while it logs leaves in the file its standard output went to every line it finished, whole:
// none cut at a buffer's edge, none lost in a buffer.
TEST(LogLines, AKillMidLogLeavesEveryFinishedLineWhole)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("run.log"));
    QProcess child;
    child.setStandardOutputFile(path);
    child.start(QStringLiteral(ACT_LOG_LINE_WRITER), {});
    ASSERT_TRUE(child.waitForStarted());
    // killed once the file holds many stdio buffers' worth
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() < 256 * 1024 && waited.elapsed() < 120000)
        QThread::msleep(2);
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_GE(written.size(), 256 * 1024);
    const QByteArray filler(150, 'x');
    const auto line = [&filler](qsizetype i) { return "linea " + QByteArray::number(i) + " " + filler + " fin"; };
    QList<QByteArray> lines = written.split('\n');
    // The kernel copies a write into the file a page at a time and stops between pages for a kill, so the line
    // being written when it came may be cut: it was not finished. Whatever is after the last newline is its start.
    const QByteArray unfinished = lines.takeLast();
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], line(i)) << i;
    EXPECT_TRUE(line(lines.size()).startsWith(unfinished)) << unfinished.constData();
}

// A program ended through the exit seam runs its closers and leaves in its files and its standard output all
// it wrote, what was still in a stream's buffer too, and ends with the status it was given.
TEST(ProgramEnd, ClosersRunAndBufferedOutputIsWritten)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("salida.txt"));
    QProcess child;
    child.start(QStringLiteral(ACT_EXIT_WRITER), {path});
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3);
    EXPECT_EQ(child.readAllStandardOutput(), QByteArray("salida sin terminar"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (int i = 0; i < 100; ++i)
        expected += "linea " + QByteArray::number(i) + "\n";
    expected += "cerrada\n";
    EXPECT_EQ(file.readAll(), expected);
}

// Lines of ASCII and lines beyond it reach standard output as the local encoding writes them, each with its end.
TEST(LogLines, EachLineReachesStandardOutputInTheLocalEncoding)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(file.handle(), STDOUT_FILENO), 0);
    const QStringList lines = {QStringLiteral("Actualizando...13/02/2005"), QString(),
                               QString::fromUtf8("No se encontr\u00f3 el script X.sql"),
                               QString::fromUtf8("a\U0001F600b \u20ac"), QString(QChar(0xD800)) + QStringLiteral("x")};
    for (const QString& line : lines)
        platform::writeLogLine(line);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    file.close();
    QByteArray expected;
    for (const QString& line : lines)
        expected += line.toLocal8Bit() + '\n';
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
}
