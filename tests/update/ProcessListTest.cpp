#include "ProgramRun.h"
#include "support/TempDir.h"

#include <QFile>

#include <csignal>

// What any local user reads of a running update: /proc/<pid>/cmdline.
TEST(ProcessList, ARunningProgramShowsNoPasswordInItsCommandLine)
{
    testsupport::TempDir data;
    QProcess p;
    programrun::start(p, data.path(),
                      {QStringLiteral("@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=Hunter2Secret;"
                                      "@ParametroAdicional=Automatica;")});
    // Its first line is printed after the arguments were rewritten; stopped, it cannot end meanwhile.
    QByteArray out;
    while (out.isEmpty() && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        out += p.readAll();
    }
    ASSERT_FALSE(out.isEmpty());
    ::kill(pid_t(p.processId()), SIGSTOP);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    const bool read = cmdline.open(QIODevice::ReadOnly);
    const QByteArray shown = read ? cmdline.readAll() : QByteArray();
    ::kill(pid_t(p.processId()), SIGCONT);
    ASSERT_TRUE(read);
    EXPECT_FALSE(shown.contains("Hunter2Secret")) << shown.constData();
    EXPECT_TRUE(shown.contains("@Password=*************;")) << shown.constData();

    ASSERT_TRUE(p.waitForFinished(300000));
    out += p.readAll();
    EXPECT_FALSE(out.contains("Hunter2Secret"));
    // The run went on with the real parameters.
    EXPECT_TRUE(out.contains("ACTUALIZACION FINALIZADA")) << out.right(2000).constData();
}
