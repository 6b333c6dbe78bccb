// The embedded engine's answers to adSchemaTables and adSchemaColumns for one named table, against the
// rows a read of the whole catalogue gives (sqlite_master and pragma_table_info, as the engine first read
// them), over a schema with the cases where the two could part.

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Engine.h"
#include "dbaccess/ado/Recordset.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include "support/TempDir.h"

#include <QSqlQuery>

#include <optional>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using Rows = std::vector<QVariantList>;

// Writes one line per row, with cells joined by | and each shown as type:value or NULL. An int 5
// shows as int:5, so a mismatch of type alone is visible in the failure message.
QString show(const Rows& rows)
{
    QString text;
    for (const QVariantList& row : rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? QStringLiteral("NULL")
                                 : QStringLiteral("%1:%2").arg(v.typeName(), v.toString()));
        text += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return text;
}

// Values and their types, row by row.
bool sameRows(const Rows& a, const Rows& b)
{
    // Rows must match in count, length, nullness, type id and value. An int 1 against a qlonglong
    // 1 counts as different here, even though the two QVariants compare equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (qsizetype j = 0; j < a[i].size(); ++j)
            if (a[i][j].isNull() != b[i][j].isNull() ||
                (!a[i][j].isNull() && (a[i][j].typeId() != b[i][j].typeId() || a[i][j] != b[i][j])))
                return false;
    }
    return true;
}

// Each test gets a fresh database in a temporary folder, opened through the connection. It also
// gets the raw SQLite handle behind that same connection, for writes the T-SQL layer would not
// make.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.dataFolder = dir_.path();
        cnn_.setEnvironment(env_);
        ASSERT_TRUE(cnn_.Open("PROVIDER=SQLOLEDB;Server=sqlite;Database=testdb;UId=a;Pwd=b;").ok());
        // The handle belongs to the connection's own database, so tables made through raw are seen
        // by the connection that answers OpenSchema.
        handle_ = dialect::sqliteHandle(cnn_.database());
        ASSERT_NE(handle_, nullptr);
        // Written past the T-SQL layer: objects it would not make (names equal but for an accent's case,
        // SQLite's own kinds of table) are the ones where a lookup by name could part from the catalogue.
        raw("CREATE TABLE Clientes (id int PRIMARY KEY, Nombre nvarchar(40) NOT NULL, saldo money DEFAULT 0, "
            "alta datetime, nota ntext, precio decimal(12,4))");
        // SQLite folds case only for ASCII letters, so Ñandú and ñandú are two tables. ñANDú
        // differs from ñandú only in ASCII letters and matches it under NOCASE; ÑANDÚ matches
        // neither.
        raw("CREATE TABLE \"Ñandú\" (a int)");
        raw("CREATE TABLE \"ñandú\" (b nvarchar(5), c int)");
        // The leading and trailing blanks are part of this name.
        raw("CREATE TABLE \" espacio \" (x int)");
        raw("CREATE VIEW VistaClientes AS SELECT id, Nombre FROM Clientes");
        // AUTOINCREMENT makes SQLite keep sqlite_sequence, which the insert below fills, so a
        // table named sqlite_ something is listed in sqlite_master.
        raw("CREATE TABLE Serie (id INTEGER PRIMARY KEY AUTOINCREMENT, v)");
        raw("INSERT INTO Serie (v) VALUES (1)");
        raw("CREATE TABLE Calculada (a int, b int GENERATED ALWAYS AS (a + 1), c varchar(3))");
        // The rtree module adds its own shadow tables, such as zonas_node, to the catalogue.
        raw("CREATE VIRTUAL TABLE Zonas USING rtree(id, x0, x1)");
        raw("CREATE TABLE SinRowid (k varchar(10) PRIMARY KEY, v int) WITHOUT ROWID");
        // Inside the SQL quotes a doubled quote stands for one, so the table is named it's "q".
        raw("CREATE TABLE \"it's \"\"q\"\"\" (a int)");
        raw("CREATE TABLE \"select\" (a int)");
        // Temp tables live in the temp schema, which neither expected reader queries, so the
        // answers for Temporal and ñandú must not include these.
        raw("CREATE TEMP TABLE Temporal (a int)");
        raw("CREATE TEMP TABLE \"ñandú\" (otra int)");
        // The attached file is a second catalogue, otherdb. Its Clientes shares a name with
        // main's, so only the catalog restriction tells which one is meant.
        raw(QStringLiteral("ATTACH '%1' AS otherdb").arg(dir_.path() + QStringLiteral("/other.sqlite")));
        raw("CREATE TABLE otherdb.Ajena (a int, b text)");
        raw("CREATE TABLE otherdb.Clientes (z int)");
    }

    void raw(const QString& sql)
    {
        char* error = nullptr;
        // sqlite3_exec runs every statement in the text and on failure leaves SQLite's message in
        // error. sqlite3_free also takes the null left on success.
        ASSERT_EQ(sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << sql.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }

    // Reads from the current row to the end, every field of each row, and leaves the recordset at
    // Eof.
    static Rows rowsOf(ado::Recordset& rs)
    {
        Rows rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            QVariantList row;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                row << rs.value(i);
            rows.push_back(row);
        }
        return rows;
    }

    Rows schema(int kind, const QVariant& catalog, const QVariant& name)
    {
        ado::Recordset rs;
        // The restrictions go in OLE DB order: catalog, schema, table name and a fourth left
        // empty. The schema is never restricted. A failed call records the failure and gives no
        // rows.
        const ado::Status s = cnn_.OpenSchema(kind, {catalog, QVariant(), name, QVariant()}, &rs);
        EXPECT_TRUE(s.ok()) << s.description().toStdString();
        return s.ok() ? rowsOf(rs) : Rows();
    }

    // The catalogue read whole, for this database or an attached one, then restricted by name as
    // OpenSchema restricts what the engine gives.
    Rows expectedTables(const QString& catalog, const QString& schema, const QString& name)
    {
        QSqlQuery q(cnn_.database());
        // The schema goes inside the double quotes of the FROM. The name filter and its bound
        // value are added only for a non-empty name, so an empty name lists every table and view.
        q.prepare(
            QStringLiteral("SELECT name, type FROM \"%1\".sqlite_master WHERE type IN ('table','view')%2 "
                           "ORDER BY name")
                .arg(schema, name.isEmpty() ? QString() : QStringLiteral(" AND name = ? COLLATE NOCASE")));
        if (!name.isEmpty())
            q.addBindValue(name);
        EXPECT_TRUE(q.exec());
        Rows rows;
        while (q.next()) {
            const QString table = q.value(0).toString();
            if (!name.isEmpty() && table.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Each row is catalog, dbo, name and kind, and any name starting sqlite_, in any case,
            // is a SYSTEM TABLE. sqlite_master has no row for itself, so asking for it expects
            // nothing.
            rows.push_back(
                {catalog, QStringLiteral("dbo"), table,
                 table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                     ? QStringLiteral("SYSTEM TABLE")
                     : (q.value(1).toString() == QLatin1String("view") ? QStringLiteral("VIEW")
                                                                       : QStringLiteral("TABLE"))});
        }
        return rows;
    }

    Rows expectedColumns(const QString& catalog, const QString& schema, const QString& table)
    {
        QSqlQuery q(cnn_.database());
        QString sql = QStringLiteral("SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value "
                                     "FROM \"%1\".sqlite_master m JOIN pragma_table_info(m.name, '%1') p "
                                     "WHERE m.type IN ('table','view')")
                          .arg(schema);
        if (!table.isEmpty())
            sql += QStringLiteral(" AND m.name = ? COLLATE NOCASE");
        q.prepare(sql + QStringLiteral(" ORDER BY m.name, p.cid"));
        // Only columns trim the name. "clientes " still finds the six columns of Clientes. "
        // espacio " becomes espacio, which names no table, so it expects no columns even though
        // the table " espacio " exists.
        if (!table.isEmpty())
            q.addBindValue(table.trimmed());
        EXPECT_TRUE(q.exec());
        Rows rows;
        while (q.next()) {
            const ado::detail::FieldInfo f =
                ado::detail::fieldFromDeclaration(q.value(2).toString(), q.value(3).toString());
            const bool text = f.type == ado::adChar || f.type == ado::adWChar || f.type == ado::adVarChar ||
                              f.type == ado::adVarWChar || f.type == ado::adLongVarChar ||
                              f.type == ado::adLongVarWChar;
            // The ordinal is cid + 1, so the first column is 1. has-default means dflt_value is
            // not null, and nullable means notnull is 0. A type mapped to adEmpty is reported as
            // adVarWChar. Length is given only for text types, precision only when non-zero, scale
            // only for numeric and currency.
            rows.push_back(
                {catalog, QStringLiteral("dbo"), q.value(0), q.value(2), q.value(1).toLongLong() + 1,
                 !q.value(5).isNull(), q.value(4).toInt() == 0,
                 f.type == ado::adEmpty ? int(ado::adVarWChar) : f.type,
                 text ? QVariant(f.definedSize) : QVariant(),
                 f.precision ? QVariant(f.precision) : QVariant(),
                 f.type == ado::adNumeric || f.type == ado::adCurrency ? QVariant(f.scale) : QVariant()});
        }
        return rows;
    }

    // Every name against this database (by no catalog and by its own) and the attached one, in an order that
    // asks for names SQLite tells apart one right after the other.
    void expectSameAnswers()
    {
        // The names cover case variants, blanks, the view, SQLite's own tables and a shadow table,
        // the temp and attached tables, a qualified name, an empty and a blank name, and a
        // table-valued function's name.
        static const char* const kNames[] = {"Clientes",
                                             "CLIENTES",
                                             "clientes ",
                                             " Clientes",
                                             "Ñandú",
                                             "ñandú",
                                             "ÑANDÚ",
                                             "ñANDú",
                                             " espacio ",
                                             "espacio",
                                             "VistaClientes",
                                             "vistaclientes",
                                             "Serie",
                                             "sqlite_sequence",
                                             "SQLITE_SEQUENCE",
                                             "sqlite_master",
                                             "sqlite_schema",
                                             "SQLITE_MASTER",
                                             "sqlite_temp_master",
                                             "Calculada",
                                             "Zonas",
                                             "zonas_node",
                                             "SinRowid",
                                             "it's \"q\"",
                                             "select",
                                             "Temporal",
                                             "Ajena",
                                             "main.Clientes",
                                             "NoExiste",
                                             "",
                                             "  ",
                                             "pragma_table_info"};
        struct Catalog {
            QVariant restriction;
            QString name;   // TABLE_CATALOG
            QString schema; // the SQLite schema read
        };
        // With no catalog restriction, the catalog reported is the Database name, testdb. A
        // restriction of TESTDB is expected back spelled as given, still reading main.
        const Catalog catalogs[] = {
            {QVariant(), QStringLiteral("testdb"), QStringLiteral("main")},
            {QStringLiteral("TESTDB"), QStringLiteral("TESTDB"), QStringLiteral("main")},
            {QStringLiteral("otherdb"), QStringLiteral("otherdb"), QStringLiteral("otherdb")}};
        for (const Catalog& c : catalogs) {
            for (const char* n : kNames) {
                const QString name = QString::fromUtf8(n);
                // The trace puts the catalog and the name into every failure message from this
                // pass.
                SCOPED_TRACE(QStringLiteral("%1 / [%2]").arg(c.name, name).toStdString());
                const Rows tables = schema(ado::adSchemaTables, c.restriction, name);
                const Rows wantedTables = expectedTables(c.name, c.schema, name);
                EXPECT_TRUE(sameRows(tables, wantedTables)) << "got\n"
                                                            << show(tables).toStdString() << "wanted\n"
                                                            << show(wantedTables).toStdString();
                const Rows columns = schema(ado::adSchemaColumns, c.restriction, name);
                const Rows wantedColumns = expectedColumns(c.name, c.schema, name);
                EXPECT_TRUE(sameRows(columns, wantedColumns)) << "got\n"
                                                              << show(columns).toStdString() << "wanted\n"
                                                              << show(wantedColumns).toStdString();
                // The yes/no answers, where the engine gives them, say what the rowsets hold.
                if (const std::optional<bool> listed = cnn_.tableListed(c.restriction.toString(), name)) {
                    // When tableListed answers, the answer is counted and must agree with whether
                    // the expected rowset has any row.
                    ++cheapAnswers_;
                    EXPECT_EQ(*listed, !wantedTables.empty());
                }
                // When columnNames answers, it must list the expected rowset's column names in
                // ordinal order.
                if (const std::optional<QStringList> names = cnn_.columnNames(c.restriction.toString(), name)) {
                    ++cheapAnswers_;
                    QStringList wanted;
                    for (const QVariantList& row : wantedColumns)
                        wanted << row.at(3).toString();
                    EXPECT_EQ(*names, wanted);
                }
            }
        }
    }

    testsupport::TempDir dir_;
    ado::Environment env_;
    ado::Connection cnn_;
    sqlite3* handle_ = nullptr;
    // Counts the yes/no answers the engine gave across both passes.
    int cheapAnswers_ = 0;
};

TEST_F(Catalogue, OneTableAnswersAsTheWholeCatalogueRead)
{
    expectSameAnswers();
    // Again, each answer now also after the same name's other answer.
    expectSameAnswers();
    // At least one yes/no answer must have come, or the checks on them above never ran.
    EXPECT_GT(cheapAnswers_, 0);
}

TEST_F(Catalogue, ChangesThroughAnotherConnectionShowAtOnce)
{
    // A second connection with the same data folder and Database opens the same file.
    ado::Connection other(env_);
    ASSERT_TRUE(other.Open("PROVIDER=SQLOLEDB;Server=sqlite;Database=testdb;UId=a;Pwd=b;").ok());
    const auto tableNames = [&](const char* name) {
        Rows names;
        // Keeps only the name and the kind of each row.
        for (const QVariantList& row : schema(ado::adSchemaTables, QVariant(), QString::fromUtf8(name)))
            names.push_back({row.at(2), row.at(3)});
        return names;
    };
    const auto columnNames = [&](const char* table) {
        QStringList names;
        // Joins table and column as table.column, so a renamed table shows in its columns too.
        for (const QVariantList& row : schema(ado::adSchemaColumns, QVariant(), QString::fromUtf8(table)))
            names << row.at(2).toString() + QLatin1Char('.') + row.at(3).toString();
        return names;
    };
    EXPECT_TRUE(tableNames("Nueva").empty());
    EXPECT_TRUE(columnNames("Nueva").isEmpty());

    // Each change below is made where this connection's own statements do not see it go by.
    ASSERT_TRUE(other.Execute("CREATE TABLE Nueva (a int)").ok());
    // Asked as NUEVA, the table is found and reported with the spelling it was made with.
    EXPECT_TRUE(sameRows(tableNames("NUEVA"), Rows{{QStringLiteral("Nueva"), QStringLiteral("TABLE")}}));
    EXPECT_EQ(columnNames("nueva"), QStringList({"Nueva.a"}));

    ASSERT_TRUE(other.Execute("ALTER TABLE Nueva ADD b int").ok());
    EXPECT_EQ(columnNames("NUEVA"), QStringList({"Nueva.a", "Nueva.b"}));

    // The rename goes straight to SQLite on the other connection, past its T-SQL layer.
    ASSERT_EQ(sqlite3_exec(dialect::sqliteHandle(other.database()), "ALTER TABLE Nueva RENAME TO Renombrada",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(tableNames("Nueva").empty());
    EXPECT_TRUE(columnNames("Nueva").isEmpty());
    EXPECT_EQ(columnNames("renombrada"), QStringList({"Renombrada.a", "Renombrada.b"}));

    // Dropping the table and making a view of the same name must turn the answer to VIEW, with the
    // view's one column.
    ASSERT_TRUE(other.Execute("DROP TABLE Renombrada").ok());
    ASSERT_TRUE(other.Execute("CREATE VIEW Renombrada AS SELECT 1 AS uno").ok());
    EXPECT_TRUE(
        sameRows(tableNames("Renombrada"), Rows{{QStringLiteral("Renombrada"), QStringLiteral("VIEW")}}));
    EXPECT_EQ(columnNames("Renombrada"), QStringList({"Renombrada.uno"}));
}

// The engine keeps what it read until a statement or a new schema version; a savepoint rolled back can
// bring an earlier version number back with another schema.
TEST_F(Catalogue, ARolledBackSchemaIsNotTakenForTheOneRead)
{
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    ASSERT_TRUE(cnn_.Execute("SAVE TRANSACTION antes").ok());
    ASSERT_TRUE(cnn_.Execute("CREATE TABLE Primera (a int)").ok());
    // Primera is read here, before the rollback; the checks below must not be answered from this
    // read.
    EXPECT_EQ(schema(ado::adSchemaColumns, QVariant(), QStringLiteral("Primera")).size(), 1u);
    ASSERT_TRUE(cnn_.Execute("ROLLBACK TRANSACTION antes").ok());
    ASSERT_TRUE(cnn_.Execute("CREATE TABLE Segunda (a int, b int)").ok());
    // Primera was rolled back, so it must not be found, even though Segunda changed the schema
    // after.
    EXPECT_TRUE(schema(ado::adSchemaTables, QVariant(), QStringLiteral("Primera")).empty());
    EXPECT_TRUE(schema(ado::adSchemaColumns, QVariant(), QStringLiteral("Primera")).empty());
    EXPECT_EQ(schema(ado::adSchemaColumns, QVariant(), QStringLiteral("Segunda")).size(), 2u);
    ASSERT_TRUE(cnn_.CommitTrans().ok());
}

// The yes/no answers kept between questions go with any change of the schema: another connection's, this
// one's own, and one it rolls back.
TEST_F(Catalogue, YesNoAnswersFollowEveryChangeOfTheSchema)
{
    ado::Connection other(env_);
    ASSERT_TRUE(other.Open("PROVIDER=SQLOLEDB;Server=sqlite;Database=testdb;UId=a;Pwd=b;").ok());
    // A missing answer becomes {"?"}, so it fails the equality checks below instead of looking
    // like an empty list.
    const auto names = [&](const char* table) {
        return cnn_.columnNames(QString(), QString::fromUtf8(table)).value_or(QStringList{QStringLiteral("?")});
    };
    ASSERT_TRUE(cnn_.Execute("CREATE TABLE Nueva (a int)").ok());
    EXPECT_EQ(names("nueva"), QStringList({"a"}));
    EXPECT_EQ(cnn_.tableListed(QString(), QStringLiteral("NUEVA")), std::optional<bool>(true));

    // The other connection's change, with a blank in the column name, must show in this
    // connection's next answer.
    ASSERT_TRUE(other.Execute("ALTER TABLE Nueva ADD [b c] int").ok());
    EXPECT_EQ(names("Nueva"), QStringList({"a", "b c"}));

    ASSERT_TRUE(cnn_.BeginTrans().ok());
    // This connection's own change inside a transaction shows at once and goes away with its
    // rollback.
    ASSERT_TRUE(cnn_.Execute("ALTER TABLE Nueva ADD d int NULL").ok());
    EXPECT_EQ(names("Nueva"), QStringList({"a", "b c", "d"}));
    ASSERT_TRUE(cnn_.RollbackTrans().ok());
    EXPECT_EQ(names("Nueva"), QStringList({"a", "b c"}));

    // A statement that fails leaves the schema as it was, and the answer with it.
    EXPECT_FALSE(cnn_.Execute("ALTER TABLE Nueva ADD a int").ok());
    EXPECT_EQ(names("NUEVA"), QStringList({"a", "b c"}));

    ASSERT_TRUE(other.Execute("DROP TABLE Nueva").ok());
    // After the drop, the table must not be called listed; either no answer or false passes.
    EXPECT_NE(cnn_.tableListed(QString(), QStringLiteral("Nueva")), std::optional<bool>(true));
    EXPECT_EQ(cnn_.columnNames(QString(), QStringLiteral("Nueva")), std::nullopt);
    ASSERT_TRUE(other.Execute("CREATE VIEW Nueva AS SELECT 1 AS uno").ok());
    // A view is the rowset's to tell.
    EXPECT_EQ(cnn_.tableListed(QString(), QStringLiteral("Nueva")), std::nullopt);
    EXPECT_EQ(cnn_.columnNames(QString(), QStringLiteral("Nueva")), std::nullopt);
}

// An attached database's schema version may come back to a number after a rollback: what was read of it
// goes with the next statement.
TEST_F(Catalogue, AnAttachedSchemaRolledBackIsReadAgain)
{
    const auto columns = [&](const char* table) {
        return schema(ado::adSchemaColumns, QStringLiteral("otherdb"), QString::fromUtf8(table)).size();
    };
    ASSERT_TRUE(cnn_.BeginTrans().ok());
    // Made through the raw handle of the connection that began the transaction, so the rollback
    // undoes it.
    raw("CREATE TABLE otherdb.Primera (a int)");
    EXPECT_EQ(columns("Primera"), 1u);
    ASSERT_TRUE(cnn_.RollbackTrans().ok());
    raw("CREATE TABLE otherdb.Segunda (a int, b int)");
    // Primera is gone after the rollback even though it was read inside the transaction. Segunda,
    // made after, must be found with both its columns.
    EXPECT_EQ(columns("Primera"), 0u);
    EXPECT_EQ(columns("Segunda"), 2u);
}

} // namespace
