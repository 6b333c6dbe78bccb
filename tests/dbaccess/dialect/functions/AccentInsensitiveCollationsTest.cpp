// Texts compared in an accent-insensitive collation, named by a column or a COLLATE clause, as SQL Server
// compares them: á, Á, a and A are one letter wherever texts meet (=, LIKE, DISTINCT, GROUP BY, ORDER BY, an
// index, a unique key), ñ is n but in Modern_Spanish, where it stays a letter of its own.
#include "AnswerTables.h"

class AccentInsensitiveCollations : public DialectTest {};

namespace {

using Answer = DialectTest::ServerAnswer;

const char* const kCustomersSetUp[] = {
    "CREATE TABLE [dbo].[Clientes] ([Id] int NOT NULL PRIMARY KEY, [Nombre] varchar(40) COLLATE "
    "Latin1_General_CI_AI NULL, [Apellido] nvarchar(40) NULL, [Alias] nvarchar(20) COLLATE "
    "Modern_Spanish_CI_AI "
    "NULL)",
    "INSERT INTO dbo.Clientes VALUES (1,'Núñez',N'Núñez',N'Peña'),(2,'NUNEZ',N'NUNEZ',N'PENA'),"
    "(3,'nuñez',N'nuñez',N'peña'),(4,'Pérez',N'Pérez',N'Ñandú'),(5,'PEREZ',N'PEREZ',N'Nora')",
    "create index IX_Clientes_Nombre on Clientes(Nombre)",
    "CREATE TABLE Codigos (c varchar(10) COLLATE SQL_Latin1_General_CP1_CI_AI NOT NULL CONSTRAINT UQ_Codigos "
    "UNIQUE, e nvarchar(10) COLLATE Modern_Spanish_CI_AI NULL CONSTRAINT UQ_Codigos_e UNIQUE)",
    "INSERT INTO Codigos (c, e) VALUES ('Peña', N'Peña')",
};

const Answer kAccentInsensitive[] = {
    // a COLLATE clause
    {"SELECT CASE WHEN 'árbol' = 'ARBOL' COLLATE Latin1_General_CI_AI THEN 1 ELSE 0 END", 1},
    {"SELECT CASE WHEN N'Núñez'=N'NUNEZ' COLLATE SQL_Latin1_General_CP1_CI_AI THEN 1 ELSE 0 END", 1},
    {"SELECT CASE WHEN 'árbol' = 'ARBOL' THEN 1 ELSE 0 END", 0},
    {"select case when 'Núñez'='NUÑEZ' collate Modern_Spanish_CI_AI then 1 else 0 end", 1},
    {"SELECT CASE WHEN 'Núñez' = 'NUNEZ' COLLATE Modern_Spanish_CI_AI THEN 1 ELSE 0 END", 0},
    // a column's collation, through its index, beside a variable, counted and grouped
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre = 'nunez'", 3},
    {"DECLARE @b varchar(40) = 'PEREZ'\nSELECT COUNT(*) FROM Clientes WHERE Nombre = @b", 2},
    {"SELECT COUNT(DISTINCT Nombre) FROM Clientes", 2},
    {"SELECT COUNT(DISTINCT [Apellido]) FROM [dbo].[Clientes]", 5},
    {"SELECT COUNT(DISTINCT Apellido COLLATE Latin1_General_CI_AI) FROM Clientes", 2},
    {"SELECT COUNT(DISTINCT Alias) FROM Clientes", 4},
    {"SELECT COUNT(*) FROM (SELECT Nombre FROM Clientes GROUP BY Nombre) AS g", 2},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT Apellido COLLATE Latin1_General_CI_AI AS a FROM Clientes) AS d",
     2},
    // ORDER BY: Modern_Spanish sorts ñ after n
    {"SELECT TOP 1 Alias FROM Clientes WHERE Id > 3 ORDER BY Alias", "Nora"},
    {"SELECT TOP 1 Alias FROM Clientes WHERE Id>3 ORDER BY Alias COLLATE Latin1_General_CI_AI", "Ñandú"},
    // LIKE in the value's collation, or the one the statement names beside it
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre LIKE 'nu_ez'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE Apellido LIKE N'nu_ez'", 2},
    {"SELECT COUNT(*) FROM Clientes WHERE Apellido COLLATE Latin1_General_CI_AI LIKE N'%ÑEZ'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE Apellido LIKE 'NÚ%' COLLATE Latin1_General_CI_AI", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE Alias LIKE 'PEN_'", 1},
    {"SELECT COUNT(*) FROM Clientes WHERE Alias COLLATE Latin1_General_CI_AI LIKE 'PEN_'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE Alias NOT LIKE '[a-n]%'", 4},
    {"SELECT COUNT(*) FROM Clientes WHERE Alias COLLATE Latin1_General_CI_AI NOT LIKE '[a-n]%'", 3},
    // unique keys and indexes hold one text of each spelling without its accents
    {"INSERT INTO Codigos (c, e) VALUES ('PENA', N'X')", QVariant(), 2627},
    {"INSERT INTO Codigos (c, e) VALUES ('Z', N'PEÑA')", QVariant(), 2627},
    {"INSERT INTO Codigos (c, e) VALUES ('Z', N'PENA'); SELECT COUNT(*) FROM Codigos", 2},
    {"CREATE UNIQUE INDEX UX_Clientes_Nombre ON Clientes (Nombre)", QVariant(), 1505},
};

const bool kAccentInsensitiveRespelled = answertables::spellingsHold(
    {"AccentInsensitiveCollationsTest.kAccentInsensitive", kAccentInsensitive, kCustomersSetUp});

// An expression over a column takes the column's collation (a function of it, a join, ISNULL, a CASE), and so
// do the texts beside it; two columns' collations compared meet in neither (468).
const Answer kColumnExpressions[] = {
    {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Nombre) = 'nunez'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE RTRIM ( [Nombre] )='NUNEZ  '", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE UPPER(Nombre) = N'NÚÑEZ'", 3},
    {"select count(*) from Clientes c where lower(c.Nombre) = 'perez'", 2},
    {"SELECT COUNT(*) FROM Clientes WHERE SUBSTRING(Nombre, 1, 2) = 'nu'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre + 'x' = 'NUNEZX'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE ISNULL(Nombre, '') = 'Perez'", 2},
    {"SELECT COUNT(*) FROM Clientes WHERE CASE WHEN Id > 0 THEN Nombre ELSE '' END = 'nunez'", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE 'nunez' = /* al revés */ LTRIM(Nombre)", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Nombre) IN ('nunez', 'x')", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Nombre) LIKE 'nu_ez'", 3},
    {"SELECT COUNT(DISTINCT LTRIM(Nombre)) FROM Clientes", 2},
    {"SELECT COUNT(*) FROM (SELECT UPPER(Nombre) AS n FROM Clientes GROUP BY UPPER(Nombre)) AS g", 2},
    {"SELECT COUNT(*) FROM (SELECT DISTINCT RTRIM(Nombre) AS n FROM Clientes) AS d", 2},
    // a column of the default collation, and Modern_Spanish's ñ, as before
    {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Apellido) = 'nunez'", 1},
    {"SELECT COUNT(*) FROM Clientes WHERE UPPER(Alias) = 'PENA'", 1},
    {"SELECT COUNT(*) FROM Clientes WHERE UPPER(Alias) = 'PEÑA'", 2},
    // two columns' collations
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre = Apellido", QVariant(), 468},
    {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Nombre) <> Apellido", QVariant(), 468},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre = Apellido COLLATE Latin1_General_CI_AI", 5},
    {"SELECT COUNT(*) FROM Clientes a JOIN Clientes b ON a.Nombre = b.Nombre", 13},
};

// CHARINDEX, REPLACE and PATINDEX search in their operands' collation: without regard to accents in an
// accent-insensitive one, ñ still a letter of its own in Modern_Spanish.
const Answer kTextSearches[] = {
    {"SELECT CHARINDEX('u', 'Núñez' COLLATE Latin1_General_CI_AI)", 2},
    {"SELECT CHARINDEX('u', 'Núñez')", 0},
    {"SELECT CHARINDEX('N', 'Núñez' COLLATE SQL_Latin1_General_CP1_CI_AI, 2)", 3},
    {"SELECT CHARINDEX('N', 'Núñez' COLLATE Modern_Spanish_CI_AI, 2)", 0},
    {"SELECT REPLACE('Núñez' COLLATE Latin1_General_CI_AI, 'nu', 'X')", "Xñez"},
    {"SELECT REPLACE(N'Ópera única', N'U' COLLATE Latin1_General_CI_AI, N'_')", "Ópera _nica"},
    {"SELECT PATINDEX('%ne%', 'Núñez' COLLATE Latin1_General_CI_AI)", 3},
    {"SELECT PATINDEX('%ne%', 'Núñez')", 0},
    {"SELECT COUNT(*) FROM Clientes WHERE CHARINDEX(N'ñ', Nombre) > 0", 3},
    {"SELECT COUNT(*) FROM Clientes WHERE CHARINDEX(N'ñ', Apellido) > 0", 2},
    {"SELECT REPLACE(Nombre, 'e', '*') FROM Clientes WHERE Id = 4", "P*r*z"},
    {"SELECT PATINDEX('%[ú]%', Nombre) FROM Clientes WHERE Id = 2", 2},
};

// The catalogue names the collation a column was declared in.
const Answer kDeclaredCollations[] = {
    {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('dbo.Clientes') AND name = 'Nombre'",
     "Latin1_General_CI_AI"},
    {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Clientes') AND name = 'Apellido'",
     "SQL_Latin1_General_CP1_CI_AS"},
    {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Clientes') AND name = 'Alias'",
     "Modern_Spanish_CI_AI"},
    {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Clientes') AND name = 'Id'", QVariant()},
    {"SELECT COLLATION_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Codigos' AND COLUMN_NAME = 'c'",
     "SQL_Latin1_General_CP1_CI_AI"},
    {"SELECT [collation] FROM syscolumns WHERE id = OBJECT_ID('Codigos') AND name = 'e'", "Modern_Spanish_CI_AI"},
};

const bool kColumnExpressionsRespelled = answertables::spellingsHold(
    {"AccentInsensitiveCollationsTest.kColumnExpressions", kColumnExpressions, kCustomersSetUp});
const bool kTextSearchesRespelled = answertables::spellingsHold(
    {"AccentInsensitiveCollationsTest.kTextSearches", kTextSearches, kCustomersSetUp});
const bool kDeclaredCollationsRespelled = answertables::spellingsHold(
    {"AccentInsensitiveCollationsTest.kDeclaredCollations", kDeclaredCollations, kCustomersSetUp});

} // namespace

TEST_F(AccentInsensitiveCollations, CompareAsTheServerComparesThem)
{
    for (const char* s : kCustomersSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kAccentInsensitive);
}

TEST_F(AccentInsensitiveCollations, ExpressionsOverAColumnCompareInItsCollation)
{
    for (const char* s : kCustomersSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kColumnExpressions);
    expectAnswers(kTextSearches);
    expectAnswers(kDeclaredCollations);
}

// A statement translated before its table took another collation compares in the one the table has now.
TEST_F(AccentInsensitiveCollations, AStatementFollowsItsTablesCollation)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Marcas WHERE LTRIM(m) = 'cafe'");
    const struct {
        const char* table;
        int found;
    } cases[] = {
        {"CREATE TABLE Marcas (m varchar(20) NULL)", 1},
        {"CREATE TABLE Marcas (m varchar(20) COLLATE Latin1_General_CI_AI NULL)", 2},
        {"CREATE TABLE Marcas (m varchar(20) COLLATE Latin1_General_CI_AS NULL)", 1},
    };
    for (const auto& c : cases) {
        ok(QStringLiteral("IF OBJECT_ID('Marcas') IS NOT NULL DROP TABLE Marcas"));
        ok(QString::fromUtf8(c.table));
        ok(QStringLiteral("INSERT INTO Marcas VALUES ('Café'), ('CAFE')"));
        EXPECT_EQ(scalar(count).toInt(), c.found) << c.table;
    }
}

// A database made or altered with a collation of its own gives it to its new columns and its texts; the
// server's stays, and what the database stored before an ALTER keeps its own.
TEST_F(AccentInsensitiveCollations, ADatabasesOwnCollationIsItsNewColumnsAndTexts)
{
    ok(QStringLiteral("CREATE DATABASE Estadisticas COLLATE Latin1_General_CI_AI"));
    open(QStringLiteral("Estadisticas"));
    ok(QStringLiteral("CREATE TABLE Visitas (Ciudad varchar(30) NULL, Pais varchar(30) COLLATE "
                      "SQL_Latin1_General_CP1_CI_AS NULL)"));
    ok(QStringLiteral("INSERT INTO Visitas VALUES ('Córdoba', 'España'), ('CORDOBA', 'ESPANA')"));
    const Answer created[] = {
        {"SELECT DATABASEPROPERTYEX(DB_NAME(), 'Collation')", "Latin1_General_CI_AI"},
        {"select databasepropertyex('Estadisticas', N'collation')", "Latin1_General_CI_AI"},
        {"SELECT SERVERPROPERTY('Collation')", "SQL_Latin1_General_CP1_CI_AS"},
        {"SELECT COUNT(*) FROM Visitas WHERE Ciudad = 'cordoba'", 2},
        {"SELECT COUNT(DISTINCT Ciudad) FROM Visitas", 1},
        {"SELECT COUNT(*) FROM Visitas WHERE Pais = 'espana'", 1},
        {"SELECT CASE WHEN 'árbol' = 'ARBOL' THEN 1 ELSE 0 END", 1},
        {"DECLARE @c varchar(30) = 'cordoba'; SELECT COUNT(*) FROM Visitas WHERE LTRIM(Ciudad) = @c", 2},
        {"SELECT collation_name FROM sys.columns WHERE name = 'Ciudad'", "Latin1_General_CI_AI"},
        {"SELECT COUNT(*) FROM Visitas v WHERE v.Ciudad = v.Pais", QVariant(), 468},
        {"CREATE TABLE #v (c varchar(30)); INSERT INTO #v VALUES ('Córdoba'); "
         "SELECT COUNT(*) FROM #v WHERE c = 'cordoba'",
         0},
    };
    expectAnswers(created);
    ok(QStringLiteral("ALTER DATABASE CURRENT COLLATE SQL_Latin1_General_CP1_CI_AS"));
    ok(QStringLiteral("CREATE TABLE Visitas2 (Ciudad varchar(30) NULL)"));
    ok(QStringLiteral("INSERT INTO Visitas2 VALUES ('Córdoba'), ('CORDOBA')"));
    const Answer altered[] = {
        {"SELECT DATABASEPROPERTYEX(DB_NAME(), 'Collation')", "SQL_Latin1_General_CP1_CI_AS"},
        {"SELECT COUNT(*) FROM Visitas2 WHERE Ciudad = 'cordoba'", 1},
        {"SELECT COUNT(*) FROM Visitas WHERE Ciudad = 'cordoba'", 2},
        {"SELECT COUNT(*) FROM sys.tables", 2},
        {"SELECT collation_name FROM sys.columns WHERE name = 'Ciudad' AND object_id = OBJECT_ID('Visitas2')",
         "SQL_Latin1_General_CP1_CI_AS"},
    };
    expectAnswers(altered);
}
