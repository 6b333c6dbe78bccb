// The OUTPUT clause of INSERT, UPDATE and DELETE as SQL Server runs it: the rows the statement changed, as
// they were before it (deleted) and after it (inserted), into a table variable, a #table or a table with a
// column list, or back to the caller; its identity values; @@ROWCOUNT the statement's; the table's triggers
// firing once, after the rows the clause shows.

#include "Fixture.h"

namespace {

class OutputClause : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Pedidos] ([Id] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [Cliente] varchar(20) "
           "NULL, [Importe] money NULL)");
        ok("INSERT INTO Pedidos (Cliente, Importe) VALUES ('ana', 10), ('luis', 20)");
    }
};

const DialectTest::BatchAnswer kInto[] = {
    {"DECLARE @ids TABLE (id int)\n"
     "INSERT INTO dbo.Pedidos (Cliente, Importe) OUTPUT inserted.Id INTO @ids VALUES ('eva', 5), ('rosa', "
     "7)\n"
     "SELECT CAST(@@ROWCOUNT AS varchar(5)) + ':' + CAST(SUM(id) AS varchar(5)) FROM @ids",
     "2:7"},
    // items after the first, with the INSERT's own INTO before them
    {"DECLARE @n TABLE (id int, cliente varchar(20))\n"
     "INSERT INTO [dbo].[Pedidos](Cliente,Importe)\nOUTPUT inserted.Id,inserted.Cliente INTO @n VALUES('pepe',1)\n"
     "SELECT cliente+':'+CAST(id AS varchar(5)) FROM @n",
     "pepe:5"},
    // deleted and inserted of one row side by side, into a #table by its columns
    {"CREATE TABLE #cambios (Id int, Antes varchar(20), Despues varchar(20))\n"
     "update Pedidos set Cliente=upper(Cliente) output INSERTED.Id, deleted.Cliente, inserted.[Cliente] "
     "into #cambios where Importe>=10;\n"
     "select count(*) from #cambios where Antes=Despues",
     "2"},
    {"SELECT MIN(Antes + '>' + Despues) FROM #cambios", "ana>ANA"},
    // a column list, a constant and a computed item
    {"CREATE TABLE Bajas (Pedido int, Nota varchar(10), Doble money)"},
    {"DELETE Pedidos OUTPUT deleted.Id, 'baja', deleted.Importe*2 INTO Bajas (Pedido, Nota, Doble) "
     "WHERE Cliente='luis'"},
    {"SELECT CAST(Pedido AS varchar(5)) + Nota + CAST(CAST(Doble AS int) AS varchar(5)) FROM Bajas",
     "2baja40"},
    {"SELECT COUNT(*) FROM Pedidos", "4"},
};

TEST_F(OutputClause, RowsGoIntoTheTableOfItsInto)
{
    runBatches(kInto);
}

// Without INTO the rows come back to the caller.
const DialectTest::BatchAnswer kToCaller[] = {
    {"INSERT Pedidos (Cliente) OUTPUT inserted.Id, inserted.Cliente VALUES ('eva')", "3"},
    {"DELETE FROM Pedidos OUTPUT deleted.* WHERE Cliente = 'ana'", "1"},
    {"UPDATE Pedidos SET Importe = Importe + 1 OUTPUT CAST(deleted.Importe - inserted.Importe AS int) WHERE "
     "Id = 2",
     "-1"},
    {"DELETE FROM Pedidos OUTPUT deleted.Cliente WHERE Id = 99;\nSELECT @@ROWCOUNT", "0"},
    {"SELECT COUNT(*) FROM Pedidos", "2"},
    // through a common table expression, the rows of the table under it
    {";WITH d AS (SELECT TOP (1) * FROM Pedidos ORDER BY Id DESC) DELETE FROM d OUTPUT deleted.Cliente",
     "eva"},
};

TEST_F(OutputClause, RowsWithoutIntoComeBackToTheCaller)
{
    runBatches(kToCaller);
}

TEST_F(OutputClause, EveryRowComesBackWithItsValues)
{
    auto r = ok(
        "UPDATE Pedidos SET Cliente = Cliente + '!' OUTPUT inserted.Id, deleted.Cliente, inserted.Cliente");
    EXPECT_EQ(rowsText(r), QStringLiteral("1|ana|ana!;2|luis|luis!"));
}

// The table's trigger fires once, after the statement; the clause shows the rows as the statement left them.
const DialectTest::BatchAnswer kTriggers[] = {
    {"CREATE TABLE Disparos (Filas int)"},
    {"CREATE TRIGGER tr_Pedidos ON Pedidos AFTER UPDATE AS\nBEGIN\n SET NOCOUNT ON;\n"
     " INSERT INTO Disparos SELECT COUNT(*) FROM inserted;\n"
     " UPDATE p SET Cliente = p.Cliente + '*' FROM Pedidos p JOIN inserted i ON i.Id = p.Id\nEND"},
    {"DECLARE @v TABLE (Cliente varchar(20))\n"
     "UPDATE Pedidos SET Cliente = Cliente + '+' OUTPUT inserted.Cliente INTO @v\n"
     "SELECT MIN(Cliente) FROM @v",
     "ana+"},
    {"SELECT COUNT(*) FROM Disparos WHERE Filas = 2", "1"},
    {"SELECT MIN(Cliente) FROM Pedidos", "ana+*"},
    // rows back to the caller from a table with a trigger the server refuses, and changes nothing
    {"UPDATE Pedidos SET Cliente = 'x' OUTPUT inserted.Id", nullptr, 334},
    {"SELECT COUNT(*) FROM Pedidos WHERE Cliente = 'x'", "0"},
};

TEST_F(OutputClause, TheTablesTriggersFireOnceAfterTheRowsItShows)
{
    runBatches(kTriggers);
}

} // namespace
