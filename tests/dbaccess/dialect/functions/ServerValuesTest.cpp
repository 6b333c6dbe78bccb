#include "Fixture.h"

// Values as SQL Server computes them: a replacement of ISNULL takes its first argument's type, money reads
// currency signs and commas, ISNUMERIC answers for any number type, Español's day names.
class ServerValues : public DialectTest {};

TEST_F(ServerValues, EachAsTheServerComputesIt)
{
    using Case = ServerAnswer;
    const QVariant fails;
    const Case cases[] = {
        {"DECLARE @int_null int; SELECT COALESCE(@int_null, 2.7)", "2.7"},
        {"SELECT ISNULL(CAST(NULL AS int), 2.7)", 2},
        {"select isnull(convert(int, null), 2.7)", 2},
        {"DECLARE @i int\nSELECT ISNULL(@i,2.7)", 2},
        {"DECLARE @i INT; SELECT ISNULL(@i, 5)", 5},
        {"DECLARE @m money; SELECT ISNULL(@m, 2.71828)", "2.7183"},
        {"DECLARE @d decimal(5,1) SELECT ISNULL(@d,2.77)", "2.8"},
        {"SELECT CAST('12,50' AS money)", "1250"},
        {"SELECT CONVERT(money,'$1,000.5')", "1000.5"},
        {"SELECT CONVERT(MONEY, '-$3')", "-3"},
        {"DECLARE @m money='12,50' SELECT @m", "1250"},
        {"SELECT ISNUMERIC('$')", 1},
        {"SELECT ISNUMERIC('1,000')", 1},
        {"SELECT ISNUMERIC('.')", 1},
        {"SELECT IsNumeric('-')", 1},
        {"SELECT ISNUMERIC('1e5')", 1},
        {"SELECT ISNUMERIC('')", 0},
        {"SELECT ISNUMERIC('abc')", 0},
        {"SELECT ISNUMERIC('1-')", 0},
        {"SET LANGUAGE Español; SELECT DATENAME(weekday,'20261215')", "martes"},
        {"SET LANGUAGE [Español]\nSELECT DATENAME(dw, '2026-12-15T10:00:00')+' '+DATENAME(month,'20261215')",
         "martes Diciembre"},
    };
    expectAnswers(cases);
}

TEST_F(ServerValues, MoneyColumnsReadCommasAndCurrencySigns)
{
    ok("CREATE TABLE Precios (Id int, Importe money)");
    ok("INSERT INTO Precios VALUES (1,'1,250.50')");
    ok("INSERT INTO Precios (Id, Importe) VALUES (2, '$7')");
    EXPECT_EQ(column("SELECT Importe FROM Precios ORDER BY Id"), "1250.5,7");
    EXPECT_EQ(native("INSERT INTO Precios VALUES (3,'doce')"), 235);
}
