// A step whose procedure prices voucher lines with money variables, run by the update run on the embedded
// engine: the amounts it stores are the server's, to the last of money's four places.

#include "ScriptStep.h"

using namespace catalogues::forms;

namespace {

const char kPricingScript[] =
    R"(CREATE TABLE LINEAS (ID int NOT NULL PRIMARY KEY, PRECIO money, CANT int, DTO decimal(5,2),
  TOTAL money, CUOTA money)
GO
CREATE PROCEDURE SP_PRECIA_LINEAS @cuotas int AS
BEGIN
  SET NOCOUNT ON
  DECLARE @id int, @precio money, @cant int, @dto decimal(5,2), @bruto money, @neto money
  DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT ID, PRECIO, CANT, DTO FROM LINEAS ORDER BY ID
  OPEN c
  FETCH NEXT FROM c INTO @id, @precio, @cant, @dto
  WHILE @@FETCH_STATUS = 0
  BEGIN
    SET @bruto = @precio*@cant
    SET @neto = @bruto - @bruto * @dto / 100
    UPDATE LINEAS SET TOTAL = @neto, CUOTA = @neto / @cuotas WHERE ID = @id
    FETCH NEXT FROM c INTO @id, @precio, @cant, @dto
  END
  CLOSE c
  DEALLOCATE c
END
GO
)";

using PricedLinesStep = ScriptStep;

TEST_F(PricedLinesStep, AProcedureWithMoneyVariablesStoresTheServersAmounts)
{
    runScriptStep(QStringLiteral("PRECIA.sql"), kPricingScript, "precia.sql",
                  {sql("INSERT INTO LINEAS (ID, PRECIO, CANT, DTO) VALUES (1, 10, 3, 0), (2, 7.35, 3, 12.50), "
                       "(3, 10, 1, 0), (4, 0.01, 5, 33.33)"),
                   sql("EXEC SP_PRECIA_LINEAS 3")});
    // 7.35 * 3 = 22.0500; less 12.50% (2.7562500000) is 19.29375, money 19.2938; a third of it 6.4313
    EXPECT_EQ(
        query("SELECT CONVERT(varchar, TOTAL, 2) + ' ' + CONVERT(varchar, CUOTA, 2) FROM LINEAS ORDER BY ID"),
        (QStringList{"30.0000 10.0000", "19.2938 6.4313", "10.0000 3.3333", "0.0333 0.0111"}));
    EXPECT_EQ(query("SELECT CONVERT(varchar, SUM(TOTAL), 2) FROM LINEAS"), (QStringList{"59.3271"}));
}

} // namespace
