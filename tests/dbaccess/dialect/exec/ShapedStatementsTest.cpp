#include "Fixture.h"

#include "dbaccess/dialect/exec/Engine.h"

#include <QRandomGenerator>

#include <cstring>

// Statements that differ only in their literals run as one statement prepared with its literals bound: what
// they store, answer and report is what each text prepared alone gives, whatever the literal's kind.
class ShapedStatements : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Precios] (Id int PRIMARY KEY, Texto varchar(10), Importe money, "
           "Tasa float, Cant int, Nota nvarchar(20) NULL)");
        ok("INSERT INTO Precios (Id, Texto, Importe, Tasa, Cant) VALUES (1,'uno',1,1,1),(2,'dos',2,2,2),"
           "(3,'tres',3,3,3)");
    }

    // What the file holds in a column of a row, as SQLite quotes it, and its type there.
    QString stored(const char* column, int id)
    {
        return sqliteScalar(QStringLiteral("SELECT typeof(%1) || ':' || quote(%1) FROM Precios WHERE Id = %2")
                                .arg(QLatin1String(column))
                                .arg(id))
            .toString();
    }
};

// Each shape runs several times with other literals: every run stores what its own literals say, of the kind
// they are written in (an integer, a decimal, a text).
TEST_F(ShapedStatements, EachRunOfAShapeStoresItsOwnLiteralsOfTheirKind)
{
    struct Case {
        const char* tsql;
        const char* column;
        int id;
        const char* stored;
    };
    const Case cases[] = {
        {"UPDATE Precios SET Texto = 1 WHERE Id = 1", "Texto", 1, "text:'1'"},
        {"UPDATE Precios SET Texto = 2 WHERE Id = 2", "Texto", 2, "text:'2'"},
        {"UPDATE Precios SET Texto = 1.5 WHERE Id = 1", "Texto", 1, "text:'1.5'"},
        {"UPDATE Precios SET Texto = 2.50 WHERE Id = 2", "Texto", 2, "text:'2.50'"},
        {"UPDATE Precios SET Texto = '1.0' WHERE Id = 1", "Texto", 1, "text:'1.0'"},
        {"UPDATE Precios SET Texto = N'O''Brien' WHERE Id = 2", "Texto", 2, "text:'O''Brien'"},
        {"update precios set texto='' where id=3", "Texto", 3, "text:''"},
        {"UPDATE Precios SET Tasa = 0.1 WHERE Id = 1", "Tasa", 1, "real:0.1"},
        {"UPDATE Precios SET Tasa = 123456.789012345 WHERE Id = 2", "Tasa", 2, "real:123456.789012345"},
        {"UPDATE Precios SET Tasa = 7 WHERE Id = 3", "Tasa", 3, "real:7.0"},
        {"UPDATE Precios SET Cant = '42' WHERE Id = 1", "Cant", 1, "integer:42"},
        {"UPDATE Precios SET Cant = 0042 WHERE Id = 2", "Cant", 2, "integer:42"},
        {"UPDATE Precios SET Cant=-7 WHERE Id=3", "Cant", 3, "integer:-7"},
        {"UPDATE Precios SET Importe = 82.64462809917355 WHERE Id = 1", "Importe", 1, "real:82.6446"},
        {"UPDATE Precios SET Importe = 10.00005 WHERE Id = 2", "Importe", 2, "real:10.0001"},
        {"UPDATE Precios SET Importe = 5 WHERE Id = 3", "Importe", 3, "integer:5"},
        {"UPDATE [dbo].[Precios] SET [Nota] = 'a;b' WHERE [Id] = 1;", "Nota", 1, "text:'a;b'"},
        {"UPDATE [dbo].[Precios] SET [Nota] = 'c--d' WHERE [Id] = 2;", "Nota", 2, "text:'c--d'"},
        {"UPDATE Precios SET Nota = 'ñandú' + CHAR(65) WHERE Id = 3", "Nota", 3, "text:'ñandúA'"},
        {"UPDATE Precios SET Nota = NULL WHERE Id = 3", "Nota", 3, "null:NULL"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            ok(QString::fromUtf8(c.tsql));
            EXPECT_EQ(stored(c.column, c.id), QString::fromUtf8(c.stored)) << c.tsql;
        }
    }
    // the runs went through statements prepared with parameters
    int shapes = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle_, nullptr); st; st = sqlite3_next_stmt(handle_, st))
        shapes += std::strstr(sqlite3_sql(st), "?1") != nullptr && std::strncmp(sqlite3_sql(st), "UPDATE", 6) == 0;
    EXPECT_GE(shapes, 5);
}

// What a literal is compared with decides which rows a shape's run finds, as in its own text.
TEST_F(ShapedStatements, ComparedLiteralsFindTheRowsTheirOwnTextFinds)
{
    ok("UPDATE Precios SET Texto = '1.0' WHERE Id = 1");
    struct Case {
        const char* tsql;
        qint64 rows;
    };
    const Case cases[] = {
        {"UPDATE Precios SET Nota = 'x' WHERE Texto = '1.0'", 1},
        {"UPDATE Precios SET Nota = 'y' WHERE Texto = '1'", 0},
        {"UPDATE Precios SET Nota = 'z' WHERE Texto = 'DOS  '", 1},
        {"UPDATE Precios SET Nota = 'x' WHERE Cant = 2", 1},
        {"UPDATE Precios SET Nota = 'y' WHERE Cant = 2.0", 1},
        {"UPDATE Precios SET Nota = 'z' WHERE Cant = '3'", 1},
        {"UPDATE Precios SET Nota = 'x' WHERE Cant > 1 AND Cant < 3", 1},
        {"UPDATE Precios SET Nota = 'y' WHERE Cant > 0 AND Cant < 9", 3},
        {"DELETE FROM Precios WHERE Id = 99", 0},
        {"DELETE FROM Precios WHERE Id = 98", 0},
    };
    for (const Case& c : cases) {
        auto r = ok(QString::fromUtf8(c.tsql));
        EXPECT_EQ(r.recordsAffected, c.rows) << c.tsql;
    }
}

// A run that fails reports the error its own text reports, naming its own values; the next run of the shape
// is not touched by it, and one after the table changed reads the table as it is.
TEST_F(ShapedStatements, AFailingRunReportsItsOwnErrorAndTheShapeGoesOn)
{
    const auto failure = [&](const char* tsql) {
        auto r = tsql_->execute(QString::fromUtf8(tsql));
        return r.ok ? QStringLiteral("ok") : QString::number(r.error.native) + QLatin1Char(' ') + r.error.description;
    };
    EXPECT_EQ(failure("INSERT INTO Precios (Id, Texto) VALUES (4, 'cuatro')"), QStringLiteral("ok"));
    const QString first = failure("INSERT INTO Precios (Id, Texto) VALUES (2, 'otro')");
    EXPECT_TRUE(first.startsWith(QLatin1String("2627 ")) && first.contains(QLatin1String("(2)"))) << first.toStdString();
    const QString second = failure("INSERT INTO Precios (Id, Texto) VALUES (3, 'otro')");
    EXPECT_TRUE(second.startsWith(QLatin1String("2627 ")) && second.contains(QLatin1String("(3)")))
        << second.toStdString();
    EXPECT_EQ(failure("INSERT INTO Precios (Id, Texto) VALUES (5, 'demasiado largo')").left(5),
              QStringLiteral("8152 "));
    EXPECT_EQ(failure("INSERT INTO Precios (Id, Texto) VALUES (6, 'seis')"), QStringLiteral("ok"));
    EXPECT_EQ(failure("UPDATE Precios SET Cant = 'abc' WHERE Id = 1").left(4), QStringLiteral("245 "));
    EXPECT_EQ(failure("UPDATE Precios SET Cant = '8' WHERE Id = 1"), QStringLiteral("ok"));
    EXPECT_EQ(stored("Cant", 1), QStringLiteral("integer:8"));
    // the table changes under the shape
    ok("ALTER TABLE Precios ADD Extra int NULL");
    ok("UPDATE Precios SET Cant = '9' WHERE Id = 1");
    EXPECT_EQ(stored("Cant", 1), QStringLiteral("integer:9"));
    ok("DROP TABLE Precios");
    EXPECT_EQ(native("UPDATE Precios SET Cant = '10' WHERE Id = 1"), 208);
    ok("CREATE TABLE Precios (Id int PRIMARY KEY, Texto varchar(10), Importe money, Tasa float, Cant int, "
       "Nota nvarchar(20) NULL)");
    ok("INSERT INTO Precios (Id, Cant) VALUES (1, 0)");
    ok("UPDATE Precios SET Cant = '11' WHERE Id = 1");
    EXPECT_EQ(stored("Cant", 1), QStringLiteral("integer:11"));
}

// A transaction a shape's statements run in is given back whole: each run is one statement of it.
TEST_F(ShapedStatements, RunsOfAShapeInATransactionGoBackWithIt)
{
    ok("BEGIN TRAN\nUPDATE Precios SET Cant = 10 WHERE Id = 1\nUPDATE Precios SET Cant = 20 WHERE Id = 2");
    ok("UPDATE Precios SET Cant = 30 WHERE Id = 3");
    ok("ROLLBACK");
    EXPECT_EQ(column("SELECT Cant FROM Precios ORDER BY Id"), QStringLiteral("1,2,3"));
}

// A decimal literal is bound as the double SQLite reads its text as, to the last bit: every form of up to 15
// significant digits with up to 22 places, in its every shape of zeros.
TEST(ShapedDecimals, ADecimalIsReadAsSQLiteReadsItsText)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    const auto sqliteReads = [&](const QByteArray& literal, double* out) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT " + literal;
        bool ok = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_FLOAT;
        if (ok)
            *out = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
        return ok;
    };
    QList<QByteArray> literals = {"0.0",
                                  "0.1",
                                  "1.15",
                                  "2.675",
                                  "82.6446",
                                  "0.000000000000000000001",
                                  "123456789012345.0",
                                  "99999999999999.9",
                                  "0.3000000000000000",
                                  "9007199254740993.0",
                                  "1.0000000000000002",
                                  "4.35",
                                  "0.1234567890123456789012"};
    QRandomGenerator random(20040906);
    for (int i = 0; i < 60000; ++i) {
        const int digits = 1 + int(random.bounded(15));
        const int places = int(random.bounded(std::min(digits + 8, 23)));
        QByteArray units;
        for (int d = 0; d < digits; ++d)
            units += char('0' + (d == 0 ? 1 + random.bounded(9) : random.bounded(10)));
        if (places >= units.size())
            units = QByteArray(places - units.size() + 1, '0') + units;
        literals << units.left(units.size() - places) + '.' + (places ? units.right(places) : QByteArray("0"));
    }
    int compared = 0;
    for (const QByteArray& literal : literals) {
        double mine = -1;
        double sqlite = -2;
        const bool read = dialect::ShapedText::readDecimal(literal.constData(), literal.constData() + literal.size(),
                                                           &mine);
        if (!read)
            continue;
        ASSERT_TRUE(sqliteReads(literal, &sqlite)) << literal.constData();
        ++compared;
        ASSERT_EQ(std::memcmp(&mine, &sqlite, sizeof mine), 0)
            << literal.constData() << " " << mine << " " << sqlite;
    }
    EXPECT_GT(compared, 59000);
    sqlite3_close(h);
}

// Which texts take their literals out: the statement's kind, and what SQLite reads by value as it prepares.
TEST(ShapedDecimals, OnlyWritesWithoutPlacesReadByValueTakeTheirLiteralsOut)
{
    struct Case {
        const char* sql;
        const char* key; // the text with its parameters; nullptr: kept as it is
    };
    const Case cases[] = {
        {"UPDATE t SET a = 1.5, b = 'x''y' WHERE id = 7", "UPDATE t SET a = ?1, b = ?2 WHERE id = ?3"},
        {"INSERT INTO t VALUES (1, x'00ff', 1e5, 0x10, .5, 12345678901234567890)",
         "INSERT INTO t VALUES (?1, x'00ff', 1e5, 0x10, .5, 12345678901234567890)"},
        {"DELETE FROM \"t\"\"q\" WHERE [a b] = 'c' AND t1.c2 = -3", "DELETE FROM \"t\"\"q\" WHERE [a b] = ?1 AND t1.c2 = -?2"},
        {"update t set a = tsql_store('1.25', 'decimal(18,2)')", "update t set a = tsql_store(?1, ?2)"},
        {"SELECT 1", nullptr},
        {"CREATE TABLE t (a varchar(3) DEFAULT 'x')", nullptr},
        {"INSERT INTO t SELECT a FROM u ORDER BY 1", nullptr},
        {"INSERT INTO t SELECT a, COUNT(*) FROM u GROUP BY a", nullptr},
        {"UPDATE t SET a = ?", nullptr},
        {"UPDATE t SET a = :x", nullptr},
        {"UPDATE t SET a = 1 -- uno", nullptr},
        {"UPDATE t SET a = 'open", nullptr},
    };
    for (const Case& c : cases) {
        dialect::ShapedText shaped;
        const bool read = shaped.read(QByteArray(c.sql));
        EXPECT_EQ(read, c.key != nullptr) << c.sql;
        if (read && c.key) {
            EXPECT_EQ(shaped.key.left(shaped.sqlSize).toStdString(), std::string(c.key)) << c.sql;
        }
    }
}
