// Statement forms public SQL Server scripts use that SQLite has no counterpart of, each with SQL Server's
// answer: joins nested without parentheses, PIVOT and UNPIVOT, STRING_AGG, FOR XML PATH('') joining texts,
// OFFSET ... FETCH, comparisons with ANY, SOME and ALL, TOP n PERCENT and a WITH before INSERT, UPDATE and
// DELETE.

#include "AnswerTables.h"

namespace {

// Checks, against SQL Server's recorded answers, how the dialect layer runs T-SQL forms that
// SQLite lacks: nested joins, PIVOT and UNPIVOT, STRING_AGG and its byte limits, FOR XML PATH,
// OFFSET/FETCH, ANY/SOME/ALL, TOP PERCENT, APPLY, WITH before DML, SET @v = column = expression,
// and computed columns. Every VendorForms test starts from these set-up statements, adds its own
// objects through ok, then passes an answer table to expectAnswers, runAnswers or runBatches.
// Several tables are also handed to answertables::spellingsHold with this same set-up while
// namespace constants are initialized.
const char* const kVendorSetUp[] = {
    "CREATE TABLE [dbo].[Clientes] ([IdCliente] int NOT NULL PRIMARY KEY, [Nombre] varchar(40) NULL, [Pais] "
    "char(2) NULL)",
    "CREATE TABLE dbo.Facturas (Numero int NOT NULL PRIMARY KEY, IdCliente int NOT NULL, Mes tinyint NOT "
    "NULL, Importe money NULL)",
    "CREATE TABLE dbo.Lineas (Numero int NOT NULL, Articulo varchar(10) NOT NULL, Cantidad int NOT NULL)",
    "CREATE TABLE dbo.Copia (Numero int NULL, Importe money NULL)",
    "INSERT Clientes VALUES (1, 'Ana', 'ES'), (2, 'Luis', 'FR'), (3, 'B&B <SL>', 'ES'), (4, NULL, 'PT')",
    "INSERT Facturas VALUES (10, 1, 1, 1.5), (11, 1, 2, 20), (12, 2, 1, 7.25), (13, 3, 3, NULL), (14, 2, 1, "
    "3)",
    "INSERT Lineas VALUES (10, 'A', 1), (11, 'b', 2), (12, 'a', 3)",
    "CREATE FUNCTION dbo.iva (@base money, @tipo int)\nRETURNS money\nAS\nBEGIN\n  RETURN ROUND(@base * "
    "@tipo / 100, 2)\nEND",
};

// Each test's own objects (Firmas, Notas, Nombres, Textos and the table-valued functions) exist
// only in the test that creates them. Answer tables that name those objects therefore work only
// from that test, and none of them is passed to spellingsHold with kVendorSetUp.
class VendorForms : public DialectTest {
protected:
    // The base class's SetUp runs before any set-up statement, so those statements go through
    // whatever state it prepares.
    void SetUp() override
    {
        DialectTest::SetUp();
        // The statements run in array order: both INSERTs need their CREATE TABLE first. Each one
        // is passed to ok as UTF-8 text.
        for (const char* statement : kVendorSetUp)
            ok(QString::fromUtf8(statement));
    }
};

// A default-constructed QVariant, which is null just like the QVariant() used in other rows. It
// stands for an expected SQL NULL, or for rows whose third value is an error number and whose
// answer is not read.
const QVariant kNull;

const DialectTest::ServerAnswer kJoinedAndPivoted[] = {
    // a JOIN b JOIN c ON c.x = b.x ON b.y = a.y joins a with (b JOIN c)
    {"SELECT COUNT(*) FROM Clientes c JOIN Facturas f JOIN Lineas l ON l.Numero=f.Numero ON "
     "f.IdCliente=c.IdCliente",
     3},
    {"select count(*) from dbo.Clientes as c\n  left outer join dbo.Facturas f /* con lineas */ inner join "
     "[dbo].[Lineas] l on l.Numero=f.Numero\n  on f.IdCliente=c.IdCliente",
     5},
    {"SELECT STRING_AGG(ISNULL(l.Articulo, '-'), ',') WITHIN GROUP (ORDER BY c.IdCliente, f.Numero) FROM "
     "Clientes c LEFT JOIN Facturas f LEFT JOIN Lineas l ON l.Numero = f.Numero ON f.IdCliente = "
     "c.IdCliente WHERE c.IdCliente <= 2",
     "A,b,a,-"},
    // PIVOT of a derived table: the other columns group, NULL where no row, COUNT 0
    {"SELECT [1] FROM (SELECT IdCliente, Mes, Importe FROM Facturas) AS s PIVOT (SUM(Importe) FOR Mes IN "
     "([1],[2],[3])) AS p WHERE IdCliente=2",
     10.25},
    {"SELECT [2] FROM (SELECT IdCliente, Mes, Importe FROM Facturas) AS s PIVOT (SUM(Importe) FOR Mes IN "
     "([1],[2],[3])) AS p WHERE IdCliente=2",
     kNull},
    {"SELECT [3] FROM (SELECT IdCliente, Mes, Importe FROM dbo.Facturas) s\npivot (count(Importe) for Mes "
     "in ([1], [3])) p WHERE IdCliente = 3",
     0},
    {"SELECT COUNT(*) FROM (SELECT IdCliente, Mes, Importe FROM Facturas) s PIVOT (MAX(Importe) FOR Mes IN "
     "([1],[2])) p",
     3},
    {"WITH v AS (SELECT c.Pais, f.Mes, f.Importe FROM Facturas f JOIN Clientes c ON c.IdCliente = "
     "f.IdCliente)\nSELECT [FR] FROM v PIVOT (SUM(Importe) FOR Pais IN ([ES],[FR])) AS p WHERE Mes = 1",
     10.25},
    // UNPIVOT: a row per listed column, none for a NULL
    {"SELECT COUNT(*) FROM (SELECT Numero, Importe, Importe * 2 AS Doble FROM Facturas) s UNPIVOT (Valor "
     "FOR Campo IN (Importe, Doble)) AS u",
     8},
    {"SELECT SUM(Valor) FROM (SELECT Numero, Importe, Importe * 2 AS Doble FROM Facturas) s UNPIVOT (Valor "
     "FOR Campo IN (Importe, Doble)) AS u WHERE Campo = 'Doble'",
     63.5},
    // STRING_AGG: NULLs left out, money as its text, the collation's order, NULL over no row
    {"SELECT STRING_AGG(Nombre, ',') WITHIN GROUP (ORDER BY Nombre) FROM Clientes", "Ana,B&B <SL>,Luis"},
    {"SELECT STRING_AGG(Importe, ';') WITHIN GROUP (ORDER BY Numero DESC) FROM Facturas",
     "3.00;7.25;20.00;1.50"},
    {"SELECT string_agg(Articulo, '-') within group (order by Articulo desc, Numero) FROM Lineas", "b-A-a"},
    {"SELECT STRING_AGG(Numero, ', ') WITHIN GROUP (ORDER BY Numero) FROM Facturas GROUP BY IdCliente "
     "HAVING IdCliente = 2",
     "12, 14"},
    {"SELECT STRING_AGG(Nombre, ',') FROM Clientes WHERE Pais = 'XX'", kNull},
    // FOR XML PATH(''): the rows' texts joined in order, & < > as entities unless TYPE's value is read
    {"SELECT STUFF((SELECT ',' + Nombre FROM Clientes ORDER BY Nombre FOR XML PATH('')), 1, 1, '')",
     "Ana,B&amp;B &lt;SL&gt;,Luis"},
    {"SELECT STUFF((SELECT ', ' + [Nombre]\n  FROM [dbo].[Clientes]\n  ORDER BY [IdCliente] DESC\n  FOR XML "
     "PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '')",
     "B&B <SL>, Luis, Ana"},
    {"SELECT STUFF((SELECT ', ' + CAST(Importe AS varchar(20)) FROM Facturas WHERE IdCliente = 1 ORDER BY "
     "Numero FOR XML PATH('')), 1, 2, '')",
     "1.50, 20.00"},
    {"SELECT (SELECT ',' + Nombre FROM Clientes WHERE 1 = 0 FOR XML PATH(''))", kNull},
};

// Initializing this constant calls spellingsHold before any test runs. It receives a name, the
// answer table, kVendorSetUp as the starting state, and Order::Each. In this document, tables
// passed Order::Each are run with expectAnswers and tables passed Order::Script are run with
// runAnswers.
const bool kJoinedAndPivotedRespelled = answertables::spellingsHold(
    {"VendorFormsTest.kJoinedAndPivoted", kJoinedAndPivoted, kVendorSetUp, answertables::Order::Each});

// Example for the PIVOT rows: with SUM(Importe) FOR Mes, IdCliente 2 has month-1 invoices 12 and
// 14, so [1] = 7.25 + 3 = 10.25, and [2] is NULL because no row has that month. For UNPIVOT,
// invoice 13's NULL Importe and NULL Doble give no row, so 4 invoices times 2 columns give 8. The
// Doble sum is 2 * 31.75 = 63.5.
TEST_F(VendorForms, NestedJoinsPivotsAndJoinedTexts)
{
    // The rows are checked against the set-up data as SetUp left it. The FOR XML rows expect '&',
    // '<' and '>' as entities, unless the TYPE value is read with .value.
    expectAnswers(kJoinedAndPivoted);
}

// Example traces. Invoices ordered 10..14, OFFSET 1 FETCH NEXT 2 keeps 11 and 12, giving 23. DESC
// OFFSET 3 keeps 11 and 10, giving 21. '> ANY' over customer 2's (7.25, 3) matches 20 and 7.25,
// giving 2. '>= ALL' over an empty set keeps all 5 rows. Over every Importe it meets a NULL, so no
// row passes (0). TOP 50 PERCENT of 5 rows is 2.5, which rounds up to 3 rows: 10 + 11 + 12 = 33.
const DialectTest::ServerAnswer kOffsetsAndQuantified[] = {
    // ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY]
    {"SELECT SUM(Numero) FROM (SELECT Numero FROM Facturas ORDER BY Numero OFFSET 1 ROWS FETCH NEXT 2 ROWS "
     "ONLY) x",
     23},
    {"SELECT SUM(Numero) FROM (SELECT Numero FROM Facturas ORDER BY Numero DESC OFFSET 3 ROWS) x", 21},
    {"DECLARE @salto int = 2, @filas int = 1\nSELECT Numero FROM Facturas ORDER BY Numero\n  OFFSET @salto "
     "ROW FETCH FIRST @filas ROW ONLY",
     12},
    // ANY / SOME / ALL of a subquery: ALL over no row is true, a NULL among the values leaves it unknown
    {"SELECT COUNT(*) FROM Facturas WHERE Importe > ANY (SELECT Importe FROM Facturas WHERE IdCliente = 2)",
     2},
    {"SELECT COUNT(*) FROM Facturas WHERE Importe >= ALL (SELECT Importe FROM Facturas WHERE IdCliente = 9)",
     5},
    {"SELECT COUNT(*) FROM Facturas WHERE Importe>=ALL(SELECT Importe FROM Facturas)", 0},
    {"SELECT COUNT(*) FROM Facturas WHERE Importe < all (SELECT Importe FROM Facturas WHERE IdCliente = 2)",
     1},
    {"SELECT COUNT(*) FROM Facturas WHERE IdCliente = SOME (SELECT IdCliente FROM Clientes WHERE Pais = "
     "'es')",
     3},
    {"SELECT COUNT(*) FROM Facturas WHERE IdCliente <> ALL (SELECT CASE WHEN Pais = 'PT' THEN NULL ELSE "
     "IdCliente END FROM Clientes)",
     0},
    {"SELECT COUNT(*) FROM Facturas WHERE NOT (Importe > ANY (SELECT Importe FROM Facturas WHERE IdCliente "
     "= 2))",
     2},
    {"SELECT STRING_AGG(Numero, ',') WITHIN GROUP (ORDER BY Numero) FROM Facturas f WHERE Importe > ALL "
     "(SELECT g.Importe FROM Facturas g WHERE g.IdCliente = f.IdCliente AND g.Numero <> f.Numero)",
     "11,12,13"},
    {"SELECT CASE WHEN 5 > ANY (SELECT Importe FROM Facturas) THEN 'si' ELSE 'no' END", "si"},
    // TOP n PERCENT: a part of a row counts as a row
    {"SELECT SUM(Numero) FROM (SELECT TOP (50) PERCENT Numero FROM Facturas ORDER BY Numero) x", 33},
    {"SELECT COUNT(*) FROM (SELECT TOP 10 PERCENT Numero FROM Facturas) x", 1},
    {"SELECT TOP 40 PERCENT Numero FROM Facturas ORDER BY Importe DESC", 11},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT TOP 50 PERCENT IdCliente FROM Facturas ORDER BY IdCliente) x", 2},
    {"SELECT TOP 101 PERCENT Numero FROM Facturas", QVariant(), 1031},
};

// The same registration as the other tables, with Order::Each, for the offset, quantified and
// percent rows.
const bool kOffsetsAndQuantifiedRespelled =
    answertables::spellingsHold({"VendorFormsTest.kOffsetsAndQuantified", kOffsetsAndQuantified, kVendorSetUp,
                                 answertables::Order::Each});

// More traces. The correlated ALL keeps 11 and 12, which exceed their customer's other invoice,
// and 13, whose customer has no other invoice, so ALL over no row holds even with its NULL
// Importe. '= SOME' with 'es' finds customers 1 and 3, so the case of the country code does not
// matter there, giving invoices 10, 11 and 13. DISTINCT TOP 50 PERCENT of three customers gives
// 1.5, which becomes 2. TOP 101 PERCENT expects error 1031.
TEST_F(VendorForms, OffsetsQuantifiedComparisonsAndPercents)
{
    // NOT (> ANY) counts 2 (1.5 and 3). Invoice 13's NULL makes the inner test unknown, so NOT
    // leaves it out as well.
    expectAnswers(kOffsetsAndQuantified);
}

namespace {

// STRING_AGG's result is of its value's type: past 8,000 bytes of a type that is no max type it fails (9829),
// of a max type it joins on. SQL Server's answers.
const DialectTest::ServerAnswer kJoinedLimits[] = {
    {"SELECT STRING_AGG(REPLICATE('x',5000),',') FROM Lineas", QVariant(), 9829},
    {"select len(string_agg(cast(replicate('x',5000) as varchar(max)),',')) from Lineas", 15002},
    {"SELECT LEN(STRING_AGG(CONVERT(NVARCHAR(MAX),REPLICATE(N'x',1500)),N';')) FROM [dbo].[Lineas]", 4502},
    {"SELECT STRING_AGG(REPLICATE(N'x',1500),N';') FROM Lineas", QVariant(), 9829},
    {"SELECT STRING_AGG(REPLICATE('y',3000),'') WITHIN GROUP (ORDER BY Numero DESC) FROM Lineas", QVariant(),
     9829},
    {"SELECT LEN(STRING_AGG(REPLICATE('y',2666),'')) FROM Lineas", 7998},
    {"DECLARE @s varchar(5000)=REPLICATE('x',5000)\r\nSELECT STRING_AGG(@s,',') FROM Lineas", QVariant(),
     9829},
    {"DECLARE @m varchar(max)=REPLICATE('x',5000)\r\nSELECT LEN(STRING_AGG(@m,',')) FROM Lineas", 15002},
    {"SELECT STRING_AGG(CAST(Cantidad AS varchar(3)),'+') WITHIN GROUP (ORDER BY Cantidad) FROM Lineas",
     "1+2+3"},
};

} // namespace

// PIVOT and UNPIVOT over a table: its other columns group (PIVOT) or stay (UNPIVOT), as over a derived table
// naming them. SQL Server's answers.
const DialectTest::ServerAnswer kPivotedTables[] = {
    {"SELECT COUNT(*) FROM Facturas PIVOT (COUNT(Numero) FOR Mes IN ([1],[2],[3])) AS p", 5},
    {"SELECT [A] FROM [dbo].[Lineas] PIVOT (SUM(Cantidad) FOR Articulo IN ([A],[b])) p WHERE Numero=12", 3},
    {"select sum(isnull([1],0)+isnull([3],0)) from dbo.Facturas as f pivot(max(Numero) for Mes in "
     "([1],[3]))as p",
     49},
    {"SELECT COUNT(*) FROM Notas UNPIVOT (Nota FOR Prueba IN (T1, T2, T3)) AS u", 5},
    {"SELECT Prueba FROM Notas UNPIVOT (Nota FOR Prueba IN ([T1],[T2],[T3])) u WHERE Alumno='luis'", "T1"},
    {"SELECT SUM(Nota) FROM dbo.Notas\r\n  UNPIVOT\r\n  (Nota FOR Prueba IN (T1, T2, T3)) AS u WHERE "
     "Alumno='ana'",
     24},
    {"SELECT * FROM NoHay PIVOT (SUM(x) FOR y IN ([a])) p", QVariant(), 208},
    // beside the batch's variables
    {"DECLARE @c int = 2\nSELECT SUM([1]) FROM Facturas PIVOT (SUM(Importe) FOR Mes IN ([1],[2])) AS p "
     "WHERE IdCliente=@c",
     10.25},
    {"declare @a varchar(10)\r\nset @a='ana'\r\nselect sum(Nota) from dbo.Notas unpivot(Nota for Prueba in "
     "(T1,T2,T3))u where Alumno=@a",
     24},
    {"DECLARE @n int = 1\nSELECT [1] FROM #Temp PIVOT (SUM(x) FOR y IN ([1])) p WHERE z=@n", kNull, 208},
    // a query of `*`: the table's columns, computed ones among them
    {"SELECT [1] FROM (SELECT * FROM Facturas) AS s PIVOT (MAX(Importe) FOR Mes IN ([1],[2])) p WHERE "
     "Numero=12",
     7.25},
    {"WITH v AS (SELECT * FROM dbo.Notas)\nSELECT COUNT(*) FROM v UNPIVOT (Nota FOR Prueba IN (T1,T2,T3)) u",
     5},
    {"SELECT SUM([ES]) FROM (SELECT f.*, c.Pais FROM Facturas f JOIN Clientes c ON c.IdCliente=f.IdCliente) "
     "s PIVOT (SUM(Importe) FOR Pais IN ([ES],[FR])) p",
     21.5},
    {"SELECT SUM(v) FROM (SELECT * FROM (SELECT Alumno, T1, T2 FROM Notas) n) s UNPIVOT (v FOR c IN "
     "(T1, T2)) u",
     26},
    {"SELECT MAX(v) FROM (SELECT * FROM Notas) s UNPIVOT (v FOR c IN (T1, T2, Total)) u", 24},
    {"SELECT * FROM (SELECT * FROM NoHay) s PIVOT (SUM(x) FOR y IN ([a])) p", kNull, 208},
    // UNPIVOT's columns share their type, length included
    {"SELECT COUNT(*) FROM Nombres UNPIVOT (Valor FOR Campo IN (Nombre, Apellido)) u", kNull, 8167},
    {"SELECT COUNT(*) FROM Nombres UNPIVOT (Valor FOR Campo IN (Nombre, Alias)) u", 3},
    {"SELECT COUNT(*) FROM (SELECT Id, Nombre, Apellido FROM Nombres) d UNPIVOT (Valor FOR Campo IN "
     "([Nombre], [Apellido])) u",
     kNull, 8167},
    {"SELECT COUNT(*) FROM (SELECT n.Id, n.Nombre, CAST(n.Apellido AS varchar(20)) Apellido FROM Nombres n) d "
     "UNPIVOT (Valor FOR Campo IN (Nombre, Apellido)) u",
     3},
    {"SELECT COUNT(*) FROM (SELECT * FROM Notas) s UNPIVOT (v FOR c IN (T1, Alumno)) u", kNull, 8167},
};

// A procedure that pivots a table or a query of `*`, its parameters in the query.
const DialectTest::BatchAnswer kPivotsInModules[] = {
    {"CREATE PROCEDURE dbo.Resumen @cliente int AS\nBEGIN\n  SET NOCOUNT ON\n  SELECT SUM([1]) + SUM([2]) "
     "FROM Facturas PIVOT (SUM(Importe) FOR Mes IN ([1],[2])) AS p WHERE IdCliente = @cliente\nEND"},
    {"EXEC dbo.Resumen 1", "21.5"},
    {"CREATE PROCEDURE NotasDe @alumno varchar(10) AS SELECT Prueba, Nota FROM (SELECT * FROM Notas WHERE "
     "Alumno=@alumno) n UNPIVOT (Nota FOR Prueba IN ([T1], [T2], [T3])) AS u ORDER BY Nota DESC"},
    {"EXEC NotasDe 'ana'", "T3"},
    {"DECLARE @p varchar(10) = 'luis'\nEXEC NotasDe @p", "T1"},
    {"CREATE PROCEDURE Mezcla AS SELECT COUNT(*) FROM Nombres UNPIVOT (v FOR c IN (Id, Nombre)) u"},
    {"EXEC Mezcla", nullptr, 8167},
};

// CROSS and OUTER APPLY of a derived table read per outer row, its columns by the derived table's names or
// its column list. SQL Server's answers.
const DialectTest::ServerAnswer kAppliedTables[] = {
    {"SELECT c.Nombre, f.Numero FROM Clientes c CROSS APPLY (SELECT TOP 1 Numero FROM Facturas WHERE "
     "IdCliente=c.IdCliente ORDER BY Importe DESC) f ORDER BY c.IdCliente",
     "Ana"},
    {"SELECT f.Numero FROM Clientes c CROSS APPLY (SELECT TOP 1 Numero FROM Facturas WHERE "
     "IdCliente=c.IdCliente "
     "ORDER BY Importe DESC) f WHERE c.IdCliente=1",
     11},
    {"select count(*) from Clientes c cross apply(select Numero from Facturas f where "
     "f.IdCliente=c.IdCliente)x",
     5},
    {"SELECT COUNT(*) FROM [dbo].[Clientes] AS c\r\nOUTER APPLY (SELECT TOP (1) Numero FROM Facturas f WHERE "
     "f.IdCliente = c.IdCliente) AS x",
     4},
    {"SELECT SUM(x.n) FROM Clientes c OUTER APPLY (SELECT COUNT(*) AS n FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) x",
     5},
    {"SELECT COUNT(*) FROM Clientes c OUTER APPLY (SELECT TOP 1 Numero FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) x WHERE x.Numero IS NULL",
     1},
    {"SELECT SUM(x) FROM Lineas l CROSS APPLY (VALUES (l.Cantidad), (l.Cantidad*10)) AS v(x)", 66},
    {"SELECT MAX(d.Nombre) FROM Facturas f CROSS APPLY (SELECT Nombre FROM Clientes WHERE "
     "IdCliente=f.IdCliente) "
     "AS d WHERE d.Nombre<>'luis'",
     "B&B <SL>"},
    {"SELECT TOP 1 t.Cuenta FROM Clientes c CROSS APPLY (SELECT COUNT(*) FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) t(Cuenta) ORDER BY t.Cuenta DESC",
     2},
    // a `*`: the columns of the query's tables
    {"SELECT SUM(x.Importe) FROM Clientes c CROSS APPLY (SELECT * FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) x",
     31.75},
    {"select count(*) from Clientes c outer apply (select top 1 * from dbo.Facturas where "
     "IdCliente=c.IdCliente order by Importe desc) as x where x.Mes=1",
     1},
    {"SELECT MAX(x.Articulo + x.Nombre) FROM Clientes c CROSS APPLY (SELECT l.*, c2.Nombre FROM Lineas l JOIN "
     "Facturas f ON f.Numero=l.Numero JOIN Clientes c2 ON c2.IdCliente=f.IdCliente WHERE "
     "f.IdCliente=c.IdCliente) AS x",
     "bAna"},
    {"DECLARE @m tinyint = 1\nSELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente AND f.Mes=@m) x",
     3},
    // its values as they went in: bytes, a text that reads as JSON, an integer
    {"SELECT DATALENGTH(x.Firma) FROM Clientes c CROSS APPLY (SELECT Firma FROM Firmas f WHERE "
     "f.IdCliente=c.IdCliente) x WHERE c.IdCliente=1",
     3},
    {"SELECT CONVERT(varchar(20), x.Firma, 1) FROM Clientes c CROSS APPLY (SELECT TOP 1 Firma FROM Firmas "
     "WHERE IdCliente=c.IdCliente) x WHERE c.IdCliente=1",
     "0x00FF41"},
    {"SELECT DATALENGTH(Firma) FROM Clientes c OUTER APPLY (SELECT Firma FROM Firmas f WHERE "
     "f.IdCliente=c.IdCliente) x WHERE c.IdCliente=2 AND Firma IS NOT NULL",
     0},
    {"SELECT x.t FROM Clientes c CROSS APPLY (SELECT '{\"b\":\"41\"}' AS t) x WHERE c.IdCliente=1",
     "{\"b\":\"41\"}"},
    {"SELECT x.n / 2 FROM Clientes c CROSS APPLY (VALUES (7)) AS x(n) WHERE c.IdCliente=1", 3},
    {"SELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT CONVERT(float, c.IdCliente) / 3 AS f) x WHERE "
     "x.f=CONVERT(float, c.IdCliente)/3",
     4},
    // a name alone inside a subquery is its own table's column first
    {"SELECT (SELECT COUNT(*) FROM Lineas WHERE Numero>=11) FROM Clientes c CROSS APPLY (SELECT TOP 1 Numero "
     "FROM Facturas f WHERE f.IdCliente=c.IdCliente ORDER BY Numero) x WHERE c.IdCliente=1",
     2},
    {"SELECT (SELECT COUNT(*) FROM dbo.Clientes k WHERE k.IdCliente<=Numero-10) FROM Clientes c CROSS APPLY "
     "(SELECT TOP 1 Numero FROM Facturas f WHERE f.IdCliente=c.IdCliente ORDER BY Numero) x WHERE "
     "c.IdCliente=2",
     2},
    {"SELECT (SELECT COUNT(*) FROM Clientes k WHERE EXISTS (SELECT 1 FROM [Lineas] l WHERE l.Numero=Numero AND "
     "Cantidad=k.IdCliente)) FROM Clientes c CROSS APPLY (SELECT TOP 1 Numero FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente ORDER BY Numero) x WHERE c.IdCliente=1",
     3},
};

// APPLY of a `*` over a table-valued function, inline or of statements, or over a pivoted table: the
// columns they return. SQL Server's answers.
const DialectTest::ServerAnswer kAppliedStars[] = {
    {"SELECT SUM(x.Importe) FROM Clientes c CROSS APPLY (SELECT * FROM dbo.FacturasDe(c.IdCliente)) x",
     31.75},
    {"select count(*) from Clientes c outer apply (select top 1 * from dbo.FacturasDe(c.IdCliente) f order "
     "by "
     "f.Importe desc) x where x.Numero is null",
     1},
    {"SELECT MAX(x.Articulo) FROM Facturas f CROSS APPLY (SELECT l.* FROM [dbo].[LineasDe](f.Numero) AS l "
     "WHERE "
     "l.Cantidad>1) AS x",
     "b"},
    {"DECLARE @m tinyint=1\nSELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM "
     "dbo.FacturasDe(c.IdCliente) "
     "f WHERE f.Mes=@m) x",
     3},
    {"SELECT SUM(x.[1]) FROM Clientes c CROSS APPLY (SELECT * FROM Facturas PIVOT (SUM(Importe) FOR Mes IN "
     "([1],[2])) p WHERE p.IdCliente=c.IdCliente) x",
     11.75},
    {"SELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM (SELECT IdCliente, Mes, Importe FROM "
     "Facturas) s "
     "PIVOT (SUM(Importe) FOR Mes IN ([1],[2],[3])) AS p WHERE p.IdCliente=c.IdCliente AND p.[1] IS NOT "
     "NULL) x",
     2},
    {"SELECT SUM(x.v) FROM Facturas f CROSS APPLY (SELECT * FROM Lineas UNPIVOT (v FOR c IN (Numero, "
     "Cantidad)) u "
     "WHERE u.Articulo='A') x WHERE f.Numero=10",
     26},
    {"SELECT MIN(x.c) FROM Facturas f CROSS APPLY (SELECT * FROM Lineas UNPIVOT (v FOR c IN (Numero, "
     "Cantidad)) u "
     "WHERE u.Numero=f.Numero) x",
     kNull, 207},
    {"SELECT MIN(x.c) FROM Clientes k CROSS APPLY (SELECT * FROM Lineas UNPIVOT (v FOR c IN (Numero, "
     "Cantidad)) u "
     "WHERE u.v=k.IdCliente) x",
     "Cantidad"},
    {"SELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM dbo.NoHay(c.IdCliente)) x", kNull, 208},
};

// Covers APPLY of a `*` over functions and pivots. Example: the sum 31.75 is 1.5 + 20 + 7.25 + 3,
// with the NULL skipped. In the UNPIVOT rows, u.Articulo='A' also matches 'a', giving (10+1) +
// (12+3) = 26. u.Numero is no longer a column after Numero is unpivoted, so that row expects error
// 207. dbo.NoHay is never created, which gives 208.
TEST_F(VendorForms, ApplyOfAStarOverAFunctionOrAPivotReadsTheirColumns)
{
    // An inline table-valued function. A `*` over it yields Numero, Mes and Importe, the columns
    // its SELECT names, so x.Importe and f.Mes resolve.
    ok(QStringLiteral(
        "CREATE FUNCTION dbo.FacturasDe (@cliente int) RETURNS TABLE AS RETURN (SELECT Numero, Mes, "
        "Importe FROM Facturas WHERE IdCliente=@cliente)"));
    // A multi-statement function whose table variable has only Articulo and Cantidad. l.* over it
    // therefore yields those two columns. The MAX of Articulo over lines with Cantidad above 1 is
    // 'b'.
    ok(QStringLiteral(
        "CREATE FUNCTION dbo.LineasDe (@numero int) RETURNS @t TABLE (Articulo varchar(10), Cantidad "
        "int) AS BEGIN INSERT @t SELECT Articulo, Cantidad FROM Lineas WHERE Numero=@numero RETURN "
        "END"));
    // Both functions must exist before these rows run, because every APPLY row except the pivot
    // and NoHay ones calls one of them.
    expectAnswers(kAppliedStars);
}

// Covers APPLY of a derived table evaluated per outer row. Example: CROSS APPLY TOP 1 by Importe
// DESC gives customer 1 invoice 11 (20 beats 1.5). OUTER APPLY keeps customer 4 with a NULL
// Numero, so the IS NULL count is 1. CROSS APPLY (VALUES ...) gives (1+10) + (2+20) + (3+30) = 66.
TEST_F(VendorForms, ApplyOfADerivedTableReadsItPerRow)
{
    // Firmas is what the rows about values as they went in read. It has varbinary(8) so bytes come
    // back unchanged.
    ok(QStringLiteral("CREATE TABLE Firmas (IdCliente int NOT NULL, Firma varbinary(8) NULL)"));
    // Customer 1 gets three bytes (DATALENGTH 3, '0x00FF41' in style 1). Customer 2 gets one NULL
    // and one empty binary, so its non-NULL row has DATALENGTH 0.
    ok(QStringLiteral("INSERT Firmas VALUES (1, 0x00FF41), (2, NULL), (2, 0x)"));
    // Run after Firmas exists. The subquery rows check that an unqualified Numero binds to the
    // inner table first. For example, Lineas has two rows with Numero >= 11, not a count driven by
    // x.Numero.
    expectAnswers(kAppliedTables);
}

// Notas rows hold ana (7, 8, 9), luis (5, NULL, NULL) and eva (NULL, 6, NULL). UNPIVOT drops
// NULLs, so the count is 3 + 1 + 1 = 5. Ana's sum is 24, and unpivoting T1 and T2 sums 7 + 8 + 5 +
// 6 = 26.
TEST_F(VendorForms, PivotAndUnpivotOverATable)
{
    // T1..T3 are nullable so that UNPIVOT has NULLs to drop.
    ok(QStringLiteral(
        "CREATE TABLE Notas (Alumno varchar(10) NOT NULL, T1 int NULL, T2 int NULL, T3 int NULL)"));
    // The luis and eva rows each leave columns NULL, which changes both the UNPIVOT counts and the
    // computed Total.
    ok(QStringLiteral(
        "INSERT INTO Notas VALUES ('ana', 7, 8, 9), ('luis', 5, NULL, NULL), ('eva', NULL, 6, NULL)"));
    // Total is NULL unless all three marks are set, so only ana has 24. That is why MAX over T1,
    // T2 and Total still returns 24.
    ok(QStringLiteral("ALTER TABLE Notas ADD Total AS T1+T2+T3"));
    // Nombre and Alias are both varchar(20), but Apellido is varchar(30). UNPIVOT of Nombre with
    // Apellido therefore expects 8167, while Nombre with Alias counts 3: Ana's name, Eva's name
    // and 'evi'.
    ok(QStringLiteral("CREATE TABLE Nombres (Id int, Nombre varchar(20), Apellido varchar (30), Alias "
                      "VARCHAR(20) NULL)"));
    // Ana's NULL Alias and Eva's NULL Apellido give no UNPIVOT rows, which is why Nombre with
    // Alias counts 3 rather than 4.
    ok(QStringLiteral("INSERT Nombres VALUES (1, 'Ana', 'Ruiz', NULL), (2, 'Eva', NULL, 'evi')"));
    // Runs after both tables exist. The PIVOT over the bare Facturas table groups by every other
    // column. Example: with MAX(Numero) FOR Mes, each invoice is its own group, so isnull([1],0) +
    // isnull([3],0) sums 10 + 0 + 12 + 13 + 14 = 49.
    expectAnswers(kPivotedTables);
    // This call goes straight to tsql_->execute, not through the answer table, so the error's
    // description text can be compared.
    const auto conflict = tsql_->execute(QStringLiteral(
        "SELECT * FROM [dbo].[Nombres] UNPIVOT (Valor FOR Campo IN ([Alias], [apellido])) AS u"));
    // The message names the column as declared, "Apellido", even though the query wrote
    // [apellido].
    EXPECT_EQ(conflict.error.description.toStdString(),
              "The type of column \"Apellido\" conflicts with the type of other columns specified in the "
              "UNPIVOT list.");
    // Runs after Notas and Nombres exist, since the procedures read them. Example: EXEC
    // dbo.Resumen 1 sums months 1 and 2 as 1.5 + 20 = 21.5. NotasDe 'ana' returns T3 first (9,
    // ordered DESC). Mezcla is created without an error row, but its EXEC expects 8167 because Id
    // is int and Nombre is varchar.
    runBatches(kPivotsInModules);
}

// A pivoted table, a `*` the statement names when it runs and an APPLY of one, read by a SELECT that assigns
// variables, a SET, DECLARE, IF or WHILE query, and a cursor. SQL Server's answers.
const DialectTest::ServerAnswer kNamedInVariablesAndCursors[] = {
    {"DECLARE @a money,@b money\nSELECT @a=[1],@b=[2] FROM (SELECT IdCliente,Mes,Importe FROM Facturas WHERE "
     "IdCliente=1) p PIVOT (SUM(Importe) FOR Mes IN ([1],[2])) pv\nSELECT @a+@b",
     21.5},
    {"declare @a money, @b money\r\nselect @a=sum([1]), @b=sum([2]) from dbo.Facturas pivot(sum(Importe) for "
     "Mes "
     "in ([1],[2]))as pv where IdCliente=2\r\nselect @a*10+isnull(@b,0)",
     102.5},
    {"DECLARE @a money\nSELECT @a=MAX([2]) FROM (SELECT * FROM Facturas) s PIVOT (MAX(Importe) FOR Mes IN "
     "([1],[2])) p\nSELECT @a",
     20},
    {"DECLARE @n int\nSET @n=(SELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) x)\nSELECT @n",
     5},
    {"DECLARE @n int=(SELECT COUNT(*) FROM Facturas PIVOT (COUNT(Numero) FOR Mes IN ([1],[2],[3])) AS p)\n"
     "SELECT @n",
     5},
    {"DECLARE @s int\nSELECT @s=SUM(v) FROM Lineas UNPIVOT (v FOR c IN (Numero, Cantidad)) u\nSELECT @s", 39},
    {"IF EXISTS(SELECT * FROM Facturas PIVOT (SUM(Importe) FOR Mes IN ([3])) p WHERE [3] IS NULL AND "
     "IdCliente=3) SELECT 'si' ELSE SELECT 'no'",
     "si"},
    {"if exists (select 1 from [dbo].[Facturas] /* por mes */ pivot (sum(Importe) for Mes in ([3])) p where "
     "[3]>0)\r\n  select 'si'\r\nelse\r\n  select 'no'",
     "no"},
    {"DECLARE @c int=2\nIF (SELECT COUNT(*) FROM Clientes c OUTER APPLY (SELECT TOP 1 * FROM Facturas f "
     "WHERE "
     "f.IdCliente=c.IdCliente ORDER BY Importe DESC) x WHERE x.Numero IS NULL OR x.IdCliente=@c)=2 SELECT "
     "'dos' ELSE SELECT 'otro'",
     "dos"},
    {"DECLARE @i int=0\nWHILE @i<(SELECT COUNT(*) FROM (SELECT * FROM Lineas) l PIVOT (SUM(Cantidad) FOR "
     "Articulo IN ([A])) p)\n  SET @i=@i+1\nSELECT @i",
     3},
    {"DECLARE @m money,@s money=0\nDECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT [1] FROM Facturas PIVOT "
     "(SUM(Importe) FOR Mes IN ([1])) p\nOPEN c\nFETCH NEXT FROM c INTO @m\nWHILE @@FETCH_STATUS=0\nBEGIN\n"
     "  SET @s=@s+ISNULL(@m,0)\n  FETCH NEXT FROM c INTO @m\nEND\nCLOSE c\nDEALLOCATE c\nSELECT @s",
     11.75},
    {"DECLARE @n int,@t int=0\nDECLARE cur CURSOR FOR SELECT x.Numero FROM Clientes c CROSS APPLY (SELECT * "
     "FROM Facturas f WHERE f.IdCliente=c.IdCliente) x WHERE c.Pais='ES'\nOPEN cur\nFETCH cur INTO @n\nWHILE "
     "@@FETCH_STATUS=0 BEGIN SET @t=@t+@n FETCH cur INTO @n END\nCLOSE cur DEALLOCATE cur\nSELECT @t",
     34},
    {"DECLARE @n int\nSELECT @n=COUNT(*) FROM NoHay PIVOT (SUM(x) FOR y IN ([a])) p", kNull, 208},
    {"IF EXISTS (SELECT * FROM (SELECT * FROM NoHay) s PIVOT (SUM(x) FOR y IN ([a])) p) SELECT 1", kNull,
     208},
};

// Registered without an Order argument, unlike the other spellingsHold calls.
const bool kNamedInVariablesAndCursorsRespelled = answertables::spellingsHold(
    {"VendorFormsTest.kNamedInVariablesAndCursors", kNamedInVariablesAndCursors, kVendorSetUp});

// The same inside procedures, their parameters in the queries.
const DialectTest::BatchAnswer kNamedInProcedures[] = {
    {"CREATE PROCEDURE dbo.TotalPivotado @cliente int, @total money OUTPUT AS\nBEGIN\n  SET NOCOUNT ON\n"
     "  SELECT @total=SUM([1])+ISNULL(SUM([2]),0) FROM Facturas PIVOT (SUM(Importe) FOR Mes IN ([1],[2])) AS "
     "p "
     "WHERE IdCliente=@cliente\n  IF NOT EXISTS (SELECT * FROM Clientes c CROSS APPLY (SELECT * FROM "
     "Facturas f "
     "WHERE f.IdCliente=c.IdCliente) x WHERE c.IdCliente=@cliente)\n    SET @total=-1\nEND"},
    {"DECLARE @t money\nEXEC dbo.TotalPivotado 1, @t OUTPUT\nSELECT @t", "21.5"},
    {"DECLARE @t money EXEC TotalPivotado @cliente=4, @total=@t OUTPUT SELECT @t", "-1"},
    {"CREATE PROCEDURE [dbo].[Cuenta] @pais char(2) AS\nBEGIN\n  DECLARE @n int, @k int = 0, @v int\n"
     "  SET @n = (SELECT COUNT(*) FROM Clientes c CROSS APPLY (SELECT * FROM Facturas f WHERE "
     "f.IdCliente=c.IdCliente) x WHERE c.Pais=@pais)\n  DECLARE c CURSOR LOCAL FOR SELECT [1] FROM (SELECT * "
     "FROM Facturas) s PIVOT (COUNT(Numero) FOR Mes IN ([1])) p\n  OPEN c\n  FETCH NEXT FROM c INTO @v\n"
     "  WHILE @@FETCH_STATUS = 0\n  BEGIN\n    SET @k = @k + @v\n    FETCH NEXT FROM c INTO @v\n  END\n"
     "  CLOSE c\n  DEALLOCATE c\n  SELECT @n * 100 + @k\nEND"},
    {"EXEC Cuenta 'ES'", "303"},
    {"EXEC dbo.Cuenta @pais = 'FR'", "203"},
};

// Example traces. For customer 1, @a=1.5 and @b=20 give 21.5. For customer 2, @a=10.25 and @b is
// NULL, so 102.5 + 0. The fast-forward cursor over pivot [1] adds 1.5 + 7.25 + 3 = 11.75. The ES
// cursor adds invoices 10 + 11 + 13 = 34.
TEST_F(VendorForms, PivotsStarsAndAppliesFeedVariablesConditionsAndCursors)
{
    // Runs first, on the set-up data alone. The WHILE row loops 3 times because the pivot over
    // Lineas groups by Numero, which leaves three rows.
    expectAnswers(kNamedInVariablesAndCursors);
    // TotalPivotado for customer 4 finds no applied invoice, so @total becomes -1. Cuenta 'ES'
    // gives @n=3 invoices and @k=3 month-1 invoices counted through the cursor, so 3 * 100 + 3 =
    // 303. For FR, @n=2 gives 203.
    runBatches(kNamedInProcedures);
}

// The same of a column by its declared type, and of an expression by the type its form and columns give it.
const DialectTest::ServerAnswer kJoinedColumns[] = {
    {"SELECT STRING_AGG(Corto,',') FROM Textos", QVariant(), 9829},
    {"select string_agg([t].[Corto], ',') within group (order by t.Id) from [dbo].[Textos] t", QVariant(),
     9829},
    {"SELECT LEN(STRING_AGG(Corto,',')) FROM Textos WHERE Id<3", 6001},
    {"SELECT LEN(STRING_AGG(Largo,',')) FROM Textos", 9002},
    {"SELECT LEN(STRING_AGG(t.Largo,'') WITHIN GROUP (ORDER BY t.Id DESC)) FROM dbo.Textos AS t", 9000},
    {"SELECT STRING_AGG(Uni,N';') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(Uni,N';')) FROM Textos WHERE Id=1", 3000},
    {"SELECT STRING_AGG(ISNULL(Corto,''),',') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(ISNULL(Largo,''),',')) FROM Textos", 9002},
    {"SELECT LEN(STRING_AGG(CASE WHEN Id>1 THEN Corto ELSE Largo END,',')) FROM Textos", 9002},
    {"SELECT STRING_AGG(CASE WHEN Id>1 THEN Corto ELSE Uni END,',') FROM Textos", QVariant(), 9829},
    {"SELECT STRING_AGG(Num,',') WITHIN GROUP (ORDER BY Num) FROM Textos", "1,2,3"},
    {"SELECT LEN(STRING_AGG(Largo+'x',',')) FROM Textos", 9005},
    // a text function's result is of its argument's type, a varchar of a number
    {"SELECT STRING_AGG(UPPER(Corto),',') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(UPPER(Largo),',')) FROM Textos", 9002},
    {"select string_agg(left(t.Corto,2999),'') from dbo.Textos t", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(LEFT(Corto,2),'')) FROM Textos", 6},
    {"SELECT STRING_AGG(REPLACE(Corto,'c','d'),',') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(REPLACE(Largo,'l','m'),',')) FROM Textos", 9002},
    {"SELECT STRING_AGG(LTRIM(RTRIM([Corto])),';') FROM Textos", QVariant(), 9829},
    {"SELECT STRING_AGG(SUBSTRING(Uni,1,1500),',') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(SUBSTRING(Largo,1,2999),',')) FROM Textos", 8999},
    {"SELECT LEN(STRING_AGG(CONCAT(Corto,'x'),',')) FROM Textos WHERE Id<3", 6003},
    {"SELECT STRING_AGG(CONCAT(Corto,'x'),',') FROM Textos", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(CONCAT(Largo,'x'),',')) FROM Textos", 9005},
    {"SELECT STRING_AGG(UPPER(Num),',') WITHIN GROUP (ORDER BY Num) FROM Textos", "1,2,3"},
    // texts joined by +: the type of highest precedence among them
    {"SELECT LEN(STRING_AGG(Corto+'-'+Corto,',')) FROM Textos WHERE Id=1", 6001},
    {"SELECT STRING_AGG(Corto+'-'+Corto,',') FROM Textos WHERE Id<3", QVariant(), 9829},
    {"select string_agg(t.Corto + ' ' + cast(t.Id as varchar(10)), ', ') from dbo.Textos t", QVariant(),
     9829},
    {"SELECT STRING_AGG(Corto+Corto,',') FROM Textos WHERE Id<3", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(Largo+'-'+Corto,',')) FROM Textos", 18005},
    {"SELECT STRING_AGG(N'#'+Uni,',') FROM Textos WHERE Id<3", QVariant(), 9829},
    {"SELECT LEN(STRING_AGG(ISNULL(Corto,'')+'|',',')) FROM Textos WHERE Id=2", 3001},
    {"SELECT STRING_AGG(Num+1,',') WITHIN GROUP (ORDER BY Num) FROM Textos", "2,3,4"},
};

// The byte limit applies to STRING_AGG's value type. Example: three rows of 5000 'x' joined by ','
// give 15002 characters as varchar(max). As varchar(5000) they pass 8,000 bytes and expect 9829.
// REPLICATE(N'x',1500) is 3000 bytes per row, so 9004 in all fails. 2666 'y' three times is 7998
// and fits.
TEST_F(VendorForms, JoinedTextsStopAtTheirTypesBytes)
{
    // kJoinedLimits reads only Lineas's three rows, so each count above is three values and two
    // separators.
    expectAnswers(kJoinedLimits);
    // A two-statement batch separated by CR LF. It fills three rows, each with 3000 characters in
    // varchar(5000), varchar(max) and nvarchar(3000), and n from 1 to 3.
    ok("CREATE TABLE Textos (Id int, Corto varchar(5000), Largo varchar(max), Uni nvarchar(3000), Num int)\r\n"
       "INSERT INTO Textos SELECT n, REPLICATE('c',3000), REPLICATE(CAST('l' AS varchar(max)),3000), "
       "REPLICATE(N'u',3000), n FROM (VALUES (1),(2),(3)) v(n)");
    // Example: Corto over three rows is 9002 bytes and expects 9829, but two rows give 6001. Largo
    // is max, so 9002 passes. Largo+'-'+Corto takes the max type: 3 * 6001 + 2 = 18005.
    // SUBSTRING(Largo,1,2999) keeps the max type: 3 * 2999 + 2 = 8999.
    expectAnswers(kJoinedColumns);
}

// The rows change Copia in order, and each SELECT reads what the earlier statements left. Example:
// customer 1's invoices give 1.5 + 20 = 21.5. Adding 12 and 14 at 2.555 each gives 26.61. Deleting
// those two leaves 2 rows, and doubling them gives 43.
const DialectTest::ServerAnswer kCommonTablesBeforeDml[] = {
    {"WITH c AS (SELECT Numero, Importe FROM Facturas WHERE IdCliente = 1)\nINSERT Copia SELECT Numero, "
     "Importe "
     "FROM c"},
    {"SELECT SUM(Importe) FROM Copia", 21.5},
    {"WITH c (n) AS (SELECT Numero FROM Facturas WHERE IdCliente = 2) INSERT dbo.Copia (Numero, Importe) "
     "SELECT n, 2.555 FROM c"},
    {"SELECT SUM(Importe) FROM Copia", 26.61},
    {"WITH d AS (SELECT Numero FROM Facturas WHERE IdCliente = 2) DELETE Copia WHERE Numero IN (SELECT "
     "Numero "
     "FROM d)"},
    {"SELECT COUNT(*) FROM Copia", 2},
    {"WITH c AS (SELECT Numero, Importe FROM Facturas) UPDATE Copia SET Importe = c.Importe * 2 FROM Copia "
     "JOIN "
     "c ON c.Numero = Copia.Numero"},
    {"SELECT SUM(Importe) FROM Copia", 43},
};

// Registered with Order::Script, matching the runAnswers call, because each SELECT depends on the
// DML before it.
const bool kCommonTablesBeforeDmlRespelled =
    answertables::spellingsHold({"VendorFormsTest.kCommonTablesBeforeDml", kCommonTablesBeforeDml,
                                 kVendorSetUp, answertables::Order::Script});

// Covers a WITH clause before INSERT, UPDATE and DELETE.
TEST_F(VendorForms, CommonTablesBeforeInsertUpdateAndDelete)
{
    // Rows with only a statement and no expected value are the DML steps. The following SELECT
    // checks their effect.
    runAnswers(kCommonTablesBeforeDml);
}

// SET @v = column = expression: the column and the variable take the value row by row, in the rows' order.
const DialectTest::ServerAnswer kNumberedRows[] = {
    {"DECLARE @n int\nSET @n = 0\nUPDATE dbo.Lineas SET @n = Cantidad = @n + 1\nSELECT @n", 3},
    {"SELECT STRING_AGG(Cantidad, ',') WITHIN GROUP (ORDER BY Numero) FROM Lineas", "1,2,3"},
    {"DECLARE @ultimo int = 0\nupdate Lineas set @ultimo=Cantidad=Cantidad+10 where Numero>=11\nSELECT "
     "@ultimo",
     13},
    {"DECLARE @n int = 100\nUPDATE Lineas SET @n = Cantidad = @n + Cantidad WHERE Numero >= 11\nSELECT "
     "STRING_AGG(Cantidad, ',') WITHIN GROUP (ORDER BY Numero) + '/' + CAST(@n AS varchar(10)) FROM Lineas",
     "1,112,125/125"},
};

// Registered with Order::Each, like the other expectAnswers tables.
const bool kNumberedRowsRespelled = answertables::spellingsHold(
    {"VendorFormsTest.kNumberedRows", kNumberedRows, kVendorSetUp, answertables::Order::Each});

TEST_F(VendorForms, AVariableAndAColumnSetInOneItemNumberTheRows)
{
    // The fourth row's "1,112,125/125" needs the Cantidad values 12 and 13 that the third row
    // wrote. These rows therefore run on one shared database, in table order.
    expectAnswers(kNumberedRows);
}

// A computed column that calls a scalar function of the database is computed when it is read.
const DialectTest::ServerAnswer kComputedColumns[] = {
    {"CREATE TABLE [dbo].[Cuotas] ([Id] int NOT NULL PRIMARY KEY, [Base] money NOT NULL, [Tipo] int NOT "
     "NULL,\n  [Cuota] AS dbo.iva([Base], [Tipo]),\n  Total AS (Base+[dbo].[iva](Base,Tipo)) PERSISTED, "
     "Doble AS "
     "Base*2)"},
    {"INSERT Cuotas (Id, Base, Tipo) VALUES (1, 100, 21), (2, 10.50, 10)"},
    {"INSERT INTO dbo.Cuotas VALUES (3, 25.25, 4)"},
    {"SELECT SUM(Cuota) FROM Cuotas", 23.06},
    {"SELECT Total FROM Cuotas WHERE Id = 2", 11.55},
    {"UPDATE Cuotas SET Base = 200 WHERE Id = 1"},
    {"SELECT Cuota + Doble FROM Cuotas WHERE Id = 1", 442},
    {"SELECT Id FROM Cuotas WHERE Cuota > 1 ORDER BY Cuota DESC", 1},
};

// Registered with Order::Script, as runAnswers runs the rows in order, and the CREATE TABLE must
// precede the inserts and reads.
const bool kComputedColumnsRespelled = answertables::spellingsHold(
    {"VendorFormsTest.kComputedColumns", kComputedColumns, kVendorSetUp, answertables::Order::Script});

// dbo.iva comes from kVendorSetUp and returns ROUND(base * tipo / 100, 2). Example: 21 + 1.05 +
// 1.01 = 23.06. Total for Id 2 is 10.50 + 1.05 = 11.55. After Base becomes 200, Cuota is 42 and
// Doble is 400, giving 442.
TEST_F(VendorForms, ComputedColumnsCallTheDatabasesFunctions)
{
    // The third INSERT gives no column list, so its three values fill Id, Base and Tipo, and the
    // computed columns take no value.
    runAnswers(kComputedColumns);
}

// A computed column's operators are the server's, as in a query's: + joins texts and adds numbers.
const DialectTest::ServerAnswer kComputedOperations[] = {
    {"create table dbo.Etiquetas (Codigo varchar(10) not null, Serie char(2) null, Numero int null,\n"
     "  Texto as Codigo+'!', [Clave] AS (Serie + '-' + CAST(Numero AS varchar(5))),\n"
     "  Siguiente as Numero+1, Fija AS ('E'+[Codigo]) PERSISTED)"},
    {"INSERT Etiquetas(Codigo,Serie,Numero) VALUES ('xy','AB',4),('12','CD',2147483647)"},
    {"SELECT Texto FROM Etiquetas WHERE Numero=4", "xy!"},
    {"SELECT [Clave] FROM dbo.Etiquetas WHERE Codigo='xy'", "AB-4"},
    {"select Fija from Etiquetas where Codigo = '12'", "E12"},
    {"SELECT Texto FROM Etiquetas WHERE Codigo='12'", "12!"},
    {"SELECT Siguiente FROM Etiquetas WHERE Codigo='xy'", 5},
    {"ALTER TABLE Etiquetas ADD Otra AS Codigo + /* sufijo */ '?'"},
    {"SELECT Otra FROM Etiquetas WHERE Numero=4", "xy?"},
};

// Registered with Order::Script, since the ALTER TABLE row must run before the SELECT of the added
// column.
const bool kComputedOperationsRespelled = answertables::spellingsHold(
    {"VendorFormsTest.kComputedOperations", kComputedOperations, kVendorSetUp, answertables::Order::Script});

// + joins texts for varchar operands and adds for int ones. Example: 'xy' + '!' gives 'xy!', and
// Numero 4 + 1 gives 5. Clave casts Numero to varchar before joining, giving 'AB-4'.
TEST_F(VendorForms, AComputedColumnsOperatorsAreTheServers)
{
    // The second row stores 2147483647 in Numero, but no row reads its Siguiente. The ALTER TABLE
    // row checks that a comment inside the added column's expression is allowed.
    runAnswers(kComputedOperations);
}

} // namespace
