/*
 * Crosses every writer with every value case into one parameterized suite. Each test creates table
 * T (with helper tables for some writers) and writes a single value. It then checks either the
 * server's native error and an empty T, or the stored text read back plus a search that finds
 * exactly one row. Three fixture tests follow: SELECT INTO keeping column properties, key columns
 * refusing NULL, and trigger writes taking their target columns' stored forms.
 */
#include "Fixture.h"

#include "dbaccess/dialect/errors/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

// Every way a value reaches a column stores what SQL Server stores (a Spanish session: dateformat dmy), or
// fails with its error: the value is read back and a search that must find it finds it.

namespace {

// One value as every writer sends it. When error is nonzero, stored and search are left empty and
// never read.
struct ValueCase {
    const char* name;
    const char* type;   // the column's declared type
    const char* value;  // as a statement writes it
    const char* bound;  // as a program binds it (a text, or an integer when it starts with '#')
    const char* stored; // what the column holds, read back as text
    const char* search; // a condition on v that must find the row
    int error;          // the server's native error (stored and search then unused)
};

// The five routes a value takes into T.v. Each one yields the native error from the statement that
// actually stores the value.
enum class Writer { Statement, InsertSelect, Trigger, SelectInto, BoundParameter };

// Gives the text used both by PrintTo and by the generated test names, so each returned string
// must stay a valid test-name part.
const char* writerName(Writer w)
{
    switch (w) {
    case Writer::Statement:
        return "statement";
    case Writer::InsertSelect:
        return "insert_select";
    case Writer::Trigger:
        return "trigger";
    case Writer::SelectInto:
        return "select_into";
    case Writer::BoundParameter:
        return "bound_parameter";
    }
    return "";
}

// Example: date_day_first writes '05/01/2003', which a dmy session reads as day 5 of month 1, so
// T.v reads back 2003-01-05T00:00:00.000 and the unseparated '20030105' finds it.
const ValueCase kValues[] = {
    {"date_day_first", "datetime", "'05/01/2003'", "05/01/2003", "2003-01-05T00:00:00.000", "v = '20030105'",
     0},
    {"date_unseparated_with_time", "datetime", "'20030105 10:30'", "20030105 10:30",
     "2003-01-05T10:30:00.000", "v >= '05/01/2003' AND v < '06/01/2003'", 0},
    {"date_iso_into_date", "date", "'2003-01-05'", "2003-01-05", "2003-01-05", "v = '05/01/2003'", 0},
    {"date_rounded_smalldatetime", "smalldatetime", "'05/01/2003 10:29:31'", "05/01/2003 10:29:31",
     "2003-01-05T10:30:00.000", "v = '20030105 10:30'", 0},
    {"number_of_days_into_date", "datetime", "37624", "#37624", "2003-01-05T00:00:00.000", "v = '20030105'",
     0},
    {"no_date", "datetime", "'31/02/2003'", "31/02/2003", "", "", 242},
    {"money_at_scale", "money", "2.12345", "2.12345", "2.1235", "v = 2.1235", 0},
    {"decimal_at_scale", "decimal(12,2)", "2.125", "2.125", "2.13", "v = 2.13", 0},
    {"decimal_negative_at_scale", "decimal(12,2)", "-2.125", "-2.125", "-2.13", "v = -2.13", 0},
    {"decimal_text_number", "decimal(12,2)", "'17.505'", "17.505", "17.51", "v = 17.51", 0},
    {"decimal_past_precision", "decimal(5,2)", "99999", "99999", "", "", 8115},
    {"decimal_text_past_precision", "decimal(5,2)", "'999.995'", "999.995", "", "", 8115},
    // money's limits have more digits than a double holds: kept to the last one
    {"money_top", "money", "922337203685477.5807", "922337203685477.5807", "922337203685477.5807",
     "v = 922337203685477.5807", 0},
    {"money_bottom", "money", "-922337203685477.5808", "-922337203685477.5808", "-922337203685477.5808",
     "v = -922337203685477.5808", 0},
    {"money_whole_top", "money", "922337203685477", "922337203685477", "922337203685477",
     "v = 922337203685477", 0},
    {"decimal_fifteen_digits", "decimal(18,4)", "99999999999.9999", "99999999999.9999", "99999999999.9999",
     "v = 99999999999.9999", 0},
    {"decimal_past_a_doubles_digits", "decimal(18,4)", "99999999999999.9999", "99999999999999.9999",
     "99999999999999.9999", "v = 99999999999999.9999", 0},
    {"money_past_top", "money", "922337203685477.5808", "922337203685477.5808", "", "", 8115},
    {"smallmoney_bottom", "smallmoney", "-214748.3648", "-214748.3648", "-214748.3648", "v = -214748.3648",
     0},
    {"smallmoney_past_top", "smallmoney", "'17500000'", "17500000", "", "", 8115},
    {"text_into_decimal", "decimal(12,2)", "'abc'", "abc", "", "", 8114},
    {"empty_text_into_decimal", "decimal(12,2)", "''", "", "", "", 8114},
    {"text_into_money", "money", "'abc'", "abc", "", "", 235},
    {"text_into_int", "int", "'abc'", "abc", "", "", 245},
    {"number_text_into_int", "int", "' 42 '", " 42 ", "42", "v = 42", 0},
    {"date_into_decimal", "decimal(5,2)", "CAST(.5 AS datetime)", "1900-01-01T12:00:00.000", "", "", 257},
};

struct WriteCase {
    Writer writer;
    const ValueCase* value;
};

// Writer-major order, 5 writers by 26 values, giving 130 cases. The pointers stay valid because
// kValues is a static array.
std::vector<WriteCase> allWrites()
{
    std::vector<WriteCase> out;
    for (Writer w : {Writer::Statement, Writer::InsertSelect, Writer::Trigger, Writer::SelectInto,
                     Writer::BoundParameter})
        for (const ValueCase& v : kValues)
            out.push_back({w, &v});
    return out;
}

// googletest finds this by argument lookup and prints the writer and value name in failure
// messages instead of raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << writerName(c.writer) << " " << c.value->name;
}

class ColumnValues : public DialectTest, public ::testing::WithParamInterface<WriteCase> {
protected:
    // Writes the case's value into T.v by the case's writer; the native error, 0 when it was stored.
    int write()
    {
        const ValueCase& c = *GetParam().value;
        const QString type = QString::fromLatin1(c.type);
        const QString value = QString::fromLatin1(c.value);
        switch (GetParam().writer) {
        case Writer::Statement:
            ok(QStringLiteral("CREATE TABLE T (id int, v %1)").arg(type));
            return native(QStringLiteral("INSERT INTO T (id, v) VALUES (1, %1)").arg(value));
        case Writer::InsertSelect:
            ok(QStringLiteral("CREATE TABLE T (id int, v %1)").arg(type));
            return native(
                QStringLiteral("INSERT INTO T (id, v) SELECT 1, x FROM (SELECT %1 AS x) s").arg(value));
        case Writer::Trigger:
            ok(QStringLiteral("CREATE TABLE T (id int, v %1)").arg(type));
            // The value reaches T only through TR_K's body, so the insert into K is the statement
            // whose error is reported.
            ok("CREATE TABLE K (id int)");
            ok(QStringLiteral("CREATE TRIGGER TR_K ON K FOR INSERT AS INSERT INTO T (id, v) VALUES (1, %1)")
                   .arg(value));
            return native("INSERT INTO K (id) VALUES (1)");
        case Writer::SelectInto:
            // The table SELECT INTO makes stores as its source does.
            ok(QStringLiteral("CREATE TABLE S (id int, v %1)").arg(type));
            // S is empty, so T starts with no rows and only gains the row inserted below.
            ok("SELECT id, v INTO T FROM S");
            return native(QStringLiteral("INSERT INTO T (id, v) VALUES (1, %1)").arg(value));
        case Writer::BoundParameter: {
            ok(QStringLiteral("CREATE TABLE T (id int, v %1)").arg(type));
            // What the recordsets and commands send for a column of the type.
            QSqlQuery q(QSqlDatabase::database(connection_));
            EXPECT_TRUE(q.prepare(
                QStringLiteral("INSERT INTO T (id, v) VALUES (1, %1)").arg(dialect::boundValueSql(type))));
            const QString bound = QString::fromLatin1(c.bound);
            // "#37624" is bound as the integer 37624; every other bound text, including empty and
            // space-padded ones, is bound as a QString.
            q.addBindValue(bound.startsWith(QLatin1Char('#')) ? QVariant(bound.mid(1).toLongLong())
                                                              : QVariant(bound));
            if (q.exec())
                return 0;
            dialect::SqlError e;
            // An error text that fromFunctionMessage cannot read gives -1, which matches no case's
            // error, so the test fails.
            return dialect::errors::fromFunctionMessage(q.lastError().databaseText(), &e) ? e.native : -1;
        }
        }
        // Reached only for a Writer value outside the listed enumerators.
        return -1;
    }
};

} // namespace

TEST_P(ColumnValues, StoresTheColumnsFormOrFailsAsTheServer)
{
    const ValueCase& c = *GetParam().value;
    EXPECT_EQ(write(), c.error);
    if (c.error != 0) {
        // Every writer creates T before writing, so this count runs on an existing table and
        // proves no row was left.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").toInt(), 0); // nothing half written
        return;
    }
    // Compared as text so digits past a double's precision, as in money_top, are checked exactly.
    EXPECT_EQ(scalar("SELECT v FROM T").toString(), QString::fromLatin1(c.stored));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE %1").arg(QString::fromLatin1(c.search))).toInt(),
        1);
}

// Names such as trigger_money_top use only letters, digits and underscores, as googletest
// requires.
INSTANTIATE_TEST_SUITE_P(WritersByValues, ColumnValues, ::testing::ValuesIn(allWrites()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return std::string(writerName(info.param.writer)) + "_" + info.param.value->name;
                         });

TEST_F(DialectTest, SelectIntoKeepsTheSourcesTypesCollationAndNullability)
{
    ok("CREATE TABLE H2 (s varchar(20) NOT NULL, d datetime, m decimal(12,2), c varchar(5) COLLATE "
       "Latin1_General_BIN)");
    ok("INSERT INTO H2 VALUES ('Zapato', '05/01/2003', 1.5, 'a') INSERT INTO H2 VALUES ('apio', "
       "'06/01/2003', 2, "
       "'B')");
    // One permanent and one temporary target, since both must inherit the same column properties.
    for (const char* target : {"H2C", "#H2T"}) {
        SCOPED_TRACE(target);
        ok(QStringLiteral("SELECT s, d, m, c, m * 2 AS doble INTO %1 FROM H2").arg(target));
        // 'zapato' finds 'Zapato' only because s keeps H2's case-insensitive collation.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE s = 'zapato'").arg(target)).toInt(),
                  1);
        // Case-insensitive order puts 'apio' before 'Zapato'.
        EXPECT_EQ(scalar(QStringLiteral("SELECT TOP 1 s FROM %1 ORDER BY s").arg(target)).toString(), "apio");
        ok(QStringLiteral("INSERT INTO %1 (s, d, m, c) VALUES ('x', '07/01/2003', 2.125, 'b')").arg(target));
        // '07/01/2003' read as day 7, month 1.
        EXPECT_EQ(scalar(QStringLiteral("SELECT d FROM %1 WHERE s = 'x'").arg(target)).toString(),
                  "2003-01-07T00:00:00.000");
        // 2.125 at decimal(12,2) rounds to 2.13, showing m kept its scale.
        EXPECT_EQ(scalar(QStringLiteral("SELECT m FROM %1 WHERE s = 'x'").arg(target)).toDouble(), 2.13);
        // 515 shows s kept NOT NULL.
        EXPECT_EQ(native(QStringLiteral("INSERT INTO %1 (s) VALUES (NULL)").arg(target)), 515);
        // a binary column stays binary
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE c = 'b'").arg(target)).toInt(), 1);
        // apio's m is 2, so the computed column doble holds 4.
        EXPECT_EQ(scalar(QStringLiteral("SELECT doble FROM %1 WHERE s = 'apio'").arg(target)).toDouble(),
                  4.0);
    }
}

TEST_F(DialectTest, KeyColumnsRefuseNull)
{
    ok("CREATE TABLE H3 (k varchar(10) PRIMARY KEY, v int)");
    EXPECT_EQ(native("INSERT INTO H3 VALUES (NULL, 1)"), 515);
    ok("CREATE TABLE H4 (a int, b varchar(10), v int, CONSTRAINT PK_H4 PRIMARY KEY (a, b))");
    EXPECT_EQ(native("INSERT INTO H4 VALUES (1, NULL, 1)"), 515);
    EXPECT_EQ(native("INSERT INTO H4 VALUES (NULL, 'x', 1)"), 515);
    ok("INSERT INTO H4 VALUES (1, 'x', 1)");
    // Only the last H4 insert succeeds; every NULL key insert left nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM H3").toInt() + scalar("SELECT COUNT(*) FROM H4").toInt(), 1);

    ok("CREATE TABLE H5 (a int NOT NULL, b int NULL)");
    // 8111 because b is nullable; the key on a alone is then accepted.
    EXPECT_EQ(native("ALTER TABLE H5 ADD CONSTRAINT PK_H5 PRIMARY KEY (a, b)"), 8111);
    ok("ALTER TABLE H5 ADD CONSTRAINT PK_H5 PRIMARY KEY (a)");
    // The second insert in the batch repeats a = 1 and fails with 2627.
    EXPECT_EQ(native("INSERT INTO H5 VALUES (1, 1) INSERT INTO H5 VALUES (1, 2)"), 2627);
}

TEST_F(DialectTest, ATriggersWritesTakeTheStoredFormsOfItsTargetsColumns)
{
    ok("CREATE TABLE H1 (id int, d datetime, m decimal(12,2))");
    ok("CREATE TABLE H1LOG (id int, d datetime, m decimal(12,2))");
    ok("CREATE TRIGGER TR_H1 ON H1 FOR INSERT AS INSERT INTO H1LOG (id, d, m) SELECT id + 4, d, m * 1.005 "
       "FROM "
       "inserted");
    // Each H1 insert fires both triggers. TR_H1 logs 6 January with m 2 * 1.005 = 2.01 at scale 2,
    // and TR_H1B logs 5 January with 2.125 rounded to 2.13.
    ok("CREATE TRIGGER TR_H1B ON H1 FOR INSERT AS INSERT INTO H1LOG (id, d, m) VALUES (5, '05/01/2003', "
       "2.125)");
    ok("INSERT INTO H1 (id, d, m) VALUES (1, '06/01/2003', 2)");
    // Both logged dates fall from 5 to 6 January, inside the range.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM H1LOG WHERE d >= '20030105' AND d < '20030107'").toInt(), 2);
    // Only TR_H1's copied date equals H1's.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM H1LOG l JOIN H1 h ON h.d = l.d").toInt(), 1);
    EXPECT_EQ(scalar("SELECT MIN(d) FROM H1LOG").toString(), "2003-01-05T00:00:00.000");
    EXPECT_EQ(scalar("SELECT SUM(m) FROM H1LOG").toDouble(), 4.14); // 2.13 + 2.01
}
