// Tables another tool made in the embedded database file (the sqlite3 shell, a script): the layer's schema
// edits either leave them as SQL Server would, readable by any connection, or fail with nothing changed.
#include "Fixture.h"

#include <sqlite3.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs SQL on the database file through a connection of its own, as another tool would; the error text, empty
// when it ran.
QString fileExec(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    QString error;
    char* message = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return error;
}

// The rows of a query on the database file through a new connection: values joined by '|', NULL for a null;
// the error as the only row when it fails.
QStringList fileRows(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QStringList rows;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            values << (sqlite3_column_type(st, i) == SQLITE_NULL
                           ? QStringLiteral("NULL")
                           : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        rows << values.join(QLatin1Char('|'));
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE)
        rows = QStringList{QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

struct ForeignTable {
    const char* name;
    const char* create; // the table, as the other tool made it, and its one row
    const char* table;  // its name as stored
};

const ForeignTable kTables[] = {
    {"strict",
     "CREATE TABLE S (id INTEGER PRIMARY KEY, v TEXT NOT NULL) STRICT; INSERT INTO S VALUES (1, 'uno')", "S"},
    {"without_rowid",
     "CREATE TABLE W (k TEXT PRIMARY KEY, v int) WITHOUT ROWID; INSERT INTO W VALUES ('uno', 5)", "W"},
    {"generated_columns",
     "CREATE TABLE G (id int, a int, b int GENERATED ALWAYS AS (a * 2) VIRTUAL, c int AS (a + 1) STORED); "
     "INSERT INTO G (id, a) VALUES (1, 10)",
     "G"},
    {"backtick_names", "CREATE TABLE K (id int, `a``b` text, `x,y)` int); INSERT INTO K VALUES (1, 'uno', 1)",
     "K"},
    {"bracket_names", "CREATE TABLE B ([a,(b)] int, [c)] text, id int); INSERT INTO B VALUES (1, 'uno', 1)",
     "B"},
    {"double_quote_names",
     "CREATE TABLE D (\"a,(b\" int, \"c\"\"),\" text, id int); INSERT INTO D VALUES (1, 'uno', 1)", "D"},
    {"comments_and_odd_spacing",
     "CREATE TABLE C (\n\tid   int  -- the key, (1\n ,/* a ) , b */v\ttext /* last ( */\n\n)  ; "
     "INSERT INTO C VALUES (1, 'uno')",
     "C"},
    {"a_comment_that_opens_another",
     "CREATE TABLE N (id int /* /* */, v text); INSERT INTO N VALUES (1, 'uno')", "N"},
    {"trailing_table_constraints",
     "CREATE TABLE P (id int NOT NULL, v text, CONSTRAINT PK_P PRIMARY KEY (id), CONSTRAINT CK_P CHECK (id > "
     "0)); INSERT INTO P VALUES (1, 'uno')",
     "P"},
    {"quoted_table_name",
     "CREATE TABLE \"Q (1,2)\" (id int, v text); INSERT INTO \"Q (1,2)\" VALUES (1, 'uno')", "Q (1,2)"},
};

struct ForeignCase {
    ForeignTable table;
    bool batch; // the two columns as a batch of two ALTER TABLE statements, else as one
};

void PrintTo(const ForeignCase& c, std::ostream* os)
{
    *os << c.table.name << (c.batch ? " in a batch" : " in one ALTER");
}

std::vector<ForeignCase> foreignCases()
{
    std::vector<ForeignCase> cases;
    for (const ForeignTable& t : kTables)
        for (const bool batch : {false, true})
            cases.push_back({t, batch});
    return cases;
}

// The table made by another tool, then what a new connection reads of it.
class ForeignTableTest : public DialectTest, public ::testing::WithParamInterface<ForeignCase> {
protected:
    QString file() const { return dir_.file(QStringLiteral("EMPRESA.sqlite")); }
    QString stored() const { return QString::fromUtf8(GetParam().table.table); }

    void SetUp() override
    {
        DialectTest::SetUp();
        ASSERT_EQ(fileExec(file(), QString::fromUtf8(GetParam().table.create)), QString());
        columnsBefore_ = columns();
        rowBefore_ = rows();
        ASSERT_EQ(rowBefore_.size(), 1);
    }

    // The table's columns, hidden and generated ones included, once integrity_check is ok.
    QStringList columns()
    {
        EXPECT_EQ(fileRows(file(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        return fileRows(file(), QStringLiteral("SELECT name FROM pragma_table_xinfo('%1')").arg(stored()));
    }
    QStringList rows() { return fileRows(file(), QStringLiteral("SELECT * FROM \"%1\"").arg(stored())); }

    // Adds two columns through the layer; the error number, 0 when they went in.
    int addTwo(const QString& first, const QString& second)
    {
        const QString alter = QStringLiteral("ALTER TABLE dbo.[%1] ADD ").arg(stored());
        return native(GetParam().batch ? alter + first + QStringLiteral(";\n") + alter + second
                                       : alter + first + QStringLiteral(", ") + second);
    }

    QStringList columnsBefore_;
    QStringList rowBefore_;
};

std::string foreignCaseName(const ::testing::TestParamInfo<ForeignCase>& info)
{
    return std::string(info.param.table.name) + (info.param.batch ? "_in_a_batch" : "_in_one_alter");
}

} // namespace

// As on SQL Server, the rows already there read the default of a NOT NULL column.
TEST_P(ForeignTableTest, TwoAddedColumnsLeaveTheFileReadableWithTheRowsAsSqlServerGivesThem)
{
    EXPECT_EQ(
        addTwo(QStringLiteral("n1 int NULL"), QStringLiteral("n2 int NOT NULL CONSTRAINT DF_n2 DEFAULT (7)")),
        0);
    EXPECT_EQ(columns(), columnsBefore_ + QStringList({"n1", "n2"}));
    EXPECT_EQ(rows(), QStringList{rowBefore_.front() + QStringLiteral("|NULL|7")});
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM [%1] WHERE n1 IS NULL AND n2 = 7").arg(stored())).toInt(),
        1);
}

// The table's last column (generated in one of them) named again: a batch keeps the statement before, one
// ALTER TABLE changes nothing.
TEST_P(ForeignTableTest, AnAddedColumnThatIsThereIsRefused)
{
    EXPECT_EQ(
        addTwo(QStringLiteral("n1 int NULL"), QStringLiteral("[%1] int NULL").arg(columnsBefore_.last())),
        2705);
    EXPECT_EQ(columns(), GetParam().batch ? columnsBefore_ + QStringList{"n1"} : columnsBefore_);
    EXPECT_EQ(rows(),
              QStringList{rowBefore_.front() + (GetParam().batch ? QStringLiteral("|NULL") : QString())});
}

INSTANTIATE_TEST_SUITE_P(MadeByAnotherTool, ForeignTableTest, ::testing::ValuesIn(foreignCases()),
                         foreignCaseName);

// A STRICT table takes none of SQL Server's text types: a clear error, and nothing changes.
TEST_F(DialectTest, AddedColumnsOfATypeAStrictTableRefusesChangeNothing)
{
    const QString file = dir_.file(QStringLiteral("EMPRESA.sqlite"));
    ASSERT_EQ(fileExec(file, QStringLiteral(
                                 "CREATE TABLE S (id INT, v TEXT) STRICT; INSERT INTO S VALUES (1, 'a')")),
              QString());
    EXPECT_NE(native("ALTER TABLE S ADD x varchar(10) NULL, y int NULL"), 0);
    EXPECT_EQ(fileRows(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'S'")),
              QStringList{"CREATE TABLE S (id INT, v TEXT) STRICT"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM S").toInt(), 1);
    // inside an update step's transaction the statements after the failed one go on
    ok("BEGIN TRANSACTION");
    EXPECT_NE(native("ALTER TABLE S ADD x varchar(10) NULL, y int NULL"), 0);
    ok("INSERT INTO S (id, v) VALUES (2, 'b')");
    ok("COMMIT TRANSACTION");
    EXPECT_EQ(fileRows(file, QStringLiteral("SELECT COUNT(*) FROM S")), QStringList{"2"});
}

// The other edits of a stored table text: each leaves the file readable, and one that cannot be done on that
// table changes nothing.
TEST_F(DialectTest, OtherEditsOfATableAnotherToolMadeLeaveItReadable)
{
    struct Case {
        const char* name;
        const char* create; // the table T and its row with id 1
        const char* statement;
        const char* check; // a query on the file after a change, or nullptr when the statement must fail
        const char* expected;
    };
    const Case cases[] = {
        {"a type a STRICT table refuses",
         "CREATE TABLE T (id INT, v TEXT) STRICT; INSERT INTO T VALUES (1, 'a')",
         "ALTER TABLE T ALTER COLUMN v nvarchar(20) NULL", nullptr, nullptr},
        {"a type a STRICT table takes",
         "CREATE TABLE T (id INT, v TEXT NOT NULL) STRICT; INSERT INTO T VALUES (1, 'a')",
         "ALTER TABLE T ALTER COLUMN v text NULL",
         "SELECT \"notnull\" FROM pragma_table_info('T') WHERE name = 'v'", "0"},
        {"a generated column changed", "CREATE TABLE T (id int, b int AS (id * 2)); INSERT INTO T VALUES (1)",
         "ALTER TABLE T ALTER COLUMN b bigint NULL", nullptr, nullptr},
        {"a default beside backtick names",
         "CREATE TABLE T (`x,y)` int, id int); INSERT INTO T VALUES (2, 1)",
         "ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT (3) FOR id", nullptr, nullptr},
        {"a default beside comments",
         "CREATE TABLE T (id int, -- (\n v /* ) */ text); INSERT INTO T VALUES (1, 'a')",
         "ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT ('x') FOR v",
         "SELECT dflt_value FROM pragma_table_info('T') WHERE name = 'v'", "'x'"},
        {"a check on a column there is not", "CREATE TABLE T (id int, v text); INSERT INTO T VALUES (1, 'a')",
         "ALTER TABLE T WITH NOCHECK ADD CONSTRAINT CK_T CHECK (nada > 0)", nullptr, nullptr},
        {"a default beside a trigger that names a table gone since",
         "CREATE TABLE T (id int, v text); CREATE TABLE L (id int); CREATE TRIGGER TR_T AFTER INSERT ON T "
         "BEGIN "
         "INSERT INTO L VALUES (new.id); END; INSERT INTO T VALUES (1, 'a'); DROP TABLE L",
         "ALTER TABLE T ADD CONSTRAINT DF_T DEFAULT ('x') FOR v",
         "SELECT dflt_value FROM pragma_table_info('T') WHERE name = 'v'", "'x'"},
        {"a trailing check dropped",
         "CREATE TABLE T (id int, v text, CONSTRAINT CK_T CHECK (id > 0)); INSERT INTO T VALUES (1, 'a')",
         "ALTER TABLE T DROP CONSTRAINT CK_T",
         "SELECT instr(sql, 'CK_T') FROM sqlite_master WHERE name = 'T'", "0"},
        {"a key beside backtick names",
         "CREATE TABLE T (`a,b` int, id int CONSTRAINT PK_T PRIMARY KEY); INSERT INTO T VALUES (2, 1)",
         "ALTER TABLE T DROP CONSTRAINT PK_T", nullptr, nullptr},
    };
    const QString file = dir_.file(QStringLiteral("EMPRESA.sqlite"));
    for (const Case& c : cases) {
        ASSERT_EQ(fileExec(file, QString::fromUtf8(c.create)), QString()) << c.name;
        const QStringList before = fileRows(file, QStringLiteral("SELECT sql FROM sqlite_master"));
        const int result = native(QString::fromUtf8(c.statement));
        EXPECT_EQ(fileRows(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"}) << c.name;
        EXPECT_EQ(fileRows(file, QStringLiteral("SELECT id FROM T")), QStringList{"1"}) << c.name;
        if (c.check) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(fileRows(file, QString::fromUtf8(c.check)), QStringList{c.expected}) << c.name;
        } else {
            EXPECT_NE(result, 0) << c.name;
            EXPECT_EQ(fileRows(file, QStringLiteral("SELECT sql FROM sqlite_master")), before) << c.name;
        }
        ok("DROP TABLE T");
    }
}
