// A vendor's upgrade chain (tests/fixtures/upgrade-chain) pasted into the SQL console script by script, as an
// operator runs it by hand: every batch runs and the schema left is the one the scripts mean.

#include "SqlFixture.h"

#include "dbaccess/ado/Recordset.h"
#include "sqltools/Torvask.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

// Reads a fixture file from the upgrade-chain folder as UTF-8. If the file does not open, the
// failed expectation names it, and the test carries on with an empty text instead of stopping.
QString chainText(const QString& name)
{
    QFile f(QStringLiteral(ACT_FIXTURES_DIR "/upgrade-chain/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Drops empty lines and sorts the rest, so the comparison ignores row order and blank lines. For
// example, the trailing newline of schema.txt splits into a final empty element, and that element
// is removed here.
QStringList sortedLines(QStringList lines)
{
    lines.removeAll(QString());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class UpgradeChainConsole : public SqlTest {};

TEST_F(UpgradeChainConsole, EveryBatchRunsAndTheSchemaIsTheOneTheScriptsMean)
{
    sqltools::Torvask console(ts.services(), db());
    console.ChKDrop->setChecked(true); // the scripts drop constraints and a procedure
    // The 1.3 and 1.4 scripts each appear twice. So the loop also requires that a second run of
    // each script leaves every batch with an accepted outcome.
    for (const char* name : {"install.sql", "upgrade-1.1.sql", "upgrade-1.2.sql", "upgrade-1.3.sql",
                             "upgrade-1.3.sql", "upgrade-1.4.sql", "upgrade-1.4.sql"}) {
        SCOPED_TRACE(name);
        console.TxtSql->setPlainText(chainText(QString::fromUtf8(name)));
        // Before each run, queues one expected message with an empty text and an OK reply for the
        // console to consume.
        ts.op.expectMessage("", platform::OK);
        console.CmdEjecutar_Click();
        // Any batch outcome other than empty or "Ejecutado..." fails, and the batch text is
        // printed next to the outcome.
        for (const sqltools::ConsoleRow& row : console.model().rows())
            EXPECT_TRUE(row.outcome.isEmpty() || row.outcome == "Ejecutado...")
                << row.text.toStdString() << " -> " << row.outcome.toStdString();
    }
    ado::Recordset rs;
    // describe.sql must return one text per schema item in its first column; those texts are
    // compared with schema.txt below.
    const auto st = rs.Open(chainText(QStringLiteral("describe.sql")), db().gCnn);
    ASSERT_TRUE(st.ok()) << st.description().toStdString();
    QStringList lines;
    for (; !rs.Eof(); rs.MoveNext())
        lines << rs.value(0).toString();
    EXPECT_EQ(sortedLines(lines).join(QLatin1Char('\n')).toStdString(),
              sortedLines(chainText(QStringLiteral("schema.txt")).split(QLatin1Char('\n')))
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // Besides the shape of the schema, these values check that the scripts' data changes landed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cliente WHERE Creado IS NOT NULL").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Estado FROM Pedido WHERE Id = 10").toInt(), 0);
    EXPECT_EQ(scalar("SELECT SUM(Numero) FROM Cliente").toInt(), 3);
    EXPECT_EQ(scalar("SELECT Linea FROM Pedido WHERE Id = 10").toInt(), 100);
}

} // namespace
