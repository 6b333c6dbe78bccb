#include "Fixture.h"

// Rules as an authentication schema's upgrade and older installers use them: made, bound to columns and to
// alias types (with and without futureonly), checked on every INSERT and UPDATE, unbound and dropped; SQL
// Server's answers, one batch after the other on one database.
class RulesTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

const RulesTest::BatchAnswer kColumnRules[] = {
    {"CREATE RULE dbo.EstadoValido AS @estado IN ('A','B','C')"},
    {"CREATE TABLE Cliente (Id int, Estado char(1), Saldo money DEFAULT 0)"},
    {"EXEC sp_bindrule 'EstadoValido', 'Cliente.Estado'"},
    {"INSERT Cliente VALUES (1,'A',0)"},
    {"INSERT Cliente VALUES (2,'x',0)", nullptr, 513},
    {"insert into Cliente(Id,Estado) values(3,'b')"}, // compared by the collation
    {"INSERT Cliente (Id, Estado) VALUES (4, NULL)"},
    {"UPDATE Cliente SET Estado='Z' WHERE Id=1", nullptr, 513},
    {"UPDATE Cliente SET Saldo=5"}, // the column is not written
    {"SELECT COUNT(*) FROM Cliente WHERE Saldo=5", "3"},
    {"create rule [dbo].[SaldoPositivo]\r\nas\r\n  @s >= 0 -- nada negativo\r\n"},
    {"EXEC sp_bindrule @rulename = N'SaldoPositivo', @objname = N'[dbo].[Cliente].[Saldo]'"},
    {"INSERT Cliente (Id,Estado,Saldo) VALUES (5,'C',-1)", nullptr, 513},
    // one row refused: none is written
    {"INSERT Cliente VALUES (6,'A',1),(7,'Q',1)", nullptr, 513},
    {"INSERT Cliente SELECT Id+10,'Q',1 FROM Cliente", nullptr, 513},
    {"SELECT COUNT(*) FROM Cliente", "3"},
    {"SELECT type FROM sys.objects WHERE name='EstadoValido'", "R"},
    {"SELECT xtype+type_desc FROM sysobjects o JOIN sys.objects s ON s.object_id=o.id WHERE "
     "o.name='SaldoPositivo'",
     "RRULE"},
    {"SELECT CASE WHEN OBJECT_ID(N'[dbo].[EstadoValido]',N'R') IS NULL THEN 0 ELSE 1 END", "1"},
    {"IF EXISTS (SELECT name FROM sysobjects WHERE name = 'EstadoValido' AND type = 'R') DROP RULE "
     "EstadoValido",
     nullptr, 3716},
    {"EXEC sp_unbindrule 'dbo.Cliente.Estado'"},
    {"INSERT Cliente VALUES (8,'Q',0)"},
    {"DROP RULE EstadoValido"},
    {"DROP RULE EstadoValido", nullptr, 3701},
    {"DROP RULE IF EXISTS EstadoValido"},
    {"EXEC sp_bindrule 'NoExiste', 'Cliente.Estado'", nullptr, 15017},
    {"EXEC sp_bindrule 'SaldoPositivo', 'Cliente.NoHay'", nullptr, 15148},
    {"CREATE RULE SaldoPositivo AS @x > 1", nullptr, 2714},
    {"SELECT 1\r\nCREATE RULE Otra AS @x > 0", nullptr, 111},
    {"CREATE RULE Rota AS @x >", nullptr, 102},
    // in a procedure, and through a trigger's write
    {"CREATE PROCEDURE AltaCliente @id int, @saldo money AS INSERT Cliente (Id, Estado, Saldo) VALUES (@id, "
     "'A', "
     "@saldo)"},
    {"EXEC AltaCliente 9, -3", nullptr, 513},
    {"EXEC AltaCliente 9, 3"},
    {"SELECT COUNT(*) FROM Cliente", "5"},
};

// A rule bound to an alias type reaches the columns made of the type after it; without futureonly also those
// made before, unless they have a rule of their own.
const RulesTest::BatchAnswer kTypeRules[] = {
    {"EXEC sp_addtype 'Codigo', 'varchar(5)', 'NOT NULL'"},
    {"CREATE TABLE Viejo (c Codigo)"},
    {"CREATE TABLE Propio (c Codigo)"},
    {"CREATE RULE CodigoRule AS @c LIKE '[A-Z][0-9]%'"},
    {"CREATE RULE SoloZ AS @z = 'zz'"},
    {"EXEC sp_bindrule 'SoloZ', 'Propio.c'"},
    {"EXEC sp_bindrule CodigoRule, Codigo, futureonly"},
    {"CREATE TABLE Nuevo (Id int, c Codigo)"},
    {"INSERT Viejo VALUES ('zz')"},
    {"INSERT Nuevo VALUES (1, 'zz')", nullptr, 513},
    {"INSERT Nuevo VALUES (1, 'a1x')"},
    {"EXEC sp_unbindrule 'Codigo'"},
    {"INSERT Nuevo VALUES (2, 'zz')"},
    {"EXEC sp_bindrule 'CodigoRule', 'Codigo'"},
    {"INSERT Viejo VALUES ('zz')", nullptr, 513},
    {"INSERT Nuevo VALUES (3, 'zz')", nullptr, 513},
    {"INSERT Propio VALUES ('zz')"},
    {"INSERT Propio VALUES ('b2')", nullptr, 513},
    {"EXEC sp_unbindrule 'Codigo', 'futureonly'"},
    {"INSERT Viejo VALUES ('zz')", nullptr, 513},
    {"CREATE TABLE Libre (c Codigo)"},
    {"INSERT Libre VALUES ('zz')"},
    {"DROP RULE CodigoRule", nullptr, 3716},
    {"EXEC sp_unbindrule 'Viejo.c'\r\nEXEC sp_unbindrule 'Nuevo.c'\r\nDROP RULE CodigoRule"},
    {"INSERT Viejo VALUES ('zz')"},
    {"SELECT COUNT(*) FROM Viejo", "2"},
};

} // namespace

TEST_F(RulesTest, ARuleBoundToAColumnChecksEveryWrite)
{
    runBatches(kColumnRules);
    const auto r = tsql_->execute(QStringLiteral("INSERT Cliente VALUES (20,'A',-2)"));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(
        r.error.description.toStdString(),
        "A column insert or update conflicts with a rule imposed by a previous CREATE RULE statement. The "
        "statement was terminated. The conflict occurred in database 'EMPRESA', table 'dbo.Cliente', column "
        "'Saldo'.");
    // the column keeps its rule under a new name, and is not dropped while it has one
    ok("ALTER TABLE Cliente ADD Limite int");
    ok("EXEC sp_bindrule 'SaldoPositivo', 'Cliente.Limite'");
    EXPECT_EQ(native("ALTER TABLE Cliente DROP COLUMN Limite"), 5074);
    ok("EXEC sp_rename 'Cliente.Limite', 'Tope', 'COLUMN'");
    EXPECT_EQ(native("INSERT Cliente (Id, Estado, Tope) VALUES (30, 'A', -1)"), 513);
    ok("EXEC sp_unbindrule 'Cliente.Tope'");
    ok("INSERT Cliente (Id, Estado, Tope) VALUES (30, 'A', -1)");
    ok("ALTER TABLE Cliente DROP COLUMN Tope");
}

TEST_F(RulesTest, ARuleBoundToATypeReachesItsColumns)
{
    runBatches(kTypeRules);
}

// A rule and its binding are kept in the database: opened again, the column is still checked.
TEST_F(RulesTest, ABoundRuleOutlivesTheConnection)
{
    ok("CREATE RULE Porcentaje AS @p BETWEEN 0 AND 100");
    ok("CREATE TABLE Descuento (p decimal(5,2))");
    ok("EXEC sp_bindrule 'Porcentaje', 'Descuento.p'");
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(native("INSERT Descuento VALUES (100.5)"), 513);
    ok("INSERT Descuento VALUES (99.5)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sys.objects WHERE type = 'R'").toInt(), 1);
}
