#include "Fixture.h"

// A value of a date type written into a column or a variable of another date type converts by its parts,
// wherever it comes from (a column, a variable, a view): the engine's stored text of a date is never read
// again in the session's date order, so a day-first session neither swaps day and month nor fails past the
// 12th. SQL Server's answers, the same whatever SET DATEFORMAT says.
class WrittenDates : public DialectTest, public ::testing::WithParamInterface<const char*> {};

namespace {

using Batch = DialectTest::BatchAnswer;

const Batch kWritten[] = {
    {"CREATE TABLE [dbo].[Partes]([Id] int NOT NULL, [Dia] date NULL, [Alta] datetime NULL, "
     "[Corta] smalldatetime NULL, [Marca] datetime2(3) NULL)"},
    {"INSERT INTO dbo.Partes (Id, Dia, Marca) VALUES (1, '20240305', '20240305 10:11:12.123'), "
     "(2, '20241201', NULL), (3, '20241231', NULL)"},
    {"CREATE VIEW dbo.vPartes AS SELECT Id, Dia, Marca FROM dbo.Partes"},
    // UPDATE ... SET from another column
    {"UPDATE dbo.Partes SET Alta = Dia, [Corta]=[Dia]"},
    {"SELECT CONVERT(varchar(23), Alta, 121) FROM Partes WHERE Id = 1", "2024-03-05 00:00:00.000"},
    {"SELECT CONVERT(varchar(23),[Alta],121) FROM [Partes] WHERE [Id]=2", "2024-12-01 00:00:00.000"},
    {"select convert(varchar(23), alta, 121) from partes where id = 3", "2024-12-31 00:00:00.000"},
    {"SELECT CONVERT(varchar(16), Corta, 121) FROM Partes WHERE Id = 3", "2024-12-31 00:00"},
    {"UPDATE p SET p.Alta = p.Marca, Corta = Marca FROM dbo.Partes p WHERE p.Id = 1"},
    {"SELECT CONVERT(varchar(23), Alta, 121) + '|' + CONVERT(varchar(16), Corta, 121) FROM Partes WHERE Id = "
     "1",
     "2024-03-05 10:11:12.123|2024-03-05 10:11"},
    // INSERT ... SELECT, from a table and from a view
    {"CREATE TABLE dbo.Copia (Alta datetime NULL, Corta smalldatetime NULL)"},
    {"INSERT INTO dbo.Copia (Alta, Corta)\nSELECT Dia, Dia FROM dbo.Partes WHERE Id = 3"},
    {"INSERT dbo.Copia SELECT v.Dia, v.Dia FROM dbo.vPartes AS v WHERE v.Id = 1"},
    {"SELECT COUNT(*) FROM Copia WHERE CONVERT(varchar(16), Alta, 121) = CONVERT(varchar(16), Corta, 121)",
     "2"},
    {"SELECT MAX(CONVERT(varchar(23), Alta, 121)) FROM Copia", "2024-12-31 00:00:00.000"},
    {"SELECT MIN(CONVERT(varchar(23), Alta, 121)) FROM Copia", "2024-03-05 00:00:00.000"},
    // a variable assigned from a column, a view, a subquery or another variable
    {"DECLARE @alta datetime\nSELECT @alta = Dia FROM Partes WHERE Id = 3\nSELECT CONVERT(varchar(23), "
     "@alta, 121)",
     "2024-12-31 00:00:00.000"},
    {"declare @a datetime; select @a = v.Dia from dbo.vPartes v where v.Id = 1; select convert(varchar(23), "
     "@a, 121)",
     "2024-03-05 00:00:00.000"},
    {"DECLARE @c smalldatetime; SET @c = (SELECT Dia FROM Partes WHERE Id = 2); SELECT CONVERT(varchar(16), "
     "@c, 121)",
     "2024-12-01 00:00"},
    {"DECLARE @d date = '20241231', @a datetime\nSET @a = @d\nSELECT CONVERT(varchar(23), @a, 121)",
     "2024-12-31 00:00:00.000"},
    {"DECLARE @d date = '20240305'\nUPDATE Partes SET Alta = @d WHERE Id = 2\nSELECT CONVERT(varchar(23), "
     "Alta, 121) "
     "FROM Partes WHERE Id = 2",
     "2024-03-05 00:00:00.000"},
    // CAST over a view's column
    {"SELECT CONVERT(varchar(23), CAST(v.Dia AS datetime), 121) FROM dbo.vPartes v WHERE v.Id = 1",
     "2024-03-05 00:00:00.000"},
    {"SELECT CONVERT(varchar(16), CONVERT(smalldatetime, Dia), 121) FROM vPartes WHERE Id = 3",
     "2024-12-31 00:00"},
};

} // namespace

TEST_P(WrittenDates, ADateConvertsByItsPartsInAnyDateOrder)
{
    ok(QStringLiteral("SET DATEFORMAT %1").arg(QLatin1String(GetParam())));
    runBatches(kWritten);
}

INSTANTIATE_TEST_SUITE_P(DateOrders, WrittenDates, ::testing::Values("dmy", "ymd"));
