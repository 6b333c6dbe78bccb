#pragma once

class QKeyEvent;

namespace lookup {

// The platform key code of a key press (65 "A", 13 Enter, 45 Insert, 116 F5, 97 keypad 1 ...), 0 for keys
// the lookup windows do not name.
int platformKeyCode(const QKeyEvent* event);
// The platform shift state: 1 Shift, 2 Ctrl, 4 Alt, added.
int platformShift(const QKeyEvent* event);

} // namespace lookup
