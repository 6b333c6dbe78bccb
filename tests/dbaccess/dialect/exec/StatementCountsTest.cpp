#include "Fixture.h"

// What a statement reports of itself: its own rows (never its triggers'), and a truncation with the note
// that its statement ended, as SQL Server sends them.
class StatementCounts : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Stock] (Id int PRIMARY KEY, Qty int, Nota varchar(5))");
        ok("INSERT INTO Stock VALUES (1,10,'a'),(2,20,'b'),(3,30,'c')");
        ok("CREATE TABLE Auditoria (Id int IDENTITY(1,1), Que varchar(20))");
        ok("CREATE TRIGGER trStockAudit ON dbo.Stock AFTER UPDATE AS\n"
           "SET NOCOUNT ON\n"
           "INSERT INTO Auditoria(Que) VALUES('upd')");
        ok("create trigger TR_STOCK_DEL on Stock for delete as\n"
           "begin\n  set nocount on;\n  insert Auditoria (Que) select 'del' from deleted;\n"
           "  insert Auditoria (Que) values ('fin')\nend");
    }
};

TEST_F(StatementCounts, RowsAffectedAndRowCountAreTheStatementsOwn)
{
    ok("CREATE PROCEDURE dbo.usp_Ajusta AS UPDATE Stock SET Qty=Qty+1");
    struct Case {
        const char* tsql;
        qint64 affected;
        const char* rowCount; // the batch's last value: @@ROWCOUNT where it reads it
    };
    const Case cases[] = {
        {"UPDATE Stock SET Qty=Qty+1", 3, nullptr},
        {"update [dbo].[Stock] set [Qty] = [Qty] - 1 /* todas */ where Id>=1", 3, nullptr},
        {"UPDATE Stock SET Qty=0;SELECT @@ROWCOUNT", 3, "3"},
        {"EXEC dbo.usp_Ajusta", 3, nullptr},
        {"BEGIN TRAN\nUPDATE Stock SET Qty=5\nCOMMIT TRAN", 3, nullptr},
        {"DECLARE @x int=1\nIF @x=1\nBEGIN\n  UPDATE Stock SET Nota='z' WHERE Id>1\n  SELECT @@ROWCOUNT\nEND", 2,
         "2"},
        {"DECLARE @n int\nUPDATE Stock SET Qty=Qty WHERE Id<3\nSET @n=@@ROWCOUNT\nSELECT @n", 2, "2"},
        {"DELETE FROM Stock WHERE Id=3", 1, nullptr},
    };
    for (const Case& c : cases) {
        auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.description.toStdString();
        EXPECT_EQ(r.recordsAffected, c.affected) << c.tsql;
        if (c.rowCount) {
            EXPECT_EQ(rowsText(r).toStdString(), c.rowCount) << c.tsql;
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Auditoria").toInt(), 7 + 2);
}

TEST_F(StatementCounts, ATruncationIsFollowedByTheNoteThatItsStatementEnded)
{
    auto r = tsql_->execute("INSERT INTO Stock (Id,Qty,Nota) VALUES (4,1,'demasiado largo')\n"
                            "INSERT INTO Stock (Id,Qty,Nota) VALUES (5,1,'ok')\n"
                            "RAISERROR('sigue',16,1)");
    ASSERT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].native, 8152);
    EXPECT_EQ(r.errors[1].native, 3621);
    EXPECT_EQ(r.errors[1].description, "The statement has been terminated.");
    EXPECT_EQ(r.errors[1].sqlState, "01000");
    EXPECT_EQ(r.errors[2].native, 50000);
    EXPECT_EQ(column("SELECT Id FROM Stock ORDER BY Id"), "1,2,3,5");
    // caught, the truncation sends no note
    r = tsql_->execute("BEGIN TRY INSERT INTO Stock VALUES (6,1,'demasiado') END TRY\n"
                       "BEGIN CATCH SELECT ERROR_NUMBER() END CATCH");
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(rowsText(r), "8152");
}
