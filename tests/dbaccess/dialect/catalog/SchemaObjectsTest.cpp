/*
 * Checks that objects in schemas other than dbo are made, resolved by one-, two- and three-part
 * names, listed in the catalogue views and renamed as SQL Server does. The batch tables run in
 * order through runBatches, and each entry relies on what the entries before it left. An entry
 * with an error number must fail with that native number; otherwise it must succeed and, where an
 * answer is given, return it. The installer test drives its batches directly through ok, scalar
 * and column.
 */
#include "Fixture.h"

// Objects of a schema other than dbo: made, found and listed by their two-part names, beside dbo's objects of
// the same name. SQL Server's answers, one batch after the other on one database.
class SchemaObjectsTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

const SchemaObjectsTest::BatchAnswer kSchemaAnswers[] = {
    {"CREATE SCHEMA ventas"},
    {"create schema [Produccion] authorization [dbo];"},
    {"CREATE SCHEMA VENTAS", nullptr, 2714},
    {"CREATE TABLE ventas.pedidos (id int IDENTITY(1,1) PRIMARY KEY, cliente varchar(20) NOT NULL)"},
    {"CREATE TABLE [Produccion].[marcas]([id] INT NOT NULL PRIMARY KEY,[nombre] NVARCHAR(30))"},
    {"CREATE TABLE compras.facturas (id int)", nullptr, 2760},
    {"CREATE TABLE dbo.pedidos (id int, total money)"},
    {"INSERT INTO ventas.pedidos(cliente) VALUES ('ana'),('luis')"},
    {"INSERT pedidos (id,total) VALUES (7, 1.5)"},
    {"SELECT COUNT(*) FROM ventas.pedidos", "2"},
    {"SELECT COUNT(*) FROM [dbo].[pedidos]", "1"},
    {"SELECT pedidos.cliente FROM ventas.pedidos WHERE pedidos.id=2", "luis"},
    {"SELECT ventas.pedidos.cliente FROM Ventas.Pedidos WHERE id=1", "ana"},
    {"SELECT p.cliente FROM [ventas].[pedidos] AS p JOIN dbo.pedidos d ON d.id=p.id+6", "ana"},
    {"SELECT x.cliente FROM ventas.pedidos x, Produccion.marcas WHERE x.id=1", nullptr},
    // a one-part name is dbo's, as for a user whose default schema is dbo
    {"SELECT cliente FROM pedidos", nullptr, 207},
    {"SELECT nombre FROM marcas", nullptr, 208},
    {"SELECT CASE WHEN OBJECT_ID(N'[ventas].[pedidos]','U')<>OBJECT_ID('dbo.pedidos') THEN 1 ELSE 0 END", "1"},
    {"SELECT OBJECT_ID('compras.pedidos')", "NULL"},
    {"SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('ventas.pedidos'))+'.'+OBJECT_NAME(OBJECT_ID('ventas.pedidos'))",
     "ventas.pedidos"},
    {"SELECT SCHEMA_NAME(schema_id) FROM sys.tables WHERE object_id=OBJECT_ID('Produccion.marcas')",
     "Produccion"},
    {"SELECT name FROM sys.tables WHERE schema_id=SCHEMA_ID('ventas')", "pedidos"},
    {"SELECT SCHEMA_NAME()+'|'+SCHEMA_NAME(1)+'|'+CAST(SCHEMA_ID('dbo') AS varchar)", "dbo|dbo|1"},
    {"SELECT COUNT(*) FROM sys.schemas WHERE name IN ('dbo','ventas','Produccion','sys')", "4"},
    {"SELECT s.name FROM sys.objects o JOIN sys.schemas s ON s.schema_id=o.schema_id WHERE o.name='marcas'",
     "Produccion"},
    {"SELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME='marcas'", "Produccion"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME='pedidos'", "2"},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA='ventas' AND TABLE_NAME='pedidos'",
     "2"},
    {"SELECT uid FROM sysobjects WHERE name='marcas'", "6"},
    {"SET IDENTITY_INSERT ventas.pedidos ON\r\nINSERT INTO ventas.pedidos (id, cliente) VALUES (10,'eva')\r\n"
     "SET IDENTITY_INSERT ventas.pedidos OFF"},
    {"UPDATE ventas.pedidos SET cliente='EVA' WHERE id=10"},
    {"DELETE FROM ventas.pedidos WHERE cliente='EVA'"},
    {"SELECT COUNT(*) FROM ventas.pedidos", "2"},
    // keys, indexes, views and procedures of the schema, and what they name in another
    {"CREATE TABLE ventas.lineas (pedido int NOT NULL REFERENCES ventas.pedidos (id),\r\n"
     "  marca int NULL, FOREIGN KEY (marca) REFERENCES Produccion.marcas(id) ON DELETE CASCADE)"},
    {"INSERT INTO ventas.lineas (pedido) VALUES (99)", nullptr, 547},
    {"INSERT INTO Produccion.marcas VALUES (1, N'Acme')\r\nINSERT INTO ventas.lineas VALUES (1, 1)"},
    {"DELETE FROM Produccion.marcas"},
    {"SELECT COUNT(*) FROM ventas.lineas", "0"},
    {"CREATE NONCLUSTERED INDEX ix_cliente ON ventas.pedidos (cliente)"},
    {"CREATE VIEW ventas.resumen\r\n  WITH SCHEMABINDING\r\nAS\r\nSELECT P.cliente, COUNT(*) AS n\r\n"
     "FROM ventas.pedidos AS P GROUP BY P.cliente"},
    {"SELECT n FROM ventas.resumen WHERE cliente='ana'", "1"},
    {"CREATE PROCEDURE ventas.alta @c varchar(20) AS INSERT INTO ventas.pedidos (cliente) VALUES (@c)"},
    {"EXEC ventas.alta 'rosa'"},
    {"SELECT COUNT(*) FROM ventas.pedidos", "3"},
    {"SELECT ROUTINE_SCHEMA FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME='alta'", "ventas"},
    {"EXEC alta 'rosa'", nullptr, 2812},
    {"DROP SCHEMA ventas", nullptr, 3729},
    {"DROP VIEW ventas.resumen"},
    {"DROP PROCEDURE ventas.alta"},
    {"DROP INDEX ix_cliente ON ventas.pedidos"},
    {"DROP TABLE ventas.lineas, ventas.pedidos"},
    {"DROP SCHEMA ventas"},
    {"DROP SCHEMA ventas", nullptr, 15151},
    {"SELECT COUNT(*) FROM sys.schemas WHERE name='ventas'", "0"},
    {"SELECT COUNT(*) FROM dbo.pedidos", "1"},
};

// Functions and procedures of a schema, called by their two- and three-part names wherever a name stands.
const SchemaObjectsTest::BatchAnswer kSchemaModuleAnswers[] = {
    {"CREATE SCHEMA util"},
    {"CREATE SCHEMA [lib]"},
    {"CREATE FUNCTION util.Siguiente(@x INT)\r\nRETURNS INT\r\nAS\r\nBEGIN\r\n\tRETURN @x+1\r\nEND"},
    {"SELECT util.Siguiente(1)", "2"},
    {"select [util].[Siguiente]( 2 )", "3"},
    {"SELECT EMPRESA.util.Siguiente(3)", "4"},
    {"SELECT util . /* parte */ Siguiente(4)", "5"},
    {"IF util.Siguiente(1)<>2 RAISERROR('mal',16,1)"},
    // one part is dbo's, where no such function is
    {"SELECT Siguiente(1)", nullptr, 195},
    {"SELECT dbo.Siguiente(1)", nullptr, 4121},
    {"SELECT otro.Siguiente(1)", nullptr, 4121},
    {"CREATE FUNCTION [util].[Partes](@n int)\r\nRETURNS @t TABLE (v int)\r\nAS\r\nBEGIN\r\n"
     "  INSERT @t VALUES (@n), (@n*2)\r\n  RETURN\r\nEND"},
    {"CREATE FUNCTION util.Una(@n int) RETURNS TABLE AS RETURN (SELECT @n AS v)"},
    {"SELECT SUM(v) FROM util.Partes(5)", "15"},
    {"SELECT SUM(b.v) FROM util.Partes(1) a CROSS APPLY [util].[Una](a.v) b", "3"},
    {"SELECT COUNT(*) FROM EMPRESA.util.Una(7)", "1"},
    {"CREATE TABLE lib.Libros (ISBN varchar(14) PRIMARY KEY, Copias int DEFAULT util.Siguiente(0),\r\n"
     "  Mas AS util.Siguiente(Copias))"},
    {"CREATE PROCEDURE lib.RegistrarLibro @ISBN varchar(14), @Copias int = NULL\r\nAS\r\n"
     "SET NOCOUNT ON;\r\nIF @Copias IS NULL INSERT lib.Libros (ISBN) VALUES (@ISBN)\r\n"
     "ELSE INSERT lib.Libros (ISBN, Copias) VALUES (@ISBN, @Copias)"},
    {"EXEC lib.RegistrarLibro @ISBN = '9780000000001'"},
    {"EXEC [lib].[RegistrarLibro] @Copias=4,@ISBN='9780000000002'"},
    {"EXECUTE lib.RegistrarLibro '9780000000003', 6"},
    {"DECLARE @p sysname = N'[lib].[RegistrarLibro]'\r\nEXEC @p @ISBN='9780000000004'"},
    {"SELECT SUM(Copias)*100+SUM(Mas) FROM lib.Libros", "1216"},
    {"EXEC RegistrarLibro @ISBN='x'", nullptr, 2812},
    {"CREATE TRIGGER lib.trLibros ON lib.Libros AFTER DELETE AS\r\n"
     "INSERT lib.Libros (ISBN, Copias) SELECT 'B'+ISBN, util.Siguiente(Copias) FROM deleted"},
    {"DELETE lib.Libros WHERE ISBN='9780000000002'"},
    {"SELECT Copias FROM lib.Libros WHERE ISBN='B9780000000002'", "5"},
    {"CREATE VIEW lib.Resumen AS SELECT util.Siguiente(COUNT(*)) AS n FROM lib.Libros"},
    {"SELECT n FROM lib.Resumen", "5"},
    {"SELECT ROUTINE_SCHEMA+'.'+ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME='Partes'",
     "util.Partes"},
    {"ALTER FUNCTION util.Siguiente(@x int) RETURNS int AS BEGIN RETURN @x+10 END"},
    {"SELECT util.Siguiente(1)", "11"},
    {"DROP FUNCTION util.Partes"},
    {"SELECT COUNT(*) FROM sys.objects WHERE name='Partes'", "0"},
};

} // namespace

// Siguiente is x+1 until the ALTER near the end. Libros then gets Copias 1 (default), 4, 6 and 1
// (again the default, through the procedure name held in @p), which sum to 12, and Mas is
// Copias+1, summing to 16, hence 12*100+16=1216. Deleting the row with 4 makes the trigger add
// B9780000000002 with Siguiente(4)=5. Four rows remain, so the view answers 5. Partes(5) yields 5
// and 10, summing to 15.
TEST_F(SchemaObjectsTest, FunctionsAndProceduresOfASchemaAreCalledByTheirNames)
{
    // The ALTER FUNCTION comes after every answer computed with x+1, so moving it earlier would
    // change the 1216, the trigger's 5 and the view's 5.
    runBatches(kSchemaModuleAnswers);
}

// A one-part name resolves to dbo. SELECT cliente FROM pedidos therefore reaches dbo.pedidos,
// which has no cliente column, and marcas has no dbo table at all.
TEST_F(SchemaObjectsTest, ObjectsOfASchemaAreMadeFoundAndListedByTheirTwoPartNames)
{
    runBatches(kSchemaAnswers);
}

// The installers that make their own schemas first, cut to their smallest form: tables whose keys reference
// one another across schemas, filled with their identities given, and a view bound to them.
TEST_F(SchemaObjectsTest, AnInstallerOfItsOwnSchemasRuns)
{
    // production is made without AUTHORIZATION and Sales with it, so both forms are exercised
    // before any table names them.
    ok("CREATE SCHEMA production;");
    ok("CREATE SCHEMA Sales AUTHORIZATION dbo;");
    // Sales.Orders' key references production.categories, so categories must come first in this
    // one batch. The index is then made on the new Orders table.
    ok("CREATE TABLE production.categories (\r\n\tcategory_id INT IDENTITY (1, 1) PRIMARY KEY,\r\n"
       "\tcategory_name VARCHAR (255) NOT NULL\r\n);\r\n"
       "CREATE TABLE Sales.Orders\r\n(\r\n  orderid INT NOT NULL IDENTITY,\r\n  categoryid INT NOT NULL,\r\n"
       "  qty INT NOT NULL,\r\n  CONSTRAINT PK_Orders PRIMARY KEY(orderid),\r\n"
       "  CONSTRAINT FK_Orders_Categories FOREIGN KEY(categoryid)\r\n"
       "    REFERENCES production.categories (category_id) ON DELETE CASCADE ON UPDATE CASCADE\r\n);\r\n"
       "CREATE NONCLUSTERED INDEX idx_nc_categoryid ON Sales.Orders(categoryid);");
    // category_id 1 and 2 are given explicitly, and IDENTITY_INSERT is turned off before the
    // orders take their orderid from the identity. Their categoryid 1 and 2 must already exist, or
    // the foreign key refuses them.
    ok("SET IDENTITY_INSERT production.categories ON;  \r\n"
       "INSERT INTO production.categories(category_id,category_name) VALUES(1,'Children Bicycles')\r\n"
       "INSERT INTO production.categories(category_id,category_name) VALUES(2,'Comfort Bicycles')\r\n"
       "SET IDENTITY_INSERT production.categories OFF;  \r\n"
       "INSERT INTO Sales.Orders(categoryid, qty) VALUES(1, 3), (2, 4), (2, 5);");
    ok("CREATE VIEW Sales.OrderTotals\r\n  WITH SCHEMABINDING\r\nAS\r\n\r\nSELECT\r\n  C.category_name,\r\n"
       "  SUM(O.qty) AS qty\r\nFROM Sales.Orders AS O\r\n  JOIN production.categories AS C\r\n"
       "    ON C.category_id = O.categoryid\r\nGROUP BY C.category_name;");
    // Children Bicycles sorts before Comfort Bicycles. Category 1 has qty 3 and category 2 has
    // 4+5=9, hence 3,9.
    EXPECT_EQ(column("SELECT qty FROM Sales.OrderTotals ORDER BY category_name"), QStringLiteral("3,9"));
    // ON DELETE CASCADE on FK_Orders_Categories removes category 2's two orders along with it.
    ok("DELETE FROM production.categories WHERE category_id=2");
    // Only the order of category 1 remains.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sales.Orders").toInt(), 1);
    // TABLES also lists the view. production sorts before Sales, which only a case-insensitive
    // order gives, and Orders sorts before OrderTotals.
    EXPECT_EQ(column("SELECT TABLE_SCHEMA+'.'+TABLE_NAME FROM INFORMATION_SCHEMA.TABLES\r\n"
                     "ORDER BY TABLE_SCHEMA, TABLE_NAME"),
              QStringLiteral("production.categories,Sales.Orders,Sales.OrderTotals"));
}

namespace {

// sp_rename of a column or an index named with its table's schema, as upgrade chains write it.
const SchemaObjectsTest::BatchAnswer kSchemaRenames[] = {
    {"CREATE SCHEMA ventas"},
    {"CREATE TABLE ventas.Pedido (Id int PRIMARY KEY, Importe money, Nota varchar(10))\n"
     "CREATE INDEX IX_Nota ON ventas.Pedido (Nota)\nINSERT ventas.Pedido VALUES (1, 5, 'a')"},
    {"CREATE TABLE dbo.Pedido (Id int, Importe money)"},
    {"EXEC sp_rename 'ventas.Pedido.Importe', 'Total', 'COLUMN'"},
    {"exec sp_rename N'[ventas].[Pedido].[Nota]', N'Texto', N'column';"},
    {"EXEC sp_rename @objname='ventas.Pedido.IX_Nota', @newname='IX_Texto', @objtype='INDEX'"},
    {"SELECT CAST(Id AS varchar)+'|'+CAST(Total AS varchar)+'|'+Texto FROM ventas.Pedido", "1|5.00|a"},
    {"SELECT name FROM sys.indexes WHERE object_id=OBJECT_ID('ventas.Pedido') AND name LIKE 'IX%'", "IX_Texto"},
    // dbo's table of the same name is another
    {"SELECT COUNT(*) FROM sys.columns WHERE object_id=OBJECT_ID('dbo.Pedido') AND name='Importe'", "1"},
    {"EXEC sp_rename 'dbo.Pedido.Importe', 'Monto', 'COLUMN'"},
    {"SELECT COUNT(Monto) FROM Pedido", "0"},
    {"EXEC sp_rename 'compras.Pedido.Total', 'X', 'COLUMN'", nullptr, 208},
};

} // namespace

// sp_rename takes the schema as the first of three parts in plain, bracketed and named-parameter
// forms. Renaming inside ventas must leave dbo.Pedido's Importe alone, and that column is then
// renamed on its own to Monto. COUNT(Monto) is 0 because dbo.Pedido has no rows, and a schema that
// does not exist gives an error.
TEST_F(SchemaObjectsTest, AColumnOrIndexNamedWithItsSchemaIsRenamed)
{
    // Total reads 5.00 because the renamed column keeps its money type, which casts to varchar
    // with two decimals.
    runBatches(kSchemaRenames);
}
