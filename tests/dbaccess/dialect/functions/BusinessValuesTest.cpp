#include "AnswerTables.h"
#include "Fixture.h"

// Values a Spanish business database relies on, as SQL Server gives them: names in capitals with their
// accents, sums and averages of amounts that keep their type wherever they go, texts grouped and counted by
// the collation whatever made them, and a grouped query that names a column it does not group refused.
class BusinessValues : public DialectTest {};

namespace {

using Answer = DialectTest::ServerAnswer;
const QVariant kFails;

const char* const kLinesSetUp[] = {
    "CREATE TABLE [dbo].[Lineas] ([Id] int NOT NULL PRIMARY KEY, [Precio] decimal(10,2) NULL, "
    "[Importe] money NULL, [Unidades] int NULL, [Codigo] varchar(10) NULL, [Nombre] nvarchar(40) NULL)",
    "INSERT INTO dbo.Lineas VALUES (1,1,2,1,'IN ',N'Muñoz Ibáñez'),(2,2,3,2,'in',N'ñandú'),"
    "(3,2,NULL,3,'IN',N'ÑANDÚ'),(4,2,NULL,4,' In',N'Peñón')",
};

const Answer kCases[] = {
    // accented letters change case, in varchar and nvarchar alike
    {"SELECT UPPER('Muñoz Ibáñez')", "MUÑOZ IBÁÑEZ"},
    {"select lower('ÑANDÚ ÁRBOL')", "ñandú árbol"},
    {"SELECT UPPER(N'peñón')", "PEÑÓN"},
    {"SELECT Upper(N'çœšžÿ')+LOWER('ÇŒŠŽŸ')", "ÇŒŠŽŸçœšžÿ"},
    {"SELECT UPPER(N'straße')", "STRAßE"},
    {"SELECT UPPER([Nombre]) FROM [dbo].[Lineas] WHERE [Id]=4", "PEÑÓN"},
    {"SELECT COUNT(*) FROM Lineas WHERE UPPER(Nombre)=N'ÑANDÚ'", 2},
    // SUM, MAX and MIN keep their argument's type: a decimal sum divided by a count is a decimal
    {"SELECT SUM(Precio)/COUNT(*) FROM Lineas", "1.75"},
    {"SELECT SUM(l.Importe)/COUNT(l.Importe) FROM dbo.Lineas l", "2.5"},
    {"SELECT MAX(Precio)/COUNT(*) FROM Lineas", "0.5"},
    {"SELECT MIN(Precio) / 4 FROM Lineas", "0.25"},
    {"SELECT SUM(Unidades)/COUNT(*) FROM Lineas", 2},
    {"select (select sum(Precio) from Lineas)/count(*) from Lineas", "1.75"},
    {"SELECT s/c FROM (SELECT SUM(Precio) AS s, COUNT(*) AS c FROM Lineas) AS t", "1.75"},
    {"DECLARE @media decimal(10,2); SELECT @media=SUM(Precio)/COUNT(*) FROM Lineas; SELECT @media", "1.75"},
    // shown as text, a quotient has its type's scale: decimal(38,6) of SUM over decimal(10,2) by an int
    {"SELECT CAST(SUM(Precio)/COUNT(*) AS varchar(20)) FROM Lineas", "1.750000"},
    {"DECLARE @texto varchar(20)\nSELECT @texto = SUM(Precio)/COUNT(*) FROM Lineas\nSELECT @texto",
     "1.750000"},
    {"declare @t varchar(20); set @t=(select sum(Precio)/count(*) from Lineas); select @t", "1.750000"},
    {"DECLARE @p decimal(10,2) = 7, @t nvarchar(20)\nSET @t = @p / 4\nSELECT @t", "1.750000"},
    {"SELECT CONVERT(varchar(20), MAX(Precio)/COUNT(*)) FROM Lineas", "0.5000000000000"},
    {"SELECT CONVERT(varchar(20), SUM(Importe)/COUNT(Importe)) FROM Lineas", "2.50"},
    {"SELECT SUM(Precio)/COUNT(*) AS media INTO #texto FROM Lineas\nSELECT CAST(media AS varchar(20)) FROM "
     "#texto",
     "1.750000"},
    {"SELECT media = SUM(Precio)/COUNT(*) INTO #medias FROM Lineas; SELECT media FROM #medias", "1.75"},
    // every text compares by the collation: case and trailing blanks ignored, whatever made it
    {"SELECT COUNT(DISTINCT LTRIM(Codigo)) FROM Lineas", 1},
    {"SELECT COUNT(DISTINCT Codigo) FROM Lineas", 2},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM([Codigo]) AS c FROM [Lineas]) AS d", 1},
    {"SELECT COUNT(*) FROM (SELECT c FROM (SELECT LTRIM(Codigo) c FROM Lineas) q GROUP BY c) z", 1},
    {"SELECT COUNT(*) FROM (SELECT v FROM (VALUES (N'a'),(N'A'),(N'a ')) AS t(v) GROUP BY v) AS z", 1},
    {"SELECT COUNT(*) FROM (SELECT UPPER(Nombre) n FROM Lineas UNION SELECT LOWER(Nombre) FROM Lineas) u", 3},
    {"SELECT COUNT(*) FROM Lineas WHERE LTRIM(Codigo) IN (SELECT LOWER(Codigo) FROM Lineas)", 4},
    {"SELECT COUNT(*) FROM Lineas a JOIN Lineas b ON LTRIM(a.Codigo)=UPPER(b.Codigo) WHERE a.Id=1", 3},
    // a grouped query names only what it groups or aggregates
    {"SELECT Codigo, Unidades FROM Lineas GROUP BY Codigo", kFails, 8120},
    {"select l.Codigo,l.Unidades,count(*) from dbo.Lineas l group by l.Codigo", kFails, 8120},
    {"SELECT [Codigo], COUNT(*) FROM [Lineas]", kFails, 8120},
    {"SELECT Codigo FROM Lineas GROUP BY Codigo HAVING Unidades > 1", kFails, 8121},
    {"SELECT COUNT(*) FROM (SELECT Codigo c, COUNT(*) AS n FROM Lineas GROUP BY Codigo) AS g", 2},
    {"SELECT Unidades+1, COUNT(*) FROM Lineas GROUP BY Unidades+1 ORDER BY 1", 2},
    {"SELECT CONVERT(varchar(10), Unidades), DATEADD(day, Unidades, '20240101'), COUNT(*) FROM Lineas "
     "GROUP BY Unidades ORDER BY 1",
     "1"},
    {"SELECT Id, SUM(Unidades) OVER (PARTITION BY Codigo) FROM Lineas ORDER BY Id", 1},
    {"SELECT TOP 1 (SELECT MAX(x.Id) FROM Lineas x WHERE x.Codigo=l.Codigo), Codigo FROM Lineas l "
     "GROUP BY Codigo ORDER BY Codigo",
     4},
};

const bool kCasesRespelled = answertables::spellingsHold({"BusinessValuesTest.kCases", kCases, kLinesSetUp});

// Built-ins vendors' scripts call, and datetime values made on datetime's 1/300 s.
const Answer kBuiltIns[] = {
    {"SELECT REVERSE('Muñoz')", "zoñuM"},
    {"SELECT REVERSE([Nombre]) FROM [dbo].[Lineas] WHERE [Id]=4", "nóñeP"},
    {"SELECT REVERSE(NULL)", QVariant()},
    {"SELECT CONCAT_WS(', ', 'Calle Mayor 1', NULL, '28001', N'Madrid')", "Calle Mayor 1, 28001, Madrid"},
    {"select concat_ws('-',Codigo,Id,Precio) from Lineas where Id=1", "IN -1-1.00"},
    {"SELECT CONCAT_WS('x', 'a')", kFails, 189},
    {"SELECT CONVERT(varchar(40), HASHBYTES('MD5', 'abc'), 2)", "900150983CD24FB0D6963F7D28E17F72"},
    {"SELECT CONVERT(varchar(40), HashBytes('SHA1', N'abc'), 2)", "9F04F41A848514162050E3D68C1A7ABB441DC2B5"},
    {"SELECT CONVERT(varchar(64), HASHBYTES('SHA2_256', CAST(UPPER(LEFT(Nombre, 1)) + 'eñón' AS varchar(10))), 2) "
     "FROM Lineas WHERE Id=4",
     "C82B9EACC648C7B50EF90E5D7896E69731B97472ED081CAC3951863B1F11AC15"},
    {"DECLARE @clave varchar(20) = 'Peñón'\nSELECT DATALENGTH(HASHBYTES('SHA2_512', @clave))", 64},
    {"DECLARE @g uniqueidentifier = NEWID(); SELECT DATALENGTH(@g)", 16},
    {"DECLARE @salto int = -1\nSELECT Id FROM Lineas ORDER BY Id OFFSET @salto ROWS", kFails, 10742},
    {"DECLARE @filas int = 0; SELECT Id FROM Lineas ORDER BY Id OFFSET 0 ROWS FETCH NEXT @filas ROWS ONLY", kFails,
     10744},
    {"declare @salto int=1,@filas int=2 select Id from Lineas order by Id offset @salto rows fetch next @filas "
     "rows only",
     2},
    {"SELECT LEFT('abc', -1)", kFails, 536},
    {"SELECT RIGHT(N'abc', -2)", kFails, 536},
    {"SELECT CONVERT(varchar(23), DATEADD(ms, -1, '20240102'), 121)", "2024-01-02 00:00:00.000"},
    {"SELECT CONVERT(varchar(23), DATEADD(millisecond, 2, '2024-01-01T10:00:00'), 121)", "2024-01-01 10:00:00.003"},
    {"SELECT CONVERT(varchar(23), DATEADD(ms, 5, '20240101'), 121)", "2024-01-01 00:00:00.007"},
    // a text's bytes: an nvarchar's UTF-16LE, a varchar's code page 1252
    {"SELECT CONVERT(varchar(30), CAST(N'ñA' AS varbinary(10)), 1)", "0xF1004100"},
    {"select convert(varchar(30),cast('ñA' as varbinary(10)),1)", "0xF141"},
    {"SELECT CONVERT(varchar(30), CONVERT(varbinary(20), [Nombre]), 1) FROM [dbo].[Lineas] WHERE [Id]=2",
     "0xF10061006E006400FA00"},
    {"SELECT CONVERT(varchar(30), CAST(l.Codigo AS varbinary(10)), 1) FROM Lineas l WHERE l.Id = 2",
     "0x696E"},
    {"DECLARE @t nvarchar(10) = N'€'\nSELECT CONVERT(varchar(30), CAST(@t AS binary(4)), 1)", "0xAC200000"},
    {"SELECT CONVERT(varchar(30), CAST('€' AS varbinary(4)), 1)", "0x80"},
    // Modern_Spanish_CI_AS: ñ a letter of its own after n
    {"SELECT TOP 1 n FROM (VALUES (N'ñu'),(N'nz'),(N'oso')) AS v(n) ORDER BY n COLLATE Modern_Spanish_CI_AS",
     "nz"},
    {"SELECT TOP 1 n FROM (VALUES (N'ñu'),(N'nz'),(N'oso')) AS v(n) ORDER BY n", "ñu"},
    {"SELECT COUNT(*) FROM Lineas WHERE Nombre > N'nz' COLLATE Modern_Spanish_CI_AS", 3},
    {"SELECT COUNT(*) FROM Lineas WHERE Nombre > N'nz'", 1},
    {"SELECT CASE WHEN N'Ñandú' = N'ñandú' COLLATE Modern_Spanish_CI_AS THEN 1 ELSE 0 END", 1},
    {"SELECT CASE WHEN 'ñ' = 'n' COLLATE Modern_Spanish_CI_AS THEN 1 ELSE 0 END", 0},
    // days are added to a datetime, never to a date
    {"DECLARE @d date = '20240101'\nSELECT @d + 1", kFails, 206},
    {"SELECT CONVERT(date, '20240101') - 1", kFails, 206},
    {"DECLARE @d datetime = '20240131'\nSELECT CONVERT(varchar(10), @d + 1, 103)", "01/02/2024"},
    // a number never converts to date, datetime2 or time, under TRY_CONVERT too
    {"SELECT TRY_CONVERT(date, 20240101)", kFails, 529},
    {"select try_cast(20240101 as datetime2)", kFails, 529},
    {"SELECT CONVERT(time, 5)", kFails, 529},
    {"SELECT TRY_CONVERT(date, '20240101')", "2024-01-01"},
    {"SELECT TRY_CONVERT(datetime, 'mañana')", QVariant()},
    // a table missing when its statement compiles ends the batch past a CATCH of the same level; one of a
    // level below is caught
    {"BEGIN TRY\n  SELECT * FROM dbo.NoExiste\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER()\nEND CATCH",
     kFails, 208},
    {"BEGIN TRY IF 1=1 BEGIN UPDATE NoExiste SET a=1 END END TRY BEGIN CATCH SELECT 0 END CATCH\nSELECT 1",
     kFails, 208},
    {"BEGIN TRY EXEC('SELECT * FROM NoExiste') END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 208},
    {"BEGIN TRY\n  EXEC sp_executesql N'SELECT * FROM NoExiste'\nEND TRY\nBEGIN CATCH\n  SELECT "
     "ERROR_NUMBER()\n"
     "END CATCH",
     208},
    {"BEGIN TRY SELECT 1/0 END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 8134},
};

const bool kBuiltInsRespelled =
    answertables::spellingsHold({"BusinessValuesTest.kBuiltIns", kBuiltIns, kLinesSetUp});

} // namespace

TEST_F(BusinessValues, EachAsTheServerGivesIt)
{
    for (const char* s : kLinesSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kCases);
}

TEST_F(BusinessValues, BuiltInsAndDatesAsTheServerGivesThem)
{
    for (const char* s : kLinesSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kBuiltIns);
}

// COALESCE is of the type of highest precedence among its values; ISNULL of its first's.
TEST_F(BusinessValues, CoalesceTakesTheTypeOfHighestPrecedence)
{
    ok("CREATE TABLE dbo.Pagos (Id int NOT NULL, Dias int NULL, Importe money NULL, Ref varchar(3) NULL)");
    ok("INSERT INTO dbo.Pagos (Id) VALUES (1)");
    const Answer cases[] = {
        {"SELECT COALESCE(Dias, 2.7) FROM Pagos", "2.7"},
        {"select isnull(Dias,2.7) from dbo.Pagos", 2},
        {"SELECT COALESCE(p.Importe, 2.71828) FROM Pagos p", "2.71828"}, // decimal ranks above money
        {"SELECT CASE WHEN p.Id=2 THEN p.Importe ELSE 1.23456 END FROM [Pagos] p", "1.23456"},
        {"SELECT COALESCE([Ref], 'abcdef') FROM [Pagos]", "abcdef"},
        {"SELECT ISNULL(Ref, 'abcdef') FROM Pagos", "abc"},
        {"SELECT COALESCE(Dias, '5') + 1 FROM Pagos", 6},
    };
    expectAnswers(cases);
}

// A quotient written into a text column is its text at its type's scale, from a subquery too.
TEST_F(BusinessValues, AQuotientWrittenAsTextShowsItsTypesScale)
{
    for (const char* s : kLinesSetUp)
        ok(QString::fromUtf8(s));
    ok("CREATE TABLE dbo.Informe (Id int NOT NULL, Texto varchar(20) NULL)");
    ok("INSERT INTO dbo.Informe (Id, Texto) VALUES (1, (SELECT SUM(Precio)/COUNT(*) FROM Lineas))");
    ok("INSERT INTO Informe (Id) VALUES (2)\nUPDATE i SET Texto = (SELECT MAX(l.Precio)/4 FROM Lineas l) "
       "FROM "
       "Informe i WHERE i.Id = 2");
    EXPECT_EQ(column("SELECT Texto FROM Informe ORDER BY Id"), QStringLiteral("1.750000,0.500000"));
}

// A batch that names an ungrouped column never starts, as the server compiles it whole.
TEST_F(BusinessValues, AnUngroupedColumnStopsTheBatchBeforeItRuns)
{
    ok("CREATE TABLE g (a int, b int)");
    EXPECT_EQ(native("INSERT INTO g VALUES (1, 1)\nSELECT a, b FROM g GROUP BY a"), 8120);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM g").toInt(), 0);
    const auto r = tsql_->execute("SELECT a, b FROM dbo.g GROUP BY a");
    EXPECT_EQ(r.error.description, "Column 'g.b' is invalid in the select list because it is not contained in "
                                   "either an aggregate function or the GROUP BY clause.");
}
