// Procedural T-SQL through QODBC and the SQLite ODBC driver: its statements that use variables, the cursors,
// procedures and triggers answer as through QSQLITE, and a statement sent beside a running batch is refused
// the engine's own words there too.

#include "dbaccess/dialect/Fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class OdbcPath : public DialectTest {
protected:
    void SetUp() override
    {
        openThroughOdbc(QStringLiteral("EMPRESA"));
        for (const char* sql : {
                 "CREATE TABLE [dbo].[k] (id int NOT NULL PRIMARY KEY, v varchar(20) NULL)",
                 "INSERT INTO k (id, v) VALUES (1, 'uno'), (2, 'dos'), (3, 'tres')",
                 "CREATE TABLE aud (id int, what varchar(20))",
                 "CREATE PROCEDURE dbo.p_alta @id int, @v varchar(20) = 'nuevo', @n int OUTPUT "
                 "AS\r\nBEGIN\r\n"
                 "  SET NOCOUNT ON\r\n  INSERT INTO k (id, v) VALUES (@id, @v)\r\n"
                 "  SELECT @n = COUNT(*) FROM k\r\nEND",
                 "CREATE TRIGGER tr_k ON k FOR UPDATE AS\r\nBEGIN\r\n  DECLARE @n int\r\n"
                 "  SELECT @n = COUNT(*) FROM inserted\r\n  IF UPDATE(v) INSERT INTO aud VALUES (@n, "
                 "'v')\r\nEND",
                 "CREATE FUNCTION dbo.f_filas (@n int) RETURNS @t TABLE (a int) AS BEGIN INSERT INTO @t "
                 "VALUES (@n) INSERT INTO @t VALUES (@n*10) RETURN END",
             })
            ok(QString::fromUtf8(sql));
    }
};

// Each batch in order on the same database, with SQL Server's answer.
const DialectTest::ServerAnswer kThroughTheDriver[] = {
    {"DECLARE @id int=2;UPDATE [dbo].[k] SET v='DOS' WHERE id=@id;SELECT v FROM k WHERE id=2", "DOS"},
    {"declare @m varchar(20)\r\nselect @m=v from k where id=1\r\ninsert into k(id,v) values(4,@m)\r\n"
     "select v from k where id=4",
     "uno"},
    {"DECLARE @id int, @s int=0 DECLARE c CURSOR LOCAL FOR SELECT id FROM k ORDER BY id OPEN c FETCH NEXT "
     "FROM c "
     "INTO @id WHILE @@FETCH_STATUS=0 BEGIN UPDATE k SET v=v+'*' WHERE CURRENT OF c SET @s=@s+@id FETCH NEXT "
     "FROM c INTO @id END CLOSE c DEALLOCATE c SELECT CAST(@s AS varchar(5))+'/'+MAX(v) FROM k WHERE id=1",
     "10/uno*"},
    {"SELECT COUNT(*) FROM aud /* the trigger once a statement */", 5},
    {"DECLARE @n int EXEC dbo.p_alta 5, @n=@n OUTPUT SELECT @n", 5},
    {"DECLARE @n int EXEC p_alta @id=6, @v='seis', @n=@n OUTPUT SELECT v FROM k WHERE id=6", "seis"},
    {"DECLARE @i int=1 BEGIN TRY INSERT INTO k VALUES (@i, 'otro') END TRY BEGIN CATCH SELECT ERROR_NUMBER() "
     "END CATCH",
     2627},
    {"DECLARE @i int=9 BEGIN TRAN INSERT INTO k VALUES (@i, 'nueve') COMMIT TRAN SELECT COUNT(*) FROM k "
     "WHERE "
     "id=9",
     1},
    {"DECLARE @i int=10 BEGIN TRANSACTION INSERT INTO k VALUES (@i, 'diez') ROLLBACK SELECT @@TRANCOUNT*10+"
     "COUNT(*) FROM k WHERE id=10",
     0},
    {"SELECT SUM(a) FROM dbo.f_filas(2)", 22},
    {"UPDATE k SET v=v WHERE id<=3 SELECT MAX(id) FROM aud", 3},
};

} // namespace

TEST_F(OdbcPath, ProceduralCodeAnswersAsThroughQsqlite)
{
    EXPECT_EQ(tsql_->database().driverName(), QStringLiteral("QODBC"));
    expectAnswers(kThroughTheDriver);
}

// The layer's authorizer stands on the driver's own connection: what reaches it beside a running batch may
// neither attach a file nor change the engine's settings.
TEST_F(OdbcPath, TheEnginesOwnStatementsAreRefusedBesideABatch)
{
    QTemporaryDir outside;
    const QString file = outside.filePath(QStringLiteral("A1.sqlite"));
    QStringList ran;
    const auto r = tsql_->execute(QStringLiteral("SELECT 1"), [&](QSqlQuery&, const auto&, qint64* count) {
        for (const QString& sql :
             {QStringLiteral("ATTACH DATABASE '%1' AS x").arg(file),
              QStringLiteral("PRAGMA writable_schema = ON"), QStringLiteral("PRAGMA foreign_keys = OFF")})
            if (QSqlQuery(tsql_->database()).exec(sql))
                ran << sql;
        *count = 1;
        return true;
    });
    EXPECT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(ran, QStringList());
    EXPECT_FALSE(QFile::exists(file));
    // outside a batch the connection's owner still sets them
    EXPECT_TRUE(QSqlQuery(tsql_->database()).exec(QStringLiteral("PRAGMA foreign_keys = ON")));
}
