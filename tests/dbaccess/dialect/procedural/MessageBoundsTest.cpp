// A batch's messages are bounded as the server bounds them: PRINT's text at 8,000 characters (an nvarchar's
// 4,000), RAISERROR's at 2,047; and a batch that prints without end keeps a fixed amount and counts the rest.

#include "dbaccess/dialect/Fixture.h"

namespace {

class MessageBoundsTest : public DialectTest {
protected:
    dialect::SqliteTsql::Result run(const QString& text) { return tsql_->execute(text); }
};

} // namespace

TEST_F(MessageBoundsTest, PrintAndRaiserrorAreCutWhereTheServerCutsThem)
{
    const QString longText(9000, QLatin1Char('a'));
    struct Case {
        QString text;
        qsizetype length;
    };
    const Case cases[] = {
        {QStringLiteral("PRINT '%1'").arg(longText), 8000},
        {QStringLiteral("PRINT N'%1'").arg(longText), 4000},
        {QStringLiteral("DECLARE @s varchar(max) = REPLICATE(CAST('b' AS varchar(max)), 20000); PRINT @s"),
         8000},
        {QStringLiteral("RAISERROR('%1', 10, 1)").arg(longText), 2047},
        {QStringLiteral("DECLARE @a int = 1; RAISERROR('%1', 10, 1)").arg(longText), 2047},
    };
    for (const Case& c : cases) {
        const auto r = run(c.text);
        ASSERT_EQ(r.messages.size(), 1u)
            << c.text.left(60).toStdString() << " " << r.error.description.toStdString();
        EXPECT_EQ(r.messages.front().description.size(), c.length) << c.text.left(60).toStdString();
    }
    // an error's message too, with the ellipsis that says it was cut
    const auto r = run(QStringLiteral("RAISERROR('%1', 16, 1)").arg(longText));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.description.size(), 2047);
    EXPECT_TRUE(r.error.description.endsWith(QLatin1String("aaa...")))
        << r.error.description.right(10).toStdString();
}

TEST_F(MessageBoundsTest, ABatchThatPrintsWithoutEndKeepsAFixedAmountAndCountsTheRest)
{
    const auto r =
        run(QStringLiteral("DECLARE @i int = 0; WHILE @i < 10050 BEGIN PRINT 'x'; SET @i += 1 END"));
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    ASSERT_EQ(r.messages.size(), 10002u);
    EXPECT_EQ(r.messages.front().description, QStringLiteral("x"));
    EXPECT_EQ(r.messages[10000].description,
              QStringLiteral("El lote llegó al límite de mensajes que se guardan: los siguientes no se guardan."));
    EXPECT_EQ(r.messages.back().description, QStringLiteral("50 mensajes más del lote no se guardaron."));
    // the next batch starts afresh
    EXPECT_EQ(run(QStringLiteral("PRINT 'y'")).messages.size(), 1u);
}
