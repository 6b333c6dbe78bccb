#include "platform/Headless.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace platform {

bool runsHeadless()
{
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM").trimmed().toLower();
    if (qpa.startsWith("offscreen") || qpa.startsWith("minimal"))
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void writeLogLine(const QString& line)
{
    QByteArray bytes = line.toLocal8Bit();
    bytes.append('\n');
    std::fflush(stdout);
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere to write: the run goes on without its copy on standard output
        at += written;
        left -= written;
    }
}

} // namespace platform
