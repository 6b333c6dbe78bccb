#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/ScriptRunner.h"

using sqltools::ScriptRunner;

namespace {

// A SQL Server without the table DESPUES until a batch makes it: a batch that reads it before fails with
// 208 at it, and the runner's guard sees no transaction open before a batch and its own one after.
class LaterTableServer : public RecordingServer {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        answerGuardQuery(sql, result);
        made = made || sql.startsWith(QLatin1String("CREATE TABLE DESPUES"));
        const ado::Status st = RecordingServer::execute(cnn, sql, recordsAffected, nullptr);
        // the first statement that reads the table ends the batch; what came before it stays done
        const qsizetype at = sql.indexOf(QLatin1String("DESPUES"));
        if (made || at < 0 || sql.startsWith(QLatin1String("CREATE TABLE DESPUES")))
            return st;
        ado::Error e;
        e.Number = ado::errnum::CommandText;
        e.NativeError = 208;
        e.Description = QStringLiteral("El nombre de objeto 'dbo.DESPUES' no es válido.");
        cnn.Errors().replace({e});
        return ado::Status(e);
    }

    // How often the batch was sent, and whether each time in a transaction of the runner's.
    QStringList runsOf(const QString& batch) const
    {
        QStringList out;
        for (qsizetype k = 0; k < statements.size(); ++k)
            if (statements[k] == batch)
                out << (k > 0 && statements[k - 1].contains(QLatin1String("BEGIN TRANSACTION")) ? "guarded"
                                                                                                : "bare");
        return out;
    }

    bool made = false;
};

class RunnerRetryOnServer : public SqlTest {};

} // namespace

// Whether a batch runs in a transaction of the runner's is read from its statements: names, aliases,
// comments and strings that hold a server word leave it guarded and run again; a batch with a statement no
// transaction holds runs bare, and again only when it ended before it changed anything.
TEST_F(RunnerRetryOnServer, BatchesAreGuardedAndRunAgainByTheirStatements)
{
    struct Case {
        const char* batch;
        QStringList runs;
    };
    const Case cases[] = {
        {"INSERT INTO [DESPUES](ID,LOGIN)VALUES(1,'sa')\r\n", {"guarded", "guarded"}},
        {"insert into DESPUES (ID,FECHA_BACKUP) values (2,'20250101')\r\n", {"guarded", "guarded"}},
        {"INSERT INTO DESPUES(ID) SELECT EXP_X.n FROM (SELECT 3 AS n) EXP_X\r\n", {"guarded", "guarded"}},
        {"INSERT INTO DESPUES (ID)\r\nSELECT database_id FROM sys.databases\r\n", {"guarded", "guarded"}},
        {"/* copia de la database */ INSERT INTO DESPUES (ID) VALUES (5) -- restore\r\n",
         {"guarded", "guarded"}},
        {"INSERT INTO DESPUES (ID,LOGIN) VALUES (6,'EXEC xp_cmdshell ''dir''')\r\n", {"guarded", "guarded"}},
        // a statement of the server's: bare; the 208 came at its first statement, so it runs again
        {"SET NOCOUNT ON\r\nINSERT INTO DESPUES (ID) VALUES (7)\r\nEXEC master..xp_cmdshell 'dir'\r\n",
         {"bare", "bare"}},
        {"INSERT INTO DESPUES (ID) VALUES (8)\r\nexec sp_configure 'show advanced "
         "options',1\r\nRECONFIGURE\r\n",
         {"bare", "bare"}},
        // the database was made before the 208: never run twice
        {"CREATE DATABASE OTRA\r\nINSERT INTO DESPUES (ID) VALUES (9)\r\n", {"bare"}},
        {"BACKUP DATABASE X TO DISK='c:\\x.bak'\r\nINSERT INTO DESPUES (ID) VALUES (10)\r\n", {"bare"}},
    };
    QByteArray text;
    for (const Case& c : cases)
        text += QByteArray(c.batch) + "GO\r\n";
    text += "CREATE TABLE DESPUES (ID int)\r\nGO\r\n";
    session.gParametroAdicional = "Automatica";
    db().gCnn.Close();
    LaterTableServer server;
    db().setLink(&server);
    ScriptRunner runner(session, db());
    bool permiteDrop = false;
    runner.Ejecutar(script(QStringLiteral("despues.sql"), text), nullptr, {}, permiteDrop, false);
    db().setLink(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(server.runsOf(QString::fromLatin1(c.batch)), c.runs) << c.batch;
    // only the two batches that made something before the missing table failed
    EXPECT_EQ(runner.failures().size(), 2u);
}
