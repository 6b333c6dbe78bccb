#include "platform/Headless.h"

#include <QByteArray>
#include <gtest/gtest.h>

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
