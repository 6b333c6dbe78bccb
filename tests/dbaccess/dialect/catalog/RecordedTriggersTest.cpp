// Triggers an earlier build only recorded (their bodies were more than it could run), made at the first open
// of the file by this build: each made with its record in one transaction, or left recorded, listed and tried
// again at the next open.

#include "Fixture.h"

#include <unistd.h>

namespace {

// The layer's table of modules and two tables, as earlier builds left them, with the record of `trigger`
// (a definition and the reason it was not made).
std::string earlierFile(const char* trigger, const char* definition, const char* reason)
{
    return std::string("CREATE TABLE _tsql_modules (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE "
                       "UNIQUE, xtype TEXT NOT NULL, parent TEXT, definition TEXT, translated TEXT, reason TEXT, "
                       "created TEXT);"
                       "CREATE TABLE T1 (id int NOT NULL PRIMARY KEY, v varchar(20) NULL);"
                       "CREATE TABLE AUD (id int NULL, txt varchar(40) NULL);"
                       "INSERT INTO T1 VALUES (1, 'uno'), (2, 'dos'), (3, NULL);"
                       "INSERT INTO _tsql_modules (id, name, xtype, parent, definition, reason) VALUES "
                       "(1000000001, '") +
           trigger + "', 'TR', 'T1', '" + definition + "', '" + reason + "');";
}

// Audit triggers whose bodies convert: one of procedural statements, one a single statement.
constexpr const char* kProceduralBody =
    "create trigger [dbo].[TR_T1_AUD] on [dbo].[T1] for update as\n"
    "begin\n  set nocount on\n  declare @n int\n  select @n=count(*) from inserted -- the rows moved\n"
    "  if @n>0 insert into AUD (id, txt) select id, CAST(id AS varchar(10))+''-''+CONVERT(varchar(10), "
    "isnull(v,''x'')) from inserted\nend";
constexpr const char* kSingleBody =
    "CREATE TRIGGER TR_T1_AUD ON T1 AFTER UPDATE AS\nINSERT INTO AUD(id,txt)\n"
    "  SELECT i.id, convert(varchar(10),i.id,0)+'':''+cast(i.v as varchar(10)) FROM inserted i";

// The statement after the one that takes the record away: where an open killed there stops.
bool recordTaken = false;
int killAfterTheRecordGoes(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (recordTaken)
        ::_exit(9);
    recordTaken = sql && std::string_view(sql).starts_with("DELETE FROM main._tsql_modules");
    return 0;
}
int traceEveryStatement(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &killAfterTheRecordGoes, nullptr);
    return SQLITE_OK;
}

} // namespace

class RecordedTriggers : public DialectTest {
protected:
    // What the trigger wrote for an UPDATE of every row, as the same text made now writes it.
    QString audited()
    {
        ok(QStringLiteral("UPDATE T1 SET v=v"));
        return column(QStringLiteral("SELECT txt FROM AUD ORDER BY id"));
    }
    QString reasonOf(const char* trigger)
    {
        return sqliteScalar(QStringLiteral("SELECT IFNULL(reason, '') FROM _tsql_modules WHERE name = '%1'")
                                .arg(QLatin1String(trigger)))
            .toString();
    }
};

struct Recorded {
    const char* name;
    const char* definition;
    const char* reason;
};

class RecordedTriggerForms : public RecordedTriggers, public ::testing::WithParamInterface<Recorded> {};

void PrintTo(const Recorded& r, std::ostream* os)
{
    *os << r.name;
}

TEST_P(RecordedTriggerForms, AreMadeAtTheFirstOpenAndWriteAsTheSameTextMadeNow)
{
    const Recorded& r = GetParam();
    openEarlierFile(QStringLiteral("VIEJA"), earlierFile("TR_T1_AUD", r.definition, r.reason).c_str());
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    const QString written = audited();
    EXPECT_FALSE(written.isEmpty());
    // the same text made now, on the same rows
    ok(QStringLiteral("DROP TRIGGER TR_T1_AUD"));
    ok(QStringLiteral("DELETE FROM AUD"));
    ok(QString::fromUtf8(r.definition).replace(QStringLiteral("''"), QStringLiteral("'")));
    EXPECT_EQ(written, audited());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedTriggerForms,
    ::testing::Values(
        // as the build that recorded bodies it could not run left them
        Recorded{"procedural_body_recorded", kProceduralBody, "DECLARE is not run in a trigger body"},
        Recorded{"single_statement_recorded", kSingleBody, "inserted is not read here"},
        // as the build that gave up on them marked them
        Recorded{"procedural_body_given_up",
                 kProceduralBody,
                 "not made: ''tsql_convert'' is not a recognized built-in function name."},
        Recorded{"single_statement_given_up",
                 kSingleBody,
                 "not made: ''tsql_convert'' is not a recognized built-in function name."}));

TEST_F(RecordedTriggers, OneThatCannotBeMadeStaysRecordedIsListedAndIsMadeAtALaterOpen)
{
    const std::string file = earlierFile(
        "TR_T9_AUD", "CREATE TRIGGER TR_T9_AUD ON T9 FOR UPDATE AS INSERT INTO AUD SELECT id, CAST(id AS varchar(10)) FROM inserted",
        "DECLARE is not run in a trigger body");
    openEarlierFile(QStringLiteral("VIEJA"), file.c_str());
    const QStringList listed = tsql_->upgradeLeftovers();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed.front().contains(QLatin1String("TR_T9_AUD"))) << listed.front().toStdString();
    EXPECT_TRUE(listed.front().contains(QLatin1String("T9"))) << listed.front().toStdString();
    EXPECT_EQ(reasonOf("TR_T9_AUD"), QStringLiteral("DECLARE is not run in a trigger body"));
    // the operator makes what it needs: the next open makes it
    ok(QStringLiteral("CREATE TABLE T9 (id int NULL)\nINSERT INTO T9 VALUES (7)"));
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty());
    ok(QStringLiteral("UPDATE T9 SET id=id"));
    EXPECT_EQ(column(QStringLiteral("SELECT txt FROM AUD")), QStringLiteral("7"));
}

TEST_F(RecordedTriggers, AnOpenKilledAfterTheRecordIsTakenLosesNeither)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file(QStringLiteral("VIEJA.sqlite")).toLocal8Bit().constData(), &h), SQLITE_OK);
    const std::string file = earlierFile("TR_T1_AUD", kProceduralBody, "DECLARE is not run in a trigger body");
    ASSERT_EQ(sqlite3_exec(h, file.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    close();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceEveryStatement));
            open(QStringLiteral("VIEJA"));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    open(QStringLiteral("VIEJA"));
    EXPECT_EQ(audited(), QStringLiteral("1-uno,2-dos,3-x"));
}
