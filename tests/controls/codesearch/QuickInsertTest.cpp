/*
 * Exercises quick insertion. The box is set up for a table, given a description and asked to
 * insert it through the plus image; the tests then check the code handed over, the rows written
 * and the messages shown. Codes are stored blank-padded to the table's code width and handed over
 * trimmed. The next code follows the highest blank-led or nine-led code and skips values already
 * taken. Some tables get extra columns or related accounting rows, some get no offer, and a failed
 * insertion leaves no rows and raises no event.
 */
#include "Fixture.h"

#include "controls/codesearch/QuickInsert.h"

#include <QLineEdit>

using codesearch::BusquedaCodigo;

namespace {

class QuickInsertTest : public CodeSearchTest {
protected:
    void SetUp() override
    {
        CodeSearchTest::SetUp();
        // TA_PAISES has a four-wide primary-key code, so storing a code that already exists would
        // fail.
        exec("CREATE TABLE ta_tareas (tarea nvarchar(10), usuario nvarchar(30))");
        exec("CREATE TABLE TA_PAISES (CODIGO nvarchar(4) PRIMARY KEY, DESCRIPCION nvarchar(50))");
    }

    // Types a description and asks for quick insertion; the code handed over, empty when none.
    QString insert(const QString& table, const QString& typed)
    {
        // Setup must succeed and show the plus image for every table these tests insert into.
        EXPECT_TRUE(setUpFor(table));
        EXPECT_FALSE(box().imgMas->isHidden());
        box().TxtBusqueda->setText(typed);
        QSignalSpy spy(&box(), &BusquedaCodigo::CodigoObtenido);
        box().imgMasClick();
        // At most one event per insertion; none means the insertion was refused or failed, and an
        // empty string is returned.
        EXPECT_LE(spy.count(), 1);
        return spy.count() == 1 ? box().codigo : QString();
    }

    QStringList codes(const QString& table)
    {
        return rows("SELECT CODIGO FROM " + table + " ORDER BY CODIGO");
    }

    // The purchase-reason tables with one model row for reason "   0".
    void purchaseReasonTables()
    {
        exec("CREATE TABLE V_TA_MotivoCpra (IDMotivoCpra nvarchar(4) PRIMARY KEY, DESCRIPCION nvarchar(50))");
        QString columns = "IdMotivoCpra nvarchar(4), CondIva nvarchar(4)";
        for (const char* c :
             {"Repuestos",    "Servicios",     "Otros",         "V_DFI_CTAVTA",    "V_DFI_IMPINT",
              "V_DFI_PERCIB", "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO", "C_CFI_CTACPRA",
              "C_CFI_IMPINT", "C_CFI_PERCIB",  "C_CFI_PERCIVA", "C_CFI_PERCGAN",   "C_CFI_DESCUENTO",
              "PG_DESCUENTO", "PG_RETGAN",     "PG_RETIB",      "PG_RETIVA",       "PG_ANTICIPOS",
              "CB_DESCUENTO", "CB_RETGAN",     "CB_RETIB",      "CB_RETIVA",       "CB_ANTICIPOS",
              "CFI_IVARI",    "CFI_IVARNI",    "C_CFI_IMPITC",  "CFI_IVARI1",      "CFI_IVARI2"})
            columns += QStringLiteral(", %1 nvarchar(20)").arg(QLatin1String(c));
        exec("CREATE TABLE V_TA_Input_Compras (" + columns + ")");
        // The unique index on reason and tax condition makes a second row with the same pair fail.
        // The model row for reason '   0' holds the account columns new reasons copy, with NULL
        // staying NULL.
        exec("CREATE UNIQUE INDEX IX_Input ON V_TA_Input_Compras (IdMotivoCpra, CondIva)");
        exec("INSERT INTO V_TA_MotivoCpra VALUES ('   0', 'Modelo')");
        exec("INSERT INTO V_TA_Input_Compras (IdMotivoCpra, CondIva, Repuestos, Servicios, CFI_IVARI2) "
             "VALUES ('   0', '   3', '1.1.1', NULL, '9.9')");
    }
};

// An empty table gives code 1, stored padded to four places as '   1' with the description as
// typed; the text box then shows the padded code.
TEST_F(QuickInsertTest, FirstCodeOfAnEmptyTable)
{
    EXPECT_EQ(insert("TA_PAISES", "Peru"), "1");
    EXPECT_EQ(rows("SELECT CODIGO, RTRIM(DESCRIPCION), LEN(DESCRIPCION) FROM TA_PAISES"),
              QStringList({"   1|Peru|4"}));
    EXPECT_EQ(box().TxtBusqueda->text(), "   1");
}

TEST_F(QuickInsertTest, NextCodeAfterTheHighestBlankLedOrNineLedCode)
{
    struct Case {
        QStringList existing;
        const char* expected;
    };
    // '  12' is the highest of the blank-led codes, so 13 follows. '9100' counts as nine-led, so
    // 9101 follows. ' 999' grows to 1000, filling all four places.
    const Case cases[] = {
        {{"  12", "   3"}, "  13"},
        {{"   5", "9100"}, "9101"},
        {{" 999"}, "1000"},
        {{"  12", "  13", "  14"}, "  15"},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM TA_PAISES");
        int n = 0;
        for (const QString& code : c.existing)
            exec(QStringLiteral("INSERT INTO TA_PAISES VALUES ('%1', 'Pais %2')").arg(code).arg(++n));
        // The handed-over code is trimmed, while the stored one keeps its padding, as the second
        // check shows.
        EXPECT_EQ(insert("TA_PAISES", "Nuevo"), QString::fromLatin1(c.expected).trimmed()) << c.expected;
        EXPECT_TRUE(codes("TA_PAISES").contains(QLatin1String(c.expected))) << c.expected;
    }
}

TEST_F(QuickInsertTest, ComputedCodeThatExistsIsSkipped)
{
    // "1000" begins with neither a blank nor a 9, so the highest-code rule does not see it
    exec("INSERT INTO TA_PAISES VALUES (' 999', 'A')");
    exec("INSERT INTO TA_PAISES VALUES ('1000', 'B')");
    exec("INSERT INTO TA_PAISES VALUES ('1001', 'C')");
    // The highest counted code ' 999' gives 1000, which exists, as does 1001, so the search moves
    // on to 1002.
    EXPECT_EQ(insert("TA_PAISES", "Nuevo"), "1002");
}

TEST_F(QuickInsertTest, MaintenanceCodesAreTwentyFiveWideWithTheAccount)
{
    exec("CREATE TABLE V_MA_MANTENIMIENTOS (CODIGO nvarchar(25), DESCRIPCION nvarchar(50), CUENTA "
         "nvarchar(10))");
    // Cuenta is written trimmed to CUENTA beside the new code.
    box().Cuenta = " C77 ";
    EXPECT_EQ(insert("V_MA_MANTENIMIENTOS", "Cambio de aceite"), "1");
    // LargoCodigo reports the width of 25 used for padding, so the stored code is 24 blanks then
    // 1.
    EXPECT_EQ(box().LargoCodigo(), 25);
    EXPECT_EQ(rows("SELECT CODIGO, CUENTA FROM V_MA_MANTENIMIENTOS"),
              QStringList({QString(24, ' ') + "1|C77"}));
}

TEST_F(QuickInsertTest, NewConditionIsWrittenWithItsDefaultsAndTodaysDate)
{
    exec("CREATE TABLE V_TA_Cpra_Vta (IDCOND_CPRA_VTA nvarchar(4), DESCRIPCION nvarchar(50), CantidadDias "
         "int, "
         "HabilitadoPara nvarchar(2), DtoMaximo money, FechaHora_Grabacion datetime)");
    // Commas and single quotes are removed from the description, so "Contado, 'ya'" is stored as
    // "Contado ya". The new condition also gets CantidadDias 1, HabilitadoPara VC, DtoMaximo 100
    // and the box's fixed today as its recording date.
    EXPECT_EQ(insert("V_TA_Cpra_Vta", "Contado, 'ya'"), "1");
    const QStringList r = rows("SELECT RTRIM(DESCRIPCION), CantidadDias, HabilitadoPara FROM V_TA_Cpra_Vta");
    EXPECT_EQ(r, QStringList({"Contado ya|1|VC"}));
    const QStringList dates = rows("SELECT FechaHora_Grabacion, DtoMaximo FROM V_TA_Cpra_Vta");
    ASSERT_EQ(dates.size(), 1);
    EXPECT_TRUE(dates.front().startsWith("2024-03-14")) << dates.front().toStdString();
    EXPECT_EQ(dates.front().section('|', 1).toDouble(), 100.0);
}

TEST_F(QuickInsertTest, NewPurchaseReasonGetsEightAccountingRowsAndOneEvent)
{
    purchaseReasonTables();
    // Reason '   1' gets eight Input rows, for conditions '   1' to '   8', each copying the model
    // row's account columns.
    EXPECT_EQ(insert("V_TA_MotivoCpra", "Fletes"), "1");
    EXPECT_EQ(
        rows("SELECT IdMotivoCpra, CondIva, Repuestos, Servicios, Otros, CFI_IVARI2 FROM V_TA_Input_Compras "
             "WHERE IdMotivoCpra = '   1' ORDER BY CondIva"),
        QStringList({"   1|   1|1.1.1|||9.9", "   1|   2|1.1.1|||9.9", "   1|   3|1.1.1|||9.9",
                     "   1|   4|1.1.1|||9.9", "   1|   5|1.1.1|||9.9", "   1|   6|1.1.1|||9.9",
                     "   1|   7|1.1.1|||9.9", "   1|   8|1.1.1|||9.9"}));
}

TEST_F(QuickInsertTest, FailureInTheLastAccountingRowLeavesNothingAndRaisesNoEvent)
{
    purchaseReasonTables();
    // the eighth row of the new reason "   1" collides with one already there
    exec("INSERT INTO V_TA_Input_Compras (IdMotivoCpra, CondIva) VALUES ('   1', '   8')");
    // Expected message: a fixed notice, then the table name joined directly to the INSERT text,
    // cut after its opening parenthesis.
    op_.expectMessage(
        "ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENU CORRESPONDIENTE.\r\nV_TA_MotivoCpraINSERT "
        "INTO V_TA_MotivoCpra(",
        platform::OK);
    // Nothing remains: the reason table keeps only its model row, the Input table keeps its two
    // earlier rows, no event fires and the typed text stays.
    EXPECT_EQ(insert("V_TA_MotivoCpra", "Fletes"), "");
    EXPECT_EQ(count("V_TA_MotivoCpra"), 1);
    EXPECT_EQ(count("V_TA_Input_Compras"), 2);
    EXPECT_EQ(box().TxtBusqueda->text(), "Fletes");
}

// With no model row in V_TA_Input_Ventas, only the reason itself is written.
TEST_F(QuickInsertTest, NewSalesReasonWithoutModelRowWritesTheReasonOnly)
{
    exec("CREATE TABLE V_TA_MotivoVta (IDMotivoVta nvarchar(4), DESCRIPCION nvarchar(50))");
    exec("CREATE TABLE V_TA_Input_Ventas (IdMotivoVta nvarchar(4), CondIva nvarchar(4))");
    EXPECT_EQ(insert("V_TA_MotivoVta", "Servicio"), "1");
    EXPECT_EQ(count("V_TA_MotivoVta"), 1);
    EXPECT_EQ(count("V_TA_Input_Ventas"), 0);
}

// Matching ignores letter case and surrounding blanks, so " peru " equals the stored 'Peru   '.
// Only the message shows and no row is added.
TEST_F(QuickInsertTest, DuplicateDescriptionGivesItsMessageOnly)
{
    exec("INSERT INTO TA_PAISES VALUES ('   1', 'Peru   ')");
    op_.expectMessage("El detalle ingresado ya existe, seleccionelo de la lista", platform::OK);
    EXPECT_EQ(insert("TA_PAISES", " peru "), "");
    EXPECT_EQ(count("TA_PAISES"), 1);
}

TEST_F(QuickInsertTest, BlankTextDoesNothing)
{
    // A text of blanks only writes nothing and raises no event.
    EXPECT_EQ(insert("TA_PAISES", "   "), "");
    EXPECT_EQ(count("TA_PAISES"), 0);
}

// With a user named, the plus image shows only when ta_tareas holds the task for that user: ana
// sees it, luis does not, and a name carrying quotes matches nobody. MA_RUBROS is never offered
// and keeps the four-wide code length.
TEST_F(QuickInsertTest, OfferDependsOnTheTableAndTheUsersTask)
{
    exec("INSERT INTO ta_tareas VALUES ('D010301', 'ana')");
    EXPECT_TRUE(setUpFor("TA_PAISES"));
    EXPECT_FALSE(box().imgMas->isHidden()); // no user: every listed table
    box().Usuario = "ana";
    EXPECT_TRUE(setUpFor("TA_PAISES"));
    EXPECT_FALSE(box().imgMas->isHidden());
    box().Usuario = "luis";
    EXPECT_TRUE(setUpFor("TA_PAISES"));
    EXPECT_TRUE(box().imgMas->isHidden());
    box().Usuario = "x' OR '1'='1";
    EXPECT_TRUE(setUpFor("TA_PAISES"));
    EXPECT_TRUE(box().imgMas->isHidden());
    box().Usuario.clear();
    EXPECT_TRUE(setUpFor("MA_RUBROS"));
    EXPECT_TRUE(box().imgMas->isHidden());
    EXPECT_EQ(box().LargoCodigo(), 4);
}

} // namespace
