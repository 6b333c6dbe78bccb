// Procedural T-SQL on the embedded engine: earlier builds' recorded triggers and @@ROWCOUNT after each statement.

#include "ProceduralFixture.h"

#include <QSqlQuery>

namespace {

// A database of an earlier build holds a trigger with a body it only recorded: it fires once opened here.
TEST_F(ProceduralTest, TriggersEarlierBuildsOnlyRecordedFireOnceOpened)
{
    ok("CREATE TABLE aud (id int)");
    QSqlQuery(QSqlDatabase::database(connection_))
        .exec(
            "INSERT INTO _tsql_modules (id, name, xtype, parent, definition, reason) VALUES (1000000001, "
            "'TR_OLD', 'TR', 'k', 'CREATE TRIGGER TR_OLD ON k FOR INSERT AS BEGIN INSERT INTO aud SELECT id "
            "FROM inserted END', 'the trigger body uses control flow (IF, BEGIN ... END)')");
    // one that still cannot be made stays recorded, and is not tried at every open
    QSqlQuery(QSqlDatabase::database(connection_))
        .exec("INSERT INTO _tsql_modules (id, name, xtype, parent, definition, reason) VALUES (1000000002, "
              "'TR_NO', 'TR', 'k', 'CREATE TRIGGER TR_NO ON no_such_table FOR DELETE AS BEGIN SELECT 1 END', "
              "'x'), (1000000003, 'TR_SET', 'TR', 'aud', 'CREATE TRIGGER TR_SET ON aud AFTER INSERT AS SET "
              "NOCOUNT ON', 'the trigger body is empty')");
    close();
    open(QStringLiteral("EMPRESA"));
    ok("INSERT INTO k VALUES (7, 'siete', 0)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM aud WHERE id = 7").toInt(), 1);
    // one of session settings alone is a trigger there beside OUTPUT
    EXPECT_EQ(native("INSERT INTO aud OUTPUT inserted.id VALUES (8)"), 334);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'TR_OLD'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'TR_NO'").toInt(), 1);
    const QVariant created = scalar("SELECT crdate FROM sysobjects WHERE name = 'TR_NO'");
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar("SELECT crdate FROM sysobjects WHERE name = 'TR_NO'"), created);
}

// @@ROWCOUNT after each statement kind, read in the same batch and in the next one; SQL Server's answers.
// Each case runs inside a transaction rolled back after it, so that every case starts from the same rows.
struct RowCountCase {
    const char* tsql;
    qint64 rowCount;
};
const RowCountCase kRowCounts[] = {
    {"SELECT id FROM k", 3},
    {"SELECT id FROM k WHERE id = 2", 1},
    {"SELECT id FROM k WHERE id = 99", 0},
    {"SELECT id FROM k SELECT id FROM k WHERE id = 1", 1},
    {"UPDATE k SET v = 'x' WHERE id <= 2", 2},
    {"UPDATE k SET v = 'x' WHERE id = 99", 0},
    {"DELETE FROM k WHERE id = 3", 1},
    {"INSERT INTO k VALUES (4, 'cuatro', NULL)", 1},
    {"INSERT INTO k SELECT id + 10, v, n FROM k", 3},
    {"UPDATE k SET v = 'x' SET NOCOUNT ON", 0},
    {"UPDATE k SET v = 'x' SET NOCOUNT OFF", 0},
    {"SELECT id FROM k SET DATEFORMAT dmy", 0},
    {"SELECT id FROM k PRINT 'hola'", 0},
    {"UPDATE k SET v = 'x' DECLARE @a int SET @a = 1", 1},
    {"DECLARE @n int SELECT @n = COUNT(*) FROM k", 1},
    {"DECLARE @v int SELECT @v = id FROM k", 3},
};

TEST_F(ProceduralTest, RowCountAfterEachStatementKind)
{
    QVariant first;
    const dialect::SqliteTsql::RowReader read = [&](QSqlQuery& q, const std::vector<dialect::ResultColumn>&,
                                                    qint64* count) {
        *count = 0;
        first = QVariant();
        while (q.next()) {
            if (*count == 0)
                first = q.value(0);
            ++*count;
        }
        return true;
    };
    const auto run = [&](const QString& text) {
        const auto r = tsql_->execute(text, read);
        EXPECT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
    };
    for (const RowCountCase& c : kRowCounts) {
        const QString text = QString::fromUtf8(c.tsql);
        run(QStringLiteral("BEGIN TRANSACTION"));
        run(text + QLatin1String(" SELECT @@ROWCOUNT"));
        EXPECT_EQ(first.toLongLong(), c.rowCount) << c.tsql << " (same batch)";
        run(QStringLiteral("ROLLBACK TRANSACTION"));
        run(QStringLiteral("BEGIN TRANSACTION"));
        run(text);
        run(QStringLiteral("SELECT @@ROWCOUNT"));
        EXPECT_EQ(first.toLongLong(), c.rowCount) << c.tsql << " (next batch)";
        run(QStringLiteral("ROLLBACK TRANSACTION"));
    }
    // BEGIN and COMMIT TRANSACTION count no rows.
    run(QStringLiteral("SELECT id FROM k BEGIN TRANSACTION"));
    run(QStringLiteral("SELECT @@ROWCOUNT"));
    EXPECT_EQ(first.toLongLong(), 0);
    run(QStringLiteral("SELECT id FROM k COMMIT TRANSACTION SELECT @@ROWCOUNT"));
    EXPECT_EQ(first.toLongLong(), 0);
}

} // namespace
