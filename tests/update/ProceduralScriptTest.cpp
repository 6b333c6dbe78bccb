// A step's script of the family's procedural forms, run by the update run on the embedded engine.

#include "ScriptStep.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

using namespace catalogues;
using namespace catalogues::forms;

namespace {

const char kScript[] = R"(CREATE TABLE STOCK (ART varchar(10) NOT NULL PRIMARY KEY, CANT int NOT NULL)
CREATE TABLE MOV (ID int NOT NULL PRIMARY KEY, ART varchar(10), CANT int, PRECIO money CONSTRAINT DF_MOV_PRECIO DEFAULT 0)
CREATE TABLE AUDITA (ID int, QUE varchar(30))
INSERT INTO STOCK VALUES ('A', 0)
INSERT INTO STOCK VALUES ('B', 0)
GO
CREATE TRIGGER TRG_MOV_STOCK ON MOV AFTER INSERT, UPDATE AS
BEGIN
  SET NOCOUNT ON;
  IF UPDATE(CANT)
  BEGIN
    UPDATE s SET CANT = s.CANT + i.CANT FROM STOCK s JOIN inserted i ON i.ART = s.ART;
    UPDATE s SET CANT = s.CANT - d.CANT FROM STOCK s JOIN deleted d ON d.ART = s.ART;
  END
END
GO
CREATE PROCEDURE SP_TOTAL @art varchar(10), @total int OUTPUT AS
BEGIN
  SET NOCOUNT ON
  SELECT @total = CANT FROM STOCK WHERE ART = @art
  RETURN 0
END
GO
CREATE FUNCTION dbo.FN_DOBLE (@x int) RETURNS int AS
BEGIN
  RETURN @x * 2
END
GO
CREATE FUNCTION dbo.FN_MOVS (@art varchar(10)) RETURNS TABLE AS
RETURN (SELECT ID, CANT FROM MOV WHERE ART = @art)
GO
-- the default constraint's name is found in the catalogue and dropped
DECLARE @df sysname
SELECT @df = d.name FROM sys.default_constraints d
  JOIN sys.columns c ON c.object_id = d.parent_object_id AND c.column_id = d.parent_column_id
  WHERE d.parent_object_id = OBJECT_ID('MOV') AND c.name = 'PRECIO'
IF @df IS NOT NULL
  EXEC('ALTER TABLE MOV DROP CONSTRAINT ' + @df)
GO
-- a duplicate key is reported by the script itself
BEGIN TRY
  INSERT INTO STOCK VALUES ('A', 9)
END TRY
BEGIN CATCH
  INSERT INTO AUDITA VALUES (ERROR_NUMBER(), 'duplicado')
END CATCH
GO
DECLARE @art varchar(10), @n int = 0
DECLARE cur CURSOR LOCAL FAST_FORWARD FOR SELECT ART FROM STOCK ORDER BY ART
OPEN cur
FETCH NEXT FROM cur INTO @art
WHILE @@FETCH_STATUS = 0
BEGIN
  SET @n = @n + 1
  INSERT INTO AUDITA VALUES (@n, @art)
  FETCH NEXT FROM cur INTO @art
END
CLOSE cur
DEALLOCATE cur
GO
EXEC sp_executesql N'INSERT INTO AUDITA VALUES (@id, @que)', N'@id int, @que varchar(30)', @id = 99, @que = 'dinamico'
GO
CREATE FUNCTION dbo.FN_SALDOS (@min int) RETURNS @s TABLE (ART varchar(10), CANT int) AS
BEGIN
  INSERT INTO @s SELECT ART, CANT FROM STOCK WHERE CANT >= @min
  RETURN
END
GO
CREATE TRIGGER TRG_AUDITA_ANULA ON AUDITA INSTEAD OF DELETE AS
BEGIN
  SET NOCOUNT ON
  UPDATE a SET QUE = 'anulado' FROM AUDITA a JOIN deleted d ON d.ID = a.ID
END
GO
)";

using ProceduralScriptStep = ScriptStep;

TEST_F(ProceduralScriptStep, TriggersProceduresFunctionsCursorsAndDynamicSqlOfAStepScriptRun)
{
    writeScript(QStringLiteral("TRG_STOCK.sql"), kScript);
    const QString end = QStringLiteral("10/10/2026");
    Catalogue c = update::stepsFrom2024();
    c.steps = {
        step("05/11/2025", end,
             {script("trg_stock.sql"),
              sql("INSERT INTO MOV (ID, ART, CANT) SELECT 1, 'A', 6 UNION ALL SELECT 2, 'B', 7"),
              sql("UPDATE MOV SET CANT = CANT + 10 WHERE ID = 2"), sql("DELETE FROM AUDITA WHERE ID = 99")})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    driver.VerificaCampos();
    EXPECT_EQ(driver.fechaActual(), end) << driver.Text1().toStdString();
    EXPECT_EQ(driver.tally().statementsFailed, 0) << driver.Text1().toStdString();
    // the trigger fired once per statement over all of its rows
    EXPECT_EQ(query("SELECT CANT FROM STOCK ORDER BY ART"), (QStringList{"6", "17"}));
    // the delete was taken by the INSTEAD OF trigger
    EXPECT_EQ(query("SELECT QUE FROM AUDITA ORDER BY ID"), (QStringList{"A", "B", "anulado", "duplicado"}));
    EXPECT_EQ(query("SELECT ID FROM AUDITA WHERE QUE = 'duplicado'"), (QStringList{"2627"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('MOV')"),
              (QStringList{"0"}));
    EXPECT_EQ(query("DECLARE @t int EXEC SP_TOTAL 'B', @t OUTPUT SELECT @t"), (QStringList{"17"}));
    EXPECT_EQ(query("SELECT ART FROM STOCK WHERE dbo.FN_DOBLE(CANT) = 12"), (QStringList{"A"}));
    EXPECT_EQ(query("SELECT s.CANT - m.CANT FROM STOCK s JOIN dbo.FN_MOVS('B') m ON 1 = 1 WHERE s.ART = 'B'"),
              (QStringList{"0"}));
    EXPECT_EQ(query("SELECT ART FROM dbo.FN_SALDOS(10)"), (QStringList{"B"}));
    EXPECT_EQ(query("SELECT SUM(m.CANT) FROM STOCK s CROSS APPLY dbo.FN_MOVS(s.ART) m"), (QStringList{"23"}));
}

} // namespace
