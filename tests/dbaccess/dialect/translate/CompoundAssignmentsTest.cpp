// SET col op= x in an UPDATE is col = col op (x), whatever the operator and wherever the SET list stands (a
// plain UPDATE, one through FROM, a common table or a view, MERGE, a trigger's or procedure's body, dynamic
// SQL): the whole value is the right operand, so 12 -= 2+3 is 7, never 13. Every answer is SQL Server's.

#include "Fixture.h"

#include <vector>

namespace {

// An operator and what 12 op (2+3) gives.
struct CompoundOperator {
    const char* name;
    const char* op;
    const char* answer;
};

const CompoundOperator kCompoundOperators[] = {
    {"add", "+=", "17"},     {"subtract", "-=", "7"}, {"multiply", "*=", "60"}, {"divide", "/=", "2"},
    {"modulo", "%=", "2"},   {"and", "&=", "4"},      {"or", "|=", "13"},       {"xor", "^=", "9"},
};

// A SET list in its place, {op} its operator and 2+3 (or 5 where the value is one operand) its value: batches
// run in order; then Acc's N for K=1 is read. `after` undoes what the place made.
struct SetPlace {
    const char* name;
    std::vector<const char*> batches;
    const char* after = nullptr;
};

const SetPlace kSetPlaces[] = {
    {"plain", {"UPDATE Acc SET N{op}2+3 WHERE K=1"}},
    {"spaced_and_commented", {"update dbo.Acc\nset [N] {op} /* value */ 2\n+3\nwhere K = 1"}},
    {"qualified_from", {"UPDATE a SET a.N{op}s.V FROM Acc AS a INNER JOIN Src s ON s.K=a.K"}},
    {"variable", {"DECLARE @v int=5\nUPDATE Acc SET N{op}@v WHERE K=1"}},
    {"running_variable", {"DECLARE @r int=12\nUPDATE Acc SET @r{op}2+3, N=@r WHERE K=1"}},
    {"case_value", {"UPDATE Acc SET N{op}CASE WHEN K=1 THEN 2 ELSE 0 END+3, Nota='x' WHERE K=1"}},
    {"subquery_value", {";WITH c AS (SELECT K, N FROM Acc) UPDATE c SET N{op}(SELECT V FROM Src) WHERE K=1"}},
    {"view", {"CREATE VIEW vAcc AS SELECT K, N FROM Acc", "UPDATE vAcc SET [N]{op}2+3 WHERE K=1"}, "DROP VIEW vAcc"},
    {"merge", {"MERGE Acc AS t USING Src AS s ON t.K=s.K\nWHEN MATCHED THEN UPDATE SET N{op}s.V;"}},
    {"trigger_body",
     {"CREATE TRIGGER tSrc ON Src AFTER UPDATE AS\nUPDATE Acc SET N{op}i.V FROM Acc JOIN inserted i ON i.K=Acc.K",
      "UPDATE Src SET V=V"},
     "DROP TRIGGER tSrc"},
    {"procedure_body",
     {"CREATE PROCEDURE pAcc @v int AS\nUPDATE Acc SET N{op}@v WHERE K=1", "EXEC pAcc 5"},
     "DROP PROCEDURE pAcc"},
    {"sp_executesql", {"EXEC sp_executesql N'UPDATE Acc SET N{op}@v WHERE K=1', N'@v int', @v=5"}},
    {"top_output", {"UPDATE TOP (1) Acc SET N{op}2+3 OUTPUT inserted.N WHERE K=1"}},
};

class CompoundAssignments : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE Acc (K int NOT NULL PRIMARY KEY, N int NULL, Nota varchar(10) NULL)\n"
           "CREATE TABLE Src (K int NULL, V int NULL)\nINSERT Src VALUES (1,5)");
    }
};

} // namespace

TEST_F(CompoundAssignments, EachOperatorAssignsItsWholeValueWhereverTheSetListStands)
{
    for (const SetPlace& place : kSetPlaces) {
        for (const CompoundOperator& o : kCompoundOperators) {
            SCOPED_TRACE(std::string(o.name) + " in " + place.name);
            ok(QStringLiteral("INSERT Acc VALUES (1,12,NULL)"));
            for (const char* batch : place.batches)
                ok(QString::fromUtf8(batch).replace(QLatin1String("{op}"), QLatin1String(o.op)));
            EXPECT_EQ(column(QStringLiteral("SELECT N FROM Acc")).toStdString(), o.answer);
            if (place.after)
                ok(QString::fromUtf8(place.after));
            ok(QStringLiteral("DELETE FROM Acc"));
        }
    }
}

// The value converts as the operator's other operand does (a text, an amount, a number written as text), and
// what SQL Server refuses is refused where it is written.
TEST_F(CompoundAssignments, TheValueConvertsAsTheOperatorsOperand)
{
    const BatchAnswer batches[] = {
        {"CREATE TABLE T (K int NULL, Nombre varchar(10) NULL, Importe money NULL, S smallint NULL)\n"
         "INSERT T VALUES (1,'ab',10,1)"},
        {"UPDATE T SET Nombre+='c'+'d', Importe/=4, S*='3'\nSELECT Nombre+'|'+CONVERT(varchar(20),Importe)+'|'+"
         "CONVERT(varchar(5),S) FROM T",
         "abcd|2.50|3"},
        {"UPDATE T SET S+=40000", nullptr, 220},
        {"UPDATE T SET S/=0", nullptr, 8134},
        {"UPDATE T SET S+=1, S-=1", nullptr, 264},
        {"SELECT S FROM T", "3"},
    };
    runBatches(batches);
}

// A text beside a smallint or tinyint column converts to that type, and the error of one that is no integer
// names it, whether the operator stands in a compound assignment or is written out.
TEST_F(CompoundAssignments, ATextThatIsNoNumberNamesTheIntegerTypeItConvertsTo)
{
    ok("CREATE TABLE T (K int NULL, S smallint NULL, B tinyint NULL)\nINSERT T VALUES (1,1,1)");
    const struct {
        const char* tsql;
        const char* type;
    } cases[] = {
        {"UPDATE T SET S+='x'", "smallint"},
        {"update [T] set [S] -= /* a text */ 'x'", "smallint"},
        {"UPDATE T SET S=S*'1.5'", "smallint"},
        {"SELECT 'x'+S FROM T", "smallint"},
        {"UPDATE T SET B+='x'", "tinyint"},
        {"SELECT B-'x' FROM T", "tinyint"},
        {"UPDATE T SET K+='x'", "int"},
    };
    for (const auto& c : cases) {
        const auto r = execute(QString::fromUtf8(c.tsql));
        EXPECT_EQ(r.error.native, 245) << c.tsql;
        EXPECT_TRUE(r.error.description.endsWith(QStringLiteral("to data type %1.").arg(QLatin1String(c.type))))
            << c.tsql << " -> " << r.error.description.toStdString();
    }
    const BatchAnswer numbers[] = {
        {"UPDATE T SET S+='2', B*=' 3 '"},
        {"SELECT CONVERT(varchar(5),S)+'|'+CONVERT(varchar(5),B) FROM T", "3|3"},
    };
    runBatches(numbers);
}
