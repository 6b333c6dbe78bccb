#pragma once

namespace platform {

// The toolbar style (1 to 5) that goes with a stored theme number; unknown themes take the default 2.
constexpr int toolbarStyleOfTheme(int theme)
{
    switch (theme) {
    case 0:
        return 1;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 5;
    default:
        return 2;
    }
}

} // namespace platform
