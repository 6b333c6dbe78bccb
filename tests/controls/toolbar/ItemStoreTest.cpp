#include "ToolbarFixtures.h"

#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;
using toolbartest::CountingView;

namespace {

struct Store : ::testing::Test {
    ContextFixture fx;
    ToolbarModel model{fx.context};
    CountingView view;
    Store() { model.setView(&view); }
};

TEST_F(Store, StartsWithNineteenEmptySlotsAndGrowsToThirtyEight)
{
    EXPECT_EQ(model.UltimoSlot(), 18);
    EXPECT_EQ(model.UltimoControl(), 18);
    EXPECT_EQ(model.CantidadItems(), 0);
    for (int k = 0; k < 19; ++k)
        ASSERT_TRUE(model.AddItem(QStringLiteral("K%1").arg(k), QStringLiteral("C")));
    EXPECT_EQ(model.UltimoSlot(), 18);
    ASSERT_TRUE(model.AddItem(QStringLiteral("K19"), QStringLiteral("C")));
    EXPECT_EQ(model.UltimoSlot(), 37);
    EXPECT_EQ(model.CantidadItems(), 20);
    for (int i = 20; i <= 37; ++i) {
        EXPECT_TRUE(model.item(i).Enabled) << i;
        EXPECT_FALSE(model.item(i).Visible) << i;
        EXPECT_TRUE(model.item(i).Tag.isEmpty()) << i;
    }
    EXPECT_TRUE(model.item(19).Visible);
}

TEST_F(Store, GrowthStopsWhereTheSixteenBitRuleWouldOverflow)
{
    EXPECT_TRUE(model.AsegurarCapacidad(ToolbarModel::MaxSlot));
    EXPECT_EQ(model.UltimoSlot(), ToolbarModel::MaxSlot);
    EXPECT_FALSE(model.AsegurarCapacidad(ToolbarModel::MaxSlot + 1));
    EXPECT_EQ(model.UltimoSlot(), ToolbarModel::MaxSlot);
}

TEST_F(Store, AddItemUpdatesAnExistingKeyInPlace)
{
    model.LoadDefaultItems();
    model.SetItemBadge(QStringLiteral("NUEVO"), 4);
    model.SetItemEnabled(QStringLiteral("NUEVO"), false);
    ASSERT_TRUE(model.AddItem(QStringLiteral(" nuevo "), QStringLiteral("Alta"), QString()));
    EXPECT_EQ(model.CantidadItems(), 19);
    const ToolbarItem& it = model.item(0);
    EXPECT_EQ(it.Tag, QStringLiteral("nuevo"));
    EXPECT_EQ(it.Caption, QStringLiteral("Alta"));
    EXPECT_EQ(it.ToolTip, QStringLiteral("Alta"));
    EXPECT_TRUE(it.Visible);
    EXPECT_FALSE(it.Enabled);
    EXPECT_EQ(it.Badge, 4);
}

TEST_F(Store, BlankKeysAreRefusedAndFindNothing)
{
    EXPECT_FALSE(model.AddItem(QStringLiteral("  "), QStringLiteral("x")));
    EXPECT_EQ(model.CantidadItems(), 0);
    model.AddItem(QStringLiteral("CERRAR"), QStringLiteral("Cerrar"));
    EXPECT_EQ(model.BuscarItem(QStringLiteral(" cerrar ")), 0);
    EXPECT_EQ(model.BuscarItem(QString()), -1);
}

TEST_F(Store, BadgeAndAttentionKeepTheirRules)
{
    model.AddItem(QStringLiteral("A"), QStringLiteral("A"));
    model.SetItemBadge(QStringLiteral("a"), -3);
    EXPECT_EQ(model.item(0).Badge, 0);
    model.SetItemAttention(QStringLiteral("A"), true, -1);
    EXPECT_TRUE(model.ItemAttention(QStringLiteral("A")));
    EXPECT_EQ(model.item(0).AttentionColor, rgb(220, 64, 64));
    model.SetItemAviso(QStringLiteral("A"), false, rgb(1, 2, 3));
    EXPECT_FALSE(model.ItemAviso(QStringLiteral("A")));
    EXPECT_EQ(model.item(0).AttentionColor, rgb(1, 2, 3));
    // A hidden item keeps the count and is not redrawn.
    model.SetItemVisible(QStringLiteral("A"), false);
    view.placements.clear();
    model.SetItemBadge(QStringLiteral("A"), 7);
    EXPECT_EQ(model.item(0).Badge, 7);
    EXPECT_TRUE(view.placements.empty());
}

TEST_F(Store, HidingAndDisablingClearTheActiveAndHoveredItem)
{
    model.LoadDefaultItems();
    model.SetActive(QStringLiteral("GRABAR"));
    model.FijarItemBajoMouse(6);
    ASSERT_EQ(model.ItemActivo(), 6);
    ASSERT_EQ(model.ItemBajoMouse(), 6);
    model.SetItemEnabled(QStringLiteral("GRABAR"), false);
    EXPECT_EQ(model.ItemActivo(), -1);
    EXPECT_EQ(model.ItemBajoMouse(), -1);

    model.SetActive(QStringLiteral("CERRAR"));
    model.FijarItemBajoMouse(7);
    model.SetItemVisible(QStringLiteral("CERRAR"), false);
    EXPECT_EQ(model.ItemActivo(), -1);
    EXPECT_EQ(model.ItemBajoMouse(), 7);

    // Hidden or disabled items cannot become active.
    model.SetActive(QStringLiteral("CERRAR"));
    model.SetActive(QStringLiteral("GRABAR"));
    EXPECT_EQ(model.ItemActivo(), -1);
}

TEST_F(Store, UnchangedValuesCauseNoRedraw)
{
    model.LoadDefaultItems();
    const int before = view.total();
    model.SetItemVisible(QStringLiteral("NUEVO"), true);
    model.SetItemEnabled(QStringLiteral("NUEVO"), true);
    model.SetItemVisible(QStringLiteral("NOEXISTE"), false);
    model.SetItemIcon(QStringLiteral("NUEVO"), QStringLiteral("x.png"));
    EXPECT_EQ(view.total(), before);
    model.SetItemEnabled(QStringLiteral("NUEVO"), false);
    EXPECT_EQ(view.repaints, std::vector<int>{0});
    EXPECT_EQ(view.total(), before + 1);
}

TEST_F(Store, NestedSuspensionRunsOneRelayout)
{
    model.SuspenderDibujo();
    model.SuspenderDibujo();
    const int before = view.relayouts;
    model.AddItem(QStringLiteral("A"), QStringLiteral("A"));
    model.ClearItems();
    model.ReanudarDibujo();
    EXPECT_EQ(view.relayouts, before);
    EXPECT_TRUE(model.RedistribuirPendiente());
    model.ReanudarDibujo();
    EXPECT_EQ(view.relayouts, before + 1);
    model.ReanudarDibujo();
    EXPECT_EQ(model.NivelSuspension(), 0);
    EXPECT_EQ(view.relayouts, before + 1);
}

TEST_F(Store, ClearItemsKeepsCapacity)
{
    for (int k = 0; k < 20; ++k)
        model.AddItem(QStringLiteral("K%1").arg(k), QStringLiteral("C"));
    model.ClearItems();
    EXPECT_EQ(model.CantidadItems(), 0);
    EXPECT_EQ(model.UltimoSlot(), 37);
    EXPECT_EQ(model.UltimoControl(), 19);
}

TEST(ColourHelpers, FollowTheFamilyArithmetic)
{
    EXPECT_TRUE(ToolbarModel::EsColorClaro(rgb(205, 205, 205)));
    EXPECT_FALSE(ToolbarModel::EsColorClaro(rgb(204, 204, 204)));
    EXPECT_EQ(ToolbarModel::AjustarColor(rgb(250, 10, 128), 28), rgb(255, 38, 156));
    EXPECT_EQ(ToolbarModel::AjustarColor(rgb(250, 10, 128), -16), rgb(234, 0, 112));
}

TEST_F(Store, EffectiveColoursDependOnTitleOnlyMode)
{
    model.settings().NormalBackColor = 0x343434;
    model.settings().SoloTitulo = false;
    EXPECT_EQ(model.ColorFondoEfectivo(), 0x343434);
    EXPECT_EQ(model.ColorSeparador(), rgb(80, 80, 80));
    model.ApplyColorStyle(2);
    model.settings().NormalBackColor = rgb(255, 255, 255);
    model.settings().SoloTitulo = true;
    EXPECT_EQ(model.ColorFondoEfectivo(), rgb(42, 42, 42));
    EXPECT_EQ(model.ColorActivoEfectivo(), rgb(59, 59, 59));
}

TEST_F(Store, CheckStateOfPrinterAndShareLivesInTheSettings)
{
    model.LoadDefaultItems();
    EXPECT_TRUE(model.ItemCheckable(QStringLiteral("IMPRESORA")));
    model.SetItemChecked(QStringLiteral("IMPRESORA"), true);
    EXPECT_TRUE(model.settings().ImpresoraChecked);
    model.SetItemCheckable(QStringLiteral(" impresora "), false);
    EXPECT_FALSE(model.settings().ImpresoraCheckable);
    EXPECT_FALSE(model.settings().ImpresoraChecked);
    EXPECT_FALSE(model.item(16).Checkable);
    // Not checkable: SetItemChecked changes nothing.
    model.SetItemChecked(QStringLiteral("GRABAR"), true);
    EXPECT_FALSE(model.ItemChecked(QStringLiteral("GRABAR")));
    model.ClearItems();
    model.settings().ImpresoraCheckable = true;
    model.SetItemCheckable(QStringLiteral("IMPRESORA"), false);
    EXPECT_TRUE(model.settings().ImpresoraCheckable);
}

TEST_F(Store, CaptionFontComesFromTheUserAndDatabaseSection)
{
    fx.env.insert(QStringLiteral("USERNAME"), QStringLiteral("operador1"));
    fx.env.insert(QStringLiteral("DBNAME"), QStringLiteral("Ventas"));
    fx.writeIni("[OPERADOR1_VENTASFont]\r\nFont=Tahoma\r\n");
    model.AplicarFuenteTitulos();
    EXPECT_EQ(model.face(0).captionFont, QStringLiteral("Tahoma"));
    fx.writeIni("[OPERADOR1_VENTASFont]\r\nFont=\r\n");
    model.AplicarFuenteTitulos();
    EXPECT_EQ(model.face(5).captionFont, QStringLiteral("Segoe UI"));
}

} // namespace
