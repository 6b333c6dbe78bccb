/*
 * Drives two toolbar screens. FrmCambiaProvDeOC moves a purchase order, and the stock movements
 * drawn from it, to another supplier. FrmActStockHist changes an article's unit of measure across
 * its stock movements. Tests type into fields by data-field name, send keys or call the screen's
 * handlers directly, and answer the scripted operator's prompts. The fixture's look-up records
 * each request as 'search|field' and returns a preset answer instead of opening a grid. FailOn
 * makes a chosen statement fail, to check that a failed save changes no table.
 */
#include "MaintenanceFixture.h"

#include "maintenance/FrmActStockHist.h"
#include "maintenance/FrmCambiaProvDeOC.h"
#include "platform/Text.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

using maintenance::FrmActStockHist;
using maintenance::FrmCambiaProvDeOC;
using maintenance::LookupRequest;

namespace {

// Order 345 has a row in every order table. Movements 1 and 2 form receiving report 77 drawn from
// it. Movement 3 is report 78 drawn from order 346 and, by its CHECK, accepts only unit '  99'.
// Movement 4 is an invoice with no origin.
class ToolbarTest : public MaintTest {
protected:
    void SetUp() override
    {
        MaintTest::SetUp();
        for (
            const char* sql : {
                "CREATE TABLE CO_OCompraPendientes (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), CUENTA "
                "nvarchar(15))",
                "CREATE TABLE VT_PROVEEDORES (CODIGO nvarchar(15), Razon_Social nvarchar(50), CALLE "
                "nvarchar(50), "
                "NUMERO nvarchar(10), PISO nvarchar(5), DEPARTAMENTO nvarchar(5), Telefono nvarchar(20), "
                "Localidad "
                "nvarchar(30), Provincia nvarchar(4), CPostal nvarchar(8), Documento_Tipo nvarchar(4), "
                "Numero_Documento nvarchar(20), IVA nvarchar(4))",
                "CREATE TABLE C_MV_CPTE (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), CUENTA nvarchar(15), "
                "NOMBRE "
                "nvarchar(50), DOMICILIO nvarchar(80), TELEFONO nvarchar(20), LOCALIDAD nvarchar(30), "
                "IDPROVINCIA "
                "nvarchar(4), CODIGOPOSTAL nvarchar(8), DOCUMENTOTIPO nvarchar(4), DOCUMENTONUMERO "
                "nvarchar(20), "
                "CONDICIONIVA nvarchar(4))",
                "CREATE TABLE C_MV_CPTE_OBSERV (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), CUENTA "
                "nvarchar(15))",
                "CREATE TABLE C_MV_CPTEINSUMOS (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), CUENTA "
                "nvarchar(15))",
                "CREATE TABLE C_MV_CPTETAREAS (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), CUENTA "
                "nvarchar(15))",
                // Movement 3 refuses any unit but its own.
                "CREATE TABLE V_MV_STOCK (ID int PRIMARY KEY, TC nvarchar(4), IDCOMPROBANTE nvarchar(13), "
                "TC_ORIGEN "
                "nvarchar(4), IDCOMPROBANTE_ORIGEN nvarchar(13), CUENTAPROVEEDOR nvarchar(15), IDARTICULO "
                "nvarchar(25), IDUNIDAD nvarchar(4), CHECK (ID <> 3 OR IDUNIDAD = '  99'))",
                "CREATE TABLE V_MA_ARTICULOS (IdArticulo nvarchar(25), codigobarra nvarchar(25), Descripcion "
                "nvarchar(50), IDUNIDAD nvarchar(4))",
                "CREATE TABLE V_TA_UNIDAD (IDUNIDAD nvarchar(4), Descripcion nvarchar(30))",
                "INSERT INTO CO_OCompraPendientes VALUES ('OC', '000100000345A', 'P1'), ('OC', "
                "'000100000346A', "
                "'P1')",
                "INSERT INTO VT_PROVEEDORES (CODIGO, Razon_Social, CALLE, NUMERO, PISO, DEPARTAMENTO, "
                "Localidad, "
                "Provincia, IVA) VALUES ('P1', 'VIEJO SA', 'X', '1', NULL, NULL, 'Y', '1', 'RI'), ('P2', "
                "'O''HIGGINS SA', 'SAN MARTIN', '123', NULL, 'B', ' ROSARIO ', '  21', 'RI')",
                "INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, NOMBRE) VALUES ('OC', '000100000345A', "
                "'P1', "
                "'VIEJO SA'), ('OC', '000100000346A', 'P1', 'VIEJO SA')",
                "INSERT INTO C_MV_CPTE_OBSERV VALUES ('OC', '000100000345A', 'P1')",
                "INSERT INTO C_MV_CPTEINSUMOS VALUES ('OC', '000100000345A', 'P1')",
                "INSERT INTO C_MV_CPTETAREAS VALUES ('OC', '000100000345A', 'P1')",
                "INSERT INTO V_MV_STOCK VALUES (1, 'IR', '000000000077R', 'OC', '000100000345A', 'P1', "
                "'ART1', "
                "'   1'), (2, 'IR', '000000000077R', 'OC', '000100000345A', 'P1', 'ART1', '   2'), (3, 'IR', "
                "'000000000078R', 'OC', '000100000346A', 'P1', 'ART1', '  99'), (4, 'FC', '000000000001A', "
                "'', '', 'P1', 'ART2', '   2')",
                "INSERT INTO V_TA_UNIDAD VALUES ('   1', 'UNIDAD'), ('   2', 'KILO'), ('  99', 'VIEJA')",
            })
            exec(QString::fromUtf8(sql));
        // Article codes are stored padded to 25 by padCode, so a typed ART1 only matches if the
        // screen pads it the same way.
        for (const char* code : {"ART1", "ART2"}) {
            exec(QStringLiteral("UPDATE V_MV_STOCK SET IDARTICULO = '%1' WHERE IDARTICULO = '%2'")
                     .arg(platform::text::padCode(QString::fromLatin1(code), 25), QString::fromLatin1(code)));
            exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('%1', '', 'ARTICULO %2', '   1')")
                     .arg(platform::text::padCode(QString::fromLatin1(code), 25), QString::fromLatin1(code)));
        }
        // Records each request and returns whatever answer the test last set; an empty answer
        // stands for no choice.
        lookup = [this](const LookupRequest& r) {
            requests << r.search + QLatin1Char('|') + r.returnedField;
            return answer;
        };
    }

    std::unique_ptr<FrmCambiaProvDeOC> orderWindow()
    {
        // The last argument counts bootstrap calls, letting a test check that construction ran it
        // once.
        return std::make_unique<FrmCambiaProvDeOC>(session, nullptr, lookup, [this] { ++bootstraps; });
    }
    void type(maintenance::ToolbarScreen& w, const char* dataField, const char* text)
    {
        w.field(QString::fromLatin1(dataField))->setText(QString::fromUtf8(text));
    }
    // Supplier P2 for order 0001-00000345-A, as typed.
    void typeOrder(maintenance::ToolbarScreen& w)
    {
        type(w, "PROVEEDOR", "P2");
        type(w, "SUCURSAL", "1");
        type(w, "NUMERO", "345");
        type(w, "LETRA", "A");
    }
    // Snapshot of every table a supplier change writes, for before-and-after comparison.
    QStringList orderTables()
    {
        QStringList s;
        for (const char* t :
             {"C_MV_CPTE", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS", "C_MV_CPTETAREAS", "V_MV_STOCK"})
            s << rows(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t));
        return s;
    }

    maintenance::Lookup lookup;
    QStringList requests;
    QString answer;
    int bootstraps = 0;
};

} // namespace

TEST_F(ToolbarTest, EscHidesWithoutAQuestion)
{
    auto w = orderWindow();
    EXPECT_EQ(bootstraps, 1);
    w->show();
    type(*w, "PROVEEDOR", "P2");
    // Escape hides the window even with a field typed, and asks nothing.
    w->Form_KeyDown(Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_F(ToolbarTest, F5OnAFieldWithoutTagDoesNothing)
{
    auto w = orderWindow();
    // With field 1's Tag cleared it has no look-up: focusing it disables the first button and F5
    // sends no request. Focusing field 0 enables it again.
    w->fields()[1]->setProperty("Tag", QString());
    w->txtfields_GotFocus(1);
    EXPECT_FALSE(w->buttons[0]->isEnabled());
    w->Form_KeyDown(Qt::Key_F5);
    EXPECT_TRUE(requests.isEmpty());
    w->txtfields_GotFocus(0);
    EXPECT_TRUE(w->buttons[0]->isEnabled());
}

TEST_F(ToolbarTest, EnterOnAnInvalidFieldKeepsTheFocusAndPadsNumbers)
{
    auto w = orderWindow();
    w->txtfields_GotFocus(0);
    ts.op.expectMessage(QStringLiteral("Debe informar un proveedor"), platform::OK);
    // Enter on a blank supplier shows the error, sets ErrorCampo and keeps IndiceActual on field
    // 0.
    w->txtfields_KeyDown(0, Qt::Key_Return);
    EXPECT_TRUE(w->ErrorCampo);
    EXPECT_EQ(w->IndiceActual, 0);
    type(*w, "SUCURSAL", "12");
    // Valid numbers are zero-padded on Enter, and focus moves to the next index: branch '12'
    // becomes '0012' and number '345' becomes '00000345'.
    w->txtfields_KeyDown(1, Qt::Key_Return);
    EXPECT_EQ(w->field(QStringLiteral("SUCURSAL"))->text(), QStringLiteral("0012"));
    EXPECT_EQ(w->IndiceActual, 2);
    type(*w, "NUMERO", "345");
    w->txtfields_KeyDown(2, Qt::Key_Return);
    EXPECT_EQ(w->field(QStringLiteral("NUMERO"))->text(), QStringLiteral("00000345"));
    type(*w, "NUMERO", "3x");
    // Text with a non-digit is left as typed, not padded.
    w->ValidaCampo(2);
    EXPECT_EQ(w->field(QStringLiteral("NUMERO"))->text(), QStringLiteral("3x"));
}

TEST_F(ToolbarTest, ValidaTodoReportsOnlyTheLowestFailingField)
{
    auto w = orderWindow();
    ts.op.expectMessage(QStringLiteral("Debe informar un proveedor"), platform::OK);
    // Each call shows only the lowest failing field's message. First it is the blank supplier,
    // then the unknown one. With ' P2 ', the supplier is accepted and its name is shown, so the
    // missing order is reported.
    EXPECT_FALSE(w->ValidaTodo());
    type(*w, "PROVEEDOR", "NADIE");
    ts.op.expectMessage(QStringLiteral("El proveedor informado es inexistente"), platform::OK);
    EXPECT_FALSE(w->ValidaTodo());
    type(*w, "PROVEEDOR", " P2 ");
    ts.op.expectMessage(QStringLiteral("La OC ingresada no es válida o es inexistente"), platform::OK);
    EXPECT_FALSE(w->ValidaTodo());
    EXPECT_EQ(w->lblProv->text(), QStringLiteral("O'HIGGINS SA"));
}

TEST_F(ToolbarTest, OrderLookUpFillsTheThreeFieldsAndShowsTheSupplier)
{
    // A non-numeric gTopDefault still yields TOP 1000 in the order query.
    session.gTopDefault = QStringLiteral("abc");
    auto w = orderWindow();
    // The answer is trimmed and split into branch 0001, number 00000345 and letter A, and the
    // order's current supplier P1 is shown.
    answer = QStringLiteral(" 000100000345A ");
    w->txtfields_GotFocus(2);
    w->Consultar();
    EXPECT_EQ(
        requests,
        QStringList{"SELECT TOP 1000 TC, IDCOMPROBANTE, CUENTA FROM CO_OCompraPendientes |IDCOMPROBANTE"});
    EXPECT_EQ(w->field(QStringLiteral("SUCURSAL"))->text(), QStringLiteral("0001"));
    EXPECT_EQ(w->field(QStringLiteral("NUMERO"))->text(), QStringLiteral("00000345"));
    EXPECT_EQ(w->field(QStringLiteral("LETRA"))->text(), QStringLiteral("A"));
    EXPECT_EQ(w->lblDatos->text(), QStringLiteral("Proveedor Actual: (P1) VIEJO SA"));
    // An empty answer from the supplier look-up leaves the field blank, so the missing-supplier
    // message follows.
    answer.clear();
    w->txtfields_GotFocus(0);
    ts.op.expectMessage(QStringLiteral("Debe informar un proveedor"), platform::OK);
    w->Consultar();
    EXPECT_EQ(requests.last(), QStringLiteral("VT_PROVEEDORES|CODIGO"));
}

TEST_F(ToolbarTest, SupplierChangeRewritesTheOrderAndItsReceivingReport)
{
    auto w = orderWindow();
    typeOrder(*w);
    ts.op
        .expectMessage(
            QStringLiteral("Este proceso cambiará el proveedor actual de la OC 000100000345A por el "
                           "seleccionado (P2) O'HIGGINS SA\r\n¿Confirma?"),
            platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    // F2 saves, and its confirmation names the order and the chosen supplier.
    w->Form_KeyDown(Qt::Key_F2);
    // Only order 345's header takes P2's name and address; order 346 keeps P1. The address is
    // built from CALLE, NUMERO, PISO and DEPARTAMENTO with NULLs as blanks, giving 'SAN MARTIN 123
    // B', and the locality is trimmed.
    EXPECT_EQ(
        rows("SELECT CUENTA, NOMBRE, DOMICILIO, LOCALIDAD, IDPROVINCIA, CONDICIONIVA FROM C_MV_CPTE ORDER BY "
             "IDCOMPROBANTE"),
        (QStringList{"P2|O'HIGGINS SA|SAN MARTIN 123  B|ROSARIO|  21|RI",
                     "P1|VIEJO SA|NULL|NULL|NULL|NULL"}));
    for (const char* t : {"C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS", "C_MV_CPTETAREAS"})
        EXPECT_EQ(rows(QStringLiteral("SELECT CUENTA FROM ") + QString::fromLatin1(t)), QStringList{"P2"})
            << t;
    // Movements 1 and 2 come from order 345 and change; 3 comes from order 346 and 4 has no
    // origin, so both keep P1.
    EXPECT_EQ(rows("SELECT ID, CUENTAPROVEEDOR FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"1|P2", "2|P2", "3|P1", "4|P1"}));
    // After a finished save every field is cleared and the supplier label goes back to '...'.
    for (QLineEdit* f : w->fields())
        EXPECT_TRUE(f->text().isEmpty());
    EXPECT_EQ(w->lblProv->text(), QStringLiteral("..."));
}

TEST_F(ToolbarTest, FailedLastStatementChangesNoTableAndShowsTheError)
{
    const QStringList before = orderTables();
    // The stock update fails, yet the whole snapshot must match the one taken before. That means
    // the earlier order-table writes are undone too, and the typed supplier stays in place.
    link.fragment = QStringLiteral("UPDATE V_MV_STOCK");
    auto w = orderWindow();
    typeOrder(*w);
    ts.op.expectMessage(QStringLiteral("¿Confirma?"), platform::Yes)
        .expectMessage(QStringLiteral("TABLA_QUE_NO_EXISTE_X"), platform::OK);
    w->Grabar();
    EXPECT_EQ(orderTables(), before);
    EXPECT_EQ(w->field(QStringLiteral("PROVEEDOR"))->text(), QStringLiteral("P2"));
}

TEST_F(ToolbarTest, EnterAtTheConfirmationWritesNothing)
{
    const QStringList before = orderTables();
    auto w = orderWindow();
    typeOrder(*w);
    // kEnter takes the dialog's default, which must be No, so nothing is written.
    ts.op.expectMessage(QStringLiteral("¿Confirma?"), testsupport::ScriptedOperator::kEnter);
    w->Grabar();
    EXPECT_EQ(ts.op.messageDefaults(), QList<int>{platform::No});
    EXPECT_EQ(orderTables(), before);
}

TEST_F(ToolbarTest, ReceivingReportWithOtherOrdersIsAskedBeforeAnyWrite)
{
    // Movement 3 now also belongs to report 77, so that report spans orders 345 and 346 and the
    // screen asks about it.
    exec("UPDATE V_MV_STOCK SET IDCOMPROBANTE = '000000000077R' WHERE ID = 3");
    auto w = orderWindow();
    typeOrder(*w);
    ts.op.expectMessage(QStringLiteral("¿Confirma?"), platform::Yes)
        .expectMessage(
            QStringLiteral("integra un IR(Informe de Recepción) con las siguientes OCs: \r\n000100000345A\r\n"
                           "000100000346A\r\n"),
            testsupport::ScriptedOperator::kEnter) // No
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    w->Grabar();
    // Declining the shared report leaves every movement on P1, while the order tables still move
    // to P2.
    EXPECT_EQ(rows("SELECT CUENTAPROVEEDOR FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"P1", "P1", "P1", "P1"}));
    EXPECT_EQ(rows("SELECT CUENTA FROM C_MV_CPTETAREAS"), QStringList{"P2"});
}

TEST_F(ToolbarTest, StockUnitChangeCountsTheRowsItCouldNotChange)
{
    // This screen takes the look-up but no bootstrap callback.
    FrmActStockHist w(session, nullptr, lookup);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Actulización de Stock Histórico"));
    type(w, "IDARTICULO", "ART1");
    type(w, "IDUNIDAD", "1");
    ts.op
        .expectMessage(
            QStringLiteral("Este proceso cambiará para el artículo ART1 la unidad de medida actual por la "
                           "seleccionada (   1) en todas sus apariciones"),
            platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado. No se pudieron actualizar 1 movimientos."),
                       platform::OK);
    // Labels show the article's and unit's descriptions. Movement 2 changes to '   1', but
    // movement 3's CHECK refuses the change and is counted as not updated. Movement 4 belongs to
    // ART2 and is left alone.
    w.Grabar();
    EXPECT_EQ(w.lblArt->text(), QStringLiteral("ARTICULO ART1"));
    EXPECT_EQ(w.lblUD->text(), QStringLiteral("UNIDAD"));
    EXPECT_EQ(rows("SELECT ID, IDUNIDAD FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"1|   1", "2|   1", "3|  99", "4|   2"}));
}

TEST_F(ToolbarTest, PreviousUnitRestrictsTheChangeAndItsLookUpFillsItself)
{
    // Movement 5 has a unit other than the previous unit chosen below, so it must be left alone.
    exec(QStringLiteral("INSERT INTO V_MV_STOCK (ID, IDARTICULO, IDUNIDAD) VALUES (5, '%1', '  42')")
             .arg(platform::text::padCode(QStringLiteral("ART1"), 25)));
    FrmActStockHist w(session, nullptr, lookup);
    type(w, "IDARTICULO", "ART1");
    type(w, "IDUNIDAD", "1");
    answer = QStringLiteral("2");
    // Consulting from field 2 queries V_TA_UNIDAD, and the answer '2' fills only the previous-unit
    // field.
    w.txtfields_GotFocus(2);
    w.Consultar();
    EXPECT_EQ(requests, QStringList{"V_TA_UNIDAD|IdUnidad"});
    EXPECT_EQ(w.field(QStringLiteral("IdUnidadant"))->text(), QStringLiteral("2"));
    EXPECT_EQ(w.field(QStringLiteral("IdUnidad"))->text(), QStringLiteral("1"));
    ts.op.expectMessage(QStringLiteral("¿Confirma?"), platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    w.Grabar();
    // Only movements with the previous unit change: movement 2 moves to '   1', while 3 and 5 keep
    // theirs.
    EXPECT_EQ(rows("SELECT ID, IDUNIDAD FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"1|   1", "2|   1", "3|  99", "4|   2", "5|  42"}));
}

TEST_F(ToolbarTest, BlankArticleIsReportedBeforeTheUnit)
{
    FrmActStockHist w(session, nullptr, lookup);
    ts.op.expectMessage(QStringLiteral("Debe ingresar un código de Artículo"), platform::OK);
    // With both fields blank, the article message is the one shown.
    w.Grabar();
    type(w, "IDARTICULO", "ART1");
    type(w, "IDUNIDAD", "77");
    ts.op.expectMessage(QStringLiteral("La Unidad de Medida ingresada es inexistente"), platform::OK);
    w.Grabar();
    // An unknown unit leaves its description label at '...'.
    EXPECT_EQ(w.lblUD->text(), QStringLiteral("..."));
}
