/*
 * Checks UtilZel's property setters and getters: bounds applied on assignment, alias names sharing
 * one value, the propertyChanged notices each assignment raises, per-button properties routed to
 * model items by key, and the style, folder and enabled settings. The Properties fixture calls
 * InitProperties so each test starts from the design values, and notices turns a QSignalSpy into
 * the property names in emission order.
 */
#include "ToolbarFixtures.h"

#include "controls/toolbar/UtilZel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;

namespace {

QStringList notices(const QSignalSpy& spy)
{
    QStringList out;
    // The first signal argument holds the property name.
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

struct Properties : ::testing::Test {
    ContextFixture fx;
    UtilZel bar{fx.context};
    // bar is declared after fx because it is built from fx.context.
    Properties() { bar.InitProperties(); }
};

TEST_F(Properties, NewControlTakesTheDesignValues)
{
    EXPECT_EQ(bar.ItemHeight(), 520);
    EXPECT_EQ(bar.TopOffset(), 10);
    EXPECT_EQ(bar.IconPx(), 42);
    EXPECT_EQ(bar.IconSize(), 630);
    EXPECT_TRUE(bar.ImpresoraCheckable());
    EXPECT_EQ(bar.model().CantidadItems(), 19);
    EXPECT_EQ(bar.Estilo(), 5); // nothing configured and no library read
}

TEST_F(Properties, BoundsAndAliases)
{
    bar.setItemHeight(100);
    // Assigning 100 raises ItemHeight to 480.
    EXPECT_EQ(bar.ItemHeight(), 480);
    bar.setItemGap(-500);
    // ButtonGap and SeparacionBotones read the same value as ItemGap, which stops at -300.
    EXPECT_EQ(bar.ButtonGap(), -300);
    EXPECT_EQ(bar.SeparacionBotones(), -300);
    bar.setGroupGap(-5);
    EXPECT_EQ(bar.GroupGap(), 0);
    bar.setTopOffset(-50);
    // TopOffset keeps a negative value, unlike GroupGap, which stops at 0.
    EXPECT_EQ(bar.TopOffset(), -50);
    bar.setHorizontalGap(-400);
    EXPECT_EQ(bar.HorizontalGap(), -300);
    bar.setGroupBreakTag(QStringLiteral(" fin "));
    EXPECT_EQ(bar.GroupBreakAfterTag(), QStringLiteral("FIN"));
    // Choosing a mode through setModoHorizontal turns automatic orientation off.
    bar.setModoHorizontal(true);
    EXPECT_FALSE(bar.AutoOrientacion());
    bar.setAutoOrientacion(true);
    EXPECT_TRUE(bar.Horizontal());
}

TEST_F(Properties, IconSizeAndPixelsStayInStep)
{
    QSignalSpy spy(&bar, &UtilZel::propertyChanged);
    bar.setIconSize(500);
    // Pixels are the size over 15, rounded: 500 gives 33.3 and so 33, 502.5 gives 33.5 and so 34.
    EXPECT_EQ(bar.IconPx(), 33);
    bar.setIconSize(502.5);
    EXPECT_EQ(bar.IconPx(), 34);
    EXPECT_EQ(bar.IconSize(), 502.5);
    // A zero size is ignored and raises no notice, while zero pixels resets to 42 pixels and a
    // size of 630.
    bar.setIconSize(0);
    EXPECT_EQ(bar.IconSize(), 502.5);
    bar.setIconPx(0);
    EXPECT_EQ(bar.IconPx(), 42);
    EXPECT_EQ(bar.IconSize(), 630);
    // A pixel count beyond 16 bits is clamped.
    bar.setIconSize(1e9);
    EXPECT_EQ(bar.IconPx(), 32767);
    // Five assignments give four notices: IconPx for setIconPx and IconSize for each accepted
    // setIconSize.
    EXPECT_EQ(notices(spy), (QStringList{QStringLiteral("IconSize"), QStringLiteral("IconSize"),
                                         QStringLiteral("IconPx"), QStringLiteral("IconSize")}));
}

TEST_F(Properties, AliasesThatRunAnotherAssignmentRaiseTwoNotices)
{
    QSignalSpy spy(&bar, &UtilZel::propertyChanged);
    // setTopBotones, setSeparacionBotones and setTamanoIcono each raise the notice of the
    // assignment they run, then their own, with ButtonGap rather than ItemGap for the gap;
    // setMostrarTitulo raises one.
    bar.setTopBotones(20);
    bar.setSeparacionBotones(5);
    bar.setTamanoIcono(24);
    bar.setMostrarTitulo(false);
    EXPECT_EQ(bar.TopOffset(), 20);
    EXPECT_EQ(bar.ItemGap(), 5);
    // TamanoIcono 24 gives 24 pixels and so a size of 360.
    EXPECT_EQ(bar.IconSize(), 360);
    EXPECT_EQ(notices(spy), (QStringList{QStringLiteral("TopOffset"), QStringLiteral("TopBotones"),
                                         QStringLiteral("ButtonGap"), QStringLiteral("SeparacionBotones"),
                                         QStringLiteral("IconPx"), QStringLiteral("TamanoIcono"),
                                         QStringLiteral("MostrarTitulo")}));
}

TEST_F(Properties, PerButtonPropertiesActOnTheItemOfTheirKey)
{
    ASSERT_EQ(buttonPropertyNames().size(), 24u);
    QSignalSpy spy(&bar, &UtilZel::propertyChanged);
    EXPECT_FALSE(bar.CausEnabled().toBool());
    // Assigning true to CausEnabled leaves it false, yet still raises a notice.
    bar.setCausEnabled(true);
    EXPECT_FALSE(bar.CausEnabled().toBool());
    bar.setCajaVisible(true);
    // After setCajaVisible(true), CajeroVisible still reads false.
    EXPECT_FALSE(bar.CajeroVisible().toBool());
    bar.setconsultarEnabled(false);
    // Setting consultarEnabled false is read back through ConsultaEnabled.
    EXPECT_FALSE(bar.ConsultaEnabled().toBool());
    // The string True is accepted as a boolean.
    bar.setPlanillaVisible(QStringLiteral("True"));
    EXPECT_TRUE(bar.model().ItemVisible(QStringLiteral("PLANILLA")));
    // A string that is not a boolean changes nothing and raises no notice.
    bar.setNuevoEnabled(QStringLiteral("no es booleano"));
    EXPECT_TRUE(bar.NuevoEnabled().toBool());
    EXPECT_EQ(notices(spy),
              (QStringList{QStringLiteral("CausEnabled"), QStringLiteral("CajaVisible"),
                           QStringLiteral("consultarEnabled"), QStringLiteral("PlanillaVisible")}));
}

TEST(PropertiesOnEmptyControl, ReadingAButtonLoadsTheDefaultSet)
{
    ContextFixture fx;
    UtilZel bar(fx.context);
    // Without InitProperties the model starts empty; the first read of a button property loads the
    // 19 default items.
    ASSERT_EQ(bar.model().CantidadItems(), 0);
    EXPECT_TRUE(bar.NuevoEnabled().toBool());
    EXPECT_EQ(bar.model().CantidadItems(), 19);
}

TEST_F(Properties, PrinterCheckSettings)
{
    QSignalSpy spy(&bar, &UtilZel::propertyChanged);
    bar.setImpresoraChecked(true);
    EXPECT_TRUE(bar.ImpresoraChecked());
    // Turning Checkable off clears Checked, and Checked assigned afterwards stays false with no
    // notice; Compartir, not checkable by default, ignores it too.
    bar.setImpresoraCheckable(false);
    EXPECT_FALSE(bar.ImpresoraChecked());
    bar.setImpresoraChecked(true);
    EXPECT_FALSE(bar.ImpresoraChecked());
    bar.setCompartirChecked(true);
    EXPECT_FALSE(bar.CompartirChecked());
    EXPECT_EQ(notices(spy),
              (QStringList{QStringLiteral("ImpresoraChecked"), QStringLiteral("ImpresoraCheckable")}));
}

TEST_F(Properties, StylePropertiesReplaceTheColours)
{
    bar.setEstilo(7);
    // An Estilo of 7 is stored as 2.
    EXPECT_EQ(bar.Estilo(), 2);
    bar.setNormalBackColor(rgb(1, 2, 3));
    fx.writeIni("[ANA_VENTASStyles]\r\nStyles=3\r\n");
    // Setting the database name, stored trimmed, reads the styles written just before: Theme
    // becomes 4 and the back colour set above is replaced.
    bar.setContextDbName(QStringLiteral(" ventas "));
    EXPECT_EQ(bar.ContextDbName(), QStringLiteral("ventas"));
    EXPECT_EQ(bar.Theme(), 4);
    EXPECT_EQ(bar.NormalBackColor(), rgb(135, 133, 150));
    // With the library style in force, setEstilo and setTheme leave Theme at 4.
    bar.setEstilo(1);
    bar.setTheme(1);
    EXPECT_EQ(bar.Theme(), 4);
}

TEST_F(Properties, ImageFolderIsNormalised)
{
    bar.setImageFolder(QStringLiteral("  /datos/iconos  "));
    // The folder is trimmed and a slash is added; one already ending in a backslash is kept, and
    // blank input clears it.
    EXPECT_EQ(bar.ImageFolder(), QStringLiteral("/datos/iconos/"));
    bar.setImageFolder(QStringLiteral("c:\\iconos\\"));
    EXPECT_EQ(bar.ImageFolder(), QStringLiteral("c:\\iconos\\"));
    bar.setImageFolder(QStringLiteral("   "));
    EXPECT_EQ(bar.ImageFolder(), QString());
}

TEST_F(Properties, DisablingTheControlClearsTheHover)
{
    bar.model().FijarItemBajoMouse(2);
    ASSERT_EQ(bar.model().ItemBajoMouse(), 2);
    // Disabling the control resets the hovered index to -1 but leaves item 2's own Enabled flag
    // set.
    bar.setEnabledProperty(false);
    EXPECT_EQ(bar.model().ItemBajoMouse(), -1);
    EXPECT_TRUE(bar.model().item(2).Enabled);
}

} // namespace
