/*
 * Checks saving and loading of the UtilZel control through property bags: which names
 * WriteProperties emits and in what order, how ReadProperties handles old alias names, bounds and
 * hostile values, and which saved values it drops in favour of ones recomputed at load. The
 * fixture's loaded helpers build a fresh control from a bag, or from name and value pairs first
 * written into a MapPropertyBag. MapPropertyBag matches names without regard to case and stores no
 * entry whose value equals the default passed with it, so contains tells whether a setting
 * differed from its write default.
 */
#include "ToolbarFixtures.h"

#include "controls/toolbar/UtilZel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace toolbar;
using toolbartest::ContextFixture;

namespace {

// Records every write, defaults included.
struct RecordingBag : MapPropertyBag {
    // Names in the order WriteProperty was called, kept even for entries the base bag drops as
    // defaults.
    QStringList written;
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue = {}) override
    {
        written << name;
        // Forwarding to the base keeps reads and contains working as in a plain MapPropertyBag.
        MapPropertyBag::WriteProperty(name, value, defaultValue);
    }
};

struct Persistence : ::testing::Test {
    ContextFixture fx;

    std::unique_ptr<UtilZel> loaded(const PropertyBag& bag)
    {
        auto bar = std::make_unique<UtilZel>(fx.context);
        bar->ReadProperties(bag);
        return bar;
    }
    std::unique_ptr<UtilZel> loaded(std::initializer_list<std::pair<const char*, QVariant>> entries)
    {
        MapPropertyBag bag;
        // Entries are written without a default, so every one is stored.
        for (const auto& [name, value] : entries)
            bag.WriteProperty(QString::fromLatin1(name), value);
        return loaded(bag);
    }
};

TEST(PropertyBagNames, MatchWithoutRegardToCase)
{
    MapPropertyBag bag;
    bag.WriteProperty(QStringLiteral("consultarEnabled"), false);
    EXPECT_FALSE(bag.ReadProperty(QStringLiteral("ConsultarEnabled"), true).toBool());
    bag.WriteProperty(QStringLiteral("ItemGap"), 0.0, 0.0);
    // A value equal to its default is not stored, and the lookup ignores case.
    EXPECT_FALSE(bag.contains(QStringLiteral("itemgap")));
}

TEST_F(Persistence, WritesThirtySixSettingsThenFortySixButtons)
{
    UtilZel bar(fx.context);
    bar.InitProperties();
    RecordingBag bag;
    bar.WriteProperties(bag);
    // The 36 control settings come first, from Enabled to CompartirChecked, then 46 per-button
    // entries from NuevoEnabled to CausVisible; names keep their case as written, as
    // consultarEnabled shows.
    ASSERT_EQ(bag.written.size(), 36 + 46);
    EXPECT_EQ(bag.written.first(), QStringLiteral("Enabled"));
    EXPECT_EQ(bag.written.at(35), QStringLiteral("CompartirChecked"));
    EXPECT_EQ(bag.written.at(36), QStringLiteral("NuevoEnabled"));
    EXPECT_EQ(bag.written.at(42), QStringLiteral("consultarEnabled"));
    EXPECT_EQ(bag.written.last(), QStringLiteral("CausVisible"));
    // A new control differs from the write defaults only in IconPx 42 / IconSize 630 and the style.
    EXPECT_FALSE(bag.contains(QStringLiteral("ItemHeight")));
    EXPECT_TRUE(bag.contains(QStringLiteral("IconPx")));
}

TEST_F(Persistence, WriteThenReadGivesTheSameSettingsAndButtons)
{
    UtilZel bar(fx.context);
    bar.InitProperties();
    bar.setItemHeight(560);
    bar.setItemGap(45);
    bar.setTopOffset(25);
    bar.setHorizontal(true);
    bar.setShowCaptions(false);
    bar.setGroupGap(150);
    bar.setGroupBreakAfterTag(QStringLiteral("grabar"));
    bar.setIconPx(24);
    bar.setHorizontalStartPad(60);
    bar.setContextUserName(QStringLiteral("luis"));
    bar.setDebugMode(true);
    // CompartirCheckable is set before CompartirChecked, since a checked value assigned to a
    // non-checkable item is not kept.
    bar.setCompartirCheckable(true);
    bar.setCompartirChecked(true);
    bar.setGrabarEnabled(false);
    bar.setPlanillaVisible(true);
    bar.setconsultarVisible(false);
    MapPropertyBag bag;
    bar.WriteProperties(bag);
    // ItemHeight now differs from its default, so it is stored.
    EXPECT_TRUE(bag.contains(QStringLiteral("ItemHeight")));

    auto copy = loaded(bag);
    EXPECT_EQ(copy->ItemHeight(), 560);
    EXPECT_EQ(copy->ItemGap(), 45);
    EXPECT_EQ(copy->TopOffset(), 25);
    EXPECT_TRUE(copy->Horizontal());
    // Horizontal saved as true comes back with automatic orientation off.
    EXPECT_FALSE(copy->AutoOrientacion());
    EXPECT_FALSE(copy->ShowCaptions());
    EXPECT_EQ(copy->GroupGap(), 150);
    // The break tag comes back upper-cased.
    EXPECT_EQ(copy->GroupBreakAfterTag(), QStringLiteral("GRABAR"));
    EXPECT_EQ(copy->IconPx(), 24);
    // IconSize follows IconPx at 15 per pixel: 24 gives 360.
    EXPECT_EQ(copy->IconSize(), 360);
    EXPECT_EQ(copy->HorizontalStartPad(), 60);
    EXPECT_EQ(copy->ContextUserName(), QStringLiteral("luis"));
    EXPECT_TRUE(copy->DebugMode());
    EXPECT_TRUE(copy->CompartirChecked());
    EXPECT_FALSE(copy->GrabarEnabled().toBool());
    EXPECT_TRUE(copy->PlanillaVisible().toBool());
    EXPECT_FALSE(copy->ConsultaVisible().toBool());
    EXPECT_TRUE(copy->NuevoVisible().toBool());
    // The image folder is not taken from the bag but rebuilt from the program folder.
    EXPECT_EQ(copy->ImageFolder(), fx.context.programFolder + QStringLiteral("img_menu/"));
}

TEST_F(Persistence, ItemHeightSavedAsDefaultComesBackAsSaved)
{
    UtilZel bar(fx.context);
    bar.InitProperties();
    MapPropertyBag bag;
    bar.WriteProperties(bag);
    // The default 520 is not stored, so the load falls back to it; a stored 100 stays 100, though
    // setItemHeight would raise it to 480.
    EXPECT_EQ(loaded(bag)->ItemHeight(), 520);
    EXPECT_EQ(loaded({{"ItemHeight", 100.0}})->ItemHeight(), 100); // the load applies no bound
}

TEST_F(Persistence, LoadTable)
{
    // A loaded ItemGap of 30 becomes 0 while 31 is kept; SeparacionBotones is read as ItemGap,
    // ButtonGap wins over ItemGap, and -900 is raised to -300.
    EXPECT_EQ(loaded({{"ItemGap", 30.0}})->ItemGap(), 0);
    EXPECT_EQ(loaded({{"ItemGap", 31.0}})->ItemGap(), 31);
    EXPECT_EQ(loaded({{"SeparacionBotones", 50.0}})->ItemGap(), 50);
    EXPECT_EQ(loaded({{"ButtonGap", 20.0}, {"ItemGap", 60.0}})->ItemGap(), 20);
    EXPECT_EQ(loaded({{"ItemGap", -900.0}})->ItemGap(), -300);
    // TopBotones is read when TopOffset is absent; TopOffset wins when both are present.
    EXPECT_EQ(loaded({{"TopBotones", 25.0}})->TopOffset(), 25);
    EXPECT_EQ(loaded({{"TopBotones", 25.0}, {"TopOffset", 5.0}})->TopOffset(), 5);
    EXPECT_EQ(loaded({{"GroupBreakTag", QStringLiteral(" fin ")}})->GroupBreakAfterTag(),
              QStringLiteral("FIN"));
    // IconSize 600 gives 40 pixels at 15 per pixel.
    auto a = loaded({{"IconSize", 600.0}});
    EXPECT_EQ(a->IconPx(), 40);
    EXPECT_EQ(a->IconSize(), 600);
    // TamanoIcono wins over IconPx, and a TamanoIcono of 0 falls back to 42 pixels.
    auto b = loaded({{"IconPx", 24}, {"TamanoIcono", 36}});
    EXPECT_EQ(b->IconPx(), 36);
    EXPECT_EQ(b->IconSize(), 540);
    EXPECT_EQ(loaded({{"TamanoIcono", 0}})->IconPx(), 42);
    // With EstiloVSCode a saved ItemHeight of 700 is replaced: by 520 with captions, by 600 when
    // ShowCaptions is false.
    EXPECT_EQ(loaded({{"EstiloVSCode", true}, {"ItemHeight", 700.0}})->ItemHeight(), 520);
    EXPECT_EQ(loaded({{"EstiloVSCode", true}, {"ItemHeight", 700.0}, {"ShowCaptions", false}})->ItemHeight(),
              600);
    // Unlike the setters, the load keeps Checked true even with Checkable false.
    auto c = loaded({{"ImpresoraCheckable", false}, {"ImpresoraChecked", true}});
    EXPECT_FALSE(c->ImpresoraCheckable());
    EXPECT_TRUE(c->ImpresoraChecked());
    EXPECT_FALSE(loaded({{"NuevoEnabled", false}})->NuevoEnabled().toBool());
}

// A saved state is outside input: NaN, infinities and huge distances come back as finite distances the
// layout's integer pixels can hold, and laying out and repainting with them stays within the control.
TEST_F(Persistence, HostileDistancesComeBackFiniteAndBounded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each pass loads every distance with the same value, covering NaN, both infinities and both
    // signs of a huge number.
    for (const double hostile : {nan, inf, -inf, 1e300, -1e300}) {
        SCOPED_TRACE(hostile);
        auto bar = loaded({{"ItemHeight", hostile},
                           {"ItemGap", hostile},
                           {"TopOffset", hostile},
                           {"GroupGap", hostile},
                           {"HorizontalStartPad", hostile},
                           {"HorizontalGap", hostile},
                           {"IconSize", hostile}});
        // Every distance read back must be finite and no larger than a million either way.
        for (const double v : {bar->ItemHeight(), bar->ItemGap(), bar->TopOffset(), bar->GroupGap(),
                               bar->HorizontalStartPad(), bar->HorizontalGap(), bar->IconSize()}) {
            EXPECT_TRUE(std::isfinite(v)) << v;
            EXPECT_LE(std::abs(v), 1e6) << v;
        }
        // Resizing, then running Redistribuir and RepintarItem, takes the layout and paint paths
        // through the loaded values.
        bar->resize(640, 80);
        bar->model().Redistribuir();
        bar->model().RepintarItem(0);
    }
}

TEST_F(Persistence, SavedStyleAndFolderAreRecomputedAtLoad)
{
    // The ini written here supplies the PathSistema that the image folder is built from.
    fx.writeIni("[KestGestion]\r\nPathSistema=/opt/gestion\r\n");
    auto bar = loaded({{"Estilo", 3}, {"NormalBackColor", 0x123456}, {"ImageFolder", QStringLiteral("/x/")}});
    // The saved Estilo 3 and back colour are dropped; with no configured style the control uses
    // style 5 and its colours.
    EXPECT_EQ(bar->Estilo(), 5);
    EXPECT_EQ(bar->NormalBackColor(), rgb(122, 122, 122));
    // The saved /x/ folder is replaced by PathSistema plus img_menu/.
    EXPECT_EQ(bar->ImageFolder(), QStringLiteral("/opt/gestion/img_menu/"));
}

TEST_F(Persistence, ControlWithoutItemsSavesFalseAndLoadsDisabledDefaults)
{
    UtilZel bar(fx.context);
    bar.InitProperties();
    // With no items, every per-button value is written as false.
    bar.ClearItems();
    MapPropertyBag bag;
    bar.WriteProperties(bag);
    int buttonEntries = 0;
    for (const QString& name : bag.names()) {
        // The filter keeps names ending in Enabled or Visible and skips the control-wide Enabled,
        // leaving the 46 per-button entries.
        if (!name.endsWith(QLatin1String("Enabled")) && !name.endsWith(QLatin1String("Visible")))
            continue;
        if (name == QLatin1String("Enabled"))
            continue;
        ++buttonEntries;
        EXPECT_FALSE(bag.ReadProperty(name).toBool()) << name.toStdString();
    }
    EXPECT_EQ(buttonEntries, 46);
    // Loading the all-false bag rebuilds the 19 default items, each disabled and hidden.
    auto copy = loaded(bag);
    ASSERT_EQ(copy->model().CantidadItems(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_FALSE(copy->model().item(i).Enabled) << i;
        EXPECT_FALSE(copy->model().item(i).Visible) << i;
    }
}

} // namespace
