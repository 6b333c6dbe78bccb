/*
 * Checks statementSpans, which cuts a token list into the statements of a batch that may have no
 * semicolons. statementsOf tokenizes the text, then joins the texts of the tokens in each span
 * with blanks, so a quoted 'x' shows as x. Each case compares the whole result at once.
 */
#include "platform/SqlStatements.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The statements of a text, each as its words and signs joined by blanks.
QStringList statementsOf(const QString& text)
{
    const platform::sql::Tokens tokens = platform::sql::tokenize(text).tokens;
    QStringList out;
    // Each span is a half-open range [from, to) of token indexes.
    for (const auto& [from, to] : platform::sql::statementSpans(tokens)) {
        QStringList words;
        for (int i = from; i < to; ++i)
            words << tokens[size_t(i)].text;
        out << words.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// Where a batch without semicolons is cut, for the parser and the masker alike.
TEST(StatementBoundaries, ABatchIsCutAsSqlServerReadsIt)
{
    struct Case {
        const char* text;
        QStringList statements;
    };
    // Some words never appear in any statement: BEGIN, END, GO, ELSE and semicolons. The condition
    // of an IF is its own statement. EXEC stays in an INSERT that reads from it, but starts a new
    // statement after VALUES. MERGE used as a join hint does not cut.
    const Case cases[] = {
        {"INSERT INTO t (a, b) SELECT 'x', 'y' UNION ALL SELECT 'z', 'w'",
         {"INSERT INTO t ( a , b ) SELECT x , y UNION ALL SELECT z , w"}},
        {"WITH s AS (SELECT 1 AS a) UPDATE t SET b = s.a FROM s SELECT 2",
         {"WITH s AS ( SELECT 1 AS a ) UPDATE t SET b = s . a FROM s", "SELECT 2"}},
        {"WITH s AS (SELECT 1 AS a), r AS (SELECT 2 AS a) SELECT * FROM s",
         {"WITH s AS ( SELECT 1 AS a ) , r AS ( SELECT 2 AS a ) SELECT * FROM s"}},
        {"SELECT 1 WITH s AS (SELECT 2 AS a) DELETE t FROM s",
         {"SELECT 1", "WITH s AS ( SELECT 2 AS a ) DELETE t FROM s"}},
        {"INSERT INTO t EXEC p", {"INSERT INTO t EXEC p"}},
        {"INSERT t VALUES (1) EXEC p 2", {"INSERT t VALUES ( 1 )", "EXEC p 2"}},
        {"IF 1 = 1 UPDATE t SET a = 1 ELSE DELETE t", {"IF 1 = 1", "UPDATE t SET a = 1", "DELETE t"}},
        {"SET NOCOUNT ON MERGE t USING s ON t.a = s.a WHEN MATCHED THEN DELETE;",
         {"SET NOCOUNT ON", "MERGE t USING s ON t . a = s . a WHEN MATCHED THEN DELETE"}},
        {"SELECT * FROM a INNER MERGE JOIN b ON a.x = b.x left outer merge join c ON 1 = 1",
         {"SELECT * FROM a INNER MERGE JOIN b ON a . x = b . x left outer merge join c ON 1 = 1"}},
        {"BEGIN SELECT 1 END;\nGO\nOPEN c FETCH NEXT FROM c INTO @p",
         {"SELECT 1", "OPEN c", "FETCH NEXT FROM c INTO @p"}},
        // a reserved word ends before @, # or $; a name goes on past them
        {"SELECT@v=1 PRINT@v", {"SELECT @v = 1", "PRINT @v"}},
        {"delete from#t where@a=1 select a@b,c#d,e$f from t",
         {"delete from #t where @a = 1", "select a@b , c#d , e$f from t"}},
        {"SELECT$5 RETURN@@ERROR", {"SELECT 5.00", "RETURN @@ERROR"}},
    };
    // Both sides are joined with " | " so a failure shows every statement of the case in one
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(statementsOf(QString::fromLatin1(c.text)).join(QLatin1String(" | ")).toStdString(),
                  c.statements.join(QLatin1String(" | ")).toStdString());
}
