#include "CorpusSchema.h"
#include "Fixture.h"

#include <iostream>

using corpus::Entry;

// Builds, from the corpus itself, the tables and columns its statements name, then runs every
// entry in order on the embedded engine.
TEST_F(DialectTest, CorpusOfTheSystemsStatementsRuns)
{
    const std::vector<Entry> entries =
        corpus::readCorpus(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql"));
    ASSERT_FALSE(entries.empty());
    int tables = 0;
    for (const QString& ddl : corpus::fixtureSchema(entries, &tables))
        ok(ddl);

    int ran = 0;
    int skipped = 0;
    QStringList failures;
    for (const Entry& e : entries) {
        if (!e.skipReason.isEmpty()) {
            ++skipped;
            continue;
        }
        const auto r = tsql_->execute(e.text);
        if (r.ok)
            ++ran;
        else
            failures << QStringLiteral("%1 [%2 %3]")
                            .arg(e.text.left(160))
                            .arg(r.error.native)
                            .arg(r.error.description);
    }
    std::cout << "[ corpus   ] " << ran << " of " << entries.size() << " statements ran; " << skipped
              << " listed as exceptions; " << tables << " fixture tables" << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}
