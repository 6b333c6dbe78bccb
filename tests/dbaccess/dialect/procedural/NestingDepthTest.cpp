// Statements nested in one another past the layer's one limit (errors::kNestingLimit) are refused with 191
// before any of the batch runs, in a batch and in a module's body; up to it they run.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/Fixture.h"

namespace {

struct NestedForm {
    const char* name;
    const char* open;  // repeated once a level
    const char* close; // repeated once a level after the innermost statement
    int statements;    // statements a level stands in
};

const NestedForm kNestedForms[] = {
    {"WHILE", "WHILE 1=0 ", "", 1},
    {"IF", "IF 1=1 ", "", 1},
    {"BEGIN", "BEGIN ", "END ", 1},
    {"IF BEGIN", "IF 1=1 BEGIN ", "END ", 2},
    {"TRY", "BEGIN TRY ", "END TRY BEGIN CATCH END CATCH ", 1},
};

QString nestedText(const NestedForm& f, int levels)
{
    QString text;
    text.reserve(levels * int(qstrlen(f.open) + qstrlen(f.close)) + 16);
    for (int i = 0; i < levels; ++i)
        text += QLatin1String(f.open);
    text += QLatin1String("SELECT 7 ");
    for (int i = 0; i < levels; ++i)
        text += QLatin1String(f.close);
    return text;
}

class NestingDepthTest : public DialectTest {};

} // namespace

TEST_F(NestingDepthTest, StatementsNestedPastTheLimitAreRefusedAndUpToItRun)
{
    for (const NestedForm& f : kNestedForms) {
        // the innermost statement is a level too
        const int kDeepest = (dialect::errors::kNestingLimit - 2) / f.statements;
        for (const int levels : {kDeepest, 1000, 10000, 100000}) {
            // a text of 100,000 levels is read in linear time by every form alike: one of them stands for all
            if (levels == 100000 && qstrcmp(f.name, "BEGIN") != 0)
                continue;
            const bool runs = levels == kDeepest;
            const QString body = nestedText(f, levels);
            for (const bool module : {false, true}) {
                const QString text = module ? QStringLiteral("CREATE PROCEDURE pNested AS\n") + body : body;
                const auto r = tsql_->execute(text);
                const std::string what = std::string(f.name) + " x" + std::to_string(levels) +
                                         (module ? " in a procedure" : " in a batch");
                EXPECT_EQ(r.ok, runs) << what << " -> " << r.error.description.toStdString();
                if (!runs) {
                    EXPECT_EQ(r.error.native, 191) << what << " -> " << r.error.description.toStdString();
                    EXPECT_EQ(
                        r.error.description,
                        QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the "
                                       "query or break it up into smaller queries."))
                        << what;
                } else if (module) {
                    EXPECT_EQ(native(QStringLiteral("EXEC pNested")), 0) << what;
                    ok(QStringLiteral("DROP PROCEDURE pNested"));
                }
            }
        }
    }
    // the connection is whole after every refusal
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}
