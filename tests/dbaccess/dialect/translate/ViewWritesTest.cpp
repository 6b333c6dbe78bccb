// INSERT, UPDATE and DELETE through a view over one table change that table as SQL Server changes it: only
// the rows the view shows, only columns that are the table's own (4406), never through a grouped view (4403),
// and a view WITH CHECK OPTION takes no row it would not show (550).

#include "../Fixture.h"

namespace {

class ViewWrites : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Clientes] ([Id] int IDENTITY(1,1) PRIMARY KEY, [Nombre] varchar(30) NOT "
           "NULL,\r\n"
           "  [Activo] bit NOT NULL DEFAULT 1, [Saldo] money NULL)\r\n"
           "INSERT INTO Clientes (Nombre, Activo, Saldo) VALUES ('Ana',1,5),('Beto',0,7),('Carla',1,NULL)");
        ok("CREATE VIEW dbo.vActivos AS\r\nSELECT Id, Nombre, Saldo FROM dbo.Clientes WHERE Activo=1");
        ok("create view [dbo].[vNombres] ([Codigo],[Texto]) as select Id, UPPER(Nombre) from Clientes");
        ok("CREATE VIEW vConSaldo AS SELECT c.Id, c.Nombre, c.Saldo, c.Saldo*2 AS Doble FROM Clientes c "
           "WHERE c.Saldo>0\r\nWITH CHECK OPTION");
        ok("CREATE VIEW vResumen AS SELECT Activo, COUNT(*) AS n FROM Clientes GROUP BY Activo");
    }
};

// SQL Server's answers, in order on one database.
const DialectTest::BatchAnswer kViewWrites[] = {
    {"UPDATE vActivos SET Saldo=10 WHERE Nombre='Ana'"},
    {"SELECT CAST(Saldo AS int) FROM Clientes WHERE Nombre='Ana'", "10"},
    // only the rows the view shows
    {"update [dbo].[vActivos] set Saldo=ISNULL(Saldo,0)+1"},
    {"SELECT CAST(SUM(Saldo) AS int) FROM Clientes", "19"},
    {"DELETE vActivos WHERE Nombre='Beto'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='Beto'", "1"},
    {"INSERT INTO vActivos (Nombre, Saldo) VALUES ('Eva', 3)"},
    {"insert dbo.vActivos(Nombre)values('Luz')\r\nSELECT @@ROWCOUNT", "1"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('Eva','Luz') AND Activo=1", "2"},
    {"DELETE FROM vActivos WHERE Nombre='Luz'\r\nSELECT @@ROWCOUNT", "1"},
    {"SELECT COUNT(*) FROM Clientes", "4"},
    // a view's own column names
    {"DELETE FROM vNombres WHERE Texto='EVA'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='Eva'", "0"},
    // what is not the table's own
    {"UPDATE vNombres SET Texto='x'", nullptr, 4406},
    {"UPDATE vConSaldo SET Doble=1", nullptr, 4406},
    {"DELETE FROM vResumen", nullptr, 4403},
    {"UPDATE vResumen SET n=0", nullptr, 4403},
    // WITH CHECK OPTION: a row that would leave the view is refused, and the statement changes nothing
    {"UPDATE vConSaldo SET Saldo=Saldo+1"},
    {"UPDATE vConSaldo SET Saldo=0 WHERE Nombre='Ana'", nullptr, 550},
    {"UPDATE vConSaldo SET Saldo=Saldo-11", nullptr, 550},
    {"SELECT CAST(SUM(Saldo) AS int) FROM Clientes", "22"},
    {"INSERT INTO vConSaldo (Nombre, Saldo) VALUES ('Rita', -1)", nullptr, 550},
    {"INSERT INTO vConSaldo (Nombre, Saldo) VALUES ('Rita', 1)"},
    {"DELETE FROM vConSaldo WHERE Nombre='Rita'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='Rita'", "0"},
    // in a procedure, and with a trigger of the table
    {"CREATE TABLE Bitacora (Id int)"},
    {"CREATE TRIGGER trClientes ON Clientes AFTER UPDATE AS INSERT INTO Bitacora SELECT Id FROM inserted"},
    {"CREATE PROCEDURE dbo.pSaldo @id int, @s money AS\r\nBEGIN\r\n  UPDATE dbo.vActivos SET Saldo=@s WHERE "
     "Id=@id\r\nEND"},
    {"EXEC pSaldo 1, 50"},
    {"SELECT CAST(Saldo AS int) FROM Clientes WHERE Id=1", "50"},
    {"SELECT COUNT(*) FROM Bitacora WHERE Id=1", "1"},
};

} // namespace

TEST_F(ViewWrites, ChangesReachTheTableAsTheServerMakesThem)
{
    runBatches(kViewWrites);
}
