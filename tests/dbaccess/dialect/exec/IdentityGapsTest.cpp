#include "Fixture.h"

// An identity value once handed out is never handed out again, as the server keeps it: a rolled back
// transaction, a savepoint returned to and a failed INSERT leave their gap, and the next row takes the next
// value. TRUNCATE and a reseed still start again.
class IdentityGaps : public DialectTest {};

TEST_F(IdentityGaps, ValuesTakenAreNotGivenAgain)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE [dbo].[Facturas] ([Id] int IDENTITY(1,1) NOT NULL PRIMARY KEY, [Numero] varchar(10) NOT "
         "NULL CONSTRAINT [UQ_Facturas_Numero] UNIQUE)"},
        {"INSERT INTO dbo.Facturas (Numero) VALUES ('A-1')"},
        {"BEGIN TRANSACTION\nINSERT INTO dbo.Facturas (Numero) VALUES ('A-2'),('A-3')\nROLLBACK TRANSACTION"},
        {"insert into Facturas(Numero) values('A-4') select scope_identity()", "4"},
        {"INSERT INTO Facturas (Numero) VALUES ('a-1')", nullptr, 2627},
        {"INSERT INTO Facturas (Numero) VALUES (NULL)", nullptr, 515},
        {"INSERT Facturas (Numero) VALUES ('A-7'); SELECT MAX(Id) FROM Facturas", "7"},
        {"begin tran\nsave tran antes\ninsert into [Facturas] ([Numero]) values ('A-8')\nrollback tran antes\n"
         "commit tran"},
        {"INSERT INTO Facturas (Numero) VALUES ('A-9') SELECT @@IDENTITY", "9"},
        {"SELECT COUNT(*) FROM Facturas", "4"},
        {"TRUNCATE TABLE Facturas"},
        {"INSERT INTO Facturas (Numero) VALUES ('B-1'); SELECT Id FROM Facturas", "1"},
        {"CREATE TABLE Big (Id bigint IDENTITY(1,1) PRIMARY KEY, Valor int NOT NULL)"},
        {"BEGIN TRAN INSERT INTO Big (Valor) VALUES (1) ROLLBACK"},
        {"INSERT INTO Big (Valor) VALUES (2) SELECT Id FROM Big", "2"},
    };
    runBatches(batches);
}
