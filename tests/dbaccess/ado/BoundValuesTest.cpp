// One statement run with its parameters' values bound (Connection::ExecuteWith), on the embedded engine
// through QSQLITE and through the SQLite ODBC driver.
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/OdbcSupport.h"
#include "dbaccess/ado/Recordset.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each test runs twice. Its bool parameter chooses whether the embedded engine is reached through
// the SQLite ODBC driver (true) or through QSQLITE (false). Every run gets its own temporary
// folder and a fresh table t.
class BoundValuesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ado::Environment env;
        env.dataFolder = dir_.path();
        env.embeddedThroughOdbc = GetParam();
        cnn_.setEnvironment(env);
        // Server=sqlite selects the embedded engine, and "Database =" with its blank is the form
        // the connection class writes itself.
        const ado::Status opened = cnn_.Open(
            "PROVIDER=SQLOLEDB;Server=sqlite;Database =testdb;UId=testdb;Pwd=testdb;Connect Timeout=5;");
        ASSERT_TRUE(opened.ok()) << opened.description().toStdString();
        // The bound values are converted into these column types (int, nvarchar, money and
        // datetime), so the stored forms checked below depend on them.
        exec("CREATE TABLE [dbo].[t] ([id] int PRIMARY KEY, [name] nvarchar(30), [amount] money, [day] "
             "datetime)");
    }

    // An ASSERT here returns from this helper only, so a test that calls exec goes on after a
    // failed statement, with the failure recorded.
    void exec(const char* sql)
    {
        const ado::Status s = cnn_.Execute(QString::fromUtf8(sql));
        ASSERT_TRUE(s.ok()) << sql << ": " << s.description().toStdString();
    }

    QString one(const char* sql)
    {
        ado::Recordset rs;
        rs.Open(QString::fromUtf8(sql), cnn_);
        return rs.State() == ado::adStateOpen && !rs.Eof() ? rs.value(0).toString()
                                                           : QStringLiteral("<none>");
    }

    // A comment sits between the column list and values with no blanks around it, and the
    // statement still has to insert one row.
    static inline const QString kInsert =
        QStringLiteral("insert into t(id,name,amount,day)/* a row */values(@id,@name,@amount,@day)");
    static inline const QString kParameters =
        QStringLiteral("@id int, @name nvarchar(30), @amount money, @day datetime");

    testsupport::TempDir dir_;
    ado::Connection cnn_;
};

TEST_P(BoundValuesTest, EachRunTakesItsOwnValuesAsTheirParametersTypes)
{
    struct Case {
        const char* name;
        QVariantList values;
        const char* stored; // name|amount|day as CONVERT writes them
    };
    // The value holds a quote, a closing parenthesis, a statement separator and a line comment.
    // Bound as a value, it has to be stored as this exact text.
    const QString quoteAndCode = QStringLiteral("O'Neil'); DELETE FROM t; --");
    // Traced: amount 1.5 is read back as 1.5000 and the text "2.34567" as 2.3457, money keeping
    // four decimals. In the third case id arrives as the text "3" and name as the number 42, each
    // converted to its declared type.
    const std::vector<Case> cases = {
        {"quote_and_code_stay_text",
         {1, quoteAndCode, 1.5, QStringLiteral("31/01/2024")},
         "O'Neil'); DELETE FROM t; --|1.5000|31/01/2024"},
        {"nulls", {2, QVariant(), QVariant(), QVariant()}, "<null>|<null>|<null>"},
        {"texts_converted",
         {QStringLiteral("3"), 42, QStringLiteral("2.34567"), QStringLiteral("02/03/2024")},
         "42|2.3457|02/03/2024"},
    };
    for (const Case& c : cases) {
        qint64 affected = -1;
        const ado::Status s = cnn_.ExecuteWith(kInsert, kParameters, c.values, &affected);
        ASSERT_TRUE(s.ok()) << c.name << ": " << s.description().toStdString();
        EXPECT_EQ(affected, 1) << c.name;
    }
    // Three rows, one per case, show that no run inserted more or deleted anything, the first
    // case's text included.
    EXPECT_EQ(one("SELECT COUNT(*) FROM t"), QStringLiteral("3"));
    for (size_t i = 0; i < cases.size(); ++i) {
        // ISNULL turns each null into "<null>" and CONVERT style 103 writes the date as
        // dd/mm/yyyy. The id is i + 1 because the cases insert ids 1, 2 and 3 in that order.
        const QByteArray query =
            QStringLiteral("SELECT ISNULL(name,'<null>')+'|'+ISNULL(CONVERT(varchar(20),amount,2),"
                           "'<null>')+'|'+ISNULL(CONVERT(varchar(10),day,103),'<null>') "
                           "FROM t WHERE id=%1")
                .arg(i + 1)
                .toUtf8();
        // The QByteArray is kept in a named variable so the pointer from constData stays valid
        // through the call to one.
        EXPECT_EQ(one(query.constData()), QString::fromUtf8(cases[i].stored)) << cases[i].name;
    }
}

TEST_P(BoundValuesTest, FailuresAreTheStatementsOwnAndTheNextRunGoesOn)
{
    // Row 1 goes in first, so the duplicate_key case collides with it and every failure can be
    // checked to leave the count at 1.
    ASSERT_TRUE(cnn_.ExecuteWith(kInsert, kParameters, {1, QStringLiteral("uno"), 1, QVariant()}).ok());
    struct Case {
        const char* name;
        QString sql;
        QString parameters;
        QVariantList values;
        int native;
        QString spelled; // the same run as a batch, which answers alike
    };
    // Builds the same run as a batch text. Quotes in the statement are doubled to fit inside
    // N'...', and the values follow as literals.
    const auto call = [](const char* sql, const char* parameters, const char* values) {
        return QStringLiteral("EXEC sp_executesql N'%1',N'%2',%3")
            .arg(QString::fromUtf8(sql).replace(QLatin1Char('\''), QLatin1String("''")),
                 QString::fromUtf8(parameters), QString::fromUtf8(values));
    };
    // Each case fails in its own way: a key already present, 31 February, a declaration list that
    // does not parse, a name not declared, and a form SQLite takes but T-SQL does not.
    const std::vector<Case> cases = {
        {"duplicate_key",
         kInsert,
         kParameters,
         {1, QStringLiteral("otra"), 1, QVariant()},
         2627,
         call("insert into t(id,name,amount,day)values(@id,@name,@amount,@day)",
              "@id int, @name nvarchar(30), @amount money, @day datetime", "1,'otra',1,NULL")},
        {"value_of_no_date",
         kInsert,
         kParameters,
         {2, QStringLiteral("x"), 1, QStringLiteral("31/02/2024")},
         242,
         call("insert into t(id,name,amount,day)values(@id,@name,@amount,@day)",
              "@id int, @name nvarchar(30), @amount money, @day datetime", "2,'x',1,'31/02/2024'")},
        {"malformed_parameters",
         kInsert,
         QStringLiteral("@id int int"),
         {2},
         102,
         call("insert into t(id)values(@id)", "@id int int", "2")},
        {"undeclared_name",
         QStringLiteral("UPDATE t SET name=@other WHERE id=@id"),
         QStringLiteral("@id int"),
         {1},
         137,
         call("UPDATE t SET name=@other WHERE id=@id", "@id int", "1")},
        {"sqlite_only_form",
         QStringLiteral("INSERT OR REPLACE INTO t(id) VALUES(@id)"),
         QStringLiteral("@id int"),
         {1},
         156,
         call("INSERT OR REPLACE INTO t(id) VALUES(@id)", "@id int", "1")},
    };
    for (const Case& c : cases) {
        const ado::Status s = cnn_.ExecuteWith(c.sql, c.parameters, c.values);
        ASSERT_FALSE(s.ok()) << c.name;
        ASSERT_GE(cnn_.Errors().Count(), 1) << c.name;
        // Not only the failure but the first error's native number has to match, on both drivers.
        EXPECT_EQ(cnn_.Errors().Item(0).NativeError, c.native) << c.name;
        // Running the spelled batch must fail with the same number, so the bound run and the batch
        // report alike.
        ASSERT_FALSE(cnn_.Execute(c.spelled).ok()) << c.name;
        EXPECT_EQ(cnn_.Errors().Item(0).NativeError, c.native) << c.name << ", spelled";
        // The count stays 1 after every case: no failed run left a row behind or replaced row 1.
        EXPECT_EQ(one("SELECT COUNT(*) FROM t"), QStringLiteral("1")) << c.name;
    }
    // A run after all the failures still inserts, so no failure left the connection unable to take
    // the next statement.
    ASSERT_TRUE(cnn_.ExecuteWith(kInsert, kParameters, {2, QStringLiteral("dos"), 2, QVariant()}).ok());
    EXPECT_EQ(one("SELECT name FROM t WHERE id=2"), QStringLiteral("dos"));
}

TEST_P(BoundValuesTest, AStatementReadBeforeFollowsTheTableMadeAgain)
{
    const QString update = QStringLiteral("UPDATE [t] SET [day]=@day WHERE [id]=@id");
    // @day is declared nvarchar, so the value arrives as text and the column's own type decides
    // what is stored: a datetime in the first table, the same text in the second.
    const QString parameters = QStringLiteral("@day nvarchar(20), @id int");
    exec("INSERT INTO t(id) VALUES(1)");
    ASSERT_TRUE(cnn_.ExecuteWith(update, parameters, {QStringLiteral("31/01/2024"), 1}).ok());
    EXPECT_EQ(one("SELECT CONVERT(varchar(10),day,103) FROM t"), QStringLiteral("31/01/2024"));
    // the column becomes a text: the same statement now writes the text as it is
    exec("DROP TABLE t");
    exec("CREATE TABLE t (id int PRIMARY KEY, day nvarchar(20))");
    exec("INSERT INTO t(id) VALUES(1)");
    ASSERT_TRUE(cnn_.ExecuteWith(update, parameters, {QStringLiteral("31/01/2024"), 1}).ok());
    EXPECT_EQ(one("SELECT day FROM t"), QStringLiteral("31/01/2024"));
    exec("DROP TABLE t");
    // With t dropped, the same statement text must fail, reporting native number 208.
    const ado::Status s = cnn_.ExecuteWith(update, parameters, {QStringLiteral("31/01/2024"), 1});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(cnn_.Errors().Item(0).NativeError, 208);
}

INSTANTIATE_TEST_SUITE_P(Drivers, BoundValuesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Odbc") : std::string("Sqlite");
                         });

} // namespace

// A server without sp_executesql takes markers: each name becomes one, its value found by name, and a name
// in a quoted text or a comment stays what it is.
TEST(BoundValuesMarkers, NamesBecomeMarkersWithTheirValues)
{
    using ado::detail::odbc::markersForNames;
    // Traced: @ID matches the declared @id whatever its case, while '@id' inside quotes and
    // @patente after -- stay as written. The three names left become ?, so the values are 7, "AB
    // 123", 7, one per marker in order.
    const auto marked = markersForNames(
        QStringLiteral("update MA_VEHICULOS set id=@ID,NOTA='@id' -- @patente\nwhere PATENTE=@patente and id<>@id"),
        QStringLiteral("@id int, @patente nvarchar(20)"), {7, QStringLiteral("AB 123")});
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(marked->first,
              QStringLiteral("update MA_VEHICULOS set id=?,NOTA='@id' -- @patente\nwhere PATENTE=? and id<>?"));
    EXPECT_EQ(marked->second, (QVariantList{7, QStringLiteral("AB 123"), 7}));
    // A name that is not declared, @otro, gives no result at all.
    EXPECT_FALSE(markersForNames(QStringLiteral("delete from T where c=@otro"), QStringLiteral("@c int"), {1}));
}
