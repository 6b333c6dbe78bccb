#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// Waiting between attempts (the reconnect loop).
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(int milliseconds) = 0;
};

// Lets pending window events run during long jobs.
class EventPump {
public:
    // How often keepResponsive() lets events run: often enough for a window to follow, rarely enough that
    // a loop of short statements does not spend its time repainting.
    static constexpr std::chrono::milliseconds kResponsiveInterval{50};

    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
    // processEvents() when it last ran this way at least kResponsiveInterval ago: for loops that call it
    // once per statement or line.
    void keepResponsive();

private:
    std::optional<std::chrono::steady_clock::time_point> lastPumped_;
};

// Ends the program. The real one does not return; a test's one records the code and returns, so a caller
// must return at once after calling end().
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    virtual void end(int exitCode) = 0;
    // Work that must happen however the program ends (closing the database connections); the last added
    // runs first. The real end() runs it; the program's normal return runs it through closeAll().
    void atEnd(std::function<void()> closer) { closers_.push_back(std::move(closer)); }
    void closeAll();

private:
    std::vector<std::function<void()>> closers_;
};

class ThreadSleeper : public Sleeper {
public:
    void sleep(int milliseconds) override;
};

class QtEventPump : public EventPump {
public:
    void processEvents() override;
};

// Runs the closers, flushes every output stream, then ends the process without running static destructors.
class ProcessExit : public ProgramExit {
public:
    [[noreturn]] void end(int exitCode) override;
};

} // namespace platform
