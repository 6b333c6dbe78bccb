#include "Fixture.h"

// Statements that differ only in their literals share one cached translation; each must still write and
// read its own values exactly as written, and a value the translator reads must not reuse the rewrite.
TEST_F(DialectTest, StatementsOfOneShapeKeepTheirOwnLiterals)
{
    ok(QStringLiteral("CREATE TABLE T (K nvarchar(20), V nvarchar(40), N float, F datetime)"));
    const struct {
        const char* key;
        const char* written; // as the statement writes it
        QString stored;
        const char* number;
        double value;
    } rows[] = {
        {"a", "'uno'", QStringLiteral("uno"), "1", 1},
        {"b", "'it''s'", QStringLiteral("it's"), "2.5", 2.5},
        {"c", "N'ñandú ''x'''", QStringLiteral("ñandú 'x'"), "-3", -3},
        {"d", "''", QString(""), "0x10", 16},
        {"e", "'  trailing  '", QStringLiteral("  trailing  "), "1e3", 1000},
    };
    for (const auto& r : rows)
        ok(QStringLiteral("INSERT INTO dbo.T (K, V, N, F) VALUES ('%1', %2, %3, '15/03/2024')")
               .arg(QLatin1String(r.key), QString::fromUtf8(r.written), QLatin1String(r.number)));
    for (const auto& r : rows) {
        const QString where = QStringLiteral(" FROM T with(nolock) WHERE K = '%1'").arg(QLatin1String(r.key));
        EXPECT_EQ(scalar(QStringLiteral("SELECT V") + where).toString(), r.stored) << r.key;
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT N") + where).toDouble(), r.value) << r.key;
        // The day-first date text goes into the date column in its stored form, for every row.
        EXPECT_EQ(scalar(QStringLiteral("SELECT F") + where).toString().left(10),
                  QStringLiteral("2024-03-15"))
            << r.key;
    }
    // Updates of one shape change only their own row.
    ok(QStringLiteral("UPDATE T SET V = 'primero' WHERE K = 'a'"));
    ok(QStringLiteral("UPDATE T SET V = 'segundo' WHERE K = 'b'"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT V FROM T WHERE K = 'a'")).toString(), QStringLiteral("primero"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT V FROM T WHERE K = 'b'")).toString(), QStringLiteral("segundo"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE V = 'primero'")).toInt(), 1);
}

TEST_F(DialectTest, ADateInAComparisonIsRewrittenAfterATextOfTheSameShape)
{
    ok(QStringLiteral("CREATE TABLE D (K nvarchar(20), F datetime)"));
    ok(QStringLiteral("INSERT INTO D (K, F) VALUES ('x', '2024-03-15T00:00:00')"));
    // First a plain text, then a day-first date in the same place: the date still becomes ISO.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM D WHERE F >= 'abc'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM D WHERE F >= '01/03/2024'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM D WHERE F >= '01/04/2024'")).toInt(), 0);
}

TEST_F(DialectTest, ASettingsProcedureOfOneShapeReadsEachKeyAsWritten)
{
    ok(QStringLiteral(
        "CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100), GRUPO nvarchar(50), VALOR nvarchar(400), "
        "VALORAUX ntext)"));
    for (const char* key : {"A", "B", "7", "1.5", "1.50"})
        ok(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', 'valor %1')")
               .arg(QLatin1String(key)));
    EXPECT_EQ(scalar(QStringLiteral("EXEC sp1_getCfg 'A'")).toString(), QStringLiteral("valor A"));
    EXPECT_EQ(scalar(QStringLiteral("EXEC sp1_getCfg 'B'")).toString(), QStringLiteral("valor B"));
    EXPECT_EQ(scalar(QStringLiteral("EXEC sp1_getCfg 7")).toString(), QStringLiteral("valor 7"));
    // A number other than a plain integer is read as a number: 1.50 asks for "1.5", as without the cache.
    EXPECT_EQ(scalar(QStringLiteral("EXEC sp1_getCfg 1.50")).toString(), QStringLiteral("valor 1.5"));
}
