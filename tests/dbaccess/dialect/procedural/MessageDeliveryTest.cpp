// A batch's informational messages handed to a sink as each statement makes them, before the batch goes on:
// nothing of them is kept, the batch's bound still holds, and the batch's errors stay its result's.

#include "dbaccess/dialect/Fixture.h"

namespace {

class MessageDeliveryTest : public DialectTest {
protected:
    // A second connection to the same file: what the batch committed so far, read from outside it.
    qint64 rowsSeenOutside()
    {
        sqlite3* h = nullptr;
        const QByteArray path = QFile::encodeName(dir_.file(QStringLiteral("EMPRESA.sqlite")));
        qint64 n = -1;
        if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM AVISOS", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return n;
    }

    struct Delivered {
        QString text;
        int native = 0;
        qint64 rowsThen = 0;
    };
    std::vector<Delivered> delivered;

    void listen(bool countRows)
    {
        tsql_->setMessageSink([this, countRows](const dialect::SqlError& m) {
            delivered.push_back({m.description, m.native, countRows ? rowsSeenOutside() : 0});
        });
    }
};

} // namespace

TEST_F(MessageDeliveryTest, EachMessageReachesTheSinkWhileItsBatchStillRuns)
{
    ok(QStringLiteral("CREATE TABLE AVISOS (N int)"));
    listen(true);
    // the rows each message saw committed tell when it came: after the statements before it, before the rest
    const auto r = tsql_->execute(
        QStringLiteral("insert into AVISOS values(1)\nPRINT 'uno'\n"
                       "INSERT INTO [AVISOS] VALUES (2);raiserror('dos %d',10,1,2)WITH NOWAIT;\n"
                       "INSERT /* y */ INTO AVISOS VALUES(3) RAISERROR ( N'tres' , 0 , 1 )\n"
                       "insert into AVISOS values(4)"));
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_TRUE(r.messages.empty());
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].text, QStringLiteral("uno"));
    EXPECT_EQ(delivered[0].rowsThen, 1);
    EXPECT_EQ(delivered[1].text, QStringLiteral("dos 2"));
    EXPECT_EQ(delivered[1].native, 50000);
    EXPECT_EQ(delivered[1].rowsThen, 2);
    EXPECT_EQ(delivered[2].text, QStringLiteral("tres"));
    EXPECT_EQ(delivered[2].rowsThen, 3);
    EXPECT_EQ(rowsSeenOutside(), 4);
}

TEST_F(MessageDeliveryTest, ABatchHandsOverItsBoundThenOneNoteAndItsErrorsStayItsOwn)
{
    listen(false);
    const auto r = tsql_->execute(QStringLiteral(
        "DECLARE @i int=0 WHILE @i<10050 BEGIN PRINT 'x'+CAST(@i AS varchar(10)) SET @i+=1 END\n"
        "RAISERROR('fin',16,1)"));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    // SQL Server: Msg 50000, Level 16, State 1 - fin
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors.front().native, 50000);
    EXPECT_EQ(r.errors.front().description, QStringLiteral("fin"));
    ASSERT_EQ(delivered.size(), 10002u);
    EXPECT_EQ(delivered.front().text, QStringLiteral("x0"));
    EXPECT_EQ(delivered[9999].text, QStringLiteral("x9999"));
    // the bound is told as it is reached, while the batch still runs, and the count at its end
    EXPECT_EQ(delivered[10000].text,
              QStringLiteral("El lote llegó al límite de mensajes que se guardan: los siguientes no se guardan."));
    EXPECT_EQ(delivered.back().text, QStringLiteral("50 mensajes más del lote no se guardaron."));
    // the next batch has its own bound; without a sink its messages are kept in its result again
    delivered.clear();
    EXPECT_TRUE(ok(QStringLiteral("PRINT 'y'")).messages.empty());
    ASSERT_EQ(delivered.size(), 1u);
    tsql_->setMessageSink({});
    const auto kept = ok(QStringLiteral("PRINT 'z'"));
    ASSERT_EQ(kept.messages.size(), 1u);
    EXPECT_EQ(kept.messages.front().description, QStringLiteral("z"));
    EXPECT_EQ(delivered.size(), 1u);
}
