// SET ANSI_NULLS, QUOTED_IDENTIFIER and ANSI_PADDING OFF and SET ROWCOUNT as SQL Server honours them, in
// batches and in the modules made under them, against SQL Server's answers.

#include "Fixture.h"

#include <QRegularExpression>

namespace {

class SessionOptionsOff : public DialectTest {
public:
    using Answer = ServerAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE dbo.Clientes (Id int NOT NULL, Nombre varchar(20) NULL)");
        ok("INSERT INTO dbo.Clientes VALUES (1, 'Ana')\nINSERT INTO dbo.Clientes VALUES (2, NULL)\n"
           "INSERT INTO dbo.Clientes VALUES (3, 'Luis')");
    }

    // Batches of a script, as its GO lines cut it: each must run.
    void script(std::initializer_list<const char*> batches)
    {
        for (const char* b : batches)
            ok(QString::fromUtf8(b));
    }
};

// Under ANSI_NULLS OFF a comparison with NULL or a variable alone by = or <> is IS or IS NOT; a value given
// to a column, alias or variable is not a comparison. Run in order on one session.
const SessionOptionsOff::Answer kAnsiNullsOffAnswers[] = {
    {"SET ANSI_NULLS OFF", QVariant()},
    {"SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = NULL", 1},
    {"SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre<>NULL", 2},
    {"SELECT COUNT(*) FROM [dbo].[Clientes] WHERE NULL=Nombre", 1},
    {"SELECT COUNT(*) FROM dbo.Clientes WHERE Id>0 AND /* sin nombre */ Nombre != NULL", 2},
    {"SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre + '' = NULL", 1},
    {"SELECT CASE WHEN NULL = NULL THEN 'igual' ELSE 'distinto' END", "igual"},
    {"SELECT IIF(NULL = NULL, 'igual', 'distinto')", "igual"},
};

TEST_F(SessionOptionsOff, AnsiNullsOffComparesWithNullAsIs)
{
    runAnswers(kAnsiNullsOffAnswers);
    // a value given to a column is no comparison
    ok("UPDATE dbo.Clientes SET Nombre = NULL WHERE Id = 3");
    const ServerAnswer given[] = {{"SELECT COUNT(*) FROM dbo.Clientes WHERE (Nombre = NULL)", 2}};
    expectAnswers(given);
    // a variable that is NULL, in a condition of procedural code
    const ServerAnswer variables[] = {
        {"DECLARE @n varchar(20) SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = @n", 2},
        {"DECLARE @n varchar(20) IF @n = NULL SELECT 'nulo' ELSE SELECT 'con valor'", "nulo"},
        {"EXEC sp_executesql N'SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = NULL'", 2},
        {"DECLARE @n varchar(20) = 'Ana', @k int = 0 WHILE @n <> NULL BEGIN SET @n = NULL SET @k += 1 END "
         "SELECT @k",
         1},
    };
    expectAnswers(variables);
    // ON again: = NULL is unknown
    ok("SET ANSI_NULLS ON");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = NULL").toInt(), 0);
}

// Under QUOTED_IDENTIFIER OFF a double-quoted text is a string; brackets still name.
const SessionOptionsOff::Answer kQuotedOffAnswers[] = {
    {"SET QUOTED_IDENTIFIER OFF", QVariant()},
    {"SELECT \"Id\" FROM dbo.Clientes WHERE Id = 1", "Id"},
    {"SELECT COUNT(*) FROM dbo.Clientes WHERE \"Nombre\"='Nombre'", 3},
    {"SELECT TOP 1 \"Nombre\" + ' ' + \"O'Brien\" FROM dbo.Clientes ORDER BY Id", "Nombre O'Brien"},
};

TEST_F(SessionOptionsOff, QuotedIdentifierOffReadsDoubleQuotesAsText)
{
    runAnswers(kQuotedOffAnswers);
    ok("INSERT INTO dbo.Clientes (Id, Nombre) SELECT 4, \"Nombre\" FROM dbo.Clientes WHERE Id = 1");
    const ServerAnswer written[] = {{"SELECT [Id] FROM dbo.Clientes WHERE [Nombre] = 'Nombre'", 4}};
    expectAnswers(written);
    // set in the batch itself: the statements after it read so
    ok("SET QUOTED_IDENTIFIER ON");
    EXPECT_EQ(scalar("SET QUOTED_IDENTIFIER OFF\nSELECT \"Id\" FROM dbo.Clientes").toString(), "Id");
}

// A long batch (read a piece at a time otherwise) is read as its SETs and the session's options say.
TEST_F(SessionOptionsOff, ALongBatchIsReadUnderItsOptions)
{
    ok("CREATE TABLE dbo.Notas (Id int, Texto varchar(20))");
    // a generated script's lines: a long comment after each row
    const QString remark = QStringLiteral(" -- ") + QString(300, QLatin1Char('='));
    QString rows;
    for (int i = 1; i <= 50; ++i)
        rows += QStringLiteral("INSERT INTO dbo.Notas (Id, Texto) VALUES (%1, 'nota de prueba %1')").arg(i) +
                remark + QLatin1Char('\n');
    ASSERT_GT(rows.size(), 16 * 1024);
    ok(rows + "SET QUOTED_IDENTIFIER OFF\nINSERT INTO dbo.Notas SELECT 0, \"Nombre\" FROM dbo.Clientes WHERE "
              "Id = 1");
    const ServerAnswer read[] = {
        {"SELECT Texto FROM dbo.Notas WHERE Id = 0", "Nombre"},
        {"SELECT COUNT(*) FROM dbo.Notas WHERE Texto = \"Nombre\"", 1},
    };
    expectAnswers(read);
    ok(rows.replace("'nota", "\"otra").replace(QRegularExpression("(\\d)'\\)"), "\\1\")"));
    const ServerAnswer again[] = {{"SELECT COUNT(*) FROM dbo.Notas WHERE Texto LIKE \"otra%\"", 50}};
    expectAnswers(again);
}

// A generated script: the options before each CREATE, the procedure keeping them after they are set back,
// and after the database is opened again.
TEST_F(SessionOptionsOff, AProcedureKeepsTheOptionsItWasCreatedUnder)
{
    script(
        {"SET ANSI_NULLS OFF\r\n", "SET QUOTED_IDENTIFIER OFF\r\n",
         "CREATE PROCEDURE [dbo].[ClientesSinNombre]\r\n\t@Nombre varchar(20) = NULL\r\nAS\r\n"
         "SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = @Nombre\r\n",
         "CREATE PROCEDURE dbo.PrimerNombre AS\r\nSELECT TOP 1 \"Nombre\" FROM dbo.Clientes ORDER BY Id\r\n",
         "SET ANSI_NULLS ON\r\n", "SET QUOTED_IDENTIFIER ON\r\n",
         "CREATE PROCEDURE dbo.ClientesIguales @Nombre varchar(20) AS\r\n"
         "SELECT COUNT(*) FROM dbo.Clientes WHERE Nombre = @Nombre\r\n"});
    const ServerAnswer calls[] = {
        {"EXEC [dbo].[ClientesSinNombre]", 1},
        {"EXEC dbo.PrimerNombre", "Nombre"},
        {"SET ANSI_NULLS OFF EXEC dbo.ClientesIguales NULL", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.ClientesSinNombre'), 'ExecIsAnsiNullsOn')", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID(N'[dbo].[PrimerNombre]'), 'ExecIsQuotedIdentOn')", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.ClientesIguales'), 'ExecIsAnsiNullsOn')", 1},
    };
    expectAnswers(calls);
    EXPECT_TRUE(scalar("SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Clientes'), 'ExecIsQuotedIdentOn')").isNull());
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar("EXEC dbo.ClientesSinNombre").toInt(), 1);
    EXPECT_EQ(scalar("EXEC dbo.PrimerNombre").toString(), "Nombre");
}

// A trigger keeps ANSI_NULLS as it was made, whatever the session that fires it, also in a file opened again
// (one made under the default beside it).
TEST_F(SessionOptionsOff, ATriggerKeepsTheOptionsItWasCreatedUnder)
{
    script({"CREATE TABLE dbo.Avisos (Quien varchar(20), Id int)",
            "SET ANSI_NULLS OFF\r\n",
            "CREATE TRIGGER [dbo].[trClientesSinNombre] ON [dbo].[Clientes] AFTER INSERT AS\r\n"
            "SET NOCOUNT ON\r\n"
            "INSERT INTO dbo.Avisos (Quien, Id) SELECT 'off', Id FROM inserted WHERE Nombre = NULL\r\n",
            "SET ANSI_NULLS ON\r\n",
            "create trigger trClientesNulos on Clientes for insert as\r\n"
            "insert into Avisos (Quien, Id) select 'on', Id from inserted where Nombre = null\r\n"});
    ok("INSERT INTO Clientes VALUES (4, NULL)");
    close();
    open(QStringLiteral("EMPRESA"));
    ok("INSERT INTO Clientes VALUES (5, NULL), (6, 'Eva')");
    EXPECT_EQ(column("SELECT Quien+CAST(Id AS varchar) FROM Avisos ORDER BY Id"), QStringLiteral("off4,off5"));
}

// ANSI_PADDING OFF is taken, as generated scripts write it before every CREATE TABLE.
TEST_F(SessionOptionsOff, AnsiPaddingOffIsTaken)
{
    EXPECT_EQ(native("SET ANSI_PADDING OFF\nCREATE TABLE dbo.Notas (Texto varchar(10) NULL)"), 0);
    EXPECT_EQ(native("SET ANSI_NULLS, ANSI_PADDING, QUOTED_IDENTIFIER OFF"), 0);
}

class RowCountLimit : public DialectTest {
public:
    using Answer = ServerAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        QString rows;
        for (int i = 1; i <= 20; ++i)
            rows += QStringLiteral("INSERT INTO dbo.Movimientos VALUES (%1, '%2', 0)\n")
                        .arg(i)
                        .arg(i <= 10 ? QStringLiteral("20190315") : QStringLiteral("20210315"));
        ok("CREATE TABLE dbo.Movimientos (Id int PRIMARY KEY, Fecha datetime NOT NULL, Marca int NOT NULL)");
        ok(rows);
        ok("CREATE TABLE dbo.Copia (Id int)");
    }
};

// SET ROWCOUNT n cuts what SELECT, INSERT, UPDATE and DELETE read or change; TOP wins when smaller; 0 ends
// it.
const RowCountLimit::Answer kRowCountLimitAnswers[] = {
    {"SET ROWCOUNT 3\nUPDATE dbo.Movimientos SET Marca = 1\nSET ROWCOUNT 0\n"
     "SELECT COUNT(*) FROM dbo.Movimientos WHERE Marca = 1",
     3},
    {"SET ROWCOUNT 4 INSERT INTO dbo.Copia SELECT Id FROM dbo.Movimientos SET ROWCOUNT 0 "
     "SELECT COUNT(*) FROM dbo.Copia",
     4},
    {"set rowcount 2; delete from dbo.Movimientos where Fecha > '20200101'; select @@ROWCOUNT", 2},
    {"SET ROWCOUNT 0 SELECT COUNT(*) FROM dbo.Movimientos", 18},
};

TEST_F(RowCountLimit, SetRowCountLimitsRowsUntilZero)
{
    expectAnswers(kRowCountLimitAnswers);
    ok("SET ROWCOUNT 5");
    EXPECT_EQ(column("SELECT Id FROM dbo.Movimientos ORDER BY Id"), "1,2,3,4,5");
    EXPECT_EQ(column("SELECT TOP (2) Id FROM dbo.Movimientos ORDER BY Id DESC"), "20,19");
    EXPECT_EQ(column("SELECT TOP 9 Id FROM dbo.Movimientos ORDER BY Id"), "1,2,3,4,5");
    ok("SET ROWCOUNT 0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT Id FROM dbo.Movimientos) x").toInt(), 18);
}

// The vendors' purge in chunks: SET ROWCOUNT @n, then DELETE in a loop until no row is left.
TEST_F(RowCountLimit, AProcedureDeletesInChunks)
{
    ok("CREATE PROCEDURE dbo.PurgarMovimientos\n    @Lote int\nAS\nBEGIN\n    SET NOCOUNT ON\n"
       "    DECLARE @Pasadas int\n    SET @Pasadas = 0\n    SET ROWCOUNT @Lote\n    WHILE 1 = 1\n    BEGIN\n"
       "        DELETE FROM dbo.Movimientos WHERE Fecha < '20200101'\n        IF @@ROWCOUNT = 0 BREAK\n"
       "        SET @Pasadas = @Pasadas + 1\n    END\n    SET ROWCOUNT 0\n    SELECT @Pasadas\nEND");
    ok("CREATE PROCEDURE dbo.UltimosMovimientos AS SET ROWCOUNT 10 SELECT Id FROM dbo.Movimientos "
       "ORDER BY Id DESC");
    const ServerAnswer runs[] = {
        {"EXEC dbo.PurgarMovimientos @Lote = 3", 4},
        {"SELECT COUNT(*) FROM dbo.Movimientos", 10},
        {"DECLARE @l int = 4 SET ROWCOUNT @l SELECT COUNT(*) FROM dbo.Movimientos WHERE Id IN (SELECT Id "
         "FROM "
         "dbo.Movimientos)",
         10},
    };
    runAnswers(runs);
    ok("SET ROWCOUNT 0");
    EXPECT_EQ(column("EXEC dbo.UltimosMovimientos"), "20,19,18,17,16,15,14,13,12,11");
    // what the procedure set ends with it
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT Id FROM dbo.Movimientos) x").toInt(), 10);
    EXPECT_EQ(column("SELECT Id FROM dbo.Movimientos WHERE Id > 17 ORDER BY Id"), "18,19,20");
}

// An option still refused is refused where it is set, not when the module that sets it is made.
TEST_F(SessionOptionsOff, AnOptionStillRefusedIsRefusedWhereItIsSet)
{
    const ServerAnswer steps[] = {
        {"CREATE PROCEDURE dbo.SinAvisos AS\nSET CONCAT_NULL_YIELDS_NULL OFF\nSELECT 1", QVariant(), 0},
        {"EXEC dbo.SinAvisos", QVariant(), 50000},
        {"CREATE PROCEDURE dbo.Limitado @t int AS SET TEXTSIZE @t SELECT 1", QVariant(), 0},
    };
    runAnswers(steps);
    const auto r = tsql_->execute(QStringLiteral("EXEC dbo.SinAvisos"));
    EXPECT_TRUE(r.error.description.startsWith("SET CONCAT_NULL_YIELDS_NULL OFF"))
        << r.error.description.toStdString();
}

} // namespace
