// A vendor's upgrade chain (tests/fixtures/upgrade-chain) run by update steps, as the update run runs a
// vendor's scripts: the schema it leaves is the one the scripts mean, column by column.

#include "RunProtocolDriver.h"

#include "dbaccess/ado/Recordset.h"
#include "update/StepsFrom2024.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace catalogues;
using namespace catalogues::forms;

namespace {

// Runs a vendor's upgrade scripts as update steps and checks the schema and data they leave. SetUp
// copies the fixture scripts into the session's program folder before each test. The test keeps
// the 2024 catalogue but swaps in seven script steps and runs the driver. It then compares the
// sorted output of describe.sql with the sorted lines of schema.txt. Last, it probes rows,
// defaults, identities and constraints through the session's connection.
QString chainFile(const QString& name)
{
    return QStringLiteral(ACT_FIXTURES_DIR "/upgrade-chain/") + name;
}

// Empty lines, such as the one a trailing newline leaves after split, are dropped. Sorting then
// makes the comparison ignore row order.
QStringList sortedLines(QStringList lines)
{
    lines.removeAll(QString());
    std::sort(lines.begin(), lines.end());
    return lines;
}

class UpgradeChain : public RunProtocolDriver {
protected:
    void SetUp() override
    {
        RunProtocolDriver::SetUp();
        // The ASSERT returns from SetUp on the first copy that fails. QFile::copy also fails when
        // the target file already exists.
        for (const char* name :
             {"install.sql", "upgrade-1.1.sql", "upgrade-1.2.sql", "upgrade-1.3.sql", "upgrade-1.4.sql"})
            ASSERT_TRUE(QFile::copy(chainFile(QString::fromUtf8(name)),
                                    session.programFolder + QString::fromUtf8(name)));
    }

    QStringList describe()
    {
        QFile f(chainFile(QStringLiteral("describe.sql")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        ado::Recordset rs;
        const auto st = rs.Open(QString::fromUtf8(f.readAll()), session.gBaseDatos().gCnn);
        EXPECT_TRUE(st.ok()) << st.description().toStdString();
        QStringList lines;
        // When the open fails, the loop never reads the recordset and the list stays empty, so the
        // schema comparison fails as well.
        while (st.ok() && !rs.Eof()) {
            lines << rs.value(0).toString();
            rs.MoveNext();
        }
        return sortedLines(lines);
    }

    QVariant scalar(const QString& sql)
    {
        ado::Recordset rs;
        const auto st = rs.Open(sql, session.gBaseDatos().gCnn);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << " -> " << st.description().toStdString();
        // A failed query or one with no rows gives a null QVariant. toInt reads that as 0 and
        // toString as empty, so the checks below fail rather than crash.
        return st.ok() && !rs.Eof() ? rs.value(0) : QVariant();
    }
};

TEST_F(UpgradeChain, UpdateStepsLeaveTheSchemaTheScriptsMean)
{
    // Only the steps are replaced; the catalogue's other settings stay those of stepsFrom2024.
    Catalogue c = update::stepsFrom2024();
    // the last script twice: a re-runnable script run again changes nothing and fails nothing
    c.steps = {step("05/11/2025", "06/11/2025", {script("install.sql")}),
               step("06/11/2025", "07/11/2025", {script("upgrade-1.1.sql")}),
               step("07/11/2025", "08/11/2025", {script("upgrade-1.2.sql")}),
               step("08/11/2025", "09/11/2025", {script("upgrade-1.3.sql")}),
               step("09/11/2025", "10/11/2025", {script("upgrade-1.3.sql")}),
               step("10/11/2025", "11/11/2025", {script("upgrade-1.4.sql")}),
               step("11/11/2025", kEnd, {script("upgrade-1.4.sql")})};
    runDriver(c);
    // Text1 is printed only when the run does not reach kEnd.
    EXPECT_EQ(key(), kEnd) << driver->Text1().toStdString();
    // The count is seven, not five, because 1.3 and 1.4 each run twice; their second runs must
    // also fail no statement.
    EXPECT_EQ(driver->tally().scriptsRun, 7);
    EXPECT_EQ(driver->tally().statementsFailed, 0) << driver->Text1().toStdString();

    QFile expected(chainFile(QStringLiteral("schema.txt")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(describe().join(QLatin1Char('\n')).toStdString(),
              sortedLines(QString::fromUtf8(expected.readAll()).split(QLatin1Char('\n')))
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // the rows there before: kept, and given the added NOT NULL columns' defaults
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Cliente WHERE Creado IS NOT NULL")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Notas FROM Cliente WHERE Id = 2")).toString(), "cliente antiguo");
    // Both columns are checked in one number: if Estado is a single digit, 50 means Total 5 and
    // Estado 0.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT CAST(Total AS int) * 10 + Estado FROM Pedido WHERE Id = 10")).toInt(),
        50);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Nota FROM Pedido WHERE Id = 10")).isNull());
    // the identities added to filled tables numbered their rows from the seed, by the increment
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Numero) FROM Cliente")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Linea FROM Pedido WHERE Id = 10")).toInt(), 100);
    // the new default and the renamed key at work
    exec(QStringLiteral("INSERT INTO Pedido (Id, ClienteId) VALUES (11, 2)"));
    // The insert gives no Total, so the 1 read back comes from the column's default.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(Total AS int) FROM Pedido WHERE Id = 11")).toInt(), 1);
    // A second row with Id 11 must be refused; only the failed status is checked, not its message.
    EXPECT_FALSE(session.gBaseDatos()
                     .gCnn.Execute(QStringLiteral("INSERT INTO Pedido (Id, ClienteId) VALUES (11, 1)"))
                     .ok());
    EXPECT_FALSE(session.gBaseDatos()
                     .gCnn.Execute(QStringLiteral("INSERT INTO Cliente (Id, Nombre) VALUES (3, 'Ana')"))
                     .ok());
    // the reference 1.1 made holds through both tables' rebuilds in 1.4
    EXPECT_TRUE(session.gBaseDatos()
                    .gCnn.Execute(QStringLiteral("INSERT INTO Pedido (Id, ClienteId) VALUES (12, 9)"))
                    .description()
                    .contains(QLatin1String("FOREIGN KEY constraint \"FK_Pedido_Cliente\"")));
    // Matching the constraint's name in the message shows that FK_Pedido_Cliente itself refused
    // the delete, not some other error.
    EXPECT_TRUE(session.gBaseDatos()
                    .gCnn.Execute(QStringLiteral("DELETE FROM Cliente WHERE Id = 1"))
                    .description()
                    .contains(QLatin1String("REFERENCE constraint \"FK_Pedido_Cliente\"")));
}

} // namespace
