/*
 * Converts between stored colour words and QColor and supplies the nine-colour palette of each
 * theme number. It also holds the calculations the styling rules share: channel blending, a
 * brightness test, button roles by flag and caption, and the lenient number parsing used for ini
 * values. None of these functions keeps state of its own, and system colour references are
 * resolved only when converted to QColor.
 */
#include "dialogs/Theme.h"

#include "platform/ThemeStyle.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace dialogs {

bool isSystemColour(OleColor c)
{
    return (c & 0x80000000u) != 0;
}

QColor toQColor(OleColor c)
{
    // Plain colours unpack red, green and blue from the low, middle and high bytes. System
    // references resolve against the application palette at call time by their low byte, and
    // unknown indices fall back to the button colour.
    if (!isSystemColour(c))
        return QColor(redOf(c), greenOf(c), blueOf(c));
    const QPalette pal = QApplication::palette();
    switch (c & 0xFF) {
    case 0x05:
        return pal.color(QPalette::Base);
    case 0x08:
        return pal.color(QPalette::Text);
    case 0x12:
        return pal.color(QPalette::ButtonText);
    case 0x0F:
    default:
        return pal.color(QPalette::Button);
    }
}

OleColor fromQColor(const QColor& c)
{
    return oleRgb(c.red(), c.green(), c.blue());
}

ThemePalette paletteForTheme(int theme, bool mainWindow)
{
    // The braced lists follow ThemePalette's member order. Any number without its own case,
    // negative ones included, gets the last table.
    switch (theme) {
    case 0:
        return {oleHex(0xEFF5FA), oleHex(0xD6E4F0), oleHex(0xFFFFFF), oleHex(0x22303E), oleHex(0x4E5E6E),
                oleHex(0xD8E5F2), oleHex(0x1C2C3C), oleHex(0xD2DEEA), oleHex(0xB8CADA)};
    case 1: {
        ThemePalette p{oleHex(0xCDD0D3), oleHex(0xB8BCC0), oleHex(0xF2F3F4),
                       oleHex(0x000000), oleHex(0x141414), oleHex(0xDADCDE),
                       oleHex(0x000000), oleHex(0xC6CACE), oleHex(0xAAB0B6)};
        // The main window takes only its background; its controls are not coloured.
        if (mainWindow)
            p.windowBackground = oleHex(0x26282A);
        return p;
    }
    case 2:
        return {oleHex(0xF2F1E1), oleHex(0xDCDAC8), oleHex(0xFFFFF4), oleHex(0x3A382E), oleHex(0x5F5C4C),
                oleHex(0xE0DDCD), oleHex(0x36342A), oleHex(0xD4D0BC), oleHex(0xBCB8A4)};
    case 3:
        return {oleHex(0xEEEEF4), oleHex(0xDEDEE8), oleHex(0xFFFFFF), oleHex(0x30303E), oleHex(0x565668),
                oleHex(0xDCDCE8), oleHex(0x2A2A38), oleHex(0xD2D2DE), oleHex(0xBCBCCE)};
    case 4:
        return {oleHex(0xEBECEE), oleHex(0xDADCDE), oleHex(0xFFFFFF), oleHex(0x2A2C2E), oleHex(0x585A5C),
                oleHex(0xDADDE0), oleHex(0x242628), oleHex(0xD2D4D6), oleHex(0xBCC0C4)};
    default:
        return {oleHex(0xF4F5F7), oleHex(0xE8EBEF), oleHex(0xFFFFFF), oleHex(0x262A2E), oleHex(0x565A60),
                oleHex(0xE0E5EA), oleHex(0x22262A), oleHex(0xD6DBE0), oleHex(0xBEC6CE)};
    }
}

namespace {

int blendChannel(int from, int to, float factor)
{
    // Single precision on purpose: it decides which results land exactly on a half.
    const float v = float(from) + float(to - from) * factor;
    // In the default rounding mode lrintf sends halves to even: 0 to 9 at factor 0.5 is 4.5,
    // giving 4, while 0 to 11 gives 5.5, giving 6. The mask keeps the result within one byte.
    return int(std::lrintf(v)) & 0xFF;
}

} // namespace

OleColor MezclarColor(OleColor from, OleColor to, float factor)
{
    return oleRgb(blendChannel(redOf(from), redOf(to), factor),
                  blendChannel(greenOf(from), greenOf(to), factor),
                  blendChannel(blueOf(from), blueOf(to), factor));
}

bool EsColorOscuro(OleColor colour)
{
    // This is a weighted sum of the channels: white scores 255, pure red (255,0,0) about 76 and
    // counts as dark, while a grey of 150 is light.
    const float y =
        0.299f * float(redOf(colour)) + 0.587f * float(greenOf(colour)) + 0.114f * float(blueOf(colour));
    return y < 140.0f;
}

int IndiceTema(int theme)
{
    return platform::toolbarStyleOfTheme(theme);
}

ButtonRole RolBoton(bool isCancelButton, bool isDefaultButton, const QString& caption)
{
    // Flags outrank captions, and confirm words are tried before cancel words, so "Guardar y
    // salir" is Confirm. Words match anywhere in the upper-cased caption.
    if (isCancelButton)
        return ButtonRole::Cancel;
    if (isDefaultButton)
        return ButtonRole::Confirm;
    const QString up = caption.toUpper();
    for (const char* w : {"ACEPTAR", "CARGAR", "GUARDAR", "GRABAR", "CONFIRMAR", "CONECTAR"})
        if (up.contains(QLatin1String(w)))
            return ButtonRole::Confirm;
    for (const char* w : {"CANCELAR", "BORRAR", "ELIMINAR", "SALIR", "CERRAR"})
        if (up.contains(QLatin1String(w)))
            return ButtonRole::Cancel;
    return ButtonRole::Neutral;
}

OleColor roleColour(ButtonRole role, const ThemePalette& palette)
{
    // Confirm and cancel faces move the theme's button face 55 percent of the way toward the
    // accent.
    switch (role) {
    case ButtonRole::Confirm:
        return MezclarColor(palette.buttonFace, kConfirmAccent, kRoleBlend);
    case ButtonRole::Cancel:
        return MezclarColor(palette.buttonFace, kCancelAccent, kRoleBlend);
    case ButtonRole::Neutral:
        break;
    }
    return palette.buttonFace;
}

double leadingNumber(const QString& text)
{
    // Blanks anywhere are removed first, so "1 2" reads as 12.
    QString s;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            s.append(c);
    int i = 0;
    const int n = int(s.size());
    // Only the &H and &O prefixes are understood; any other letter after & gives 0. A lone & falls
    // through to the decimal path and also gives 0.
    if (n >= 2 && s[0] == QLatin1Char('&')) {
        const QChar k = s[1].toUpper();
        const int base = k == QLatin1Char('H') ? 16 : k == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return 0;
        qint64 v = 0;
        for (i = 2; i < n; ++i) {
            const int d =
                s[i].isDigit() ? s[i].digitValue()
                : (base == 16 && s[i].toUpper() >= QLatin1Char('A') && s[i].toUpper() <= QLatin1Char('F'))
                    ? s[i].toUpper().unicode() - 'A' + 10
                    : -1;
            if (d < 0 || d >= base)
                break;
            v = v * base + d;
            if (v > 0xFFFFFFFFLL)
                break;
        }
        // Hexadecimal and octal literals are 16- or 32-bit signed values.
        if (v <= 0xFFFF)
            return double(qint16(quint16(v)));
        return double(qint32(quint32(v)));
    }
    QString num;
    // The decimal path takes an optional sign, ASCII digits and an optional fraction: ".5" reads
    // as 0.5, while "-" or "abc" have no digits and give 0.
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        num.append(s[i++]);
    bool digits = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        num.append(s[i++]);
        digits = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        num.append(s[i++]);
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            num.append(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // E or D starts an exponent, kept only when digits follow: "1D3" is 1000 and "2e" is 2.
    if (i < n && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        int j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exp.append(s[j++]);
        bool expDigits = false;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
            exp.append(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            num.append(exp);
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok ? v : 0;
}

std::optional<qint16> leadingInt16(const QString& text)
{
    // nearbyint sends halves to even in the default rounding mode: "2.5" gives 2 and "3.5" gives
    // 4. "40000" gives empty, while text with no number gives 0, not empty.
    const double v = std::nearbyint(leadingNumber(text));
    if (!std::isfinite(v) || v < -32768.0 || v > 32767.0)
        return std::nullopt;
    return qint16(v);
}

} // namespace dialogs
