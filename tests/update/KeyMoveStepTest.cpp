// A step whose script renumbers the lines of an order (id = id + 1) whose details follow them through an ON
// UPDATE CASCADE key, with audit triggers on both tables, run by the update run on the embedded engine: the
// move and its cascade run, each trigger writes one row for each line moved, and the step's columns and
// definitions are added whole or not at all.

#include "ScriptStep.h"

namespace {

const char kKeyMoveScript[] =
    R"(CREATE TABLE [dbo].[Lineas] ([Id] int NOT NULL CONSTRAINT [PK_Lineas] PRIMARY KEY,
  [Texto] varchar(20) NULL)
CREATE TABLE dbo.Detalle (Linea int NOT NULL CONSTRAINT FK_Detalle_Lineas REFERENCES dbo.Lineas (Id)
  ON UPDATE CASCADE ON DELETE CASCADE, Cantidad int NOT NULL)
CREATE TABLE dbo.Auditoria (Tabla varchar(10) NOT NULL, Antes int NULL, Despues int NULL)
GO
CREATE TRIGGER [dbo].[trDetalleAudita] ON [dbo].[Detalle] AFTER UPDATE AS
INSERT INTO dbo.Auditoria (Tabla, Antes, Despues) SELECT 'Detalle', Linea, Cantidad FROM deleted
GO
create trigger trLineasCuenta on dbo.Lineas for update as
set nocount on
insert into Auditoria select 'Lineas', count(*), (select count(*) from inserted) from deleted
GO
INSERT INTO Lineas VALUES (1,'uno'),(2,'dos'),(3,'tres')
INSERT INTO Detalle VALUES (1,10),(2,20),(3,30),(3,31)
GO
-- a line before the first
UPDATE dbo.Lineas SET Id=Id+1
INSERT INTO Lineas VALUES (1,'nueva')
GO
ALTER TABLE dbo.Lineas ADD Alta datetime NOT NULL CONSTRAINT DF_Lineas_Alta DEFAULT (getdate()),
  Estado char(1) NULL CONSTRAINT CK_Lineas_Estado CHECK (Estado IN ('A','B'))
GO
)";

using KeyMoveStep = ScriptStep;

TEST_F(KeyMoveStep, LinesRenumberedCarryTheirDetailsAndEachTriggerSeesEveryRowOnce)
{
    runScriptStep(QStringLiteral("LINEAS.sql"), QByteArray(kKeyMoveScript), "lineas.sql");
    EXPECT_EQ(query("SELECT CAST(Id AS varchar(5))+Texto FROM Lineas ORDER BY Id"),
              (QStringList{"1nueva", "2uno", "3dos", "4tres"}));
    EXPECT_EQ(query("SELECT CAST(Linea AS varchar(5))+':'+CAST(Cantidad AS varchar(5)) FROM Detalle "
                    "ORDER BY Linea, Cantidad"),
              (QStringList{"2:10", "3:20", "4:30", "4:31"}));
    EXPECT_EQ(
        query("SELECT Tabla+':'+CAST(Antes AS varchar(5))+'>'+CAST(Despues AS varchar(5)) FROM Auditoria "
              "ORDER BY Tabla, Antes, Despues"),
        (QStringList{"Detalle:1>10", "Detalle:2>20", "Detalle:3>30", "Detalle:3>31", "Lineas:3>3"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM Lineas WHERE Alta IS NOT NULL AND Estado IS NULL"),
              QStringList{"4"});
}

// A column that does not compile is a failed statement of the step: nothing of its ALTER TABLE is made.
TEST_F(KeyMoveStep, AnAlterTableThatDoesNotCompileAddsNothing)
{
    writeScript(
        QStringLiteral("columnas.sql"),
        "CREATE TABLE dbo.Notas (Id int NOT NULL PRIMARY KEY)\nGO\n"
        "ALTER TABLE dbo.Notas ADD Texto varchar(10) NULL DEFAULT (Id), CONSTRAINT CK_Notas CHECK (Id>0)\n"
        "GO\nALTER TABLE dbo.Notas ADD Importe foo(3)\nGO\n");
    catalogues::Catalogue c = update::stepsFrom2024();
    c.steps = {
        catalogues::forms::step("05/11/2025", "10/10/2026", {catalogues::forms::script("columnas.sql")})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    driver.VerificaCampos();
    EXPECT_EQ(driver.tally().statementsFailed, 2) << driver.Text1().toStdString();
    EXPECT_EQ(query("SELECT name FROM sys.columns WHERE object_id=OBJECT_ID('Notas')"), QStringList{"Id"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM sys.objects WHERE name='CK_Notas'"), QStringList{"0"});
}

} // namespace
