#include "Fixture.h"

// Statistics as upgrade chains make and drop them: listed in sys.stats and sys.stats_columns beside the
// indexes', found there before a column is dropped, and in the way of a column's drop while they name it.
class StatisticsTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

const StatisticsTest::BatchAnswer kStatistics[] = {
    {"CREATE TABLE Pedido (Id int PRIMARY KEY, Cliente int, Fecha datetime, Nota varchar(20))"},
    {"CREATE INDEX IX_Pedido_Fecha ON Pedido (Fecha)"},
    {"CREATE STATISTICS ST_Pedido_Cliente ON dbo.Pedido (Cliente, Fecha) WITH FULLSCAN, NORECOMPUTE"},
    {"create statistics [ST_Nota] on [Pedido]([Nota]) where Nota is not null"},
    {"SELECT COUNT(*) FROM sys.stats WHERE object_id=OBJECT_ID('Pedido')", "4"},
    {"SELECT CAST(user_created AS varchar)+CAST(no_recompute AS varchar)+CAST(has_filter AS varchar) FROM "
     "sys.stats WHERE name='ST_Pedido_Cliente'",
     "110"},
    {"SELECT c.name FROM sys.stats s JOIN sys.stats_columns sc ON sc.object_id=s.object_id AND "
     "sc.stats_id=s.stats_id JOIN sys.columns c ON c.object_id=sc.object_id AND c.column_id=sc.column_id "
     "WHERE "
     "s.name='ST_Pedido_Cliente' AND sc.stats_column_id=2",
     "Fecha"},
    {"CREATE STATISTICS ST_Nota ON Pedido (Id)", nullptr, 1913},
    {"CREATE STATISTICS IX_Pedido_Fecha ON Pedido (Id)", nullptr, 1913},
    {"CREATE STATISTICS ST_X ON Pedido (NoHay)", nullptr, 1911},
    {"CREATE STATISTICS ST_X ON NoHay (Id)", nullptr, 1088},
    {"ALTER TABLE Pedido DROP COLUMN Nota", nullptr, 5074},
    // the chain's way: find the statistics of the column, drop them, then the column
    {"DECLARE @s sysname\r\nSELECT @s=s.name FROM sys.stats s JOIN sys.stats_columns sc ON "
     "sc.object_id=s.object_id "
     "AND sc.stats_id=s.stats_id WHERE s.object_id=OBJECT_ID(N'dbo.Pedido') AND sc.column_id=COLUMNPROPERTY("
     "OBJECT_ID(N'dbo.Pedido'),'Nota','ColumnId') AND s.user_created=1\r\n"
     "IF @s IS NOT NULL EXEC('DROP STATISTICS dbo.Pedido.'+@s)\r\nALTER TABLE Pedido DROP COLUMN Nota"},
    {"DROP STATISTICS Pedido.ST_Nota", nullptr, 3701},
    {"DROP STATISTICS Pedido.ST_Pedido_Cliente, #t.ST"},
    {"SELECT COUNT(*) FROM sys.stats WHERE object_id=OBJECT_ID('Pedido')", "2"},
    {"CREATE STATISTICS ST_Cliente ON Pedido (Cliente)"},
    {"DROP TABLE Pedido"},
    {"CREATE TABLE Pedido (Id int, Cliente int)"},
    {"SELECT COUNT(*) FROM sys.stats_columns", "0"},
    {"CREATE STATISTICS ST_Cliente ON Pedido (Cliente)"},
    {"UPDATE STATISTICS Pedido ST_Cliente"},
};

} // namespace

TEST_F(StatisticsTest, StatisticsAreListedAndDropped)
{
    runBatches(kStatistics);
}
