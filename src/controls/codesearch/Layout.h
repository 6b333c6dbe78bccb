#pragma once

// The control's layout in twips, as designed and as every resize lays it out again.

namespace codesearch {

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

namespace designed {
constexpr TwipsRect control{0, 0, 3930, 3780};
constexpr TwipsRect txtBusqueda{0, 0, 3045, 285};
constexpr TwipsRect lstBusqueda{30, 280, 3885, 1590};
constexpr TwipsRect imgOk{3160, 10, 200, 200};
constexpr TwipsRect imgMas{3435, 0, 195, 195};
constexpr TwipsRect imgX{3660, 10, 195, 195};
constexpr TwipsRect calendar{0, 240, 2775, 3255};
} // namespace designed

struct ControlLayout {
    int width = 0; // the control
    int height = 0;
    bool dateMode = false; // calendar shown in place of the list
    TwipsRect txtBusqueda, lstBusqueda, imgOk, imgMas, imgX, calendar;
};

// The layout of a control `width` × `height` twips; in date mode the control takes the calendar's size.
ControlLayout resizeLayout(int width, int height, bool dateMode);

} // namespace codesearch
