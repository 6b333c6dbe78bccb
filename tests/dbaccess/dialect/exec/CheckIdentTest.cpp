// DBCC CHECKIDENT as SQL Server runs it: RESEED with a value (the next row takes it on a table no row was
// numbered in since it was made or truncated, else the one after it), RESEED without one (up to the column's
// highest value, never down), NORESEED (a report only); and the DBCC statements the engine does not run.
#include "AnswerTables.h"

class CheckIdent : public DialectTest {
public:
    using DialectTest::ServerAnswer;
};

namespace {

const QVariant kNothing;

const CheckIdent::ServerAnswer kReseeds[] = {
    {"CREATE TABLE DOCS (ID int IDENTITY(1,1) PRIMARY KEY, A int NULL)", kNothing, 0},
    {"INSERT INTO DOCS (A) VALUES (1)", kNothing, 0},
    {"DBCC CHECKIDENT ('DOCS', RESEED, 5000)", kNothing, 0},
    {"INSERT INTO DOCS (A) VALUES (2)", kNothing, 0},
    {"SELECT ID FROM DOCS WHERE A=2", 5001},
    // after TRUNCATE the next row takes the value itself
    {"TRUNCATE TABLE DOCS", kNothing, 0},
    {"dbcc checkident('dbo.DOCS',reseed,5000) with no_infomsgs", kNothing, 0},
    {"INSERT INTO DOCS (A) VALUES (3)", kNothing, 0},
    {"SELECT ID FROM DOCS WHERE A=3", 5000},
    // after DELETE, the one after it
    {"DELETE FROM DOCS", kNothing, 0},
    {"DBCC CHECKIDENT ( [DOCS] , RESEED , 0 )", kNothing, 0},
    {"INSERT INTO DOCS (A) VALUES (4)", kNothing, 0},
    {"SELECT ID FROM DOCS WHERE A=4", 1},
    // a new table: the value itself, below the seed too
    {"CREATE TABLE NUEVO (ID int IDENTITY(1,1), A int NULL)", kNothing, 0},
    {"DBCC CHECKIDENT (NUEVO, RESEED, 0)", kNothing, 0},
    {"INSERT INTO NUEVO (A) VALUES (1)", kNothing, 0},
    {"SELECT ID FROM NUEVO", 0},
    {"CREATE TABLE SALTOS (ID int IDENTITY(100,10), A int NULL)", kNothing, 0},
    {"INSERT INTO SALTOS (A) VALUES (1)", kNothing, 0},
    {"DBCC CHECKIDENT ('SALTOS', RESEED, 500)", kNothing, 0},
    {"INSERT INTO SALTOS (A) VALUES (2)", kNothing, 0},
    {"SELECT ID FROM SALTOS WHERE A=2", 510},
    // RESEED without a value: up to the highest value when the current one is short of it, never down
    {"CREATE TABLE C (ID int IDENTITY(1,1), A int NULL)", kNothing, 0},
    {"INSERT INTO C (A) VALUES (1), (2), (3)", kNothing, 0},
    {"DBCC CHECKIDENT ('C', RESEED, 1)", kNothing, 0},
    {"DELETE FROM C WHERE ID=3", kNothing, 0},
    {"DBCC CHECKIDENT ('C', RESEED)", kNothing, 0},
    {"INSERT INTO C (A) VALUES (4)", kNothing, 0},
    {"SELECT ID FROM C WHERE A=4", 3},
    {"DBCC CHECKIDENT ('C', RESEED, 50)", kNothing, 0},
    {"DBCC CHECKIDENT ('C')", kNothing, 0},
    {"INSERT INTO C (A) VALUES (5)", kNothing, 0},
    {"SELECT ID FROM C WHERE A=5", 51},
    // NORESEED changes nothing
    {"IF EXISTS (SELECT * FROM C WHERE ID>0)\n  DBCC CHECKIDENT ('C', RESEED, 80)", kNothing, 0},
    {"DBCC CHECKIDENT ('C', NORESEED)", kNothing, 0},
    {"INSERT INTO C (A) VALUES (6)", kNothing, 0},
    {"SELECT ID FROM C WHERE A=6", 81},
    // what it cannot check, and the DBCC statements the engine does not run
    {"CREATE TABLE SIN (A int NULL)", kNothing, 0},
    {"DBCC CHECKIDENT ('SIN')", kNothing, 7997},
    {"DBCC CHECKIDENT ('NOHAY', RESEED, 1)", kNothing, 2501},
    {"DBCC CHECKDB", kNothing, 50000},
    {"DBCC TRACEON (3604)", kNothing, 50000},
    {"DBCC CHECKTABLE ('DOCS') WITH NO_INFOMSGS", kNothing, 50000},
};

// In a procedure, with the value in a variable, and inside TRY/CATCH.
const CheckIdent::ServerAnswer kProcedural[] = {
    {"CREATE TABLE FACTURAS (NUMERO int IDENTITY(1,1) NOT NULL, A int NULL)", kNothing, 0},
    {"INSERT INTO FACTURAS (A) VALUES (1)", kNothing, 0},
    {"CREATE PROCEDURE dbo.RENUMERAR @desde int AS\nBEGIN\n  DELETE FROM FACTURAS\n"
     "  DBCC CHECKIDENT ('FACTURAS', RESEED, @desde)\nEND",
     kNothing, 0},
    {"EXEC dbo.RENUMERAR @desde = 700", kNothing, 0},
    {"INSERT INTO FACTURAS (A) VALUES (2)", kNothing, 0},
    {"SELECT NUMERO FROM FACTURAS", 701},
    {"DECLARE @n int = 100; DBCC CHECKIDENT ('FACTURAS', RESEED, @n)", kNothing, 0},
    {"INSERT INTO FACTURAS (A) VALUES (3)", kNothing, 0},
    {"SELECT NUMERO FROM FACTURAS WHERE A=3", 101},
};

const char* const kCaughtSetUp[] = {"CREATE TABLE SIN (A int NULL)"};

const CheckIdent::ServerAnswer kCaught[] = {
    {"BEGIN TRY DBCC CHECKIDENT ('NOHAY') END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2501},
    {"BEGIN TRY\n  DBCC CHECKIDENT ('SIN', RESEED, 1)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER()\nEND "
     "CATCH",
     7997},
};

const bool kCheckIdentReseedsRespelled =
    answertables::spellingsHold({"CheckIdentTest.kReseeds", kReseeds, {}, answertables::Order::Script});
const bool kCheckIdentProceduralRespelled =
    answertables::spellingsHold({"CheckIdentTest.kProcedural", kProcedural, {}, answertables::Order::Script});
const bool kCheckIdentCaughtRespelled =
    answertables::spellingsHold({"CheckIdentTest.kCaught", kCaught, kCaughtSetUp});

} // namespace

TEST_F(CheckIdent, ReseedsAsTheServerDoes)
{
    runAnswers(kReseeds);
}

TEST_F(CheckIdent, RunsInProceduresAndTryCatch)
{
    runAnswers(kProcedural);
    for (const char* sql : kCaughtSetUp)
        ok(QString::fromUtf8(sql));
    expectAnswers(kCaught);
}

// Its report: the current identity value and the column's highest before any change, then DBCC's closing
// line; none of it under WITH NO_INFOMSGS.
TEST_F(CheckIdent, ReportsTheValuesItChecked)
{
    ok(QStringLiteral("CREATE TABLE R (ID int IDENTITY(1,1), A int NULL)"));
    struct Report {
        const char* tsql;
        const char* first; // nullptr: no message
    };
    const Report reports[] = {
        {"DBCC CHECKIDENT ('R', NORESEED)",
         "Checking identity information: current identity value 'NULL', current column value 'NULL'."},
        {"INSERT INTO R (A) VALUES (1), (2); DBCC CHECKIDENT ('R', NORESEED)",
         "Checking identity information: current identity value '2', current column value '2'."},
        {"DBCC CHECKIDENT ('R', RESEED, 40)", "Checking identity information: current identity value '2'."},
        {"DBCC CHECKIDENT ('R')",
         "Checking identity information: current identity value '40', current column value '2'."},
        {"DBCC CHECKIDENT ('R', RESEED, 1) WITH NO_INFOMSGS", nullptr},
    };
    for (const Report& c : reports) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.description.toStdString();
        if (!c.first) {
            EXPECT_TRUE(r.messages.empty()) << c.tsql;
            continue;
        }
        ASSERT_EQ(r.messages.size(), 2u) << c.tsql;
        EXPECT_EQ(r.messages[0].native, 7998) << c.tsql;
        EXPECT_EQ(r.messages[0].description.toStdString(), c.first) << c.tsql;
        EXPECT_EQ(r.messages[1].native, 2528) << c.tsql;
    }
}
