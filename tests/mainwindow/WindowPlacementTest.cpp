#include "mainwindow/FrmMdi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PlacementCase {
    const char* name;
    double scale;    // the desktop's (QT_SCALE_FACTOR)
    QMargins device; // the window manager's frame in the screen's pixels
    int panelHeight; // a desktop panel's, in the screen's pixels
};

// A 1366x768 screen at the desktop scales a laptop offers, with a thin frame, a thick one (a title bar of 38
// pixels) and a panel at the bottom.
const PlacementCase kPlacements[] = {
    {"thin_1", 1.0, QMargins(1, 20, 1, 5), 0},      {"thin_1_25", 1.25, QMargins(1, 20, 1, 5), 0},
    {"thin_1_5", 1.5, QMargins(1, 20, 1, 5), 0},    {"thick_1", 1.0, QMargins(4, 38, 4, 8), 0},
    {"thick_1_25", 1.25, QMargins(4, 38, 4, 8), 0}, {"thick_1_5", 1.5, QMargins(4, 38, 4, 8), 0},
    {"panel_1_5", 1.5, QMargins(4, 38, 4, 8), 40},  {"panel_1_25", 1.25, QMargins(1, 20, 1, 5), 40},
};

int logical(int pixels, double scale)
{
    return int(std::ceil(pixels / scale));
}

} // namespace

// The main window, drawn at 640x497, goes whole onto the screen's available area with the frame the window
// manager draws around it, centred; a screen with room keeps its drawn size.
TEST(WindowPlacement, TheMainWindowAndItsFrameFitTheAvailableArea)
{
    const QSize drawn(640, 497);
    const QSize minimum(320, 240);
    for (const PlacementCase& c : kPlacements) {
        const QRect room(0, 0, int(1366 / c.scale), int((768 - c.panelHeight) / c.scale));
        const QMargins frame(logical(c.device.left(), c.scale), logical(c.device.top(), c.scale),
                             logical(c.device.right(), c.scale), logical(c.device.bottom(), c.scale));
        const QRect inner = mainwindow::placedInRoom(drawn, minimum, frame, room);
        const QRect outer = inner.marginsAdded(frame);
        EXPECT_TRUE(room.contains(outer)) << c.name << ": " << outer.bottom() << " past " << room.bottom();
        EXPECT_LE(std::abs((outer.top() - room.top()) - (room.bottom() - outer.bottom())), 1) << c.name;
        if (room.height() >= drawn.height() + frame.top() + frame.bottom()) {
            EXPECT_EQ(inner.size(), drawn) << c.name;
        }
    }
}
