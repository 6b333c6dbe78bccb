// sp_helptext: a module's or constraint's text in rows of the Text column, as SQL Server's procedure cuts it.

#include "dbaccess/dialect/Fixture.h"

#include <QSqlRecord>

namespace {

// Each test starts from a table with a key, a default, a check and a computed column, and six
// modules made over it; most texts end their lines with CR LF, while p_lf uses LF alone, so the
// tests can see where sp_helptext cuts rows.
class HelpText : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        // articulos comes first, since both triggers are made on it.
        for (const char* sql : {
                 "CREATE TABLE dbo.articulos (id int NOT NULL CONSTRAINT pk_articulos PRIMARY KEY, precio "
                 "money "
                 "CONSTRAINT df_precio DEFAULT (0), stock int CONSTRAINT ck_stock CHECK (stock>=0), total AS "
                 "precio*stock)",
                 "CREATE PROCEDURE dbo.p_precio\r\n  @id int\r\nAS\r\nSELECT precio FROM articulos WHERE "
                 "id=@id",
                 "create function [dbo].[f_doble](@x int) returns int as begin return @x*2 end",
                 "CREATE TRIGGER tr_articulos ON articulos FOR UPDATE AS\r\nBEGIN\r\n  DECLARE @n int\r\n"
                 "  SELECT @n=COUNT(*) FROM inserted\r\nEND",
                 "CREATE PROCEDURE p_lf AS\nSELECT 1",
                 "CREATE VIEW dbo.v_stock\r\nAS\r\nSELECT id, stock FROM articulos WHERE stock>0",
                 "CREATE TRIGGER [tr_alta] ON [dbo].[articulos] FOR INSERT AS\r\nUPDATE articulos SET "
                 "stock=0 WHERE "
                 "stock IS NULL",
             })
            ok(QString::fromUtf8(sql));
    }

    // The rows of the one result, each as it is (line ends kept).
    QStringList textRows(const QString& text)
    {
        // A failed call is recorded but does not stop the test; the caller then compares its
        // expected rows against an empty list.
        auto r = tsql_->execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
        QStringList rows;
        if (!r.ok || !r.rows)
            return rows;
        // Only the first column is read, and it must carry the server's name Text.
        EXPECT_EQ(r.rows->record().fieldName(0), QStringLiteral("Text"));
        while (r.rows->next())
            rows << r.rows->value(0).toString();
        return rows;
    }
};

// One call and the rows it must give, in order; each row but the last keeps its CR LF at the end.
struct HelpTextRecord {
    const char* tsql;
    QStringList rows;
};

// The same objects are named in several spellings: bare, schema-qualified, bracketed, N-prefixed,
// as a named parameter, unquoted, and with the current database EMPRESA as a third part.
const HelpTextRecord kHelpTexts[] = {
    {"EXEC sp_helptext 'p_precio'",
     {"CREATE PROCEDURE dbo.p_precio\r\n", "  @id int\r\n", "AS\r\n",
      "SELECT precio FROM articulos WHERE id=@id"}},
    {"sp_helptext N'dbo.p_precio'",
     {"CREATE PROCEDURE dbo.p_precio\r\n", "  @id int\r\n", "AS\r\n",
      "SELECT precio FROM articulos WHERE id=@id"}},
    {"exec sp_helptext @objname=N'[dbo].[f_doble]'",
     {"create function [dbo].[f_doble](@x int) returns int as begin return @x*2 end"}},
    {"EXECUTE dbo.sp_helptext 'EMPRESA.dbo.tr_articulos'",
     {"CREATE TRIGGER tr_articulos ON articulos FOR UPDATE AS\r\n", "BEGIN\r\n", "  DECLARE @n int\r\n",
      "  SELECT @n=COUNT(*) FROM inserted\r\n", "END"}},
    {"EXEC sp_helptext 'dbo.v_stock'",
     {"CREATE VIEW dbo.v_stock\r\n", "AS\r\n", "SELECT id, stock FROM articulos WHERE stock>0"}},
    {"EXEC sp_helptext 'tr_alta'",
     {"CREATE TRIGGER [tr_alta] ON [dbo].[articulos] FOR INSERT AS\r\n",
      "UPDATE articulos SET stock=0 WHERE stock IS NULL"}},
    // a line ends at CR LF only
    {"EXEC sp_helptext p_lf", {"CREATE PROCEDURE p_lf AS\nSELECT 1"}},
    // constraints show their expression as the server keeps it
    {"EXEC sp_helptext 'df_precio'", {"((0))"}},
    {"EXEC sp_helptext [ck_stock]", {"([stock]>=(0))"}},
};

// A call that must fail with the server's error number and exactly this message.
struct HelpTextRefusal {
    const char* tsql;
    int native;
    const char* message;
};

// A table or key constraint has no text (15197), and an unknown name gives 15009. A second
// argument is accepted only for a table's computed column, so a procedure gives 15218, an unknown
// column 15645 and a plain column 15646.
const HelpTextRefusal kHelpTextRefusals[] = {
    {"EXEC sp_helptext 'articulos'", 15197, "There is no text for object 'articulos'."},
    {"EXEC sp_helptext 'dbo.pk_articulos'", 15197, "There is no text for object 'dbo.pk_articulos'."},
    {"EXEC sp_helptext 'nada'", 15009,
     "The object 'nada' does not exist in database 'EMPRESA' or is invalid for this operation."},
    {"EXEC sp_helptext 'OTRA.dbo.p_precio'", 15250,
     "The database name component of the object qualifier must be the name of the current database."},
    {"EXEC sp_helptext 'p_precio', 'id'", 15218, "Object 'p_precio' is not a table."},
    {"EXEC sp_helptext @objname='articulos', @columnname='nada'", 15645, "Column 'nada' does not exist."},
    {"EXEC sp_helptext 'articulos', 'precio'", 15646, "Column 'precio' is not a computed column."},
};

} // namespace

TEST_F(HelpText, ReturnsTheTextByLinesInOneColumn)
{
    for (const HelpTextRecord& c : kHelpTexts)
        EXPECT_EQ(textRows(QString::fromUtf8(c.tsql)), c.rows) << c.tsql;
    // the text of an ALTER is kept as a CREATE's, and CREATE OR ALTER without its OR ALTER
    ok(QStringLiteral("alter view v_stock AS SELECT id FROM articulos"));
    // After ALTER VIEW, the stored text starts with CREATE and keeps the rest of the statement as
    // written, including the lower-case view.
    EXPECT_EQ(textRows(QStringLiteral("EXEC sp_helptext v_stock")),
              QStringList{QStringLiteral("CREATE view v_stock AS SELECT id FROM articulos")});
    ok(QStringLiteral("CrEaTe or/*y*/ALTER PROCEDURE p_lf AS\r\nSELECT 2"));
    EXPECT_EQ(
        textRows(QStringLiteral("EXEC sp_helptext 'p_lf'")),
        QStringList({QStringLiteral("CrEaTe /*y*/ PROCEDURE p_lf AS\r\n"), QStringLiteral("SELECT 2")}));
    // sys.sql_modules holds the same text in one piece, without the cut into rows.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT definition FROM sys.sql_modules WHERE object_id=OBJECT_ID('p_lf')"))
            .toString(),
        QStringLiteral("CrEaTe /*y*/ PROCEDURE p_lf AS\r\nSELECT 2"));
    // a script keeps the rows in a table of its own
    EXPECT_EQ(scalar(QStringLiteral("CREATE TABLE #lineas (linea nvarchar(255))\r\nINSERT INTO #lineas EXEC "
                                    "sp_helptext 'dbo.p_precio'\r\nSELECT COUNT(*) FROM #lineas"))
                  .toInt(),
              4);
}

TEST_F(HelpText, ObjectsWithoutTextAndWrongNamesAreRefused)
{
    for (const HelpTextRefusal& c : kHelpTextRefusals) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        EXPECT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql << " -> " << r.error.description.toStdString();
        EXPECT_EQ(r.error.description.toStdString(), c.message) << c.tsql;
    }
    // the procedure's error ends only its statement
    const auto r = tsql_->execute(QStringLiteral("EXEC sp_helptext 'nada'\r\nSELECT 2"));
    // The error is reported on the result, and the row set of the SELECT after it still comes
    // back.
    EXPECT_EQ(r.error.native, 15009);
    ASSERT_TRUE(r.rows && r.rows->next());
    EXPECT_EQ(r.rows->value(0).toInt(), 2);
}

// A line longer than the column's 255 characters goes on in the next rows; a CR LF may fall apart there.
TEST_F(HelpText, LongLinesAreCutAtTheColumnsLength)
{
    // The prefix is 8 characters and the suffix 6, so cut is 254 characters long. With its CR LF
    // that makes 256, so the row ends after the CR at 255 and the LF goes on alone in the next
    // row.
    const QString cut =
        QStringLiteral("SELECT '") + QString(240, QLatin1Char('x')) + QStringLiteral("' AS a");
    // This is 414 characters long, so it fills one row of 255 and leaves 159 for the next.
    const QString longer =
        QStringLiteral("SELECT '") + QString(400, QLatin1Char('y')) + QStringLiteral("' AS b");
    // The first line is 29 characters with its CR LF, well under the limit, so it stays one row.
    ok(QStringLiteral("CREATE PROCEDURE p_largo AS\r\n") + cut + QStringLiteral("\r\n") + longer);
    EXPECT_EQ(textRows(QStringLiteral("EXEC sp_helptext 'p_largo'")),
              QStringList({QStringLiteral("CREATE PROCEDURE p_largo AS\r\n"), cut + QLatin1Char('\r'),
                           QStringLiteral("\n"), longer.left(255), longer.mid(255)}));
}

// OBJECT_DEFINITION, which sp_helptext reads, gives the same texts.
TEST_F(HelpText, ObjectDefinitionGivesConstraintsAndTriggerBodies)
{
    // A primary key has no definition, so it gives NULL. LEFT shows that the trigger's text starts
    // with its CREATE statement.
    const ServerAnswer answers[] = {
        {"SELECT OBJECT_DEFINITION(OBJECT_ID(N'dbo.df_precio'))", "((0))"},
        {"select object_definition(object_id('ck_stock'))", "([stock]>=(0))"},
        {"SELECT OBJECT_DEFINITION(OBJECT_ID('pk_articulos'))", QVariant()},
        {"SELECT LEFT(OBJECT_DEFINITION(OBJECT_ID('[dbo].[tr_articulos]')),23)", "CREATE TRIGGER tr_artic"},
    };
    expectAnswers(answers);
}

// A trigger of SET options alone is a trigger too: dropped, its text goes with it, and one made again under
// its name shows its own.
TEST_F(HelpText, ADroppedTriggerOfOptionsAloneTakesItsTextAlong)
{
    // The trigger's body is only a SET option.
    ok("create trigger [dbo].[tr_opciones] on [dbo].[articulos] for delete as\r\nset nocount on");
    ok("DROP TRIGGER tr_opciones");
    // This reads the layer's text table directly: after the drop, no row is left under the
    // trigger's name.
    EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM _tsql_object_texts WHERE name = 'tr_opciones'").toInt(), 0);
    ok("CREATE TRIGGER tr_opciones ON articulos FOR DELETE AS\r\nSET ANSI_WARNINGS ON");
    // The trigger made again shows its new body, not the text of the dropped one.
    EXPECT_EQ(scalar("SELECT OBJECT_DEFINITION(OBJECT_ID('tr_opciones'))").toString(),
              QStringLiteral("CREATE TRIGGER tr_opciones ON articulos FOR DELETE AS\r\nSET ANSI_WARNINGS ON"));
}
