/*
 * Checks that STRING_AGG with a WITHIN GROUP order, written as a scalar subquery, gives one
 * ordered text wherever it stands. That covers SET, a DECLARE initializer or SELECT into a
 * variable, joined with '+', compared in WHERE, correlated with an outer row, and inside a stored
 * procedure.
 */
#include "Fixture.h"

// STRING_AGG in its WITHIN GROUP order is an aggregate wherever it stands: a subquery of it gives one row,
// as a variable's value, a column or an operand.
class OrderedTextJoins : public DialectTest {};

TEST_F(OrderedTextJoins, ASubqueryOfAnOrderedJoinGivesOneValue)
{
    // The NULL Nombre of Id 3 drops out of each join, so four rows give a;b;c. The correlated case
    // finds Grupo 1 through o.Id=1 and joins Ids 2 then 1, giving c,a.
    const DialectTest::BatchAnswer cases[] = {
        {"CREATE TABLE [dbo].[Pasos]([Id] int,[Grupo] int,[Nombre] varchar(10))"},
        {"INSERT INTO Pasos VALUES (1,1,'a'),(2,1,'c'),(3,2,NULL),(4,2,'b')"},
        {"DECLARE @s varchar(100)\nSET @s=(SELECT STRING_AGG(CAST(Id AS varchar(10)),',') WITHIN GROUP (ORDER BY Id "
         "DESC) FROM Pasos)\nSELECT @s",
         "4,3,2,1"},
        {"declare @s varchar(100) = (select string_agg(Nombre, ';') within group (order by Nombre) from dbo.Pasos); "
         "select @s",
         "a;b;c"},
        {"DECLARE @s nvarchar(max); SELECT @s=(SELECT STRING_AGG([Nombre],N'|')WITHIN GROUP(ORDER BY [Id])FROM "
         "[Pasos]/* todos */); SELECT @s",
         "a|c|b"},
        {"SELECT (SELECT STRING_AGG(Nombre,',') WITHIN GROUP (ORDER BY Nombre DESC) FROM Pasos)+'!'", "c,b,a!"},
        {"SELECT COUNT(*) FROM Pasos WHERE 'a,c'=(SELECT STRING_AGG(Nombre,',') WITHIN GROUP (ORDER BY Id) FROM "
         "Pasos WHERE Grupo=1)",
         "4"},
        {"SELECT TOP 1 (SELECT STRING_AGG(i.Nombre,',') WITHIN GROUP (ORDER BY i.Id DESC) FROM Pasos i WHERE "
         "i.Grupo=o.Grupo) FROM Pasos o WHERE o.Id=1",
         "c,a"},
        {"CREATE PROCEDURE dbo.p_Nombres @g int AS\nBEGIN\n DECLARE @t varchar(50)\n SET @t=(SELECT "
         "STRING_AGG(Nombre,'-') WITHIN GROUP (ORDER BY Nombre) FROM Pasos WHERE Grupo=@g)\n SELECT @t\nEND"},
        {"EXEC p_Nombres 1", "a-c"},
    };
    // The EXEC case relies on the CREATE PROCEDURE case listed before it.
    runBatches(cases);
}
