// Values the engine gives rows itself: identity values by seed, increment and the column's type, and row
// versions, each with SQL Server's answers.
#include "AnswerTables.h"

#include <sqlite3.h>

class GeneratedValues : public DialectTest {
public:
    using DialectTest::ServerAnswer;
};

namespace {

const QVariant kNull;

// Each integer type's ends: the value that fits is stored, the next one is 8115 and nothing is inserted.
const GeneratedValues::ServerAnswer kTypeEnds[] = {
    {"CREATE TABLE i4 (id int IDENTITY(2147483647, 1), a int NULL)", kNull, 0},
    {"INSERT INTO i4 (a) VALUES (1)", kNull, 0},
    {"SELECT id FROM i4", 2147483647},
    {"INSERT INTO i4 (a) VALUES (2)", kNull, 8115},
    {"SELECT COUNT(*) FROM i4", 1},
    {"SELECT IDENT_CURRENT('i4')", 2147483647},
    {"CREATE TABLE i4n (id int IDENTITY(-2147483647, -1), a int NULL)", kNull, 0},
    {"INSERT INTO i4n (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i4n (a) VALUES (2)", kNull, 0},
    {"SELECT MIN(id) FROM i4n", -2147483648LL},
    {"INSERT INTO i4n (a) VALUES (3)", kNull, 8115},
    {"SELECT COUNT(*) FROM i4n", 2},
    {"CREATE TABLE i1 (id tinyint IDENTITY(255, 1), a int NULL)", kNull, 0},
    {"INSERT INTO i1 (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i1 (a) VALUES (2)", kNull, 8115},
    {"SELECT COUNT(*) FROM i1", 1},
    {"CREATE TABLE i1d (id tinyint IDENTITY(1, -1), a int NULL)", kNull, 0},
    {"INSERT INTO i1d (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i1d (a) VALUES (2)", kNull, 0},
    {"INSERT INTO i1d (a) VALUES (3)", kNull, 8115},
    {"SELECT SUM(id) FROM i1d", 1},
    {"CREATE TABLE i2 (id smallint IDENTITY(32766, 1) PRIMARY KEY, a int NULL)", kNull, 0},
    {"INSERT INTO i2 (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i2 (a) VALUES (2)", kNull, 0},
    {"SELECT MAX(id) FROM i2", 32767},
    {"INSERT INTO i2 (a) VALUES (3)", kNull, 8115},
    {"CREATE TABLE i2n (id smallint IDENTITY(-32768, 1), a int NULL)", kNull, 0},
    {"INSERT INTO i2n (a) VALUES (1)", kNull, 0},
    {"SELECT id FROM i2n", -32768},
    {"CREATE TABLE i8 (id bigint IDENTITY(9223372036854775806, 1), a int NULL)", kNull, 0},
    {"INSERT INTO i8 (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i8 (a) VALUES (2)", kNull, 0},
    {"SELECT MAX(id) FROM i8", 9223372036854775807LL},
    {"INSERT INTO i8 (a) VALUES (3)", kNull, 8115},
    {"SELECT COUNT(*) FROM i8", 2},
    {"CREATE TABLE i8s (id bigint IDENTITY(9223372036854775800, 5), a int NULL)", kNull, 0},
    {"INSERT INTO i8s (a) VALUES (1)", kNull, 0},
    {"INSERT INTO i8s (a) VALUES (2)", kNull, 0},
    {"INSERT INTO i8s (a) VALUES (3)", kNull, 8115},
    {"SELECT MAX(id) FROM i8s", 9223372036854775805LL},
    {"CREATE TABLE n3 (id numeric(3, 0) IDENTITY(998, 1), a int NULL)", kNull, 0},
    {"INSERT INTO n3 (a) VALUES (1)", kNull, 0},
    {"INSERT INTO n3 (a) VALUES (2)", kNull, 0},
    {"INSERT INTO n3 (a) VALUES (3)", kNull, 8115},
    {"SELECT MAX(id) FROM n3", 999},
    // a statement of several rows fails whole at the first that does not fit
    {"CREATE TABLE src (a int NULL)", kNull, 0},
    {"INSERT INTO src (a) VALUES (1)", kNull, 0},
    {"INSERT INTO src (a) VALUES (2)", kNull, 0},
    {"INSERT INTO src (a) VALUES (3)", kNull, 0},
    {"CREATE TABLE many (id int IDENTITY(2147483646, 1), a int NULL)", kNull, 0},
    {"INSERT INTO many (a) SELECT a FROM src", kNull, 8115},
    {"SELECT COUNT(*) FROM many", 0},
};

const bool kTypeEndsRespelled = answertables::spellingsHold(
    {"GeneratedValuesTest.kTypeEnds", kTypeEnds, {}, answertables::Order::Script});

// Seeds and increments, up and down, with explicit values under IDENTITY_INSERT in between.
const char* const kIncrementSources[] = {
    "CREATE TABLE src (a int NULL); INSERT INTO src (a) VALUES (1); INSERT INTO src (a) VALUES (2); "
    "INSERT INTO src (a) VALUES (3)"};

const GeneratedValues::ServerAnswer kIncrements[] = {
    {"CREATE TABLE h (rid int IDENTITY(100, 10) NOT NULL, a int NULL)", kNull, 0},
    {"SELECT IDENT_CURRENT('h')", 100},
    {"INSERT INTO h (a) VALUES (1)", kNull, 0},
    {"SELECT @@IDENTITY", 100},
    {"INSERT INTO h (a) VALUES (2)", kNull, 0},
    {"INSERT INTO h VALUES (3)", kNull, 0},
    {"SELECT rid FROM h WHERE a = 3", 120},
    {"SELECT @@IDENTITY", 120},
    {"SELECT SCOPE_IDENTITY()", kNull}, // a batch of its own: a scope without an insert
    {"SELECT IDENT_CURRENT('h')", 120},
    {"SET IDENTITY_INSERT h ON", kNull, 0},
    {"INSERT INTO h (rid, a) VALUES (500, 4)", kNull, 0},
    {"INSERT INTO h (rid, a) VALUES (105, 5)", kNull, 0},
    {"SET IDENTITY_INSERT h OFF", kNull, 0},
    {"SELECT IDENT_CURRENT('h')", 500},
    {"INSERT INTO h (a) VALUES (6)", kNull, 0},
    {"SELECT rid FROM h WHERE a = 6", 510},
    {"SELECT @@IDENTITY", 510},
    {"INSERT INTO h (a) SELECT a FROM src", kNull, 0},
    {"SELECT MIN(rid) FROM h WHERE a IN (1, 2, 3) AND rid > 510", 520},
    {"SELECT MAX(rid) FROM h", 540},
    {"SELECT COUNT(DISTINCT rid) FROM h", 9},
    {"SELECT @@IDENTITY", 540},
    {"INSERT INTO h (a) VALUES (7), (8)", kNull, 0},
    {"SELECT rid FROM h WHERE a = 8", 560},
    {"DECLARE @i int = 0; WHILE @i < 3 BEGIN SET @i = @i + 1; INSERT INTO h (a) VALUES (@i + 10) END", kNull,
     0},
    {"SELECT rid FROM h WHERE a = 11", 570},
    {"SELECT rid FROM h WHERE a = 13", 590},
    {"SELECT @@IDENTITY", 590},
    {"CREATE TABLE d (id int IDENTITY(10, -1), a int NULL DEFAULT 7)", kNull, 0},
    {"SELECT IDENT_CURRENT('d')", 10},
    {"INSERT INTO d DEFAULT VALUES", kNull, 0},
    {"INSERT INTO d (a) VALUES (1)", kNull, 0},
    {"SELECT MIN(id) FROM d", 9},
    {"SELECT IDENT_CURRENT('d')", 9},
    {"SELECT @@IDENTITY", 9},
    {"SET IDENTITY_INSERT d ON", kNull, 0},
    {"INSERT INTO d (id, a) VALUES (50, 2)", kNull, 0},
    {"SET IDENTITY_INSERT d OFF", kNull, 0},
    {"INSERT INTO d (a) VALUES (3)", kNull, 0},
    {"SELECT id FROM d WHERE a = 3", 8},
    {"SET IDENTITY_INSERT d ON", kNull, 0},
    {"INSERT INTO d (id, a) VALUES (-5, 4)", kNull, 0},
    {"SET IDENTITY_INSERT d OFF", kNull, 0},
    {"INSERT INTO d (a) SELECT a FROM src", kNull, 0},
    {"SELECT MIN(id) FROM d", -8},
    {"SELECT IDENT_CURRENT('d')", -8},
    {"TRUNCATE TABLE h", kNull, 0},
    {"INSERT INTO h (a) VALUES (1)", kNull, 0},
    {"SELECT rid FROM h", 100},
    {"INSERT INTO h (a) SELECT a + 20 FROM src ORDER BY a DESC", kNull, 0},
    {"SELECT rid FROM h WHERE a = 23", 110},
    {"SELECT rid FROM h WHERE a = 21", 130},
    {"CREATE TABLE solo (id int IDENTITY(3, 3))", kNull, 0},
    {"INSERT INTO solo DEFAULT VALUES", kNull, 0},
    {"INSERT INTO solo DEFAULT VALUES", kNull, 0},
    {"SELECT SUM(id) FROM solo", 9},
    {"CREATE TABLE plain (a int NULL)", kNull, 0},
    {"INSERT INTO plain (a) VALUES (1)", kNull, 0},
    {"SELECT @@IDENTITY", kNull},
    // a #table's identity is its own, beside a table's of the same name
    {"CREATE TABLE #h (id int IDENTITY(5,5) NOT NULL, a int NULL)", kNull, 0},
    {"INSERT #h (a) VALUES (1),(2)", kNull, 0},
    {"SELECT IDENT_CURRENT('#h')", 10},
    {"SELECT IDENT_SEED('#h')*100+IDENT_INCR('#h')", 505},
    {"SELECT IDENT_CURRENT('h')", 130},
    {"INSERT INTO #h (a) VALUES (3)", kNull, 0},
    {"SELECT MAX(id) FROM #h", 15},
    {"SELECT IDENT_CURRENT('#h')", 15},
    {"SELECT IDENT_CURRENT('#nada')", kNull},
};

const bool kIncrementsRespelled = answertables::spellingsHold(
    {"GeneratedValuesTest.kIncrements", kIncrements, kIncrementSources, answertables::Order::Script});

// DEFAULT in a VALUES row: the column's default, NULL where it has none; never an identity value.
const GeneratedValues::ServerAnswer kValuesDefaults[] = {
    {"CREATE TABLE dv (id int IDENTITY(1, 1) NOT NULL, a int NULL, b int NULL DEFAULT 7, c varchar(10) NOT "
     "NULL "
     "DEFAULT 'x', n int NULL)",
     kNull, 0},
    {"INSERT INTO dv VALUES (1, DEFAULT, DEFAULT, DEFAULT)", kNull, 0},
    {"SELECT b FROM dv WHERE a = 1", 7},
    {"SELECT c FROM dv WHERE a = 1", "x"},
    {"SELECT COUNT(*) FROM dv WHERE a = 1 AND n IS NULL", 1},
    {"INSERT INTO dv (a, b, c) VALUES (2, DEFAULT, 'y'), (3, 4, DEFAULT)", kNull, 0},
    {"SELECT b FROM dv WHERE a = 2", 7},
    {"SELECT c FROM dv WHERE a = 3", "x"},
    {"SELECT SUM(id) FROM dv", 6},
    {"CREATE PROCEDURE pdv @a int AS INSERT INTO dv (a, n) VALUES (@a, DEFAULT)", kNull, 0},
    {"EXEC pdv 9", kNull, 0},
    {"SELECT b FROM dv WHERE a = 9", 7},
    // a column without a default takes NULL, which a NOT NULL one refuses
    {"CREATE TABLE dn (a int NULL, b int NOT NULL)", kNull, 0},
    {"INSERT INTO dn VALUES (DEFAULT, 1)", kNull, 0},
    {"SELECT COUNT(*) FROM dn WHERE a IS NULL", 1},
    {"INSERT INTO dn (a, b) VALUES (1, DEFAULT)", kNull, 515},
    // the identity column takes none
    {"INSERT INTO dv (id, a) VALUES (DEFAULT, 5)", kNull, 544},
    {"SET IDENTITY_INSERT dv ON", kNull, 0},
    {"INSERT INTO dv (id, a) VALUES (DEFAULT, 5)", kNull, 339},
    {"SET IDENTITY_INSERT dv OFF", kNull, 0},
    {"SELECT COUNT(*) FROM dv", 4},
    // a default the column cannot hold fails the row that takes it, as a value written into it would
    {"CREATE TABLE dd (a varchar(3) NOT NULL DEFAULT ('abcdef'), b int NULL, c int NULL DEFAULT (1/0), d int "
     "NULL CONSTRAINT DF_dd_d DEFAULT ((10)%0), e int NULL DEFAULT 'x')",
     kNull, 0},
    {"INSERT INTO dd (a, b, c, d, e) VALUES ('ab', 1, 1, 1, 1)", kNull, 0},
    {"INSERT INTO dd (b, c, d, e) VALUES (2, 1, 1, 1)", kNull, 8152},
    {"INSERT INTO dd (a, d, e) VALUES ('ab', 3, 1)", kNull, 8134},
    {"INSERT INTO dd (a, c, e) VALUES ('ab', 4, 1)", kNull, 8134},
    {"INSERT INTO dd (a, c, d) VALUES ('ab', 5, 1)", kNull, 245},
    {"INSERT INTO dd VALUES (DEFAULT, 6, 1, 1, 1)", kNull, 8152},
    {"SELECT COUNT(*) FROM dd", 1},
    {"SELECT COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'dd' AND COLUMN_NAME = 'a'",
     "('abcdef')"},
    {"SELECT definition FROM sys.default_constraints WHERE name = 'DF_dd_d'", "((10)%(0))"},
};

const bool kValuesDefaultsRespelled = answertables::spellingsHold(
    {"GeneratedValuesTest.kValuesDefaults", kValuesDefaults, {}, answertables::Order::Script});

} // namespace

TEST_F(GeneratedValues, ADefaultInAValuesRowIsTheColumnsDefault)
{
    runAnswers(kValuesDefaults);
}

TEST_F(GeneratedValues, IdentityValuesStayInTheirTypesRange)
{
    runAnswers(kTypeEnds);
}

// The catalogue gives an identity column by its declared type, as any other column.
TEST_F(GeneratedValues, IdentitiesAreListedByTheirDeclaredType)
{
    const GeneratedValues::ServerAnswer cases[] = {
        {"CREATE TABLE ts (id smallint IDENTITY(1, 1) NOT NULL, a int NULL)", kNull, 0},
        {"CREATE TABLE tb (id bigint IDENTITY(1, 1) PRIMARY KEY, a int NULL)", kNull, 0},
        {"CREATE TABLE ti (id int IDENTITY(1, 1) NOT NULL, a int NULL)", kNull, 0},
        {"SELECT TYPE_NAME(system_type_id) FROM sys.columns WHERE object_id = OBJECT_ID('ts') AND name = "
         "'id'",
         "smallint"},
        {"SELECT max_length FROM sys.columns WHERE object_id = OBJECT_ID('ts') AND name = 'id'", 2},
        {"SELECT is_identity FROM sys.columns WHERE object_id = OBJECT_ID('ts') AND name = 'id'", 1},
        {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'tb' AND COLUMN_NAME = 'id'",
         "bigint"},
        {"SELECT NUMERIC_PRECISION FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'tb' AND COLUMN_NAME = "
         "'id'",
         19},
        {"SELECT COLUMNPROPERTY(OBJECT_ID('ts'), 'id', 'Precision')", 5},
        {"SELECT xtype FROM syscolumns WHERE id = OBJECT_ID('ts') AND name = 'id'", 52},
        {"SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'ti' AND COLUMN_NAME = 'id'",
         "int"},
    };
    runAnswers(cases);
}

TEST_F(GeneratedValues, IdentityValuesFollowSeedAndIncrement)
{
    for (const char* sql : kIncrementSources)
        ok(QString::fromUtf8(sql));
    runAnswers(kIncrements);
}

// A row version is the database's: every row written, by INSERT or UPDATE, takes a value past every one
// given before, which @@DBTS answers.
TEST_F(GeneratedValues, RowVersionsRenewedByEveryWrite)
{
    const GeneratedValues::ServerAnswer cases[] = {
        {"CREATE TABLE rv (id int NOT NULL, v rowversion, n int NULL)", kNull, 0},
        {"CREATE TABLE other (id int NOT NULL, t timestamp)", kNull, 0},
        {"INSERT INTO rv (id) VALUES (1)", kNull, 0},
        {"INSERT INTO rv (id) VALUES (2)", kNull, 0},
        {"INSERT INTO rv (id) VALUES (3)", kNull, 0},
        {"SELECT COUNT(*) FROM rv WHERE v = @@DBTS AND id = 3", 1},
        {"UPDATE rv SET n = 1 WHERE id = 1", kNull, 0},
        {"SELECT COUNT(*) FROM rv WHERE v = @@DBTS AND id = 1", 1},
        {"SELECT COUNT(*) FROM rv a JOIN rv b ON a.id = 1 AND b.id <> 1 WHERE a.v > b.v", 2},
        {"UPDATE r SET n = 2 FROM rv r WHERE r.id = 2", kNull, 0},
        {"SELECT COUNT(*) FROM rv WHERE v = @@DBTS AND id = 2", 1},
        {"INSERT INTO other (id) VALUES (1)", kNull, 0},
        {"SELECT COUNT(*) FROM rv r JOIN other o ON o.t > r.v", 3},
        {"UPDATE rv SET n = 3", kNull, 0},
        {"SELECT COUNT(DISTINCT v) FROM rv", 3},
        {"SELECT COUNT(*) FROM rv r JOIN other o ON r.v > o.t", 3},
        {"SELECT COUNT(*) FROM rv WHERE v > @@DBTS", 0},
        {"SELECT DATALENGTH(v) FROM rv", 8},
        {"UPDATE rv SET n = 4 WHERE id = 99", kNull, 0},
        {"SELECT COUNT(*) FROM rv WHERE v = @@DBTS", 1},
    };
    runAnswers(cases);
}

// A table that gets a row version after UPDATEs found none there, made by this connection or another one.
TEST_F(GeneratedValues, ARowVersionMadeLaterIsRenewedToo)
{
    const GeneratedValues::ServerAnswer here[] = {
        {"CREATE TABLE late (id int NOT NULL, n int NULL)", kNull, 0},
        {"INSERT INTO late (id) VALUES (1)", kNull, 0},
        {"UPDATE late SET n = 1", kNull, 0},
        {"UPDATE late SET n = n + 1", kNull, 0},
        {"DROP TABLE late", kNull, 0},
        {"CREATE TABLE late (id int NOT NULL, n int NULL, v rowversion)", kNull, 0},
        {"INSERT INTO late (id) VALUES (1)", kNull, 0},
        {"INSERT INTO late (id) VALUES (2)", kNull, 0},
        {"UPDATE late SET n = n + 1 WHERE id = 1", kNull, 0},
        {"SELECT id FROM late WHERE v = @@DBTS", 1},
        {"CREATE TABLE far (id int NOT NULL, n int NULL)", kNull, 0},
        {"INSERT INTO far (id) VALUES (1)", kNull, 0},
        {"UPDATE far SET n = n + 1", kNull, 0},
    };
    runAnswers(here);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file(QStringLiteral("EMPRESA.sqlite")).toUtf8().constData(), &other),
              SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(
        sqlite3_exec(other,
                     "DROP TABLE far; CREATE TABLE far (id int NOT NULL, n int NULL, v rowversion NOT NULL "
                     "DEFAULT (tsql_rowversion(1))); INSERT INTO far (id, v) VALUES (1, x'00'), (2, x'00')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);

    const GeneratedValues::ServerAnswer there[] = {
        {"UPDATE far SET n = n + 1 WHERE id = 2", kNull, 0},
        {"SELECT id FROM far WHERE v = @@DBTS", 2},
    };
    runAnswers(there);
}

// A file an earlier build wrote keeps no identity's type: its identities count as int (bigint once their
// values are past int), with their seed and increment as that build kept them.
TEST_F(GeneratedValues, AnEarlierBuildsIdentitiesAreRangeChecked)
{
    const char* setup =
        "CREATE TABLE CPTES (ID INTEGER PRIMARY KEY AUTOINCREMENT /*tsql:rowid*/ NOT NULL, Nombre text);"
        "CREATE TABLE LOTES (ID INTEGER PRIMARY KEY AUTOINCREMENT /*tsql:rowid*/ NOT NULL, n int);"
        "CREATE TABLE PASOS (ID INTEGER PRIMARY KEY AUTOINCREMENT /*tsql:rowid*/ NOT NULL "
        "/*tsql:identity=100,10*/, n int);"
        "INSERT INTO CPTES (ID, Nombre) VALUES (2147483645, 'a');"
        "INSERT INTO LOTES (ID, n) VALUES (3000000000, 1);"
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('PASOS', 99);";
    openEarlierFile(QStringLiteral("VIEJA"), setup);
    const GeneratedValues::ServerAnswer cases[] = {
        {"SELECT IDENT_CURRENT('CPTES')", 2147483645},
        {"INSERT INTO CPTES (Nombre) VALUES ('b')", kNull, 0},
        {"INSERT INTO CPTES (Nombre) VALUES ('c')", kNull, 0},
        {"SELECT MAX(ID) FROM CPTES", 2147483647},
        {"INSERT INTO CPTES (Nombre) VALUES ('d')", kNull, 8115},
        {"SELECT COUNT(*) FROM CPTES", 3},
        {"INSERT INTO LOTES (n) VALUES (2)", kNull, 0},
        {"SELECT MAX(ID) FROM LOTES", 3000000001LL},
        {"INSERT INTO PASOS (n) VALUES (1)", kNull, 0},
        {"INSERT INTO PASOS (n) VALUES (2)", kNull, 0},
        {"SELECT MAX(ID) FROM PASOS", 110},
        {"SELECT IDENT_CURRENT('PASOS')", 110},
        {"SELECT IDENT_INCR('PASOS')", 10},
    };
    runAnswers(cases);
    close();
    open(QStringLiteral("EMPRESA"));
}
