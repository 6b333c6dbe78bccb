/*
 * Tests how UtilZelBar settles on a toolbar style from INI sections, the environment, the command
 * line and an optional library read, and how ToolbarModel applies a colour style. Each stored
 * number is turned into a style by MapearEstilo: stored 0 to 4 give styles 1 to 5, and anything
 * else gives style 2. Every fixture builds a fresh ContextFixture, so each test starts with its
 * own scratch folder and the environment USERNAME=ANA, COMPUTERNAME=PC1. INI text and environment
 * changes made by one test stay inside that test.
 */
#include "ToolbarFixtures.h"

#include "platform/Ini.h"

#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;

namespace {

// fx is declared before bar, so its context is filled in before bar is built from it.
struct Styles : ::testing::Test {
    ContextFixture fx;
    UtilZelBar bar{fx.context};
};

TEST_F(Styles, CandidateSectionsComeInTheirOrder)
{
    // The user and module are trimmed and uppercased. PC1 comes from the fixture's COMPUTERNAME,
    // and the list order is the order in which sections are tried.
    EXPECT_EQ(bar.candidateSections(QStringLiteral("ana"), QStringLiteral(" Ventas ")),
              (QStringList{QStringLiteral("ANAStyles"), QStringLiteral("PC1|ANAStyles"),
                           QStringLiteral("ANA_VENTASStyles"), QStringLiteral("PC1|ANA_VENTASStyles"),
                           QStringLiteral("VENTAS_VENTASStyles")}));
    // With no user, only one candidate name is left.
    EXPECT_EQ(bar.candidateSections(QString(), QStringLiteral("V")).size(), 1);
}

TEST_F(Styles, SectionWithAnOutOfRangeNumberIsPassedOver)
{
    // ANAStyles is the first candidate, but its 150 is out of range, so the search moves on to the
    // next candidate that holds a usable number.
    fx.writeIni("[ANAStyles]\r\nStyles=150\r\n[PC1|ANA_VENTASStyles]\r\nStyles=3\r\n");
    EXPECT_EQ(bar.SeccionEstilos(FamilyIniName, QStringLiteral("ANA"), QStringLiteral("VENTAS")),
              QStringLiteral("PC1|ANA_VENTASStyles"));
    // Stored 3 maps to style 4. The lowercase user and module reach the same section as the
    // uppercase ones.
    EXPECT_EQ(bar.ObtenerEstiloBarra(QStringLiteral("ana"), QStringLiteral("ventas")), 4);
}

TEST_F(Styles, NoCandidateTakesTheFirstStylesSectionOfTheFile)
{
    // None of the candidates exists. The first section whose name ends in "Styles", in any case,
    // is chosen even without a Styles key, and the later ZStyles with a value is never reached.
    fx.writeIni("[Otros]\r\nx=1\r\n[juan_viejoSTYLES]\r\nnada=1\r\n[ZStyles]\r\nStyles=2\r\n");
    EXPECT_EQ(bar.SeccionEstilos(FamilyIniName, QStringLiteral("ANA"), QStringLiteral("VENTAS")),
              QStringLiteral("juan_viejoSTYLES"));
    // That section has no value: the resolution goes on to the fallbacks (default "4", style 5).
    EXPECT_EQ(bar.ObtenerEstiloBarra(QStringLiteral("ANA"), QStringLiteral("VENTAS")), 5);
}

TEST(StyleMapping, StoredNumbersBecomeStyles)
{
    // Stored 0 to 4 give one more than themselves; 7 and -1, like any other number, give style 2.
    const std::pair<int, int> table[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {7, 2}, {-1, 2}};
    for (const auto& [stored, style] : table)
        EXPECT_EQ(MapearEstilo(stored), style) << stored;
}

TEST_F(Styles, NothingConfiguredGivesStyleFiveWithoutTheLibraryAndOneWithIt)
{
    // With an empty INI and no library read, the fallback default "4" maps to 5.
    EXPECT_EQ(bar.ObtenerEstiloBarra(QString(), QString()), 5);
    // The library read is asked for the family INI by name, the first candidate section built from
    // USERNAME, and the key Styles. Handing back its own default gives style 1, so that default
    // must be a value that maps to 1.
    fx.context.libraryIniRead = [](const QString& file, const QString& section, const QString& key,
                                   const QString& def) {
        EXPECT_EQ(file, QStringLiteral("qelvix.ini"));
        EXPECT_EQ(section, QStringLiteral("ANAStyles"));
        EXPECT_EQ(key, QStringLiteral("Styles"));
        return def;
    };
    EXPECT_EQ(bar.ObtenerEstiloBarra(QString(), QString()), 1);
}

TEST_F(Styles, DatabaseSectionIsTheLastResort)
{
    // GDBNAME supplies the database name. The section name uses it uppercased, and the stored
    // Estilo 2 maps to style 3.
    fx.env.insert(QStringLiteral("GDBNAME"), QStringLiteral("compras"));
    fx.writeIni("[UtilZelBar_COMPRAS]\r\nEstilo=2\r\n");
    EXPECT_EQ(bar.BaseEstilo(), QStringLiteral("compras"));
    EXPECT_EQ(bar.ObtenerEstiloBarra(QString(), QString()), 3);
}

TEST_F(Styles, CommandLineTagIsReadWithQuotesAndBlanks)
{
    // The tag spans two arguments. Its name matches in any case, blanks around '=' and the quotes
    // are dropped, and the value stops at ';'.
    fx.context.arguments = {QStringLiteral("@Server=x;@DBNAME ="),
                            QStringLiteral("\"Ventas Sur\" ;@Usuario=u")};
    EXPECT_EQ(bar.LeerParametroLinea(QStringLiteral("@dbname")), QStringLiteral("Ventas Sur"));
    EXPECT_EQ(bar.BaseEstilo(), QStringLiteral("Ventas Sur"));
    // A tag that only begins a longer name gives no value, and the exact @DbName=2 later in the
    // line is not returned either.
    fx.context.arguments = {QStringLiteral("@DbNameX=1;@DbName=2;")};
    EXPECT_EQ(bar.LeerParametroLinea(QStringLiteral("@dbname")), QString());
    fx.context.arguments.clear();
    // With no arguments, ZVK_DBNAME is taken over DBNAME, and its blanks are trimmed.
    fx.env.insert(QStringLiteral("ZVK_DBNAME"), QStringLiteral(" z "));
    fx.env.insert(QStringLiteral("DBNAME"), QStringLiteral("d"));
    EXPECT_EQ(bar.BaseEstilo(), QStringLiteral("z"));
}

TEST_F(Styles, UserNameFallsBackToUserThenDefault)
{
    // USERNAME is tried first, then USER, and "DEFAULT" is used when neither is set.
    fx.env.remove(QStringLiteral("USERNAME"));
    fx.env.insert(QStringLiteral("USER"), QStringLiteral("pepe"));
    EXPECT_EQ(bar.UsuarioEstilo(), QStringLiteral("pepe"));
    fx.env.remove(QStringLiteral("USER"));
    EXPECT_EQ(bar.UsuarioEstilo(), QStringLiteral("DEFAULT"));
}

TEST_F(Styles, PathHelpers)
{
    // The text is trimmed and a '/' is added unless it already ends in '/' or '\'. Blank input
    // gives an empty string rather than "/".
    EXPECT_EQ(UtilZelBar::AgregarBarra(QStringLiteral(" /a/b/ ")), QStringLiteral("/a/b/"));
    EXPECT_EQ(UtilZelBar::AgregarBarra(QStringLiteral("c:\\x\\")), QStringLiteral("c:\\x\\"));
    EXPECT_EQ(UtilZelBar::AgregarBarra(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(UtilZelBar::AgregarBarra(QStringLiteral("  ")), QString());
    // A bare file name goes under programFolder, the family INI name in any case resolves to
    // familyIniPath, and an absolute path is returned unchanged.
    EXPECT_EQ(bar.RutaCompleta(QStringLiteral("otro.ini")),
              fx.context.programFolder + QStringLiteral("otro.ini"));
    EXPECT_EQ(bar.RutaCompleta(QStringLiteral("QELVIX.INI")), fx.context.familyIniPath);
    EXPECT_EQ(bar.RutaCompleta(QStringLiteral("/tmp/x.ini")), QStringLiteral("/tmp/x.ini"));
}

TEST_F(Styles, FileLookupsReadTheirOwnSections)
{
    fx.writeFile(QStringLiteral("barra.ini"), "[UtilZelBar]\r\nEstilo=4\r\nSkin=0\r\n");
    const QString path = fx.dir.file(QStringLiteral("barra.ini"));
    // The two lookups read the same file but give different results: Estilo's 4 comes back as
    // stored, the other lookup gives 1, and a missing file gives 0.
    EXPECT_EQ(bar.EstiloDeArchivoBarra(path), 4);
    EXPECT_EQ(bar.EstiloDeArchivoEstilos(path), 1);
    EXPECT_EQ(bar.EstiloDeArchivoBarra(fx.dir.file(QStringLiteral("none.ini"))), 0);
}

struct StyleModel : ::testing::Test {
    ContextFixture fx;
    ToolbarModel model{fx.context};
};

TEST_F(StyleModel, OutOfRangeStylesApplyStyleTwo)
{
    // 0, 6 and -1 all fall outside 1 to 5, and each one applies style 2 with its full palette.
    for (int n : {0, 6, -1}) {
        model.ApplyColorStyle(n);
        EXPECT_EQ(model.EstiloActual(), 2);
        EXPECT_EQ(model.settings().NormalBackColor, rgb(42, 42, 42));
        EXPECT_EQ(model.settings().ActiveBackColor, rgb(59, 59, 59));
        EXPECT_EQ(model.settings().ActiveBarColor, rgb(204, 204, 204));
    }
}

TEST_F(StyleModel, EditorSchemeSetsItsLayout)
{
    // The editor scheme sets IconPx to 42 and ItemHeight to 600 but keeps style 3's background.
    // With true as the first argument, the height is 520 instead.
    model.ApplyColorStyle(3);
    model.AplicarEstiloVSCode(false, 16);
    EXPECT_EQ(model.settings().IconPx, 42);
    EXPECT_EQ(model.settings().ItemHeight, 600);
    EXPECT_EQ(model.settings().NormalBackColor, rgb(52, 52, 52));
    EXPECT_EQ(model.EstiloActual(), 3);
    model.AplicarEstiloVSCode(true, 16);
    EXPECT_EQ(model.settings().ItemHeight, 520);
}

TEST(SystemContext, ReadsTheLibraryValueFromTheFamilyIni)
{
    ContextFixture fx;
    fx.writeIni("[XStyles]\r\nStyles=3\r\n");
    // fromSystem fixes 15 twips per pixel. Its library read looks in the family INI, returning the
    // stored value for a section that exists and the caller's default for one that does not.
    const ToolbarContext c = ToolbarContext::fromSystem(fx.context.familyIniPath);
    EXPECT_EQ(c.twipsPerPixel, 15);
    ASSERT_TRUE(c.libraryIniRead);
    const QString ini = QStringLiteral("qelvix.ini");
    EXPECT_EQ(c.libraryIniRead(ini, QStringLiteral("XStyles"), QStringLiteral("Styles"), QStringLiteral("0")),
              QStringLiteral("3"));
    EXPECT_EQ(c.libraryIniRead(ini, QStringLiteral("YStyles"), QStringLiteral("Styles"), QStringLiteral("0")),
              QStringLiteral("0"));
}

TEST(Units, ZeroTwipsPerPixelGivesZeroPixels)
{
    ContextFixture fx;
    // A zero ratio gives 0 pixels instead of dividing by zero.
    fx.context.twipsPerPixel = 0;
    ToolbarModel model(fx.context);
    EXPECT_EQ(model.TwipsAPixeles(500), 0);
}

} // namespace
