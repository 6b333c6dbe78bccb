/*
 * Starts a program either detached, returning at once, or waited for, sharing this process's
 * output and keeping the event loop running until it ends. openDocument hands a path or address to
 * the program the desktop associates with it.
 */
#include "platform/ProcessLauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace platform {

LaunchResult QtProcessLauncher::start(const LaunchRequest& r)
{
    LaunchResult result;
    if (!r.wait) {
        // Not waited for: exitCode stays 0, since the program's end is never seen.
        result.started = QProcess::startDetached(r.program, r.arguments, r.workingFolder);
        if (!result.started)
            result.error = QStringLiteral("cannot start ") + r.program;
        return result;
    }
    QProcess p;
    p.setProgram(r.program);
    p.setArguments(r.arguments);
    if (!r.workingFolder.isEmpty())
        p.setWorkingDirectory(r.workingFolder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    // A timeout of -1 waits with no limit for the start to succeed or fail.
    if (!p.waitForStarted(-1)) {
        result.error = p.errorString();
        return result;
    }
    result.started = true;
    // Windows keep repainting while the program runs.
    while (!p.waitForFinished(100))
        QCoreApplication::processEvents();
    // A crash reports exit code -1 with Qt's reason.
    if (p.exitStatus() == QProcess::CrashExit) {
        result.exitCode = -1;
        result.error = p.errorString();
    } else {
        result.exitCode = p.exitCode();
    }
    return result;
}

bool QtProcessLauncher::openDocument(const QString& fileOrUrl)
{
    // A relative name is resolved against the current folder, and input that could be either a
    // file or an address is taken as a file.
    return QDesktopServices::openUrl(
        QUrl::fromUserInput(fileOrUrl, QDir::currentPath(), QUrl::AssumeLocalFile));
}

} // namespace platform
