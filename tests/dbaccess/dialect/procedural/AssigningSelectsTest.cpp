// A SELECT that assigns variables after a WITH's common tables assigns as any other: the last row's values,
// none when no row, and no result set of its own, in a batch, a function and a procedure alike.

#include "dbaccess/dialect/Fixture.h"

namespace {

class AssigningSelects : public DialectTest {};

const DialectTest::BatchAnswer kAfterCommonTables[] = {
    {"CREATE TABLE [dbo].[Tarifas] ([Id] int NOT NULL, [Zona] varchar(10) NULL, [Importe] money NULL)"},
    {"INSERT INTO dbo.Tarifas VALUES (1,'Norte',12.5),(2,'Sur',8),(3,'Norte',30)"},
    {"DECLARE @m int;WITH T(c) AS (SELECT 3 UNION ALL SELECT 1) SELECT @m=MIN(c) FROM T;SELECT @m", "1"},
    // the assignment returns no rows: the batch's last result is the one before it
    {"declare @m money\nselect 5 as x\n;with Caras as (select Importe from dbo.Tarifas where Importe>10)\n"
     "select @m = max(Importe) from Caras",
     "5"},
    {"declare @n int,@s int;with Numeros(n) as (select 1 union all select n+1 from Numeros where n<5)\n"
     "select @n=count(*),@s=sum(n) from Numeros;select @s*10+@n",
     "155"},
    {"DECLARE @z varchar(10)\n;WITH Zonas AS (SELECT DISTINCT Zona FROM dbo.Tarifas), /* dos */ Ordenadas(z) "
     "AS "
     "(SELECT Zona FROM Zonas)\nSELECT TOP (1) @z = z FROM Ordenadas ORDER BY z DESC\nSELECT @z",
     "Sur"},
    // no row assigns nothing: the variable keeps its value and @@ROWCOUNT is 0
    {"DECLARE @v varchar(10)='antes';WITH T AS (SELECT 1 AS a WHERE 1=0) SELECT @v='despues' FROM T;"
     "SELECT @v+'/'+CAST(@@ROWCOUNT AS varchar(5))",
     "antes/0"},
    {"DECLARE @m int;WITH T AS (SELECT 1 AS c) SELECT @m=c, c FROM T", nullptr, 141},
    {"CREATE FUNCTION [dbo].[fMenorTarifa](@zona varchar(10)) RETURNS money AS\nBEGIN\n  DECLARE @m money;\n"
     "  WITH DeZona AS (SELECT Importe FROM dbo.Tarifas WHERE Zona=@zona)\n  SELECT @m=MIN(Importe) FROM "
     "DeZona\n"
     "  RETURN @m\nEND"},
    {"SELECT dbo.fMenorTarifa('Norte')", "12.5"},
    {"CREATE PROCEDURE dbo.pMayorTarifa @m money OUTPUT AS\nSET NOCOUNT ON\n;WITH t AS (SELECT Importe FROM "
     "dbo.Tarifas)\nSELECT @m=MAX(Importe) FROM t"},
    {"DECLARE @r money EXEC dbo.pMayorTarifa @r OUTPUT SELECT @r", "30"},
};

TEST_F(AssigningSelects, AfterCommonTablesTheyAssignAndReturnNoRows)
{
    runBatches(kAfterCommonTables);
}

} // namespace
