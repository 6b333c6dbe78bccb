// Expressions nested in one another (parentheses, CASE) past the layer's one limit are refused with 191
// before any stage reads them deeply, in a batch, in dynamic SQL and in a module's body when it is created;
// the statement forms the nesting test reads up to 10,000 levels are refused at 100,000 too, quickly: the
// text is read once and no stage goes deep into it.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/Fixture.h"

namespace {

struct DeepForm {
    const char* name;
    const char* before; // the text before the nesting
    const char* open;   // once a level
    const char* inner;
    const char* close; // once a level
    const char* after;
};

const DeepForm kDeepForms[] = {
    {"parentheses", "SELECT ", "(", "1", ")", ""},
    {"CASE", "select ", "case when 1=1 then ", "1", " end", " AS [n]"},
    {"CASE in a WHERE", "SELECT 1 WHERE 1=", "CASE/*c*/WHEN 1=1 THEN ", "1", "\nEND", ""},
    {"parentheses in IF", "IF ", "(", "1=1", ")", " PRINT 'si'"},
    {"CASE in WHILE", "WHILE ", "CASE WHEN 1=0 THEN ", "1", " ELSE 0 END", "=1 BREAK"},
    {"parentheses and CASE", "SELECT ", "(CASE WHEN 1=1 THEN ", "1", " END)", ""},
    // statement forms
    {"WHILE", "", "while 1=0\n", "SELECT 7", "", ""},
    {"IF", "", "If(1=1) ", "SELECT 7", "", ""},
    {"IF BEGIN", "", "IF 1=1 BEGIN ", "SELECT 7", " END", ""},
    {"TRY", "", "BEGIN TRY ", "SELECT 7", " END TRY BEGIN CATCH END CATCH", ""},
};

QString deepText(const DeepForm& f, int levels)
{
    QString text = QLatin1String(f.before);
    text.reserve(levels * int(qstrlen(f.open) + qstrlen(f.close)) + 64);
    for (int i = 0; i < levels; ++i)
        text += QLatin1String(f.open);
    text += QLatin1String(f.inner);
    for (int i = 0; i < levels; ++i)
        text += QLatin1String(f.close);
    return text + QLatin1String(f.after);
}

class ExpressionDepthTest : public DialectTest {};

} // namespace

TEST_F(ExpressionDepthTest, DeepExpressionsAreRefusedWholeWhereverTheyStand)
{
    const QString tooDeep = QStringLiteral(
        "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
        "queries.");
    ok(QStringLiteral("CREATE TABLE HUELLA (N int)"));
    for (const DeepForm& f : kDeepForms) {
        const bool statementForm = qstrlen(f.before) == 0;
        for (const int levels : {1000, 10000, 100000}) {
            // the statement forms are read to 10,000 levels by the nesting test
            if (statementForm && levels < 100000)
                continue;
            const QString body = deepText(f, levels);
            const QString texts[] = {
                QStringLiteral("INSERT INTO HUELLA VALUES (1)\n") + body,
                QStringLiteral("create procedure dbo.pHondo as\n") + body,
                QStringLiteral("EXEC('INSERT INTO HUELLA VALUES (2) ") + QString(body).replace("'", "''") +
                    QStringLiteral("')"),
            };
            // a text of 100,000 levels is read in linear time in any place: the batch stands for the others
            for (const QString& text : std::span(texts, levels == 100000 ? 1 : std::size(texts))) {
                const auto r = tsql_->execute(text);
                const std::string what =
                    std::string(f.name) + " x" + std::to_string(levels) + ": " + text.left(40).toStdString();
                EXPECT_FALSE(r.ok) << what;
                EXPECT_EQ(r.error.native, 191) << what << " -> " << r.error.description.toStdString();
                EXPECT_EQ(r.error.description, tooDeep) << what;
            }
        }
    }
    // none of it ran: no row, no procedure
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM HUELLA")).toInt(), 0);
    EXPECT_EQ(native(QStringLiteral("EXEC dbo.pHondo")), 2812);
}

TEST_F(ExpressionDepthTest, ShallowNestingStillRuns)
{
    const ServerAnswer answers[] = {
        {"SELECT ((((((((((((((((((((((((((((((7))))))))))))))))))))))))))))))", 7},
        {"select case when 1=1 then case when 2=2 then case when 3=3 then case when 4=4 then case when 5=5 "
         "then case when 6=6 then case when 7=7 then case when 8=8 then case when 9=9 then case when 0=0 "
         "then 10 end end end end end end end end end end",
         10},
        {"SELECT 1+(2*(3+(4*(5+(6*(7+(8*(9+(10)))))))))", 7679},
    };
    expectAnswers(answers);
}
