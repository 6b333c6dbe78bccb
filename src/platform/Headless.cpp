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

namespace {

// The line and its line end in the local 8-bit encoding; ASCII, what most lines are, is copied as it is.
QByteArray localLine(const QString& line)
{
    const char16_t* p = QStringView(line).utf16();
    const qsizetype n = line.size();
    QByteArray bytes(n + 1, Qt::Uninitialized);
    char* w = bytes.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return line.toLocal8Bit().append('\n');
        w[i] = char(p[i]);
    }
    w[n] = '\n';
    return bytes;
}

} // namespace

void writeLogLine(const QString& line)
{
    const QByteArray bytes = localLine(line);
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
