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

void EventPump::keepResponsive()
{
    const auto now = std::chrono::steady_clock::now();
    if (lastPumped_ && now - *lastPumped_ < kResponsiveInterval)
        return;
    lastPumped_ = now;
    processEvents();
}

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents();
}

void ProgramExit::closeAll()
{
    // Taken out first: a closer that ends the program again must not run the list twice.
    std::vector<std::function<void()>> closers;
    closers.swap(closers_);
    for (auto it = closers.rbegin(); it != closers.rend(); ++it)
        (*it)();
}

void ProcessExit::end(int exitCode)
{
    closeAll();
    // Every stream, a statement trace's too: nothing is written after this.
    std::fflush(nullptr);
    // What is left once the closers ran holds nothing to write: static objects' destructors would only hand
    // memory back to a process that is ending.
    std::_Exit(exitCode);
}

} // namespace platform
