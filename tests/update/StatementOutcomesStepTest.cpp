// What a step's script sees of its statements as SQL Server reports them: a statement's own row count beside
// an audit trigger, and a truncation counted and written as the failure it is.

#include "ScriptStep.h"

namespace {

using StatementOutcomes = StepScriptRun;

TEST_F(StatementOutcomes, AnAuditTriggerLeavesTheStatementsOwnRowCount)
{
    const Outcome out = runScript(
        "CREATE TABLE [dbo].[ARTICULOS] (IdArticulo int PRIMARY KEY, Precio money)\r\nGO\r\n"
        "INSERT INTO ARTICULOS VALUES (1,10),(2,20),(3,30)\r\nGO\r\n"
        "CREATE TABLE dbo.AUDITORIA (Id int IDENTITY(1,1), Tabla varchar(30), Filas int)\r\nGO\r\n"
        "CREATE TRIGGER [dbo].[TR_ARTICULOS_AUD] ON [dbo].[ARTICULOS]\r\nFOR UPDATE\r\nAS\r\n"
        "SET NOCOUNT ON\r\n"
        "INSERT INTO AUDITORIA (Tabla, Filas) SELECT 'ARTICULOS', COUNT(*) FROM inserted\r\nGO\r\n"
        "UPDATE ARTICULOS SET Precio=Precio*1.1\r\n"
        "IF @@ROWCOUNT<>3 RAISERROR('Se esperaban 3 articulos',16,1)\r\nGO\r\n");
    EXPECT_EQ(out.failed, 0) << out.scriptErrors.toStdString();
    EXPECT_FALSE(out.scriptErrors.contains(QStringLiteral("Se esperaban 3 articulos")));
    EXPECT_EQ(query(QStringLiteral("SELECT Filas FROM AUDITORIA")), QStringList{QStringLiteral("3")});
}

TEST_F(StatementOutcomes, ATruncatingInsertIsAFailedStatementWithItsErrorFile)
{
    const Outcome out = runScript("CREATE TABLE CLIENTES (Codigo varchar(5), Nombre varchar(10))\r\nGO\r\n"
                                  "INSERT INTO CLIENTES VALUES ('00001','Nombre demasiado largo')\r\nGO\r\n"
                                  "insert into CLIENTES (Codigo,Nombre) values ('000002','Ana')\r\n"
                                  "RAISERROR('Clientes sin cargar',16,1)\r\nGO\r\n"
                                  "INSERT INTO CLIENTES VALUES ('00003','Luis')\r\nGO\r\n");
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    // each truncation and the RAISERROR after one; the server's note that a statement ended is none
    EXPECT_EQ(out.failed, 3);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 8152 String or binary data would be truncated.")),
              2)
        << out.scriptErrors.toStdString();
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 50000 Clientes sin cargar")), 1);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("3621")), 0);
    EXPECT_EQ(query(QStringLiteral("SELECT Codigo FROM CLIENTES")), QStringList{QStringLiteral("00003")});
}

} // namespace
