#include "Fixture.h"

#include <QLineEdit>

using codesearch::BusquedaCodigo;

namespace {

class SearchTest : public CodeSearchTest {
protected:
    void SetUp() override
    {
        CodeSearchTest::SetUp();
        exec("CREATE TABLE VT_CLIENTES (CODIGO nvarchar(10), RAZON_SOCIAL nvarchar(50), TELEFONO "
             "nvarchar(30), "
             "Dada_De_Baja int DEFAULT 0, IDVENDEDOR nvarchar(4))");
        exec(
            "CREATE TABLE V_MV_CPTE (IDCOMPROBANTE nvarchar(10), CUENTA nvarchar(10), TELEFONO nvarchar(30), "
            "NOMBRE nvarchar(50))");
        exec("CREATE TABLE ta_USUARIOS (NOMBRE nvarchar(30), IdVendedor nvarchar(4))");
        exec("CREATE TABLE ta_tareas (tarea nvarchar(10), usuario nvarchar(30))");
    }

    void customer(const QString& code, const QString& name, const QString& phone, const QString& vendedor,
                  int baja = 0)
    {
        exec(QStringLiteral(
                 "INSERT INTO VT_CLIENTES (CODIGO, RAZON_SOCIAL, TELEFONO, Dada_De_Baja, IDVENDEDOR) "
                 "VALUES ('%1', '%2', %3, %4, '%5')")
                 .arg(code, QString(name).replace("'", "''"),
                      phone.isNull() ? QStringLiteral("NULL") : "'" + phone + "'", QString::number(baja),
                      vendedor));
    }
};

TEST_F(SearchTest, PhoneSearchOffersCustomerAndDocumentPhonesWithoutLetters)
{
    customer("C1", "Juan Perez", "4555-1234", "7");
    customer("C2", "Ana", "abc4555123", "7"); // letters: left out
    customer("C3", "Corto", "4555", "7");     // fewer than six digits
    customer("C4", " ", "4555-7777", "7");    // no name: the number alone
    exec("INSERT INTO V_MV_CPTE VALUES ('D1', 'C1', '4555-9999', 'Mostrador')");
    exec("INSERT INTO V_MV_CPTE VALUES ('D2', 'C2', '4555-8888', 'Otra cuenta')");
    exec("INSERT INTO V_MV_CPTE VALUES ('D3', 'C1', 'x4555-6666', 'Letras')");

    box().Cuenta = "C1";
    QString table = "VT_CLIENTES_TEL";
    ASSERT_TRUE(box().BusquedaDisponible(table));
    EXPECT_TRUE(table.endsWith(") AS X"));
    EXPECT_TRUE(table.contains("NOT LIKE '%[a-zA-Z]%'"));
    search("4555");
    QStringList lines;
    for (int i = 0; i < box().LstBusqueda->count(); ++i)
        lines << box().LstBusqueda->item(i)->data(BusquedaCodigo::DescriptionRole).toString() + "=" +
                     box().LstBusqueda->item(i)->data(BusquedaCodigo::CodeRole).toString();
    EXPECT_EQ(lines, QStringList({"4555-1234 - Juan Perez=C1", "4555-7777=C4", "4555-9999 - Mostrador=D1"}));
}

TEST_F(SearchTest, CustomersOfTheUsersSalespersonMatchEveryTypedWord)
{
    exec("INSERT INTO ta_USUARIOS VALUES (' ana ', '7')");
    customer("C1", "Juan Perez", {}, "7");
    customer("C2", "Juan Carlos Perez", {}, "7");
    customer("C3", "Juan Perez", {}, "8");
    customer("C4", "Juana Perez", {}, "7", 1);
    customer("C5", "Perez Juan", {}, "7");
    box().Usuario = "ana";
    ASSERT_TRUE(setUpFor("vt_clientes"));
    EXPECT_EQ(box().definition().filtroAdicional, "and Dada_De_Baja = 0 and IDVENDEDOR = '7'");
    search("juan perez");
    EXPECT_EQ(listedCodes(), QStringList({"C2", "C1"}));
    EXPECT_TRUE(box().Buscar.isEmpty());
    EXPECT_EQ(box().TextoIngresado, "juan perez");
    const QString line = box().LstBusqueda->item(1)->text();
    EXPECT_EQ(line, "Juan Perez" + QString(50, ' ') + "C1");
}

TEST_F(SearchTest, AtMostOneHundredRowsAreListed)
{
    exec("CREATE TABLE MA_RUBROS (Codigo nvarchar(4), Descripcion nvarchar(50))");
    for (int i = 0; i < 150; ++i)
        exec(QStringLiteral("INSERT INTO MA_RUBROS VALUES ('%1', 'Rubro %1')").arg(i, 4, 10, QChar('0')));
    ASSERT_TRUE(setUpFor("MA_RUBROS"));
    search("rubro");
    EXPECT_EQ(box().LstBusqueda->count(), 100);
}

TEST_F(SearchTest, QuotesInTheTypedTextFindTheirRowAndChangeNothing)
{
    customer("C1", "O'Brien", {}, "7");
    customer("C2", "Otro", {}, "7");
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    search("O'Brien");
    EXPECT_EQ(listedCodes(), QStringList({"C1"}));
    search("x' OR '1'='1");
    EXPECT_EQ(box().LstBusqueda->count(), 0);
    search("x'); DELETE FROM VT_CLIENTES; --");
    EXPECT_EQ(box().LstBusqueda->count(), 0);
    EXPECT_EQ(count("VT_CLIENTES"), 2);
    EXPECT_EQ(count("ta_USUARIOS"), 0);
}

TEST_F(SearchTest, TypedWildcardsStayWildcards)
{
    customer("C1", "Tornillo", {}, "7");
    customer("C2", "Tuerca", {}, "7");
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    search("T_r");
    EXPECT_EQ(listedCodes(), QStringList({"C1"}));
    search("t%a");
    EXPECT_EQ(listedCodes(), QStringList({"C2"}));
}

TEST_F(SearchTest, AnAccentedUpperCaseNameIsFoundTypedInLowerCase)
{
    customer("C1", "MUÑOZ ÁLVAREZ", {}, "7");
    customer("C2", "MUNOZ ALVAREZ", {}, "7");
    customer("C3", "Peña", {}, "7");
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    search("muñoz");
    EXPECT_EQ(listedCodes(), QStringList({"C1"}));
    search("álvarez");
    EXPECT_EQ(listedCodes(), QStringList({"C1"}));
    search("PEÑA");
    EXPECT_EQ(listedCodes(), QStringList({"C3"}));
}

TEST_F(SearchTest, ArticleSearchGoesThroughThePriceList)
{
    exec("CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25), DESCRIPCION nvarchar(50), SUSPENDIDO int)");
    exec("CREATE TABLE V_MA_PRECIOS (IDARTICULO nvarchar(25), IDLISTA nvarchar(4), PRECIO money)");
    exec("INSERT INTO V_MA_ARTICULOS VALUES ('A1', 'Tornillo', 0)");
    exec("INSERT INTO V_MA_ARTICULOS VALUES ('A2', 'Tornillo largo', 1)");
    exec("INSERT INTO V_MA_ARTICULOS VALUES ('A3', 'Tornillo corto', 0)");
    exec("INSERT INTO V_MA_ARTICULOS VALUES ('ABCDEFGHIJKLMNOPQRST', 'Tornillo fino', 0)");
    exec("INSERT INTO V_MA_PRECIOS VALUES ('A1', '   1', 10)");
    exec("INSERT INTO V_MA_PRECIOS VALUES ('A2', '   1', 10)");
    exec("INSERT INTO V_MA_PRECIOS VALUES ('A3', '   2', 10)");
    exec("INSERT INTO V_MA_PRECIOS VALUES ('ABCDEFGHIJKLMNOPQRST', '   1', 10)");
    box().idLista = "1";
    ASSERT_TRUE(setUpFor("V_MA_ARTICULOS"));
    search("torn");
    EXPECT_EQ(listedCodes(), QStringList({"A1", "ABCDEFGHIJKLMNOPQRST"}));
}

TEST_F(SearchTest, ModelSearchListsEachNameOnce)
{
    exec("CREATE TABLE MA_MODELOS (NOMBRE nvarchar(30), MARCA nvarchar(10))");
    exec("INSERT INTO MA_MODELOS VALUES ('Corsa', 'A')");
    exec("INSERT INTO MA_MODELOS VALUES ('Corsa', 'B')");
    exec("INSERT INTO MA_MODELOS VALUES ('Gol', 'C')");
    ASSERT_TRUE(setUpFor("MA_MODELOS"));
    search("cor");
    EXPECT_EQ(listedCodes(), QStringList({"Corsa"}));
    EXPECT_EQ(box().LstBusqueda->item(0)->data(BusquedaCodigo::DescriptionRole).toString(), "Corsa");
}

TEST_F(SearchTest, VehiclesShowTheirColumnsJoinedAndHandOverThePlate)
{
    exec("CREATE TABLE MA_VEHICULOS (PATENTE nvarchar(10), TIPO_VEHICULO nvarchar(10), MARCA nvarchar(10), "
         "MODELO nvarchar(10), TIPO nvarchar(10))");
    exec("INSERT INTO MA_VEHICULOS VALUES ('AB123', 'Camion', 'Marca', NULL, 'T1')");
    ASSERT_TRUE(setUpFor("MA_VEHICULOS"));
    search("camion");
    ASSERT_EQ(listedCodes(), QStringList({"AB123"}));
    EXPECT_EQ(box().LstBusqueda->item(0)->data(BusquedaCodigo::DescriptionRole).toString(),
              "AB123 Camion Marca  T1");
}

TEST_F(SearchTest, ArticleViewSearchesDescriptionAndArticleCode)
{
    exec("CREATE TABLE VT_MA_ARTICULOS (IDARTICULO nvarchar(25), DESCRIPCION nvarchar(50), SUSPENDIDO int)");
    exec("INSERT INTO VT_MA_ARTICULOS VALUES ('A1', 'Tuerca', 0)");
    exec("INSERT INTO VT_MA_ARTICULOS VALUES ('A2', 'Tuerca vieja', 1)");
    ASSERT_TRUE(setUpFor("VT_MA_ARTICULOS"));
    search("tuer");
    EXPECT_EQ(listedCodes(), QStringList({"A1"}));
}

TEST_F(SearchTest, NameOutsideTheCatalogueCannotSearch)
{
    customer("C1", "Juan", {}, "7");
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    EXPECT_FALSE(setUpFor(" VT_CLIENTES"));
    EXPECT_EQ(box().definition().filtroAdicional, "and Dada_De_Baja = 0");
    search("juan");
    EXPECT_EQ(box().LstBusqueda->count(), 0); // no columns left over from the previous table
}

TEST_F(SearchTest, OpenNamesThatAreNoIdentifiersAreRefused)
{
    QString table = "MA_X WHERE 1=1; DELETE FROM VT_CLIENTES --";
    customer("C1", "Juan", {}, "7");
    EXPECT_FALSE(box().BusquedaDisponible(table));
    EXPECT_TRUE(box().Tabla().isEmpty());
    search("juan");
    EXPECT_EQ(count("VT_CLIENTES"), 1);
}

TEST_F(SearchTest, HostTextIsSearchedAsSoonAsTheTableIsSet)
{
    customer("C1", "Juan", {}, "7");
    box().Buscar = " jua ";
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    EXPECT_EQ(box().TxtBusqueda->text(), "jua");
    EXPECT_EQ(listedCodes(), QStringList({"C1"}));
    EXPECT_EQ(box().TxtBusqueda->maxLength(), 50);
}

// Settings ------------------------------------------------------------------------------------

TEST_F(SearchTest, SwitchOffValuesAreReadWithoutRegardToCase)
{
    exec("INSERT INTO TA_CONFIGURACION VALUES ('DeshabilitaBusquedaCodigo', 'DATOS', 'si', NULL)");
    exec("INSERT INTO TA_CONFIGURACION VALUES ('DeshabilitaBusquedaCodigoArt', 'VENTAS', 'NO', NULL)");
    box().setgConnString("Provider=SQLOLEDB;Server=sqlite;DATABASE=EMPRESA;Uid=sa;Pwd=;");
    box().AbrirConexion();
    EXPECT_TRUE(box().Conectado());
    EXPECT_EQ(box().connection().DefaultDatabase(), "EMPRESA");
    EXPECT_EQ(box().connection().CommandTimeout(), 60);
    EXPECT_TRUE(box().DeshabilitarBCTodos);
    EXPECT_FALSE(box().DeshabilitarBCArticulos);
    QString table = "VT_CLIENTES";
    EXPECT_FALSE(box().BusquedaDisponible(table));
}

TEST_F(SearchTest, EmptyOrMissingSwitchesLeaveTheSearchOn)
{
    exec("INSERT INTO TA_CONFIGURACION VALUES ('DeshabilitaBusquedaCodigoArt', 'DATOS', '', NULL)");
    box().AbrirConexion();
    EXPECT_FALSE(box().DeshabilitarBCTodos);
    EXPECT_FALSE(box().DeshabilitarBCArticulos);
    QString aux = "before";
    EXPECT_EQ(box().sp_Cfg("NoExiste", &aux), " ");
    EXPECT_TRUE(aux.isEmpty());
}

TEST_F(SearchTest, ArticleSwitchRefusesTheArticleTableOnly)
{
    exec("INSERT INTO TA_CONFIGURACION VALUES ('DeshabilitaBusquedaCodigoArt', 'DATOS', 'Si', NULL)");
    box().AbrirConexion();
    EXPECT_FALSE(setUpFor("V_MA_ARTICULOS"));
    EXPECT_EQ(box().definition().campoCodigo, "IDARTICULO");
    EXPECT_TRUE(setUpFor("VT_CLIENTES"));
}

TEST_F(SearchTest, MessageKeyWithoutValueReadsItsSecondValue)
{
    exec("INSERT INTO TA_CONFIGURACION VALUES ('Mensaje_Bienvenida', 'DATOS', NULL, 'Hola')");
    exec("INSERT INTO TA_CONFIGURACION VALUES ('OtraClave', 'DATOS', NULL, 'Hola')");
    box().AbrirConexion();
    QString aux;
    EXPECT_EQ(box().sp_Cfg("mensaje_bienvenida", &aux), "Hola");
    EXPECT_EQ(aux, "Hola");
    EXPECT_EQ(box().sp_Cfg("OtraClave"), "");
    EXPECT_EQ(box().sp_Cfg("Mensaje_Recibido"), " ");
}

TEST_F(SearchTest, FailedSettingsReadShowsTheBoxAndReadsEmpty)
{
    exec("DROP TABLE TA_CONFIGURACION");
    op_.expectMessage("sp_Cfg", platform::Retry);
    op_.expectMessage("sp_Cfg", platform::Abort);
    box().AbrirConexion();
    EXPECT_TRUE(box().Conectado());
    EXPECT_FALSE(box().DeshabilitarBCTodos);
    ASSERT_GE(op_.prompts().size(), 1);
    EXPECT_TRUE(op_.prompts().front().contains("Ha ocurrido el Siguiente Error ("));
}

TEST_F(SearchTest, FailedOpenAnsweredIgnoreLeavesTheControlUnconnected)
{
    box().setgConnString("Provider=SQLOLEDB;Server=sqlite;Database=NOHAY/X;Uid=sa;Pwd=;");
    op_.setStrict(false); // the boxes after the Ignore get their default answer, Abort
    op_.expectMessage("Ha ocurrido el Siguiente Error", platform::Ignore);
    box().AbrirConexion();
    EXPECT_FALSE(box().Conectado());
    EXPECT_GE(op_.prompts().size(), 2);
}

TEST_F(SearchTest, ConnectionTextWithoutDatabaseAsksAndAbortLeavesItUnconnected)
{
    box().setgConnString("Provider=SQLOLEDB;Server=sqlite;");
    op_.expectMessage("Aviso al operador!!! ", platform::Abort);
    box().AbrirConexion();
    EXPECT_FALSE(box().Conectado());
}

TEST_F(SearchTest, BlankConnectionTextStaysUnconnectedWithoutAMessage)
{
    box().setgConnString("  ");
    box().AbrirConexion();
    EXPECT_FALSE(box().Conectado());
}

TEST_F(SearchTest, ConnectionTextChangedAfterConnectingIsOpenedByTheNextSetUp)
{
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    ASSERT_TRUE(box().Conectado());
    box().setConnString("Provider=SQLOLEDB;Server=sqlite;Database=OTRA;Uid=sa;Pwd=;");
    op_.setStrict(false); // the new database has no settings table: its boxes get their default answer
    EXPECT_EQ(box().gConnString(), "Provider=SQLOLEDB;Server=sqlite;Database=OTRA;Uid=sa;Pwd=;");
    EXPECT_FALSE(box().Conectado());
    ASSERT_TRUE(setUpFor("VT_CLIENTES"));
    EXPECT_TRUE(box().Conectado());
    EXPECT_TRUE(box().connection().ConnectionString().contains("OTRA"));
}

TEST_F(SearchTest, ErrorBoxTitleAndPrompt)
{
    ado::Error e;
    e.Number = 208;
    e.Description = " Invalid object ";
    e.Source = "Provider";
    op_.expectMessage("Ha ocurrido el Siguiente Error (208) Invalid object", platform::Ignore);
    EXPECT_EQ(box().TratamientoErrores(e, std::nullopt, "sp_Cfg"), platform::Ignore);
    op_.expectMessage("Provider Aviso al operador!!! ", platform::Abort);
    EXPECT_EQ(box().TratamientoErrores(e), platform::Abort);
    e.Number = 0;
    EXPECT_EQ(box().TratamientoErrores(e), 0);
    EXPECT_EQ(BusquedaCodigo::FieldVal(QVariant()), "");
    EXPECT_EQ(BusquedaCodigo::FieldVal(12), "12");
}

} // namespace
