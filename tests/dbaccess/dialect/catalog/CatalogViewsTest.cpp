#include "Fixture.h"

#include <QSqlQuery>

namespace {

// A value read straight from SQLite, past the layer.
QVariant raw(const QString& connection, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

const char* const kTempViews = "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'view'";

} // namespace

TEST_F(DialectTest, StatementsNamingTheCatalogueViewsReadThemWithoutTempViews)
{
    ok("CREATE TABLE T (a int)");
    ok("CREATE TABLE D (id int, dt datetime)");
    ok("CREATE TABLE E (id int, dt datetime)");
    ok("INSERT INTO D (id) VALUES (1)");
    ok("INSERT INTO E (id) VALUES (1)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dbo.sysobjects WHERE name = 'T' AND xtype = 'U'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.tables t WHERE t.name = 'T'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'D'").toInt(), 2);
    ok("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[T]')) insert into T (a) values (1)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").toInt(), 1);
    // A statement written again with its values in their columns' stored forms keeps the views it reads.
    ok("UPDATE D SET dt = 0 WHERE id IN (SELECT COUNT(*) FROM sysobjects WHERE name = 'D')");
    ok("UPDATE E SET dt = 0");
    EXPECT_EQ(scalar("SELECT dt FROM D").toString(), scalar("SELECT dt FROM E").toString());
    // None was made as a TEMP view, which SQLite would parse again at every change of the schema.
    EXPECT_EQ(raw(connection_, kTempViews).toInt(), 0);
    // A statement that cannot take them in front gets them made for it, and dropped after it.
    ok("SELECT name INTO N FROM sysobjects WHERE name = 'T'");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N").toInt(), 1);
    EXPECT_EQ(raw(connection_, kTempViews).toInt(), 0);
}

TEST_F(DialectTest, ColumnFactsFollowTheSchemaThroughARolledBackChange)
{
    // The same schema version comes back with other columns: the facts kept for the first are not used.
    ok("CREATE TABLE T (id int)");
    ok("CREATE TABLE R (id int, d datetime)");
    ok("INSERT INTO R VALUES (1, 2)");
    ok("BEGIN TRANSACTION");
    ok("ALTER TABLE T ADD s varchar(20)");
    ok("INSERT INTO T VALUES (1, 2)");
    ok("ROLLBACK TRANSACTION");
    ok("ALTER TABLE T ADD d datetime");
    ok("INSERT INTO T VALUES (2, 2)");
    EXPECT_EQ(scalar("SELECT d FROM T WHERE id = 2").toString(), scalar("SELECT d FROM R").toString());
    EXPECT_NE(scalar("SELECT d FROM T WHERE id = 2").toString(), QStringLiteral("2"));
}
