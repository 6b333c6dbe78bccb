#pragma once

namespace platform {

// True without a screen: QT_QPA_PLATFORM=offscreen (or minimal), or neither DISPLAY nor WAYLAND_DISPLAY.
bool runsHeadless();

} // namespace platform
