#include "AnswerTables.h"

namespace {

const char* const kDuplicateKeySetUp[] = {
    "CREATE TABLE [dbo].[t]([id] int NOT NULL PRIMARY KEY,[c] int NULL)",
    "CREATE UNIQUE INDEX [ix] ON [dbo].[t]([c])",
    "INSERT INTO [dbo].[t]([id],[c]) VALUES(1,1)",
};

// What a CATCH block reads of a duplicate key (2627 for a key constraint, 2601 for a unique index: severity
// 14 both, the value in the text) and of RAISERROR's substitutions.
const DialectTest::ServerAnswer kCaughtErrorTexts[] = {
    {"BEGIN TRY INSERT INTO t(id,c)VALUES(1,2) END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2627},
    {"BEGIN TRY\n insert into [dbo].[t] values(1,2)\nEND TRY\nBEGIN CATCH\n select ERROR_SEVERITY()\nEND "
     "CATCH",
     14},
    {"BEGIN TRY INSERT INTO t(id,c)VALUES(1,2) END TRY BEGIN CATCH SELECT CASE WHEN ERROR_MESSAGE() LIKE "
     "'Violation of PRIMARY KEY constraint ''PK[_][_]t[_][_]%''. Cannot insert duplicate key in object "
     "''dbo.t''. The duplicate key value is (1).' THEN 1 ELSE 0 END END CATCH",
     1},
    {"BEGIN TRY INSERT INTO t(id,c)VALUES(2,1) END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2601},
    {"BEGIN TRY INSERT INTO t(id,c)VALUES(2,1) END TRY BEGIN CATCH SELECT ERROR_SEVERITY() END CATCH", 14},
    {"BEGIN TRY INSERT INTO t(id,c)VALUES(2,1) END TRY BEGIN CATCH SELECT ERROR_MESSAGE() END CATCH",
     "Cannot insert duplicate key row in object 'dbo.t' with unique index 'ix'. The duplicate key value is "
     "(1)."},
    {"BEGIN TRY RAISERROR('fallo %d',16,1,42) END TRY BEGIN CATCH SELECT ERROR_MESSAGE() END CATCH",
     "fallo 42"},
    {"BEGIN TRY RAISERROR('%d',16,1,'text') END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2786},
    {"BEGIN TRY RAISERROR(N'%s',16,1,5) END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH", 2786},
    {"BEGIN TRY RAISERROR('%s %d',15,3,'x',7) END TRY BEGIN CATCH SELECT ERROR_SEVERITY() END CATCH", 15},
};

const bool kCaughtErrorTextsRespelled =
    answertables::spellingsHold({"ErrorTextsTest.kCaughtErrorTexts", kCaughtErrorTexts, kDuplicateKeySetUp});

class ErrorTextsTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        for (const char* s : kDuplicateKeySetUp)
            ok(QString::fromUtf8(s));
    }
};

struct RaisedText {
    const char* tsql;
    int native;
    const char* message;
};

// RAISERROR outside a procedure, its arguments written as literals: SQL Server substitutes them as it does
// a variable's value, and refuses an argument of the wrong type for its place (2786).
const RaisedText kRaisedTexts[] = {
    {"RAISERROR('fallo %d', 16, 1, 42)", 50000, "fallo 42"},
    {"raiserror ( N'fallo %s en %d' , 16 , 1 , N'alta' , -3 )", 50000, "fallo alta en -3"},
    {"RAISERROR('%d%%',16,1,100)", 50000, "100%"},
    {"RAISERROR('%d', 16, 1, 'text')", 2786,
     "The data type of substitution parameter 1 does not match the expected type of the format "
     "specification."},
    {"RAISERROR('%s y %s', 16, 1, 'a', 2)", 2786,
     "The data type of substitution parameter 2 does not match the expected type of the format "
     "specification."},
};

} // namespace

TEST_F(ErrorTextsTest, CaughtErrorsReadAsTheServerWritesThem)
{
    expectAnswers(kCaughtErrorTexts);
    EXPECT_TRUE(kCaughtErrorTextsRespelled);
}

TEST_F(ErrorTextsTest, RaiserrorSubstitutesLiteralArguments)
{
    for (const RaisedText& c : kRaisedTexts) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        ASSERT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql;
        EXPECT_EQ(r.error.description.toStdString(), c.message) << c.tsql;
    }
}
