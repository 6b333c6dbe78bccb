#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace dialogs {

// A colour as the family stores it: red in the low byte, then green, then blue. Values with the
// high bit set are references to a system colour (index in the low byte), not resolved.
using OleColor = quint32;

constexpr OleColor oleRgb(int red, int green, int blue)
{
    return OleColor(red & 0xFF) | (OleColor(green & 0xFF) << 8) | (OleColor(blue & 0xFF) << 16);
}
// "RRGGBB" as written in colour tables.
constexpr OleColor oleHex(quint32 rrggbb)
{
    return oleRgb(int(rrggbb >> 16), int(rrggbb >> 8), int(rrggbb));
}
constexpr int redOf(OleColor c)
{
    return int(c & 0xFF);
}
constexpr int greenOf(OleColor c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(OleColor c)
{
    return int((c >> 16) & 0xFF);
}

constexpr OleColor kSystemButtonFace = 0x8000000Fu;
constexpr OleColor kSystemButtonText = 0x80000012u;
constexpr OleColor kSystemWindow = 0x80000005u;
constexpr OleColor kSystemWindowText = 0x80000008u;
constexpr OleColor kWhite = 0xFFFFFFu;
constexpr OleColor kBlack = 0x000000u;

bool isSystemColour(OleColor c);
// System references resolve through the application's palette.
QColor toQColor(OleColor c);
OleColor fromQColor(const QColor& c);

// The nine colours of one theme.
struct ThemePalette {
    OleColor windowBackground;
    OleColor fixedBackground;
    OleColor inputBackground;
    OleColor text;
    OleColor frameCaption;
    OleColor buttonFace;
    OleColor buttonText;
    OleColor gridLines;
    OleColor fixedGridLines;
};

ThemePalette paletteForTheme(int theme, bool mainWindow);

constexpr OleColor kConfirmAccent = oleHex(0x2EA043);
constexpr OleColor kCancelAccent = oleHex(0xC43939);
constexpr float kRoleBlend = 0.55f;

// Per channel from + (to - from) * factor in single precision, halves to even.
OleColor MezclarColor(OleColor from, OleColor to, float factor);
// Perceived brightness below 140; system references are taken as stored (so they count as dark).
bool EsColorOscuro(OleColor colour);
// Toolbar style number of a theme.
int IndiceTema(int theme);

enum class ButtonRole { Neutral = 0, Confirm = 1, Cancel = 2 };
ButtonRole RolBoton(bool isCancelButton, bool isDefaultButton, const QString& caption);
OleColor roleColour(ButtonRole role, const ThemePalette& palette);

// The number a text starts with, read the way the family's settings are read ("3.5abc" is 3.5,
// "abc" is 0, "&H10" is 16). Blanks before and inside the digits are skipped.
double leadingNumber(const QString& text);
// leadingNumber brought to a 16-bit integer, halves to even; empty when it does not fit.
std::optional<qint16> leadingInt16(const QString& text);

} // namespace dialogs
