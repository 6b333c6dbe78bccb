/*
 * Tests EjecutaScriptOracle, which splits a script into statements, turns transaction keywords
 * into target calls, and passes the other statements through the supplied translator before
 * executing them. It also tests OmiteSentenciaNoOracle. RecordingTarget implements
 * OracleScriptTarget by logging each call as a tagged string, so one joined string shows both
 * which calls happened and their order. The script and row count are passed by reference, and the
 * tests read both back afterwards.
 */
#include "dbaccess/OracleScripts.h"
#include "dbaccess/OracleDialect.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

// Records every call; executes report one row each; guards answer from a table of queries.
class RecordingTarget : public OracleScriptTarget {
public:
    // Transaction calls only log a fixed tag and succeed.
    ado::Status beginTrans() override { return record(QStringLiteral("BEGIN")); }
    ado::Status commitTrans() override { return record(QStringLiteral("COMMIT")); }
    ado::Status rollbackTrans() override { return record(QStringLiteral("ROLLBACK")); }
    // It fails for any statement containing failOn, ignoring case, unless failOn is empty. On
    // failure it leaves recordsAffected unset. Otherwise it reports one affected row.
    ado::Status execute(const QString& statement, qint64* recordsAffected) override
    {
        if (statement.contains(failOn, Qt::CaseInsensitive) && !failOn.isEmpty()) {
            calls << QStringLiteral("FAIL: ") + statement;
            return ado::Status::fail(-2147217900, QStringLiteral("ORA-00942"), QStringLiteral("OraOLEDB"));
        }
        *recordsAffected = 1;
        return record(QStringLiteral("EXEC: ") + statement);
    }
    // Answers a guard query. guardFails returns an error before *rows is written; otherwise the
    // answer is guardHasRows.
    ado::Status hasRows(const QString& query, bool* rows) override
    {
        calls << QStringLiteral("QUERY: ") + query;
        if (guardFails)
            return ado::Status::fail(-2147217865, QStringLiteral("ORA-00942"), QStringLiteral("OraOLEDB"));
        *rows = guardHasRows;
        return {};
    }
    // Exposing errs lets a test preload the error collection before a run.
    ado::Errors& errors() override { return errs; }

    // A default-constructed Status is what the tests treat as success.
    ado::Status record(const QString& call)
    {
        calls << call;
        return {};
    }

    QStringList calls;
    QString failOn;
    bool guardHasRows = false;
    bool guardFails = false;
    ado::Errors errs;
};

// Runs the script with oracleDialect as the translator and returns the calls joined by '|', which
// is an empty string when nothing was called. The status is copied out only when st is given.
QString run(RecordingTarget& t, QString& script, qint64& rows, ado::Status* st = nullptr)
{
    const ado::Status s =
        EjecutaScriptOracle(t, script, rows, [](const QString& x) { return oracleDialect(x); });
    if (st)
        *st = s;
    return t.calls.join(QLatin1Char('|'));
}

TEST(OracleScripts, RunsStatementsAndTransactionCalls)
{
    struct Case {
        const char* script;
        const char* calls;
        qint64 rows;
    };
    // CRLF separates statements. SET NOCOUNT ON and GO lines produce no call. The
    // BEGIN/COMMIT/ROLLBACK forms map to the transaction calls, while SET TRANSACTION stays an
    // ordinary statement. A keyword inside a literal is not treated as one. A plain SELECT is not
    // executed and adds no rows. A GO after a statement is joined to it with a space.
    const Case cases[] = {
        {"INSERT INTO T VALUES (1)\r\nUPDATE T SET A = 2",
         "EXEC: INSERT INTO T VALUES (1)|EXEC: UPDATE T SET A = 2", 2},
        {"SET NOCOUNT ON\r\nGO\r\nBEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nCOMMIT TRANSACTION",
         "BEGIN|EXEC: INSERT INTO T VALUES (1)|COMMIT", 1},
        {"BEGIN TRANS\r\nDELETE FROM T\r\nROLLBACK TRANS", "BEGIN|EXEC: DELETE FROM T|ROLLBACK", 1},
        {"SET TRANSACTION READ ONLY", "EXEC: SET TRANSACTION READ ONLY", 1},
        // Mended: keywords are whole words outside literals and parentheses.
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
         "EXEC: SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 1},
        {"INSERT INTO T (A) VALUES ('UPDATE X')", "EXEC: INSERT INTO T (A) VALUES ('UPDATE X')", 1},
        {"SELECT * FROM T", "", 0},
        {"INSERT INTO T VALUES (1)\r\nGO", "EXEC: INSERT INTO T VALUES (1) GO", 1},
    };
    for (const auto& c : cases) {
        RecordingTarget t;
        QString script = QString::fromLatin1(c.script);
        qint64 rows = 0;
        EXPECT_EQ(run(t, script, rows), QString::fromLatin1(c.calls)) << c.script;
        EXPECT_EQ(rows, c.rows) << c.script;
    }
}

TEST(OracleScripts, StatementsAreTranslated)
{
    RecordingTarget t;
    QString script = QStringLiteral("UPDATE T SET A = ISNULL(B,0) WHERE F = '01/03/2024'");
    // The count starts at 5 and ends at 6, so affected rows are added to it, not reset. Once every
    // statement has run, the script is left empty.
    qint64 rows = 5;
    EXPECT_EQ(run(t, script, rows),
              QStringLiteral("EXEC: UPDATE T SET A = NVL(B,0) WHERE F = TO_DATE('01/03/2024','DD/MM/YYYY')"));
    EXPECT_EQ(rows, 6);
    EXPECT_TRUE(script.isEmpty());
}

TEST(OracleScripts, GuardedStatementsRunOnlyWhenTheGuardAllows)
{
    // IF NOT EXISTS (query) governs only the next statement: CREATE runs only when the query finds
    // no rows, and INSERT runs either way.
    const QString script =
        QStringLiteral("IF NOT EXISTS (SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = 'T')\r\n"
                       "CREATE TABLE T (A INT)\r\nINSERT INTO T VALUES (1)");
    {
        RecordingTarget t;
        QString s = script;
        qint64 rows = 0;
        EXPECT_EQ(run(t, s, rows),
                  QStringLiteral("QUERY: SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = 'T'|"
                                 "EXEC: CREATE TABLE T (A INT)|EXEC: INSERT INTO T VALUES (1)"));
    }
    {
        RecordingTarget t;
        t.guardHasRows = true;
        QString s = script;
        qint64 rows = 0;
        EXPECT_EQ(run(t, s, rows), QStringLiteral("QUERY: SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = 'T'|"
                                                  "EXEC: INSERT INTO T VALUES (1)"));
    }
    {
        RecordingTarget t;
        t.guardFails = true;
        QString s = script;
        qint64 rows = 0;
        ado::Status st;
        // A failing guard query stops the run before anything executes. The status is not ok, and
        // the script still begins at the guard.
        EXPECT_EQ(run(t, s, rows, &st),
                  QStringLiteral("QUERY: SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = 'T'"));
        EXPECT_FALSE(st.ok());
        EXPECT_TRUE(s.startsWith(QLatin1String("IF NOT EXISTS")));
    }
    {
        RecordingTarget t;
        // A guard without a parenthesised query runs nothing and gives status number 5.
        QString s = QStringLiteral("IF EXISTS SELECT 1 DROP TABLE T");
        qint64 rows = 0;
        ado::Status st;
        EXPECT_EQ(run(t, s, rows, &st), QString());
        EXPECT_EQ(st.number(), 5);
    }
}

TEST(OracleScripts, AFailureStopsAndKeepsTheRest)
{
    RecordingTarget t;
    t.failOn = QStringLiteral("BAD");
    QString script =
        QStringLiteral("INSERT INTO A VALUES (1)\r\nINSERT INTO BAD VALUES (2)\r\nDELETE FROM C");
    qint64 rows = 0;
    ado::Status st;
    // The first insert counts one row, and the failing second stops the run. The statement that
    // failed and the ones after it stay in the script, joined by a space instead of CRLF.
    run(t, script, rows, &st);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(script, QStringLiteral("INSERT INTO BAD VALUES (2) DELETE FROM C"));
}

TEST(OracleScripts, OracleInformationMessageIsCleared)
{
    RecordingTarget t;
    ado::Error info;
    // An error with this number, preloaded in the collection, is gone after the run.
    info.Number = 265929;
    t.errs.replace({info});
    QString script = QStringLiteral("DELETE FROM T");
    qint64 rows = 0;
    run(t, script, rows);
    EXPECT_EQ(t.errs.Count(), 0);
}

TEST(OracleScripts, OmitsStatementsOracleCannotTake)
{
    // The kept text is both returned and written back to the argument. SET NOCOUNT ON is dropped
    // regardless of case or inner spacing, and so is a guarded statement on a single line. Other
    // statements pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"set nocount  on", ""},
        {"IF NOT EXISTS (SELECT 1 FROM T) CREATE TABLE T (A INT)", ""},
        {"CREATE TABLE T (A INT)", "CREATE TABLE T (A INT)"},
    };
    for (const auto& [in, out] : cases) {
        QString s = QString::fromLatin1(in);
        EXPECT_EQ(OmiteSentenciaNoOracle(s), QString::fromLatin1(out));
        EXPECT_EQ(s, QString::fromLatin1(out));
    }
}

} // namespace
