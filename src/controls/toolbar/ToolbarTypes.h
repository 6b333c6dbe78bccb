#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace toolbar {

// Colours as the family stores them: &H00BBGGRR, red in the low byte.
using Colour = qint32;

constexpr Colour rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}
constexpr int redOf(Colour c)
{
    return c & 255;
}
constexpr int greenOf(Colour c)
{
    return (c / 256) & 255;
}
constexpr int blueOf(Colour c)
{
    return (c / 65536) & 255;
}
inline QColor toQColor(Colour c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

constexpr Colour DefaultAttentionColour = rgb(220, 64, 64);
constexpr int StandardButtonCount = 19;

// The settings the property surface exposes; sizes in twips, IconPx in pixels.
struct ToolbarSettings {
    double ItemHeight = 520;
    double TopOffset = 10;
    double ItemGap = 0;
    double HorizontalStartPad = 120;
    double HorizontalGap = 120;
    double GroupGap = 0;
    QString GroupBreakAfterTag;
    int IconPx = 42;
    double IconSize = 630;
    bool ShowCaptions = true;
    bool SoloTitulo = false;
    bool Horizontal = false;
    bool AutoOrientacion = true;
    bool Enabled = true;
    Colour NormalBackColor = 0x343434;
    Colour ActiveBackColor = 0x4A4A4A;
    Colour ActiveBarColor = 0xFFFFFF;
    bool EstiloVSCode = false;
    QString ImageFolder;
    bool DebugMode = false;
    QString ContextUserName;
    QString ContextDbName;
    bool ImpresoraCheckable = true;
    bool ImpresoraChecked = false;
    bool CompartirCheckable = false;
    bool CompartirChecked = false;
};

// One slot of the item store; the defaults are the empty slot.
struct ToolbarItem {
    QString Tag;
    QString Caption;
    QString ToolTip;
    QString ArchivoIcono;
    QString ArchivoIconoOver;
    QString ArchivoIconoDis;
    QString ArchivoDibujado;
    Colour TonoDibujado = -1;
    bool Visible = false;
    bool Enabled = true;
    qint32 Badge = 0;
    bool Attention = false;
    Colour AttentionColor = DefaultAttentionColour;
    bool Checkable = false;
    bool Checked = false;
    QImage ImagenIcono;
    bool TieneIcono = false;
};

// What the control keeps per visual element set (face): the base picture on the item box (a standard-button
// number, -1 for none), the face's remembered caption text and the caption label's font name (empty: the
// control's default font).
struct ItemFace {
    int basePicture = -1;
    QString tagText;
    QString captionFont;
};

} // namespace toolbar
