// Names a script hands to the layer's own work (the binding and renaming procedures, sp_help*, DBCC, the name
// functions, the statements that name a table for the layer to edit) find none of the layer's, SQLite's or
// the server catalogue's tables, whatever the spelling: each answers as the server answers for a missing
// object, and the tables stay byte for byte as they were.

#include "dbaccess/dialect/Fixture.h"

namespace {

// The hidden tables, each with a column of its own.
struct Hidden {
    const char* table;
    const char* column;
};
const Hidden kHidden[] = {
    {"_tsql_modules", "definition"},
    {"sqlite_sequence", "seq"},
    {"sqlite_master", "sql"},
    {"_tsql_object_texts", "definition"},
};

// The spellings of a table's name a script may write; %1 the table.
const char* const kSpellings[] = {
    "%1", "[%1]", "dbo.%1", "[dbo].[%1]", "EMPRESA.dbo.%1", "EMPRESA..[%1]", "\"%1\"", "UPPER",
};

// Every call that hands a name to the layer's work; %T the table as spelt, %C the table and its column as
// spelt. The answer is the server's to a missing object: an error number, or a first value (NULL).
struct Call {
    const char* tsql;
    int native; // 0: the call runs and gives NULL
};
const Call kCalls[] = {
    {"EXEC sp_bindrule 'dbo.r_any', '%C'", 15148},
    {"EXEC sp_bindefault 'dbo.d_any', '%C'", 15148},
    {"exec sp_bindefault @defname='d_any', @objname='%C'", 15148},
    {"EXEC sp_unbindrule '%C'", 15148},
    {"EXEC sp_unbindefault '%C'", 15148},
    {"EXEC sp_bindrule 'r_any', '%T'", 15148},
    {"EXEC sp_rename '%T', 'renamed'", 15248},
    {"EXEC sp_rename '%C', 'renamed', 'COLUMN'", 15248},
    {"EXEC sp_helptext '%T'", 15009},
    {"EXEC sp_helpindex '%T'", 15009},
    {"DBCC CHECKIDENT('%T', RESEED, 100)", 2501},
    {"DECLARE @n nvarchar(300)=N'%T'\nDBCC CHECKIDENT(@n, RESEED, 100)", 2501},
    {"DECLARE @n nvarchar(300)=N'%C'; EXEC sp_bindefault 'd_any', @n", 15148},
    {"DECLARE @s nvarchar(400)=N'EXEC sp_bindrule ''r_any'', ''%C'''; EXEC sp_executesql @s", 15148},
    {"SELECT OBJECT_ID('%T')", 0},
    {"SELECT OBJECT_ID(N'%T', 'U')", 0},
    {"SELECT IDENT_CURRENT('%T')", 0},
    {"SELECT IDENT_SEED('%T')", 0},
    {"SELECT IDENT_INCR('%T')", 0},
    {"SELECT COL_LENGTH('%T', 'name')", 0},
    {"SELECT OBJECTPROPERTY(OBJECT_ID('%T'), 'IsUserTable')", 0},
    {"SELECT COLUMNPROPERTY(OBJECT_ID('%T'), 'name', 'AllowsNull')", 0},
    {"SELECT OBJECT_DEFINITION(OBJECT_ID('%T'))", 0},
};

// Statements that name the table for the layer to edit: refused, whatever number the name's place gives.
const char* const kStatements[] = {
    "ENABLE TRIGGER ALL ON %T",
    "disable trigger all on %T",
    "ALTER TABLE %T DISABLE TRIGGER ALL",
    "ALTER TABLE %T NOCHECK CONSTRAINT ALL",
    "ALTER TABLE %T ADD extra int NULL",
    "ALTER TABLE %T ADD CONSTRAINT df_x DEFAULT ('x') FOR name",
    "TRUNCATE TABLE %T",
    "UPDATE STATISTICS %T",
    "CREATE STATISTICS st_x ON %T (name)",
};

class HiddenNamesTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE dbo.T (id int IDENTITY(1,1) PRIMARY KEY, name varchar(20))"));
        ok(QStringLiteral("INSERT INTO T (name) VALUES ('a')"));
        ok(QStringLiteral("CREATE RULE dbo.r_any AS @v IS NULL"));
        ok(QStringLiteral("CREATE DEFAULT dbo.d_any AS 'QUOTED_IDENTIFIER OFF, ANSI_NULLS OFF'"));
        ok(QStringLiteral("CREATE VIEW dbo.v AS SELECT name FROM T"));
        ok(QStringLiteral("CREATE PROCEDURE dbo.p AS SELECT 1"));
    }

    // Every row and schema text of the layer's and SQLite's tables, read past the layer.
    std::string everything()
    {
        std::string all;
        const auto read = [&](const std::string& sql) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                all += "!" + sql + ": " + sqlite3_errmsg(handle_) + "\n";
                sqlite3_finalize(st);
                return;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const void* b = sqlite3_column_blob(st, i);
                    all.append(b ? static_cast<const char*>(b) : "<null>",
                               b ? sqlite3_column_bytes(st, i) : 6);
                    all += '|';
                }
                all += '\n';
            }
            sqlite3_finalize(st);
        };
        read("SELECT type, name, tbl_name, sql FROM main.sqlite_master ORDER BY type, name");
        std::vector<std::string> tables;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            handle_,
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND (name LIKE '\\_tsql\\_%' "
            "ESCAPE '\\' OR name LIKE 'sqlite\\_%' ESCAPE '\\') ORDER BY name",
            -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const std::string& t : tables)
            read("SELECT * FROM main.\"" + t + "\" ORDER BY 1");
        return all;
    }

    static QString spelt(const char* spelling, const QString& name)
    {
        const QString s = QString::fromUtf8(spelling);
        return s == QLatin1String("UPPER") ? name.toUpper() : QString(s).replace(QLatin1String("%1"), name);
    }
};

} // namespace

TEST_F(HiddenNamesTest, TheLayersWorkFindsNoHiddenTableUnderAnySpelling)
{
    const std::string before = everything();
    for (const Hidden& h : kHidden)
        for (const char* spelling : kSpellings) {
            const QString table = spelt(spelling, QString::fromUtf8(h.table));
            const QString column = table + QLatin1Char('.') + QString::fromUtf8(h.column);
            for (const Call& c : kCalls) {
                QString text = QString::fromUtf8(c.tsql);
                text.replace(QLatin1String("%T"),
                             QString(table).replace(QLatin1Char('\''), QLatin1String("''")))
                    .replace(QLatin1String("%C"),
                             QString(column).replace(QLatin1Char('\''), QLatin1String("''")));
                if (text.contains(QLatin1String("''''")))
                    text.replace(QLatin1String("''''"), QLatin1String("''''''''"));
                auto r = execute(text);
                if (c.native) {
                    EXPECT_FALSE(r.ok) << text.toStdString();
                    EXPECT_EQ(r.error.native, c.native)
                        << text.toStdString() << " -> " << r.error.description.toStdString();
                } else {
                    ASSERT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
                    ASSERT_TRUE(r.rows && r.rows->next()) << text.toStdString();
                    EXPECT_TRUE(r.rows->value(0).isNull())
                        << text.toStdString() << " gives " << r.rows->value(0).toString().toStdString();
                }
            }
            for (const char* s : kStatements) {
                const QString text = QString::fromUtf8(s).replace(QLatin1String("%T"), table);
                EXPECT_FALSE(execute(text).ok) << text.toStdString();
            }
        }
    EXPECT_EQ(everything(), before);
    // the rules and defaults still bind where they may, and every module is still made
    ok(QStringLiteral("EXEC sp_bindefault 'dbo.d_any', 'T.name'"));
    ok(QStringLiteral("CREATE PROCEDURE dbo.p2 AS SELECT 2"));
    EXPECT_EQ(column(QStringLiteral("EXEC dbo.p2")), QStringLiteral("2"));
}

TEST_F(HiddenNamesTest, TheServerCataloguesTablesAreNoObjectsOfTheLayersWork)
{
    ok(QStringLiteral("EXEC sp_addlogin 'someone', 'Secret#123'"));
    const std::string before = everything();
    for (const char* name :
         {"master..logins", "master.dbo.logins", "[master].[dbo].[db_users]", "MASTER..LOGINS"}) {
        const QString n = QString::fromUtf8(name);
        EXPECT_EQ(native(QStringLiteral("EXEC sp_bindrule 'r_any', '%1.name'").arg(n)), 15148) << name;
        EXPECT_EQ(native(QStringLiteral("EXEC sp_bindefault 'd_any', '%1.name'").arg(n)), 15148) << name;
        EXPECT_NE(native(QStringLiteral("EXEC sp_rename '%1', 'x'").arg(n)), 0) << name;
        EXPECT_NE(native(QStringLiteral("DBCC CHECKIDENT('%1')").arg(n)), 0) << name;
        EXPECT_TRUE(scalar(QStringLiteral("SELECT OBJECT_ID('%1')").arg(n)).isNull()) << name;
        EXPECT_TRUE(scalar(QStringLiteral("SELECT IDENT_CURRENT('%1')").arg(n)).isNull()) << name;
        // the statements that name a table for the layer to edit reach nothing there either
        for (const char* s : kStatements) {
            const QString text = QString::fromUtf8(s).replace(QLatin1String("%T"), n);
            EXPECT_NE(native(text), 0) << text.toStdString();
        }
        EXPECT_EQ(native(QStringLiteral("DISABLE TRIGGER ALL ON %1").arg(n)), 1088) << name;
        EXPECT_EQ(native(QStringLiteral("alter table %1 enable trigger all").arg(n)), 4902) << name;
        EXPECT_EQ(native(QStringLiteral("UPDATE STATISTICS %1").arg(n)), 208) << name;
    }
    EXPECT_EQ(everything(), before);
}
