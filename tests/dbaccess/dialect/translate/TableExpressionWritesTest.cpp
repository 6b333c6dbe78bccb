// UPDATE and DELETE through a common table expression change the table under it, as SQL Server runs them:
// the removal of duplicates by ROW_NUMBER(), renamed and computed columns, TOP, a join where one table's
// columns change, triggers firing once, @@ROWCOUNT; and the server's refusals of what no one table can take.

#include "Fixture.h"

namespace {

class TableExpressionWrites : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Clientes] ([Id] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [Codigo] varchar(10) "
           "NULL, [Nombre] varchar(30) NULL)");
        ok("INSERT INTO Clientes (Codigo, Nombre) VALUES ('A', 'ana'), ('A', 'ana bis'), ('B', 'luis'), "
           "('a ', 'ana tres'), ('C', 'eva')");
        ok("CREATE TABLE Zonas (Codigo varchar(10), Zona varchar(10))");
        ok("INSERT INTO Zonas VALUES ('A', 'norte'), ('B', 'sur')");
    }
};

// Each record runs on the rows the ones before it left.
const DialectTest::BatchAnswer kDuplicates[] = {
    // 'a ' is 'A' to the server's collation: three rows of one key, the first kept
    {";WITH d AS (SELECT ROW_NUMBER() OVER (PARTITION BY Codigo ORDER BY Id) AS rn FROM dbo.Clientes)\n"
     "DELETE FROM d WHERE rn>1;\nSELECT @@ROWCOUNT",
     "2"},
    {"SELECT COUNT(*) FROM Clientes", "3"},
    {"SELECT MIN(Nombre) FROM Clientes WHERE Codigo='A'", "ana"},
    {"SELECT COUNT(*) FROM Clientes WHERE Id IN (2,4)", "0"},
};

TEST_F(TableExpressionWrites, DuplicatesGoThroughRowNumber)
{
    runBatches(kDuplicates);
}

const DialectTest::BatchAnswer kChanges[] = {
    {"with C as (select Nombre from Clientes where Codigo='B') update C set Nombre='luisa'"},
    {"SELECT Nombre FROM Clientes WHERE Id=3", "luisa"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='luisa'", "1"},
    // the same statement with other values
    {"with C as (select Nombre from Clientes where Codigo='C') update C set Nombre='eva'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('luisa','eva')", "2"},
    // a column list names the columns; the value reads the expression's row
    {"WITH [c] ([cod], [nom]) AS (SELECT Codigo, Nombre FROM [dbo].[Clientes])\n"
     "UPDATE [c] SET [nom]=[nom]+'!' WHERE [cod]='C'"},
    {"SELECT Nombre FROM Clientes WHERE Id=5", "eva!"},
    // an alias written with '=' and without AS; the second FROM of T-SQL
    {"WITH d AS (SELECT n = Nombre, Codigo cod FROM Clientes) UPDATE x SET n=UPPER(x.n) FROM d x WHERE "
     "x.cod='A'"},
    {"SELECT SUM(ASCII(Nombre)) FROM Clientes WHERE Nombre LIKE 'ana%'", "195"},
    // TOP in the expression takes the rows it picks
    {"WITH ultimo AS (SELECT TOP (1) * FROM Clientes ORDER BY Id DESC) DELETE ultimo;\nSELECT @@ROWCOUNT",
     "1"},
    {"SELECT MAX(Id) FROM Clientes", "4"},
    // over a join the columns of one table change
    {"WITH j AS (SELECT c.Nombre, z.Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) "
     "UPDATE j SET Nombre=Zona"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('norte','sur')", "4"},
    {"SELECT COUNT(*) FROM Zonas WHERE Zona IN ('norte','sur')", "2"},
};

TEST_F(TableExpressionWrites, UpdatesAndDeletesChangeTheTableUnderTheExpression)
{
    runBatches(kChanges);
}

// An expression built on another passes the change down to the one table under both.
const DialectTest::BatchAnswer kChains[] = {
    {"WITH a AS (SELECT Id, Nombre, Codigo FROM dbo.Clientes WHERE Codigo<>'C'),\n"
     "     b AS (SELECT Nombre AS n FROM a WHERE Id<4)\nUPDATE b SET n=n+'*';\nSELECT @@ROWCOUNT",
     "3"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre LIKE '%*' AND Id<4", "3"},
    // a column list above, a value read from the expression's row
    {"with a as (select * from Clientes), b (cod, nom) as (select Codigo, Nombre from a)\n"
     "update b set nom=lower(cod) where cod='B'"},
    {"SELECT Nombre FROM Clientes WHERE Id=3", "b"},
    // a * over the expression below, under a column list
    {"WITH [a] AS (SELECT [Id], [Nombre] FROM [Clientes]), [b] ([i], [n]) AS (SELECT * FROM [a])\n"
     "UPDATE [b] SET [n]='x' WHERE [i]=5"},
    {"SELECT Nombre FROM Clientes WHERE Id=5", "x"},
    // the duplicates, picked by an expression over the numbered one
    {";WITH d AS (SELECT Id, Codigo, ROW_NUMBER() OVER (PARTITION BY Codigo ORDER BY Id) AS rn FROM Clientes),\n"
     "e AS (SELECT * FROM d WHERE rn>1)\nDELETE FROM e;\nSELECT @@ROWCOUNT",
     "2"},
    {"SELECT COUNT(*) FROM Clientes WHERE Id IN (2,4)", "0"},
    {"SELECT COUNT(*) FROM Clientes", "3"},
};

TEST_F(TableExpressionWrites, AnExpressionOverAnotherChangesTheTableUnderBoth)
{
    runBatches(kChains);
}

// Over a join, a column written without its table is the column of the table that has it.
const DialectTest::BatchAnswer kJoinColumns[] = {
    {"WITH j AS (SELECT Nombre, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo)\n"
     "UPDATE j SET Nombre=Zona;\nSELECT @@ROWCOUNT",
     "4"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('norte','sur')", "4"},
    {"SELECT COUNT(*) FROM Zonas WHERE Zona IN ('norte','sur')", "2"},
    {"WITH j AS (SELECT Id, Zona FROM dbo.Clientes AS c, Zonas WHERE Zonas.Codigo=c.Codigo)\n"
     "UPDATE j SET Zona='este' WHERE Id=3"},
    {"SELECT Zona FROM Zonas WHERE Codigo='B'", "este"},
    // the same statement with other values
    {"WITH j AS (SELECT Id, Zona FROM dbo.Clientes AS c, Zonas WHERE Zonas.Codigo=c.Codigo)\n"
     "UPDATE j SET Zona='oeste' WHERE Id=1"},
    {"SELECT Zona FROM Zonas WHERE Codigo='A'", "oeste"},
    // an expression over the join
    {"WITH j AS (SELECT Nombre, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo), k AS (SELECT * FROM j)\n"
     "UPDATE k SET Nombre='k'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='k'", "4"},
};

TEST_F(TableExpressionWrites, AColumnOverAJoinIsTheColumnOfTheTableThatHasIt)
{
    runBatches(kJoinColumns);
}

// INSERT through an expression writes the table under it: the columns it names are the table's behind them.
const DialectTest::BatchAnswer kInserts[] = {
    {"WITH c AS (SELECT Codigo, Nombre FROM dbo.Clientes WHERE Codigo='Z')\n"
     "INSERT INTO c (Codigo, Nombre) VALUES ('Z', 'zoe');\nSELECT @@ROWCOUNT",
     "1"},
    {"SELECT CAST(MAX(Id) AS varchar(3))+MAX(Nombre) FROM Clientes WHERE Codigo='Z'", "6zoe"},
    // renamed by a column list, rows of a query, the columns in another order
    {"WITH [c] ([cod], [nom]) AS (SELECT Codigo, Nombre FROM Clientes)\n"
     "INSERT [c] ([nom], [cod]) SELECT Zona, Codigo FROM Zonas"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('norte','sur') AND Codigo IN ('A','B')", "2"},
    // no column list: every column the expression shows; one built on another
    {"with a as (select Id, Codigo, Nombre from Clientes), b as (select Nombre as n, Codigo from a)\n"
     "insert into b values ('bea', 'W')"},
    {"SELECT Codigo FROM Clientes WHERE Nombre='bea'", "W"},
    // a * all the way down: the table's columns
    {"WITH c AS (SELECT * FROM Zonas) INSERT INTO c VALUES ('C', 'este')"},
    {"SELECT COUNT(*) FROM Zonas", "3"},
    // over a join, the columns of one table
    {"WITH j AS (SELECT c.Nombre, c.Codigo, z.Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo)\n"
     "INSERT INTO j (Nombre, Codigo) VALUES ('unida', 'U')"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='unida'", "1"},
    {"WITH j AS (SELECT Nombre, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo)\n"
     "INSERT INTO j (Zona) VALUES ('norte2')"},
    {"SELECT COUNT(*) FROM Zonas WHERE Zona='norte2'", "1"},
    {"SELECT COUNT(*) FROM Clientes", "10"},
    // with OUTPUT, the table's own row
    {"DECLARE @n TABLE (Id int);\n"
     "WITH c AS (SELECT Codigo, Nombre FROM Clientes) INSERT INTO c (Codigo, Nombre)\n"
     "OUTPUT inserted.Id INTO @n VALUES ('Q', 'quique');\n"
     "SELECT Id FROM @n",
     "11"},
    {"DECLARE @n TABLE (Id int);\n"
     "WITH j AS (SELECT Nombre, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo)\n"
     "UPDATE j SET Nombre='salida' OUTPUT deleted.Id INTO @n WHERE Zona='sur';\nSELECT MIN(Id) FROM @n",
     "3"},
};

TEST_F(TableExpressionWrites, InsertsGoIntoTheTableUnderTheExpression)
{
    runBatches(kInserts);
}

// Through a derived table in the expression's query, as through an expression built on another.
const DialectTest::BatchAnswer kDerivedTables[] = {
    {"WITH c AS (SELECT * FROM (SELECT Id, Nombre FROM dbo.Clientes WHERE Codigo='B') d) UPDATE c SET Nombre='luisa';\n"
     "SELECT @@ROWCOUNT",
     "1"},
    {"SELECT Nombre FROM Clientes WHERE Id=3", "luisa"},
    // the same statement with other values; a column of the derived table named through its alias
    {"with c as (select x.n from (select Id, Nombre as n from Clientes where Codigo='C') AS x) update c set n='eva2'"},
    {"SELECT Nombre FROM Clientes WHERE Id=5", "eva2"},
    // derived tables nested, a value read from the row, a WHERE on the expression
    {"WITH [c] AS (SELECT * FROM (SELECT * FROM (SELECT [Id], [Nombre] FROM [Clientes]) a WHERE Id>1) b)\n"
     "UPDATE [c] SET [Nombre]=[Nombre]+'!' WHERE [Id]<3"},
    {"SELECT Nombre FROM Clientes WHERE Id=2", "ana bis!"},
    {"SELECT Nombre FROM Clientes WHERE Id=1", "ana"},
    // a derived table joined: the columns of the one table that has them
    {"WITH j AS (SELECT * FROM Clientes k /* alias */ JOIN (SELECT Codigo AS cz, Zona FROM Zonas) z ON z.cz=k.Codigo)\n"
     "UPDATE j SET Zona='centro' WHERE Id=3"},
    {"SELECT Zona FROM Zonas WHERE Codigo='B'", "centro"},
    {"DECLARE @n TABLE (Id int);\nWITH c AS (SELECT * FROM (SELECT Id, Nombre FROM Clientes) d)\n"
     "UPDATE c SET Nombre='o' OUTPUT inserted.Id INTO @n WHERE Id=4;\nSELECT Id FROM @n",
     "4"},
    {"WITH c AS (SELECT * FROM (SELECT Id FROM Clientes WHERE Codigo='A') AS d) DELETE FROM c;\nSELECT @@ROWCOUNT",
     "3"},
    {"SELECT COUNT(*) FROM Clientes", "2"},
    {"WITH c AS (SELECT * FROM (SELECT * FROM Zonas) z) INSERT INTO c VALUES ('D', 'oeste')"},
    {"SELECT Zona FROM Zonas WHERE Codigo='D'", "oeste"},
};

TEST_F(TableExpressionWrites, ADerivedTableInTheExpressionPassesTheChangeOn)
{
    runBatches(kDerivedTables);
}

// A `*` over several tables shows each table's columns: a change of one table's columns goes to it.
const DialectTest::BatchAnswer kStarsOfSeveralTables[] = {
    {"CREATE TABLE Rutas (Destino varchar(10), Km int)"},
    {"INSERT INTO Rutas VALUES ('norte', 10), ('sur', 20)"},
    {"WITH j AS (SELECT * FROM Zonas JOIN Rutas ON Rutas.Destino=Zonas.Zona WHERE Codigo='A') UPDATE j SET Km=11"},
    {"SELECT SUM(Km) FROM Rutas", "31"},
    // the expression's name is also a table's alias inside it
    {"with C as (select * from Clientes C cross join Rutas r where r.Km>15) update C set Nombre = 'lejos'"},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre='lejos'", "5"},
    // under an expression built on it, and a * of one of the tables beside another's column
    {"WITH a AS (SELECT * FROM Clientes k JOIN Rutas r ON r.Km=k.Id*10), b AS (SELECT * FROM a)\n"
     "UPDATE b SET Nombre='dos' WHERE Km=20"},
    {"SELECT Nombre FROM Clientes WHERE Id=2", "dos"},
    {"WITH a AS (SELECT k.*, r.Km FROM Clientes k JOIN Rutas r ON r.Km=k.Id*10) UPDATE a SET Km=Km+1 WHERE Id=2"},
    {"SELECT SUM(Km) FROM Rutas", "32"},
    // INSERT of every column of an expression whose `*` is over another's named columns
    {"WITH a AS (SELECT Destino, Km FROM Rutas), b AS (SELECT * FROM a) INSERT INTO b VALUES ('este', 30)"},
    {"SELECT Km FROM Rutas WHERE Destino='este'", "30"},
};

TEST_F(TableExpressionWrites, AStarOfSeveralTablesShowsEachTablesColumns)
{
    runBatches(kStarsOfSeveralTables);
}

// A trigger of the table fires once for the statement, with its rows.
const DialectTest::BatchAnswer kTriggers[] = {
    {"CREATE TABLE Bitacora (Accion varchar(10), Filas int)"},
    {"CREATE TRIGGER tr_Clientes ON dbo.Clientes AFTER UPDATE, DELETE AS\nBEGIN\n SET NOCOUNT ON\n"
     " INSERT INTO Bitacora SELECT CASE WHEN EXISTS (SELECT * FROM inserted) THEN 'U' ELSE 'D' END, "
     "(SELECT COUNT(*) FROM deleted)\nEND"},
    {"WITH d AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY Codigo ORDER BY Id DESC) rn FROM Clientes)\n"
     "DELETE FROM d WHERE rn > 1"},
    {"WITH a AS (SELECT Nombre FROM Clientes WHERE Codigo IN ('A','B')) UPDATE a SET Nombre='x'"},
    {"SELECT COUNT(*) FROM Bitacora", "2"},
    {"SELECT Filas FROM Bitacora WHERE Accion='D'", "2"},
    {"SELECT Filas FROM Bitacora WHERE Accion='U'", "2"},
};

TEST_F(TableExpressionWrites, TheTablesTriggersFireOnce)
{
    runBatches(kTriggers);
}

// What the server cannot send to one table's columns; nothing changes.
const DialectTest::BatchAnswer kRefusals[] = {
    {"WITH j AS (SELECT c.Nombre, z.Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) DELETE FROM j",
     nullptr, 4405},
    {"WITH j AS (SELECT c.Nombre, z.Zona FROM Clientes c, Zonas z WHERE z.Codigo=c.Codigo) "
     "UPDATE j SET Nombre='a', Zona='b'",
     nullptr, 4405},
    {"WITH d AS (SELECT Id, ROW_NUMBER() OVER (ORDER BY Id) AS rn FROM Clientes) UPDATE d SET rn=0", nullptr,
     4406},
    {"WITH g AS (SELECT Codigo, COUNT(*) AS n FROM Clientes GROUP BY Codigo) DELETE FROM g WHERE n>1",
     nullptr, 4403},
    {"WITH g AS (SELECT DISTINCT Codigo FROM Clientes) UPDATE g SET Codigo='Z'", nullptr, 4403},
    {"WITH g AS (SELECT MAX(Id) AS m FROM Clientes) DELETE FROM g", nullptr, 4403},
    {"WITH c AS (SELECT Nombre FROM Clientes) UPDATE c SET Falta=1", nullptr, 207},
    // the columns of a join's two tables; one no table has; one both have
    {"WITH j AS (SELECT Nombre, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) "
     "UPDATE j SET Nombre='a', Zona='b'",
     nullptr, 4405},
    {"WITH j AS (SELECT Falta, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) UPDATE j SET Zona='b'",
     nullptr, 207},
    {"WITH j AS (SELECT Codigo, Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) UPDATE j SET Zona='b'",
     nullptr, 209},
    // through an expression built on another: what the one below cannot take
    {"WITH a AS (SELECT c.Id, z.Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo), b AS (SELECT Id FROM a) "
     "DELETE FROM b",
     nullptr, 4405},
    {"WITH a AS (SELECT Id, UPPER(Nombre) AS u FROM Clientes), b AS (SELECT u FROM a) UPDATE b SET u='z'", nullptr,
     4406},
    {"WITH a AS (SELECT Codigo, COUNT(*) AS n FROM Clientes GROUP BY Codigo), b AS (SELECT * FROM a) "
     "UPDATE b SET Codigo='Z'",
     nullptr, 4403},
    // INSERT: columns of two tables; a computed one
    {"WITH j AS (SELECT c.Nombre, z.Zona FROM Clientes c JOIN Zonas z ON z.Codigo=c.Codigo) "
     "INSERT INTO j (Nombre, Zona) VALUES ('a', 'b')",
     nullptr, 4405},
    {"WITH d AS (SELECT Codigo, UPPER(Nombre) AS u FROM Clientes) INSERT INTO d (Codigo, u) VALUES ('Z', 'x')",
     nullptr, 4406},
    // through a derived table: what it cannot take
    {"WITH c AS (SELECT * FROM (SELECT Id, UPPER(Nombre) AS u FROM Clientes) d) UPDATE c SET u='x'", nullptr, 4406},
    {"WITH c AS (SELECT * FROM (SELECT Codigo, COUNT(*) AS n FROM Clientes GROUP BY Codigo) d) DELETE FROM c",
     nullptr, 4403},
    {"WITH c AS (SELECT * FROM (SELECT k.Nombre, z.Zona FROM Clientes k JOIN Zonas z ON z.Codigo=k.Codigo) d)\n"
     "DELETE FROM c",
     nullptr, 4405},
    // a `*` of several tables: columns of two; two columns of one name
    {"WITH j AS (SELECT * FROM Clientes k JOIN (SELECT Codigo AS cz, Zona FROM Zonas) z ON z.cz=k.Codigo)\n"
     "UPDATE j SET Zona='b', Nombre='a'",
     nullptr, 4405},
    {"WITH j AS (SELECT * FROM Clientes k JOIN Zonas z ON z.Codigo=k.Codigo) UPDATE j SET Zona='b'", nullptr, 8156},
    {"WITH j AS (SELECT k.*, z.* FROM Clientes k JOIN Zonas z ON z.Codigo=k.Codigo) UPDATE j SET Nombre='b'", nullptr,
     8156},
    // INSERT of every column: a `*` beside a computed column; beside another table's column
    {"WITH c AS (SELECT *, UPPER(Zona) u FROM Zonas) INSERT INTO c VALUES ('E', 'este', 'ESTE')", nullptr, 4406},
    {"WITH j AS (SELECT k.*, z.Zona FROM Clientes k JOIN Zonas z ON z.Codigo=k.Codigo) INSERT INTO j VALUES ('a', 'b', "
     "'c')",
     nullptr, 4405},
    {"SELECT COUNT(*) FROM Clientes WHERE Nombre IN ('a','x') OR Codigo='Z'", "0"},
    {"SELECT COUNT(*) FROM Zonas WHERE Zona IN ('b', 'este')", "0"},
    {"SELECT COUNT(*) FROM Clientes", "5"},
};

TEST_F(TableExpressionWrites, ChangesNoOneTableCanTakeAreRefused)
{
    runBatches(kRefusals);
}

} // namespace
