#include "platform/Seams.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace platform {

void ThreadSleeper::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents();
}

void ProcessExit::end(int exitCode)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exitCode);
}

} // namespace platform
