// A set operation's column, an ORDER BY or GROUP BY item, MIN and MAX, a comparison and a binary beside an
// integer as SQL Server answers them: a column's collation comes from its branches by precedence (a
// COLLATE clause's, then a column's, then the database's), char's trailing blanks tell no texts apart, and
// binary bytes beside an int are that int.

#include "Fixture.h"

namespace {

class SetOperationCollations : public DialectTest {};

const char* const kSetUp[] = {
    "CREATE TABLE [dbo].[Fijos] ([c] char(4) NULL)",
    "create table dbo.Libres (v varchar(4) null)",
    "CREATE TABLE Paises (Nombre varchar(30) NULL)",
    "CREATE TABLE Claves (k varchar(10) COLLATE Latin1_General_CS_AS NULL)",
    "CREATE TABLE Lugares (l varchar(30) COLLATE Latin1_General_CI_AI NULL)",
    "CREATE TABLE Voces (v nvarchar(30) COLLATE Modern_Spanish_CI_AS NULL)",
    "CREATE TABLE Siglas (s varchar(10) COLLATE Latin1_General_CS_AI NULL)",
    "INSERT dbo.Fijos VALUES ('AB'),('CD')",
    "INSERT INTO dbo.Libres(v) VALUES('AB'),('ab'),('EF')",
    "INSERT Paises VALUES ('Italia'),('alemania'),('francia')",
    "INSERT Claves VALUES ('AB'),('ab')",
    "INSERT Lugares VALUES ('Córdoba'),('CORDOBA')",
    "INSERT Voces VALUES (N'ñandú'),(N'nube'),(N'oso'),(N'nada')",
    "INSERT Siglas VALUES ('ab'),('Ab'),('áb'),('ÁB')",
};

struct CollatedCase {
    const char* tsql;
    const char* rows; // the first column's values in order, joined by commas
};

TEST_F(SetOperationCollations, ColumnsTakeTheCollationTheirBranchesGive)
{
    for (const char* s : kSetUp)
        ok(QString::fromUtf8(s));
    const CollatedCase cases[] = {
        // default collation: case and char's trailing blanks tell nothing apart
        {"SELECT COUNT(*) FROM (SELECT c FROM dbo.Fijos UNION SELECT v FROM dbo.Libres) u", "3"},
        {"select count(*) from (select [c] from [dbo].[Fijos] except select [v] from [dbo].[Libres]) as u", "1"},
        {"SELECT RTRIM(c) FROM (SELECT c FROM Fijos\nINTERSECT\nSELECT v FROM Libres) u", "AB"},
        {"SELECT COUNT(*) FROM (SELECT c FROM Fijos UNION SELECT 'CD  ' /* padded */) u", "2"},
        {"SELECT COUNT(*) FROM (SELECT UPPER(v) AS v FROM Libres UNION ALL SELECT c FROM Fijos) u WHERE v='ab'",
         "3"},
        {"SELECT Nombre FROM Paises UNION SELECT 'zeta' ORDER BY Nombre", "alemania,francia,Italia,zeta"},
        {"SELECT Nombre FROM Paises ORDER BY CASE WHEN Nombre IS NULL THEN '' ELSE Nombre END",
         "alemania,francia,Italia"},
        {"SELECT [Nombre] FROM [dbo].[Paises] ORDER BY ISNULL(Nombre,'')+'' DESC", "Italia,francia,alemania"},
        {"SELECT COUNT(*) FROM (SELECT CASE WHEN v IS NULL THEN '' ELSE v END AS g FROM Libres\n"
         "GROUP BY CASE WHEN v IS NULL THEN '' ELSE v END) x",
         "2"},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT CASE WHEN v IS NULL THEN '' ELSE v END AS g FROM Libres) x", "2"},
        {"WITH x AS (SELECT CASE WHEN Nombre IS NULL THEN '' ELSE Nombre END AS n FROM Paises)\n"
         "SELECT COUNT(*) FROM x WHERE n='ITALIA'",
         "1"},
        {"SELECT COUNT(*) FROM Paises WHERE CASE WHEN Nombre IS NULL THEN '' ELSE Nombre END='ITALIA'", "1"},
        {"SELECT COUNT(*) FROM Paises WHERE 'ITALIA'=CASE WHEN Nombre IS NULL THEN '' ELSE Nombre END", "1"},
        {"SELECT COUNT(*) FROM Paises WHERE IIF(Nombre IS NULL,'',Nombre) IN ('ITALIA','x')", "1"},
        // a case-sensitive column's collation is the column's, whichever branch it is in
        {"SELECT COUNT(*) FROM (SELECT k FROM Claves UNION SELECT 'ab') u", "2"},
        {"SELECT COUNT(*) FROM (SELECT 'ab' AS k UNION SELECT k FROM Claves) u", "2"},
        {"SELECT COUNT(*) FROM (SELECT k FROM Claves UNION SELECT 'ab' COLLATE Latin1_General_CI_AS) u", "1"},
        {"SELECT COUNT(*) FROM (SELECT k FROM Claves UNION ALL SELECT 'Ab') u WHERE k='ab'", "1"},
        // accent-insensitive
        {"SELECT COUNT(*) FROM (SELECT l FROM Lugares UNION SELECT 'cordoba') u", "1"},
        {"SELECT COUNT(*) FROM (SELECT l FROM Lugares INTERSECT SELECT N'cordobá') u", "1"},
        // Modern_Spanish: ñ a letter of its own after n
        {"SELECT v FROM Voces UNION SELECT N'nene' ORDER BY 1", "nada,nene,nube,ñandú,oso"},
        {"SELECT v FROM dbo.Voces UNION ALL SELECT N'ñu' ORDER BY v", "nada,nube,ñandú,ñu,oso"},
        {"SELECT v FROM Voces ORDER BY CASE WHEN v IS NULL THEN N'' ELSE v END", "nada,nube,ñandú,oso"},
        // MIN and MAX of a computed text compare in its derived collation
        {"SELECT MIN(LTRIM(Nombre)) FROM Paises", "alemania"},
        {"select max(Nombre+'') from dbo.Paises", "Italia"},
        {"SELECT MAX(CASE WHEN Nombre IS NULL THEN '' ELSE Nombre END) FROM Paises", "Italia"},
        {"SELECT MAX(LEFT(v,1)) FROM Voces", "o"},
        {"SELECT TOP 1 MIN(ISNULL(Nombre,'')) OVER () FROM Paises", "alemania"},
        {"SELECT COUNT(*) FROM Paises HAVING MAX(UPPER(Nombre))='italia'", "3"},
        {"DECLARE @n varchar(30)\nSELECT @n=MIN(SUBSTRING(Nombre,1,30)) FROM Paises\nSELECT @n", "alemania"},
    };
    for (const CollatedCase& c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
}

// Either operand's COLLATE clause decides, else a column's collation that either brings (a function of it,
// a concatenation), else the database's: a variable, a parameter or a literal beside a computed text
// compares in the text's column's collation, whichever side it stands on.
TEST_F(SetOperationCollations, ComparisonsTakeTheCollationTheirOperandsDerive)
{
    for (const char* s : kSetUp)
        ok(QString::fromUtf8(s));
    const CollatedCase cases[] = {
        {"DECLARE @x varchar(10)='ab' SELECT COUNT(*) FROM Claves WHERE @x=RTRIM(k)", "1"},
        {"declare @x varchar(10) = 'AB'\nselect k from dbo.Claves where @x=k+'' /* CS */", "AB"},
        {"EXEC sp_executesql N'SELECT COUNT(*) FROM Claves WHERE @p=LTRIM([k])',N'@p varchar(5)','ab'", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE 'AB' BETWEEN RTRIM(k) AND k", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE 'AB' NOT BETWEEN RTRIM(k) AND k", "1"},
        {"SELECT COUNT(*) FROM Paises p, Claves c WHERE 'ab' IN (c.k)", "3"},
        {"SELECT COUNT(*) FROM Lugares WHERE N'cordoba'=RTRIM(l)", "2"},
        {"SELECT COUNT(*) FROM Lugares WHERE 'CORDOBA'=l+''", "2"},
        {"DECLARE @a varchar(5)='ab',@b varchar(5)='AB' SELECT CASE WHEN @a=@b THEN 1 ELSE 0 END", "1"},
        {"DECLARE @a varchar(5)='ab' SELECT CASE WHEN @a=UPPER(@a) THEN 1 ELSE 0 END", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE RTRIM(k)='ab' COLLATE Latin1_General_CI_AS", "2"},
        {"SELECT COUNT(*) FROM Claves WHERE LEN(k)=2 AND k<>UPPER(k)", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE k IN (SELECT 'ab')", "1"},
        {"SELECT COUNT(*) FROM Claves c WHERE c.k=(SELECT 'ab')", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE 'aB' IN (SELECT k FROM Claves)", "0"},
        {"SELECT COUNT(*) FROM Claves WHERE (SELECT TOP 1 k FROM Claves WHERE k='ab')='AB'", "0"},
        {"SELECT COUNT(*) FROM Paises WHERE 'italia' IN (SELECT TOP 1 LTRIM(Nombre) FROM Paises ORDER BY 1 DESC)",
         "3"},
        {"SELECT SUM(CASE LTRIM(Nombre) WHEN 'ITALIA' THEN 1 ELSE 0 END) FROM Paises", "1"},
        {"DECLARE @x varchar(5)='AB' SELECT SUM(CASE @x+'' WHEN k THEN 1 ELSE 0 END) FROM Claves", "1"},
        {"DECLARE @x varchar(9)='italia' SELECT SUM(CASE @x WHEN 'x' THEN 0 WHEN Nombre THEN 1 END) FROM Paises",
         "1"},
    };
    for (const CollatedCase& c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
    // two columns' collations that differ, in any comparison
    for (const char* tsql : {"SELECT COUNT(*) FROM Paises p JOIN Claves c ON p.Nombre IN (c.k)",
                             "SELECT COUNT(*) FROM Claves c JOIN Paises p ON LTRIM(c.k)=LTRIM(p.Nombre)",
                             "SELECT COUNT(*) FROM Claves c, Paises p WHERE c.k BETWEEN 'a' AND p.Nombre"})
        EXPECT_EQ(native(QString::fromUtf8(tsql)), 468) << tsql;
}

// LIKE, CHARINDEX, REPLACE and PATINDEX match in the collation their operands derive: a case-sensitive
// one tells capitals apart (its ranges run a, A, b, B ...), an accent-insensitive one letters of any accent.
TEST_F(SetOperationCollations, PatternsAndSearchesMatchInTheDerivedCollation)
{
    for (const char* s : kSetUp)
        ok(QString::fromUtf8(s));
    const CollatedCase cases[] = {
        {"SELECT COUNT(*) FROM Claves WHERE k LIKE 'a%'", "1"},
        {"SELECT COUNT(*) FROM dbo.Claves WHERE RTRIM([k]) LIKE 'a_'", "1"},
        {"DECLARE @v varchar(5)='ab' SELECT COUNT(*) FROM Claves WHERE @v LIKE k", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE k+'' NOT LIKE 'A%'", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE k LIKE '[a-z]B'", "1"},
        {"SELECT COUNT(*) FROM Lugares WHERE 'cordoba' LIKE LTRIM(l)", "2"},
        {"DECLARE @p varchar(10)='cordoba'\nSELECT COUNT(*) FROM Lugares WHERE l+'' LIKE @p", "2"},
        {"SELECT COUNT(*) FROM Lugares WHERE l LIKE 'cordoba' COLLATE Latin1_General_CI_AS", "1"},
        {"SELECT COUNT(*) FROM Paises WHERE Nombre LIKE 'ital%' COLLATE Latin1_General_CS_AS", "0"},
        {"SELECT COUNT(*) FROM Paises WHERE Nombre LIKE 'ital%'", "1"},
        {"SELECT COUNT(*) FROM Claves WHERE CHARINDEX('a',k)>0", "1"},
        {"SELECT REPLACE(k,'A','-') FROM Claves WHERE k='ab'", "ab"},
        {"SELECT PATINDEX('%B%',k) FROM Claves WHERE k='ab'", "0"},
        {"SELECT PATINDEX('%B%',k) FROM Claves WHERE k='AB'", "2"},
        // case-sensitive and accent-insensitive: capitals apart, accents not
        {"SELECT COUNT(*) FROM Siglas WHERE s LIKE 'a%'", "2"},
        {"SELECT COUNT(*) FROM dbo.Siglas WHERE [s] NOT LIKE '_b'", "1"},
        {"SELECT COUNT(*) FROM Siglas WHERE LTRIM(s) LIKE '[A-A]B'", "1"},
        {"DECLARE @p varchar(5)='AB' SELECT COUNT(*) FROM Siglas WHERE s LIKE @p", "1"},
        {"SELECT COUNT(*) FROM Siglas WHERE s LIKE 'A%' COLLATE Latin1_General_CI_AI", "4"},
        {"SELECT COUNT(*) FROM Siglas WHERE CHARINDEX('a',s)>0", "2"},
        {"SELECT REPLACE(s,'A','-') FROM Siglas WHERE s='AB'", "-B"},
    };
    for (const CollatedCase& c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
}

// The columns of a set operation whose branches bring two columns' different collations, none named by a
// COLLATE clause, have none: SQL Server refuses the statement (451), whichever branch and place.
TEST_F(SetOperationCollations, BranchesOfTwoColumnsCollationsAreRefused)
{
    for (const char* s : kSetUp)
        ok(QString::fromUtf8(s));
    for (const char* tsql : {
             "SELECT k FROM Claves UNION SELECT Nombre FROM Paises",
             "select Nombre from dbo.Paises except select [k] from [dbo].[Claves]",
             "SELECT COUNT(*) FROM (SELECT 1 AS i,k FROM Claves UNION ALL SELECT 2,Nombre FROM Paises) u",
             "SELECT l FROM Lugares INTERSECT SELECT s FROM Siglas",
             "SELECT k FROM Claves UNION SELECT 'x' UNION SELECT LTRIM(l) FROM Lugares",
         })
        EXPECT_EQ(native(QString::fromUtf8(tsql)), 451) << tsql;
    const CollatedCase cases[] = {
        {"SELECT COUNT(*) FROM (SELECT k FROM Claves\n"
         "UNION SELECT Nombre COLLATE Latin1_General_CS_AS FROM Paises) u",
         "5"},
        {"SELECT COUNT(*) FROM (SELECT k COLLATE database_default AS k FROM Claves\n"
         "UNION SELECT Nombre FROM Paises) x",
         "4"},
        {"SELECT COUNT(*) FROM (SELECT k FROM Claves c UNION SELECT c2.k FROM Claves c2) u", "2"},
    };
    for (const CollatedCase& c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
}

TEST_F(SetOperationCollations, BinaryBesideAnIntegerIsTheIntegerItsBytesMake)
{
    const CollatedCase cases[] = {
        {"SELECT SUBSTRING(0x0400,1,1)&4", "4"},
        {"SELECT CAST(0x04 AS varbinary(1))&5", "4"},
        {"select 5 & convert(varbinary(1), 0x04)", "4"},
        {"DECLARE @b varbinary(2)=0x0104 SELECT @b|1", "261"},
        {"DECLARE @b binary(1)=0x06 SELECT @b&3|8", "10"},
    };
    for (const CollatedCase& c : cases)
        EXPECT_EQ(column(QString::fromUtf8(c.tsql)).toStdString(), c.rows) << c.tsql;
}

// An audit trail's UPDATE trigger as public scripts write it: COLUMNS_UPDATED() is a varbinary of one bit a
// column, so a byte of it tests a column and the whole is kept as its bytes.
TEST_F(SetOperationCollations, ColumnsUpdatedIsAVarbinary)
{
    ok("CREATE TABLE dbo.Clientes (Id int NOT NULL, Nombre varchar(30) NULL, Ciudad varchar(30) NULL)");
    ok("CREATE TABLE dbo.Auditoria (Tabla sysname NOT NULL, Columnas varbinary(8) NULL, Campo int NULL)");
    ok("CREATE TRIGGER [dbo].[trClientes] ON [dbo].[Clientes] FOR UPDATE AS\n"
       "BEGIN\n"
       "  SET NOCOUNT ON\n"
       "  INSERT dbo.Auditoria (Tabla, Columnas) VALUES ('Clientes', COLUMNS_UPDATED())\n"
       "  IF (SUBSTRING(COLUMNS_UPDATED(),1,1) & power(2,(3-1))) > 0\n"
       "    INSERT dbo.Auditoria (Tabla, Campo) VALUES ('Clientes', 3) -- Ciudad\n"
       "END");
    ok("INSERT dbo.Clientes VALUES (1, 'Ana', 'Lugo')");
    ok("UPDATE dbo.Clientes SET Ciudad='Vigo' WHERE Id=1");
    ok("UPDATE dbo.Clientes SET Nombre='Eva' WHERE Id=1");
    EXPECT_EQ(column("SELECT CAST(DATALENGTH(Columnas) AS varchar(2))+':'+CONVERT(varchar(10),Columnas,1) "
                     "FROM dbo.Auditoria WHERE Columnas IS NOT NULL")
                  .toStdString(),
              "1:0x04,1:0x02");
    EXPECT_EQ(column("SELECT COUNT(*) FROM dbo.Auditoria WHERE Campo=3").toStdString(), "1");
}

} // namespace
