#include "Fixture.h"

// Unique keys are checked when the statement's rows are all written, as SQL Server checks them: a key moved
// onto a value another row gives up in the same statement is no duplicate; a real one still is, with its
// value, and the statement changes nothing.
class KeyMoves : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Lineas] ([Id] int NOT NULL CONSTRAINT [PK_Lineas] PRIMARY KEY,\n"
           "  Codigo varchar(10) NOT NULL CONSTRAINT UQ_Lineas_Codigo UNIQUE, Orden int NOT NULL,\n"
           "  Nota varchar(20) NULL, CHECK (Id>0 AND Id<100))\n"
           "CREATE UNIQUE INDEX IX_Lineas_Orden ON dbo.Lineas (Orden)\n"
           "INSERT INTO Lineas VALUES (1,'a',10,'uno'),(2,'B',20,'dos'),(3,'c',30,'tres')");
    }
    QString lines()
    {
        return column("SELECT CAST(Id AS varchar)+Codigo+'/'+CAST(Orden AS varchar) FROM Lineas ORDER BY Id");
    }
};

TEST_F(KeyMoves, KeysMovedOntoValuesTheStatementFreesAreWritten)
{
    struct Case {
        const char* tsql;
        const char* rows; // the table's rows after it, by Id
    };
    const Case cases[] = {
        {"UPDATE Lineas SET Id=Id+1", "2a/10,3B/20,4c/30"},
        {"update [dbo].[Lineas]\n  set [Orden] = [Orden] + 10 -- la siguiente\n where Id >= 1",
         "1a/20,2B/30,3c/40"},
        {"UPDATE dbo.Lineas SET Id=CASE Id WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE Id END", "1B/20,2a/10,3c/30"},
        // 'b' meets 'B' without regard to case until 'B' moves on
        {"UPDATE Lineas SET Codigo=CASE Codigo WHEN 'a' THEN 'b' WHEN 'B' THEN 'c' WHEN 'c' THEN 'A' END",
         "1b/10,2c/20,3A/30"},
        {"UPDATE l SET l.Id=l.Id+s.Paso, Orden=l.Orden-10 FROM Lineas l JOIN (SELECT 1 AS Paso) s ON 1=1",
         "2a/0,3B/10,4c/20"},
        {"DECLARE @paso int=1\nUPDATE Lineas SET Id=Id+@paso", "2a/10,3B/20,4c/30"},
    };
    for (const Case& c : cases) {
        ok("DELETE FROM Lineas\nINSERT INTO Lineas VALUES (1,'a',10,'uno'),(2,'B',20,'dos'),(3,'c',30,'tres')");
        auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.native << " " << r.error.description.toStdString();
        EXPECT_EQ(lines().toStdString(), c.rows) << c.tsql;
    }
}

TEST_F(KeyMoves, ARealDuplicateIsRefusedWithItsValueAndChangesNothing)
{
    struct Case {
        const char* tsql;
        int native;
        const char* text;
    };
    const Case cases[] = {
        {"UPDATE Lineas SET Id=Id+1 WHERE Id<3", 2627,
         "Violation of PRIMARY KEY constraint 'PK_Lineas'. Cannot insert duplicate key in object 'dbo.Lineas'. "
         "The duplicate key value is (3)."},
        {"UPDATE Lineas SET Id=Id+1, Codigo='z'", 2627,
         "Violation of UNIQUE KEY constraint 'UQ_Lineas_Codigo'. Cannot insert duplicate key in object "
         "'dbo.Lineas'. The duplicate key value is (z)."},
        {"update LINEAS set ORDEN=ORDEN/20*20", 2601,
         "Cannot insert duplicate key row in object 'dbo.Lineas' with unique index 'IX_Lineas_Orden'. The "
         "duplicate key value is (20)."},
        // the new rows still meet the table's CHECK
        {"UPDATE Lineas SET Id=CASE WHEN Id=3 THEN 100 ELSE Id+1 END", 547, nullptr},
    };
    for (const Case& c : cases) {
        auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql;
        if (c.text) {
            EXPECT_EQ(r.error.description.toStdString(), c.text) << c.tsql;
        }
        EXPECT_EQ(lines(), QStringLiteral("1a/10,2B/20,3c/30")) << c.tsql;
    }
}

// What the statement's rows fire sees each row once, as it was and as it is: a trigger's deleted and inserted,
// a key's cascade, the count of rows.
TEST_F(KeyMoves, TriggersKeysAndCountsSeeEachRowMovedOnce)
{
    ok("CREATE TABLE Detalle (Linea int NOT NULL REFERENCES Lineas(Id) ON UPDATE CASCADE, Cantidad int)\n"
       "INSERT INTO Detalle VALUES (1,5),(2,6),(3,7)\n"
       "CREATE TABLE Cambios (Antes int, Despues int, Nota varchar(20))");
    ok("CREATE TRIGGER trLineasCambio ON dbo.Lineas AFTER UPDATE AS\n"
       "SET NOCOUNT ON\n"
       "IF UPDATE(Id)\n"
       "  INSERT INTO Cambios SELECT d.Id, i.Id, i.Nota FROM deleted d JOIN inserted i ON i.Nota=d.Nota");
    auto r = tsql_->execute("UPDATE Lineas SET Id=Id+1\nSELECT @@ROWCOUNT");
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(r.recordsAffected, 3);
    EXPECT_EQ(rowsText(r), QStringLiteral("3"));
    EXPECT_EQ(column("SELECT CAST(Antes AS varchar)+'>'+CAST(Despues AS varchar) FROM Cambios ORDER BY Antes"),
              QStringLiteral("1>2,2>3,3>4"));
    EXPECT_EQ(column("SELECT CAST(Linea AS varchar)+':'+CAST(Cantidad AS varchar) FROM Detalle ORDER BY Linea"),
              QStringLiteral("2:5,3:6,4:7"));
}

// A trigger of a table the move and its cascades never write has no part in it.
TEST_F(KeyMoves, TriggersOfTablesTheMoveDoesNotReachLetItThrough)
{
    ok("CREATE TABLE Detalle (Linea int NOT NULL REFERENCES Lineas(Id) ON UPDATE CASCADE, Cantidad int)\n"
       "INSERT INTO Detalle VALUES (1,5),(2,6),(3,7)\n"
       "create table [dbo].[Otra] ([Id] int not null primary key, [Marca] bit null)");
    ok("create trigger [dbo].[trOtraMarca] on [dbo].[Otra] after insert, update as\n"
       "update Otra set Marca=1 where Id in (select Id from inserted) -- marks what changed");
    auto r = tsql_->execute("update [Lineas] set [Id]=[Id]+1\nSELECT @@ROWCOUNT");
    ASSERT_TRUE(r.ok) << r.error.native << " " << r.error.description.toStdString();
    EXPECT_EQ(rowsText(r), QStringLiteral("3"));
    EXPECT_EQ(column("SELECT CAST(Linea AS varchar)+':'+CAST(Cantidad AS varchar) FROM Detalle ORDER BY Linea"),
              QStringLiteral("2:5,3:6,4:7"));
    ok("INSERT INTO Otra (Id) VALUES (1)");
    EXPECT_EQ(column("SELECT CAST(Marca AS varchar) FROM Otra"), QStringLiteral("1"));
}

// The triggers of the tables a move's cascades write fire for each row the statement and its cascades change,
// each seeing the row as it was and as it is, whether SQLite runs their bodies row by row or the layer once
// after the statement; they are all there and fire as before afterwards, also for a cascaded DELETE.
TEST_F(KeyMoves, TriggersOfTablesTheCascadeReachesFireForEachRowMoved)
{
    ok("CREATE TABLE [dbo].[Detalle] (Linea int NOT NULL REFERENCES Lineas(Id) ON UPDATE CASCADE ON DELETE "
       "CASCADE, Cantidad int)\n"
       "INSERT INTO Detalle VALUES (1,5),(2,6),(3,7)\n"
       "CREATE TABLE Auditoria (Tabla varchar(10), Antes int NULL, Despues int NULL)");
    ok("create trigger trDetalleAudita on Detalle after update as\n"
       "insert into Auditoria(Tabla,Antes,Despues) select 'Detalle',Linea,Cantidad from deleted");
    ok("CREATE TRIGGER [dbo].[trLineasAudita] ON [dbo].[Lineas] FOR UPDATE AS\n"
       "INSERT INTO Auditoria (Tabla, Antes, Despues) SELECT 'Lineas', NULL, Id FROM inserted");
    ok("CREATE TRIGGER trDetalleCuenta ON dbo.Detalle AFTER UPDATE, DELETE AS\nSET NOCOUNT ON\n"
       "INSERT INTO Auditoria SELECT 'Cuenta', COUNT(*), (SELECT COUNT(*) FROM inserted) FROM deleted");
    const QString audit = QStringLiteral(
        "SELECT Tabla+':'+ISNULL(CAST(Antes AS varchar),'-')+'>'+ISNULL(CAST(Despues AS varchar),'-') FROM "
        "Auditoria ORDER BY Tabla, Antes, Despues");
    struct Case {
        const char* tsql;
        const char* audit;  // what the triggers wrote
        const char* detail; // Detalle's rows after it
    };
    const Case cases[] = {
        {"UPDATE Lineas SET Id=Id+1",
         "Cuenta:3>3,Detalle:1>5,Detalle:2>6,Detalle:3>7,Lineas:->2,Lineas:->3,Lineas:->4", "2:5,3:6,4:7"},
        {"update [dbo].[Lineas] set [Id]=[Id]-1 /* back */ where [Id]>=2",
         "Cuenta:3>3,Detalle:2>5,Detalle:3>6,Detalle:4>7,Lineas:->1,Lineas:->2,Lineas:->3", "1:5,2:6,3:7"},
        // the triggers as they were, for statements that move nothing
        {"UPDATE Detalle SET Cantidad=Cantidad+1 WHERE Linea=2", "Cuenta:1>1,Detalle:2>6", "1:5,2:7,3:7"},
        {"DELETE FROM Lineas WHERE Id=3", "Cuenta:1>0", "1:5,2:7"},
    };
    for (const Case& c : cases) {
        ok("DELETE FROM Auditoria");
        auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.native << " " << r.error.description.toStdString();
        EXPECT_EQ(column(audit).toStdString(), c.audit) << c.tsql;
        EXPECT_EQ(
            column("SELECT CAST(Linea AS varchar)+':'+CAST(Cantidad AS varchar) FROM Detalle ORDER BY Linea")
                .toStdString(),
            c.detail)
            << c.tsql;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.triggers WHERE name LIKE 'tr%'").toInt(), 3);
}

// A move that fails leaves the triggers and rows as they were.
TEST_F(KeyMoves, AMoveThatFailsKeepsTheTriggersItSetAside)
{
    ok("CREATE TABLE Detalle (Linea int NOT NULL REFERENCES Lineas(Id) ON UPDATE CASCADE, Cantidad int)\n"
       "INSERT INTO Detalle VALUES (1,5),(2,6),(3,7)\n"
       "CREATE TABLE Auditoria (Antes int)");
    ok("create trigger trDetalleAudita on Detalle after update as\n"
       "insert into Auditoria select Linea from deleted");
    EXPECT_EQ(native("UPDATE Lineas SET Id=Id+1 WHERE Id<3"), 2627);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Auditoria").toInt(), 0);
    ok("UPDATE Detalle SET Cantidad=0 WHERE Linea=1");
    EXPECT_EQ(column("SELECT CAST(Antes AS varchar) FROM Auditoria"), QStringLiteral("1"));
}
