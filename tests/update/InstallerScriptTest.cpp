#include "support/InstallerScript.h"
#include "ScriptStep.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

using namespace catalogues;
using namespace catalogues::forms;

namespace {

using InstallerScriptStep = ScriptStep;

// The script runs as one step's script; the step's own statement after it writes a date text day first, as
// the login reads it: the script's SET DATEFORMAT mdy ended with the script.
TEST_F(InstallerScriptStep, EveryRowIsAsSqlServerLeavesItAndTheDateOrderEndsWithTheScript)
{
    writeScript(QStringLiteral("pedidos.sql"), testsupport::installerScript());
    const QString end = QStringLiteral("10/10/2026");
    Catalogue c = update::stepsFrom2024();
    c.steps = {
        step("05/11/2025", "07/11/2025",
             {scriptDrops("pedidos.sql"),
              sql("INSERT INTO Pedidos (ClienteID, Fecha) VALUES (2, '02/03/2000')")}),
        step("07/11/2025", end, {sql("INSERT INTO Pedidos (ClienteID, Fecha) VALUES (1, '04/05/2001')")})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    driver.VerificaCampos();
    EXPECT_EQ(driver.fechaActual(), end) << driver.Text1().toStdString();
    EXPECT_EQ(driver.tally().scriptsRun, 1);
    EXPECT_EQ(driver.tally().statementsFailed, 0) << driver.Text1().toStdString();
    EXPECT_EQ(query("SELECT CONVERT(varchar(10), Fecha, 120) FROM Pedidos WHERE PedidoID > 10250 ORDER BY "
                    "PedidoID"),
              (QStringList{"2000-03-02", "2001-05-04"}));
    query("DELETE FROM Pedidos WHERE PedidoID > 10250");
    testsupport::expectInstalledRows([this](const QString& sql) { return query(sql); });
    EXPECT_EQ(query("SELECT @@LANGUAGE"), (QStringList{QString::fromUtf8("Español")}));
}

} // namespace
