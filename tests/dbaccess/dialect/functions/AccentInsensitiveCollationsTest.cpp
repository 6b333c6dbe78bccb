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

} // namespace

TEST_F(AccentInsensitiveCollations, CompareAsTheServerComparesThem)
{
    for (const char* s : kCustomersSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kAccentInsensitive);
}
