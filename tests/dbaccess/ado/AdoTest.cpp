#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Each case runs on the embedded engine through QSQLITE and through the SQLite ODBC driver, so the
// QODBC code path (diagnostics, result loops, catalog calls) runs without a server.
class AdoTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        env_.dataFolder = dir_.path();
        env_.embeddedThroughOdbc = GetParam();
        const ado::Status opened = open(cnn_);
        ASSERT_TRUE(opened.ok()) << opened.description().toStdString();
        exec("CREATE TABLE t (id int PRIMARY KEY, name nvarchar(20), amount money, note ntext)");
        exec("INSERT INTO t (id, name, amount) VALUES (1, 'uno', 1.5)");
        exec("INSERT INTO t (id, name, amount) VALUES (2, 'dos', NULL)");
        exec("INSERT INTO t (id, name, amount) VALUES (3, 'tres', 3)");
    }

    ado::Status open(ado::Connection& c)
    {
        c.setEnvironment(env_);
        return c.Open(
            "PROVIDER=SQLOLEDB;Server=sqlite;Database =testdb;UId=testdb;Pwd=testdb;Connect Timeout=5;");
    }

    void exec(const char* sql)
    {
        const ado::Status s = cnn_.Execute(QString::fromUtf8(sql));
        ASSERT_TRUE(s.ok()) << sql << ": " << s.description().toStdString();
    }

    testsupport::TempDir dir_;
    ado::Environment env_;
    ado::Connection cnn_;
};

TEST_P(AdoTest, DuplicateKeyGives2627AndLaterSuccessLeavesErrors)
{
    const ado::Status s = cnn_.Execute("INSERT INTO t (id, name) VALUES (1, 'otra')");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.number(), ado::errnum::Integrity);
    ASSERT_GE(cnn_.Errors().Count(), 1);
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 2627);
    const int count = cnn_.Errors().Count();

    qint64 affected = -1;
    ASSERT_TRUE(cnn_.Execute("UPDATE t SET name = 'x' WHERE id >= 2", &affected).ok());
    EXPECT_EQ(affected, 2);
    EXPECT_EQ(cnn_.Errors().Count(), count);
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 2627);

    cnn_.Errors().Clear();
    EXPECT_EQ(cnn_.Errors().Count(), 0);
}

// PRINT and RAISERROR of severity 10 or less are the server's messages: a success leaves the collection as it
// was; in a batch that fails they follow its errors, in the order the batch sent them.
TEST_P(AdoTest, MessagesOfAFailedBatchFollowItsErrors)
{
    cnn_.Errors().Clear();
    ASSERT_TRUE(cnn_.Execute("PRINT 'hola'").ok());
    EXPECT_EQ(cnn_.Errors().Count(), 0);
    ASSERT_FALSE(
        cnn_.Execute(
                "PRINT 'antes' INSERT INTO t (id, name) VALUES (1, 'otra') RAISERROR('aviso %d', 10, 1, 7)")
            .ok());
    ASSERT_EQ(cnn_.Errors().Count(), 3);
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 2627);
    EXPECT_EQ(cnn_.Errors().Item(1).NativeError, 0);
    EXPECT_EQ(cnn_.Errors().Item(1).Description.toStdString(), "antes");
    EXPECT_EQ(cnn_.Errors().Item(1).SQLState.toStdString(), "01000");
    EXPECT_EQ(cnn_.Errors().Item(2).NativeError, 50000);
    EXPECT_EQ(cnn_.Errors().Item(2).Description.toStdString(), "aviso 7");
}

TEST_P(AdoTest, MissingTableGives208)
{
    const ado::Status s = cnn_.Execute("SELECT * FROM no_such_table");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 208);
    EXPECT_FALSE(cnn_.Errors().connectionLost());
}

// A row past the first that raises an error fails the statement instead of ending its rows early.
TEST_P(AdoTest, AnErrorInALaterRowFailsTheQuery)
{
    ado::Recordset rs;
    const ado::Status s = cnn_.Execute("SELECT id, 10 / (id - 2) FROM t ORDER BY id", nullptr, &rs);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 8134);
    EXPECT_EQ(cnn_.Errors().Item(0).Description.toStdString(), "Divide by zero error encountered.");
}

TEST_P(AdoTest, AFullDatabaseGivesAnErrorThatMeansNothingMoreCanBeWritten)
{
    // The file may not grow by a page: the next large insert finds the disk full.
    // The engine's settings are out of a script's reach: the test sets them on the connection itself.
    QSqlQuery raw(cnn_.database());
    ASSERT_TRUE(raw.exec(QStringLiteral("PRAGMA max_page_count = 1")));
    ASSERT_TRUE(raw.exec(QStringLiteral("PRAGMA page_count")) && raw.next());
    ASSERT_TRUE(raw.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(raw.value(0).toLongLong())));
    raw.finish();
    const ado::Status s = cnn_.Execute(
        QStringLiteral("INSERT INTO t (id, name, note) VALUES (9, 'x', '%1')").arg(QString(20000, 'x')));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 1105) << cnn_.Errors().Item(0).Description.toStdString();
    EXPECT_TRUE(cnn_.Errors().Item(0).databaseUnwritable());
    ASSERT_NE(cnn_.Errors().unwritable(), nullptr);

    cnn_.Execute("SELECT * FROM nowhere");
    EXPECT_FALSE(cnn_.Errors().Item(0).databaseUnwritable());
    EXPECT_EQ(cnn_.Errors().unwritable(), nullptr);
}

TEST_P(AdoTest, RecordsetReadsAllRowsAndMoves)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT id, name, amount FROM t ORDER BY id", cnn_).ok());
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(rs.value("ID").toInt(), 1);
    EXPECT_EQ(rs.Fields().Item("Name")->Value().toString(), "uno");
    ASSERT_TRUE(rs.MoveNext().ok());
    EXPECT_TRUE(rs.value("amount").isNull());
    ASSERT_TRUE(rs.MoveLast().ok());
    EXPECT_EQ(rs.value(0).toInt(), 3);
    ASSERT_TRUE(rs.MoveNext().ok());
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.MoveNext().number(), ado::errnum::NoCurrentRecord);
    ASSERT_TRUE(rs.MovePrevious().ok());
    ASSERT_TRUE(rs.MoveFirst().ok());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    ASSERT_TRUE(rs.MovePrevious().ok());
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.value("id").isNull());
    EXPECT_EQ(rs.Fields().Item("missing"), nullptr);
    ASSERT_TRUE(rs.Close().ok());
    EXPECT_EQ(rs.RecordCount(), -1);
}

TEST_P(AdoTest, EmptyRecordsetIsAtBofAndEof)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM t WHERE id = 99", cnn_).ok());
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.MoveFirst().number(), ado::errnum::NoCurrentRecord);
}

TEST_P(AdoTest, FieldsCarryAdoTypesAndSizes)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT id, name, note FROM t", cnn_).ok());
    EXPECT_EQ(rs.Fields().Item("id")->Type(), ado::adInteger);
    EXPECT_EQ(rs.Fields().Item("name")->DefinedSize(), 20);
    const int nameType = rs.Fields().Item("name")->Type();
    EXPECT_TRUE(nameType == ado::adVarWChar || nameType == ado::adVarChar) << nameType;
    // The SQLite ODBC driver describes ntext as a plain varchar; SQL Server's drivers as a long text.
    if (!GetParam()) {
        EXPECT_EQ(rs.Fields().Item("note")->Type(), ado::adLongVarWChar);
    }
}

TEST_P(AdoTest, FirstOfDuplicateFieldNamesWins)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT 1 AS a, 2 AS a", cnn_).ok());
    EXPECT_EQ(rs.Fields().Count(), 2);
    EXPECT_EQ(rs.value("a").toInt(), 1);
    EXPECT_EQ(rs.Fields().Item(1)->Value().toInt(), 2);
}

// A name is found again in each opening's own columns, however it was written before.
TEST_P(AdoTest, NamesAreFoundInTheColumnsOfEachOpening)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT 1 AS a, 2 AS b", cnn_).ok());
    EXPECT_EQ(rs.value(" B ").toInt(), 2);
    EXPECT_EQ(rs.value("b").toInt(), 2);
    EXPECT_EQ(rs.Fields().Item("A")->Value().toInt(), 1);
    rs.Close();
    ASSERT_TRUE(rs.Open("SELECT 3 AS b, 4 AS c", cnn_).ok());
    EXPECT_EQ(rs.value(" B ").toInt(), 3);
    EXPECT_EQ(rs.value("b").toInt(), 3);
    EXPECT_FALSE(rs.value("a").isValid());
    EXPECT_EQ(rs.Fields().Item("A"), nullptr);
    rs.Close();
    EXPECT_FALSE(rs.value("b").isValid());
}

TEST_P(AdoTest, AddNewUpdateDeleteAreSeenByASecondConnection)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM t ORDER BY id", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", 4).ok());
    ASSERT_TRUE(rs.setValue("name", QStringLiteral("cuatro")).ok());
    ASSERT_TRUE(rs.Update().ok());
    EXPECT_EQ(rs.RecordCount(), 4);
    ASSERT_TRUE(rs.MoveFirst().ok());
    ASSERT_TRUE(rs.setValue("name", QStringLiteral("UNO")).ok());
    ASSERT_TRUE(rs.Update().ok());
    ASSERT_TRUE(rs.MoveNext().ok());
    ASSERT_TRUE(rs.Delete().ok());
    EXPECT_EQ(rs.RecordCount(), 3);

    ado::Connection other;
    ASSERT_TRUE(open(other).ok());
    ado::Recordset check;
    ASSERT_TRUE(check.Open("SELECT id, name FROM t ORDER BY id", other).ok());
    std::vector<std::pair<int, QString>> rows;
    for (; !check.Eof(); check.MoveNext())
        rows.emplace_back(check.value("id").toInt(), check.value("name").toString());
    const std::vector<std::pair<int, QString>> expected = {{1, "UNO"}, {3, "tres"}, {4, "cuatro"}};
    EXPECT_EQ(rows, expected);
}

// Values a recordset writes into date columns take the columns' stored forms, as written statements do.
TEST_P(AdoTest, DatesWrittenThroughARecordsetTakeTheColumnsStoredForms)
{
    exec("CREATE TABLE f (id int PRIMARY KEY, dt datetime, sd smalldatetime, d date)");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM f", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", 1).ok());
    ASSERT_TRUE(rs.setValue("dt", QDateTime(QDate(2003, 1, 5), QTime(23, 59, 59, 999))).ok());
    ASSERT_TRUE(rs.setValue("sd", QStringLiteral("05/01/2003 10:20:31")).ok());
    ASSERT_TRUE(rs.setValue("d", QDate(2003, 1, 5)).ok());
    ASSERT_TRUE(rs.Update().ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", 2).ok());
    ASSERT_TRUE(rs.setValue("dt", 37624.5).ok());
    ASSERT_TRUE(rs.setValue("d", QStringLiteral("2003-01-05")).ok());
    ASSERT_TRUE(rs.Update().ok());
    ASSERT_TRUE(rs.setValue("dt", 1e20).ok());
    EXPECT_FALSE(rs.Update().ok());
    if (!GetParam()) { // (the SQLite ODBC driver binds a double as its text, and reports no native number)
        EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 8115);
    }
    ASSERT_TRUE(rs.CancelUpdate().ok());
    ASSERT_TRUE(rs.setValue("sd", QStringLiteral("20790607")).ok());
    EXPECT_FALSE(rs.Update().ok());
    if (!GetParam()) {
        EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 242);
    }
    ASSERT_TRUE(rs.CancelUpdate().ok());

    ado::Recordset check;
    ASSERT_TRUE(
        check.Open("SELECT id, dt, sd, CONVERT(varchar(10), d, 120) AS d FROM f ORDER BY id", cnn_).ok());
    QStringList rows;
    for (; !check.Eof(); check.MoveNext())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(check.value("id").toString(), check.value("dt").toString(),
                         check.value("sd").toString(), check.value("d").toString());
    EXPECT_EQ(rows.join(QLatin1Char(';')).toStdString(),
              "1|2003-01-06T00:00:00.000|2003-01-05T10:21:00.000|2003-01-05;"
              "2|2003-01-05T12:00:00.000||2003-01-05");
}

// Amounts a recordset writes are rounded and checked as a statement's are.
TEST_P(AdoTest, AmountsWrittenThroughARecordsetAreRoundedAndCheckedAsStatementsAre)
{
    exec("CREATE TABLE a (id int PRIMARY KEY, m money, n decimal(5,2), sm smallmoney, k int)");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM a", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", 1).ok());
    ASSERT_TRUE(rs.setValue("m", 2.12345).ok());
    ASSERT_TRUE(rs.setValue("n", QStringLiteral("2.125")).ok());
    ASSERT_TRUE(rs.setValue("sm", QStringLiteral("-214748.3648")).ok());
    ASSERT_TRUE(rs.setValue("k", QStringLiteral(" 42 ")).ok());
    ASSERT_TRUE(rs.Update().ok());
    const struct {
        const char* column;
        QVariant value;
        int native;
    } refused[] = {{"n", 99999, 8115},
                   {"sm", QStringLiteral("214748.3649"), 8115},
                   {"m", QStringLiteral("abc"), 235},
                   {"n", QStringLiteral(""), 8114},
                   {"k", QStringLiteral("abc"), 245}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.column);
        ASSERT_TRUE(rs.setValue(QLatin1String(r.column), r.value).ok());
        EXPECT_FALSE(rs.Update().ok());
        if (!GetParam()) { // (the SQLite ODBC driver reports no native number)
            EXPECT_EQ(cnn_.Errors().Item(0).NativeError, r.native);
        }
        ASSERT_TRUE(rs.CancelUpdate().ok());
    }
    ado::Recordset check;
    ASSERT_TRUE(
        check
            .Open("SELECT COUNT(*) AS c FROM a WHERE m = 2.1235 AND n = 2.13 AND sm = -214748.3648 AND "
                  "k = 42",
                  cnn_)
            .ok());
    EXPECT_EQ(check.value("c").toInt(), 1);
}

// A uniqueidentifier a recordset writes takes the one stored form, as a statement's does, and a text of
// either case finds it.
TEST_P(AdoTest, UniqueidentifiersWrittenThroughARecordsetTakeTheOneStoredForm)
{
    exec("CREATE TABLE g (id uniqueidentifier PRIMARY KEY, n int)");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM g", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")).ok());
    ASSERT_TRUE(rs.setValue("n", 1).ok());
    ASSERT_TRUE(rs.Update().ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", QStringLiteral("{0e984725-c51c-4bf4-9960-e1c80e27aba0}")).ok());
    ASSERT_TRUE(rs.setValue("n", 2).ok());
    ASSERT_TRUE(rs.Update().ok());
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", QStringLiteral("6F9619FF-8B86")).ok());
    ASSERT_TRUE(rs.setValue("n", 3).ok());
    EXPECT_FALSE(rs.Update().ok());
    if (!GetParam()) { // (the SQLite ODBC driver reports no native number)
        EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 8169);
    }
    ASSERT_TRUE(rs.CancelUpdate().ok());

    ado::Recordset check;
    ASSERT_TRUE(check.Open("SELECT id FROM g ORDER BY n", cnn_).ok());
    QStringList ids;
    for (; !check.Eof(); check.MoveNext())
        ids << check.value("id").toString();
    EXPECT_EQ(ids,
              (QStringList{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "0E984725-C51C-4BF4-9960-E1C80E27ABA0"}));
    ado::Recordset found;
    ASSERT_TRUE(found.Open("SELECT n FROM g WHERE id='0e984725-c51c-4bf4-9960-e1c80e27aba0'", cnn_).ok());
    ASSERT_FALSE(found.Eof());
    EXPECT_EQ(found.value("n").toInt(), 2);
}

// An amount with more digits than a double holds goes through a recordset both ways to its last digit.
TEST_P(AdoTest, ARecordsetReadsAndWritesAmountsToTheirLastDigit)
{
    if (GetParam())
        GTEST_SKIP() << "the SQLite ODBC driver reads a blob in a number column as 0";
    exec("CREATE TABLE a (id int PRIMARY KEY, m money, x decimal(38,10))");
    exec("INSERT INTO a VALUES (1, 922337203685477.5807, -1234567890123456789012345678.0123456789)");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM a", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    EXPECT_EQ(rs.value("m").toString(), QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(rs.value("x").toString(), QStringLiteral("-1234567890123456789012345678.0123456789"));
    ASSERT_TRUE(rs.AddNew().ok());
    ASSERT_TRUE(rs.setValue("id", 2).ok());
    ASSERT_TRUE(rs.setValue("m", QStringLiteral("-922337203685477.5808")).ok());
    ASSERT_TRUE(rs.setValue("x", QStringLiteral("9999999999999999999999999999.9999999999")).ok());
    ASSERT_TRUE(rs.Update().ok());
    ado::Recordset check;
    ASSERT_TRUE(check.Open("SELECT m, x FROM a WHERE id = 2", cnn_).ok());
    EXPECT_EQ(check.value("m").toString(), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(check.value("x").toString(), QStringLiteral("9999999999999999999999999999.9999999999"));
}

TEST_P(AdoTest, EditingOneOfTwoEqualRowsChangesOnlyIt)
{
    exec("CREATE TABLE nokey (code nvarchar(10), qty int)");
    exec("INSERT INTO nokey VALUES ('A', 1)");
    exec("INSERT INTO nokey VALUES ('A', 1)");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM nokey", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.setValue("qty", 7).ok());
    ASSERT_TRUE(rs.Update().ok());

    ado::Recordset check;
    ASSERT_TRUE(check.Open("SELECT qty FROM nokey ORDER BY qty", cnn_).ok());
    ASSERT_EQ(check.RecordCount(), 2);
    EXPECT_EQ(check.value("qty").toInt(), 1);
    check.MoveNext();
    EXPECT_EQ(check.value("qty").toInt(), 7);
}

TEST_P(AdoTest, RowChangedUnderneathCannotBeLocated)
{
    ado::Recordset rs;
    ASSERT_TRUE(
        rs.Open("SELECT * FROM t WHERE id = 1", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ado::Connection other;
    ASSERT_TRUE(open(other).ok());
    ASSERT_TRUE(other.Execute("UPDATE t SET name = 'changed' WHERE id = 1").ok());

    ASSERT_TRUE(rs.setValue("name", QStringLiteral("mine")).ok());
    const ado::Status s = rs.Update();
    EXPECT_EQ(s.number(), ado::errnum::RowNotFound);
    EXPECT_TRUE(s.description().startsWith("Row cannot be located"));
    // The pending edit stays until cancelled; closing with it is refused.
    EXPECT_EQ(rs.Close().number(), ado::errnum::IllegalOperation);
    ASSERT_TRUE(rs.CancelUpdate().ok());
    EXPECT_TRUE(rs.Close().ok());
}

TEST_P(AdoTest, ReadOnlyRecordsetRefusesEdits)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM t", cnn_).ok());
    EXPECT_EQ(rs.setValue("name", QStringLiteral("x")).number(), ado::errnum::FeatureNotAvailable);
    EXPECT_EQ(rs.AddNew().number(), ado::errnum::FeatureNotAvailable);
}

TEST_P(AdoTest, UpdateThatTheServerRefusesFillsErrors)
{
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT * FROM t", cnn_, ado::adOpenDynamic, ado::adLockOptimistic).ok());
    ASSERT_TRUE(rs.AddNew().ok());
    rs.setValue("id", 2);
    const ado::Status s = rs.Update();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 2627);
    EXPECT_EQ(rs.EditMode(), ado::adEditAdd);
    rs.CancelUpdate();
}

TEST_P(AdoTest, OpenSchemaListsTablesAndColumnsOfTheCatalog)
{
    ado::Recordset tables;
    ASSERT_TRUE(cnn_.OpenSchema(ado::adSchemaTables, {}, &tables).ok());
    bool found = false;
    for (; !tables.Eof(); tables.MoveNext())
        found = found || tables.value("TABLE_NAME").toString() == "t";
    EXPECT_TRUE(found);

    ado::Recordset columns;
    ASSERT_TRUE(
        cnn_.OpenSchema(ado::adSchemaColumns, {"testdb", QVariant(), "T", QVariant()}, &columns).ok());
    QStringList names;
    for (; !columns.Eof(); columns.MoveNext()) {
        names << columns.value("COLUMN_NAME").toString();
        if (columns.value("COLUMN_NAME").toString() == "name") {
            EXPECT_EQ(columns.value("CHARACTER_MAXIMUM_LENGTH").toInt(), 20);
        }
    }
    EXPECT_EQ(names, QStringList({"id", "name", "amount", "note"}));

    ado::Recordset elsewhere;
    ASSERT_TRUE(
        cnn_.OpenSchema(ado::adSchemaColumns, {"otherdb", QVariant(), "t", QVariant()}, &elsewhere).ok());
    EXPECT_TRUE(elsewhere.Bof());
}

TEST_P(AdoTest, RollbackUndoesAndCommitKeeps)
{
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    exec("DELETE FROM t");
    ASSERT_TRUE(cnn_.RollbackTrans().ok());
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    exec("DELETE FROM t WHERE id = 1");
    ASSERT_TRUE(cnn_.CommitTrans().ok());
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT id FROM t", cnn_).ok());
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST_P(AdoTest, ATransactionBegunInsideAStatementTransactionRollsBackOnlyItsOwnWork)
{
    exec("BEGIN TRANSACTION");
    exec("DELETE FROM t WHERE id = 1");
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    exec("DELETE FROM t WHERE id = 2");
    ASSERT_TRUE(cnn_.RollbackTrans().ok());
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    exec("DELETE FROM t WHERE id = 3");
    ASSERT_TRUE(cnn_.CommitTrans().ok());
    exec("COMMIT TRANSACTION");
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT id FROM t", cnn_).ok());
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value(0).toInt(), 2);
    // Nothing is left open: a transaction of its own begins and ends again.
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    ASSERT_TRUE(cnn_.CommitTrans().ok());
}

TEST_P(AdoTest, TranCountCountsATransactionBegunThroughBeginTrans)
{
    const auto tranCount = [&] {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open("SELECT @@TRANCOUNT", cnn_).ok());
        return rs.value(0).toInt();
    };
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    EXPECT_EQ(tranCount(), 1);
    exec("BEGIN TRANSACTION");
    EXPECT_EQ(tranCount(), 2);
    exec("DELETE FROM t WHERE id = 1");
    // Its end takes the levels begun inside it along.
    ASSERT_TRUE(cnn_.RollbackTrans().ok());
    EXPECT_EQ(tranCount(), 0);
    ado::Recordset rs;
    ASSERT_TRUE(rs.Open("SELECT id FROM t", cnn_).ok());
    EXPECT_EQ(rs.RecordCount(), 3);
    // A COMMIT of the statements' own ends it, as on SQL Server; the ADO commit then finds none.
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    exec("COMMIT TRANSACTION");
    EXPECT_EQ(tranCount(), 0);
    EXPECT_FALSE(cnn_.CommitTrans().ok());
}

TEST_P(AdoTest, ClosedConnectionRefusesWork)
{
    ASSERT_TRUE(cnn_.Close().ok());
    EXPECT_EQ(cnn_.State(), ado::adStateClosed);
    EXPECT_EQ(cnn_.Execute("SELECT 1").number(), ado::errnum::ObjectClosed);
    ado::Recordset rs;
    EXPECT_EQ(rs.Open("SELECT 1", cnn_).number(), ado::errnum::InvalidConnection);
    EXPECT_EQ(cnn_.Close().number(), ado::errnum::ObjectClosed);
    // Reopening with the kept text works, and opening twice is refused.
    ASSERT_TRUE(cnn_.Open().ok());
    EXPECT_EQ(cnn_.Open().number(), ado::errnum::ObjectOpen);
    EXPECT_EQ(cnn_.DefaultDatabase(), "testdb");
    EXPECT_TRUE(cnn_.setDefaultDatabase("TESTDB").ok());
}

TEST_P(AdoTest, ExecuteReturnsTheRowsOfASelect)
{
    ado::Recordset rs;
    qint64 affected = 0;
    ASSERT_TRUE(cnn_.Execute("SELECT name FROM t WHERE id = 3", &affected, &rs).ok());
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.value("name").toString(), "tres");
    ASSERT_TRUE(cnn_.Execute("UPDATE t SET name = 'y' WHERE id = 3", &affected, &rs).ok());
    EXPECT_EQ(rs.State(), ado::adStateClosed);
}

// A result is what its statement saw: the batch's later statements neither change it nor wait on it.
TEST_P(AdoTest, EachResultOfABatchIsCompleteWhenItsStatementEnds)
{
    exec("ALTER TABLE t ADD CONSTRAINT CK_t_id CHECK (id > 0)");
    const struct {
        const char* batch;
        QStringList names;
    } cases[] = {
        {"SELECT id, name FROM t ORDER BY id\nUPDATE t SET name = 'new'", {"uno", "dos", "tres"}},
        {"SELECT id, name FROM t WHERE name = 'new' ORDER BY id\nDELETE FROM t WHERE id = 3",
         {"new", "new", "new"}},
        {"SELECT id, name FROM t ORDER BY id\nALTER TABLE t DROP CONSTRAINT CK_t_id\nUPDATE t SET name = 'z'",
         {"new", "new"}},
    };
    for (const auto& c : cases) {
        ado::Recordset rs;
        const ado::Status s = cnn_.Execute(QString::fromUtf8(c.batch), nullptr, &rs);
        ASSERT_TRUE(s.ok()) << c.batch << ": " << s.description().toStdString();
        QStringList names;
        for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
            names << rs.value("name").toString();
        EXPECT_EQ(names, c.names) << c.batch;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AdoTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Odbc") : std::string("Sqlite");
                         });

// The embedded engine through the SQLite ODBC driver.
class AdoOdbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.dataFolder = dir.path();
        env.embeddedThroughOdbc = true;
        c.setEnvironment(env);
        ASSERT_TRUE(
            c.Open("Provider=SQLOLEDB;Data Source=SQLITE;Initial Catalog=odbc;User ID=a;Password=b;").ok());
    }

    testsupport::TempDir dir;
    ado::Environment env;
    ado::Connection c;
};

// A batch whose later statement fails must not read as success. (The SQLite ODBC driver takes one
// statement a call: the T-SQL layer sends the batch's statements one by one.)
TEST_F(AdoOdbc, FailingBatchIsReportedWithItsError)
{
    ASSERT_TRUE(c.Execute("CREATE TABLE k (id int PRIMARY KEY)").ok());
    const ado::Status s = c.Execute("INSERT INTO k VALUES (1); INSERT INTO k VALUES (1);");
    ASSERT_FALSE(s.ok());
    ASSERT_GE(c.Errors().Count(), 1);
    EXPECT_EQ(c.Errors().Item(0).NativeError, 2627);
    EXPECT_EQ(s.description(), c.Errors().Item(0).Description);
}

// T-SQL reaches the embedded engine through QODBC as through QSQLITE: the layer translates it and the
// driver runs it; a column of a type the driver does not know reads as its declaration says.
TEST_F(AdoOdbc, TsqlRunsThroughTheDriverAndColumnsKeepTheirDeclaredTypes)
{
    EXPECT_EQ(c.database().driverName(), QStringLiteral("QODBC"));
    for (const char* sql :
         {"CREATE TABLE dbo.m (id int NOT NULL PRIMARY KEY, amount money, at smalldatetime) "
          "ON [PRIMARY]",
          "INSERT dbo.m (id, amount, at) VALUES (1, 2.5, '20261213')",
          "IF NOT EXISTS (SELECT * FROM dbo.m WHERE id = 2) INSERT m VALUES (2, NULL, NULL)"}) {
        const ado::Status s = c.Execute(QString::fromUtf8(sql));
        ASSERT_TRUE(s.ok()) << sql << ": " << s.description().toStdString();
    }
    ado::Recordset rs;
    ASSERT_TRUE(
        rs.Open("SELECT TOP 1 ISNULL(amount, 0) AS total, amount, at FROM dbo.m WITH (NOLOCK) ORDER BY id", c)
            .ok());
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields().Item("amount")->Type(), ado::adCurrency);
    EXPECT_EQ(rs.value("amount").typeId(), QMetaType::Double);
    EXPECT_EQ(rs.value("amount").toDouble(), 2.5);
    EXPECT_EQ(rs.value("total").toDouble(), 2.5);
    EXPECT_EQ(rs.Fields().Item("at")->Type(), ado::adDBTimeStamp);
    EXPECT_EQ(rs.value("at").toDateTime().date(), QDate(2026, 12, 13));
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    ado::Recordset nulls;
    ASSERT_TRUE(nulls.Open("SELECT COUNT(*) FROM m WHERE amount IS NULL", c).ok());
    EXPECT_EQ(nulls.value(0).toInt(), 1);
}

} // namespace
