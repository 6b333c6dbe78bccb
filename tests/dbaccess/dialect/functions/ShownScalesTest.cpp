#include "AnswerTables.h"
#include "Fixture.h"

// A value keeps its type's scale wherever it is read from (a view, a window function, a derived table), and
// AVG is of its argument's type however it is written (over DISTINCT values, over a window), its sum held to
// that type's range. SQL Server's answers.
class ShownScales : public DialectTest {};

namespace {

using ScaleAnswer = DialectTest::ServerAnswer;
const QVariant kRefused;

const char* const kPricesSetUp[] = {
    "CREATE TABLE [dbo].[Precios] ([Id] int NOT NULL PRIMARY KEY, [Precio] decimal(12,2) NULL, "
    "[Importe] money NULL, [Unidades] int NULL)",
    "INSERT INTO dbo.Precios VALUES (1, 0.80, 10, 1), (2, 100, 10.5, 2), (3, 3, 3, 2)",
    "CREATE VIEW dbo.vPrecios AS SELECT Id, Precio, Importe, Unidades FROM dbo.Precios",
    "CREATE TABLE dbo.Grandes (N int NOT NULL)",
    "INSERT INTO dbo.Grandes VALUES (2147483647), (1)",
};

const ScaleAnswer kScales[] = {
    // through a view
    {"SELECT CONVERT(varchar, Precio) FROM dbo.vPrecios WHERE Id = 1", "0.80"},
    {"select convert(varchar(20), v.Importe) from vPrecios v where v.Id = 1", "10.00"},
    {"SELECT CAST([Precio] AS varchar(10)) FROM [dbo].[vPrecios] WHERE [Id]=2", "100.00"},
    // window functions give their argument's type
    {"SELECT TOP 1 CAST(LEAD(Precio, 1) OVER (ORDER BY Id) AS varchar(10)) FROM Precios ORDER BY Id",
     "100.00"},
    {"SELECT TOP 1 CONVERT(varchar(10), FIRST_VALUE([Precio]) OVER (ORDER BY [Id] DESC)) FROM [Precios]",
     "3.00"},
    {"SELECT TOP 1 CONVERT(varchar, LAG(Precio) OVER (ORDER BY Id)) FROM Precios ORDER BY Id DESC", "100.00"},
    {"SELECT TOP 1 CAST(LAST_VALUE(Importe) OVER (ORDER BY Id ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED "
     "FOLLOWING) AS varchar(20)) FROM Precios",
     "3.00"},
    // a choice of values is of their type together, a NULL one aside
    {"SELECT CONVERT(varchar(20), IIF(Id = 2, Precio, NULL)) FROM Precios WHERE Id = 2", "100.00"},
    {"select convert(varchar(20), iif([Id]<>2, null, [Precio])) from [dbo].[vPrecios] where [Id]=2", "100.00"},
    {"SELECT CONVERT(varchar(20), IIF(Id = 1, Precio, Importe)) FROM Precios WHERE Id = 1", "0.8000"},
    // a union's column has the scale its branches' take together
    {"SELECT CONVERT(varchar(20), MAX(x)) FROM (SELECT Precio AS x FROM Precios UNION ALL SELECT CAST(1.5 AS "
     "decimal(5,3))) u",
     "100.000"},
    {"WITH c AS (SELECT Precio AS x FROM Precios UNION SELECT CAST(1.5 AS decimal(5,3))) SELECT "
     "CONVERT(varchar(20), MIN(x)) FROM c",
     "0.800"},
    // AVG of an int is an int, however it is written
    {"SELECT AVG(Unidades) FROM Precios", 1},
    {"SELECT AVG(DISTINCT Unidades) FROM Precios", 1},
    {"select avg(distinct p.Unidades) from dbo.Precios p", 1},
    {"SELECT TOP 1 AVG(Unidades) OVER () FROM Precios", 1},
    {"SELECT TOP 1 AVG([Unidades]) OVER (PARTITION BY [Unidades]) FROM [Precios] ORDER BY [Id] DESC", 2},
    {"SELECT AVG(x.Unidades) FROM (SELECT Unidades FROM Precios) AS x", 1},
    {"SELECT AVG(Unidades) FROM vPrecios", 1},
    // AVG of decimals has six places at least, of money is money
    {"SELECT CAST(AVG(DISTINCT Precio) AS varchar(20)) FROM Precios", "34.600000"},
    {"SELECT TOP 1 CONVERT(varchar(20), AVG(Importe) OVER ()) FROM Precios", "7.83"},
    {"SELECT TOP 1 CONVERT(varchar(20), AVG(Importe) OVER (), 2) FROM Precios", "7.8333"},
    // the sum of an int AVG is an int
    {"SELECT AVG(N) FROM Grandes", kRefused, 8115},
    {"SELECT AVG(DISTINCT N) FROM dbo.Grandes", kRefused, 8115},
    {"SELECT AVG(CAST(N AS bigint)) FROM Grandes", 1073741824},
};

const bool kScalesRespelled = answertables::spellingsHold({"ShownScalesTest.kScales", kScales, kPricesSetUp});

} // namespace

TEST_F(ShownScales, AValueKeepsItsTypesScaleAndAverageItsType)
{
    for (const char* sql : kPricesSetUp)
        ok(QString::fromUtf8(sql));
    expectAnswers(kScales);
}

// The columns of a result say their types: a window's value and a view's column are of their column's, a
// union's of its branches' together.
TEST_F(ShownScales, ResultColumnsAreOfTheirColumnsTypes)
{
    for (const char* sql : kPricesSetUp)
        ok(QString::fromUtf8(sql));
    auto r = ok(QStringLiteral("SELECT LAG(Precio) OVER (ORDER BY Id) AS Anterior, FIRST_VALUE(Importe) OVER "
                               "(ORDER BY Id) FROM vPrecios"));
    ASSERT_EQ(r.rowColumns.size(), 2u);
    EXPECT_EQ(r.rowColumns[0].type.toStdString(), "decimal(12,2)");
    EXPECT_EQ(r.rowColumns[1].type.toStdString(), "money");
    // a set operation's columns: the type of highest precedence among the branches', and its values in it
    ok(QStringLiteral("CREATE TABLE dbo.Fechas (Dia date NULL, Hora datetime NULL, Tasa decimal(5,3) NULL)"));
    ok(QStringLiteral("INSERT INTO dbo.Fechas VALUES ('20240305', '20240305 10:11:12', 1.5)"));
    auto u = ok(QStringLiteral("SELECT Dia, Precio FROM Fechas, Precios WHERE Id = 2 UNION ALL SELECT Hora, "
                               "Tasa FROM dbo.Fechas"));
    ASSERT_EQ(u.rowColumns.size(), 2u);
    EXPECT_EQ(u.rowColumns[0].type.toStdString(), "datetime");
    EXPECT_EQ(u.rowColumns[1].type.toStdString(), "decimal(13,3)");
    ASSERT_TRUE(u.rows && u.rows->next());
    EXPECT_TRUE(u.rows->value(0).toString().startsWith(QLatin1String("2024-03-05T00:00:00")))
        << u.rows->value(0).toString().toStdString();
    ok(QStringLiteral("CREATE TABLE dbo.Altas (Nombre varchar(20) NULL)"));
    ok(QStringLiteral("CREATE TABLE dbo.Bajas (Nombre varchar(20) NULL)"));
    auto n = ok(QStringLiteral("SELECT a.Nombre FROM Altas a UNION SELECT [b].[Nombre] FROM [dbo].[Bajas] [b]"));
    ASSERT_EQ(n.rowColumns.size(), 1u);
    EXPECT_EQ(n.rowColumns[0].type.toStdString(), "varchar(20)");
}
