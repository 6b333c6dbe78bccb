// The watch on a SQLite connection's statements: a query's time-out, a cancel asked for, the ticks that keep
// the window alive, and the waits on a locked database with word of a long one.

#include "dbaccess/ado/Engine.h"

#include <chrono>

#include <sqlite3.h>

namespace ado::detail {

void SqliteDeadline::attach(sqlite3* handle)
{
    detach();
    handle_ = handle;
    busyLimit_ = kOpeningWait;
    if (handle_) {
        sqlite3_progress_handler(handle_, 1000, &SqliteDeadline::progress, this);
        sqlite3_busy_handler(handle_, &SqliteDeadline::busy, this);
    }
}

void SqliteDeadline::detach()
{
    if (handle_) {
        sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
        sqlite3_busy_handler(handle_, nullptr, nullptr);
    }
    handle_ = nullptr;
}

void SqliteDeadline::arm(int timeoutSeconds)
{
    timedOut_ = false;
    cancelled_ = false;
    cancelRequested_ = false;
    armed_ = timeoutSeconds > 0;
    if (armed_)
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Set again each time: the ODBC driver may put its own back.
    if (handle_)
        sqlite3_busy_handler(handle_, &SqliteDeadline::busy, this);
    // No time-out waits as long as it takes.
    busyLimit_ = timeoutSeconds > 0 ? std::chrono::milliseconds(std::chrono::seconds(timeoutSeconds))
                                    : std::chrono::milliseconds::max();
}

int SqliteDeadline::busy(void* self, int count)
{
    // SQLite's own busy timeout, with word of a long wait: the same pauses, growing up to 100 ms.
    static constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* d = static_cast<SqliteDeadline*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        d->waitBegan_ = now;
        d->waitNoticed_ = false;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - d->waitBegan_);
    if (waited >= d->busyLimit_ || d->tickAndStop())
        return 0;
    if (d->notice_.notice && !d->waitNoticed_ && waited >= d->notice_.after) {
        d->waitNoticed_ = true;
        d->notice_.notice(int(waited.count() / 1000));
    }
    const int pause = kPauses[qMin<size_t>(size_t(count), std::size(kPauses) - 1)];
    sqlite3_sleep(pause);
    return 1;
}

bool SqliteDeadline::tickAndStop()
{
    if (tick_ && !ticking_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTick_ >= kTickInterval) {
            lastTick_ = now;
            // The tick may let the window's events run: none of them may come back here.
            ticking_ = true;
            tick_();
            ticking_ = false;
        }
    }
    if (cancelRequested_)
        cancelled_ = true;
    return cancelled_;
}

int SqliteDeadline::progress(void* self)
{
    auto* d = static_cast<SqliteDeadline*>(self);
    if (d->tickAndStop())
        return 1;
    if (d->armed_ && std::chrono::steady_clock::now() > d->deadline_) {
        d->timedOut_ = true;
        return 1;
    }
    return 0;
}

} // namespace ado::detail
