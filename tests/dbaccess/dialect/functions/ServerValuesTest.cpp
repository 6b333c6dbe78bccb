#include "Fixture.h"

// Values as SQL Server computes them: a replacement of ISNULL takes its first argument's type, money reads
// currency signs and commas, ISNUMERIC answers for any number type, Español's day names, real keeps a
// single's digits; a text that is no number, a TOP count that is none, a SUM of texts refused with the
// server's numbers.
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
        {"SELECT CAST('abc' AS money)", fails, 235},
        {"SELECT CONVERT(decimal(10,2), 'doce')", fails, 8114},
        {"SELECT CAST('x1' AS float)", fails, 8114},
        {"DECLARE @r real = 1234567.891; SELECT CAST(@r AS float)", 1234567.875},
        {"SELECT CAST(CAST(1234567.891 AS REAL) AS float)", 1234567.875},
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

TEST_F(ServerValues, CountsAndSumsOfTheWrongTypeAreRefused)
{
    ok("CREATE TABLE [dbo].[Lineas] (Id int PRIMARY KEY, Codigo varchar(10), Nombre nvarchar(20), Peso real)");
    ok("INSERT INTO Lineas VALUES (1,'10','uno',1234567.891),(2,'20','dos',0.1),(3,'x','tres',NULL)");
    const QVariant fails;
    const ServerAnswer cases[] = {
        {"DECLARE @n int = 2 SELECT TOP (@n) Id FROM Lineas ORDER BY Id DESC", 3},
        {"DECLARE @n int = -1 SELECT TOP (@n) Id FROM Lineas", fails, 1014},
        {"declare @n bigint\nselect top(@n) * from dbo.Lineas", fails, 1014},
        {"SELECT TOP (-1) Id FROM Lineas", fails, 127},
        {"SELECT SUM(Codigo) FROM Lineas", fails, 8117},
        {"SELECT AVG(l.Nombre) FROM dbo.Lineas l WHERE l.Id<3", fails, 8117},
        {"SELECT SUM([Id]) FROM [Lineas]", 6},
        {"SELECT CAST(Peso AS float) FROM Lineas WHERE Id=1", 1234567.875},
    };
    expectAnswers(cases);
    EXPECT_EQ(tsql_->execute("SELECT SUM(Codigo) FROM Lineas").error.description,
              "Operand data type varchar is invalid for sum operator.");
    // a table variable's key names the variable
    const auto r = tsql_->execute("DECLARE @t TABLE (k int PRIMARY KEY)\nINSERT INTO @t VALUES (1),(1)");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 2627);
    EXPECT_TRUE(r.error.description.contains("Cannot insert duplicate key in object 'dbo.@t'."))
        << r.error.description.toStdString();
}

// A type's bytes, digits and kind as the catalogue's functions give them, over a column of each type and the
// objects beside it.
TEST_F(ServerValues, CatalogueFunctionsAnswerForEachType)
{
    ok("CREATE TABLE [dbo].[Tipos] (t tinyint, s smallint, i int PRIMARY KEY, b bigint, f float, r real, m "
       "money,\n"
       "sm smallmoney, d decimal(12,2), w decimal(30,4), c char(5), n nvarchar(20), x varchar(max),\n"
       "v varbinary(16), dt datetime, bt bit)");
    ok("create function dbo.Filas() returns table as return (select 1 as n)");
    const ServerAnswer cases[] = {
        {"SELECT COL_LENGTH('Tipos','t')", 1},
        {"SELECT COL_LENGTH('dbo.Tipos','s')", 2},
        {"SELECT COL_LENGTH(N'[Tipos]','i')", 4},
        {"SELECT COL_LENGTH('Tipos','b')", 8},
        {"SELECT COL_LENGTH('Tipos','f')", 8},
        {"SELECT COL_LENGTH('Tipos','r')", 4},
        {"SELECT COL_LENGTH('Tipos','m')", 8},
        {"SELECT COL_LENGTH('Tipos','sm')", 4},
        {"SELECT COL_LENGTH('Tipos','d')", 9},
        {"SELECT COL_LENGTH('Tipos','w')", 17},
        {"SELECT COL_LENGTH('Tipos','c')", 5},
        {"SELECT COL_LENGTH('Tipos','n')", 40},
        {"SELECT COL_LENGTH('Tipos','x')", -1},
        {"SELECT COL_LENGTH('Tipos','v')", 16},
        {"SELECT COL_LENGTH('Tipos','dt')", 8},
        {"SELECT COL_LENGTH('Tipos','bt')", 1},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'i','Precision')", 10},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'d','Precision')", 12},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'d','Scale')", 2},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'m','Precision')", 19},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'f','Precision')", 53},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('Tipos'),'dt','Precision')", 23},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS smallint),'Precision')", 5},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS tinyint),'Precision')", 3},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS real),'Precision')", 24},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS bit),'Precision')", 1},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS smallmoney),'Precision')", 10},
        {"SELECT SQL_VARIANT_PROPERTY(CAST(1 AS money),'Scale')", 4},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('Tipos'),'IsUserTable')", 1},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('Tipos'),'IsView')", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('Tipos'),'TableHasPrimaryKey')", 1},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('Tipos'),'TableHasForeignKey')", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Filas'),'IsTableFunction')", 1},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Filas'),'IsInlineFunction')", 1},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Filas'),'IsScalarFunction')", 0},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('dbo.Filas'),'IsUserTable')", 0},
    };
    expectAnswers(cases);
}
