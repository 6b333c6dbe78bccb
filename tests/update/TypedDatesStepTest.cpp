// Steps whose scripts copy dates between columns and variables of different date types and compare them with
// date texts, run by the update run on the embedded engine in the login's day-first session and under the
// script's own SET DATEFORMAT ymd: a date converts by its parts, never read again as a text in the session's
// order, and a text beside it is read as its type (a subquery's column its own table's, a view's over a union
// the highest of its branches'). SQL Server's answers.

#include "ScriptStep.h"

using namespace catalogues::forms;

namespace {

const char kInvoicesScript[] = R"(CREATE TABLE [dbo].[Facturas] (
  [Id] int NOT NULL PRIMARY KEY,
  [Fecha] date NOT NULL,
  [Contabilizada] datetime NULL,
  [Aviso] smalldatetime NULL)
GO
CREATE TABLE dbo.Asientos (IdFactura int NOT NULL, Fecha datetime NOT NULL)
GO
CREATE VIEW dbo.vFacturas AS SELECT Id, Fecha FROM dbo.Facturas
GO
INSERT INTO dbo.Facturas (Id, Fecha) VALUES (1, '20240305'), (2, '20241201'), (3, '20241231')
GO
-- the ledger takes each invoice's date
UPDATE dbo.Facturas SET Contabilizada = Fecha, Aviso = Fecha
INSERT INTO dbo.Asientos (IdFactura, Fecha) SELECT v.Id, v.Fecha FROM dbo.vFacturas v
GO
DECLARE @ultima datetime
SELECT @ultima = MAX(Fecha) FROM dbo.Facturas
INSERT INTO dbo.Asientos (IdFactura, Fecha) VALUES (0, @ultima)
GO
-- the notice of the first of December is withdrawn
UPDATE dbo.Facturas SET Aviso = NULL WHERE CONVERT(date, Contabilizada) = '20241201'
GO
-- and those of the invoices entered on the last day
UPDATE dbo.Facturas SET Aviso = NULL
WHERE EXISTS (SELECT 1 FROM dbo.Asientos a WHERE a.IdFactura = Facturas.Id AND Fecha = '20241231')
GO
CREATE VIEW dbo.vMovimientos AS
SELECT Id, Fecha FROM dbo.Facturas UNION ALL SELECT IdFactura, Fecha FROM dbo.Asientos
GO
CREATE TABLE dbo.Cierres (Ultimo datetime NULL)
INSERT INTO dbo.Cierres (Ultimo) SELECT MAX(Fecha) FROM dbo.vMovimientos WHERE Fecha < '20241231'
GO
)";

class TypedDatesStep : public ScriptStep {
protected:
    // Each invoice's date as the ledger took it.
    void expectLedger()
    {
        EXPECT_EQ(query("SELECT CONVERT(varchar(23), Contabilizada, 121) + '|' + ISNULL(CONVERT(varchar(16), "
                        "Aviso, 121), '-') "
                        "FROM Facturas ORDER BY Id"),
                  (QStringList{"2024-03-05 00:00:00.000|2024-03-05 00:00", "2024-12-01 00:00:00.000|-",
                               "2024-12-31 00:00:00.000|-"}));
        EXPECT_EQ(query("SELECT CONVERT(varchar(10), Fecha, 103) FROM Asientos ORDER BY IdFactura"),
                  (QStringList{"31/12/2024", "05/03/2024", "01/12/2024", "31/12/2024"}));
        EXPECT_EQ(query("SELECT CONVERT(varchar(23), Ultimo, 121) FROM Cierres"),
                  (QStringList{"2024-12-01 00:00:00.000"}));
    }
};

TEST_F(TypedDatesStep, ADayFirstSessionCopiesDatesAsTheyAre)
{
    runScriptStep(QStringLiteral("FACTURAS.sql"), kInvoicesScript, "facturas.sql");
    expectLedger();
}

TEST_F(TypedDatesStep, AYearFirstScriptCopiesDatesAsTheyAre)
{
    runScriptStep(QStringLiteral("FACTURAS.sql"), QByteArray("SET DATEFORMAT ymd\nGO\n") + kInvoicesScript,
                  "facturas.sql");
    expectLedger();
}

} // namespace
