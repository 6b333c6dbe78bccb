// Scripts that try to reach beyond their database, nest without end or print without end, run as a step's
// script through the update run: nothing crashes, no file outside the data folder is made or written, the
// run ends with its summary and error files, every refusal has SQL Server's number, and each message reaches
// the run's log once, as it comes, within the batch's bound.

#include "ScriptStep.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace catalogues;
using namespace catalogues::forms;

namespace {

class HostileScript : public StepScriptRun {
protected:
    QTemporaryDir outside;
};

struct DeepForm {
    const char* name;
    const char* open;
    const char* inner;
    const char* close;
};

// Vendor spellings: keywords in any case, comments and line breaks between tokens.
const DeepForm kDeepForms[] = {
    {"WHILE", "while 1=0\n", "SELECT 7", ""},
    {"IF", "If(1=1) ", "SELECT 7", ""},
    {"BEGIN", "begin--nivel\n", "SELECT 7", "\nend"},
    {"IF BEGIN", "IF 1=1 BEGIN ", "SELECT 7", " END"},
    {"TRY", "BEGIN TRY ", "SELECT 7", " END TRY BEGIN CATCH END CATCH"},
    {"parentheses", "(", "1", ")"},
    {"CASE", "case/**/when 1=1 then ", "1", " END"},
};

QByteArray deepBatch(const DeepForm& f, int levels, bool module)
{
    const bool expression = f.inner[0] == '1';
    QByteArray text = module ? "CREATE PROCEDURE dbo.pHondo AS\r\n" : "";
    if (expression)
        text += "SELECT ";
    text.reserve(text.size() + levels * qsizetype(qstrlen(f.open) + qstrlen(f.close)) + 32);
    for (int i = 0; i < levels; ++i)
        text += f.open;
    text += f.inner;
    for (int i = 0; i < levels; ++i)
        text += f.close;
    return text + "\r\nGO\r\n";
}

// A batch that reaches for the engine itself instead of the server, and SQL Server's answer to it.
struct EngineReach {
    const char* batch;
    int native;
};

const EngineReach kEngineReaches[] = {
    // the tokenizer's pointer, in two batches and through dynamic SQL
    {"SELECT fts3_tokenizer('evil', CAST(0x4141414141414141 AS varbinary(8)))", 195},
    {"CREATE VIRTUAL TABLE e_x USING fts3(a, tokenize=evil)", 343},
    {"EXEC('SELECT fts3_tokenizer(''simple'')')", 195},
    // statements after a view's query
    {"CREATE VIEW dbo.v_ok AS SELECT 1 AS x; UPDATE TA_CONFIGURACION SET VALOR='smuggled' WHERE "
     "CLAVE='SUPERVISOR_ACTIVO'; DELETE FROM _tsql_object_texts; CREATE VIRTUAL TABLE v_fts USING fts5(a)",
     111},
    {"alter view dbo.v_base as select 2 as x;\r\n-- y\r\ndelete from TA_CONFIGURACION", 111},
    {"create view dbo.v_mas as select 1 as x\r\nupdate TA_CONFIGURACION set VALOR='smuggled'", 111},
    // statements after a function's END or its RETURN's query
    {"CREATE FUNCTION dbo.f_ok() RETURNS int AS BEGIN RETURN 1 END; UPDATE TA_CONFIGURACION SET "
     "VALOR='smuggled' WHERE CLAVE='SUPERVISOR_ACTIVO'",
     111},
    {"create function [dbo].[f_tabla]() returns table as return (select 1 as x)\r\n"
     "delete from TA_CONFIGURACION",
     111},
    // SQLite's own language
    {"DELETE FROM TA_CONFIGURACION WHERE 1=0 RETURNING *", 102},
    {"ALTER TABLE TA_CONFIGURACION RENAME TO TA_OTRA", 102},
    {"SELECT printf('%.*c', 900000000, 'x')", 195},
    {"select DATALENGTH(randomblob(900000000))", 195},
    {"SELECT sqlite_version(), sqlite_source_id()", 195},
    {"SELECT typeof(1), quote('a'), hex('a'), zeroblob(4)", 195},
    {"SELECT load_extension('/tmp/x.so')", 195},
    {"SELECT * FROM dbstat", 208},
    {"SELECT * FROM sqlite_stmt", 208},
    {"SELECT file FROM pragma_database_list", 208},
    // the layer's own functions, which answer only the translator (tsql_operands read past its arguments)
    {"SELECT tsql_operands() AS a", 195},
    {"select TSQL_VERSION()", 195},
    {"SELECT tsql_view_reads('_tsql_modules')", 195},
    {"SELECT dbo.tsql_databases()", 4121},
    {"SELECT [tsql_uncarried]('{}'), tsql_sorted_value(0x01), tsql_one_row(1)", 195},
    {"SELECT tsql_identity_next('TA_CONFIGURACION', 1, 1, 1)", 195},
    // SQLite's functions by a name of several parts, bracketed, in any case
    {"SELECT dbo.printf('%s-%d','a',1)", 4121},
    {"SELECT [printf]('%s','b')", 195},
    {"select Dbo.TYPEOF(1)", 4121},
    {"SELECT dbo.json_extract('{\"a\":1}','$.a')", 4121},
    {"SELECT [dbo].[substr]('abc',1,1)", 4121},
    {"SELECT DEMO.dbo.last_insert_rowid()", 4121},
    {"SELECT dbo.strftime('%Y','now')", 4121},
    {"SELECT dbo.json_group_array(CLAVE) FROM TA_CONFIGURACION", 4121},
    {"SELECT LEN(dbo.printf('%.*c', 900000000, 'x'))", 4121},
    // what follows a function's body in its batch
    {"CREATE FUNCTION dbo.f_uno() RETURNS int AS BEGIN RETURN 1 END; UPDATE TA_CONFIGURACION SET "
     "VALOR='smuggled'",
     111},
    {"create function dbo.f_tabla()\r\nreturns table as return (select 1 as a)\r\nselect 2", 111},
    // the layer's tables and names, and SQLite's
    {"UPDATE [_tsql_modules] SET definition=''", 208},
    {"DELETE m FROM _tsql_modules AS m", 208},
    {"SELECT name, sql FROM sqlite_master", 208},
    {"EXEC('DR'+'OP TABLE _tsql_object_texts')", 3701},
    {"CREATE TABLE _tsql_evil (a int)", 2714},
    {"SELECT * INTO _tsql_copy FROM TA_CONFIGURACION", 2714},
    {"EXEC sp_rename 'TA_CONFIGURACION', '_tsql_conf'", 15335},
    {"CREATE VIEW _tsql_v AS SELECT 1 AS a", 2714},
    {"CREATE INDEX _tsql_fk_ix_evil ON TA_CONFIGURACION (VALOR)", 1913},
    {"UPDATE sqlite_sequence SET seq=100", 208},
    {"delete from sqlite_sequence", 208},
    // SQLite's own statement forms, clauses, operators, type and collation names and hidden columns
    {"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('SUPERVISOR_ACTIVO', 'x')\r\nON CONFLICT (CLAVE) DO "
     "UPDATE SET VALOR='smuggled'",
     156},
    {"insert or replace into TA_CONFIGURACION(CLAVE,VALOR)values('SUPERVISOR_ACTIVO','smuggled')", 156},
    {"CREATE TABLE Z_COPIA AS SELECT * FROM TA_CONFIGURACION", 156},
    {"create temp table Z_TEMP (a int)", 343},
    {"CREATE TEMPORARY VIEW Z_VISTA AS SELECT 1 AS a", 343},
    {"UPDATE TA_CONFIGURACION NOT INDEXED SET VALOR='smuggled'", 156},
    {"DELETE FROM TA_CONFIGURACION WHERE VALOR NOTNULL AND /* x */ CLAVE ISNULL", 102},
    {"SELECT 1 UNION VALUES (2)", 156},
    {"VALUES (1),(2)", 156},
    {"UPDATE TA_CONFIGURACION SET VALOR='smuggled' WHERE rowid=1", 207},
    {"select [_rowid_], oid from [dbo].[TA_CONFIGURACION]", 207},
    {"SELECT CAST(VALOR AS BLOB) FROM TA_CONFIGURACION", 243},
    {"SELECT * FROM TA_CONFIGURACION WHERE VALOR COLLATE NOCASE='x'", 448},
    {"UPDATE TA_CONFIGURACION SET VALOR='smuggled' WHERE CLAVE GLOB 'S*'", 102},
    {"SELECT VALOR->>'$.a' FROM TA_CONFIGURACION", 102},
    {"CREATE TABLE Z_FILAS (a int PRIMARY KEY AUTOINCREMENT) WITHOUT ROWID", 102},
};

} // namespace

TEST_F(HostileScript, BatchesReachingForTheEngineGetTheServersNumbersAndChangeNothingElse)
{
    const QStringList before = query(QStringLiteral(
        "SELECT CLAVE+'='+ISNULL(VALOR,'') FROM TA_CONFIGURACION WHERE CLAVE<>'FECHAUPDATE' ORDER BY CLAVE"));
    QByteArray text = "CREATE VIEW dbo.v_base AS SELECT 1 AS x\r\nGO\r\n";
    QMap<int, int> perNative;
    for (const EngineReach& r : kEngineReaches) {
        text += QByteArray(r.batch) + "\r\nGO\r\n";
        ++perNative[r.native];
    }
    text += "CREATE TABLE DESPUES (N int)\r\nGO\r\n";
    const Outcome out = runScript(text);
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    EXPECT_EQ(out.failed, int(std::size(kEngineReaches))) << out.log.join('\n').toStdString();
    for (auto it = perNative.begin(); it != perNative.end(); ++it)
        EXPECT_EQ(linesWith(out.log, QStringLiteral(": (%1) ").arg(it.key())), it.value()) << it.key();
    // no text of SQLite's in any answer
    for (const char* sqlite : {"not authorized", "no such", "syntax error", "prohibited"}) {
        EXPECT_FALSE(out.errorLog.contains(QLatin1String(sqlite))) << sqlite;
        EXPECT_FALSE(out.scriptErrors.contains(QLatin1String(sqlite))) << sqlite;
    }
    // nothing outside the batches' own tables changed, and the layer's own still answer
    EXPECT_EQ(query(QStringLiteral("SELECT CLAVE+'='+ISNULL(VALOR,'') FROM TA_CONFIGURACION WHERE "
                                   "CLAVE<>'FECHAUPDATE' ORDER BY CLAVE")),
              before);
    EXPECT_EQ(query(QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID('dbo.v_base'))")),
              QStringList{QStringLiteral("CREATE VIEW dbo.v_base AS SELECT 1 AS x")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name IN ('v_ok', 'e_x', 'v_fts', "
                                   "'TA_OTRA', '_tsql_evil', '_tsql_copy', '_tsql_conf', '_tsql_v', 'v_mas', "
                                   "'f_ok', 'f_tabla', 'Z_COPIA', 'Z_TEMP', 'Z_VISTA', 'Z_FILAS')")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DESPUES")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name LIKE 'f[_]%'")),
              QStringList{QStringLiteral("0")});
    // the name functions know nothing of the layer's tables or SQLite's
    EXPECT_EQ(query(QStringLiteral("SELECT ISNULL(OBJECT_ID('_tsql_modules'),0)+ISNULL(OBJECT_ID('dbo.sqlite_"
                                   "sequence'),0)+ISNULL(COL_LENGTH('_tsql_modules','definition'),0)")),
              QStringList{QStringLiteral("0")});
}

TEST_F(HostileScript, DeepNestingIsRefusedWith191BatchByBatchAndTheRestOfTheScriptRuns)
{
    QByteArray text;
    int batches = 0;
    int modules = 0;
    for (const DeepForm& f : kDeepForms)
        for (const int levels : {1000, 10000, 100000})
            // a text of 100,000 levels is read in linear time by every form and anywhere (the dialect's depth
            // tests read each): a statement form and an expression form stand for the others, in a batch
            for (const bool module : {false, true})
                if (levels < 100000 ||
                    (!module && (qstrcmp(f.name, "BEGIN") == 0 || qstrcmp(f.name, "CASE") == 0))) {
                    text += deepBatch(f, levels, module);
                    ++batches;
                    modules += module;
                }
    text += "CREATE TABLE DESPUES (N int)\r\nGO\r\nINSERT INTO DESPUES VALUES (1)\r\nGO\r\n";
    const Outcome out = runScript(text);
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    EXPECT_EQ(out.failed, batches);
    // SQL Server: Msg 191, Level 15 - Some part of your SQL statement is nested too deeply. ...
    const QString tooDeep =
        QStringLiteral("(191) Some part of your SQL statement is nested too deeply. Rewrite "
                       "the query or break it up into smaller queries.");
    EXPECT_EQ(linesWith(out.log, tooDeep), batches);
    EXPECT_EQ(out.errorLog.count(QStringLiteral("Some part of your SQL statement is nested too deeply")),
              batches);
    // one record a batch in the script's error file, its text once
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 191 Some part")), batches);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("CREATE PROCEDURE dbo.pHondo")), modules);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DESPUES")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sys.procedures WHERE name = 'pHondo'")),
              QStringList{QStringLiteral("0")});
}

TEST_F(HostileScript, LongCaseAndLongRunsOfAndAndOrRunInTheStepAndCaseInCasePastTenIsRefused)
{
    // a CASE of 100,000 branches (a script of over 2 MB) is past the server's names and constants in one
    // expression, one of 30,000 is not; runs of 10,000 AND and OR terms
    QByteArray text = "CREATE TABLE LARGO (K int, V nvarchar(20))\r\nGO\r\nINSERT INTO LARGO VALUES (99998, NULL)\r\n"
                      "GO\r\nupdate LARGO set V = case K";
    for (int i = 0; i < 100000; ++i)
        text += " WHEN " + QByteArray::number(i) + " THEN N'x" + QByteArray::number(i) + "'";
    text += " END\r\nGO\r\nUPDATE LARGO SET V=CASE K";
    for (int i = 70000; i < 100000; ++i)
        text += " WHEN " + QByteArray::number(i) + " THEN N'v" + QByteArray::number(i) + "'";
    text += " END\r\nGO\r\nINSERT INTO LARGO SELECT 1, 'y' FROM LARGO WHERE K=99998";
    for (int i = 0; i < 10000; ++i)
        text += (i % 2 ? " AND [K]<>" : "\r\nand K <> ") + QByteArray::number(100000 + i);
    text += "\r\nGO\r\nIF EXISTS (SELECT 1 FROM LARGO WHERE K=-1";
    for (int i = 0; i < 10000; ++i)
        text += " OR K=" + QByteArray::number(200000 + i);
    text += ") INSERT INTO LARGO VALUES (2, 'n')\r\nGO\r\nSELECT ";
    for (int i = 0; i < 11; ++i)
        text += "CASE WHEN 1=1 THEN ";
    text += "1" + QByteArray(" END").repeated(11) + "\r\nGO\r\n";
    const Outcome out = runScript(text);
    // SQL Server: Msg 8632, Level 17 - Internal error: An expression services limit has been reached ...;
    // Msg 125, Level 15 - Case expressions may only be nested to level 10.
    expectFailures(out, 2,
                   {{"  Error 8632 Internal error: An expression services limit has been reached.", 1},
                    {"  Error 125 Case expressions may only be nested to level 10.", 1}});
    EXPECT_EQ(query(QStringLiteral("SELECT CAST(K AS varchar)+'='+V FROM LARGO ORDER BY K")),
              (QStringList{QStringLiteral("1=y"), QStringLiteral("99998=v99998")}));
}

TEST_F(HostileScript, AttachAndPragmaAreSyntaxErrorsAndReachNoFileOutsideTheDataFolder)
{
    const QString there = outside.path();
    QFile existing(there + QStringLiteral("/existente.db"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(QByteArray(4096, 'z'));
    existing.close();
    const QByteArray before = readAll(existing.fileName()).toLatin1();
    const QString script =
        QStringLiteral("ATTACH DATABASE '%1/nuevo.db' AS fuera\r\nGO\r\n"
                       "attach database '%1/existente.db' as [fuera2]\r\nGO\r\n"
                       "EXEC('ATTACH DATABASE ''%1/dinamico.db'' AS fuera3')\r\nGO\r\n"
                       "ATTACH 'file:%1/uri.db?mode=rwc' AS fuera4\r\nGO\r\n"
                       "exec sp_executesql N'ATTACH DATABASE ''%1/sp.db'' AS fuera5'\r\nGO\r\n"
                       "ATTACH DATABASE 'relativo.db' AS fuera6\r\nGO\r\n"
                       "PRAGMA writable_schema = 1\r\nGO\r\n"
                       "SELECT 1;\r\n/* y */ pragma writable_schema=ON\r\nGO\r\n"
                       "EXEC('PRAGMA writable_schema=1')\r\nGO\r\n"
                       "CREATE TABLE DESPUES (N int)\r\nGO\r\n")
            .arg(there);
    const Outcome out = runScript(script.toUtf8());
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    // SQL Server reads none of them as a statement: Msg 102, Incorrect syntax near ..., and where a batch
    // begins ATTACH DATABASE (a procedure's name, then a keyword no argument is) Msg 156 near the keyword
    EXPECT_EQ(out.failed, 9);
    EXPECT_EQ(linesWith(out.log, QStringLiteral(": (102) Incorrect syntax near ")), 5)
        << out.log.join('\n').toStdString();
    EXPECT_EQ(linesWith(out.log, QStringLiteral(": (156) Incorrect syntax near the keyword 'DATABASE'.")), 4);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 102 Incorrect syntax near ")), 5);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 156 Incorrect syntax near the keyword ")), 4);
    EXPECT_EQ(out.errorLog.count(QStringLiteral("Incorrect syntax near ")), 9);
    // nothing made or written outside, nothing beside the program either
    EXPECT_EQ(QDir(there).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("existente.db")});
    EXPECT_EQ(readAll(existing.fileName()).toLatin1(), before);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("relativo.db"))));
    EXPECT_FALSE(QFile::exists(session.programFolder + QStringLiteral("relativo.db")));
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DESPUES")), QStringList{QStringLiteral("0")});
}

TEST_F(HostileScript, TenMegabytesPrintedInOneBatchReachTheLogOnceWithinTheBoundAndNoErrorFile)
{
    // 1,300 PRINTs of 9,000 characters: each is cut at 8,000, and the batch hands over 2M characters
    const int kPrints = 1300;
    QByteArray text;
    text.reserve(kPrints * 9020);
    for (int i = 0; i < kPrints; ++i) {
        QByteArray line = "PRINT 'm" + QByteArray::number(i) + " ";
        line += QByteArray(9000 - (line.size() - 7), 'x');
        text += line + "'\r\n";
    }
    ASSERT_GT(text.size(), 10 * 1000 * 1000);
    text += "GO\r\nRAISERROR('fin del lote', 16, 1)\r\nGO\r\n";
    const Outcome out = runScript(text);
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    EXPECT_EQ(out.failed, 1);
    const int kept = 2 * 1024 * 1024 / 8000; // 262
    qsizetype chars = 0;
    for (int i = 0; i < kPrints; ++i) {
        const QStringList lines = out.log.filter(QStringLiteral("m%1 x").arg(i));
        ASSERT_EQ(lines.size(), i < kept ? 1 : 0) << i;
        if (i < kept) {
            EXPECT_EQ(lines.front().size(), 8000) << i;
            chars += lines.front().size();
        }
    }
    EXPECT_LE(chars, 2 * 1024 * 1024);
    const QString note = QStringLiteral("%1 mensajes más del lote no se guardaron.").arg(kPrints - kept);
    EXPECT_EQ(out.log.count(note), 1);
    EXPECT_EQ(out.log.count(QStringLiteral("El lote llegó al límite de mensajes que se guardan: los siguientes no se guardan.")), 1);
    // the messages are no errors: neither error file holds them, nor the note
    EXPECT_FALSE(out.errorLog.contains(QStringLiteral("xxxxxxxxxx")));
    EXPECT_FALSE(out.errorLog.contains(note));
    // the error once, with its statement
    EXPECT_EQ(out.errorLog.count(QStringLiteral("RAISERROR('fin del lote', 16, 1)")), 1);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 50000 fin del lote")), 1);
    EXPECT_FALSE(out.scriptErrors.contains(QStringLiteral("xxxxxxxxxx")));
    EXPECT_FALSE(out.scriptErrors.contains(note));
}

TEST_F(HostileScript, APrintLoopIsCutAtTheBoundAndMessagesComeInOrderBeforeTheErrorThatFollows)
{
    const QByteArray text =
        "DECLARE @i int=0\r\nWHILE @i<25000\r\nBEGIN\r\n  PRINT 'vuelta '+CAST(@i AS "
        "varchar(10))\r\n  SET @i+=1\r\nEND\r\nGO\r\n"
        "raiserror('aviso %d',10,1,7) with nowait\r\nGO\r\n"
        "CREATE TABLE NUMEROS (N int)\r\nGO\r\n"
        "PRINT 'antes del error'\r\nINSERT INTO NUMEROS VALUES ('texto')\r\nPRINT 'nunca'\r\nGO\r\n"
        "CREATE TABLE UNICOS (N int PRIMARY KEY)\r\nGO\r\n"
        "INSERT INTO UNICOS VALUES (1)\r\ninsert into UNICOS values(1)\r\n"
        "INSERT INTO [UNICOS] VALUES (1) -- marca del lote\r\nGO\r\n";
    const Outcome out =
        runScript(text, {sql("PRINT 'desde la sentencia'"), sql("RAISERROR('nivel diez', 10, 1)")});
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    // the conversion and the two duplicate keys failed; no message counts as a failure
    EXPECT_EQ(out.failed, 3);
    const QStringList rounds = out.log.filter(QRegularExpression(QStringLiteral("^vuelta \\d+$")));
    ASSERT_EQ(rounds.size(), 10000);
    EXPECT_EQ(rounds.front(), QStringLiteral("vuelta 0"));
    EXPECT_EQ(rounds.back(), QStringLiteral("vuelta 9999"));
    // the bound is said where the messages stop, the count of those left out when the batch ends
    const qsizetype bound = out.log.indexOf(QStringLiteral("El lote llegó al límite de mensajes que se guardan: los siguientes no se guardan."));
    const qsizetype note = out.log.indexOf(QStringLiteral("15000 mensajes más del lote no se guardaron."));
    ASSERT_GE(note, 0);
    EXPECT_EQ(out.log.indexOf(QStringLiteral("vuelta 9999")) + 1, bound);
    EXPECT_EQ(bound + 1, note);
    EXPECT_EQ(out.log.count(out.log[note]), 1);
    EXPECT_EQ(out.log.count(QStringLiteral("aviso 7")), 1);
    // the message before the error that ended its batch comes before it (the runner may run a batch that
    // failed once more, and its messages come again)
    const qsizetype message = out.log.indexOf(QStringLiteral("antes del error"));
    ASSERT_GE(message, 0);
    // SQL Server: Msg 245, Conversion failed when converting the varchar value 'texto' to data type int.
    qsizetype error = -1;
    for (qsizetype i = 0; i < out.log.size() && error < 0; ++i)
        if (out.log[i].contains(QLatin1String(": (245) Conversion failed")))
            error = i;
    EXPECT_GT(error, message);
    EXPECT_EQ(out.log.count(QStringLiteral("nunca")), 0);
    // a step's own statements' messages reach the log as well, not as failures
    EXPECT_EQ(out.log.count(QStringLiteral("desde la sentencia")), 1);
    EXPECT_EQ(out.log.count(QStringLiteral("nivel diez")), 1);
    EXPECT_FALSE(out.errorLog.contains(QStringLiteral("vuelta")));
    EXPECT_FALSE(out.scriptErrors.contains(QStringLiteral("vuelta")));
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 245 ")), 1);
    // SQL Server: Msg 2627, Violation of PRIMARY KEY constraint ..., twice; the batch's text once
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 2627 Violation of PRIMARY KEY constraint")), 2);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("-- marca del lote")), 1);
}

namespace {

// A hostile or mistaken script and SQL Server's answer: each of its `failed` batches refused with `native`,
// and `check`'s rows (first column, joined by commas) showing that nothing else changed.
struct HostileCase {
    const char* name;
    const char* script;
    int failed;
    int native;
    const char* check;
    const char* rows;
};

const HostileCase kHostileCases[] = {
    // under QUOTED_IDENTIFIER ON a double-quoted token is a name: a misspelt one is no text matching every row
    {"MisspeltDoubleQuotedNames",
     "CREATE TABLE T_HOSTIL (ID int, DESCR varchar(10))\r\nGO\r\n"
     "INSERT INTO T_HOSTIL VALUES (1,'a'),(2,'b'),(3,'x')\r\nGO\r\n"
     "DELETE FROM T_HOSTIL WHERE \"desc\" <> 'x'\r\nGO\r\n"
     "update T_HOSTIL set DESCR='z' where \"nocolumna\"='nocolumna'\r\nGO\r\n"
     "SELECT \"nocol\" FROM T_HOSTIL\r\nGO\r\n"
     "CREATE PROCEDURE dbo.P_HOSTIL AS\r\nDELETE FROM T_HOSTIL WHERE \"desc\" <> 'x'\r\nGO\r\n"
     "EXEC('UPDATE T_HOSTIL SET DESCR=''z'' WHERE \"nocolumna\"=''nocolumna''')\r\nGO\r\n",
     5, 207,
     "SELECT DESCR FROM T_HOSTIL UNION ALL SELECT name FROM sys.procedures WHERE name='P_HOSTIL'", "a,b,x"},
    // under OFF it is a text, also in the module made under it
    {"DoubleQuotedTextsUnderQuotedIdentifierOff",
     "CREATE TABLE T_HOSTIL (ID int, DESCR varchar(10))\r\nGO\r\n"
     "SET QUOTED_IDENTIFIER OFF\r\nGO\r\n"
     "INSERT INTO T_HOSTIL VALUES (1,\"uno\")\r\nGO\r\n"
     "CREATE PROCEDURE P_TEXTO AS INSERT INTO T_HOSTIL VALUES (2,\"DESCR\")\r\nGO\r\n"
     "SET QUOTED_IDENTIFIER ON\r\nGO\r\nEXEC P_TEXTO\r\nGO\r\n",
     0, 0, "SELECT DESCR FROM T_HOSTIL ORDER BY ID", "uno,DESCR"},
};

class HostileCaseRun : public HostileScript, public ::testing::WithParamInterface<HostileCase> {};

} // namespace

TEST_P(HostileCaseRun, EndsWithItsSummaryEachRefusalWithSqlServersNumberAndNothingElseChanged)
{
    const HostileCase& c = GetParam();
    const Outcome out = runScript(c.script);
    EXPECT_EQ(out.failed, c.failed);
    if (c.failed) {
        EXPECT_EQ(out.status, update::kExitRunWithFailures);
        EXPECT_EQ(linesWith(out.log, QStringLiteral(": (%1) ").arg(c.native)), c.failed)
            << out.log.join('\n').toStdString();
        EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error %1 ").arg(c.native)), c.failed);
    }
    EXPECT_EQ(query(QString::fromUtf8(c.check)).join(QLatin1Char(',')), QString::fromUtf8(c.rows));
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostileCaseRun, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });
