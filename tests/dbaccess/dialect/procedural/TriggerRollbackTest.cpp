// ROLLBACK in a trigger, in its CATCH or not: the statement and the transaction around it undone, what the
// trigger does after it kept, the batch ended with 3609; SQL Server's answers.

#include "../Fixture.h"

namespace {

class TriggerRollback : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Pedidos] ([Id] int NOT NULL PRIMARY KEY, [Cantidad] int NOT NULL)");
        ok("CREATE TABLE Rechazos (Motivo varchar(100), Nivel int)");
        ok("CREATE TABLE Despues (n int)");
        ok("CREATE TRIGGER [dbo].[TR_Pedidos_Valida] ON [dbo].[Pedidos]\nAFTER INSERT, UPDATE\nAS\nBEGIN\n"
           "  SET NOCOUNT ON;\n"
           "  BEGIN TRY\n"
           "    IF EXISTS (SELECT 1 FROM inserted WHERE Cantidad<=0)\n"
           "      RAISERROR('La cantidad debe ser positiva', 16, 1);\n"
           "  END TRY\n"
           "  BEGIN CATCH\n"
           "    DECLARE @msg nvarchar(4000) = ERROR_MESSAGE(), @nivel int = @@TRANCOUNT;\n"
           "    IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n"
           "    INSERT INTO Rechazos VALUES (@msg, @nivel*10+@@TRANCOUNT);\n"
           "    RAISERROR(@msg, 16, 1);\n"
           "  END CATCH\n"
           "END");
        ok("INSERT INTO Pedidos VALUES (1, 5)");
    }

    // The batch's error numbers in order, "50000 3609".
    std::string natives(const QString& batch)
    {
        QStringList out;
        for (const auto& e : tsql_->execute(batch).errors)
            out << QString::number(e.native);
        return out.join(QLatin1Char(' ')).toStdString();
    }

    QString pedidos()
    {
        return column("SELECT CAST(Id AS varchar)+':'+CAST(Cantidad AS varchar) FROM Pedidos");
    }
};

} // namespace

TEST_F(TriggerRollback, InItsCatchUndoesTheStatementAndEndsTheBatch)
{
    const char* const batches[] = {
        "insert into dbo.Pedidos (Id,Cantidad) values (2,0)\nINSERT INTO Despues VALUES (1)",
        "UPDATE Pedidos SET Cantidad=-1 WHERE Id=1; INSERT INTO Despues VALUES (2)",
        "insert Pedidos select 3,1 union all select 4,0\r\ninsert Despues values (3)",
    };
    for (const char* batch : batches) {
        EXPECT_EQ(natives(QString::fromUtf8(batch)), "50000 3609") << batch;
        EXPECT_EQ(pedidos(), "1:5") << batch;
    }
    // the trigger ran in the statement's transaction (1) and went on outside it (0); what it wrote after its
    // ROLLBACK stays
    EXPECT_EQ(column("SELECT DISTINCT CAST(Nivel AS varchar)+' '+Motivo FROM Rechazos"),
              "10 La cantidad debe ser positiva");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Rechazos").toInt(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 0);
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0);
}

TEST_F(TriggerRollback, UndoesTheTransactionAroundTheStatementAndTheProcedureThatRanIt)
{
    ok("CREATE PROCEDURE dbo.usp_Pedido @id int, @cant int AS\nBEGIN\n"
       "  INSERT INTO Despues VALUES (@id)\n"
       "  INSERT INTO Pedidos (Id, Cantidad) VALUES (@id, @cant)\n"
       "  INSERT INTO Despues VALUES (-@id)\nEND");
    EXPECT_EQ(natives("BEGIN TRANSACTION\nINSERT INTO Pedidos VALUES (5,5)\n"
                      "EXEC dbo.usp_Pedido 6, 0\nCOMMIT TRANSACTION"),
              "50000 3609");
    EXPECT_EQ(pedidos(), "1:5");
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0);
    // in the caller's transaction the trigger counts its level only
    EXPECT_EQ(column("SELECT CAST(Nivel AS varchar) FROM Rechazos"), "10");
    // without one, what the procedure did before the statement stays
    EXPECT_EQ(natives("EXEC usp_Pedido 7, 0"), "50000 3609");
    EXPECT_EQ(pedidos(), "1:5");
    EXPECT_EQ(column("SELECT CAST(n AS varchar) FROM Despues"), "7");
    // a trigger that does not roll back leaves the statement as it was
    ok("EXEC usp_Pedido 8, 2");
    EXPECT_EQ(pedidos(), "1:5,8:2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 3);
}

TEST_F(TriggerRollback, AfterATransactionTheTriggerBegan)
{
    ok("CREATE TRIGGER tr_Despues ON Despues FOR INSERT AS\nBEGIN TRAN\n"
       "INSERT INTO Rechazos SELECT 'dentro', @@TRANCOUNT FROM inserted\n"
       "IF EXISTS (SELECT * FROM inserted WHERE n<0) ROLLBACK ELSE COMMIT\n"
       "INSERT INTO Rechazos VALUES ('fuera', @@TRANCOUNT)");
    ok("INSERT INTO Despues VALUES (1)");
    EXPECT_EQ(natives("INSERT INTO Despues VALUES (-1) INSERT INTO Despues VALUES (2)"), "3609");
    EXPECT_EQ(column("SELECT Motivo+' '+CAST(Nivel AS varchar) FROM Rechazos"), "dentro 2,fuera 1,fuera 0");
    EXPECT_EQ(column("SELECT CAST(n AS varchar) FROM Despues"), "1");
}

// A trigger's body runs under XACT_ABORT whatever the session set: its failing statement undoes the statement
// that fired it and the transaction around it, and ends the batch.
TEST_F(TriggerRollback, AnErrorInItsBodyUndoesTheStatementAndEndsTheBatch)
{
    ok("CREATE TABLE Unico (Id int PRIMARY KEY)");
    ok("INSERT INTO Unico VALUES (1)");
    ok("CREATE TRIGGER [dbo].[TR_Pedidos_Copia] ON [dbo].[Pedidos] AFTER INSERT AS\nBEGIN\n"
       "  SET NOCOUNT ON; DECLARE @n int=1;\n  INSERT INTO Unico(Id) VALUES(@n) -- ya existe\n  "
       "INSERT INTO Despues VALUES(99)\nEND");
    EXPECT_EQ(natives("insert into dbo.Pedidos (Id,Cantidad) values (2,1)\nINSERT INTO Despues VALUES (1)"), "2627");
    EXPECT_EQ(natives("BEGIN TRAN\nINSERT INTO Despues VALUES (2)\ninsert Pedidos values (3,1)\nCOMMIT"), "2627");
    EXPECT_EQ(pedidos(), "1:5");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 0);
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0);
    // the next batches run as ever
    ok("DROP TRIGGER dbo.TR_Pedidos_Copia");
    EXPECT_EQ(natives("insert Pedidos values (4,2); INSERT INTO Despues VALUES (3)"), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 1);
}

// A body of plain statements, which SQLite runs as its own trigger, fails as any trigger body does: the
// statement that fired it and the transaction around it undone, the batch ended, whatever XACT_ABORT says. A
// statement failing in its own rows after its trigger ran ends only itself.
TEST_F(TriggerRollback, AStatementOfAPlainBodyFailsAsAnyBodyDoes)
{
    ok("CREATE TABLE Unico (Id int PRIMARY KEY)\nINSERT INTO Unico VALUES (1)");
    ok("DROP TRIGGER TR_Pedidos_Valida");
    const char* const bodies[] = {
        "CREATE TRIGGER TR_Copia ON Pedidos AFTER INSERT AS INSERT INTO Unico(Id) SELECT 1 FROM inserted",
        "create trigger [dbo].[TR_Copia] on [dbo].[Pedidos] for insert,update as\r\n"
        "set nocount on\r\ninsert Unico select Cantidad from inserted",
        "CREATE TRIGGER dbo.TR_Copia ON dbo.Pedidos AFTER INSERT AS\nBEGIN\n  SET NOCOUNT ON;\n"
        "  INSERT INTO Despues VALUES (-1);\n  UPDATE Unico SET Id=NULL /* no admite NULL */ WHERE Id=1;\nEND",
    };
    const char* const batches[] = {
        "insert into dbo.Pedidos (Id,Cantidad) values (2,1)\nINSERT INTO Despues VALUES (1)",
        "SET XACT_ABORT OFF; insert Pedidos values (3,1); insert Despues values (2)",
        "BEGIN TRAN\nINSERT INTO Despues VALUES (3)\ninsert Pedidos values (4,1)\nINSERT INTO Despues VALUES (4)\n"
        "COMMIT",
        "SET XACT_ABORT ON\nbegin transaction\ninsert Despues values(5)\n"
        "insert Pedidos select 5,1 union all select 6,1\ncommit",
    };
    for (const char* body : bodies) {
        ok(QString::fromUtf8(body));
        for (const char* batch : batches) {
            const std::string answer = natives(QString::fromUtf8(batch));
            EXPECT_TRUE(answer == "2627" || answer == "515") << body << "\n" << batch << "\n -> " << answer;
            EXPECT_EQ(pedidos(), "1:5") << body << "\n" << batch;
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 0) << body << "\n" << batch;
            EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0) << body << "\n" << batch;
        }
        ok("SET XACT_ABORT OFF DROP TRIGGER TR_Copia");
    }
    // the trigger ran for the first row; the second breaks the statement's own key
    ok("CREATE TRIGGER TR_Copia ON Pedidos AFTER INSERT AS INSERT INTO Despues SELECT Id FROM inserted");
    EXPECT_EQ(natives("BEGIN TRAN\ninsert Pedidos select 7,1 union all select 1,1\ninsert Despues values (8)\n"
                      "COMMIT"),
              "2627");
    EXPECT_EQ(pedidos(), "1:5");
    EXPECT_EQ(column("SELECT CAST(n AS varchar) FROM Despues"), "8");
}
