#include "Fixture.h"

// A computed column's arithmetic is typed by the columns it reads, as the same expression in a query is: a
// decimal or money column divides as a decimal or money whatever number its rows hold.
class ComputedArithmetic : public DialectTest {};

namespace {

using Answer = DialectTest::ServerAnswer;

const char* const kLines =
    "create table [dbo].[Lineas]([Id] int not null primary key,[Precio] decimal(18,4) null,[Iva] "
    "decimal(5,2) "
    "null,[Importe] money,[Unidades] int,/* con IVA */[PVP] as [Precio]*(1+[Iva]/100),\n"
    "[Media] AS Importe/Unidades PERSISTED,[Mitad] AS ([Unidades]/2),[Cuota]AS(Precio*Iva/100),\n"
    "[Texto] as cast(Precio/Unidades as varchar(30)), Redondo AS ROUND(Importe/Unidades,2), "
    "[Entero] AS Precio/2)";

} // namespace

TEST_F(ComputedArithmetic, AComputedColumnComputesAsTheSameExpressionInAQuery)
{
    ok(QString::fromUtf8(kLines));
    ok(QStringLiteral(
        "INSERT INTO Lineas (Id,Precio,Iva,Importe,Unidades) VALUES (1,1.25,21,10,3),(2,2,4,NULL,7)"));
    const Answer cases[] = {
        {"SELECT PVP FROM Lineas WHERE Id=1", "1.5125"},
        {"SELECT [Precio]*(1+[Iva]/100) FROM Lineas WHERE Id=1", "1.5125"},
        {"select pvp from lineas where id=2", "2.08"},
        {"SELECT Media FROM Lineas WHERE Id=1", "3.3333"},
        {"SELECT Media FROM Lineas WHERE Id=2", QVariant()},
        // int by int is still an int
        {"SELECT Mitad FROM Lineas WHERE Id=2", 3},
        {"SELECT Cuota FROM Lineas WHERE Id=1", "0.2625"},
        {"SELECT Texto FROM Lineas WHERE Id=1", "0.416666666666666"},
        {"SELECT Redondo FROM Lineas WHERE Id=1", "3.33"},
        {"SELECT Entero FROM Lineas WHERE Id=2", "1"},
        {"SELECT COUNT(*) FROM Lineas WHERE PVP>1.6", 1},
        {"SELECT SUM(PVP) FROM Lineas", "3.5925"},
        // read from outside, a computed column is of its expression's type
        {"SELECT CAST(PVP AS varchar(30)) FROM Lineas WHERE Id=1", "1.5125000000"},
        {"SELECT CONVERT(varchar(30),l.Media) FROM dbo.Lineas l WHERE l.Id=1", "3.33"},
        {"SELECT Media*3 FROM Lineas WHERE Id=1", "9.9999"},
        {"SELECT CAST(SUM(Cuota) AS varchar(40)) FROM Lineas", "0.3425000000"},
    };
    expectAnswers(cases);
}

TEST_F(ComputedArithmetic, AnAddedComputedColumnIsTypedByTheTablesColumns)
{
    ok(QStringLiteral("CREATE TABLE Art (Id int, Precio decimal(18,4), Iva decimal(5,2), Unidades int)"));
    ok(QStringLiteral("INSERT INTO Art VALUES (1,1.25,21,3),(2,2,4,7)"));
    ok(QStringLiteral("ALTER TABLE dbo.Art ADD [Neto]AS(Precio*Unidades/(1+Iva/100)), PVP as "
                      "Precio*(1+Iva/100)"));
    EXPECT_EQ(column(QStringLiteral("SELECT PVP FROM Art ORDER BY Id")), QStringLiteral("1.5125,2.08"));
    // decimal(29,4) by decimal(10,6) is decimal(38,7)
    EXPECT_EQ(column(QStringLiteral("SELECT Neto FROM Art ORDER BY Id")),
              QStringLiteral("3.0991735,13.4615384"));
    EXPECT_EQ(column(QStringLiteral("SELECT CAST(Neto AS varchar(40)) FROM Art ORDER BY Id")),
              QStringLiteral("3.0991735,13.4615384"));
}

TEST_F(ComputedArithmetic, ATableOfAnAliasTypeComputesByItsBaseType)
{
    ok(QStringLiteral("CREATE TYPE dbo.Porcentaje FROM decimal(5,2) NULL"));
    ok(QStringLiteral(
        "CREATE TABLE Art (Id int, Precio decimal(18,4), Iva Porcentaje, PVP AS Precio*(1+Iva/100))"));
    ok(QStringLiteral("INSERT INTO Art (Id, Precio, Iva) VALUES (1,1.25,21)"));
    EXPECT_EQ(column(QStringLiteral("SELECT PVP FROM Art")), QStringLiteral("1.5125"));
}

// What an earlier build stored computes as it did, and the file takes typed columns beside it.
TEST_F(ComputedArithmetic, AnEarlierBuildsComputedColumnStillAnswers)
{
    openEarlierFile(
        QStringLiteral("VIEJA"),
        "CREATE TABLE Art (Id int, Precio decimal(18,4), Iva decimal(5,2), PVP "
        "/*tsql:type=decimal(29,10)*/ GENERATED ALWAYS AS (Precio -> '*' ->> (1 -> '+' ->> "
        "(Iva -> '/' ->> 100))) VIRTUAL, Doble GENERATED ALWAYS AS (Precio -> '*' ->> 2) VIRTUAL);"
        "INSERT INTO Art (Id, Precio, Iva) VALUES (1, 1.25, 21);");
    // as the build that wrote it computed it
    EXPECT_EQ(column(QStringLiteral("SELECT PVP FROM Art")), QStringLiteral("1.25"));
    EXPECT_EQ(column(QStringLiteral("SELECT Doble FROM Art")), QStringLiteral("2.5"));
    ok(QStringLiteral("ALTER TABLE Art ADD Total AS Precio*(1+Iva/100)"));
    EXPECT_EQ(column(QStringLiteral("SELECT Total FROM Art")), QStringLiteral("1.5125"));
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_EQ(column(QStringLiteral("SELECT Total FROM Art")), QStringLiteral("1.5125"));
}

// A persisted column is computed as its row is written, one that is not only as it is read.
TEST_F(ComputedArithmetic, OnlyAPersistedColumnIsComputedAsItsRowIsWritten)
{
    const DialectTest::BatchAnswer cases[] = {
        {"CREATE TABLE Contadores (Id int, Numero int, Siguiente AS Numero+1, Cuota AS CAST(10 AS "
         "money)/Numero)"},
        {"INSERT INTO Contadores (Id, Numero) VALUES (1, 2147483647), (2, 4)"},
        {"SELECT Cuota FROM Contadores WHERE Id=2", "2.5"},
        {"SELECT Siguiente FROM Contadores WHERE Id=2", "5"},
        {"CREATE TABLE Fijos (Id int, Numero int, Siguiente AS Numero+1 PERSISTED)"},
        {"INSERT INTO Fijos (Id, Numero) VALUES (1, 2147483647)", nullptr, 8115},
        {"SELECT COUNT(*) FROM Fijos", "0"},
    };
    runBatches(cases);
}
