/*
 * Checks the standard button set the model loads, its key recognition, keyboard shortcuts, the
 * report set and the base picture chosen for each slot. The Buttons fixture attaches a
 * CountingView before LoadDefaultItems, and presses made through KeyAnalisis are recorded in
 * view.clicks by item tag.
 */
#include "ToolbarFixtures.h"

#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;
using toolbartest::CountingView;

namespace {

struct Buttons : ::testing::Test {
    ContextFixture fx;
    ToolbarModel model{fx.context};
    CountingView view;
    Buttons()
    {
        model.setView(&view);
        model.LoadDefaultItems();
    }
};

TEST_F(Buttons, DefaultSetHoldsNineteenItemsAndShowsSeven)
{
    ASSERT_EQ(model.CantidadItems(), 19);
    std::vector<int> visible;
    for (int i = 0; i < 19; ++i) {
        // In the default set each item's standard number equals its index.
        EXPECT_EQ(ToolbarModel::NumeroBotonEstandar(model.item(i).Tag), i);
        EXPECT_TRUE(model.item(i).Enabled);
        if (model.item(i).Visible)
            visible.push_back(i);
    }
    EXPECT_EQ(visible, (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    // Loading again replaces rather than appends, and adding an existing tag, here GRABAR, adds no
    // item.
    model.LoadDefaultItems();
    EXPECT_EQ(model.CantidadItems(), 19);
    model.AddItem(QStringLiteral("GRABAR"), QStringLiteral("Guardar"));
    EXPECT_EQ(model.CantidadItems(), 19);
}

TEST(StandardNumbers, RecogniseTheOtherFormsOfAKey)
{
    struct Case {
        const char* key;
        int number;
    };
    // Keys are trimmed and matched regardless of case, and several words map to one number: change
    // and unidad de negocio both give 12; SALIR has none.
    for (const Case& c : {Case{" change ", 12}, Case{"procesar con i.a.", 14}, Case{"Caja", 11},
                          Case{"SALIR", -1}, Case{"unidad de negocio", 12}, Case{"ajustes", 18}})
        EXPECT_EQ(ToolbarModel::NumeroBotonEstandar(QString::fromLatin1(c.key)), c.number) << c.key;
    // EsBotonEstandar is false for planilla but true for a padded grabar.
    EXPECT_FALSE(ToolbarModel::EsBotonEstandar(QStringLiteral("planilla")));
    EXPECT_TRUE(ToolbarModel::EsBotonEstandar(QStringLiteral(" grabar ")));
}

TEST_F(Buttons, EscapeFallsFromCancelToCloseToNothing)
{
    // Escape (27) presses CANCELAR; once that is hidden, CERRAR; once that is disabled, nothing.
    model.KeyAnalisis(27);
    model.SetItemVisible(QStringLiteral("CANCELAR"), false);
    model.KeyAnalisis(27);
    model.SetItemEnabled(QStringLiteral("CERRAR"), false);
    model.KeyAnalisis(27);
    EXPECT_EQ(view.clicks, (QStringList{QStringLiteral("CANCELAR"), QStringLiteral("CERRAR")}));
}

TEST_F(Buttons, FunctionKeysPressOnlyAvailableButtons)
{
    model.KeyAnalisis(117); // F6: PLANILLA is hidden at first
    model.KeyAnalisis(112); // F1: no button
    EXPECT_TRUE(view.clicks.isEmpty());
    model.SetItemVisible(QStringLiteral("PLANILLA"), true);
    model.KeyAnalisis(117);
    // The control-wide Enabled setting is not consulted.
    model.settings().Enabled = false;
    // F2 presses GRABAR even with the control disabled, and no press makes an item active.
    model.KeyAnalisis(113);
    EXPECT_EQ(view.clicks, (QStringList{QStringLiteral("PLANILLA"), QStringLiteral("GRABAR")}));
    EXPECT_EQ(model.ItemActivo(), -1);
}

TEST_F(Buttons, ReportSetAndTheRememberedCaptions)
{
    // The report set holds five items and leaves every later slot up to UltimoSlot without a tag.
    model.LoadDefaultItemsReportes();
    EXPECT_EQ(model.CantidadItems(), 5);
    EXPECT_EQ(model.BuscarItem(QStringLiteral("IMPRESORA")), 1);
    for (int i = 5; i <= model.UltimoSlot(); ++i)
        EXPECT_TRUE(model.item(i).Tag.isEmpty());

    // The first default load after the report set keeps the report captions on the first five
    // slots while the tags are the defaults; a second load restores the default captions.
    model.LoadDefaultItems();
    const QStringList left = {QStringLiteral("Pantalla"), QStringLiteral("Impresora"),
                              QStringLiteral("Consultar"), QStringLiteral("Compartir"),
                              QStringLiteral("Cerrar")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(model.item(i).Caption, left[i]) << i;
    EXPECT_EQ(model.item(0).Tag, QStringLiteral("NUEVO"));

    model.LoadDefaultItems();
    EXPECT_EQ(model.item(0).Caption, QStringLiteral("Nuevo"));
    EXPECT_EQ(model.item(4).Caption, QStringLiteral("Planilla"));
}

TEST_F(Buttons, SampleSetHasSixItems)
{
    // The sample set replaces the defaults with six items, all visible and enabled.
    model.LoadVSCodeSample();
    ASSERT_EQ(model.CantidadItems(), 6);
    EXPECT_EQ(model.item(2).ToolTip, QStringLiteral("Control de codigo"));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(model.item(i).Visible);
        EXPECT_TRUE(model.item(i).Enabled);
    }
}

TEST_F(Buttons, BasePicturesFollowTheStandardNumberOrTheSlot)
{
    // Loading the default set captures a base picture for every standard number.
    ASSERT_TRUE(model.iconosBaseCapturados());
    for (int n = 0; n < StandardButtonCount; ++n)
        EXPECT_FALSE(model.baseIcon(n).isNull());
    model.ClearItems();
    for (int k = 0; k < 21; ++k)
        model.AddItem(QStringLiteral("X%1").arg(k), QStringLiteral("x"));
    // No icon folder holds X3.png: slot 3 shows base picture 3; slot 20 lies beyond the pictures.
    EXPECT_EQ(model.face(3).basePicture, 3);
    EXPECT_EQ(model.face(20).basePicture, -1);
    // grabar at slot 21 is a standard key, so its picture follows its number 6 rather than the
    // slot.
    model.AddItem(QStringLiteral("grabar"), QStringLiteral("g"));
    EXPECT_EQ(model.face(21).basePicture, 6);
}

} // namespace
