#include "Fixture.h"

// Sequences as a payroll installer uses them: made with their options, their numbers handed out by NEXT VALUE
// FOR in statements, variables and column defaults, listed in sys.sequences; SQL Server's answers, one batch
// after the other on one database.
class SequencesTest : public DialectTest {
public:
    using DialectTest::BatchAnswer;
};

namespace {

const SequencesTest::BatchAnswer kSequenceAnswers[] = {
    {"CREATE SEQUENCE dbo.SeqNomina\r\n    AS int\r\n    START WITH 100\r\n    INCREMENT BY 10;"},
    {"SELECT NEXT VALUE FOR dbo.SeqNomina", "100"},
    {"select current_value from sys.sequences where name='SeqNomina'", "100"},
    {"DECLARE @v int = NEXT VALUE FOR SeqNomina\r\nSELECT @v", "110"},
    {"CREATE TABLE Empleado (Id int NOT NULL CONSTRAINT DF_Empleado_Id DEFAULT (NEXT VALUE FOR [dbo].[SeqNomina])"
     " PRIMARY KEY, Nombre varchar(20))"},
    {"INSERT Empleado (Nombre) VALUES ('ana'),('luis')"},
    {"SELECT MAX(Id) FROM Empleado", "130"},
    {"INSERT INTO Empleado(Id,Nombre) SELECT NEXT VALUE FOR SeqNomina,Nombre+'2' FROM Empleado"},
    {"SELECT COUNT(DISTINCT Id)*1000+MAX(Id) FROM Empleado", "4150"},
    {"CREATE SCHEMA nom"},
    {"CREATE SEQUENCE [nom].[Turno] AS tinyint START WITH 1 INCREMENT BY 1 MINVALUE 1 MAXVALUE 3 CYCLE NO CACHE"},
    {"SELECT NEXT VALUE FOR nom.Turno"},
    {"SELECT NEXT VALUE FOR nom.Turno"},
    {"SELECT NEXT VALUE FOR nom.Turno", "3"},
    {"SELECT NEXT VALUE FOR nom.Turno", "1"},
    {"CREATE SEQUENCE Corto AS smallint START WITH 32766"},
    {"SELECT NEXT VALUE FOR Corto"},
    {"SELECT NEXT VALUE FOR Corto", "32767"},
    {"SELECT NEXT VALUE FOR Corto", nullptr, 11728},
    {"ALTER SEQUENCE Corto RESTART WITH -5 INCREMENT BY -2 MINVALUE -8"},
    {"SELECT NEXT VALUE FOR Corto", "-5"},
    {"SELECT NEXT VALUE FOR Corto", "-7"},
    {"SELECT NEXT VALUE FOR Corto", nullptr, 11728},
    {"ALTER SEQUENCE Corto RESTART"},
    {"SELECT NEXT VALUE FOR Corto", "32766"},
    {"SELECT CAST(start_value AS varchar)+'|'+CAST(increment AS varchar)+'|'+CAST(minimum_value AS varchar)+'|'+"
     "CAST(maximum_value AS varchar)+'|'+CAST(is_cycling AS varchar)+'|'+CAST(system_type_id AS varchar)+'|'+"
     "CAST(precision AS varchar)+'|'+SCHEMA_NAME(schema_id) FROM sys.sequences WHERE name='Turno'",
     "1|1|1|3|1|48|3|nom"},
    {"SELECT type_desc FROM sys.objects WHERE object_id=OBJECT_ID(N'[nom].[Turno]',N'SO')", "SEQUENCE_OBJECT"},
    {"CREATE SEQUENCE Corto", nullptr, 2714},
    {"CREATE SEQUENCE Cero INCREMENT BY 0", nullptr, 11700},
    {"CREATE SEQUENCE Fuera START WITH 10 MINVALUE 1 MAXVALUE 5", nullptr, 11703},
    {"CREATE SEQUENCE Alrevés MINVALUE 5 MAXVALUE 1", nullptr, 11705},
    {"CREATE SEQUENCE Texto AS varchar(10)", nullptr, 11702},
    {"SELECT NEXT VALUE FOR NoHay", nullptr, 208},
    {"ALTER SEQUENCE NoHay RESTART", nullptr, 15151},
    {"DROP SCHEMA nom", nullptr, 3729},
    {"DROP SEQUENCE nom.Turno"},
    {"DROP SCHEMA nom"},
    {"DROP SEQUENCE Corto"},
    {"DROP SEQUENCE Corto", nullptr, 3701},
    {"DROP SEQUENCE IF EXISTS Corto"},
    {"CREATE PROCEDURE AltaEmpleado @Nombre varchar(20), @Id int OUTPUT AS\r\nBEGIN\r\n"
     "  SET @Id = NEXT VALUE FOR SeqNomina;\r\n  INSERT Empleado VALUES (@Id, @Nombre)\r\nEND"},
    {"DECLARE @id int\r\nEXEC AltaEmpleado 'eva', @id OUTPUT\r\nSELECT @id", "160"},
};

} // namespace

TEST_F(SequencesTest, SequencesHandOutTheirNumbersAsMade)
{
    runBatches(kSequenceAnswers);
}

// A number is the sequence's once handed out: a rollback of the transaction that took it, or of the statement
// that failed with it, does not give it back, on this connection or on the database opened again.
TEST_F(SequencesTest, ANumberIsNeverHandedOutTwice)
{
    ok("CREATE SEQUENCE SeqFactura START WITH 1");
    ok("CREATE TABLE Factura (Numero bigint PRIMARY KEY DEFAULT NEXT VALUE FOR SeqFactura, Cliente varchar(10))");
    ok("INSERT Factura (Cliente) VALUES ('a')");
    ok("BEGIN TRAN\r\nINSERT Factura (Cliente) VALUES ('b')\r\nSELECT NEXT VALUE FOR SeqFactura\r\nROLLBACK");
    EXPECT_EQ(native("INSERT Factura (Numero, Cliente) VALUES (1, 'dup')"), 2627);
    EXPECT_EQ(native("INSERT Factura (Numero, Cliente) VALUES (NEXT VALUE FOR SeqFactura, 'x'), (1, 'dup')"),
              2627);
    ok("BEGIN TRANSACTION\r\nSAVE TRANSACTION antes\r\nINSERT Factura (Cliente) VALUES ('c')\r\n"
       "ROLLBACK TRANSACTION antes\r\nCOMMIT");
    ok("INSERT Factura (Cliente) VALUES ('d')");
    EXPECT_EQ(column("SELECT Numero FROM Factura ORDER BY Numero"), QStringLiteral("1,6"));
    ok("BEGIN TRAN\r\nINSERT Factura (Cliente) VALUES ('e')\r\nROLLBACK");
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar("SELECT NEXT VALUE FOR SeqFactura").toLongLong(), 8);
}

namespace {

// NEXT VALUE FOR one sequence in several places of a statement: one number for each row (each row of a VALUES
// list too); another sequence, or another statement, takes its own.
const SequencesTest::BatchAnswer kOneNumberEachRow[] = {
    {"CREATE SEQUENCE dbo.Lote START WITH 1;CREATE SEQUENCE [dbo].[Otra] START WITH 100"},
    {"CREATE TABLE Pieza (Id int, Copia int, Ajena int)"},
    {"select next value for Lote,NEXT VALUE FOR dbo.Lote-NEXT VALUE FOR [Lote]", "1"},
    {"SELECT NEXT VALUE FOR Lote", "2"},
    {"INSERT INTO Pieza(Id,Copia,Ajena) VALUES (NEXT VALUE FOR Lote,NEXT  VALUE /*x*/ FOR Lote*10,"
     "NEXT VALUE FOR Otra),\r\n(NEXT VALUE FOR Lote,NEXT VALUE FOR Lote*10,NEXT VALUE FOR Otra)"},
    {"SELECT COUNT(*) FROM Pieza WHERE Copia=Id*10", "2"},
    {"SELECT CAST(MIN(Id) AS varchar)+'-'+CAST(MAX(Id) AS varchar)+'-'+CAST(MAX(Ajena) AS varchar) FROM Pieza",
     "3-4-101"},
    {"INSERT Pieza SELECT NEXT VALUE FOR Lote,(NEXT VALUE FOR Lote)*10,0 FROM Pieza"},
    {"SELECT COUNT(DISTINCT Id)*100+SUM(CASE WHEN Copia=Id*10 THEN 1 ELSE 0 END) FROM Pieza", "404"},
    {"DECLARE @a bigint,@b bigint\r\nSELECT @a=NEXT VALUE FOR Lote,@b=NEXT VALUE FOR Lote\r\nSELECT @b-@a", "0"},
    {"SELECT NEXT VALUE FOR Lote", "8"},
};

} // namespace

TEST_F(SequencesTest, OneStatementGivesOneNumberForEachRow)
{
    runBatches(kOneNumberEachRow);
}
