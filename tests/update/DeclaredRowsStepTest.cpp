// What a step's script leaves when a statement breaks a column's declaration or its batch ends on an error:
// every error reported where a failure is (the run's log, the error log, the script's error file) and
// counted once, the file sound, and the rows SQL Server would leave.

#include "ScriptStep.h"

#include <QSqlQuery>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

namespace {

struct FaultScript {
    const char* name;
    std::string script;
    std::vector<int> reported; // the errors of the run, in order
    const char* rows;          // the first column of `query`, rows joined by ','
    const char* query;
};

void PrintTo(const FaultScript& c, std::ostream* os)
{
    *os << c.name;
}

// A data script of one batch long enough to run in pieces: rows of codes, the one at `bad` too long.
std::string longDataScript(int rows, int bad)
{
    std::string s = "CREATE TABLE CODIGOS (Codigo varchar(3), Texto varchar(60))\r\nGO\r\nSET XACT_ABORT ON\r\n";
    for (int i = 0; i < rows; ++i)
        s += "INSERT INTO CODIGOS (Codigo, Texto) VALUES ('" + std::string(i == bad ? "abcdef" : "c") +
             "', 'un texto que alarga el lote hasta partirlo en trozos')\r\n";
    return s + "GO\r\n";
}

const FaultScript kFaultScripts[] = {
    {"a truncation in a trigger's body ends the batch and undoes the row",
     "CREATE TABLE dbo.PEDIDOS (Numero int PRIMARY KEY, Nota varchar(10))\r\nGO\r\n"
     "CREATE TABLE [dbo].[PEDIDOS_COPIA] ([Nota] varchar(3))\r\nGO\r\n"
     "CREATE TRIGGER TR_PEDIDOS ON dbo.PEDIDOS AFTER INSERT AS\r\n"
     "INSERT INTO PEDIDOS_COPIA (Nota) SELECT Nota FROM inserted\r\nGO\r\n"
     "INSERT INTO PEDIDOS VALUES (3, 'abcdef')\r\ninsert into PEDIDOS values(4,'abc')\r\nGO\r\n"
     "INSERT INTO PEDIDOS VALUES (5, 'xy')\r\nGO\r\n",
     {8152},
     "5",
     "SELECT Numero FROM PEDIDOS ORDER BY Numero"},
    {"under XACT_ABORT a truncation ends the batch",
     "CREATE TABLE CODIGOS (Codigo varchar(3))\r\nGO\r\n"
     "SET XACT_ABORT ON\r\nINSERT INTO CODIGOS VALUES ('abcdef')\r\nINSERT INTO CODIGOS VALUES "
     "('x')\r\nGO\r\n"
     "INSERT INTO CODIGOS VALUES ('y')\r\nGO\r\n",
     {8152},
     "y",
     "SELECT Codigo FROM CODIGOS"},
    {"a procedure's truncation under XACT_ABORT ends its caller's batch",
     "CREATE TABLE CODIGOS (Codigo varchar(3))\r\nGO\r\n"
     "CREATE PROCEDURE dbo.Cargar @c varchar(20) AS\r\nSET XACT_ABORT ON\r\n"
     "INSERT INTO CODIGOS (Codigo) VALUES (@c)\r\nGO\r\n"
     "EXEC dbo.Cargar 'abcdef'\r\nINSERT INTO CODIGOS VALUES ('x')\r\nGO\r\n",
     {8152},
     "",
     "SELECT Codigo FROM CODIGOS"},
    {"a truncation that ends only its statement is reported with the rest going on",
     "CREATE TABLE CODIGOS (Codigo varchar(3))\r\nGO\r\n"
     "INSERT INTO CODIGOS VALUES ('abcdef')\r\nINSERT INTO CODIGOS VALUES ('x')\r\nGO\r\n",
     {8152},
     "x",
     "SELECT Codigo FROM CODIGOS"},
    {"a NOT NULL column whose default divides by zero is not added",
     "CREATE TABLE ARTICULOS (Codigo int)\r\nGO\r\nINSERT INTO ARTICULOS VALUES (1),(2)\r\nGO\r\n"
     "ALTER TABLE dbo.ARTICULOS ADD Stock int NOT NULL CONSTRAINT DF_ARTICULOS_Stock DEFAULT (1/0)\r\nGO\r\n",
     {8134},
     "0",
     "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='ARTICULOS' AND COLUMN_NAME='Stock'"},
    {"a NOT NULL column whose default gives NULL is not added",
     "CREATE TABLE ARTICULOS (Codigo int)\r\nGO\r\nINSERT INTO ARTICULOS VALUES (1),(2)\r\nGO\r\n"
     "alter table [ARTICULOS] add [Stock] int not null default (cast(null as int))\r\nGO\r\n"
     "ALTER TABLE ARTICULOS ADD Minimo INT NOT NULL DEFAULT(NULLIF(1,1))\r\nGO\r\n",
     {515, 515},
     "0",
     "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='ARTICULOS' AND "
     "COLUMN_NAME<>'Codigo'"},
    {"a NOT NULL column whose default does not convert is not added",
     "CREATE TABLE ARTICULOS (Codigo int)\r\nGO\r\nINSERT INTO ARTICULOS VALUES (1),(2)\r\nGO\r\n"
     "ALTER TABLE ARTICULOS ADD Stock int NOT NULL DEFAULT ('abc')\r\nGO\r\n"
     "ALTER TABLE ARTICULOS ADD Unidad varchar(2) NOT NULL DEFAULT ('UNIDAD')\r\nGO\r\n"
     "ALTER TABLE ARTICULOS ADD Minimo int NOT NULL DEFAULT ('5')\r\nGO\r\n",
     {245, 8152},
     "5,5",
     "SELECT Minimo FROM ARTICULOS"},
    {"an INSERT from a UNION numbers its rows from one counter",
     "CREATE TABLE A (v int)\r\nGO\r\nINSERT INTO A VALUES (1),(2)\r\nGO\r\n"
     "CREATE TABLE dbo.MOVS (Id int IDENTITY(1,1) PRIMARY KEY, Q varchar(5), V int)\r\nGO\r\n"
     "INSERT INTO MOVS (Q, V) SELECT 'x', v FROM (SELECT v FROM A UNION ALL SELECT v FROM A) s\r\nGO\r\n",
     {},
     "1,2,3,4",
     "SELECT Id FROM MOVS ORDER BY Id"},
    {"a #table and a table variable count from their declared seed",
     "CREATE TABLE IDS (Id int)\r\nGO\r\n"
     "CREATE TABLE #t (id int IDENTITY(0,1), v int)\r\nINSERT INTO #t (v) VALUES (1),(2)\r\n"
     "INSERT INTO IDS SELECT id FROM #t\r\n"
     "DECLARE @t TABLE (id int IDENTITY(100,5), v int)\r\nINSERT INTO @t (v) VALUES (1),(2)\r\n"
     "DECLARE @i int = 100\r\nWHILE @i <= 105\r\nBEGIN\r\n"
     "  INSERT INTO IDS SELECT id FROM @t WHERE id = @i\r\n  SET @i = @i + 5\r\nEND\r\nGO\r\n",
     {},
     "0,1,100,105",
     "SELECT Id FROM IDS ORDER BY Id"},
    {"a failed INSERT takes its identity value once a trigger has fired",
     "CREATE TABLE AVISOS (x int)\r\nGO\r\n"
     "CREATE TRIGGER TR_AVISOS ON AVISOS AFTER INSERT AS\r\n"
     "IF EXISTS(SELECT * FROM inserted WHERE x<0) PRINT 'negativo'\r\nGO\r\n"
     "INSERT INTO AVISOS VALUES (1)\r\nGO\r\n"
     "CREATE TABLE VALES (Id int IDENTITY(1,1), Importe money NOT NULL)\r\nGO\r\n"
     "INSERT INTO VALES (Importe) VALUES (10)\r\nINSERT INTO VALES (Importe) VALUES (NULL)\r\n"
     "INSERT INTO VALES (Importe) VALUES (20)\r\nGO\r\n",
     {515},
     "1,3",
     "SELECT Id FROM VALES ORDER BY Id"},
    {"a long batch run in pieces ends at its truncation under XACT_ABORT",
     longDataScript(400, 300),
     {8152},
     "300", // each INSERT before it committed on its own
     "SELECT COUNT(*) FROM CODIGOS"},
};

class DeclaredRows : public StepScriptRun, public ::testing::WithParamInterface<FaultScript> {
protected:
    QString integrity()
    {
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString()
                                                                            : QStringLiteral("(not run)");
    }
};

TEST_P(DeclaredRows, EachErrorIsReportedAndCountedAndTheRowsAreAsTheServerLeavesThem)
{
    const FaultScript& c = GetParam();
    const Outcome out = runScript(QByteArray::fromStdString(c.script));
    EXPECT_EQ(out.failed, int(c.reported.size())) << out.scriptErrors.toStdString();
    if (!c.reported.empty()) {
        EXPECT_EQ(out.status, update::kExitRunWithFailures);
    }
    for (const int number : c.reported) {
        const QString code = QStringLiteral("(%1)").arg(number);
        const auto times = std::count(c.reported.begin(), c.reported.end(), number);
        EXPECT_EQ(out.log.filter(code).size(), times) << out.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(out.errorLog.contains(code)) << out.errorLog.toStdString();
        EXPECT_TRUE(out.scriptErrors.contains(QStringLiteral("  Error %1 ").arg(number)))
            << out.scriptErrors.toStdString();
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(query(QString::fromUtf8(c.query)).join(QLatin1Char(',')), QString::fromUtf8(c.rows));
}

INSTANTIATE_TEST_SUITE_P(Scripts, DeclaredRows, ::testing::ValuesIn(kFaultScripts),
                         [](const ::testing::TestParamInfo<FaultScript>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (*p == ' ') {
                                     upper = true;
                                     continue;
                                 }
                                 if (!std::isalnum(static_cast<unsigned char>(*p)))
                                     continue;
                                 name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
                                 upper = false;
                             }
                             return name;
                         });

} // namespace
