#include "Fixture.h"

// COUNT_BIG counts as COUNT does, in every place COUNT goes, and its count is a bigint.
class BigCounts : public DialectTest {};

TEST_F(BigCounts, CountBigCountsAsCountAndIsABigint)
{
    const DialectTest::BatchAnswer cases[] = {
        {"CREATE TABLE [dbo].[Lineas]([Id] int,[Grupo] int,[Nombre] varchar(10))"},
        {"INSERT INTO Lineas VALUES (1,1,'a'),(2,1,'b'),(3,2,NULL),(4,2,'B ')"},
        {"SELECT COUNT_BIG(*) FROM Lineas", "4"},
        {"select count_big([Nombre]) from dbo.Lineas", "3"},
        {"SELECT Count_Big(DISTINCT Nombre) FROM Lineas", "2"},
        {"SELECT COUNT_BIG(ALL Nombre)/*todas*/FROM Lineas WHERE Grupo=2", "1"},
        {"SELECT TOP 1 Grupo FROM Lineas GROUP BY Grupo HAVING COUNT_BIG(*)>1 ORDER BY "
         "COUNT_BIG(Nombre),Grupo",
         "2"},
        {"SELECT MAX(c) FROM (SELECT COUNT_BIG(*) OVER (PARTITION BY Grupo) AS c FROM Lineas) AS v", "2"},
        // past int's range where COUNT's int is not
        {"SELECT COUNT_BIG(*)*2147483647 FROM Lineas", "8589934588"},
        {"SELECT COUNT(*)*2147483647 FROM Lineas", nullptr, 8115},
        {"DECLARE @n bigint; SET @n=(SELECT COUNT_BIG(*) FROM Lineas); SELECT @n", "4"},
        {"CREATE VIEW dbo.V_Grupos WITH SCHEMABINDING AS\nSELECT Grupo, COUNT_BIG(*) AS Cuantas FROM "
         "dbo.Lineas "
         "GROUP BY Grupo"},
        {"SELECT Cuantas FROM V_Grupos WHERE Grupo=1", "2"},
        {"CREATE PROCEDURE dbo.p_Cuenta @total bigint OUTPUT AS SELECT @total=COUNT_BIG(*) FROM Lineas"},
        {"DECLARE @t bigint; EXEC p_Cuenta @t OUTPUT; SELECT @t", "4"},
    };
    runBatches(cases);
}
