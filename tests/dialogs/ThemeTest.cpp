/*
 * Checks the dialogs' theme rules: the nine-colour palette each theme number gives, the toolbar
 * style picked per theme, a button's role and colour from its flags and caption, colour blending
 * and darkness, reading the number a text starts with, and the per-control style rules, which are
 * fed plain ControlFacts instead of widgets. Expected colours are written as 0xRRGGBB and passed
 * through oleHex before comparing, because the palette stores red in the low byte. The palette
 * uses a parameterised suite. The other tests loop over a local table and stream the case into the
 * failure message.
 */
#include "dialogs/Theme.h"
#include "dialogs/StyleRules.h"

#include <gtest/gtest.h>

using namespace dialogs;

namespace {

// One row of the palette table: the theme number and main-window flag handed to paletteForTheme,
// then the nine expected colours as 0xRRGGBB, in the order the test compares them.
struct PaletteCase {
    int theme;
    bool mainWindow;
    quint32 window, fixed, input, text, frame, face, buttonText, grid, fixedGrid;
};

// gtest uses this overload to print a failing parameter, so a failure names only the theme number
// instead of dumping the struct's bytes.
void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << "theme " << c.theme;
}

class PaletteTable : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteTable, GivesTheNineColoursOfTheTheme)
{
    const PaletteCase c = GetParam();
    const ThemePalette p = paletteForTheme(c.theme, c.mainWindow);
    // Each expected value goes through oleHex, because the palette fields hold the byte-swapped
    // form that the ColoursStoreRedInTheLowByte test shows.
    EXPECT_EQ(p.windowBackground, oleHex(c.window));
    EXPECT_EQ(p.fixedBackground, oleHex(c.fixed));
    EXPECT_EQ(p.inputBackground, oleHex(c.input));
    EXPECT_EQ(p.text, oleHex(c.text));
    EXPECT_EQ(p.frameCaption, oleHex(c.frame));
    EXPECT_EQ(p.buttonFace, oleHex(c.face));
    EXPECT_EQ(p.buttonText, oleHex(c.buttonText));
    EXPECT_EQ(p.gridLines, oleHex(c.grid));
    EXPECT_EQ(p.fixedGridLines, oleHex(c.fixedGrid));
}

// Themes 0 to 5 each have their own row. The -2 row and the 32767 row (with mainWindow set) expect
// exactly theme 5's colours, so in these cases numbers outside 0..5 give theme 5's palette.
INSTANTIATE_TEST_SUITE_P(Themes, PaletteTable,
                         ::testing::Values(PaletteCase{0, false, 0xEFF5FA, 0xD6E4F0, 0xFFFFFF, 0x22303E,
                                                       0x4E5E6E, 0xD8E5F2, 0x1C2C3C, 0xD2DEEA, 0xB8CADA},
                                           PaletteCase{1, false, 0xCDD0D3, 0xB8BCC0, 0xF2F3F4, 0x000000,
                                                       0x141414, 0xDADCDE, 0x000000, 0xC6CACE, 0xAAB0B6},
                                           PaletteCase{2, false, 0xF2F1E1, 0xDCDAC8, 0xFFFFF4, 0x3A382E,
                                                       0x5F5C4C, 0xE0DDCD, 0x36342A, 0xD4D0BC, 0xBCB8A4},
                                           PaletteCase{3, false, 0xEEEEF4, 0xDEDEE8, 0xFFFFFF, 0x30303E,
                                                       0x565668, 0xDCDCE8, 0x2A2A38, 0xD2D2DE, 0xBCBCCE},
                                           PaletteCase{4, false, 0xEBECEE, 0xDADCDE, 0xFFFFFF, 0x2A2C2E,
                                                       0x585A5C, 0xDADDE0, 0x242628, 0xD2D4D6, 0xBCC0C4},
                                           PaletteCase{5, false, 0xF4F5F7, 0xE8EBEF, 0xFFFFFF, 0x262A2E,
                                                       0x565A60, 0xE0E5EA, 0x22262A, 0xD6DBE0, 0xBEC6CE},
                                           PaletteCase{-2, false, 0xF4F5F7, 0xE8EBEF, 0xFFFFFF, 0x262A2E,
                                                       0x565A60, 0xE0E5EA, 0x22262A, 0xD6DBE0, 0xBEC6CE},
                                           PaletteCase{32767, true, 0xF4F5F7, 0xE8EBEF, 0xFFFFFF, 0x262A2E,
                                                       0x565A60, 0xE0E5EA, 0x22262A, 0xD6DBE0, 0xBEC6CE}),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) {
                             // Test names cannot hold '-', so -2 is named "Minus2", and the
                             // main-window row gets "Main" appended, giving "32767Main".
                             const int t = info.param.theme;
                             return std::string(t < 0 ? "Minus" : "") + std::to_string(t < 0 ? -t : t) +
                                    (info.param.mainWindow ? "Main" : "");
                         });

TEST(Palette, MainWindowDarkOnlyInThemeOne)
{
    // Only theme 1 changes its window background when mainWindow is true. Theme 4 keeps 0xEBECEE,
    // the same value as its row in the table.
    EXPECT_EQ(paletteForTheme(1, true).windowBackground, oleHex(0x26282A));
    EXPECT_EQ(paletteForTheme(4, true).windowBackground, oleHex(0xEBECEE));
}

TEST(Palette, ColoursStoreRedInTheLowByte)
{
    // 0x2EA043 as RRGGBB becomes 0x43A02E, with red moved into the lowest byte. toQColor reads it
    // back as red 0x2E, green 0xA0 and blue 0x43.
    EXPECT_EQ(oleHex(0x2EA043), 0x43A02Eu);
    EXPECT_EQ(toQColor(oleHex(0x2EA043)), QColor(0x2E, 0xA0, 0x43));
}

TEST(ToolbarStyle, FollowsTheTheme)
{
    // Themes 0 to 4 map to styles 1 to 5. Theme 5, the negatives and 100 all give style 2, the
    // same as theme 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2},  {2, 3},  {3, 4},  {4, 5},
                                         {5, 2}, {-1, 2}, {-2, 2}, {100, 2}};
    for (auto [theme, style] : cases)
        EXPECT_EQ(IndiceTema(theme), style) << theme;
}

// The inputs to RolBoton, the theme whose palette roleColour uses, and the expected role and
// colour.
struct RoleCase {
    bool cancel;
    bool isDefault;
    const char* caption;
    int theme;
    ButtonRole role;
    quint32 colour;
};

TEST(ButtonRoles, WorkedValues)
{
    // The fourth row shows the cancel flag outranking isDefault. The fifth row shows isDefault
    // alone giving Confirm whatever the caption. With neither flag the caption alone decides, as
    // the other rows pin down. All rows use theme 4, where Neutral takes the button face 0xDADDE0.
    const RoleCase cases[] = {
        {false, true, "&Aceptar", 4, ButtonRole::Confirm, 0x7BBB8A},
        {false, false, "&Salir", 4, ButtonRole::Cancel, 0xCE8384},
        {false, false, "Ca&ncelar", 4, ButtonRole::Neutral, 0xDADDE0},
        {true, true, "&Aceptar", 4, ButtonRole::Cancel, 0xCE8384},
        {false, true, "Cerrar", 4, ButtonRole::Confirm, 0x7BBB8A},
        {false, false, "Conectar", 4, ButtonRole::Confirm, 0x7BBB8A},
        {false, false, "eliminar fila", 4, ButtonRole::Cancel, 0xCE8384},
        {false, false, "SI", 4, ButtonRole::Neutral, 0xDADDE0},
    };
    for (const RoleCase& c : cases) {
        const ButtonRole role = RolBoton(c.cancel, c.isDefault, QString::fromUtf8(c.caption));
        EXPECT_EQ(role, c.role) << c.caption;
        // The colour depends only on the role and the palette here, so equal roles must give equal
        // colours across rows.
        EXPECT_EQ(roleColour(role, paletteForTheme(c.theme, false)), oleHex(c.colour)) << c.caption;
    }
}

TEST(ColourBlend, HalvesGoToEvenInSinglePrecision)
{
    // 100 + 30 * 0.55f lands exactly on 116.5 in single precision, which goes to the even 116.
    EXPECT_EQ(redOf(MezclarColor(oleRgb(100, 0, 0), oleRgb(130, 0, 0), 0.55f)), 116);
    // 101 + 10 * 0.55f is 106.5: to 106.
    EXPECT_EQ(redOf(MezclarColor(oleRgb(101, 0, 0), oleRgb(111, 0, 0), 0.55f)), 106);
    // A weight of 1.0 returns the second colour exactly and 0.0 the first, so the weight is the
    // share of the second colour.
    EXPECT_EQ(MezclarColor(oleRgb(0, 0, 0), oleRgb(255, 255, 255), 1.0f), oleRgb(255, 255, 255));
    EXPECT_EQ(MezclarColor(oleRgb(10, 20, 30), oleRgb(255, 255, 255), 0.0f), oleRgb(10, 20, 30));
}

TEST(DarkColour, BrightnessBelow140)
{
    EXPECT_TRUE(EsColorOscuro(oleHex(0x000000)));
    EXPECT_FALSE(EsColorOscuro(oleHex(0xFFFFFF)));
    // 0x26282A, theme 1's main-window background, counts as dark. The Confirm and Cancel colours
    // 0x7BBB8A and 0xCE8384 do not.
    EXPECT_TRUE(EsColorOscuro(oleHex(0x26282A)));
    EXPECT_FALSE(EsColorOscuro(oleHex(0x7BBB8A)));
    EXPECT_FALSE(EsColorOscuro(oleHex(0xCE8384)));
    // 140 itself is not below 140; 139 is.
    EXPECT_FALSE(EsColorOscuro(oleRgb(140, 140, 140)));
    EXPECT_TRUE(EsColorOscuro(oleRgb(139, 139, 139)));
    // A system colour reference is taken as stored: its low bytes are small.
    EXPECT_TRUE(EsColorOscuro(kSystemButtonFace));
}

TEST(LeadingNumber, ReadsTheNumberATextStartsWith)
{
    // Leading blanks are skipped, and the text is read up to the first character that cannot
    // continue a number. No digits gives 0. "1 2" gives 12, so an inner space does not stop the
    // reading. "&H" and "&O" read hex and octal. "1e" without exponent digits stays 1. A comma
    // ends the number, so "12,5" gives 12.
    const std::pair<const char*, double> cases[] = {
        {"9", 9},    {" 10.5pt", 10.5}, {"abc", 0},   {"", 0},      {"-2", -2}, {"3.5", 3.5},
        {"1 2", 12}, {"&H10", 16},      {"&O17", 15}, {"1e2", 100}, {"7x", 7},  {".5", 0.5},
        {"+4", 4},   {"1e", 1},         {"-", 0},     {"12,5", 12},
    };
    for (auto [text, value] : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(text)), value) << text;
}

TEST(LeadingNumber, ThemeNumbersRoundHalvesToEvenAndRefuseOverflow)
{
    // Halves round to even: 3.5 gives 4 and 2.5 gives 2. Text that is not a number gives 0. Values
    // outside -32768..32767 give nullopt instead of wrapping.
    EXPECT_EQ(leadingInt16(QStringLiteral("3.5")), qint16(4));
    EXPECT_EQ(leadingInt16(QStringLiteral("2.5")), qint16(2));
    EXPECT_EQ(leadingInt16(QStringLiteral("abc")), qint16(0));
    EXPECT_EQ(leadingInt16(QStringLiteral("-2")), qint16(-2));
    EXPECT_EQ(leadingInt16(QStringLiteral("32767")), qint16(32767));
    EXPECT_EQ(leadingInt16(QStringLiteral("40000")), std::nullopt);
    EXPECT_EQ(leadingInt16(QStringLiteral("-32769")), std::nullopt);
}

// The control rules, on facts rather than widgets.
ControlFacts facts(ControlKind kind)
{
    // Every case starts from the same 8.25-point font. That is below the 12-point limit, so the
    // font rule applies unless a test raises the size.
    ControlFacts f;
    f.kind = kind;
    f.fontName = QStringLiteral("MS Sans Serif");
    f.fontSize = 8.25;
    return f;
}

// Built at namespace scope, before any test runs, and shared by the control-rule tests.
const ThemePalette kTheme4 = paletteForTheme(4, false);
const StyleFont kFont{QStringLiteral("Segoe UI"), 9};

TEST(ControlRules, LabelsByTheirColours)
{
    // A non-transparent label with its own red text is restyled: it takes the palette's text
    // colour and becomes transparent.
    ControlFacts red = facts(ControlKind::Label);
    red.fore = oleHex(0xFF0000);
    red.transparent = false;
    ControlStyle s = styleFor(red, kTheme4, kFont, true);
    EXPECT_EQ(s.fore, kTheme4.text);
    EXPECT_EQ(s.transparent, true);

    // White text on a transparent label is the opposite case: it gets a black background, keeps
    // the white text and stops being transparent.
    ControlFacts whiteClear = facts(ControlKind::Label);
    whiteClear.fore = kWhite;
    whiteClear.transparent = true;
    s = styleFor(whiteClear, kTheme4, kFont, true);
    EXPECT_EQ(s.back, kBlack);
    EXPECT_EQ(s.fore, kWhite);
    EXPECT_EQ(s.transparent, false);

    // White text over an explicit light background (0xF0F0F0) is switched to black, and the
    // background gets no override.
    ControlFacts whiteOnLight = facts(ControlKind::Label);
    whiteOnLight.fore = kWhite;
    whiteOnLight.back = oleHex(0xF0F0F0);
    s = styleFor(whiteOnLight, kTheme4, kFont, true);
    EXPECT_EQ(s.fore, kBlack);
    EXPECT_FALSE(s.back.has_value());

    // Over a dark background (0x203040) the white text is kept.
    ControlFacts whiteOnDark = whiteOnLight;
    whiteOnDark.back = oleHex(0x203040);
    EXPECT_EQ(styleFor(whiteOnDark, kTheme4, kFont, true).fore, kWhite);

    // A label named "lbltotal" is left alone. It gets no colour or transparency override, even
    // with the same red facts that were restyled above.
    ControlFacts total = red;
    total.name = QStringLiteral("lbltotal");
    s = styleFor(total, kTheme4, kFont, true);
    EXPECT_FALSE(s.fore || s.back || s.transparent);
}

TEST(ControlRules, FontsUpTo12PointsTakeTheSetting)
{
    // At 8.25 points the setting's font name is taken. Exactly 12 points still takes the setting's
    // size of 9, 14 points gets no font, a "marlett" button font is kept, and ControlKind::Other
    // gets no font at all.
    ControlFacts small = facts(ControlKind::Label);
    EXPECT_EQ(styleFor(small, kTheme4, kFont, true).fontName, QStringLiteral("Segoe UI"));
    ControlFacts twelve = small;
    twelve.fontSize = 12;
    EXPECT_EQ(styleFor(twelve, kTheme4, kFont, true).fontSize, 9.0);
    ControlFacts large = small;
    large.fontSize = 14;
    EXPECT_FALSE(styleFor(large, kTheme4, kFont, true).fontName.has_value());
    ControlFacts symbols = facts(ControlKind::CommandButton);
    symbols.fontName = QStringLiteral("marlett");
    EXPECT_FALSE(styleFor(symbols, kTheme4, kFont, true).fontName.has_value());
    EXPECT_FALSE(styleFor(facts(ControlKind::Other), kTheme4, kFont, true).fontName.has_value());
}

TEST(ControlRules, WhiteTextBoxKeepsColoursButTurnsFlat)
{
    // With the last argument true, a white text box gets no colour overrides but does gain a
    // single border and a flat look.
    ControlFacts white = facts(ControlKind::TextBox);
    white.back = kWhite;
    white.fore = oleHex(0x0000FF);
    const ControlStyle s = styleFor(white, paletteForTheme(1, false), kFont, true);
    EXPECT_FALSE(s.back.has_value());
    EXPECT_FALSE(s.fore.has_value());
    EXPECT_TRUE(s.singleBorder);
    EXPECT_TRUE(s.flatAppearance);

    // A text box on the system window colour with the last argument false takes theme 1's input
    // background 0xF2F3F4 and text 0x000000, and no single border.
    ControlFacts plain = facts(ControlKind::TextBox);
    plain.back = kSystemWindow;
    const ControlStyle t = styleFor(plain, paletteForTheme(1, false), kFont, false);
    EXPECT_EQ(t.back, oleHex(0xF2F3F4));
    EXPECT_EQ(t.fore, oleHex(0x000000));
    EXPECT_FALSE(t.singleBorder);
}

TEST(ControlRules, TabRuleAndButtonsWithoutFlatStyle)
{
    // Outside a tab a check box takes the theme's window background. Inside a tab it takes the
    // system button face reference instead.
    ControlFacts box = facts(ControlKind::CheckBox);
    EXPECT_EQ(styleFor(box, kTheme4, kFont, true).back, kTheme4.windowBackground);
    box.insideTab = true;
    EXPECT_EQ(styleFor(box, kTheme4, kFont, true).back, kSystemButtonFace);

    ControlFacts button = facts(ControlKind::CommandButton);
    button.caption = QStringLiteral("&Aceptar");
    // With the last argument false, a command button gets no background override, takes the
    // theme's button text colour and is not made graphical.
    const ControlStyle s = styleFor(button, kTheme4, kFont, false);
    EXPECT_FALSE(s.back.has_value());
    EXPECT_EQ(s.fore, kTheme4.buttonText);
    EXPECT_FALSE(s.graphical);

    // A flex grid takes the palette's fixed-cell background and both of its grid-line colours.
    const ControlStyle grid = styleFor(facts(ControlKind::MSFlexGrid), kTheme4, kFont, true);
    EXPECT_EQ(grid.fixedBack, kTheme4.fixedBackground);
    EXPECT_EQ(grid.gridLines, kTheme4.gridLines);
    EXPECT_EQ(grid.fixedGridLines, kTheme4.fixedGridLines);
}

} // namespace
