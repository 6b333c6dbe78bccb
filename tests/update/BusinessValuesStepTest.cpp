// A step whose script keeps a customers' table as the family's databases keep it, run by the update run on
// the embedded engine: the names written in capitals with their accents, an average price per family of
// articles stored exactly, and the distinct codes counted as the collation tells them apart. SQL Server's
// answers.

#include "ScriptStep.h"

#include <QStringEncoder>

using namespace catalogues::forms;

namespace {

// The family's scripts are Windows-1252 files.
QByteArray windows1252(const QString& text)
{
    QStringEncoder encode("windows-1252");
    return encode(text);
}

const char16_t kCustomersScript[] =
    uR"(CREATE TABLE [dbo].[Clientes] (
  [IdCliente] int NOT NULL CONSTRAINT [PK_Clientes] PRIMARY KEY,
  [Nombre] varchar(60) NOT NULL,
  [Codigo] varchar(10) NULL)
GO
CREATE TABLE dbo.Articulos (Id int NOT NULL PRIMARY KEY, Familia char(3) NOT NULL, Precio decimal(10,2) NOT NULL)
GO
CREATE TABLE dbo.Resumen (Familia char(3) NOT NULL, PrecioMedio decimal(12,4) NULL, Codigos int NULL)
GO
INSERT INTO dbo.Clientes VALUES (1, 'Muñoz Ibáñez, José', 'ES1 '), (2, 'Peñón Álvarez', 'es1'),
  (3, 'Ñandú Comercial', ' ES2')
INSERT INTO dbo.Articulos VALUES (1,'A01',1), (2,'A01',2), (3,'A01',2), (4,'A01',2), (5,'B02',2.50)
GO
-- the names in capitals, as the invoices print them
UPDATE dbo.Clientes SET Nombre = UPPER(Nombre)
GO
INSERT INTO dbo.Resumen (Familia, PrecioMedio)
SELECT Familia, SUM(Precio)/COUNT(*) FROM dbo.Articulos GROUP BY Familia
UPDATE dbo.Resumen SET Codigos = (SELECT COUNT(DISTINCT LTRIM(c.Codigo)) FROM dbo.Clientes c)
GO
)";

using BusinessValuesStep = ScriptStep;

TEST_F(BusinessValuesStep, NamesInCapitalsAveragePricesAndDistinctCodesAreTheServers)
{
    runScriptStep(QStringLiteral("CLIENTES.sql"), windows1252(QString::fromUtf16(kCustomersScript)),
                  "clientes.sql");
    EXPECT_EQ(query("SELECT Nombre FROM Clientes ORDER BY IdCliente"),
              (QStringList{QStringLiteral("MUÑOZ IBÁÑEZ, JOSÉ"), QStringLiteral("PEÑÓN ÁLVAREZ"),
                           QStringLiteral("ÑANDÚ COMERCIAL")}));
    EXPECT_EQ(query("SELECT CAST(PrecioMedio AS varchar(20)) FROM Resumen ORDER BY Familia"),
              (QStringList{"1.7500", "2.5000"}));
    EXPECT_EQ(query("SELECT DISTINCT Codigos FROM Resumen"), QStringList{"2"});
}

// A suppliers' table whose tax code is unique where known: a second supplier without one is refused as the
// server refuses it, and the step's other batches run; documents keyed by uniqueidentifier come first as the
// server orders them.
const char16_t kSuppliersScript[] =
    uR"(CREATE TABLE dbo.Proveedores (Id int NOT NULL PRIMARY KEY, Nombre varchar(40) NOT NULL,
  Nif varchar(12) NULL CONSTRAINT UQ_Proveedores_Nif UNIQUE)
GO
INSERT INTO dbo.Proveedores (Id, Nombre) VALUES (1, 'Sin NIF')
GO
-- a second supplier without a NIF
INSERT INTO dbo.Proveedores (Id, Nombre) VALUES (2, 'Otro sin NIF')
GO
INSERT INTO dbo.Proveedores VALUES (3, 'Peñón', 'B12345678')
GO
CREATE TABLE dbo.Documentos (Id uniqueidentifier NOT NULL PRIMARY KEY, Numero int NOT NULL)
CREATE TABLE dbo.Primero (Numero int NULL)
GO
INSERT INTO dbo.Documentos VALUES ('00000000-0000-0000-0000-000000000001', 1),
  ('01000000-0000-0000-0000-000000000000', 2)
INSERT INTO dbo.Primero SELECT TOP 1 Numero FROM dbo.Documentos ORDER BY Id
GO
)";

using BusinessKeysStep = StepScriptRun;

TEST_F(BusinessKeysStep, ASecondSupplierWithoutTaxCodeIsRefusedAndDocumentsComeInTheServersOrder)
{
    const Outcome out = runScript(windows1252(QString::fromUtf16(kSuppliersScript)));
    expectFailures(out, 1,
                   {{"Violation of UNIQUE KEY constraint 'UQ_Proveedores_Nif'. Cannot insert duplicate key in "
                     "object 'dbo.Proveedores'. The duplicate key value is (<NULL>).",
                     1}});
    EXPECT_EQ(query("SELECT Id FROM Proveedores ORDER BY Id"), (QStringList{"1", "3"}));
    EXPECT_EQ(query("SELECT Numero FROM Primero"), QStringList{"2"});
}

// Orders dated as the family's scripts date them: the clock as the row's default, a delivery written in the
// session's day-first order, a due date a millisecond before a day.
const char16_t kOrdersScript[] = uR"(CREATE TABLE dbo.Pedidos (Id int NOT NULL PRIMARY KEY,
  Alta datetime NOT NULL CONSTRAINT DF_Pedidos_Alta DEFAULT (getdate()),
  Entrega smalldatetime NULL, Vence datetime NULL)
GO
INSERT INTO dbo.Pedidos (Id, Entrega) VALUES (1, '08/06/2024 10:20:45')
INSERT INTO dbo.Pedidos (Id) VALUES (2)
UPDATE dbo.Pedidos SET Vence = DATEADD(ms, -1, DATEADD(day, 30, CONVERT(datetime, '01/06/2024', 103)))
GO
)";

TEST_F(BusinessValuesStep, DatesAreHeldOnTheirTypesGrid)
{
    runScriptStep(QStringLiteral("PEDIDOS.sql"), windows1252(QString::fromUtf16(kOrdersScript)),
                  "pedidos.sql");
    EXPECT_EQ(query("SELECT CONVERT(varchar(23), Vence, 121) FROM Pedidos ORDER BY Id"),
              (QStringList{"2024-07-01 00:00:00.000", "2024-07-01 00:00:00.000"}));
    EXPECT_EQ(query("SELECT CONVERT(varchar(16), Entrega, 120) FROM Pedidos WHERE Id = 1"),
              QStringList{"2024-06-08 10:21"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM Pedidos WHERE DATEPART(ms, Alta) % 10 NOT IN (0, 3, 7)"),
              QStringList{"0"});
}

} // namespace
