#pragma once

#include <QString>

namespace platform {

// True without a screen: QT_QPA_PLATFORM=offscreen (or minimal), or neither DISPLAY nor WAYLAND_DISPLAY.
bool runsHeadless();

// One line of the run's log on standard output (a file or a pipe as often as a screen): the line and its end
// in one write, after whatever the C library held, so a kill mid-run loses no finished line and cuts none.
void writeLogLine(const QString& line);


} // namespace platform
