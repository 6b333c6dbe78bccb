#include "Fixture.h"

// A date text compared with a value of a date type converts to that type, wherever the value comes from: a
// conversion, a column of a view, a derived table, a common table expression or a union, whose column is
// of the highest date type among its branches (a view's over a union too); a column is its own query's
// table's before an outer one's. SQL Server's answers, the same whatever SET DATEFORMAT says.
class ComparedDates : public DialectTest, public ::testing::WithParamInterface<const char*> {};

namespace {

using Batch = DialectTest::BatchAnswer;

const Batch kCompared[] = {
    {"CREATE TABLE [dbo].[Citas]([Id] int NOT NULL, [Dia] date NULL, [Hora] datetime NULL)"},
    {"INSERT INTO dbo.Citas VALUES (1, '20240305', '20240305 10:11:12'), (2, '20241201', '20241201 08:00'), "
     "(3, '20241231', '20241231 23:59:59')"},
    {"CREATE VIEW dbo.vCitas AS SELECT Id, Dia, Hora FROM dbo.Citas"},
    // a conversion to a date type
    {"SELECT COUNT(*) FROM Citas WHERE CONVERT(date, Hora) = '20240305'", "1"},
    {"SELECT COUNT(*) FROM Citas WHERE CAST(Hora AS date) = '20240305'", "1"},
    {"select count(*) from dbo.Citas where cast(Hora as date)>='20241201'", "2"},
    {"SELECT COUNT(*) FROM Citas WHERE '20241231' = CAST(Dia AS datetime)", "1"},
    {"SELECT COUNT(*) FROM Citas WHERE CAST(Dia AS datetime) = '20241231'", "1"},
    {"SELECT COUNT(*) FROM Citas WHERE CONVERT(smalldatetime, [Dia]) < '20240601'", "1"},
    {"SELECT COUNT(*) FROM Citas WHERE CONVERT(date, Hora) BETWEEN '20241201' AND '20241231'", "2"},
    {"SELECT COUNT(*) FROM Citas WHERE CAST(Hora AS date) NOT BETWEEN '20240101' AND '20240305'", "2"},
    // a column of a view, a derived table or a union
    {"SELECT COUNT(*) FROM vCitas WHERE Dia > '20240601'", "2"},
    {"SELECT COUNT(*) FROM (SELECT Dia FROM Citas) x WHERE x.Dia > '20240601'", "2"},
    {"SELECT COUNT(*) FROM (SELECT Dia AS d FROM dbo.Citas) AS x WHERE d <= '20240305'", "1"},
    {"SELECT COUNT(*) FROM (SELECT Dia FROM Citas UNION SELECT Dia FROM Citas) u WHERE u.Dia > '20240601'",
     "2"},
    // a column of a common table expression, renamed or computed, and in a recursive one's branches
    {"WITH c AS (SELECT Dia FROM Citas) SELECT COUNT(*) FROM c WHERE Dia>'20240601'", "2"},
    {"WITH c(x) AS (SELECT Dia FROM dbo.Citas) SELECT COUNT(*) FROM c WHERE x <= '20240305'", "1"},
    {"with [c] ([n], [h]) as (select Id, cast(Hora as date) from dbo.Citas) select count(*) from c where c.h>="
     "'20241201'",
     "2"},
    {"WITH a AS (SELECT Id, Hora AS m FROM Citas), b AS (SELECT m AS z FROM a)\nSELECT COUNT(*) FROM b WHERE z "
     "BETWEEN '20240301' AND '20240601'",
     "1"},
    {"WITH c AS (SELECT CONVERT(date, Hora) AS k FROM Citas) SELECT COUNT(*) FROM c WHERE '20240305' = k", "1"},
    {"WITH r AS (SELECT Dia, 1 AS n FROM Citas UNION ALL SELECT Dia, n + 1 FROM r WHERE n < 3 AND Dia > "
     "'20240601' /* recursive */) SELECT COUNT(*) FROM r",
     "7"},
    {"WITH c AS (SELECT Id, Dia FROM Citas) SELECT Id INTO #Antes FROM c WHERE Dia<'20240601'"},
    {"SELECT COUNT(*) FROM #Antes", "1"},
    // a set operation's column is of the highest date type among its branches: a date is a datetime at
    // midnight beside a datetime
    {"SELECT CONVERT(varchar(23), MIN(x), 121) FROM (SELECT Dia AS x FROM Citas UNION ALL SELECT Hora FROM "
     "Citas) u",
     "2024-03-05 00:00:00.000"},
    {"SELECT TOP 1 CONVERT(varchar(23),[Dia],121) FROM (SELECT [Dia] FROM [dbo].[Citas] UNION ALL SELECT "
     "[Hora] FROM [dbo].[Citas]) AS u ORDER BY [Dia] DESC",
     "2024-12-31 23:59:59.000"},
    {"SELECT COUNT(*) FROM (SELECT Dia FROM Citas UNION SELECT Hora FROM Citas) u WHERE Dia = '20240305'", "1"},
    {"select count(*) from (select Dia from Citas union all select Hora from Citas) u where u.Dia>'20241201'",
     "3"},
    {"SELECT COUNT(*) FROM (SELECT Dia FROM Citas EXCEPT SELECT Hora FROM Citas WHERE Id = 3) x", "3"},
    {"SELECT COUNT(*) FROM (SELECT Dia FROM Citas INTERSECT SELECT CAST(Hora AS date) FROM Citas) x", "3"},
    {"SELECT CONVERT(varchar(16), MAX(x), 121) FROM (SELECT CONVERT(smalldatetime, Hora) AS x FROM Citas "
     "WHERE Id = 1 UNION ALL SELECT Dia FROM Citas WHERE Id = 2) u",
     "2024-12-01 00:00"},
    {"WITH c AS (SELECT Dia AS x FROM Citas UNION ALL SELECT Hora FROM Citas)\nSELECT COUNT(*) FROM c WHERE x "
     "BETWEEN '20240305' AND '20240305 23:59'",
     "2"},
    {"SELECT CONVERT(varchar(23), Dia, 121) FROM (SELECT Dia FROM Citas WHERE Id = 2 UNION ALL SELECT "
     "GETDATE() WHERE 1 = 0) u",
     "2024-12-01 00:00:00.000"},
    // a view's column over a union is of the highest date type among its branches, as the union's own
    {"CREATE VIEW dbo.vAgenda AS SELECT Dia AS Cuando FROM dbo.Citas UNION ALL SELECT Hora FROM dbo.Citas"},
    {"CREATE VIEW [dbo].[vAvisos] AS\nSELECT CONVERT(smalldatetime, [Hora]) [m] FROM [dbo].[Citas] WHERE [Id]=1\n"
     "UNION\nSELECT [Dia] FROM [dbo].[Citas] WHERE [Id]=2"},
    {"create view dbo.vMarcas as select Hora, Id from dbo.Citas where Id = 1 union all select cast(Dia as "
     "datetime2), Id from dbo.Citas where Id = 3"},
    {"SELECT TOP 1 SQL_VARIANT_PROPERTY(Cuando, 'BaseType') FROM dbo.vAgenda", "datetime"},
    {"SELECT CONVERT(varchar(23), MIN(Cuando), 121) FROM vAgenda", "2024-03-05 00:00:00.000"},
    {"SELECT TOP 1 CONVERT(varchar(23), Cuando, 121) FROM dbo.vAgenda ORDER BY Cuando DESC",
     "2024-12-31 23:59:59.000"},
    {"SELECT COUNT(*) FROM vAgenda WHERE Cuando >= '20240305 10:00'", "5"},
    {"SELECT COUNT(*) FROM vAgenda WHERE Cuando = '20241201'", "1"},
    {"select count(*) from dbo.vAgenda v where v.Cuando between '20241201' and '20241231'", "3"},
    {"SELECT CONVERT(varchar(23), CAST(MAX(Cuando) AS date), 121) FROM vAgenda WHERE Cuando < '20241231'",
     "2024-12-01"},
    {"SELECT CONVERT(varchar(16), MIN(m), 121) + '|' + CONVERT(varchar(16), MAX(m), 121) FROM dbo.vAvisos",
     "2024-03-05 10:11|2024-12-01 00:00"},
    {"SELECT COUNT(*) FROM vAvisos WHERE m > '20240305 10:00'", "2"},
    {"SELECT CONVERT(varchar(27), MAX(Hora), 121) FROM dbo.vMarcas", "2024-12-31 00:00:00.0000000"},
    {"SELECT CONVERT(varchar(27), Hora, 121) FROM dbo.vMarcas WHERE Id = 1", "2024-03-05 10:11:12.0000000"},
    // a column binds to the query around it first, then to the queries around that
    {"CREATE TABLE dbo.Notas (Id int NOT NULL, Dia varchar(20) NULL)"},
    {"INSERT INTO dbo.Notas VALUES (1, '20240305'), (2, 'x')"},
    {"SELECT COUNT(*) FROM Notas n WHERE EXISTS (SELECT 1 FROM Citas c WHERE Dia = '20240305')", "2"},
    {"select count(*) from dbo.Notas where exists(select * from dbo.Citas where Dia<='20240305')", "2"},
    {"SELECT COUNT(*) FROM Notas WHERE Id IN (SELECT Id FROM Citas WHERE [Dia] > '20240601')", "1"},
    {"SELECT COUNT(*) FROM Citas c WHERE EXISTS (SELECT 1 FROM Notas n WHERE n.Id = c.Id AND Dia = "
     "'20240305')",
     "1"},
    {"SELECT COUNT(*) FROM (SELECT Id FROM Notas WHERE Dia = '20240305' UNION ALL SELECT Id FROM Citas WHERE "
     "Dia = '20240305') u",
     "2"},
    {"SELECT COUNT(*) FROM Citas WHERE EXISTS (SELECT 1 FROM Notas WHERE Notas.Id = Citas.Id AND Hora >= "
     "'20241201' /* the outer query's */)",
     "1"},
    // a union's branch reads its own tables' columns
    {"CREATE TABLE dbo.Turnos (Id int NOT NULL, Dia datetime NULL)"},
    {"INSERT INTO dbo.Turnos VALUES (1, '20240305 18:30')"},
    {"CREATE VIEW dbo.vTurnos AS SELECT Id, Dia FROM dbo.Citas UNION ALL SELECT Id, Dia FROM dbo.Turnos"},
    {"SELECT CONVERT(varchar(23), MIN(Dia), 121) FROM (SELECT Id, Dia FROM Citas UNION ALL SELECT Id, Dia FROM "
     "Turnos) u WHERE u.Id = 1",
     "2024-03-05 00:00:00.000"},
    {"SELECT TOP 1 CONVERT(varchar(23), Dia, 121) FROM (SELECT Dia FROM dbo.Citas UNION SELECT Dia FROM "
     "dbo.Turnos) AS u ORDER BY Dia",
     "2024-03-05 00:00:00.000"},
    {"SELECT COUNT(*) FROM dbo.vTurnos WHERE Dia < '20240305 12:00'", "1"},
    // in the statements that change rows
    {"UPDATE Citas SET Id = Id + 10 WHERE CAST(Dia AS datetime) >= '20241201'"},
    {"DELETE FROM dbo.Citas WHERE CONVERT(date, Hora) = '20241231'"},
    {"SELECT COUNT(*) FROM Citas WHERE Id > 10", "1"},
};

} // namespace

TEST_P(ComparedDates, ATextBesideADateIsReadAsThatDate)
{
    ok(QStringLiteral("SET DATEFORMAT %1").arg(QLatin1String(GetParam())));
    runBatches(kCompared);
}

INSTANTIATE_TEST_SUITE_P(DateOrders, ComparedDates, ::testing::Values("dmy", "ymd"));
