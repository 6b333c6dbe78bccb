#pragma once

#include "dialogs/Theme.h"

#include <QString>

#include <optional>

namespace dialogs {

// The kinds of control the theme knows; every other control keeps its look.
enum class ControlKind {
    Other,
    CommandButton,
    Label,
    TextBox,
    CheckBox,
    OptionButton,
    ComboBox,
    ListBox,
    SSTab,
    ListView,
    MSFlexGrid,
    Frame,
};

// What the theme needs to know about one control before styling it.
struct ControlFacts {
    ControlKind kind = ControlKind::Other;
    QString name;
    QString caption;
    QString fontName;
    double fontSize = 8.25;
    OleColor back = kSystemButtonFace;
    OleColor fore = kSystemButtonText;
    bool transparent = false; // labels only
    bool isDefaultButton = false;
    bool isCancelButton = false;
    bool insideTab = false;
};

// The font of ordinary text and the theme, as read from the settings.
struct StyleFont {
    QString name = QStringLiteral("Segoe UI");
    double size = 9;
};

// What styling changes on one control; unset members stay as they are.
struct ControlStyle {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<OleColor> back;
    std::optional<OleColor> fore;
    std::optional<bool> transparent;
    std::optional<OleColor> fixedBack;
    std::optional<OleColor> fixedFore;
    std::optional<OleColor> gridLines;
    std::optional<OleColor> fixedGridLines;
    bool singleBorder = false;
    bool flatAppearance = false;
    bool graphical = false;
};

ControlStyle styleFor(const ControlFacts& control, const ThemePalette& palette, const StyleFont& font,
                      bool flatStyle);

} // namespace dialogs
