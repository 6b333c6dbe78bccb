// Steps whose scripts meet what a statement must do whole or not at all, run by the update run: a table in a
// schema that does not exist, a malformed key, a key moved under an unrelated trigger, a column dropped
// beside a foreign key to a column of its name, and a batch cut short by the client's attention wherever it
// falls.

#include "ScriptStep.h"

#include "dbaccess/dialect/SqliteTsql.h"

#include <sqlite3.h>

namespace {

using WholeStatements = StepScriptRun;

// The user tables as sys.tables lists them, by name.
constexpr const char* kTables = "SELECT name FROM sys.tables ORDER BY name";

TEST_F(WholeStatements, ATableInASchemaThatDoesNotExistIsNotMadeAndAMalformedKeyRunsNoneOfItsBatch)
{
    const Outcome out = runScript(
        "create table nosuch.t (a int primary key, b int)\r\n"
        "insert into nosuch.t values (1,2)\r\nGO\r\n"
        "CREATE TABLE [dbo].[Padre] ([id] int NOT NULL CONSTRAINT [PK_Padre] PRIMARY KEY, [n] int NULL)\r\n"
        "INSERT INTO [dbo].[Padre] VALUES (1,10)\r\nGO\r\n"
        "ALTER TABLE dbo.Padre ADD CONSTRAINT UQ_Padre_n UNIQUE NONCLUSTERED (n,\r\n"
        "INSERT INTO dbo.Padre VALUES (2,20)\r\nGO\r\n"
        "CREATE TABLE dbo.Hijo (id int NOT NULL PRIMARY KEY, t int NULL)\r\n"
        "INSERT INTO dbo.Hijo VALUES (1,1)\r\nGO\r\n");
    EXPECT_EQ(out.status, update::kExitRunWithFailures);
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 2760 ")), 1) << out.scriptErrors.toStdString();
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 102 ")), 1) << out.scriptErrors.toStdString();
    EXPECT_EQ(out.scriptErrors.count(QStringLiteral("  Error 1779 ")), 0) << out.scriptErrors.toStdString();
    // what the run without the failing statements leaves
    EXPECT_EQ(
        query(QString::fromLatin1(kTables)),
        (QStringList{QStringLiteral("Hijo"), QStringLiteral("Padre"), QStringLiteral("TA_CONFIGURACION")}));
    EXPECT_EQ(query(QStringLiteral("SELECT CAST(id AS varchar(5))+':'+CAST(n AS varchar(5)) FROM Padre")),
              QStringList{QStringLiteral("1:10")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sys.indexes WHERE name='UQ_Padre_n'")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM Hijo")), QStringList{QStringLiteral("1")});
}

TEST_F(WholeStatements, AKeyMovedWithItsCascadeIsNotRefusedForAnUnrelatedTrigger)
{
    const Outcome out = runScript(
        "CREATE TABLE dbo.KM_T (id int NOT NULL PRIMARY KEY, v int NULL)\r\n"
        "CREATE TABLE dbo.KM_C (cid int NOT NULL PRIMARY KEY,\r\n"
        "  tid int NOT NULL CONSTRAINT FK_KM_C_T REFERENCES dbo.KM_T (id) ON UPDATE CASCADE)\r\n"
        "CREATE TABLE dbo.V_MV_CPTE (id int NULL, n int NULL)\r\nGO\r\n"
        "create trigger TR_V_MV_CPTE on dbo.V_MV_CPTE for insert as\r\n"
        "  update V_MV_CPTE set n=1 where id in (select id from inserted)\r\nGO\r\n"
        "CREATE TABLE #d (n int)\r\n"
        "INSERT INTO #d VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)\r\n"
        "INSERT INTO KM_T (id, v) SELECT a.n*1000+b.n*100+c.n*10+d.n+1, 0 FROM #d a, #d b, #d c, #d d\r\n"
        "INSERT INTO KM_C (cid, tid) SELECT id, id FROM KM_T WHERE id%10=0\r\nGO\r\n"
        "UPDATE KM_T SET id=id+1\r\n"
        "IF @@ROWCOUNT<>10000 RAISERROR('Se esperaban 10000 filas',16,1)\r\nGO\r\n");
    EXPECT_EQ(out.failed, 0) << out.scriptErrors.toStdString();
    EXPECT_EQ(
        query(QStringLiteral("SELECT CAST(MIN(id) AS varchar(9))+'-'+CAST(MAX(id) AS varchar(9)) FROM KM_T")),
        QStringList{QStringLiteral("2-10001")});
    // the cascade moved every child with its parent
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM KM_C WHERE tid=cid+1")),
              QStringList{QStringLiteral("1000")});
}

TEST_F(WholeStatements, AColumnIsDroppedWhenOnlyAnotherTablesColumnOfItsNameIsReferenced)
{
    const Outcome out = runScript(
        "CREATE TABLE [dbo].[b] ([x] int NOT NULL CONSTRAINT [PK_b] PRIMARY KEY)\r\nGO\r\n"
        "CREATE TABLE [dbo].[a] ([id] int NOT NULL PRIMARY KEY, [x] int NOT NULL, [b_id] int NULL)\r\nGO\r\n"
        "ALTER TABLE [dbo].[a] ADD CONSTRAINT [FK_a_b] FOREIGN KEY ([b_id]) REFERENCES [dbo].[b] "
        "([x])\r\nGO\r\n"
        "ALTER TABLE dbo.a DROP COLUMN x\r\nGO\r\n"
        "INSERT INTO b VALUES (5)\r\nINSERT INTO a (id, b_id) VALUES (1, 5)\r\nGO\r\n"
        "alter table a alter column nocol int not null\r\nGO\r\n");
    // only the ALTER COLUMN of a column that is not there fails
    expectFailures(out, 1, {{"  Error 4924 ", 1}, {"  Error 5074 ", 0}});
    EXPECT_EQ(query(QStringLiteral(
                  "SELECT name FROM sys.columns WHERE object_id=OBJECT_ID('a') ORDER BY column_id")),
              (QStringList{QStringLiteral("id"), QStringLiteral("b_id")}));
    EXPECT_EQ(query(QStringLiteral("SELECT b_id FROM a")), QStringList{QStringLiteral("5")});
    // the foreign key still holds
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sys.foreign_keys WHERE name='FK_a_b'")),
              QStringList{QStringLiteral("1")});
}

// The client's attention (a command timeout, a cancel), given as the `at`th statement SQLite starts once the
// batch that holds the table CORTADA began: the engine stops at its next check, as a timeout stops it.
struct Attention {
    ado::Connection* cnn = nullptr;
    int at = 0;
    int seen = 0;
    bool begun = false;
    bool given = false;
};

int attentionAt(unsigned, void* p, void* statement, void*)
{
    auto* a = static_cast<Attention*>(p);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!a->begun)
        a->begun = sql && std::string_view(sql).find("CORTADA") != std::string_view::npos;
    if (a->begun && !a->given && ++a->seen == a->at) {
        a->given = true;
        a->cnn->Cancel();
    }
    return 0;
}

class CutBatchStep : public ScriptStep, public ::testing::WithParamInterface<int> {
protected:
    struct Run {
        int status = -1;
        int failed = 0;
    };
    Run runCutScript()
    {
        writeScript(QStringLiteral("corte.sql"), kCutScript);
        catalogues::Catalogue c = update::stepsFrom2024();
        c.steps = {
            catalogues::forms::step("05/11/2025", "10/10/2026", {catalogues::forms::script("corte.sql")})};
        update::UpdateDriver driver(session);
        driver.driverSteps = &c;
        Run r;
        r.status = driver.VerificaCampos();
        r.failed = int(driver.tally().statementsFailed);
        return r;
    }
    QStringList lots()
    {
        return query(
            QStringLiteral("IF OBJECT_ID('CORTADA') IS NULL SELECT 'none' ELSE "
                           "SELECT CAST(lote AS varchar(5))+':'+CAST(COUNT(*) AS varchar(5)) FROM CORTADA "
                           "GROUP BY lote ORDER BY lote"));
    }
    QStringList key()
    {
        return query(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE='FECHAUPDATE'"));
    }

    // A batch of an installer's tables and rows, each INSERT a hundred rows, between two others.
    static constexpr const char* kCutScript =
        "CREATE TABLE dbo.BASE (n int NOT NULL PRIMARY KEY)\r\n"
        "INSERT INTO BASE VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)\r\nGO\r\n"
        "CREATE TABLE [dbo].[CORTADA] ([id] int NOT NULL PRIMARY KEY, [lote] int NOT NULL)\r\n"
        "insert into CORTADA (id, lote) select a.n*10+b.n, 1 from BASE a cross join BASE b\r\n"
        "INSERT INTO CORTADA (id, lote) SELECT 100+a.n*10+b.n, 2 FROM BASE a, BASE b\r\n"
        "create table dbo.OTRA (id int identity(1,1) primary key, v varchar(10) default 'x')\r\n"
        "INSERT INTO CORTADA (id, lote) SELECT 200+a.n*10+b.n, 3 FROM BASE a, BASE b -- tercera\r\n"
        "UPDATE CORTADA SET lote=lote+10\r\n"
        "INSERT INTO OTRA (v) SELECT CAST(id AS varchar(10)) FROM CORTADA WHERE id<50\r\nGO\r\n"
        "CREATE TABLE dbo.DESPUES (id int NOT NULL)\r\nINSERT INTO DESPUES VALUES (1)\r\nGO\r\n";
};

// An engine that stops a statement that writes gives back its whole transaction, which inside a step is the
// step's: the run stops at the step with its key, nothing of the step stays, and the next run does it whole.
TEST_P(CutBatchStep, UndoesTheWholeStepAndTheNextRunDoesIt)
{
    Attention a{&session.gBaseDatos().gCnn, GetParam()};
    sqlite3* h = dialect::sqliteHandle(session.gBaseDatos().gCnn.database());
    ASSERT_NE(h, nullptr);
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &attentionAt, &a);
    const Run cut = runCutScript();
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    ASSERT_TRUE(a.given) << "the batch ended before statement " << GetParam();
    EXPECT_EQ(query(QStringLiteral("SELECT @@TRANCOUNT")), QStringList{QStringLiteral("0")});
    // as before the step
    EXPECT_EQ(cut.status, update::kExitRunStopped);
    EXPECT_EQ(cut.failed, 1);
    EXPECT_EQ(key(), QStringList{QStringLiteral("05/11/2025")});
    EXPECT_EQ(query(QString::fromLatin1(kTables)), QStringList{QStringLiteral("TA_CONFIGURACION")});
    // the next run does the step whole, as an uninterrupted run
    const Run again = runCutScript();
    EXPECT_EQ(again.failed, 0);
    EXPECT_EQ(key(), QStringList{QStringLiteral("10/10/2026")});
    EXPECT_EQ(lots(),
              (QStringList{QStringLiteral("11:100"), QStringLiteral("12:100"), QStringLiteral("13:100")}));
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM OTRA")), QStringList{QStringLiteral("50")});
    EXPECT_EQ(query(QStringLiteral("SELECT id FROM DESPUES")), QStringList{QStringLiteral("1")});
}

// Where the attention stops a statement that only reads, the engine keeps the transaction: the batch fails as
// any failed batch does, what it did before stands, and the step goes on with its next batch.
TEST_F(WholeStatements, AReadCutShortFailsItsBatchAloneAndTheStepGoesOn)
{
    Attention a{&session.gBaseDatos().gCnn, 1};
    sqlite3* h = dialect::sqliteHandle(session.gBaseDatos().gCnn.database());
    ASSERT_NE(h, nullptr);
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &attentionAt, &a);
    const Outcome out =
        runScript("CREATE TABLE dbo.BASE (n int NOT NULL PRIMARY KEY)\r\n"
                  "INSERT INTO BASE VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)\r\nGO\r\n"
                  "INSERT INTO BASE VALUES (10)\r\n"
                  "select count(*) as CORTADA from BASE a, BASE b, BASE c, BASE d, BASE e, BASE f\r\n"
                  "INSERT INTO BASE VALUES (11)\r\nGO\r\n"
                  "CREATE TABLE dbo.DESPUES (id int NOT NULL)\r\nINSERT INTO DESPUES VALUES (1)\r\nGO\r\n");
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    ASSERT_TRUE(a.given);
    expectFailures(out, 1, {{"  Error 0 Operation canceled", 1}});
    EXPECT_EQ(query(QStringLiteral("SELECT MAX(n) FROM BASE")), QStringList{QStringLiteral("10")});
    EXPECT_EQ(query(QStringLiteral("SELECT id FROM DESPUES")), QStringList{QStringLiteral("1")});
}

// The attention falls on the first statements the layer starts for the batch, its own among them, and on
// later ones inside the INSERTs and the UPDATE.
INSTANTIATE_TEST_SUITE_P(Points, CutBatchStep, ::testing::Values(1, 2, 3, 4, 5, 6, 8, 10, 13, 17));

} // namespace
