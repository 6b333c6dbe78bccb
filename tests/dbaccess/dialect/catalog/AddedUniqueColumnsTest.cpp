#include "Fixture.h"

// A column added with its own UNIQUE is added with its key, named or not, as one statement: the key holds
// from then on, and a table whose rows would break it keeps neither.
class AddedUniqueColumns : public DialectTest {};

TEST_F(AddedUniqueColumns, AColumnAddedUniqueHasItsKey)
{
    const DialectTest::BatchAnswer cases[] = {
        {"CREATE TABLE [dbo].[Clientes]([Id] int NOT NULL)"},
        {"ALTER TABLE [dbo].[Clientes] ADD [Nif] varchar(12) NULL UNIQUE"},
        {"alter table Clientes add Codigo int null constraint UQ_Clientes_Codigo unique,\n"
         "  Alias varchar(10) NOT NULL DEFAULT 'x' UNIQUE NONCLUSTERED /* uno */"},
        {"SELECT COUNT(*) FROM sys.objects WHERE parent_object_id=OBJECT_ID('Clientes') AND type='UQ'", "3"},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('UQ_Clientes_Codigo'),'IsUniqueCnst')", "1"},
        {"INSERT INTO Clientes (Id, Nif, Codigo) VALUES (1, 'B1', 1)"},
        {"INSERT INTO Clientes (Id, Nif, Codigo, Alias) VALUES (2, 'b1 ', 2, 'y')", nullptr, 2627},
        {"INSERT INTO Clientes (Id, Nif, Codigo, Alias) VALUES (3, NULL, NULL, 'z')"},
        // one NULL per key
        {"INSERT INTO Clientes (Id, Nif, Codigo, Alias) VALUES (4, 'C2', NULL, 'w')", nullptr, 2627},
        {"SELECT COUNT(*) FROM Clientes", "2"},
        // the existing rows' NULLs are keys too: the column does not stay without its key
        {"CREATE TABLE Proveedores (Id int)"},
        {"INSERT INTO Proveedores VALUES (1),(2)"},
        {"ALTER TABLE Proveedores ADD Nif varchar(12) NULL UNIQUE", nullptr, 1505},
        {"SELECT COUNT(*) FROM sys.columns WHERE object_id=OBJECT_ID('Proveedores')", "1"},
        {"ALTER TABLE Proveedores ADD Nif varchar(12) NULL"},
        {"SELECT COUNT(*) FROM Proveedores WHERE Nif IS NULL", "2"},
    };
    runBatches(cases);
}
