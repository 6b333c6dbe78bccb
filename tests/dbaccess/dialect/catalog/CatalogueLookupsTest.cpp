#include "Fixture.h"

// Objects found by name in any case, whether the layer's list of the schema was read since the schema last
// moved or not: identities, a table named as an index, indexes of one name on two tables, a name another kind
// of object holds. SQL Server's answers, one batch after the other on one database.
class CatalogueLookups : public DialectTest {};

namespace {

const DialectTest::BatchAnswer kLookups[] = {
    {"CREATE TABLE Cuentas (id int IDENTITY(5,5) PRIMARY KEY, n varchar(9))"},
    {"INSERT INTO CUENTAS (n) VALUES ('a'),('b')\r\nSELECT SUM(id) FROM cuentas", "15"},
    // the list read first (OBJECT_ID reads it), then the identity found in it
    {"create table [Años] (id int identity(1,1), v int)"},
    {"SELECT CASE WHEN OBJECT_ID('años') IS NULL THEN 0 ELSE 1 END", "1"},
    {"insert into [AÑOS](v) values (3),(4);select max(id) from años", "2"},
    {"CREATE TABLE pedidos (id int, fecha datetime)"},
    {"CREATE INDEX lineas ON pedidos (fecha)"},
    {"SELECT CASE WHEN OBJECT_ID('pedidos') IS NULL THEN 0 ELSE 1 END", "1"},
    // a table takes the name of an index of another table, the list read or not since the index was made
    {"CREATE TABLE LINEAS (id int)"},
    {"CREATE INDEX ventas ON pedidos (id)\r\nCREATE TABLE [Ventas] (x int)"},
    {"INSERT lineas VALUES (1)\r\nINSERT ventas VALUES (2)\r\n"
     "SELECT (SELECT SUM(id) FROM Lineas)+(SELECT x FROM VENTAS)",
     "3"},
    {"SELECT COUNT(*) FROM sys.indexes WHERE object_id=OBJECT_ID('pedidos') AND name IN ('lineas','ventas')",
     "2"},
    // an index's name is its table's: one name on two tables, found on each whatever its case
    {"CREATE INDEX ix_fecha ON pedidos (fecha)"},
    {"CREATE INDEX IX_FECHA ON lineas (id)"},
    {"/* again */ CREATE INDEX Ix_Fecha ON [LINEAS] (id)", nullptr, 1913},
    {"CREATE INDEX ix_fecha ON lineas (id DESC) WITH (DROP_EXISTING = ON)"},
    {"CREATE INDEX IX_OTRO ON lineas (id) WITH (DROP_EXISTING=ON)", nullptr, 7999},
    {"DROP INDEX lineas.ix_fecha\r\nDROP INDEX PEDIDOS.IX_FECHA"},
    {"SELECT COUNT(*) FROM sys.indexes WHERE name='ix_fecha'", "0"},
    // a name another kind of object holds
    {"CREATE VIEW Lineas AS SELECT 1 AS a", nullptr, 2714},
    {"CREATE PROCEDURE [AÑOS] AS SELECT 1", nullptr, 2714},
    {"CREATE VIEW LineasVista AS SELECT id FROM lineas"},
    {"CREATE TABLE lineasvista (id int)", nullptr, 2714},
};

TEST_F(CatalogueLookups, NamesAreFoundInAnyCaseWhetherTheListWasReadOrNot)
{
    runBatches(kLookups);
}

} // namespace
