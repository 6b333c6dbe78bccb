#include "SqlFixture.h"
#include "sqltools/ConsoleModel.h"
#include "support/InstallerScript.h"

namespace {

class ConsoleInstaller : public SqlTest {
protected:
    QStringList query(const QString& sql)
    {
        ado::Recordset rs;
        QStringList out;
        const ado::Status st = db().gCnn.Execute(sql, nullptr, &rs);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << " -> " << st.description().toStdString();
        for (; st.ok() && rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
};

// The script chosen in the console runs whole; after it the connection reads dates day first again.
TEST_F(ConsoleInstaller, EveryRowIsAsSqlServerLeavesItAndTheDateOrderEndsWithTheRun)
{
    const QString path = script(QStringLiteral("pedidos.sql"), testsupport::installerScript());
    sqltools::ConsoleModel console(ts.services(), db());
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.Ejecutar(QString(), path, /*permiteDrop=*/true, {});
    for (const sqltools::ConsoleRow& row : console.rows())
        EXPECT_TRUE(row.exec.isEmpty() || row.outcome == QStringLiteral("Ejecutado..."))
            << row.outcome.toStdString();
    testsupport::expectInstalledRows([this](const QString& sql) { return query(sql); });
    EXPECT_EQ(query("SELECT CONVERT(varchar(10), CAST('02/03/2000' AS datetime), 120)"),
              (QStringList{"2000-03-02"}));
}

} // namespace
