/*
 * Tests restrictedViews, which rewrites references to a set of objects into their SS_ restricted
 * views for users who are not administrators, and removes the @Admin_ marker in every case. The
 * rules carry the administrator flag, the confidentiality setting, the executable name and two
 * exempt lists. user builds non-administrator rules with the default lists.
 */
#include "dbaccess/RestrictedViews.h"

#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

// Defaults to confidentiality off and the executable name "actualizador".
RestrictedViewRules user(bool confidencialidad = false, const QString& exe = QStringLiteral("actualizador"))
{
    RestrictedViewRules r;
    r.confidencialidad = confidencialidad;
    r.executable = exe;
    r.depositoExempt = defaultDepositoExempt();
    r.familiasExempt = defaultFamiliasExempt();
    return r;
}

struct RewriteCase {
    const char* in;
    const char* out;
};

TEST(RestrictedViews, RewritesTheSevenObjectsForNonAdministrators)
{
    // Names match regardless of case, and the view name is written in capitals. SS_ names are left
    // alone. Spaces, parentheses, braces, dots, commas, tabs, line ends and both ends of the text
    // all delimit a name. The CCOSTO object's view is spelled with an extra underscore. A marked
    // name loses only the marker and keeps its case, while an unmarked copy in the same statement
    // is still rewritten. A longer name such as ma_cuentas_x is not touched. CREATE VIEW text is
    // left unchanged.
    const RewriteCase cases[] = {
        {"SELECT A.CODIGO FROM MA_CUENTAS A", "SELECT A.CODIGO FROM SS_MA_CUENTAS A"},
        {"select * from ma_cuentas where x = 1", "select * from SS_MA_CUENTAS where x = 1"},
        {"SELECT * FROM SS_MA_CUENTAS X", "SELECT * FROM SS_MA_CUENTAS X"},
        {"SELECT (MA_CUENTAS.A) FROM X", "SELECT (SS_MA_CUENTAS.A) FROM X"},
        {"{MA_CUENTAS.A}", "{SS_MA_CUENTAS.A}"},
        {" AC_CUENTASDIARIO_CCOSTO ", " SS_AC_CUENTAS_DIARIO_CCOSTO "},
        {" AC_CUENTASDIARIO ", " SS_AC_CUENTASDIARIO "},
        {" V_TA_CAJAS ", " SS_V_TA_CAJAS "},
        {" V_TA_DEPOSITO ", " SS_V_TA_DEPOSITO "},
        {" V_TA_FAMILIAS ", " SS_V_TA_FAMILIAS "},
        {"SELECT * FROM @Admin_V_TA_Cajas C", "SELECT * FROM V_TA_Cajas C"},
        {"SELECT * FROM @Admin_MA_CUENTAS A JOIN MA_CUENTAS B ON 1=1",
         "SELECT * FROM MA_CUENTAS A JOIN MA_CUENTAS B ON 1=1"},
        // Mended: the end of the text, commas, closing parentheses, tabs and line ends are delimiters.
        {"SELECT * FROM MA_CUENTAS", "SELECT * FROM SS_MA_CUENTAS"},
        {"SELECT * FROM MA_CUENTAS,V_TA_CAJAS", "SELECT * FROM SS_MA_CUENTAS,SS_V_TA_CAJAS"},
        {"SELECT * FROM (SELECT * FROM MA_CUENTAS)", "SELECT * FROM (SELECT * FROM SS_MA_CUENTAS)"},
        {"SELECT *\r\nFROM\tMA_CUENTAS\n", "SELECT *\r\nFROM\tSS_MA_CUENTAS\n"},
        // Names at either end of the text, among other "_".
        {"MA_CUENTAS", "SS_MA_CUENTAS"},
        {"x,ac_cuentasdiario", "x,SS_AC_CUENTASDIARIO"},
        {"SELECT A_B, C_D FROM ma_cuentas_x, (V_TA_CAJAS)",
         "SELECT A_B, C_D FROM ma_cuentas_x, (SS_V_TA_CAJAS)"},
        // Definitions are never rewritten: the restricted view is defined over the real table.
        {"DROP VIEW SS_MA_CUENTAS\r\nCREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE X = 1",
         "DROP VIEW SS_MA_CUENTAS\r\nCREATE VIEW SS_MA_CUENTAS AS SELECT * FROM MA_CUENTAS WHERE X = 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restrictedViews(QString::fromLatin1(c.in), user()), QString::fromLatin1(c.out)) << c.in;
}

// Statements naming none of the objects are given back with only the marker gone; a name written with a
// letter that folds to an ASCII one is still a name.
TEST(RestrictedViews, StatementsWithoutTheObjectsOnlyLoseTheMarker)
{
    const RewriteCase cases[] = {
        {"SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'",
         "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"},
        {"SELECT * FROM @Admin_TA_CAJAS", "SELECT * FROM TA_CAJAS"},
        {"SELECT * FROM MA_CUENTA", "SELECT * FROM MA_CUENTA"},
        {"CREATE VIEW X AS SELECT 1 FROM @ADMIN_T", "CREATE VIEW X AS SELECT 1 FROM T"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restrictedViews(QString::fromLatin1(c.in), user()), QString::fromLatin1(c.out)) << c.in;
    // U+017F folds to S when case is ignored, so the name matches and is replaced by the view name
    // in capitals.
    const QString longS = QString::fromUtf16(u"SELECT * FROM V_TA_CAJA\u017F");
    ASSERT_TRUE(longS.contains(QLatin1String("V_TA_CAJAS"), Qt::CaseInsensitive));
    EXPECT_EQ(restrictedViews(longS, user()), QStringLiteral("SELECT * FROM SS_V_TA_CAJAS"));
    // A non-ASCII letter elsewhere in the statement does not stop the rewrite.
    const QString accented = QString::fromUtf16(u"SELECT \u00D1 FROM ma_cuentas");
    EXPECT_EQ(restrictedViews(accented, user()), QString::fromUtf16(u"SELECT \u00D1 FROM SS_MA_CUENTAS"));
}

TEST(RestrictedViews, AdministratorsOnlyLoseTheMarker)
{
    RestrictedViewRules admin = user();
    // For an administrator, only the marker is removed.
    admin.esAdmin = true;
    EXPECT_EQ(restrictedViews(QStringLiteral("SELECT * FROM @ADMIN_MA_CUENTAS, MA_CUENTAS "), admin),
              QStringLiteral("SELECT * FROM MA_CUENTAS, MA_CUENTAS "));
}

TEST(RestrictedViews, JournalEntriesFollowTheConfidentialitySetting)
{
    const QString sql =
        QStringLiteral("SELECT * FROM MV_ASIENTOS M INNER JOIN MA_CUENTAS C ON M.CUENTA = C.CODIGO");
    // With confidentiality off, both statements come back unchanged, MA_CUENTAS included. With it
    // on, MV_ASIENTOS and MA_CUENTAS are both rewritten.
    EXPECT_EQ(restrictedViews(sql, user(false)), sql);
    EXPECT_EQ(
        restrictedViews(sql, user(true)),
        QStringLiteral("SELECT * FROM SS_MV_ASIENTOS M INNER JOIN SS_MA_CUENTAS C ON M.CUENTA = C.CODIGO"));
    const QString longer = QStringLiteral("SELECT * FROM V_MV_ASIENTOS_X JOIN MA_CUENTAS C ON 1=1");
    EXPECT_EQ(restrictedViews(longer, user(false)), longer);
}

TEST(RestrictedViews, FamilyProgramsKeepTheirObjects)
{
    const QString sql = QStringLiteral("SELECT * FROM V_TA_FAMILIAS F, V_TA_CAJAS C");
    // With the executable "bqtrans" and the default family list, V_TA_FAMILIAS is kept while
    // V_TA_CAJAS is still rewritten.
    EXPECT_EQ(restrictedViews(sql, user(false, QStringLiteral("bqtrans"))),
              QStringLiteral("SELECT * FROM V_TA_FAMILIAS F, SS_V_TA_CAJAS C"));
}

} // namespace
