/*
 * Decides which font and colour changes one control gets, from its facts, the theme palette, the
 * configured font and the flat-style switch, and returns only those changes in a ControlStyle.
 * Labels go through a helper because their result depends on their current text colour and
 * transparency. Every other known kind maps straight onto palette roles.
 */
#include "dialogs/StyleRules.h"

namespace dialogs {

namespace {

void styleLabel(const ControlFacts& c, const ThemePalette& p, ControlStyle& s)
{
    const QString up = c.name.toUpper();
    // The till display labels carry their own meaning in their colours.
    if (up == QLatin1String("LBLDESCAUX") || up == QLatin1String("LBLTOTAL") ||
        up == QLatin1String("LBLVUELTO"))
        return;
    // A label whose text is not pure white takes the theme text colour on a see-through
    // background. An unset colour reads as a system reference, which never equals kWhite, so
    // unstyled labels land here.
    if (c.fore != kWhite) {
        s.fore = p.text;
        s.transparent = true;
    } else if (!c.transparent) {
        s.fore = EsColorOscuro(c.back) ? kWhite : kBlack;
    } else {
        s.transparent = false;
        s.back = kBlack;
        s.fore = kWhite;
    }
}

} // namespace

ControlStyle styleFor(const ControlFacts& c, const ThemePalette& p, const StyleFont& font, bool flatStyle)
{
    ControlStyle s;
    if (c.kind == ControlKind::Other)
        return s;
    // The configured font replaces the control's own only up to 12 points: 8.25 pt takes the
    // setting, 14 pt keeps its own. A Marlett font is never replaced.
    if (c.fontName.compare(QLatin1String("Marlett"), Qt::CaseInsensitive) != 0 && c.fontSize <= 12.0) {
        s.fontName = font.name;
        s.fontSize = font.size;
    }
    // Inside a tab, frames and check and option boxes take the system button face rather than the
    // theme's window background.
    const OleColor tabRule = c.insideTab ? kSystemButtonFace : p.windowBackground;
    switch (c.kind) {
    case ControlKind::Label:
        styleLabel(c, p, s);
        break;
    case ControlKind::Frame:
        s.back = tabRule;
        s.fore = p.frameCaption;
        break;
    case ControlKind::TextBox:
        if (c.back != kWhite) {
            s.back = p.inputBackground;
            s.fore = p.text;
        }
        if (flatStyle) {
            s.singleBorder = true;
            s.flatAppearance = true;
        }
        break;
    case ControlKind::ComboBox:
        s.back = p.inputBackground;
        s.fore = p.text;
        s.flatAppearance = flatStyle;
        break;
    case ControlKind::ListBox:
    case ControlKind::ListView:
        s.back = p.inputBackground;
        s.fore = p.text;
        break;
    case ControlKind::CheckBox:
    case ControlKind::OptionButton:
        s.back = tabRule;
        s.fore = p.text;
        break;
    case ControlKind::CommandButton:
        if (flatStyle) {
            const OleColor face = roleColour(RolBoton(c.isCancelButton, c.isDefaultButton, c.caption), p);
            s.back = face;
            s.fore = EsColorOscuro(face) ? kWhite : kBlack;
            s.graphical = true;
            s.flatAppearance = true;
        } else {
            s.fore = p.buttonText;
        }
        break;
    case ControlKind::SSTab:
        s.back = kSystemButtonFace;
        s.fore = p.text;
        break;
    case ControlKind::MSFlexGrid:
        s.back = p.inputBackground;
        s.fore = p.text;
        s.fixedBack = p.fixedBackground;
        s.fixedFore = p.text;
        s.gridLines = p.gridLines;
        s.fixedGridLines = p.fixedGridLines;
        break;
    case ControlKind::Other:
        break;
    }
    return s;
}

} // namespace dialogs
