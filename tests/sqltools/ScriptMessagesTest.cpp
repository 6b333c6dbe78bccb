#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/ScriptRunner.h"

namespace {

// A SQL Server that sends a PRINT's message beside the error of a batch that fails (SQLSTATE 01000 first,
// as its diagnostics come in the order the batch wrote them).
class PrintingServer : public RecordingServer {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64*, ado::Recordset*) override
    {
        statements << sql;
        if (!sql.contains(QLatin1String("NOWHERE")))
            return {};
        ado::Error print;
        print.NativeError = 0;
        print.SQLState = QStringLiteral("01000");
        print.Description = QStringLiteral("antes");
        ado::Error e;
        e.Number = ado::errnum::CommandText;
        e.NativeError = 208;
        e.SQLState = QStringLiteral("42S02");
        e.Description = QStringLiteral("Invalid object name 'NOWHERE'.");
        cnn.Errors().replace({print, e});
        return ado::Status(e);
    }
};

class ScriptMessagesTest : public SqlTest {
protected:
    void runScript(const QByteArray& bytes)
    {
        session.gParametroAdicional = QStringLiteral("Automatica");
        bool permiteDrop = false;
        runner.Ejecutar(script(QStringLiteral("mensajes.sql"), bytes), nullptr, {}, permiteDrop, false);
    }

    sqltools::ScriptRunner runner{session, db()};
};

} // namespace

// A failed batch's informational messages (PRINT) are no failures: only its errors are listed.
TEST_F(ScriptMessagesTest, OnlyTheErrorsOfAFailedBatchCountOnTheEmbeddedEngine)
{
    runScript("PRINT 'antes'\r\nINSERT INTO NOWHERE (a) VALUES (1)\r\nPRINT 'despues'\r\nGO\r\n");
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].native, 208);
}

TEST_F(ScriptMessagesTest, OnlyTheErrorsOfAFailedBatchCountOnTheServer)
{
    PrintingServer server;
    db().setLink(&server);
    runScript("PRINT 'antes'\r\nINSERT INTO NOWHERE (a) VALUES (1)\r\nGO\r\n");
    db().setLink(nullptr);
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].native, 208);
}
