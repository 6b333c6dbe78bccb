// What a step's script sees of its statements as SQL Server reports them: a statement's own row count beside
// an audit trigger, a truncation counted and written as the failure it is, and a trigger's ROLLBACK that
// undoes its statement and ends the batch.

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
    // each truncation and the RAISERROR after one; the server's note that a statement ended is none
    expectFailures(out, 3,
                   {{"  Error 8152 String or binary data would be truncated.", 2},
                    {"  Error 50000 Clientes sin cargar", 1},
                    {"3621", 0}});
    EXPECT_EQ(query(QStringLiteral("SELECT Codigo FROM CLIENTES")), QStringList{QStringLiteral("00003")});
}

TEST_F(StatementOutcomes, ATriggersRollbackInItsCatchUndoesTheInsertAndEndsItsBatch)
{
    const Outcome out = runScript(
        "CREATE TABLE dbo.FACTURAS (Numero int NOT NULL PRIMARY KEY, Importe money NOT NULL)\r\nGO\r\n"
        "CREATE TABLE dbo.AVISOS (Texto nvarchar(200))\r\nGO\r\n"
        "CREATE TRIGGER dbo.TR_FACTURAS_IMPORTE ON dbo.FACTURAS AFTER INSERT AS\r\nBEGIN\r\n"
        "  SET NOCOUNT ON;\r\n  BEGIN TRY\r\n"
        "    IF EXISTS(SELECT * FROM inserted WHERE Importe<0) RAISERROR('Importe negativo',16,1);\r\n"
        "  END TRY\r\n  BEGIN CATCH\r\n"
        "    IF @@TRANCOUNT>0 ROLLBACK TRANSACTION;\r\n"
        "    INSERT INTO dbo.AVISOS VALUES (ERROR_MESSAGE());\r\n"
        "    RAISERROR('Factura rechazada',16,1);\r\n"
        "  END CATCH\r\nEND\r\nGO\r\n"
        "INSERT INTO FACTURAS VALUES (1,-10)\r\nINSERT INTO FACTURAS VALUES (2,10)\r\nGO\r\n"
        "INSERT INTO FACTURAS VALUES (3,30)\r\nGO\r\n");
    // the trigger's RAISERROR and the end of the batch
    expectFailures(out, 2,
                   {{"  Error 50000 Factura rechazada", 1}, {"  Error 3609 The transaction ended in the trigger.", 1}});
    // the batch ended at the rolled back INSERT; the next batch ran
    EXPECT_EQ(query(QStringLiteral("SELECT Numero FROM FACTURAS")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(query(QStringLiteral("SELECT Texto FROM AVISOS")), QStringList{QStringLiteral("Importe negativo")});
}

} // namespace
