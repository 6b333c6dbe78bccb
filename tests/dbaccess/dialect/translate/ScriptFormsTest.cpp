// Forms that scripts written for SQL Server use in their DDL and literals, each with the answer SQL Server
// gives: the session's date order and language, money and binary literals, identity columns in their
// generated forms, index names per table and a table constraint written without a comma.

#include "Fixture.h"

#include <QStringList>

namespace {

// Statements run in order (each must succeed), then a query and the value SQL Server answers, or the native
// number of the error the last statement gives (then `query` is that statement).
struct Record {
    const char* name;
    std::vector<const char*> setup;
    const char* query;
    const char* answer; // nullptr when `error` is expected
    int error = 0;
};

std::ostream& operator<<(std::ostream& os, const Record& r)
{
    return os << r.name;
}

class ScriptForms : public DialectTest, public ::testing::WithParamInterface<Record> {};

TEST_P(ScriptForms, AnswerAsSqlServer)
{
    const Record& r = GetParam();
    for (const char* s : r.setup)
        ok(QString::fromUtf8(s));
    if (!r.answer) {
        EXPECT_EQ(native(QString::fromUtf8(r.query)), r.error);
        return;
    }
    const QVariant v = scalar(QString::fromUtf8(r.query));
    EXPECT_EQ(v.isNull() ? QStringLiteral("NULL") : v.toString(), QString::fromUtf8(r.answer));
}

const char* const kDates = "CREATE TABLE d (v datetime, s smalldatetime, o date)";

INSTANTIATE_TEST_SUITE_P(
    Dates, ScriptForms,
    ::testing::Values(
        Record{"login_reads_day_first",
               {kDates, "INSERT INTO d (v) VALUES ('05/01/94')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-01-05"},
        Record{"mdy_in_the_same_batch",
               {kDates, "SET DATEFORMAT mdy\nINSERT INTO d (v) VALUES ('05/01/94')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"mdy_four_digit_year",
               {kDates, "SET DATEFORMAT mdy", "INSERT INTO d (v) VALUES ('7/16/1996')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1996-07-16"},
        Record{"month_sixteen_under_dmy", {kDates}, "INSERT INTO d (v) VALUES ('7/16/1996')", nullptr, 242},
        Record{"ymd",
               {kDates, "SET DATEFORMAT ymd", "INSERT INTO d (v) VALUES ('1994/05/01')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"ydm",
               {kDates, "SET DATEFORMAT ydm", "INSERT INTO d (v) VALUES ('1994/01/05')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"myd",
               {kDates, "SET DATEFORMAT myd", "INSERT INTO d (v) VALUES ('05/1994/01')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"dym",
               {kDates, "SET DATEFORMAT 'dym'", "INSERT INTO d (v) VALUES ('01/1994/05')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"year_first_datetime_under_dmy",
               {kDates, "INSERT INTO d (v) VALUES ('1994-05-01')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-01-05"},
        Record{"year_first_datetime_under_mdy",
               {kDates, "SET DATEFORMAT mdy", "INSERT INTO d (v) VALUES ('1994-05-01')"},
               "SELECT CONVERT(varchar(10), v, 120) FROM d",
               "1994-05-01"},
        Record{"year_first_date_whatever_the_order",
               {kDates, "INSERT INTO d (o) VALUES ('1994-05-01')"},
               "SELECT CONVERT(varchar(10), o, 120) FROM d",
               "1994-05-01"},
        Record{"smalldatetime_follows_the_order",
               {kDates, "SET DATEFORMAT mdy", "INSERT INTO d (s) VALUES ('12/31/1999 10:15')"},
               "SELECT CONVERT(varchar(16), s, 120) FROM d",
               "1999-12-31 10:15"},
        Record{"language_us_english",
               {kDates, "SET LANGUAGE us_english", "INSERT INTO d (v) VALUES ('05/01/94')"},
               "SELECT CONVERT(varchar(10), v, 120) + ' ' + @@LANGUAGE + ' ' + CAST(@@DATEFIRST AS varchar)"
               " FROM d",
               "1994-05-01 us_english 7"},
        Record{"language_by_spanish_alias",
               {kDates, "SET LANGUAGE us_english", "SET LANGUAGE Spanish",
                "INSERT INTO d (v) VALUES ('05/01/94')"},
               "SELECT CONVERT(varchar(10), v, 120) + ' ' + @@LANGUAGE + ' ' + CAST(@@DATEFIRST AS varchar)"
               " FROM d",
               "1994-01-05 Español 1"},
        Record{"language_bracketed", {"SET LANGUAGE [Español]"}, "SELECT @@LANGUAGE", "Español"},
        Record{"dateformat_overrides_language",
               {"SET LANGUAGE us_english", "SET DATEFORMAT dmy"},
               "SELECT CONVERT(varchar(10), CAST('05/01/94' AS datetime), 120)",
               "1994-01-05"},
        Record{"cast_follows_the_order",
               {"SET DATEFORMAT mdy"},
               "SELECT CONVERT(varchar(10), CAST('7/16/1996' AS datetime), 120)",
               "1996-07-16"},
        Record{"convert_without_style_follows_the_order",
               {"SET DATEFORMAT mdy"},
               "SELECT CONVERT(varchar(10), CONVERT(datetime, '05/01/1994'), 120)",
               "1994-05-01"},
        Record{"convert_style_wins_over_the_order",
               {"SET DATEFORMAT mdy"},
               "SELECT CONVERT(varchar(10), CONVERT(datetime, '05/01/1994', 103), 120)",
               "1994-01-05"},
        Record{"isdate_follows_the_order",
               {"SET DATEFORMAT mdy"},
               "SELECT CAST(ISDATE('7/16/1996') AS varchar) + CAST(ISDATE('16/7/1996') AS varchar)",
               "10"},
        Record{"dateadd_reads_in_the_order",
               {"SET DATEFORMAT mdy"},
               "SELECT CONVERT(varchar(10), DATEADD(day, 1, '05/01/1994'), 120)",
               "1994-05-02"},
        Record{"compared_column",
               {kDates, "INSERT INTO d (v) VALUES ('19940501')", "SET DATEFORMAT mdy"},
               "SELECT COUNT(*) FROM d WHERE v = '05/01/1994'",
               "1"},
        Record{"in_list",
               {kDates, "INSERT INTO d (v) VALUES ('19940501')", "SET DATEFORMAT mdy"},
               "SELECT COUNT(*) FROM d WHERE v IN ('04/30/1994', '05/01/1994')",
               "1"},
        Record{"between",
               {kDates, "INSERT INTO d (v) VALUES ('19940501')", "SET DATEFORMAT mdy"},
               "SELECT COUNT(*) FROM d WHERE v BETWEEN '04/30/1994' AND '05/02/1994'",
               "1"},
        Record{"ordered_against_an_expression",
               {kDates, "INSERT INTO d (v) VALUES ('19940215')", "SET DATEFORMAT mdy"},
               "SELECT COUNT(*) FROM d WHERE DATEADD(day, 0, v) > '02/03/1994'",
               "1"},
        Record{"default_of_a_new_table",
               {"SET DATEFORMAT mdy\nCREATE TABLE dd (n int, v datetime DEFAULT '12/31/1999')",
                "INSERT INTO dd (n) VALUES (1)"},
               "SELECT CONVERT(varchar(10), v, 120) FROM dd",
               "1999-12-31"},
        Record{"unknown_order", {}, "SET DATEFORMAT xyz", nullptr, 2741},
        Record{"unknown_language", {}, "SET LANGUAGE Klingon", nullptr, 2740}));

INSTANTIATE_TEST_SUITE_P(
    Money, ScriptForms,
    ::testing::Values(Record{"whole",
                             {"CREATE TABLE k2 (m money)", "INSERT INTO k2 VALUES ($8000)"},
                             "SELECT m FROM k2",
                             "8000"},
                      Record{"with_cents",
                             {"CREATE TABLE k2 (m money)", "INSERT INTO k2 VALUES ($20.00)"},
                             "SELECT m FROM k2",
                             "20"},
                      Record{"minus_before",
                             {"CREATE TABLE k2 (m money)", "INSERT INTO k2 VALUES (-$5)"},
                             "SELECT m FROM k2",
                             "-5"},
                      Record{"minus_after",
                             {"CREATE TABLE k2 (m money)", "INSERT INTO k2 VALUES ($-5.25)"},
                             "SELECT m FROM k2",
                             "-5.25"},
                      Record{"other_symbols",
                             {"CREATE TABLE k2 (m money)",
                              "INSERT INTO k2 VALUES (\xc2\xa3"
                              "12.5)",
                              "INSERT INTO k2 VALUES (\xe2\x82\xac"
                              "3)",
                              "INSERT INTO k2 VALUES (\xc2\xa5"
                              "100)"},
                             "SELECT SUM(m) FROM k2",
                             "115.5"},
                      Record{"divides_as_money", {}, "SELECT $5 / 2", "2.5"},
                      Record{"shows_two_places", {}, "SELECT CAST($20 AS varchar(10))", "20.00"}));

INSTANTIATE_TEST_SUITE_P(
    Identity, ScriptForms,
    ::testing::Values(
        Record{"separate_primary_key_constraint",
               {"CREATE TABLE k1 (Id int NOT NULL IDENTITY, Name varchar(20), CONSTRAINT PK_k1 PRIMARY KEY "
                "(Id))",
                "INSERT INTO k1 (Name) VALUES ('a')", "INSERT INTO k1 (Name) VALUES ('b')"},
               "SELECT CAST(MAX(Id) AS varchar) + ' ' + CAST(@@IDENTITY AS varchar) FROM k1",
               "2 2"},
        Record{
            "key_constraint_keeps_its_name",
            {"CREATE TABLE k1 (Id int IDENTITY(1,1) NOT NULL, Name varchar(20), CONSTRAINT PK_k1 PRIMARY KEY "
             "CLUSTERED (Id))",
             "ALTER TABLE k1 DROP CONSTRAINT PK_k1", "INSERT INTO k1 (Name) VALUES ('a')"},
            "SELECT Id FROM k1",
            "1"},
        Record{"beside_another_columns_key",
               {"CREATE TABLE k4 (Id int identity, Login varchar(20) primary key)",
                "INSERT INTO k4 (Login) VALUES ('ana')", "INSERT INTO k4 (Login) VALUES ('luis')"},
               "SELECT Id FROM k4 WHERE Login = 'luis'",
               "2"},
        Record{"other_columns_key_stays_unique",
               {"CREATE TABLE k4 (Id int identity, Login varchar(20) primary key)",
                "INSERT INTO k4 (Login) VALUES ('ana')"},
               "INSERT INTO k4 (Login) VALUES ('ana')",
               nullptr,
               2627},
        Record{
            "table_key_on_other_columns",
            {"CREATE TABLE k4 (Id int identity, A int NOT NULL, B int NOT NULL, CONSTRAINT PK_k4 PRIMARY KEY "
             "(A, B))",
             "INSERT INTO k4 (A, B) VALUES (1, 1)", "INSERT INTO k4 (A, B) VALUES (1, 2)"},
            "SELECT CAST(MAX(Id) AS varchar) FROM k4",
            "2"},
        Record{"insert_without_column_list",
               {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10), n int)",
                "INSERT INTO k3 VALUES ('b', 7)", "INSERT INTO k3 SELECT 'c', 8"},
               "SELECT CAST(Id AS varchar) + Name + CAST(n AS varchar) FROM k3 WHERE Name = 'c'",
               "2c8"},
        Record{"seed",
               {"CREATE TABLE k5 (Id int IDENTITY(100, 1), n int)", "INSERT INTO k5 (n) VALUES (1)",
                "INSERT INTO k5 (n) VALUES (2)"},
               "SELECT MAX(Id) FROM k5",
               "101"},
        Record{"explicit_value_without_identity_insert",
               {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10))"},
               "INSERT INTO k3 (Id, Name) VALUES (5, 'x')",
               nullptr,
               544},
        Record{"identity_insert_on",
               {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10))",
                "SET IDENTITY_INSERT dbo.k3 ON", "INSERT INTO k3 (Id, Name) VALUES (5, 'x')",
                "SET IDENTITY_INSERT k3 OFF"},
               "INSERT INTO k3 (Name) VALUES ('y') SELECT CAST(MAX(Id) AS varchar) + ' ' + "
               "CAST(SCOPE_IDENTITY() AS varchar) FROM k3",
               "6 6"},
        Record{
            "identity_insert_on_needs_a_column_list",
            {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10))", "SET IDENTITY_INSERT k3 ON"},
            "INSERT INTO k3 VALUES (5, 'x')",
            nullptr,
            8101},
        Record{
            "identity_insert_on_needs_the_value",
            {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10))", "SET IDENTITY_INSERT k3 ON"},
            "INSERT INTO k3 (Name) VALUES ('x')",
            nullptr,
            545},
        Record{"identity_insert_one_table_at_a_time",
               {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY)",
                "CREATE TABLE k5 (Id int IDENTITY PRIMARY KEY)", "SET IDENTITY_INSERT k3 ON"},
               "SET IDENTITY_INSERT k5 ON",
               nullptr,
               8107},
        Record{"identity_insert_needs_an_identity",
               {"CREATE TABLE k9 (a int)"},
               "SET IDENTITY_INSERT k9 ON",
               nullptr,
               8106},
        Record{"identity_gone_after_another_insert",
               {"CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, Name varchar(10))", "CREATE TABLE k9 (a int)",
                "INSERT INTO k3 (Name) VALUES ('x')", "INSERT INTO k9 (a) VALUES (1)"},
               "SELECT @@IDENTITY",
               "NULL"}));

INSTANTIATE_TEST_SUITE_P(
    IndexNames, ScriptForms,
    ::testing::Values(
        Record{"same_name_on_two_tables",
               {"CREATE TABLE k6a (a int)", "CREATE TABLE k6b (a int)", "CREATE INDEX ix_a ON k6a (a)",
                "CREATE INDEX ix_a ON k6b (a)"},
               "SELECT COUNT(*) FROM sysindexes WHERE name = 'ix_a' AND id IN (OBJECT_ID('k6a'), "
               "OBJECT_ID('k6b'))",
               "2"},
        Record{"same_name_on_one_table",
               {"CREATE TABLE k6a (a int)", "CREATE TABLE k6b (a int)", "CREATE INDEX ix_a ON k6a (a)",
                "CREATE INDEX ix_a ON k6b (a)"},
               "CREATE INDEX ix_a ON k6b (a)",
               nullptr,
               1913},
        Record{"drop_with_on",
               {"CREATE TABLE k6a (a int)", "CREATE TABLE k6b (a int)", "CREATE INDEX ix_a ON k6a (a)",
                "CREATE INDEX ix_a ON k6b (a)", "DROP INDEX ix_a ON k6b"},
               "SELECT COUNT(*) FROM sysindexes WHERE name = 'ix_a' AND id = OBJECT_ID('k6a')",
               "1"},
        Record{"drop_table_dot_index",
               {"CREATE TABLE k6a (a int)", "CREATE TABLE k6b (a int)", "CREATE INDEX ix_a ON k6a (a)",
                "CREATE INDEX ix_a ON k6b (a)", "DROP INDEX k6a.ix_a", "DROP INDEX dbo.k6b.ix_a"},
               "SELECT COUNT(*) FROM sysindexes WHERE name = 'ix_a'",
               "0"},
        Record{"drop_missing", {"CREATE TABLE k6a (a int)"}, "DROP INDEX k6a.ix_a", nullptr, 3701},
        Record{"no_object_id",
               {"CREATE TABLE k6a (a int)", "CREATE INDEX ix_a ON k6a (a)"},
               "SELECT OBJECT_ID('ix_a')",
               "NULL"},
        Record{"table_named_as_an_index",
               {"CREATE TABLE Customers (Region int)", "CREATE INDEX Region ON Customers (Region)",
                "CREATE TABLE Region (RegionID int)", "INSERT INTO Region VALUES (1)",
                "INSERT INTO Customers VALUES (1)"},
               "SELECT COUNT(*) FROM sysindexes WHERE name = 'Region' AND id = OBJECT_ID('Customers')",
               "1"},
        Record{"view_named_as_an_index",
               {"CREATE TABLE Customers (Region int)", "CREATE INDEX Region ON Customers (Region)",
                "CREATE VIEW Region AS SELECT Region FROM Customers"},
               "SELECT COUNT(*) FROM sysobjects WHERE name = 'Region' AND xtype = 'V'",
               "1"},
        Record{"index_is_no_object",
               {"CREATE TABLE k6a (a int)", "CREATE INDEX k6c ON k6a (a)"},
               "SELECT CASE WHEN OBJECT_ID('k6c') IS NULL THEN 'free' ELSE 'taken' END",
               "free"}));

INSTANTIATE_TEST_SUITE_P(
    Tables, ScriptForms,
    ::testing::Values(
        Record{"constraint_without_comma",
               {"CREATE TABLE k8 (a int NOT NULL, b int CONSTRAINT PK_k8 PRIMARY KEY (a))",
                "INSERT INTO k8 VALUES (1, 1)"},
               "INSERT INTO k8 VALUES (1, 2)",
               nullptr,
               2627},
        Record{
            "binary_of_any_length",
            {"CREATE TABLE k7 (b varbinary(max), i image, s varbinary(10))",
             "INSERT INTO k7 VALUES (0x"
             "0102030405060708090A0B0C0D0E0F10111213141516171819"
             ", 0x0102, 0x0)"},
            "SELECT CAST(DATALENGTH(b) AS varchar) + ' ' + CAST(DATALENGTH(i) AS varchar) FROM k7 WHERE b = "
            "0x0102030405060708090A0B0C0D0E0F10111213141516171819",
            "25 2"}));

// The name SQL Server's 2714 gives is the table's.
TEST_F(DialectTest, ExistingTableIsNamedInItsError)
{
    ok("CREATE TABLE k6a (a int)");
    ok("CREATE INDEX ix ON k6a (a)");
    const auto r = tsql_->execute("CREATE TABLE k6a (b int)");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 2714);
    EXPECT_EQ(r.error.description, "There is already an object named 'k6a' in the database.");
}

// A connection opened again starts from its login's settings.
TEST_F(DialectTest, SessionOptionsEndWithTheConnection)
{
    ok("SET LANGUAGE us_english");
    ok("CREATE TABLE k3 (Id int IDENTITY PRIMARY KEY, n int)");
    ok("SET IDENTITY_INSERT k3 ON");
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar("SELECT @@LANGUAGE + ' ' + CAST(@@DATEFIRST AS varchar) + ' ' + "
                     "CONVERT(varchar(10), CAST('05/01/94' AS datetime), 120)")
                  .toString(),
              QString::fromUtf8("Español 1 1994-01-05"));
    EXPECT_EQ(native("INSERT INTO k3 (Id, n) VALUES (5, 1)"), 544);
}

// The same text read under two date orders on one connection: each reading is its own translation.
TEST_F(DialectTest, OneTextTwoDateOrders)
{
    ok("CREATE TABLE d (v datetime)");
    ok("INSERT INTO d VALUES ('19940215')");
    const QString q = QStringLiteral("SELECT COUNT(*) FROM d WHERE DATEADD(day, 0, v) > '02/03/1994'");
    EXPECT_EQ(scalar(q).toInt(), 0); // 2 March
    ok("SET DATEFORMAT mdy");
    EXPECT_EQ(scalar(q).toInt(), 1); // 3 February
    ok("SET DATEFORMAT dmy");
    EXPECT_EQ(scalar(q).toInt(), 0);
    // and a text of a shape met before
    const QString shaped = QStringLiteral("INSERT INTO d VALUES ('%1')");
    ok(shaped.arg("03/04/2001"));
    ok("SET DATEFORMAT mdy");
    ok(shaped.arg("03/05/2001"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM d WHERE v IN ('20010403', '20010305')").toInt(), 2);
}

} // namespace
