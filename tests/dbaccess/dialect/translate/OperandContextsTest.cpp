#include "Fixture.h"

#include <vector>

// One comparison answers the same wherever its statement stands, and one value takes its target's type
// wherever it is written: each operand pair (dates beside date texts, numbers beside number texts, varbinary
// beside int, texts under the column's and an explicit collation) in each place a statement puts it (WHERE,
// JOIN ON, HAVING, GROUP BY, MERGE, a set operation's branch, a view read and written through, a trigger's
// body, a CTE write, a procedure, a function, assignments, dynamic SQL). Every cell is SQL Server's answer.

namespace {

// The rows: March 5 (at ten) and 25, December 5 and 25 of 2024.
constexpr const char* kContextTables =
    "CREATE TABLE [dbo].[Mov]([Id] int NOT NULL PRIMARY KEY, [D] date NULL, [Dt] datetime NULL,\n"
    " [Sd] smalldatetime NULL, [D2] datetime2 NULL, [Importe] money NULL, [Tasa] decimal(9,2) NULL,\n"
    " [Bin] varbinary(4) NULL, [Nombre] varchar(20) NULL, [Marca] int NULL)\n"
    "INSERT INTO dbo.Mov VALUES\n"
    " (1,'20240305','20240305 10:00','20240305 10:00','20240305 10:00',10,1.5,0x0000000A,'alfa',0),\n"
    " (2,'20240325','20240325','20240325','20240325',20,2.5,0x00000014,'Alfa',0),\n"
    " (3,'20241205','20241205','20241205','20241205',30,3.5,0x0000001E,'ALFA',0),\n"
    " (4,'20241225','20241225','20241225','20241225',40,4.5,0x00000028,'álfa',0)\n"
    "CREATE TABLE Rango(Desde varchar(10) NULL, Hasta nvarchar(10) NULL, N varchar(5) NULL,\n"
    " M varchar(10) NULL, T nvarchar(10) NULL)\n"
    "CREATE TABLE Marcas(K int NOT NULL PRIMARY KEY, Hecho int NOT NULL)\n"
    "INSERT Marcas VALUES (1,0),(2,0),(3,0),(4,0)\n"
    "CREATE TABLE Avisos(K int NULL)";

// A session and its spelling of March 1, March 31, March 25 and December 5 of 2024.
struct DateSpelling {
    const char* name;
    const char* set;
    const char* first;
    const char* last;
    const char* day25;
    const char* december;
};
constexpr DateSpelling kDateSpellings[] = {
    {"dmy", "SET DATEFORMAT dmy", "01/03/2024", "31/03/2024", "25/03/2024", "05/12/2024"},
    {"ymd", "SET DATEFORMAT ymd", "2024/03/01", "2024/03/31", "2024/03/25", "2024/12/05"},
    {"mdy", "set dateformat MDY", "03/01/2024", "03/31/2024", "03/25/2024", "12/05/2024"},
};

// An operand pair compared, and how many of Mov's four rows it holds for. A comparison made by bytes or by
// SQLite's affinity answers otherwise in each.
struct ComparedPair {
    const char* name;
    const char* p;
    const char* rows;
};

const ComparedPair kCompared[] = {
    {"datetime_literals", "Dt>='{a}' AND Dt<='{b}'", "2"},
    {"date_text_columns", "D BETWEEN (SELECT Desde FROM Rango) AND (SELECT Hasta FROM Rango)", "2"},
    {"smalldatetime_in", "Sd IN ('{e}',N'{f}')", "2"},
    {"datetime2_dateadd", "DATEADD(day,1,D2)>'{b}'", "2"},
    {"eomonth", "EOMONTH(D)='{b}'", "2"},
    {"coalesce", "COALESCE(D,Dt)<='{b}'", "2"},
    {"case", "CASE WHEN Id>2 THEN Dt ELSE D END>=(SELECT Hasta FROM Rango)", "2"},
    {"datetime_date", "[Dt]>[D]", "1"},
    {"int_text", "Id<(SELECT N FROM Rango)", "4"},
    {"money_text", "Importe>=(SELECT M FROM Rango)", "2"},
    {"decimal_text", "Tasa<(SELECT T FROM Rango)", "4"},
    {"varbinary_int", "Bin>25", "2"},
    {"varbinary_and", "Bin&6>0", "3"},
    {"collation_column", "Nombre='ALFA'", "3"},
    {"collation_explicit", "Nombre='ALFA' COLLATE Latin1_General_CS_AS", "1"},
    {"collation_accents", "Nombre COLLATE Latin1_General_CI_AI=N'alfa'", "4"},
};

// A place a comparison {p} stands ({q}: the same with its quotes doubled, inside a text): batches run in
// order, the last one's first value is how many rows the comparison held for; `after` puts things back.
struct ComparisonPlace {
    const char* name;
    std::vector<const char*> batches;
    const char* after = nullptr;
};

const ComparisonPlace kContexts[] = {
    {"select_where", {"SELECT COUNT(*) FROM Mov WHERE {p}"}},
    {"update_where",
     {"UPDATE Mov SET Marca=1 WHERE {p}", "SELECT SUM(Marca) FROM Mov"},
     "UPDATE Mov SET Marca=0"},
    {"delete_where", {"BEGIN TRAN\nDELETE FROM Mov WHERE {p}\nSELECT 4-COUNT(*) FROM Mov\nROLLBACK"}},
    {"join_on", {"SELECT COUNT(*) FROM Marcas m INNER JOIN Mov ON m.K=Mov.Id AND {p}"}},
    {"exists", {"SELECT COUNT(*) FROM Marcas m WHERE EXISTS (SELECT * FROM Mov WHERE Mov.Id=m.K AND {p})"}},
    {"derived_table", {"SELECT COUNT(*) FROM (SELECT * FROM Mov WHERE {p}) AS x"}},
    {"select_list",
     {"SELECT COUNT(*) FROM (SELECT CASE WHEN {p} THEN 1 ELSE 0 END AS k FROM Mov) AS x WHERE k=1"}},
    {"having",
     {"SELECT COUNT(*) FROM (SELECT Id FROM Mov\nGROUP BY Id,D,Dt,Sd,D2,Importe,Tasa,Bin,Nombre\n"
      "HAVING {p}) AS g"}},
    {"group_by",
     {"SELECT ISNULL(MAX(n),0) FROM (SELECT k, COUNT(*) AS n FROM (SELECT IIF({p},1,0) AS k FROM Mov) x\n"
      "GROUP BY k) AS g WHERE k=1"}},
    {"merge_on",
     {"MERGE Marcas AS t USING Mov ON t.K=Mov.Id AND {p}\nWHEN MATCHED THEN UPDATE SET Hecho=1;",
      "SELECT SUM(Hecho) FROM Marcas"},
     "UPDATE Marcas SET Hecho=0"},
    {"merge_when",
     {"merge into Marcas t using Mov s on t.K=s.Id\nwhen matched and {p} then update set Hecho=1;",
      "SELECT SUM(Hecho) FROM Marcas"},
     "UPDATE Marcas SET Hecho=0"},
    {"merge_source",
     {"BEGIN TRAN\nMERGE Marcas t USING (SELECT Id FROM Mov WHERE {p}) s ON t.K=s.Id\n"
      "WHEN NOT MATCHED BY SOURCE THEN DELETE;\nSELECT COUNT(*) FROM Marcas\nROLLBACK"}},
    {"union_branch",
     {"SELECT COUNT(*) FROM (SELECT Id FROM Mov WHERE 1=0 UNION SELECT Id FROM Mov WHERE {p}) AS u"}},
    {"except_branch",
     {"SELECT COUNT(*) FROM (SELECT Id FROM Mov EXCEPT SELECT Id FROM Mov WHERE NOT ({p})) AS e"}},
    {"intersect_branch",
     {"SELECT COUNT(*) FROM (SELECT Id FROM Mov INTERSECT SELECT Id FROM Mov WHERE {p}) AS i"}},
    {"insert_select",
     {"INSERT INTO Avisos (K) SELECT Id FROM Mov WHERE {p}", "SELECT COUNT(*) FROM Avisos"},
     "DELETE FROM Avisos"},
    {"insert_values",
     {"INSERT Avisos VALUES ((SELECT COUNT(*) FROM Mov WHERE {p}))", "SELECT K FROM Avisos"},
     "DELETE FROM Avisos"},
    {"set_assignment", {"DECLARE @n int\nSET @n=(SELECT COUNT(*) FROM Mov WHERE {p})\nSELECT @n"}},
    {"select_assignment", {"DECLARE @n int=0\nSELECT @n=@n+1 FROM Mov WHERE {p}\nSELECT @n"}},
    {"view_read",
     {"CREATE VIEW vFiltro AS SELECT * FROM Mov WHERE {p}", "SELECT COUNT(*) FROM vFiltro"},
     "DROP VIEW vFiltro"},
    {"view_update",
     {"CREATE VIEW dbo.vFiltro AS SELECT * FROM Mov WHERE {p}", "UPDATE vFiltro SET Marca=1",
      "SELECT SUM(Marca) FROM Mov"},
     "DROP VIEW vFiltro\nUPDATE Mov SET Marca=0"},
    {"view_delete",
     {"CREATE VIEW vFiltro AS\n-- what the report shows\nSELECT * FROM Mov WHERE {p}",
      "BEGIN TRAN\nDELETE FROM vFiltro\nSELECT 4-COUNT(*) FROM Mov\nROLLBACK"},
     "DROP VIEW vFiltro"},
    {"cte_update",
     {";WITH f AS (SELECT * FROM Mov WHERE {p}) UPDATE f SET Marca=1", "SELECT SUM(Marca) FROM Mov"},
     "UPDATE Mov SET Marca=0"},
    {"cte_delete",
     {"BEGIN TRAN\n;WITH f AS (SELECT * FROM Mov WHERE {p})\nDELETE FROM f\n"
      "SELECT 4-COUNT(*) FROM Mov\nROLLBACK"}},
    {"cte_insert",
     {"WITH f AS (SELECT Id FROM Mov WHERE {p}) INSERT INTO Avisos (K) SELECT Id FROM f",
      "SELECT COUNT(*) FROM Avisos"},
     "DELETE FROM Avisos"},
    {"cte_insert_values",
     {"WITH f AS (SELECT Id FROM Mov WHERE {p})\nINSERT Avisos VALUES ((SELECT COUNT(*) FROM f))",
      "SELECT K FROM Avisos"},
     "DELETE FROM Avisos"},
    {"cte_select", {";with [f] as (select Id from Mov where {p}) select count(*) from f"}},
    {"cte_update_from",
     {"WITH f AS (SELECT Id FROM Mov WHERE {p})\nUPDATE m SET Hecho=1 FROM Marcas m JOIN f ON f.Id=m.K",
      "SELECT SUM(Hecho) FROM Marcas"},
     "UPDATE Marcas SET Hecho=0"},
    {"compound_set",
     {"UPDATE Mov SET Marca+=1 WHERE {p}", "SELECT SUM(Marca) FROM Mov"},
     "UPDATE Mov SET Marca=0"},
    {"set_subquery",
     {"UPDATE Marcas SET Hecho=(SELECT COUNT(*) FROM Mov WHERE Mov.Id=Marcas.K AND {p})",
      "SELECT SUM(Hecho) FROM Marcas"},
     "UPDATE Marcas SET Hecho=0"},
    {"in_subquery", {"SELECT COUNT(*) FROM Marcas WHERE K IN (SELECT Id FROM Mov WHERE {p})"}},
    {"cross_apply",
     {"SELECT COUNT(*) FROM Marcas m CROSS APPLY (SELECT Id FROM Mov WHERE Mov.Id=m.K AND {p}) AS a"}},
    {"if_condition",
     {"DECLARE @n int=0\nIF EXISTS (SELECT * FROM Mov WHERE Id=1 AND {p}) SET @n=1\n"
      "IF EXISTS (SELECT * FROM Mov WHERE Id=2 AND {p}) SET @n+=1\n"
      "IF EXISTS (SELECT * FROM Mov WHERE Id=3 AND {p}) SET @n+=1\n"
      "IF EXISTS (SELECT * FROM Mov WHERE Id=4 AND {p}) SET @n+=1\nSELECT @n"}},
    {"trigger_body",
     {"CREATE TRIGGER tMov ON Mov AFTER UPDATE AS\nINSERT INTO Avisos (K) SELECT Id FROM inserted WHERE {p}",
      "UPDATE Mov SET Marca=Marca", "SELECT COUNT(*) FROM Avisos"},
     "DROP TRIGGER tMov\nDELETE FROM Avisos"},
    {"procedure_body",
     {"CREATE PROCEDURE pCuenta AS\nSELECT COUNT(*) FROM Mov WHERE {p}", "EXEC pCuenta"},
     "DROP PROCEDURE pCuenta"},
    {"function_return",
     {"CREATE FUNCTION dbo.fCuenta() RETURNS int AS BEGIN\n"
      "RETURN (SELECT COUNT(*) FROM Mov WHERE {p})\nEND",
      "SELECT dbo.fCuenta()"},
     "DROP FUNCTION dbo.fCuenta"},
    {"table_function",
     {"CREATE FUNCTION dbo.fFilas() RETURNS TABLE AS RETURN SELECT * FROM Mov WHERE {p}",
      "SELECT COUNT(*) FROM dbo.fFilas()"},
     "DROP FUNCTION dbo.fFilas"},
    {"sp_executesql", {"EXEC sp_executesql N'SELECT COUNT(*) FROM Mov WHERE {q}'"}},
    {"exec_text", {"EXEC('SELECT COUNT(*) FROM Mov WHERE {q}')"}},
};

QString filledDates(QString text, const DateSpelling& s)
{
    return text.replace(QLatin1String("{a}"), QLatin1String(s.first))
        .replace(QLatin1String("{b}"), QLatin1String(s.last))
        .replace(QLatin1String("{e}"), QLatin1String(s.day25))
        .replace(QLatin1String("{f}"), QLatin1String(s.december));
}

} // namespace

class OperandContexts : public DialectTest, public ::testing::WithParamInterface<DateSpelling> {};

TEST_P(OperandContexts, AComparisonAnswersAlikeWhereverItStands)
{
    const DateSpelling& s = GetParam();
    ok(QString::fromUtf8(kContextTables));
    ok(QString::fromUtf8(s.set));
    ok(filledDates(QStringLiteral("INSERT Rango VALUES ('{a}',N'{b}','10','25.00',N'10')"), s));
    for (const ComparedPair& c : kCompared) {
        const QString p = filledDates(QString::fromUtf8(c.p), s);
        QString q = p;
        q.replace(QLatin1Char('\''), QLatin1String("''"));
        for (const ComparisonPlace& context : kContexts) {
            SCOPED_TRACE(std::string(c.name) + " in " + context.name);
            QString last;
            for (const char* batch : context.batches) {
                last = QString::fromUtf8(batch)
                           .replace(QLatin1String("{p}"), p)
                           .replace(QLatin1String("{q}"), q);
                if (batch != context.batches.back())
                    ok(last);
            }
            EXPECT_EQ(column(last).toStdString(), c.rows) << last.toStdString();
            if (context.after)
                ok(QString::fromUtf8(context.after));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, OperandContexts, ::testing::ValuesIn(kDateSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A value {v} of type {S} written where its target has type {T}: the target holds it converted to {T}, shown
// by {shown} (CONVERT of the target with the style the type reads best in), or the conversion's error.
struct WrittenValue {
    const char* name;
    const char* S;
    const char* v;
    const char* T;
    const char* shown;
    const char* answer;
    int native = 0;
};

const WrittenValue kWritten[] = {
    {"date_datetime", "date", "CAST('20240305' AS date)", "datetime", "CONVERT(varchar(30),{e},121)",
     "2024-03-05 00:00:00.000"},
    {"date_datetime_past_12", "date", "CAST('20241225' AS date)", "datetime", "CONVERT(varchar(30),{e},121)",
     "2024-12-25 00:00:00.000"},
    {"text_date", "varchar(10)", "'25/03/2024'", "date", "CONVERT(varchar(30),{e},121)", "2024-03-25"},
    {"text_smalldatetime", "nvarchar(10)", "N'05/12/2024'", "smalldatetime", "CONVERT(varchar(30),{e},121)",
     "2024-12-05 00:00:00.000"},
    {"datetime_date", "datetime", "CAST('20240305 10:30' AS datetime)", "date",
     "CONVERT(varchar(30),{e},121)", "2024-03-05"},
    {"datetime2_datetime", "datetime2", "CAST('2024-12-25T10:30:00.1234567' AS datetime2)", "datetime",
     "CONVERT(varchar(30),{e},121)", "2024-12-25 10:30:00.123"},
    {"text_int", "varchar(5)", "'12'", "int", "CONVERT(varchar(30),{e})", "12"},
    {"text_money", "nvarchar(10)", "N'9.5'", "money", "CONVERT(varchar(30),{e})", "9.50"},
    {"text_decimal", "varchar(10)", "'2.345'", "decimal(9,2)", "CONVERT(varchar(30),{e})", "2.35"},
    {"decimal_int", "decimal(9,2)", "CAST(2.75 AS decimal(9,2))", "int", "CONVERT(varchar(30),{e})", "2"},
    {"int_varbinary", "int", "260", "varbinary(4)", "CONVERT(varchar(30),{e},1)", "0x00000104"},
    {"varbinary_int", "varbinary(2)", "0x0104", "int", "CONVERT(varchar(30),{e})", "260"},
    {"smallint_varbinary", "smallint", "CAST(260 AS smallint)", "varbinary(4)", "CONVERT(varchar(30),{e},1)",
     "0x0104"},
    {"tinyint_varbinary", "tinyint", "CAST(4 AS tinyint)", "varbinary(4)", "CONVERT(varchar(30),{e},1)", "0x04"},
    {"bigint_binary", "bigint", "CAST(260 AS bigint)", "binary(8)", "CONVERT(varchar(30),{e},1)",
     "0x0000000000000104"},
    {"text_not_int", "varchar(5)", "'dos'", "int", "CONVERT(varchar(30),{e})", nullptr, 245},
    {"text_no_datetime", "varchar(10)", "'31/02/2024'", "datetime", "CONVERT(varchar(30),{e},121)", nullptr,
     242},
};

// A place a value is written: Src holds {v} in a column W of type {S}, Dest has V of type {T}; `target` is
// what {shown} reads.
struct WritePlace {
    const char* name;
    std::vector<const char*> batches;
    const char* target;
    const char* after = nullptr;
};

const WritePlace kPlaces[] = {
    {"set", {"DECLARE @s {S}={v}, @r {T}\nSET @r=@s\nSELECT {shown}"}, "@r"},
    {"select_assignment", {"DECLARE @r {T}\nSELECT @r=W FROM Src\nSELECT {shown}"}, "@r"},
    {"declare", {"DECLARE @r {T}={v}\nSELECT {shown}"}, "@r"},
    {"insert_values", {"INSERT INTO Dest (K,V) VALUES (1,{v})", "SELECT {shown} FROM Dest"}, "V"},
    {"insert_variable",
     {"DECLARE @s {S}={v}\nINSERT INTO Dest VALUES (1,@s)", "SELECT {shown} FROM Dest"},
     "V"},
    {"insert_select", {"INSERT INTO Dest (K,V) SELECT K,W FROM Src", "SELECT {shown} FROM Dest"}, "V"},
    {"update_from",
     {"INSERT INTO Dest (K) VALUES (1)", "UPDATE Dest SET V=s.W FROM Dest JOIN Src s ON s.K=Dest.K",
      "SELECT {shown} FROM Dest"},
     "V"},
    {"merge_update",
     {"INSERT INTO Dest (K) VALUES (1)",
      "MERGE Dest AS t USING Src AS s ON t.K=s.K\nWHEN MATCHED THEN UPDATE SET V=s.W;",
      "SELECT {shown} FROM Dest"},
     "V"},
    {"merge_insert",
     {"MERGE INTO Dest t USING Src s ON t.K=s.K WHEN NOT MATCHED THEN INSERT (K,V) VALUES (s.K,s.W);",
      "SELECT {shown} FROM Dest"},
     "V"},
    {"procedure_parameter",
     {"CREATE PROCEDURE pVal @r {T} AS SELECT {shown}", "DECLARE @s {S}={v}\nEXEC pVal @s"},
     "@r",
     "DROP PROCEDURE pVal"},
    {"output_parameter",
     {"CREATE PROCEDURE pOut @r {T} OUTPUT AS SELECT @r=W FROM Src",
      "DECLARE @r {T}\nEXEC pOut @r OUTPUT\nSELECT {shown}"},
     "@r",
     "DROP PROCEDURE pOut"},
    {"function_return",
     {"CREATE FUNCTION dbo.fVal(@s {S}) RETURNS {T} AS\nBEGIN\nRETURN @s\nEND", "SELECT {shown}"},
     "dbo.fVal({v})",
     "DROP FUNCTION dbo.fVal"},
    {"function_parameter",
     {"CREATE FUNCTION dbo.fArg(@r {T}) RETURNS varchar(30) AS BEGIN RETURN {shown} END",
      "DECLARE @s {S}={v}\nSELECT dbo.fArg(@s)"},
     "@r",
     "DROP FUNCTION dbo.fArg"},
    {"view_insert",
     {"CREATE VIEW vDest AS SELECT K, V FROM Dest", "INSERT INTO vDest (K,V) SELECT K,W FROM Src",
      "SELECT {shown} FROM Dest"},
     "V",
     "DROP VIEW vDest"},
    {"view_update",
     {"CREATE VIEW vDest AS SELECT K, V FROM Dest", "INSERT INTO Dest (K) VALUES (1)",
      "UPDATE vDest SET V=(SELECT W FROM Src)", "SELECT {shown} FROM Dest"},
     "V",
     "DROP VIEW vDest"},
    {"cte_from",
     {"INSERT INTO Dest (K) VALUES (1)",
      ";WITH c AS (SELECT K, W FROM Src) UPDATE Dest SET V=c.W FROM Dest JOIN c ON c.K=Dest.K",
      "SELECT {shown} FROM Dest"},
     "V"},
    {"cte_write",
     {"INSERT INTO Dest (K) VALUES (1)",
      ";WITH t AS (SELECT K, V FROM Dest) UPDATE t SET V=(SELECT W FROM Src)", "SELECT {shown} FROM Dest"},
     "V"},
    {"trigger_body",
     {"CREATE TRIGGER tSrc ON Src AFTER UPDATE AS\nINSERT INTO Dest (K,V) SELECT K,W FROM inserted",
      "UPDATE Src SET K=K", "SELECT {shown} FROM Dest"},
     "V"},
    {"table_variable",
     {"DECLARE @t TABLE (V {T})\nINSERT INTO @t SELECT W FROM Src\nSELECT {shown} FROM @t"},
     "V"},
    {"temporary_table",
     {"CREATE TABLE #d (V {T})\nINSERT INTO #d VALUES ({v})\nSELECT {shown} FROM #d"},
     "V",
     "DROP TABLE #d"},
};

QString filledValue(const char* text, const WrittenValue& w, const QString& shown)
{
    return QString::fromUtf8(text)
        .replace(QLatin1String("{shown}"), shown)
        .replace(QLatin1String("{S}"), QLatin1String(w.S))
        .replace(QLatin1String("{T}"), QLatin1String(w.T))
        .replace(QLatin1String("{v}"), QString::fromUtf8(w.v));
}

} // namespace

class WrittenValues : public DialectTest {};

TEST_F(WrittenValues, AValueTakesItsTargetsTypeWhereverItIsWritten)
{
    for (const WrittenValue& w : kWritten) {
        for (const WritePlace& place : kPlaces) {
            SCOPED_TRACE(std::string(w.name) + " in " + place.name);
            ok(filledValue(
                "CREATE TABLE Dest (K int NULL, V {T} NULL)\nCREATE TABLE Src (K int NULL, W {S} NULL)\n"
                "INSERT INTO Src VALUES (1,{v})",
                w, {}));
            const QString shown =
                QString::fromUtf8(w.shown).replace(QLatin1String("{e}"), filledValue(place.target, w, {}));
            bool failed = false;
            for (const char* batch : place.batches) {
                const QString text = filledValue(batch, w, shown);
                auto r = execute(text);
                if (!r.ok) {
                    EXPECT_EQ(r.error.native, w.native)
                        << text.toStdString() << "\n -> " << r.error.description.toStdString();
                    failed = true;
                    break;
                }
                if (batch == place.batches.back()) {
                    EXPECT_EQ(w.native, 0) << text.toStdString();
                    ASSERT_TRUE(r.rows && r.rows->next()) << text.toStdString();
                    EXPECT_EQ(read(r.rows->value(0)).toString().toStdString(), w.answer)
                        << text.toStdString();
                }
            }
            EXPECT_EQ(failed, w.native != 0);
            if (place.after)
                ok(QString::fromUtf8(place.after));
            ok(QStringLiteral("DROP TABLE Dest\nDROP TABLE Src"));
        }
    }
}

namespace {

using Batch = DialectTest::BatchAnswer;

// A set operation's column, a GROUP BY item and DISTINCT take the type of higher precedence across their
// operands: a text beside a date or a number is that date or number, binary beside an int that int.
const Batch kCombined[] = {
    {kContextTables},
    {"SELECT COUNT(*) FROM (SELECT D FROM Mov UNION SELECT '05/03/2024') AS u", "4"},
    {"SELECT COUNT(*) FROM (SELECT Dt FROM Mov UNION SELECT '25/03/2024') AS u", "4"},
    {"SELECT COUNT(*) FROM (SELECT D FROM Mov EXCEPT SELECT '25/12/2024') AS e", "3"},
    {"SELECT COUNT(*) FROM (SELECT Sd FROM Mov INTERSECT SELECT N'05/12/2024') AS i", "1"},
    {"SELECT TOP 1 CONVERT(varchar(10),x,103) FROM (SELECT D AS x FROM Mov UNION ALL SELECT '01/01/2025') u\n"
     "ORDER BY x DESC",
     "01/01/2025"},
    {"SELECT CONVERT(varchar(10),MAX(x),103) FROM (SELECT '01/01/2025' AS x UNION ALL SELECT D FROM Mov) u",
     "01/01/2025"},
    {"SELECT COUNT(*) FROM (SELECT Id FROM Mov UNION SELECT '2') AS u", "4"},
    {"SELECT TOP 1 x FROM (SELECT Id AS x FROM Mov UNION ALL SELECT '0') AS u ORDER BY x", "0"},
    {"SELECT COUNT(*) FROM (SELECT Importe FROM Mov UNION SELECT '10.00') AS u", "4"},
    {"SELECT COUNT(*) FROM (SELECT Tasa FROM Mov INTERSECT SELECT N'2.50') AS i", "1"},
    {"SELECT COUNT(*) FROM (SELECT Bin FROM Mov INTERSECT SELECT 20) AS i", "1"},
    // the first branch's column keeps its name where it converts
    {"SELECT TOP 1 CONVERT(varchar(10),u.D,103) FROM (SELECT D FROM Mov UNION ALL SELECT '01/01/2025') u\n"
     "ORDER BY u.[D] DESC",
     "01/01/2025"},
    {"select top 1 convert(varchar(23),x,121) from (select cast('20240305' as date) as x union\n"
     "select cast('20240101 10:00' as datetime)) u order by x desc",
     "2024-03-05 00:00:00.000"},
    // a #table the batch makes types its branch when the statement runs
    {"CREATE TABLE #u (d date NULL, n varchar(5) NULL)\nINSERT #u VALUES ('20240305', '7')\n"
     "SELECT TOP 1 CONVERT(varchar(23),x,121) FROM (SELECT d AS x FROM #u UNION ALL\n"
     "SELECT [Dt] FROM Mov WHERE Id=2) AS u ORDER BY x",
     "2024-03-05 00:00:00.000"},
    {"SELECT SUM(v) FROM (SELECT n AS v FROM #u UNION ALL SELECT Id FROM Mov) AS u /* 7 + 10 */", "17"},
    // a view's column of such branches is of the highest type, its values in it
    {"CREATE VIEW dbo.vFechas AS SELECT D AS x FROM Mov WHERE Id=1 UNION ALL SELECT Dt FROM Mov WHERE Id=2"},
    {"SELECT CONVERT(varchar(23),MIN(x),121)+' '+CONVERT(varchar(23),MAX([x]),121) FROM dbo.vFechas",
     "2024-03-05 00:00:00.000 2024-03-25 00:00:00.000"},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT IIF(Id=1,'10',Id*10) AS k FROM Mov) AS g", "4"},
    {"SELECT COUNT(DISTINCT ISNULL(Dt,'05/03/2024')) FROM Mov", "4"},
    {"SELECT COUNT(*) FROM (SELECT CASE WHEN Id=2 THEN '05/03/2024' ELSE D END AS k FROM Mov\n"
     "GROUP BY CASE WHEN Id=2 THEN '05/03/2024' ELSE D END) AS g",
     "3"},
    {"DECLARE @t varchar(10)='25/12/2024'\nSELECT COUNT(DISTINCT IIF([Id]<3,@t,D)) FROM Mov", "2"},
    {"SELECT TOP 1 Id FROM Mov ORDER BY CASE Id WHEN 1 THEN '01/01/2025' ELSE D END DESC", "1"},
    {"SELECT COUNT(*) FROM (SELECT Nombre FROM Mov GROUP BY Nombre) AS g", "2"},
    {"SELECT COUNT(*) FROM (SELECT Nombre COLLATE Latin1_General_CS_AS AS n FROM Mov\n"
     "GROUP BY Nombre COLLATE Latin1_General_CS_AS) AS g",
     "4"},
    {"SELECT COUNT(DISTINCT Nombre COLLATE Latin1_General_CI_AI) FROM Mov", "1"},
};

} // namespace

class CombinedColumns : public DialectTest {};

TEST_F(CombinedColumns, TakeTheTypeOfHigherPrecedence)
{
    runBatches(kCombined);
}
