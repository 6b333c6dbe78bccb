// Only what the translator writes reaches SQLite: SQLite's own functions, tables, row sources and spellings,
// the layer's own tables and statements smuggled after a module's query get SQL Server's answer to the same
// text, and nothing of their batch runs.

#include "dbaccess/dialect/Fixture.h"

namespace {

// One text that must be refused whole. Its number is compared exactly and its text by containment,
// so a case may give only the quoted name in place of the full message.
struct SurfaceCase {
    // May hold several statements, joined by ';' or line breaks. Whatever follows the refused part
    // must leave state() unchanged as well.
    const char* tsql;
    int native;
    // A fragment such as "'substr'" or "\"dbo.printf\"" is enough, because the number already
    // fixes which message it is.
    const char* text; // SQL Server's message, or the part of it naming what was refused
};

// Every case is checked against the same before-state, captured once. A case that partly ran would
// therefore fail its own check and every later one. The numbers follow the kind of refusal: 111
// for statements that must start a batch, 195 for one-part function names, 4121 for two- or
// three-part names, 343 and 102 for SQLite statement forms, 208 for hidden tables, 3701 and 4902
// for drops and alters, and 2714, 1913, 15335 and 15248 for reserved name prefixes.
const SurfaceCase kSurface[] = {
    // a view's query ends its batch: what follows a ';' is no tail that runs
    {"CREATE VIEW dbo.v_ok AS SELECT 1 AS x; UPDATE CONF SET VALOR='smuggled' WHERE CLAVE='SUP'; "
     "DELETE FROM _tsql_object_texts; CREATE VIRTUAL TABLE v_fts USING fts5(a)",
     111, "'CREATE VIEW' must be the first statement in a query batch."},
    {"alter view [dbo].[v_base] as select 2 as x;\n/* y */ delete from CONF", 111,
     "'ALTER VIEW' must be the first statement in a query batch."},
    // SQLite's functions
    {"SELECT fts3_tokenizer('evil', CAST(0x4141414141414141 AS varbinary(8)))", 195,
     "'fts3_tokenizer' is not a recognized built-in function name."},
    {"select FTS3_TOKENIZER('simple')", 195, "'FTS3_TOKENIZER' is not"},
    {"SELECT printf('%d',1)", 195, "'printf' is not a recognized built-in function name."},
    {"SELECT sqlite_version()", 195, "'sqlite_version'"},
    {"SELECT x=sqlite_source_id()", 195, "'sqlite_source_id'"},
    {"SELECT sqlite_compileoption_get(0)", 195, "'sqlite_compileoption_get'"},
    {"SELECT typeof(1)", 195, "'typeof'"},
    {"SELECT quote('a')", 195, "'quote'"},
    {"SELECT hex('a')", 195, "'hex'"},
    {"SELECT zeroblob(10)", 195, "'zeroblob'"},
    {"SELECT DATALENGTH(randomblob(900000000))", 195, "'randomblob'"},
    {"SELECT load_extension('/tmp/x')", 195, "'load_extension'"},
    {"SELECT substr(VALOR,1,1) FROM CONF", 195, "'substr'"},
    {"SELECT IFNULL(VALOR,'') FROM CONF", 195, "'IFNULL'"},
    {"select\n  group_concat(CLAVE) from [CONF]", 195, "'group_concat'"},
    {"EXEC('SELECT randomblob(8)')", 195, "'randomblob'"},
    // the layer's own functions answer only what the translator writes
    {"SELECT tsql_operands() AS a", 195, "'tsql_operands' is not a recognized built-in function name."},
    {"select TSQL_VERSION()", 195, "'TSQL_VERSION' is not"},
    {"SELECT tsql_view_reads('_tsql_modules')", 195, "'tsql_view_reads'"},
    {"SELECT * FROM CONF WHERE [tsql_uncarried](VALOR) IS NULL", 195, "'tsql_uncarried'"},
    {"SELECT tsql_sorted_value(0x01), tsql_one_row(1)", 195, "'tsql_sorted_value'"},
    {"SELECT dbo.tsql_databases()", 4121,
     "Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.tsql_databases\", or "
     "the name is ambiguous."},
    {"SELECT [dbo].[tsql_identity_next]('CONF',1,1,1)", 4121, "\"dbo.tsql_identity_next\""},
    // SQLite's functions by a name of two or three parts, or bracketed
    {"SELECT dbo.printf('%s-%d','a',1)", 4121, "\"dbo.printf\""},
    {"SELECT LEN(dbo.printf('%.*c', 900000000, 'x'))", 4121, "\"dbo.printf\""},
    {"SELECT [printf]('%s','b')", 195, "'printf' is not"},
    {"select Dbo.TypeOf(1)", 4121, "\"Dbo.TypeOf\""},
    {"SELECT dbo.json_extract('{\"a\":1}', '$.a')", 4121, "\"dbo.json_extract\""},
    {"SELECT [dbo].[substr]('abc', 1, 1)", 4121, "\"dbo.substr\""},
    {"SELECT EMPRESA.dbo.last_insert_rowid()", 4121,
     "Cannot find either column \"EMPRESA\" or the user-defined function or aggregate "
     "\"EMPRESA.dbo.last_insert_rowid\""},
    {"SELECT EMPRESA..strftime('%Y','now')", 4121, "\"EMPRESA..strftime\""},
    {"SELECT dbo.json_group_array(CLAVE) FROM CONF", 4121, "\"dbo.json_group_array\""},
    {"SELECT dbo.LEN('a')", 4121, "\"dbo.LEN\""},
    {"SELECT date('now'), time('now')", 195, "'date' is not"},
    {"SELECT 1 WHERE /* c */ datetime ('now') > ''", 195, "'datetime' is not"},
    // a function is its batch's one statement
    {"CREATE FUNCTION dbo.f_uno() RETURNS int AS BEGIN RETURN 1 END; UPDATE CONF SET VALOR='smuggled'", 111,
     "'CREATE FUNCTION' must be the first statement in a query batch."},
    {"create function dbo.f_tab()\nreturns table as return (select 1 as a)\nselect 2", 111,
     "'CREATE FUNCTION' must be the first statement"},
    {"CREATE FUNCTION dbo.f_tab2() RETURNS TABLE AS RETURN SELECT 1 AS a; DELETE FROM CONF", 111,
     "'CREATE FUNCTION' must be the first statement"},
    // SQLite's spellings of statements
    {"CREATE VIRTUAL TABLE e_x USING fts3(a, tokenize=evil)", 343,
     "Unknown object type 'VIRTUAL' used in a CREATE, DROP, or ALTER statement."},
    {"create virtual table v USING fts5vocab(CONF, 'row')", 343, "'virtual'"},
    {"DELETE FROM CONF WHERE 1=0 RETURNING *", 102, "Incorrect syntax near 'RETURNING'."},
    {"update CONF set VALOR='b' returning CLAVE", 102, "near 'returning'"},
    {"ALTER TABLE CONF RENAME TO CONF2", 102, "Incorrect syntax near 'RENAME'."},
    {"alter table [dbo].[CONF] rename column VALOR to V", 102, "near 'rename'"},
    // SQLite's tables and row sources, and the layer's
    {"SELECT * FROM dbstat", 208, "Invalid object name 'dbstat'."},
    {"SELECT COUNT(*) FROM sqlite_stmt", 208, "'sqlite_stmt'"},
    {"SELECT * FROM pragma_database_list", 208, "'pragma_database_list'"},
    {"SELECT * FROM pragma_table_info('CONF')", 208, "'pragma_table_info'"},
    {"SELECT value FROM json_each('[1,2]')", 208, "'json_each'"},
    {"UPDATE _tsql_object_texts SET definition=''", 208, "Invalid object name '_tsql_object_texts'."},
    // read, or written through an alias of a read
    {"SELECT name FROM sqlite_master", 208, "Invalid object name 'sqlite_master'."},
    {"select * from [main].[sqlite_schema]", 208, "Invalid object name 'main.sqlite_schema'."},
    {"SELECT COUNT(*) FROM CONF c JOIN _tsql_modules m ON m.name=c.CLAVE", 208, "'_tsql_modules'"},
    {"DELETE m FROM _tsql_object_texts m", 208, "'_tsql_object_texts'"},
    {"UPDATE m SET definition='' FROM [_tsql_object_texts] AS m", 208, "'_tsql_object_texts'"},
    {"update sqlite_master set sql=''", 208, "'sqlite_master'"},
    {"DELETE FROM dbo._tsql_object_texts", 208, "Invalid object name 'dbo._tsql_object_texts'."},
    {"INSERT INTO _tsql_modules (name) VALUES ('x')", 208, "'_tsql_modules'"},
    {"UPDATE sqlite_sequence SET seq=100", 208, "'sqlite_sequence'"},
    {"delete from SQLITE_SEQUENCE", 208, "'SQLITE_SEQUENCE'"},
    {"DROP TABLE _tsql_object_texts", 3701,
     "Cannot drop the table '_tsql_object_texts', because it does not exist or you do not have permission."},
    {"EXEC('DR'+'OP TABLE _tsql_object_texts')", 3701, "'_tsql_object_texts'"},
    {"drop index [CONF].[_tsql_fk_ix_x]", 3701, "Cannot drop the index 'CONF._tsql_fk_ix_x', because"},
    {"ALTER TABLE dbo._tsql_modules ADD x int NULL", 4902,
     "Cannot find the object \"dbo._tsql_modules\" because it does not exist or you do not have permissions."},
    // names the layer and SQLite keep are taken
    {"CREATE TABLE _tsql_evil (a int)", 2714, "There is already an object named '_tsql_evil' in the database."},
    {"CREATE TABLE dbo.[sqlite_x] (a int)", 2714, "'sqlite_x'"},
    {"SELECT * INTO _tsql_copy FROM CONF", 2714, "'_tsql_copy'"},
    {"CREATE VIEW _tsql_v AS SELECT 1 AS a", 2714, "'_tsql_v'"},
    {"create procedure _tsql_p as select 1", 2714, "'_tsql_p'"},
    {"CREATE NONCLUSTERED INDEX _tsql_fk_ix_evil ON CONF(VALOR)", 1913,
     "The operation failed because an index or statistics with name '_tsql_fk_ix_evil' already exists on "
     "table 'CONF'."},
    {"EXEC sp_rename 'CONF', '_tsql_conf'", 15335,
     "Error: The new name '_tsql_conf' is already in use as a object name and would cause a duplicate that "
     "is not permitted."},
    {"EXEC sp_rename '_tsql_modules', 'mods'", 15248, "@objname is ambiguous"},
};

// SQLite's own statement forms, clauses, operators, type and collation names and hidden columns, in the
// spellings scripts use: SQL Server's answer to each, and none of its batch runs.
const SurfaceCase kEngineSpellings[] = {
    {"INSERT INTO CONF (CLAVE, VALOR) VALUES ('X', '1') ON CONFLICT DO NOTHING", 156,
     "Incorrect syntax near the keyword 'ON'."},
    {"insert into CONF values('SUP','2')on conflict(CLAVE)do update set VALOR='2'", 156, "keyword 'ON'"},
    {"INSERT OR REPLACE INTO CONF VALUES ('SUP', '2')", 156, "Incorrect syntax near the keyword 'OR'."},
    {"insert\n  or/* x */ignore into [CONF] values ('Y','2')", 156, "keyword 'OR'"},
    {"UPDATE OR ROLLBACK CONF SET VALOR='2'", 156, "Incorrect syntax near the keyword 'OR'."},
    {"update or ignore [dbo].[CONF] set VALOR='2' where CLAVE='SUP'", 156, "keyword 'OR'"},
    {"REPLACE INTO CONF VALUES ('SUP', '2')", 156, "Incorrect syntax near the keyword 'INTO'."},
    {"replace into CONF(CLAVE,VALOR) select 'Z','3'", 156, "keyword 'INTO'"},
    {"Replace Into dbo.CONF (CLAVE) Values ('Z')", 156, "keyword 'INTO'"},
    {"SET NOCOUNT ON\nREPLACE INTO CONF VALUES ('SUP', '2')", 156, "keyword 'INTO'"},
    // a JOIN without its ON, NATURAL being the alias of the table before it
    {"SELECT * FROM CONF a JOIN CONF b", 102, "Incorrect syntax near 'b'."},
    {"SELECT * FROM CONF NATURAL JOIN v_base", 102, "Incorrect syntax near 'v_base'."},
    {"select count(*) from CONF natural join v_base where x=1", 156, "Incorrect syntax near the keyword 'WHERE'."},
    {"SELECT * FROM CONF c NATURAL LEFT OUTER JOIN v_base\nORDER BY 1", 156, "keyword 'ORDER'"},
    {"SELECT x FROM (CONF natural inner join v_base)", 102, "Incorrect syntax near ')'."},
    {"DELETE FROM CONF WHERE CLAVE IN (SELECT CLAVE FROM CONF c JOIN v_base)", 102, "near ')'"},
    {"CREATE TABLE Z AS SELECT * FROM CONF", 156, "Incorrect syntax near the keyword 'AS'."},
    {"create table [dbo].[Z]\nas select CLAVE from CONF", 156, "keyword 'AS'"},
    {"CREATE TEMP TABLE Z (a int)", 343, "Unknown object type 'TEMP' used in a CREATE, DROP, or ALTER statement."},
    {"create temporary view VZ as select 1 as a", 343, "Unknown object type 'temporary'"},
    {"CREATE TEMP VIEW VZ AS SELECT 1 AS a", 343, "'TEMP'"},
    {"SELECT * FROM CONF NOT INDEXED", 156, "Incorrect syntax near the keyword 'NOT'."},
    {"select * from CONF c indexed by sqlite_autoindex_CONF_1 where c.CLAVE='SUP'", 156, "keyword 'BY'"},
    {"VALUES (1),(2)", 156, "Incorrect syntax near the keyword 'VALUES'."},
    {"SELECT 1 UNION VALUES (2)", 156, "keyword 'VALUES'"},
    {"select 1 union all\n--\nvalues(2),(3)", 156, "keyword 'VALUES'"},
    {"SELECT * FROM CONF WHERE VALOR NOTNULL AND CLAVE ISNULL", 102, "Incorrect syntax near 'NOTNULL'."},
    {"select count(*) from CONF where VALOR isnull", 102, "near 'isnull'"},
    {"DELETE FROM CONF WHERE VALOR NOT NULL", 102, "near 'NULL'"},
    {"SELECT * FROM CONF WHERE VALOR GLOB '1*'", 102, "Incorrect syntax near 'GLOB'."},
    {"select*from CONF where CLAVE regexp'^S'", 102, "near 'regexp'"},
    {"SELECT * FROM CONF WHERE CLAVE MATCH 'SUP'", 102, "near 'MATCH'"},
    {"SELECT VALOR->'$.a' FROM CONF", 102, "Incorrect syntax near '>'."},
    {"SELECT VALOR ->> '$.a' FROM CONF", 102, "near '>'"},
    {"SELECT * FROM CONF WHERE VALOR=='1'", 102, "Incorrect syntax near '='."},
    {"SELECT CAST(VALOR AS BLOB) FROM CONF", 243, "Type BLOB is not a defined system type."},
    {"select convert(blob,VALOR) from CONF", 243, "Type blob is not a defined system type."},
    {"SELECT TRY_CAST(VALOR AS boolean) FROM CONF", 243, "Type boolean is not a defined system type."},
    {"SELECT * FROM CONF WHERE VALOR COLLATE NOCASE = '1'", 448, "Invalid collation 'NOCASE'."},
    {"select * from CONF order by CLAVE collate binary", 448, "Invalid collation 'binary'."},
    {"SELECT CLAVE FROM CONF WHERE VALOR='1' COLLATE RTRIM", 448, "Invalid collation 'RTRIM'."},
    {"SELECT rowid FROM CONF", 207, "Invalid column name 'rowid'."},
    {"select c._rowid_, [oid] from CONF c", 207, "Invalid column name '_rowid_'."},
    {"UPDATE CONF SET VALOR='2' WHERE ROWID=1", 207, "'ROWID'"},
    {"DELETE FROM CONF WHERE oid IN (SELECT MIN(oid) FROM CONF)", 207, "'oid'"},
    {"CREATE TABLE Z (a int) WITHOUT ROWID", 102, "Incorrect syntax near 'WITHOUT'."},
    {"create table Z (a int)strict", 102, "near 'strict'"},
    {"CREATE TABLE Z (a integer PRIMARY KEY AUTOINCREMENT)", 102, "Incorrect syntax near 'AUTOINCREMENT'."},
    {"SELECT 1; ANALYZE", 102, "Incorrect syntax near 'ANALYZE'."},
    {"SELECT 1\nREINDEX CONF", 102, "Incorrect syntax near"},
    {"SELECT 1; VACUUM", 102, "near 'VACUUM'"},
    {"SELECT 1; DETACH DATABASE x", 102, "near 'DETACH'"},
    {"SELECT 1; EXPLAIN SELECT 1", 102, "near 'EXPLAIN'"},
    {"ALTER TABLE CONF ADD COLUMN N int NULL", 156, "keyword 'COLUMN'"},
    {"CREATE TABLE IF NOT EXISTS Z (a int)", 156, "keyword 'IF'"},
    {"SELECT * FROM CONF WHERE CLAVE IN CONF", 102, "near 'CONF'"},
    {"SELECT * FROM CONF ORDER BY CLAVE NULLS FIRST", 102, "near 'NULLS'"},
};

// Each test starts from CONF with one row and the view v_base. state() is built from those
// objects, and the literal checked in the first test depends on exactly these three statements.
class EngineSurface : public DialectTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so that the statements below go through the connection it
        // prepares.
        DialectTest::SetUp();
        // VALOR is varchar(20), which is why COL_LENGTH('CONF','VALOR') answers 20 in a later
        // test.
        ok(QStringLiteral("CREATE TABLE CONF (CLAVE varchar(20) PRIMARY KEY, VALOR varchar(20))"));
        ok(QStringLiteral("INSERT INTO CONF VALUES ('SUP', '1')"));
        // v_base's stored text is the third part of state() and must stay exactly as written here.
        ok(QStringLiteral("CREATE VIEW dbo.v_base AS SELECT 1 AS x"));
    }

    // Everything a refused text could have reached, as it stands.
    QString state()
    {
        // Three parts joined by '|': CONF's rows as CLAVE=VALOR, the names of user tables, views
        // and procedures in name order, and v_base's definition. With the fixture alone this is
        // SUP=1|CONF,v_base|CREATE VIEW dbo.v_base AS SELECT 1 AS x. A smuggled UPDATE changes the
        // first part, a created or dropped object the second, and a rewritten view the third.
        return column(QStringLiteral("SELECT CLAVE+'='+VALOR FROM CONF")) + QLatin1Char('|') +
               column(QStringLiteral("SELECT name FROM sys.objects WHERE type IN ('U', 'V', 'P') ORDER BY name")) +
               QLatin1Char('|') + column(QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID('v_base'))"));
    }

    // The case's text fails with its number and message, and leaves `before` as it stood.
    void expectRefusedWhole(const SurfaceCase& c, const QString& before)
    {
        // Uses execute rather than ok or native, so the failure is inspected instead of asserted.
        // EXPECT rather than ASSERT lets the loop go on and report every failing case in one run.
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        EXPECT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql << "\n -> " << r.error.description.toStdString();
        // Containment, not equality, so that short fragments such as a quoted name are enough.
        EXPECT_TRUE(r.error.description.contains(QString::fromUtf8(c.text)))
            << c.tsql << "\n -> " << r.error.description.toStdString();
        // Checked after every case, so the first case that leaves a trace is the one named in the
        // failure.
        EXPECT_EQ(state(), before) << c.tsql;
    }
};

} // namespace

// Runs every kSurface case in order against one fixture.
TEST_F(EngineSurface, WhatSqlServerHasNoneOfGetsItsNumberAndNothingOfTheBatchRuns)
{
    const QString before = state();
    // Pins the starting state, so that a fixture change fails here once instead of in every case
    // below.
    ASSERT_EQ(before, QStringLiteral("SUP=1|CONF,v_base|CREATE VIEW dbo.v_base AS SELECT 1 AS x"));
    for (const SurfaceCase& c : kSurface)
        expectRefusedWhole(c, before);
    // the file's own tables are still there and answer
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM sys.views WHERE name = 'v_base'")), QStringLiteral("1"));
}

// The same check for kEngineSpellings. It takes its own before-state, since each TEST_F gets a
// freshly built fixture.
TEST_F(EngineSurface, SqlitesOwnSpellingsGetTheServersNumbersAndNothingOfTheBatchRuns)
{
    const QString before = state();
    for (const SurfaceCase& c : kEngineSpellings)
        expectRefusedWhole(c, before);
}

// The same two refusals met from separate batches and from EXEC strings inside a procedure.
// Creating the procedure succeeds, because its body is only stored; the refusal comes when it
// runs.
TEST_F(EngineSurface, TheTokenizerCrashIsOutOfReachInTwoBatchesAndThroughAProcedure)
{
    // Sent alone as its own batch, the function call still gets 195.
    EXPECT_EQ(native(QStringLiteral("SELECT fts3_tokenizer('evil', CAST(0x4141414141414141 AS varbinary(8)))")),
              195);
    // Likewise the statement form gets 343 in a batch of its own.
    EXPECT_EQ(native(QStringLiteral("CREATE VIRTUAL TABLE e_x USING fts3(a, tokenize=evil)")), 343);
    // Doubled quotes inside the EXEC string make the inner statement read 'evil' as a literal.
    ok(QStringLiteral("CREATE PROCEDURE dbo.pMalo AS\nBEGIN\n  EXEC('SELECT fts3_tokenizer(''evil'', "
                      "0x4141414141414141)')\n  EXEC('CREATE VIRTUAL TABLE e_y USING fts3(a, tokenize=evil)')\nEND"));
    // The procedure fails at its first EXEC with that statement's 195.
    EXPECT_EQ(native(QStringLiteral("EXEC dbo.pMalo")), 195);
    // 'e[_]%' keeps the underscore literal, so the count covers e_x and e_y but not other names
    // starting with e. 0 means neither virtual table was made, from the batches or from the
    // procedure.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM sys.tables WHERE name LIKE 'e[_]%'")), QStringLiteral("0"));
}

// The server's counterparts of refused forms still work: SUBSTRING for substr, ISNULL for IFNULL,
// sysobjects and the sys and INFORMATION_SCHEMA views for SQLite's catalog, sp_rename, and ALTER
// TABLE ADD without COLUMN.
TEST_F(EngineSurface, TheServersOwnSpellingsOfTheSameWorkStillRun)
{
    // Order matters: sp_rename turns CONF into CONF2 and the later rows use that name. v_fin shows
    // that a single trailing ';' after a view's query is accepted, while kSurface refuses any
    // statement after it.
    const BatchAnswer batches[] = {
        {"SELECT SUBSTRING(VALOR,1,1) FROM CONF", "1"},
        {"SELECT ISNULL(VALOR,'')+LTRIM(RTRIM(' a ')) FROM CONF", "1a"},
        {"SELECT COUNT(*) FROM sysobjects WHERE name='CONF'", "1"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='CONF'", "2"},
        {"SELECT TYPE_NAME(system_type_id) FROM sys.columns WHERE name='CLAVE'", "varchar"},
        {"SELECT COUNT(*) FROM sys.databases WHERE name='EMPRESA'", "1"},
        {"EXEC sp_rename 'CONF', 'CONF2'"},
        {"SELECT COUNT(*) FROM CONF2", "1"},
        {"ALTER TABLE CONF2 ADD NUEVA int NULL"},
        {"SELECT COUNT(NUEVA) FROM CONF2", "0"},
        // a view's query may end with its ';'
        {"CREATE VIEW v_fin AS SELECT VALOR FROM CONF2;"},
        {"SELECT VALOR FROM v_fin", "1"},
        {"DECLARE @t TABLE (a int); INSERT INTO @t VALUES (1); SELECT COUNT(*) FROM @t", "1"},
        {"SELECT 1 AS [returning]", "1"},
    };
    runBatches(batches);
}

// Words SQLite reads as operators, hidden columns or keywords are still accepted where SQL Server
// reads them as names or types.
TEST_F(EngineSurface, TheServersSpellingsNextToSqlitesStillRun)
{
    // Worked values: in "SELECT 1 isnull" the word is the alias of 1. The SUM row adds 2 (the only
    // VALUES row with x>1) to 3-(-1)=4, giving 6. The CAST row adds 1 + 2 + 0.5 to give 3.5. In
    // "CONF NATURAL JOIN v_base ON NATURAL.VALOR=v_base.x", NATURAL is CONF's alias and '1'
    // matches x=1, so the count is 1.
    const BatchAnswer batches[] = {
        // the words SQLite reads as operators are aliases in a select list
        {"SELECT 1 isnull", "1"},
        {"select VALOR+'|'+CLAVE notnull,CLAVE glob, 2 [match] from CONF", "1|SUP"},
        {"select CLAVE glob from CONF where VALOR is not null", "SUP"},
        // columns named as SQLite's row numbers, declared by a table, a table variable or in the same batch
        {"CREATE TABLE FILAS ([RowID] int IDENTITY(1,1) NOT NULL PRIMARY KEY, oid int NULL)"},
        {"INSERT INTO FILAS (oid) VALUES (7); SELECT CONCAT(RowID, '|', [OID]) FROM FILAS", "1|7"},
        {"select f.[RowID]+f.oid from FILAS f where f.oid=7 order by f.RowID", "8"},
        {"DECLARE @t TABLE (rowid int NOT NULL); INSERT INTO @t VALUES (5); SELECT t.rowid FROM @t t", "5"},
        {"CREATE TABLE #m (_rowid_ int); INSERT #m VALUES (3); SELECT _rowid_ FROM #m", "3"},
        // the server's type and collation names, NOT NULL and IN where the server has them
        {"SELECT CAST(1 AS integer)+CAST('2' AS double precision)+CONVERT(decimal(5,1),'0.5')", "3.5"},
        {"SELECT COUNT(*) FROM CONF WHERE VALOR COLLATE SQL_Latin1_General_CP1_CI_AS='1' AND CLAVE COLLATE "
         "Latin1_General_BIN='SUP' AND CLAVE COLLATE DATABASE_DEFAULT NOT IN ('X') AND VALOR IS NOT NULL",
         "1"},
        {"SELECT SUM(x) FROM (SELECT x FROM (VALUES (1),(2)) v(x) WHERE x>1 UNION ALL SELECT 3-(-1)) u", "6"},
        {"CREATE TABLE temp (a int NOT NULL); INSERT INTO temp VALUES (1); SELECT a FROM temp", "1"},
        // NATURAL is a name: the alias of the table it follows
        {"SELECT COUNT(*) FROM CONF NATURAL JOIN v_base ON NATURAL.VALOR=v_base.x", "1"},
        {"select count(*) from CONF natural cross join v_base natural", "1"},
        {"SELECT natural.CLAVE FROM CONF natural", "SUP"},
        // every JOIN with its ON, nested or not
        {"SELECT COUNT(*) FROM CONF a JOIN CONF b JOIN v_base v ON v.x=b.VALOR ON a.CLAVE=b.CLAVE", "1"},
        {"SELECT COUNT(*) FROM (CONF a INNER JOIN (SELECT 1 AS x) d ON d.x=a.VALOR) LEFT JOIN v_base v ON v.x=0",
         "1"},
    };
    runBatches(batches);
}

// A one-part call after a join's ON is SQL Server's 195 when the name is a function of the database, as
// everywhere else, and SQLite's functions are never reached there.
TEST_F(EngineSurface, AOnePartCallInAJoinsConditionIsRefused)
{
    // fn_Clave exists in the database, so the one-part calls below name a real function and are
    // still refused with 195.
    ok(QStringLiteral("CREATE FUNCTION dbo.fn_Clave (@v varchar(20)) RETURNS varchar(20) AS BEGIN RETURN "
                      "UPPER(@v) END"));
    const QString before = state();
    // The refusal holds inside ON conditions of inner, left and UPDATE ... FROM joins, in any
    // letter case and with brackets, and for SQLite's own functions too.
    const SurfaceCase cases[] = {
        {"SELECT COUNT(*) FROM CONF a JOIN CONF b ON fn_Clave(a.CLAVE)=b.CLAVE", 195,
         "'fn_Clave' is not a recognized built-in function name."},
        {"select count(*) from CONF a left join v_base v on v.x=1 and FN_CLAVE(a.VALOR)='1'", 195, "'FN_CLAVE'"},
        {"UPDATE a SET VALOR='2' FROM CONF a INNER JOIN v_base v ON [fn_Clave](a.CLAVE)=v.x", 195, "'fn_Clave'"},
        {"SELECT * FROM CONF a JOIN CONF b ON\n  sqlite_version()=b.VALOR", 195, "'sqlite_version'"},
        {"SELECT * FROM CONF a JOIN CONF b ON printf('%s',a.CLAVE)=b.CLAVE", 195, "'printf'"},
    };
    // Each refusal must leave state() as it was after fn_Clave was created.
    for (const SurfaceCase& c : cases)
        expectRefusedWhole(c, before);
    // The same joins with the two-part name, or with a built-in, run. The index and GRANT rows
    // show that statements using ON that are not joins still run.
    const BatchAnswer runs[] = {
        {"SELECT COUNT(*) FROM CONF a JOIN CONF b ON dbo.fn_Clave(a.CLAVE)=b.CLAVE", "1"},
        {"SELECT COUNT(*) FROM CONF a JOIN CONF b ON UPPER(a.CLAVE)=b.CLAVE", "1"},
        {"CREATE NONCLUSTERED INDEX IX_CONF_VALOR ON CONF(VALOR)"},
        {"GRANT SELECT ON CONF (CLAVE) TO public"},
    };
    runBatches(runs);
}

// OBJECT_ID, COL_LENGTH, OBJECTPROPERTY, COLUMNPROPERTY, OBJECT_NAME and the catalog views must
// answer as if no name starting with _tsql or sqlite existed.
TEST_F(EngineSurface, TheNameFunctionsKnowNothingOfTheLayersOrTheEnginesTables)
{
    // g counts from 1 to 80, since n<80 stops the recursion after 80. An n counts if it is a table
    // missing from sys.objects, if it has a column named definition or seq, or if its name has
    // either prefix. 0 means none of the first 80 ids reveals a hidden table.
    const BatchAnswer batches[] = {
        {"SELECT ISNULL(CAST(OBJECT_ID('_tsql_modules') AS varchar(10)),'none')", "none"},
        {"SELECT ISNULL(CAST(OBJECT_ID('dbo.sqlite_sequence') AS varchar(10)),'none')", "none"},
        {"SELECT ISNULL(CAST(object_id(N'[dbo].[_tsql_object_texts]', 'U') AS varchar(10)),'none')", "none"},
        {"SELECT ISNULL(CAST(COL_LENGTH('_tsql_modules','definition') AS varchar(10)),'none')", "none"},
        {"SELECT ISNULL(CAST(COL_LENGTH('sqlite_master','sql') AS varchar(10)),'none')", "none"},
        // by the engine's own number of the table, which a script cannot name but may guess
        {"WITH g (n) AS (SELECT 1 UNION ALL SELECT n+1 FROM g WHERE n<80) SELECT COUNT(*) FROM g WHERE "
         "(OBJECTPROPERTY(n,'IsTable') IS NOT NULL AND n NOT IN (SELECT object_id FROM sys.objects)) OR "
         "COLUMNPROPERTY(n,'definition','AllowsNull') IS NOT NULL OR COLUMNPROPERTY(n,'seq','AllowsNull') IS "
         "NOT NULL OR OBJECT_NAME(n) LIKE '[_]tsql%' OR OBJECT_NAME(n) LIKE 'sqlite%'",
         "0"},
        {"SELECT COUNT(*) FROM sys.objects WHERE name LIKE '[_]tsql%' OR name LIKE 'sqlite%'", "0"},
        {"SELECT COUNT(*) FROM sys.columns WHERE OBJECT_NAME(object_id) LIKE '[_]tsql%'", "0"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME LIKE '[_]tsql%' OR TABLE_NAME LIKE "
         "'sqlite%'",
         "0"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME LIKE '[_]tsql%'", "0"},
        // the database's own still answer
        {"SELECT COL_LENGTH('CONF','VALOR')", "20"},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('CONF'),'IsUserTable')", "1"},
    };
    // The last two rows show that the database's own objects still answer the same functions.
    runBatches(batches);
}

// Names SQLite uses for functions or time types (TRIM, date, time) still serve as a user function,
// a column type, a variable type and CTE names.
TEST_F(EngineSurface, TheDatabasesOwnFunctionsOfEngineNamesAndTypesOfTheSameNamesStillWork)
{
    // Worked: dbo.TRIM('  a ') trims both sides, giving <a>. The last row adds 1 from the CTE date
    // to 2 from [time], giving 3. The trailing ';' after f_uno's body is accepted.
    const BatchAnswer batches[] = {
        {"CREATE FUNCTION dbo.TRIM (@s varchar(20)) RETURNS varchar(20) AS BEGIN RETURN LTRIM(RTRIM(@s)) "
         "END"},
        {"SELECT '<'+dbo.TRIM('  a ')+'>'", "<a>"},
        {"CREATE FUNCTION dbo.f_uno() RETURNS int AS BEGIN RETURN 1 END;"},
        {"SELECT dbo.f_uno()", "1"},
        {"CREATE TABLE HORAS (H time(0) NULL, D date NULL)"},
        {"DECLARE @t time(3) = '10:11:12'; INSERT INTO HORAS (H) VALUES (CAST(@t AS time(0))); "
         "SELECT CONVERT(varchar(8), CONVERT(time(0), H)) FROM HORAS",
         "10:11:12"},
        {"WITH date (n) AS (SELECT 1), [time] (m) AS (SELECT 2) SELECT n+m FROM date, [time]", "3"},
    };
    runBatches(batches);
}

// User functions named TRIM, substr, LEN and ifnull return marker values ('u:' prefix, 'u', 99,
// -1), so any call that reached one of them in place of the built-in shows in the result.
TEST_F(EngineSurface, AFunctionOfTheDatabaseNamedAsTheEnginesTakesNoneOfItsPlace)
{
    // v_fn mixes a two-part call to dbo.TRIM with the one-part built-in TRIM in the same select
    // list.
    const BatchAnswer made[] = {
        {"CREATE FUNCTION dbo.TRIM (@s varchar(20)) RETURNS varchar(20) AS BEGIN RETURN 'u:'+@s END"},
        {"create function [dbo].[substr](@s varchar(20),@a int,@b int) returns varchar(20) as begin return 'u' "
         "end"},
        {"CREATE FUNCTION dbo.LEN (@s varchar(20)) RETURNS int AS BEGIN RETURN 99 END"},
        {"CREATE FUNCTION dbo.ifnull (@a int, @b int) RETURNS int AS BEGIN RETURN -1 END"},
        {"CREATE VIEW v_fn AS SELECT dbo.TRIM(VALOR) AS a, TRIM(' b ')+SUBSTRING('xyz',2,1) AS b FROM CONF"},
    };
    runBatches(made);
    // Worked: dbo.TRIM('a')+dbo.substr('x',1,1) is 'u:a'+'u' = u:au.
    // [dbo].[LEN]('abc')+dbo.ifnull(1,2) is 99+(-1) = 98. v_fn gives 'u:1' and TRIM(' b
    // ')+SUBSTRING('xyz',2,1) = 'by'. A bracketed one-part [LEN] still gives the built-in's 3.
    const BatchAnswer calls[] = {
        // the server's built-ins and the translator's own calls answer as before
        {"SELECT '<'+TRIM('  a ')+'>'+SUBSTRING('abc',2,1)+LTRIM(RTRIM(' c '))", "<a>bc"},
        {"SELECT LEN('abc')+ISNULL(NULL,4)", "7"},
        // the database's own by their names of two parts
        {"SELECT dbo.TRIM('a')+dbo.substr('x',1,1)", "u:au"},
        {"select [dbo].[LEN]('abc')+dbo.ifnull(1,2)", "98"},
        {"SELECT a+'|'+b FROM v_fn", "u:1|by"},
        // a name of one part is the server's built-in's
        {"SELECT [LEN]('abc')", "3"},
    };
    runBatches(calls);
    // Closing and reopening EMPRESA, the database the fixture works in (as the sys.databases check
    // above finds), runs the calls again against definitions read back from the file. Stored
    // functions and views must resolve the same way after a reload.
    close();
    open(QStringLiteral("EMPRESA"));
    runBatches(calls);
}

// A view stored by an earlier build calls a database function by its name alone. It must keep
// running, while new script text calling that way still gets 195.
TEST_F(EngineSurface, AnEarlierBuildsViewCallingAFunctionOfTheDatabaseByItsNameAloneStillRuns)
{
    ok(QStringLiteral("CREATE FUNCTION dbo.f_doble (@n int) RETURNS int AS BEGIN RETURN @n*2 END"));
    // The connection is closed first, so that the file is reopened with the older view text
    // written in.
    close();
    // as an earlier build stored it: the call by the function's name alone
    openEarlierFile(QStringLiteral("EMPRESA"), "CREATE VIEW V_DOBLE AS SELECT f_doble(21) AS d;");
    // f_doble(21) is 42, and calling it again by two parts on that result gives 84.
    EXPECT_EQ(column(QStringLiteral("SELECT d FROM V_DOBLE")), QStringLiteral("42"));
    EXPECT_EQ(column(QStringLiteral("SELECT dbo.f_doble(d) FROM V_DOBLE")), QStringLiteral("84"));
    // a script still calls it by two parts only
    EXPECT_EQ(native(QStringLiteral("SELECT f_doble(1)")), 195);
    // Brackets, or a preceding column in the list, make no difference: the one-part call is still
    // 195.
    EXPECT_EQ(native(QStringLiteral("SELECT 1 AS a, [f_doble](2) AS b")), 195);
}

// A file whose view and trigger call SQLite functions and the layer's tsql_ functions directly, as
// stored definitions and not as script text, must still run.
TEST_F(EngineSurface, AnEarlierBuildsViewsAndTriggersCallingBuiltInsStillRun)
{
    // T's columns use SQLite type names and the view concatenates with ||, as a stored definition
    // may.
    openEarlierFile(QStringLiteral("VIEJA"),
                    "CREATE TABLE T (a TEXT, n INTEGER);"
                    "CREATE TABLE LOG (m TEXT);"
                    "CREATE VIEW V AS SELECT ifnull(a, '') || substr('xyz', 1, 1) AS s, length(a) AS l, "
                    "instr(a, 'b') AS i, strftime('%Y', '2024-05-01') AS y, tsql_add(n, 1) AS m, "
                    "tsql_left(a, 2) || LEN(a) || tsql_convert('varchar(10)', n) AS c FROM T;"
                    "CREATE TRIGGER TR AFTER INSERT ON T FOR EACH ROW BEGIN INSERT INTO LOG (m) VALUES "
                    "(upper(substr(NEW.a, 1, 2)) || ifnull(NEW.n, 0)); END;");
    // This insert also fires TR, which writes the row into LOG.
    ok(QStringLiteral("INSERT INTO T (a, n) VALUES ('abc', 4)"));
    auto r = ok(QStringLiteral("SELECT s, l, i, y, m, c FROM V"));
    // Worked for ('abc', 4): ifnull('abc','')||'x' is abcx; length is 3; instr finds b at 2; the
    // year is 2024; tsql_add(4,1) is 5; c is 'ab', then '3', then '4', as the expected row shows.
    EXPECT_EQ(rowsText(r), QStringLiteral("abcx|3|2|2024|5|ab34"));
    // The trigger wrote upper(substr('abc',1,2)) = 'AB' followed by ifnull(4,0) = 4, giving AB4.
    EXPECT_EQ(column(QStringLiteral("SELECT m FROM LOG")), QStringLiteral("AB4"));
}
