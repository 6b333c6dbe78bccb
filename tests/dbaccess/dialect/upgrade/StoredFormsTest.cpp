#include "Fixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>

#include <cmath>
#include <cstring>

#include <sqlite3.h>

// What SQL Server stores and answers (SQL_Latin1_General_CP1_CI_AS, a Spanish session: dateformat dmy) for
// values written into, defaulted in and compared with date, money and decimal columns, and how it orders
// text.
class StoredForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE D (id int, dt datetime, sd smalldatetime, d date, s varchar(30), m money, "
           "sm smallmoney, n decimal(10,2), p numeric(5,1))");
        ok("INSERT INTO D (id, dt, s) VALUES (1, '2004-06-07T00:00:00', '20040607')");
        ok("INSERT INTO D (id, dt, s) VALUES (2, '20040608', '20040608')");
        ok("INSERT INTO D (id, dt, s) VALUES (3, '9/6/2004 10:00', '20040609')");
        ok("CREATE TABLE W (Nombre varchar(30))");
        for (const char* name : {"Zapato", "Ñandú", "Éxito", "apio", "Nube", "eje", "éje", "Ejemplo"})
            ok(QStringLiteral("INSERT INTO W VALUES ('%1')").arg(QString::fromUtf8(name)));
    }

    QStringList fixtureAnswers();
};

TEST_F(StoredForms, ValuesAsTheServerStoresAndComparesThem)
{
    struct Case {
        const char* name;
        const char* tsql;  // run first (may be empty)
        const char* query; // its first value is the answer
        QVariant answer;   // invalid when `tsql` fails with `native`
        int native = 0;
    };
    const QVariant fails;
    const Case cases[] = {
        // numbers in date columns count days from 1900-01-01
        {"number_into_datetime", "UPDATE D SET dt = 0 WHERE id = 1", "SELECT dt FROM D WHERE id = 1",
         "1900-01-01T00:00:00.000"},
        {"fraction_into_datetime", "INSERT INTO D (id, dt) VALUES (9, 1.5)", "SELECT dt FROM D WHERE id = 9",
         "1900-01-02T12:00:00.000"},
        {"negative_into_datetime", "INSERT INTO D (id, dt) VALUES (9, -1)", "SELECT dt FROM D WHERE id = 9",
         "1899-12-31T00:00:00.000"},
        {"number_into_smalldatetime", "UPDATE D SET sd = 2 WHERE id = 1", "SELECT sd FROM D WHERE id = 1",
         "1900-01-03T00:00:00.000"},
        {"number_shown_in_style_103", "UPDATE D SET dt = 0 WHERE id = 1",
         "SELECT CONVERT(varchar(10), dt, 103) FROM D WHERE id = 1", "01/01/1900"},
        // texts into date columns, read as the server reads them
        {"compact_text", "", "SELECT dt FROM D WHERE id = 2", "2004-06-08T00:00:00.000"},
        {"iso_text_with_t", "UPDATE D SET dt = '2004-06-08T10:20:30.123' WHERE id = 1",
         "SELECT dt FROM D WHERE id = 1", "2004-06-08T10:20:30.123"},
        {"milliseconds_in_three_hundredths", "UPDATE D SET dt = '2004-06-08T10:20:30.005' WHERE id = 1",
         "SELECT dt FROM D WHERE id = 1", "2004-06-08T10:20:30.007"},
        {"day_first_text", "", "SELECT dt FROM D WHERE id = 3", "2004-06-09T10:00:00.000"},
        {"dashes_are_year_day_month_for_datetime", "UPDATE D SET dt = '2004-06-08' WHERE id = 1",
         "SELECT dt FROM D WHERE id = 1", "2004-08-06T00:00:00.000"},
        {"dashes_past_twelve_fail_for_datetime", "UPDATE D SET dt = '2004-06-30' WHERE id = 1", "", fails,
         242},
        {"dashes_are_year_month_day_for_date", "UPDATE D SET d = '2004-06-30' WHERE id = 1",
         "SELECT d FROM D WHERE id = 1", "2004-06-30"},
        {"time_dropped_for_date", "UPDATE D SET d = '20040608 10:30' WHERE id = 1",
         "SELECT d FROM D WHERE id = 1", "2004-06-08"},
        {"minute_for_smalldatetime", "UPDATE D SET sd = '2004-06-08T10:20:31' WHERE id = 1",
         "SELECT sd FROM D WHERE id = 1", "2004-06-08T10:21:00.000"},
        {"empty_text_is_1900", "UPDATE D SET dt = '' WHERE id = 1", "SELECT dt FROM D WHERE id = 1",
         "1900-01-01T00:00:00.000"},
        {"no_date_fails", "UPDATE D SET dt = 'mañana' WHERE id = 1", "", fails, 241},
        {"text_column_left_alone", "", "SELECT s FROM D WHERE id = 2", "20040608"},
        {"date_given_no_day", "UPDATE D SET d = '31/02/2016' WHERE id = 1", "", fails, 241},
        {"datetime_given_no_day", "UPDATE D SET dt = '31/02/2016' WHERE id = 1", "", fails, 242},
        // out of the types' ranges: refused, never stored
        {"huge_number_into_datetime", "INSERT INTO D (id, dt) VALUES (9, 1e20)", "", fails, 8115},
        {"number_past_9999", "INSERT INTO D (id, dt) VALUES (9, 3000000)", "", fails, 8115},
        {"number_past_double", "INSERT INTO D (id, sd) VALUES (9, 1e400)", "", fails, 8115},
        {"number_before_1900_for_smalldatetime", "UPDATE D SET sd = -1 WHERE id = 1", "", fails, 8115},
        {"text_before_1753", "UPDATE D SET dt = '17521231' WHERE id = 1", "", fails, 242},
        {"text_past_2079_for_smalldatetime", "UPDATE D SET sd = '20790607' WHERE id = 1", "", fails, 242},
        {"last_datetime", "UPDATE D SET dt = '99991231 23:59:59.997' WHERE id = 1",
         "SELECT dt FROM D WHERE id = 1", "9999-12-31T23:59:59.997"},
        {"convert_of_huge_number", "", "SELECT CONVERT(datetime, 1e22)", fails, 8115},
        {"computed_past_range", "INSERT INTO D (id, dt) SELECT 9, 1e10 * 1e10", "", fails, 8115},
        // whatever writes a date column, the column keeps one form
        {"expression_into_datetime", "UPDATE D SET dt = CONVERT(varchar(19), dt, 126) WHERE id = 3",
         "SELECT dt FROM D WHERE id = 3", "2004-06-09T10:00:00.000"},
        {"joined_texts_into_date", "UPDATE D SET d = '2003-01-04' + ' 00:00:00' WHERE id = 1",
         "SELECT d FROM D WHERE id = 1", "2003-01-04"},
        {"text_column_into_datetime", "UPDATE D SET s = '06/09/2026', dt = s WHERE id = 1",
         "SELECT dt FROM D WHERE id = 1", "2004-06-07T00:00:00.000"},
        {"text_column_copied", "INSERT INTO D (id, dt) SELECT 9, '06/09/2026 10:00'",
         "SELECT dt FROM D WHERE id = 9", "2026-09-06T10:00:00.000"},
        {"insert_select_of_a_column", "INSERT INTO D (id, dt, sd) SELECT 9, s, dt FROM D WHERE id = 3",
         "SELECT dt || '|' || sd FROM D WHERE id = 9", "2004-06-09T00:00:00.000|2004-06-09T10:00:00.000"},
        {"expression_not_a_date", "UPDATE D SET dt = s + 'x' WHERE id = 1", "", fails, 241},
        // CAST and CONVERT read and round as the column stores
        {"cast_rounds_to_next_day", "", "SELECT CAST('2016-12-31T23:59:59.999' AS datetime)",
         "2017-01-01T00:00:00.000"},
        {"convert_121_rounds", "", "SELECT CONVERT(datetime, '2016-12-31 23:59:59.789', 121)",
         "2016-12-31T23:59:59.790"},
        {"compact_with_time", "", "SELECT CAST('20161231 23:59:59.999' AS datetime)",
         "2017-01-01T00:00:00.000"},
        {"cast_to_smalldatetime", "", "SELECT CAST('20161231 10:20:31' AS smalldatetime)",
         "2016-12-31T10:21:00.000"},
        {"cast_day_first", "", "SELECT CAST('31/12/2016' AS datetime)", "2016-12-31T00:00:00.000"},
        {"cast_date_no_day", "", "SELECT CAST('31/02/2016' AS date)", fails, 241},
        {"computed_boundary_compares_as_stored", "UPDATE D SET dt = '2016-12-31T23:59:59.999' WHERE id = 1",
         "SELECT COUNT(*) FROM D WHERE id = 1 AND dt = CAST('20161231 23:59:59.999' AS datetime)", 1},
        // date texts compared with date columns
        {"greater_or_equal", "", "SELECT COUNT(*) FROM D WHERE dt >= '20040608'", 2},
        {"less", "", "SELECT COUNT(*) FROM D WHERE dt < '20040608'", 1},
        {"equal_in_another_form", "", "SELECT id FROM D WHERE dt = '2004-06-08T00:00:00'", 2},
        {"equal_day_first", "", "SELECT id FROM D WHERE dt = '8/6/2004'", 2},
        {"literal_on_the_left", "", "SELECT COUNT(*) FROM D WHERE '08/06/2004' <= dt", 2},
        {"between_day_first", "", "SELECT COUNT(*) FROM D WHERE dt BETWEEN '08/06/2004' AND '09/06/2004'", 1},
        {"in_list", "", "SELECT COUNT(*) FROM D WHERE dt IN ('08/06/2004', '20040607')", 2},
        {"not_in_list", "", "SELECT COUNT(*) FROM D WHERE dt NOT IN ('08/06/2004')", 2},
        {"qualified_column", "", "SELECT COUNT(*) FROM D x WHERE x.dt > '2004-06-08T00:00:00'", 1},
        {"dashes_compared_as_year_day_month", "", "SELECT id FROM D WHERE dt = '2004-08-06'", 2},
        {"text_column_compares_as_text", "", "SELECT COUNT(*) FROM D WHERE s >= '8/6/2004'", 0},
        {"delete_by_date", "DELETE FROM D WHERE dt < '20040608'", "SELECT COUNT(*) FROM D", 2},
        {"update_by_date", "UPDATE D SET s = 'x' WHERE dt = '20040608'", "SELECT id FROM D WHERE s = 'x'", 2},
        // money and decimal columns keep their scale, rounded half away from zero
        {"money_four_places", "UPDATE D SET m = 1.23456 WHERE id = 1", "SELECT m FROM D WHERE id = 1",
         1.2346},
        {"smallmoney_four_places", "UPDATE D SET sm = 1.23455 WHERE id = 1", "SELECT sm FROM D WHERE id = 1",
         1.2346},
        {"decimal_half_up", "UPDATE D SET n = 1.005 WHERE id = 1", "SELECT n FROM D WHERE id = 1", 1.01},
        {"decimal_half_away_from_zero", "UPDATE D SET n = -2.675 WHERE id = 1",
         "SELECT n FROM D WHERE id = 1", -2.68},
        {"numeric_one_place", "INSERT INTO D (id, p) VALUES (9, 12.25)", "SELECT p FROM D WHERE id = 9",
         12.3},
        {"computed_value_rounded", "UPDATE D SET m = 10 / 3.0 WHERE id = 1", "SELECT m FROM D WHERE id = 1",
         3.3333},
        {"selected_value_rounded", "INSERT INTO D (id, n) SELECT 9, 2 / 3.0", "SELECT n FROM D WHERE id = 9",
         0.67},
        {"integer_kept", "UPDATE D SET n = 7 WHERE id = 1", "SELECT n FROM D WHERE id = 1", 7},
        {"cast_rounds_alike", "", "SELECT CAST(1.005 AS decimal(10,2))", 1.01},
        // the collation: accents sort with their letter and only break ties; case and trailing blanks ignored
        {"accented_sorts_with_its_letter", "",
         "SELECT STRING_AGG(Nombre, ',') WITHIN GROUP (ORDER BY Nombre) FROM W",
         QString::fromUtf8("apio,eje,éje,Ejemplo,Éxito,Ñandú,Nube,Zapato")},
        {"accent_kept_apart", "", "SELECT COUNT(*) FROM W WHERE Nombre = 'eje'", 1},
        {"case_and_trailing_blanks_ignored", "", "SELECT COUNT(*) FROM W WHERE Nombre = 'EJE  '", 1},
        {"accent_with_any_case", "", "SELECT COUNT(*) FROM W WHERE Nombre = 'ÉJE'", 1},
        {"n_tilde_is_not_n", "", "SELECT COUNT(*) FROM W WHERE Nombre = 'Nandu'", 0},
        {"range_holds_accented", "", "SELECT COUNT(*) FROM W WHERE Nombre > 'd' AND Nombre < 'f'", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tsql_->execute("BEGIN TRANSACTION");
        if (!c.answer.isValid()) {
            EXPECT_EQ(native(QString::fromUtf8(*c.tsql ? c.tsql : c.query)), c.native);
        } else {
            if (*c.tsql)
                ok(QString::fromUtf8(c.tsql));
            const QVariant v = scalar(QString::fromUtf8(c.query));
            if (c.answer.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(v.toDouble(), c.answer.toDouble());
            else
                EXPECT_EQ(v.toString(), c.answer.toString());
        }
        tsql_->execute("ROLLBACK TRANSACTION");
    }
}

TEST_F(StoredForms, TheChainsDateColumnsWithDefaultZeroHoldDates)
{
    ok("CREATE TABLE V_MV_FORMPEDIDOS (ID int)");
    ok("CREATE TABLE V_MV_TROPA_CUARTEODESP (ID int)");
    ok("INSERT INTO V_MV_FORMPEDIDOS VALUES (1)");
    ok("INSERT INTO V_MV_TROPA_CUARTEODESP VALUES (1)");
    ok("ALTER TABLE dbo.V_MV_FORMPEDIDOS ADD VtoOferta DateTime Null  CONSTRAINT "
       "DF_V_MV_FORMPEDIDOS_VtoOferta "
       "DEFAULT (0)");
    ok("ALTER TABLE dbo.V_MV_TROPA_CUARTEODESP ADD FechaEmpaque date Null  CONSTRAINT "
       "DF_V_MV_TROPA_CUARTEODESP_FechaEmpaque DEFAULT (0)");
    // rows there before stay NULL; new rows take the default as a date
    EXPECT_TRUE(scalar("SELECT VtoOferta FROM V_MV_FORMPEDIDOS WHERE ID = 1").isNull());
    EXPECT_TRUE(scalar("SELECT FechaEmpaque FROM V_MV_TROPA_CUARTEODESP WHERE ID = 1").isNull());
    ok("INSERT INTO V_MV_FORMPEDIDOS (ID) VALUES (2)");
    ok("INSERT INTO V_MV_TROPA_CUARTEODESP (ID) VALUES (2)");
    EXPECT_EQ(scalar("SELECT VtoOferta FROM V_MV_FORMPEDIDOS WHERE ID = 2").toString(),
              "1900-01-01T00:00:00.000");
    EXPECT_EQ(
        scalar("SELECT CONVERT(varchar(10), VtoOferta, 103) FROM V_MV_FORMPEDIDOS WHERE ID = 2").toString(),
        "01/01/1900");
    EXPECT_EQ(scalar("SELECT FechaEmpaque FROM V_MV_TROPA_CUARTEODESP WHERE ID = 2").toString(),
              "1900-01-01");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM V_MV_FORMPEDIDOS WHERE VtoOferta < '20000101'").toInt(), 1);
    // a text default is read as a written date
    ok("ALTER TABLE V_MV_FORMPEDIDOS ADD Alta datetime NOT NULL DEFAULT ('31/12/2004')");
    EXPECT_EQ(scalar("SELECT Alta FROM V_MV_FORMPEDIDOS WHERE ID = 1").toString(), "2004-12-31T00:00:00.000");
}

namespace {

// The collation's order before accents sorted with their letter: code points, ASCII case ignored.
int oldOrder(void*, int n1, const void* p1, int n2, const void* p2)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(p1), n1).trimmed();
    const QString b = QString::fromUtf8(static_cast<const char*>(p2), n2).trimmed();
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace

TEST_F(StoredForms, ADatabaseOfAnEarlierBuildIsBroughtToTheNewFormsOnce)
{
    const QString file = dir_.file(QStringLiteral("VIEJA.sqlite"));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    sqlite3_create_collation(h, "TSQLCI", SQLITE_UTF8, nullptr, oldOrder);
    const char* setup =
        "CREATE TABLE A (Nombre varchar(30) COLLATE TSQLCI, Alta datetime, Vence date);"
        "CREATE INDEX IX_A ON A (Nombre);"
        "CREATE TABLE LOG (n int);"
        "CREATE TRIGGER TRG_A AFTER UPDATE ON A BEGIN INSERT INTO LOG VALUES (1); END;"
        "INSERT INTO A VALUES ('Zapato', 0, 0), ('Ñandú', 38000, NULL), ('Éxito', '2004-06-08T00:00:00.000', "
        "'2004-06-08'), ('Nube', 1.5, 2), ('apio', NULL, NULL);";
    ASSERT_EQ(sqlite3_exec(h, setup, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);

    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM A WHERE Nombre = 'ñandú'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM A WHERE Nombre > 'd' AND Nombre < 'f'").toInt(), 1);
    auto r = tsql_->execute("SELECT Alta, Vence FROM A ORDER BY Nombre");
    ASSERT_TRUE(r.ok);
    QStringList dates;
    while (r.rows->next())
        dates << r.rows->value(0).toString() + QLatin1Char('|') + r.rows->value(1).toString();
    EXPECT_EQ(dates,
              (QStringList{"|", "2004-06-08T00:00:00.000|2004-06-08", "2004-01-16T00:00:00.000|",
                           "1900-01-02T12:00:00.000|1900-01-03", "1900-01-01T00:00:00.000|1900-01-01"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 0); // the triggers did not fire
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'TRG_A'").toInt(), 1);

    // The integrity check runs with the new order, as every later connection does.
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 0); // nothing was done twice
    sqlite3* layer = dialect::sqliteHandle(QSqlDatabase::database(connection_));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(layer, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(layer, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 15);
    sqlite3_finalize(st);
    close();
    open(QStringLiteral("EMPRESA"));
}

// The ISO texts earlier builds wrote in date columns, as each kind of column keeps them: on the grid of its
// kind, rounded within their day, or left and listed when they name no date of its range.
TEST_F(StoredForms, EarlierIsoTextsTakeEachDateKindsOneForm)
{
    const QString file = dir_.file(QStringLiteral("ISO.sqlite"));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    const char* texts[] = {"2004-06-08 10:20:30.123", "2004-06-08T10:20:30.127",
                           "2004-06-08 10:20:30",     "2004-06-08",
                           "1700-01-02 00:00:00.000", "2004-02-30 00:00:00.000",
                           "2079-06-06 23:59:40.000", "2004-06-08 24:00:00.000",
                           " 2004-06-08 10:20 ",      "2004-06-08 10:20:29.998"};
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE T (k int, dt datetime, sd smalldatetime, d date, d2 datetime2)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    int k = 0;
    for (const char* text : texts)
        ASSERT_EQ(sqlite3_exec(h,
                               QStringLiteral("INSERT INTO T VALUES (%1, '%2', '%2', '%2', '%2')")
                                   .arg(++k)
                                   .arg(QLatin1String(text))
                                   .toUtf8()
                                   .constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_close(h);

    close();
    open(QStringLiteral("ISO"));
    auto r = tsql_->execute("SELECT dt, sd, d, d2 FROM T ORDER BY k");
    ASSERT_TRUE(r.ok);
    QStringList rows;
    while (r.rows->next())
        rows << QStringList{r.rows->value(0).toString(), r.rows->value(1).toString(),
                            r.rows->value(2).toString(), r.rows->value(3).toString()}
                    .join(QLatin1Char('|'));
    EXPECT_EQ(
        rows,
        (QStringList{"2004-06-08T10:20:30.123|2004-06-08T10:21:00.000|2004-06-08|2004-06-08T10:20:30.123",
                     "2004-06-08T10:20:30.127|2004-06-08T10:21:00.000|2004-06-08|2004-06-08T10:20:30.127",
                     "2004-06-08T10:20:30.000|2004-06-08T10:21:00.000|2004-06-08|2004-06-08T10:20:30.000",
                     "2004-06-08T00:00:00.000|2004-06-08T00:00:00.000|2004-06-08|2004-06-08T00:00:00.000",
                     "1700-01-02 00:00:00.000|1700-01-02 00:00:00.000|1700-01-02|1700-01-02T00:00:00.000",
                     "2004-02-30 00:00:00.000|2004-02-30 00:00:00.000|2004-02-30 00:00:00.000|2004-02-30 "
                     "00:00:00.000",
                     "2079-06-06T23:59:40.000|2079-06-06T23:59:00.000|2079-06-06|2079-06-06T23:59:40.000",
                     "2004-06-08 24:00:00.000|2004-06-08 24:00:00.000|2004-06-08 24:00:00.000|2004-06-08 "
                     "24:00:00.000",
                     "2004-06-08T10:20:00.000|2004-06-08T10:20:00.000|2004-06-08|2004-06-08T10:20:00.000",
                     "2004-06-08T10:20:29.997|2004-06-08T10:20:00.000|2004-06-08|2004-06-08T10:20:29.998"}));
}

// A file of each earlier level is brought up by the levels above its own and only by those: dates in their
// one form below 3 (datetime's on its 1/300 s below 11), amounts at their scale and limits below 5, longer
// values listed below 4, uniqueidentifiers in their one form below 7. One row may need several of them, read
// in one pass over its table.
TEST_F(StoredForms, EachEarlierLevelIsBroughtUpByTheLevelsAboveItsOwn)
{
    for (int level = 0; level <= 12; ++level) {
        const QString name = QStringLiteral("NIVEL%1").arg(level);
        openEarlierFile(
            name,
            QStringLiteral(
                "CREATE TABLE M (id int PRIMARY KEY, f datetime, m money, c varchar(3), g uniqueidentifier);"
                "CREATE UNIQUE INDEX UX_M ON M (g);"
                "INSERT INTO M VALUES (1, '2004-06-08 10:20:30.002', 7.0 / 3, 'abcdef', "
                "'b0000000-0000-0000-0000-00000000000b');"
                "INSERT INTO M VALUES (2, NULL, 922337203685477.6, 'ab', NULL);"
                "PRAGMA user_version = %1;")
                .arg(level)
                .toUtf8()
                .constData());
        const auto raw = [&](const char* sql) {
            sqlite3* h = dialect::sqliteHandle(QSqlDatabase::database(connection_));
            sqlite3_stmt* st = nullptr;
            QStringList values;
            if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            sqlite3_finalize(st);
            return values.join(QLatin1Char('|'));
        };
        EXPECT_EQ(raw("SELECT f, m, g FROM M WHERE id = 1"),
                  QStringList({"2004-06-08T10:20:30.003", level < 5 ? "2.3333" : "2.33333333333333",
                               level < 7 ? "B0000000-0000-0000-0000-00000000000B"
                                         : "b0000000-0000-0000-0000-00000000000b"})
                      .join(QLatin1Char('|')))
            << level;
        // the limit itself, in the layer's form of a number no double holds
        const QString limit = raw("SELECT m FROM M WHERE id = 2");
        EXPECT_TRUE(level < 5 ? limit.endsWith(QLatin1String("#922337203685477.5807"))
                              : limit == QLatin1String("922337203685478.0"))
            << level << " " << limit.toStdString();
        EXPECT_EQ(tsql_->upgradeLeftovers(),
                  level < 4
                      ? QStringList{name + QStringLiteral(": M.c (id=1): 'abcdef' se dejó como estaba: es más largo que la columna")}
                      : QStringList{})
            << level;
        EXPECT_EQ(raw("PRAGMA user_version").toInt(), 15) << level;
        EXPECT_EQ(raw("PRAGMA integrity_check"), QStringLiteral("ok")) << level;
    }
}

// An earlier build's amount off its column's scale is brought to it as the same value written now is (half
// away from zero), and one on it is left as it was: whether its units at the scale make a whole double (1.15
// is 114.99999999999999 hundredths) or not, one step of a double off, and with more digits than a double's
// units hold exactly.
TEST_F(StoredForms, AnEarlierBuildsAmountsOffTheirScaleAreBroughtToItAndNoOthers)
{
    struct Case {
        const char* column;
        const char* stored; // as the earlier build's SQLite wrote it
        const char* now;    // quote() of the value after the upgrade
    };
    const Case cases[] = {
        {"m", "1.15", "1.15"},
        {"m", "0.1 + 0.2", "0.3"},
        {"m", "7.0 / 3", "2.3333"},
        {"m", "-1.00005", "-1.0001"},
        {"m", "98765432109.87655", "98765432109.8766"},
        {"m", "123456789012.34567", "1.23456789012345703119e+11"},
        {"m", "123456789012.3457", "1.23456789012345703119e+11"},
        {"d", "1.15", "1.15"},
        {"d", "2.675", "2.68"},
        {"d", "-0.285", "-0.29"},
        {"d", "1000000000000.005", "1000000000000.01"},
        {"d", "0.1 * 3", "0.3"},
        {"s", "0.1234565", "0.123457"},
        {"s", "1.15", "1.15"},
        {"s", "-0.0000005", "-1.0e-06"},
    };
    QString script = QStringLiteral("CREATE TABLE A (id int PRIMARY KEY, m money, d decimal(18,2), "
                                    "s decimal(12,6));");
    for (size_t i = 0; i < std::size(cases); ++i)
        script += QStringLiteral("INSERT INTO A (id, %1) VALUES (%2, %3);")
                      .arg(QLatin1String(cases[i].column))
                      .arg(i)
                      .arg(QLatin1String(cases[i].stored));
    const QByteArray earlier = (script + QStringLiteral("PRAGMA user_version = 4;")).toUtf8();
    openEarlierFile(QStringLiteral("ESCALAS"), earlier.constData());
    sqlite3* h = dialect::sqliteHandle(QSqlDatabase::database(connection_));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QByteArray sql = QStringLiteral("SELECT quote(%1) FROM A WHERE id = %2")
                                   .arg(QLatin1String(c.column))
                                   .arg(i)
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        QString value;
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        EXPECT_EQ(value, QLatin1String(c.now)) << c.column << " " << c.stored;
    }
    EXPECT_EQ(tsql_->upgradeLeftovers(), QStringList());
}

// Every amount an earlier build left off its scale is found and brought to it, and every other one is left
// to the last bit: doubles of every size around each scale's units, one step of a double either way, past
// the units a double holds and at the type's limits.
TEST_F(StoredForms, EveryEarlierAmountOffItsScaleIsFoundAndNoneOnIt)
{
    close();
    const char* const columns[] = {"m", "d", "s", "w", "p"};
    const int scales[] = {4, 2, 6, 14, 1};
    {
        sqlite3* h = nullptr;
        const QByteArray path = QFile::encodeName(dir_.file(QStringLiteral("MONTOS.sqlite")));
        ASSERT_EQ(sqlite3_open(path.constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h,
                               "CREATE TABLE A (id int PRIMARY KEY, m money, d decimal(18,2), s decimal(12,6), "
                               "w decimal(28,14), p numeric(5,1)); PRAGMA user_version = 4;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO A VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &st, nullptr),
                  SQLITE_OK);
        QRandomGenerator random(20041230);
        for (int id = 0; id < 4000; ++id) {
            sqlite3_bind_int(st, 1, id);
            for (int c = 0; c < 5; ++c) {
                // units of a scale near this column's, at a magnitude up to past 15 digits, maybe a step off
                const int places = std::max(0, scales[c] - 2 + int(random.bounded(5)));
                const double units = double(random.bounded(Q_INT64_C(1) << 53) >> random.bounded(54));
                double x = units / std::pow(10.0, places);
                if (random.bounded(4) == 0)
                    x = std::nextafter(x, random.bounded(2) ? 1e300 : -1e300);
                if (random.bounded(2))
                    x = -x;
                if (c == 4 && std::fabs(x) >= 1e4)
                    x = std::fmod(x, 1e4);
                sqlite3_bind_double(st, 2 + c, x);
            }
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    // A value as SQLite holds it, to the last bit.
    struct Held {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
        bool operator==(const Held& o) const
        {
            return type == o.type && integer == o.integer && std::memcmp(&real, &o.real, sizeof real) == 0 &&
                   bytes == o.bytes;
        }
    };
    const auto held = [](sqlite3_stmt* st, int column) {
        Held v;
        v.type = sqlite3_column_type(st, column);
        if (v.type == SQLITE_INTEGER)
            v.integer = sqlite3_column_int64(st, column);
        else if (v.type == SQLITE_FLOAT)
            v.real = sqlite3_column_double(st, column);
        else if (v.type != SQLITE_NULL)
            v.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                 sqlite3_column_bytes(st, column));
        return v;
    };
    const auto readAll = [&](sqlite3* h, const char* column) {
        std::vector<Held> out;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT %1 FROM A ORDER BY id").arg(QLatin1String(column)).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(held(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    std::vector<std::vector<Held>> earlier;
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dir_.file(QStringLiteral("MONTOS.sqlite"))).constData(), &h),
                  SQLITE_OK);
        for (const char* column : columns)
            earlier.push_back(readAll(h, column));
        sqlite3_close(h);
    }
    open(QStringLiteral("MONTOS"));
    sqlite3* h = dialect::sqliteHandle(QSqlDatabase::database(connection_));
    const char* const types[] = {"money", "decimal(18,2)", "decimal(12,6)", "decimal(28,14)", "numeric(5,1)"};
    int changed = 0;
    for (int c = 0; c < 5; ++c) {
        const std::vector<Held> now = readAll(h, columns[c]);
        ASSERT_EQ(now.size(), earlier[c].size());
        sqlite3_stmt* store = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, QStringLiteral("SELECT tsql_store(?1, '%1')").arg(QLatin1String(types[c]))
                                            .toUtf8()
                                            .constData(),
                                     -1, &store, nullptr),
                  SQLITE_OK);
        for (size_t i = 0; i < now.size(); ++i) {
            const Held& was = earlier[c][i];
            if (was.type == SQLITE_INTEGER)
                sqlite3_bind_int64(store, 1, was.integer);
            else
                sqlite3_bind_double(store, 1, was.real);
            // what the column makes of the value: itself when it was on its scale; nothing past the type
            const bool holds = sqlite3_step(store) == SQLITE_ROW;
            Held stored = holds ? held(store, 0) : was;
            sqlite3_reset(store);
            // as the column keeps it: a whole double as an integer
            if (stored.type == SQLITE_FLOAT && stored.real == std::trunc(stored.real) && std::fabs(stored.real) < 9e18) {
                stored.type = SQLITE_INTEGER;
                stored.integer = qint64(stored.real);
                stored.real = 0;
            }
            EXPECT_TRUE(now[i] == stored) << columns[c] << " row " << i << ": " << was.real << " " << was.integer;
            changed += !(now[i] == was);
        }
        sqlite3_finalize(store);
    }
    EXPECT_GT(changed, 1000);
}

// An earlier build's text is listed as longer than its column by its characters, its trailing blanks aside,
// whatever SQLite holds: more bytes than characters, a number's text, bytes in a text column.
TEST_F(StoredForms, AnEarlierBuildsTextsAreListedAsLongerByTheirCharacters)
{
    struct Case {
        const char* stored; // as the earlier build's SQLite wrote it into varchar(3)
        bool listed;
    };
    const Case cases[] = {
        {"'abc'", false},  {"'abc   '", false}, {"'ab  c'", true},     {"' abc'", true},
        {"'ñáé'", false},  {"'ñáé  '", false},  {"'ñáéí'", true},      {"123", false},
        {"1234", true},    {"1.5", false},      {"12.5", true},        {"x'616263'", false},
        {"x'61626364'", true}, {"x'C3B1C3A1C3A9'", false}, {"''", false}, {"NULL", false},
    };
    QString script = QStringLiteral("CREATE TABLE T (id int PRIMARY KEY, c varchar(3));");
    for (size_t i = 0; i < std::size(cases); ++i)
        script += QStringLiteral("INSERT INTO T VALUES (%1, %2);").arg(i).arg(QString::fromUtf8(cases[i].stored));
    const QByteArray earlier = (script + QStringLiteral("PRAGMA user_version = 3;")).toUtf8();
    openEarlierFile(QStringLiteral("LARGOS"), earlier.constData());
    QStringList listed;
    for (const QString& line : tsql_->upgradeLeftovers())
        listed << line.section(QLatin1Char(' '), 1, 2);
    QStringList expected;
    for (size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].listed)
            expected << QStringLiteral("T.c (id=%1):").arg(i);
    EXPECT_EQ(listed, expected);
}

namespace {

QString fixtureFile(const char* name)
{
    return QStringLiteral(ACT_FIXTURES_DIR "/earlier-build/") + QLatin1String(name);
}

// What the earlier build's file holds (tests/fixtures/earlier-build/make_fixture.cpp), written by this build:
// the texts in forms it reads as that build read them.
const char* const kSameDataNow[] = {
    "CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO nvarchar(50) NULL, "
    "VALOR nvarchar(4000) NULL, VALORAUX ntext NULL, PoliticaNegocio bit NULL)",
    "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '01/01/2004')",
    "CREATE TABLE MA_CUENTAS (CODIGO varchar(20) NOT NULL PRIMARY KEY, NOMBRE varchar(50) NULL, "
    "Alta datetime NULL)",
    "INSERT INTO MA_CUENTAS (CODIGO, NOMBRE, Alta) VALUES ('Éxito5', 'uno', '20030105')",
    "INSERT INTO MA_CUENTAS (CODIGO, NOMBRE, Alta) VALUES ('árbol7', 'dos', '20030105 10:00:00')",
    "INSERT INTO MA_CUENTAS (CODIGO, NOMBRE, Alta) VALUES ('Ñandú', 'tres', 0)",
    "INSERT INTO MA_CUENTAS (CODIGO, NOMBRE, Alta) VALUES ('Zapato', 'cuatro', NULL)",
    "INSERT INTO MA_CUENTAS (CODIGO, NOMBRE, Alta) VALUES ('eje', 'cinco', '20030106')",
    "CREATE TABLE MV_STOCK (ID int NOT NULL PRIMARY KEY, Fecha datetime NULL, Corta smalldatetime NULL, "
    "Dia date NULL, Texto varchar(30) NULL, Importe float NULL, Cantidad int NULL)",
    "INSERT INTO MV_STOCK VALUES (1, '20030105', '20030105', '20030105', '05/01/2003', 10.5, 2)",
    "INSERT INTO MV_STOCK VALUES (2, '20030105 00:00:00', '20030105 10:20:31', '20030105', "
    "'2003-01-05', 3, 4)",
    "INSERT INTO MV_STOCK VALUES (3, '2003-01-05T00:00:00.000', '2003-01-05T00:00:00', '05/01/2003', "
    "'x', 1.25, 8)",
    "INSERT INTO MV_STOCK VALUES (4, '05/01/2003', '05/01/2003 10:00', 37624, '20030105', 7, 1)",
    "INSERT INTO MV_STOCK VALUES (5, '20030105', 37624, NULL, NULL, 2, 3)",
    "INSERT INTO MV_STOCK VALUES (6, 37624, 37624.5, NULL, NULL, 100, 0)",
    "INSERT INTO MV_STOCK VALUES (7, '20030105 10:00:00', NULL, NULL, NULL, 1, 1)",
    "INSERT INTO MV_STOCK VALUES (8, 37624.25, NULL, NULL, NULL, 0.5, 6)",
    "INSERT INTO MV_STOCK VALUES (9, '20030106', NULL, NULL, NULL, 4, 5)",
    "INSERT INTO MV_STOCK (ID, Fecha) SELECT 10, CONVERT(varchar(19), Fecha, 126) FROM MV_STOCK WHERE ID = 9",
    "UPDATE MV_STOCK SET Dia = '2003-01-04' + ' 00:00:00' WHERE ID = 5",
    "CREATE TABLE TA_COMPROBANTES (IDCOMPROBANTE int NOT NULL PRIMARY KEY, Descripcion varchar(30) NULL, "
    "Alta datetime NULL DEFAULT (0))",
    "INSERT INTO TA_COMPROBANTES (IDCOMPROBANTE, Descripcion) VALUES (1, 'Factura')",
    "ALTER TABLE dbo.TA_COMPROBANTES ADD VenceM DateTime Null CONSTRAINT DF_TA_COMPROBANTES_VenceM DEFAULT "
    "(0)",
    "ALTER TABLE dbo.TA_COMPROBANTES ADD VenceR smalldatetime Null CONSTRAINT DF_TA_COMPROBANTES_VenceR "
    "DEFAULT (0)",
    "ALTER TABLE dbo.TA_COMPROBANTES ADD Empaque date Null CONSTRAINT DF_TA_COMPROBANTES_Empaque DEFAULT (0)",
    "ALTER TABLE TA_COMPROBANTES ADD Vence datetime NULL",
    "ALTER TABLE TA_COMPROBANTES ADD CONSTRAINT DF_TA_COMPROBANTES_Vence DEFAULT (0) FOR Vence",
    "INSERT INTO TA_COMPROBANTES (IDCOMPROBANTE, Descripcion) VALUES (2, 'Recibo')",
    "CREATE VIEW V_STOCK AS SELECT ID, Importe + Cantidad AS Suma, Importe * Cantidad AS Producto, "
    "Cantidad - 1 AS Resta, Importe / 2 AS Mitad, Cantidad + 1 AS Siguiente, Fecha + 1 AS Manana "
    "FROM MV_STOCK",
    "CREATE TABLE MV_TOTALES (ID int NOT NULL PRIMARY KEY, Total float NULL, Veces int NULL)",
    "INSERT INTO MV_TOTALES VALUES (1, 0, 0)",
    "CREATE TRIGGER TRG_MV_STOCK ON MV_STOCK FOR INSERT AS UPDATE MV_TOTALES SET Total = Total + "
    "(SELECT SUM(Importe * Cantidad) FROM inserted), Veces = Veces + 1 WHERE ID = 1",
};

} // namespace

// Each line of queries.sql with its answer: the rows, or the error's number.
QStringList StoredForms::fixtureAnswers()
{
    QFile file(fixtureFile("queries.sql"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        auto r = tsql_->execute(QString::fromUtf8(line));
        QStringList rows;
        if (!r.ok) {
            rows << QStringLiteral("(%1)").arg(r.error.native);
        } else if (r.rows) {
            while (r.rows->next()) {
                QStringList values;
                for (int c = 0; c < r.rows->record().count(); ++c)
                    values << r.rows->value(c).toString();
                rows << values.join(QLatin1Char('|'));
            }
        } else {
            rows << QStringLiteral("%1 rows").arg(r.recordsAffected);
        }
        out << QString::fromUtf8(line) + QStringLiteral(" -> ") + rows.join(QStringLiteral("; "));
    }
    return out;
}

TEST_F(StoredForms, TheFileOfThePreviousReleaseAnswersAsTheSameDataWrittenNow)
{
    for (const char* sql : kSameDataNow)
        ok(QString::fromUtf8(sql));
    const QStringList now = fixtureAnswers();

    close();
    ASSERT_TRUE(QFile::copy(fixtureFile("EARLIER.sqlite"), dir_.file(QStringLiteral("EARLIER.sqlite"))));
    QFile::setPermissions(dir_.file(QStringLiteral("EARLIER.sqlite")), QFile::ReadOwner | QFile::WriteOwner);
    open(QStringLiteral("EARLIER"));
    const QStringList upgraded = fixtureAnswers();
    ASSERT_EQ(upgraded.size(), now.size());
    for (qsizetype i = 0; i < now.size(); ++i)
        EXPECT_EQ(upgraded[i].toStdString(), now[i].toStdString());

    // A few answers spelled out: one day written in eight forms is one day, in order, and keys hold.
    EXPECT_TRUE(upgraded[0].endsWith(QLatin1String(" -> 8"))) << upgraded[0].toStdString();
    EXPECT_TRUE(upgraded[1].endsWith(QLatin1String(" -> 2003-01-05T10:00:00.000")))
        << upgraded[1].toStdString();
    EXPECT_TRUE(upgraded[2].endsWith(
        QLatin1String(" -> 1|2003-01-05T00:00:00.000; 2|2003-01-05T00:00:00.000; 3|2003-01-05T00:00:00.000; "
                      "4|2003-01-05T00:00:00.000; 5|2003-01-05T00:00:00.000; 6|2003-01-05T00:00:00.000; "
                      "8|2003-01-05T06:00:00.000; 7|2003-01-05T10:00:00.000; 9|2003-01-06T00:00:00.000; "
                      "10|2003-01-06T00:00:00.000")))
        << upgraded[2].toStdString();
    EXPECT_TRUE(upgraded[6].endsWith(QLatin1String(" -> 8"))) << upgraded[6].toStdString();
    EXPECT_TRUE(upgraded[9].endsWith(QLatin1String(" -> 10|1"))) << upgraded[9].toStdString();
    EXPECT_TRUE(upgraded[13].endsWith(QLatin1String(" -> 2"))) << upgraded[13].toStdString();
    EXPECT_TRUE(upgraded[14].endsWith(QLatin1String(" -> 01/01/1900"))) << upgraded[14].toStdString();
    EXPECT_TRUE(upgraded[16].endsWith(QLatin1String(" -> (2627)"))) << upgraded[16].toStdString();
    EXPECT_TRUE(upgraded[18].endsWith(QLatin1String(" -> 1"))) << upgraded[18].toStdString();
    sqlite3* layer = dialect::sqliteHandle(QSqlDatabase::database(connection_));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(layer, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
}

TEST_F(StoredForms, WhatTheUpgradeCannotConvertIsLeftAsItWasAndListedAndTheFileOpens)
{
    close();
    const QString file = dir_.file(QStringLiteral("EARLIER.sqlite"));
    ASSERT_TRUE(QFile::copy(fixtureFile("EARLIER.sqlite"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    open(QStringLiteral("EARLIER"));
    const QString noDate = QStringLiteral("EARLIER: MV_FECHAS.Num (ID=3): '2958465.9999999' se dejó como estaba: no es una fecha del tipo de la columna");
    EXPECT_EQ(tsql_->upgradeLeftovers(),
              (QStringList{"EARLIER: MV_FECHAS.Fecha (ID=1): '05/01/2003' se dejó como estaba: otra fila tiene la misma fecha en un índice único",
                           noDate}));
    EXPECT_EQ(tsql_->upgradeChanges().filter(QStringLiteral("MV_FECHAS")),
              (QStringList{"EARLIER: MV_FECHAS.Fecha: 1 valor llevado a la forma guardada de la columna",
                           "EARLIER: MV_FECHAS.Num: 3 valores llevados a la forma guardada de la columna"}));
    const auto dates = [&](const char* column) {
        QStringList out;
        auto r = tsql_->execute(QStringLiteral("SELECT ID, %1 FROM MV_FECHAS ORDER BY ID").arg(column));
        while (r.ok && r.rows->next())
            out << r.rows->value(0).toString() + QLatin1Char('|') + r.rows->value(1).toString();
        return out;
    };
    EXPECT_EQ(dates("Fecha"),
              (QStringList{"1|05/01/2003", "2|2003-01-05T00:00:00.000", "3|2003-01-06T00:00:00.000", "4|"}));
    EXPECT_EQ(dates("Num"), (QStringList{"1|2003-01-05T00:00:00.000", "2|2003-01-06T00:00:00.000",
                                         "3|2958465.9999999", "4|2003-01-05T00:00:00.000"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_FECHAS WHERE Num >= '20030105' AND Num < '20030106'").toInt(),
              2);
    // The operator mends the row in the console, and the index takes it.
    ok("UPDATE MV_FECHAS SET Fecha = '04/01/2003' WHERE ID = 1");
    // a unique index that is no constraint: SQL Server's 2601
    EXPECT_EQ(native("UPDATE MV_FECHAS SET Fecha = '05/01/2003' WHERE ID = 1"), 2601);
    sqlite3* layer = dialect::sqliteHandle(QSqlDatabase::database(connection_));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(layer, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);

    // Tried again at the next open, which finds the first row mended and lists the number again; and at the
    // one after the operator mends that too.
    close();
    open(QStringLiteral("EARLIER"));
    EXPECT_EQ(tsql_->upgradeLeftovers(), QStringList{noDate});
    EXPECT_EQ(tsql_->upgradeChanges(), QStringList());
    ok("UPDATE MV_FECHAS SET Num = NULL WHERE ID = 3");
    close();
    open(QStringLiteral("EARLIER"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty());
}

TEST_F(StoredForms, ADatabaseNamedInThreePartsIsBroughtUpBeforeItIsReadOrTheStatementFails)
{
    const QString file = dir_.file(QStringLiteral("EARLIER.sqlite"));
    ASSERT_TRUE(QFile::copy(fixtureFile("EARLIER.sqlite"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const char* query = "SELECT COUNT(*) FROM EARLIER.dbo.MV_STOCK WHERE Fecha = '05/01/2003'";
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto r = tsql_->execute(QString::fromLatin1(query));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.native, dialect::kDatabaseNotUpgradedNative);
        EXPECT_TRUE(r.error.description.contains(QLatin1String("'EARLIER'")))
            << r.error.description.toStdString();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_EQ(scalar(QString::fromLatin1(query)).toInt(), 6);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EARLIER..TA_COMPROBANTES WHERE VenceM = '19000101'").toInt(), 1);
}

TEST_F(StoredForms, DoubleQuotedTextsAnEarlierBuildStoredInViewsAndTriggersAnswerAsBefore)
{
    // SQLite read a double-quoted name that is no column as a text when these were stored
    openEarlierFile(
        QStringLiteral("COMILLAS"),
        "CREATE TABLE T (a int, \"b\" varchar(10));"
        "CREATE TABLE LOG (m varchar(10), n int);"
        "INSERT INTO T VALUES (1, 'uno');"
        "CREATE VIEW V AS SELECT \"a\", \"texto\" AS c, \"B\" FROM \"T\";"
        "CREATE VIEW V2 AS SELECT c || \"!\" AS d FROM V WHERE \"a\" = 1;"
        "CREATE TRIGGER TR AFTER INSERT ON T BEGIN INSERT INTO LOG VALUES (\"nuevo\", new.\"a\"); END;"
        "CREATE TRIGGER TR2 AFTER UPDATE ON T BEGIN INSERT INTO LOG VALUES (\"cambio\", \"a\"); END;"
        "PRAGMA user_version = 7;");
    auto r = tsql_->execute(QStringLiteral("SELECT a, c, b FROM V"));
    EXPECT_EQ(rowsText(r), QStringLiteral("1|texto|uno"));
    EXPECT_EQ(column(QStringLiteral("SELECT d FROM V2")), QStringLiteral("texto!"));
    ok(QStringLiteral("INSERT INTO T VALUES (2, 'dos')"));
    ok(QStringLiteral("UPDATE T SET b = 'otro' WHERE a = 2"));
    r = tsql_->execute(QStringLiteral("SELECT m, n FROM LOG ORDER BY m DESC"));
    // "a" alone in a row trigger's body names no column: it was a text, and stays one
    EXPECT_EQ(rowsText(r), QStringLiteral("nuevo|2;cambio|a"));
    // the names stay names; a view made now with such a name is refused as SQL Server refuses it
    EXPECT_EQ(native(QStringLiteral("CREATE VIEW V3 AS SELECT \"texto\" FROM T")), 207);
}

TEST_F(StoredForms, AnEarlierBuildsPlainTriggerFailsAsOneMadeNow)
{
    // a body of plain statements as the build before made it, beside a key's own triggers
    openEarlierFile(
        QStringLiteral("DISPARA"),
        "CREATE TABLE Pedidos (Id int NOT NULL PRIMARY KEY, Cantidad int NOT NULL);"
        "CREATE TABLE Unico (Id int PRIMARY KEY);"
        "CREATE TABLE Despues (n int);"
        "INSERT INTO Unico VALUES (1);"
        "CREATE TRIGGER \"TR_Copia\" AFTER INSERT ON \"Pedidos\" FOR EACH ROW BEGIN INSERT INTO \"Unico\" "
        "(\"Id\") SELECT \"Cantidad\" FROM (SELECT NEW.\"Id\" AS \"Id\", NEW.\"Cantidad\" AS \"Cantidad\") AS "
        "inserted; END;"
        "PRAGMA user_version = 11;");
    EXPECT_EQ(native("BEGIN TRAN INSERT INTO Despues VALUES (1) INSERT INTO Pedidos VALUES (1, 1) "
                     "INSERT INTO Despues VALUES (2) COMMIT"),
              2627);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Despues").toInt(), 0);
    EXPECT_EQ(scalar("SELECT @@TRANCOUNT").toInt(), 0);
    ok("INSERT INTO Pedidos VALUES (2, 2) INSERT INTO Despues VALUES (3)");
    EXPECT_EQ(column("SELECT CAST(Id AS varchar) FROM Unico ORDER BY Id"), "1,2");
    EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'").toInt(), 1);
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
}
