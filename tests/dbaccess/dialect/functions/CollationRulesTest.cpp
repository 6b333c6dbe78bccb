// Where a text's collation comes from and what every collation shares, as SQL Server answers: trailing blanks
// never tell texts apart in a comparison, whatever the collation (LIKE's pattern still counts its own), and a
// #table's columns take tempdb's collation (the server's) whether made with the table or added after.
#include "AnswerTables.h"

class CollationRules : public DialectTest {};

namespace {

using Answer = DialectTest::ServerAnswer;

const char* const kKeysSetUp[] = {
    "CREATE TABLE [dbo].[Claves] ([Id] int NOT NULL, [Codigo] varchar(10) COLLATE Latin1_General_CS_AS NULL, "
    "[Bin] nvarchar(10) COLLATE Latin1_General_BIN NULL)",
    "INSERT INTO dbo.Claves VALUES (1, 'abc  ', N'abc '), (2, 'ABC', N'ABC'), (3, 'abc', N'x')",
};

const Answer kCollatedTrailingBlanks[] = {
    {"SELECT CASE WHEN 'a' = 'a  ' COLLATE Latin1_General_CS_AS THEN 1 ELSE 0 END", 1},
    {"select case when 'a'='A' collate Latin1_General_CS_AS then 1 else 0 end", 0},
    {"SELECT CASE WHEN N'a ' <> N'a' COLLATE Latin1_General_BIN2 THEN 1 ELSE 0 END", 0},
    {"SELECT CASE WHEN 'b' > 'a   ' COLLATE SQL_Latin1_General_CP1_CS_AS THEN 1 ELSE 0 END", 1},
    {"SELECT COUNT(*) FROM Claves WHERE Codigo = 'abc'", 2},
    {"SELECT COUNT(*) FROM Claves WHERE Codigo='ABC  '", 1},
    {"DECLARE @c varchar(10) = 'abc '\nSELECT COUNT(*) FROM Claves WHERE Codigo = @c", 2},
    {"SELECT COUNT(*) FROM [dbo].[Claves] WHERE [Bin] = N'abc'", 1},
    {"SELECT COUNT(DISTINCT Codigo) FROM Claves", 2},
    {"SELECT COUNT(*) FROM (SELECT Codigo FROM Claves GROUP BY Codigo) AS g", 2},
    {"SELECT COUNT(*) FROM Claves a JOIN Claves b ON a.Codigo = b.Codigo", 5},
    // LIKE: the pattern's blanks count
    {"SELECT COUNT(*) FROM Claves WHERE Codigo LIKE 'abc '", 1},
    {"CREATE UNIQUE INDEX UX_Claves_Codigo ON Claves (Codigo)", QVariant(), 1505},
};

const bool kCollatedTrailingBlanksRespelled = answertables::spellingsHold(
    {"CollationRulesTest.kCollatedTrailingBlanks", kCollatedTrailingBlanks, kKeysSetUp});

} // namespace

TEST_F(CollationRules, TrailingBlanksNeverTellTextsApart)
{
    for (const char* s : kKeysSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kCollatedTrailingBlanks);
}

// A #table's columns, made with it or added after, compare in the server's collation in a database of
// an accent-insensitive one; a table of the database takes the database's.
TEST_F(CollationRules, ATempTablesColumnsTakeTheServersCollation)
{
    ok(QStringLiteral("CREATE DATABASE Estadisticas COLLATE Latin1_General_CI_AI"));
    open(QStringLiteral("Estadisticas"));
    ok(QStringLiteral("CREATE TABLE #v (a varchar(30) NULL)"));
    ok(QStringLiteral("CREATE TABLE Visitas (a varchar(30) NULL)"));
    const struct {
        const char* alter;
        const char* column;
        int found; // rows of 'Córdoba', 'CORDOBA' equal to 'cordoba'
    } cases[] = {
        {"ALTER TABLE #v ADD b varchar(30) NULL", "b", 1},
        {"alter table #v add [c] nvarchar(30), d varchar(10)", "c", 1},
        {"ALTER TABLE #v ADD e AS UPPER(a), f char(10) NULL", "f", 1},
        {"ALTER TABLE #v ADD g varchar(30) COLLATE Latin1_General_CI_AI NULL", "g", 2},
        {"ALTER TABLE Visitas ADD b varchar(30) NULL", "b", 2},
        {"ALTER TABLE Visitas ALTER COLUMN a varchar(40) NULL", "a", 2},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromUtf8(c.alter).contains(QLatin1String("#v"))
                                  ? QStringLiteral("#v")
                                  : QStringLiteral("Visitas");
        ok(QString::fromUtf8(c.alter));
        ok(QStringLiteral("DELETE FROM %1; INSERT INTO %1 (%2) VALUES ('Córdoba'), ('CORDOBA')")
               .arg(table, QLatin1String(c.column)));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'cordoba'")
                             .arg(table, QLatin1String(c.column)))
                      .toInt(),
                  c.found)
            << c.alter;
    }
}

// A procedure, a function, a view, a trigger and a text run by sp_executesql read before their table's column
// took another collation compare in the one it has now, as SQL Server compiles them again.
TEST_F(CollationRules, ModulesFollowTheirColumnsCollation)
{
    const char* const made[] = {
        "CREATE TABLE dbo.Marcas (Id int IDENTITY(1,1) NOT NULL, m varchar(20) NULL)",
        "CREATE TABLE Avisos (Id int NULL)",
        "INSERT INTO Marcas (m) VALUES ('Café'), ('CAFE')",
        "CREATE PROCEDURE dbo.CuentaMarcas @b varchar(20) AS\nSELECT COUNT(*) FROM Marcas WHERE LTRIM(m) = "
        "@b",
        "create function [dbo].[fnCuentaMarcas] (@b varchar(20)) returns int as begin return (select "
        "count(*) "
        "from dbo.Marcas where rtrim([m])=@b) end",
        "CREATE VIEW dbo.vCafes AS SELECT COUNT(*) AS n FROM dbo.Marcas WHERE UPPER(m) = 'CAFE'",
        "CREATE TRIGGER trMarcas ON Marcas AFTER INSERT AS\nINSERT INTO Avisos (Id) SELECT i.Id FROM "
        "inserted i "
        "JOIN Marcas x ON x.Id = i.Id WHERE RTRIM(x.m) = 'cafe'",
    };
    for (const char* s : made)
        ok(QString::fromUtf8(s));
    const char* const asked[] = {
        "EXEC CuentaMarcas 'cafe'",
        "SELECT dbo.fnCuentaMarcas('cafe')",
        "SELECT n FROM vCafes",
        "EXEC sp_executesql N'SELECT COUNT(*) FROM Marcas WHERE LTRIM(m) = @b', N'@b varchar(20)', @b = "
        "'cafe'",
        "DELETE FROM Avisos; INSERT INTO Marcas (m) SELECT m FROM Marcas WHERE Id <= 2; SELECT COUNT(*) FROM "
        "Avisos",
    };
    const struct {
        const char* alter; // the column's collation changed, then each of `asked` answers
        int found[5];
    } cases[] = {
        {"ALTER TABLE Marcas ALTER COLUMN m varchar(20) NULL", {1, 1, 1, 1, 1}},
        {"ALTER TABLE dbo.Marcas ALTER COLUMN m varchar(20) COLLATE Latin1_General_CI_AI NULL",
         {2, 2, 2, 2, 2}},
        {"alter table [Marcas] alter column [m] varchar(30) collate Latin1_General_CS_AS", {0, 0, 1, 0, 0}},
        {"ALTER TABLE Marcas ALTER COLUMN m varchar(30) COLLATE SQL_Latin1_General_CP1_CI_AS NULL",
         {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        ok(QString::fromUtf8(c.alter));
        ok(QStringLiteral("DELETE FROM Marcas WHERE Id > 2"));
        for (size_t i = 0; i < std::size(asked); ++i)
            EXPECT_EQ(scalar(QString::fromUtf8(asked[i])).toInt(), c.found[i]) << c.alter << "\n" << asked[i];
    }
}

namespace {

// The order an earlier build registered its own collations' names in, as far as these rows tell: case and
// accents ignored.
int earlierOrder(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto fold = [](const void* p, int n) {
        QString s =
            QString::fromUtf8(static_cast<const char*>(p), n).normalized(QString::NormalizationForm_D);
        s.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        return s.trimmed();
    };
    return fold(p1, n1).compare(fold(p2, n2), Qt::CaseInsensitive);
}

const Answer kCollationProperties[] = {
    {"SELECT COLLATIONPROPERTY('SQL_Latin1_General_CP1_CI_AS', 'CodePage')", 1252},
    {"select collationproperty(N'Modern_Spanish_CI_AS', N'LCID')", 3082},
    {"SELECT COLLATIONPROPERTY('Latin1_General_CI_AI', 'ComparisonStyle')", 196611},
    {"SELECT COLLATIONPROPERTY('Latin1_General_CS_AS', 'ComparisonStyle')", 196608},
    {"SELECT COLLATIONPROPERTY('Latin1_General_BIN2', 'ComparisonStyle')", 0},
    {"SELECT COLLATIONPROPERTY('Modern_Spanish_100_CI_AS', 'Version')", 2},
    {"SELECT COLLATIONPROPERTY('SQL_Latin1_General_CP1_CI_AS', 'Nada')", QVariant()},
    {"SELECT COLLATIONPROPERTY('Ninguna', 'CodePage')", QVariant()},
};

const bool kCollationPropertiesRespelled =
    answertables::spellingsHold({"CollationRulesTest.kCollationProperties", kCollationProperties, {}});

} // namespace

// A file an earlier build wrote with its own names of the server's collations: the catalogue names the
// collation each column compares in, columns of one collation meet without 468, and the rows answer as
// before.
TEST_F(CollationRules, AnEarlierFilesColumnsAreNamedByTheCollationTheyCompareIn)
{
    const QString file = dir_.file(QStringLiteral("VIEJA.sqlite"));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    for (const char* name : {"TSQLCI", "TSQLAI", "TSQLES", "TSQLESAI"})
        sqlite3_create_collation(h, name, SQLITE_UTF8, nullptr, earlierOrder);
    const char* written =
        "CREATE TABLE Clientes (Id int NOT NULL, Nombre varchar(40) COLLATE TSQLAI NULL, Alias nvarchar(20) "
        "COLLATE TSQLESAI NULL, Ciudad varchar(30) COLLATE TSQLES NULL, Pais varchar(30) COLLATE TSQLCI "
        "NULL);"
        "CREATE INDEX IX_Clientes_Nombre ON Clientes (Nombre);"
        "INSERT INTO Clientes VALUES (1, 'Núñez', 'Peña', 'Córdoba', 'España'), (2, 'NUNEZ', 'PENA', "
        "'CORDOBA', "
        "'ESPANA');"
        "PRAGMA user_version = 13;";
    ASSERT_EQ(sqlite3_exec(h, written, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    close();
    open(QStringLiteral("VIEJA"));
    // the operator reads which columns took another name, and which (the run log and BQERR.LOG show them)
    EXPECT_EQ(tsql_->upgradeChanges(),
              (QStringList{"VIEJA: columna Clientes.Nombre: intercalación TSQLAI de una versión anterior "
                           "renombrada a SQL_Latin1_General_CP1_CI_AI",
                           "VIEJA: columna Clientes.Alias: intercalación TSQLESAI de una versión anterior "
                           "renombrada a Modern_Spanish_CI_AI",
                           "VIEJA: columna Clientes.Ciudad: intercalación TSQLES de una versión anterior "
                           "renombrada a Modern_Spanish_CI_AS"}));
    ok(QStringLiteral("CREATE TABLE Ciudades (Nombre varchar(30) COLLATE Modern_Spanish_CI_AS NULL)"));
    ok(QStringLiteral("INSERT INTO Ciudades VALUES ('Córdoba')"));
    const Answer answers[] = {
        {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Clientes') AND name = 'Nombre'",
         "SQL_Latin1_General_CP1_CI_AI"},
        {"SELECT COLLATION_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Clientes' AND "
         "COLUMN_NAME = "
         "'Alias'",
         "Modern_Spanish_CI_AI"},
        {"SELECT [collation] FROM syscolumns WHERE id = OBJECT_ID('Clientes') AND name = 'Ciudad'",
         "Modern_Spanish_CI_AS"},
        {"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Clientes') AND name = 'Pais'",
         "SQL_Latin1_General_CP1_CI_AS"},
        {"SELECT COLLATIONPROPERTY(collation_name, 'ComparisonStyle') FROM sys.columns WHERE name = 'Nombre' "
         "AND "
         "object_id = OBJECT_ID('Clientes')",
         196611},
        {"SELECT COUNT(*) FROM Clientes WHERE Nombre = 'nunez'", 2},
        {"SELECT COUNT(*) FROM Clientes WHERE Alias = N'pena'", 1},
        {"SELECT COUNT(*) FROM Clientes WHERE LTRIM(Nombre) = 'nunez'", 2},
        {"SELECT COUNT(*) FROM Clientes WHERE Ciudad = 'cordoba'", 1},
        {"SELECT COUNT(*) FROM Clientes c JOIN Ciudades x ON x.Nombre = c.Ciudad", 1},
        {"SELECT COUNT(*) FROM Clientes WHERE Nombre = Ciudad", QVariant(), 468},
    };
    expectAnswers(answers);
    EXPECT_EQ(integrityCheck(), "ok");
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
}

TEST_F(CollationRules, CollationPropertyTellsACollationsFacts)
{
    expectAnswers(kCollationProperties);
}

namespace {

const char* const kViewsSetUp[] = {
    "CREATE TABLE dbo.Marcas (Id int NOT NULL, m varchar(20) NULL, c varchar(20) COLLATE Latin1_General_CS_AS "
    "NULL)",
    "INSERT INTO dbo.Marcas VALUES (1, 'abc', 'abc'), (2, ' ABC', 'ABC')",
    "CREATE VIEW dbo.vMarcas AS SELECT LTRIM(m) AS m, UPPER(c) AS c, [m] + 'x' AS mx FROM dbo.Marcas",
    "create view [dbo].[vMarcas2]\nas\nselect ltrim(rtrim(m)) m,isnull(c,'') as c from [dbo].[Marcas]",
    "CREATE VIEW vMarcas3 (n) AS\nWITH x AS (SELECT m FROM dbo.Marcas)\nSELECT LTRIM(m) FROM x",
    "CREATE VIEW dbo.vMarcas4 AS SELECT LTRIM(m) AS m FROM dbo.Marcas UNION ALL SELECT 'x' -- otra\n",
};

const Answer kViewExpressionCollations[] = {
    {"SELECT COUNT(*) FROM dbo.vMarcas WHERE m='ABC'", 2},
    {"SELECT COUNT(*) FROM vMarcas WHERE mx = 'ABCX'", 1},
    {"SELECT COUNT(*) FROM vMarcas WHERE c='ABC '", 2},
    {"select count(*) from [dbo].[vMarcas2] where [m]='Abc'", 2},
    {"SELECT COUNT(*) FROM vMarcas2 WHERE c = 'ABC  '", 1},
    {"SELECT COUNT(*) FROM vMarcas3 WHERE n = 'Abc'", 2},
    {"SELECT COUNT(*) FROM dbo.vMarcas4 WHERE m = 'ABC'", 2},
    {"SELECT COUNT(DISTINCT m) FROM vMarcas", 1},
    {"SELECT COUNT(*) FROM vMarcas a JOIN vMarcas2 b ON a.m=b.m", 4},
};

const bool kViewExpressionCollationsRespelled = answertables::spellingsHold(
    {"CollationRulesTest.kViewExpressionCollations", kViewExpressionCollations, kViewsSetUp});

} // namespace

// A view's column computed from a text column compares in that column's collation, as a plain column does.
TEST_F(CollationRules, AViewsComputedColumnKeepsItsColumnsCollation)
{
    for (const char* s : kViewsSetUp)
        ok(QString::fromUtf8(s));
    expectAnswers(kViewExpressionCollations);
}

// A case-sensitive collation orders as the server's: by letter first, then by accent, a small letter before
// its capital only between texts otherwise equal; an accent-insensitive one of them holds á and a equal.
TEST_F(CollationRules, CaseSensitiveTextsOrderByLetterBeforeCase)
{
    ok(QStringLiteral("CREATE TABLE dbo.Codigos (k varchar(10) COLLATE Latin1_General_CS_AS NOT NULL, "
                      "s varchar(10) COLLATE Latin1_General_CS_AI NULL, n nvarchar(10) NULL)"));
    ok(QStringLiteral("CREATE INDEX IX_Codigos_k ON dbo.Codigos (k)"));
    ok(QString::fromUtf8("INSERT dbo.Codigos VALUES ('b','b',N'b'),('A','A',N'A'),('ab','ab',N'ab'),"
                         "('B','B',N'B'),('á','á',N'á'),('Ab','Ab',N'Ab'),('a','a',N'a')"));
    const struct {
        const char* tsql;
        const char* rows; // the first column's values in order, joined by commas
    } answers[] = {
        {"SELECT k FROM dbo.Codigos ORDER BY k", "a,A,á,ab,Ab,b,B"},
        {"select [k] from [dbo].[Codigos] where k>'a' and k<'b' order by 1 desc", "Ab,ab,á,A"},
        {"SELECT n FROM Codigos ORDER BY n COLLATE SQL_Latin1_General_CP1_CS_AS", "a,A,á,ab,Ab,b,B"},
        {"SELECT MIN(k)+MAX(k) FROM Codigos WHERE k LIKE '_b'", "abAb"},
        {"SELECT COUNT(*) FROM Codigos WHERE s='a'", "2"},
        {"SELECT COUNT(DISTINCT s) FROM Codigos", "6"},
        {"SELECT s FROM Codigos WHERE s<'b' /* a, á, A */ ORDER BY s, k", "a,á,A,ab,Ab"},
    };
    for (const auto& a : answers)
        EXPECT_EQ(column(QString::fromUtf8(a.tsql)).toStdString(), a.rows) << a.tsql;
}

// A file an earlier build wrote, whose case-sensitive column's index ordered by bytes (every capital before
// every small letter): at its first open the index is made again in the server's order, and finds its rows.
TEST_F(CollationRules, AnEarlierFilesCaseSensitiveIndexTakesTheServersOrder)
{
    const QString file = dir_.file(QStringLiteral("VIEJA.sqlite"));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    dialecttest::registerByteOrder(h, "Latin1_General_CS_AS");
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE Claves (Id int NOT NULL, k varchar(10) COLLATE Latin1_General_CS_AS "
                           "NOT NULL);"
                           "CREATE UNIQUE INDEX UX_Claves_k ON Claves (k);"
                           "INSERT INTO Claves VALUES (1, 'b'), (2, 'B'), (3, 'a'), (4, 'A'), (5, 'Ab');"
                           "PRAGMA user_version = 14;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    EXPECT_EQ(integrityCheck(), "ok");
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Claves ORDER BY k")), "3,4,5,1,2");
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Claves WHERE k>='A' AND k<'b' ORDER BY k")), "4,5");
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Claves WHERE k IN ('a','B','ab')")), "2");
    EXPECT_EQ(native(QStringLiteral("INSERT Claves VALUES (6, 'Ab')")), 2601);
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
}

// An earlier file's unique index on a case-sensitive, accent-insensitive column holding both 'a' and 'á'
// (two keys in its byte order, one in the server's): the file opens with every row, that index keeps the
// order it was built in and says so, and the table's other indexes take the server's order.
TEST_F(CollationRules, AnEarlierFilesKeysTheServersOrderHoldsEqualKeepTheirIndexsOrder)
{
    close();
    open(QStringLiteral("VIEJA"));
    ok(QStringLiteral("CREATE TABLE dbo.Claves (Id int NOT NULL, k varchar(10) COLLATE Latin1_General_CS_AI "
                      "NULL, j varchar(10) COLLATE Latin1_General_CS_AS NOT NULL)"));
    ok(QStringLiteral("CREATE UNIQUE INDEX UX_Claves_k ON dbo.Claves (k); "
                      "CREATE UNIQUE INDEX UX_Claves_j ON dbo.Claves (j, Id)"));
    // keys of the table's own text: a column's and the table's
    ok(QStringLiteral("CREATE TABLE dbo.Codigos (c varchar(10) COLLATE Latin1_General_CS_AI NOT NULL CONSTRAINT "
                      "PK_Codigos PRIMARY KEY, u varchar(10) COLLATE Latin1_General_CS_AI NULL, n int NULL, "
                      "CONSTRAINT UQ_Codigos UNIQUE (u, n))"));
    close();
    // written by bytes, as the earlier build ordered and told these texts apart
    const QString file = dir_.file(QStringLiteral("VIEJA.sqlite"));
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
    dialecttest::registerByteOrder(h, "Latin1_General_CS_AI");
    dialecttest::registerByteOrder(h, "Latin1_General_CS_AS");
    ASSERT_EQ(sqlite3_exec(h,
                           "INSERT INTO Claves VALUES (1, 'a', 'b'), (2, 'á', 'B'), (3, 'A', 'a'), "
                           "(4, NULL, 'A'), (5, 'b', 'Ab');"
                           "INSERT INTO Codigos VALUES ('a', 'e', 1), ('á', 'é', 1), ('b', 'e', 2);"
                           "REINDEX Latin1_General_CS_AI; REINDEX Latin1_General_CS_AS;"
                           "PRAGMA user_version = 14;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    sqlite3_close(h);
    open(QStringLiteral("VIEJA"));
    const QString kept = QString::fromUtf8(": hay claves que la intercalación de sus columnas tiene por iguales; "
                                           "el índice las distingue por sus bytes, como una versión anterior");
    ASSERT_EQ(tsql_->upgradeLeftovers().filter(kept),
              (QStringList{QString::fromUtf8("VIEJA: Claves (índice único UX_Claves_k)") + kept,
                           QString::fromUtf8("VIEJA: Codigos (índice único c)") + kept,
                           QString::fromUtf8("VIEJA: Codigos (índice único u, n)") + kept}));
    EXPECT_EQ(integrityCheck(), "ok");
    EXPECT_EQ(sqliteScalar("PRAGMA user_version").toInt(), 15);
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Claves ORDER BY Id")), "1,2,3,4,5");
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Claves WHERE j>='a' ORDER BY j")), "3,4,5,1,2");
    EXPECT_EQ(column(QStringLiteral("select [Id] from [dbo].[Claves] where k='a' /* a, á */ order by Id")),
              "1,2");
    const struct {
        const char* tsql;
        int native; // 0: it succeeds
    } writes[] = {
        {"INSERT Claves VALUES (6, 'a', 'c')", 2601},  // the same bytes
        {"INSERT Claves VALUES (6, 'Á', 'c')", 0},     // told apart by its bytes, as before
        {"INSERT Claves VALUES (7, NULL, 'd')", 2601}, // NULL once
        {"INSERT Claves VALUES (7, 'e', 'b')", 0},     // (j, Id) unique
        {"UPDATE Claves SET j='b' WHERE Id=1", 0},
        {"update Claves set Id=7 where Id=1", 2601}, // (j, Id) again
        {"INSERT Codigos VALUES ('a', 'x', 3)", 2627},
        {"INSERT Codigos VALUES ('A', 'x', 3)", 0},
        {"INSERT Codigos (c, u, n) VALUES ('c', 'e', 1)", 2627},
        {"INSERT Codigos (c, u, n) VALUES ('d', 'é', 2)", 0},
    };
    for (const auto& w : writes)
        EXPECT_EQ(native(QString::fromUtf8(w.tsql)), w.native) << w.tsql;
    EXPECT_EQ(integrityCheck(), "ok");
    EXPECT_EQ(column(QStringLiteral("SELECT c FROM Codigos WHERE u='E' OR n=1 ORDER BY c")), "a,á");
    EXPECT_EQ(column(QStringLiteral("SELECT name+':'+type FROM sys.key_constraints ORDER BY name")),
              "PK_Codigos:PK,UQ_Codigos:UQ");
}
