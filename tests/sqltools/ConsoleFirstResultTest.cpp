#include "SqlFixture.h"
#include "sqltools/ConsoleModel.h"

namespace {

class ConsoleFirstResult : public SqlTest {};

// A batch of several queries opens on its first result set, as a recordset on SQL Server does: the console
// shows it, and a recordset of the connection reads it.
TEST_F(ConsoleFirstResult, ABatchShowsItsFirstResultSet)
{
    sqltools::ConsoleModel console(ts.services(), db());
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.Ejecutar(
        QStringLiteral("select 'primero' AS [uno]\r\n-- luego\r\nSELECT 'segundo' AS dos,2 AS n"), QString(),
        /*permiteDrop=*/false, {});
    ASSERT_EQ(console.results().size(), 1u);
    EXPECT_EQ(console.results()[0].rows.rowCount(), 1);
    EXPECT_EQ(console.results()[0].rows.text(0, 0), QStringLiteral("primero"));

    ado::Recordset rs;
    ASSERT_TRUE(db().gCnn.Execute(QStringLiteral("SELECT 1 AS a;SELECT 2 AS b"), nullptr, &rs).ok());
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.value(0).toInt(), 1);
}

} // namespace
