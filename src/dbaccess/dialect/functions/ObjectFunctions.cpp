// The functions that answer for the server's databases and a database's objects by id: sys.databases' rows,
// DB_ID, OBJECT_NAME, COL_NAME, OBJECT_DEFINITION, and whether a view still reads.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/text/ObjectNames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace dialect::functions {

namespace {

const char* const kSystemDatabases[] = {"master", "tempdb", "model", "msdb"};

// The data folder's databases in the order of their names (the connection's own among them).
QStringList folderDatabases(const ServerContext& context)
{
    QStringList files = QDir(context.dataFolder.isEmpty() ? QStringLiteral(".") : context.dataFolder)
                            .entryList({QStringLiteral("*.sqlite")}, QDir::Files);
    for (QString& f : files)
        f.chop(int(qstrlen(".sqlite")));
    // the server catalogue's file is master's
    files.removeIf(
        [](const QString& f) { return f.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0; });
    if (!files.contains(context.databaseName, Qt::CaseInsensitive))
        files << context.databaseName;
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return files;
}

// A database's id as DB_ID gives it: the system databases' own, then the data folder's databases in the order
// of their names from 5; 0 for none.
int databaseId(const ServerContext& context, const QString& name)
{
    for (int i = 0; i < 4; ++i)
        if (name.compare(QLatin1String(kSystemDatabases[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    const QStringList files = folderDatabases(context);
    for (qsizetype i = 0; i < files.size(); ++i)
        if (files[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(5 + i);
    return 0;
}

} // namespace

// The databases sys.databases lists, by id from 1: [name, creation time]. A system database was made with
// the server; a data folder's database when its file was.
void fnDatabases(sqlite3_context* ctx, int, sqlite3_value**)
{
    const ServerContext& context = contextOf(ctx);
    const QDir folder(context.dataFolder.isEmpty() ? QStringLiteral(".") : context.dataFolder);
    const QString installed = QStringLiteral("2003-04-08 09:13:36.390");
    QJsonArray rows;
    for (const char* name : kSystemDatabases)
        rows.append(QJsonArray{QString::fromLatin1(name), installed});
    for (const QString& name : folderDatabases(context)) {
        const QFileInfo file(folder.filePath(name + QLatin1String(".sqlite")));
        QDateTime made = file.birthTime();
        if (!made.isValid())
            made = file.lastModified();
        rows.append(QJsonArray{name, made.isValid() ? made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                                    : installed});
    }
    resultText(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

// Whether a view of the main database reads (its tables are there): a view over a dropped table is kept, as
// on the server, and the catalogue passes over it.
void fnViewReads(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3* h = sqlite3_context_db_handle(ctx);
    const QByteArray sql = QStringLiteral("SELECT * FROM main.\"%1\"")
                               .arg(argText(v[0]).replace(QLatin1Char('"'), QLatin1String("\"\"")))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    sqlite3_finalize(st);
    sqlite3_result_int(ctx, rc == SQLITE_OK);
}

// COL_NAME(table id, column id): the column's name, NULL when there is none.
void fnColName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    if (const auto row =
            ownRow(sqlite3_context_db_handle(ctx),
                   "SELECT c.name FROM main.sqlite_master m JOIN pragma_table_xinfo(m.name, 'main') c "
                   "WHERE m.rowid = ?1 AND m.type IN ('table','view') AND c.cid + 1 = ?2",
                   {qint64(sqlite3_value_int64(v[0])), qint64(sqlite3_value_int64(v[1]))}))
        return resultText(ctx, row->at(0).toString());
    sqlite3_result_null(ctx);
}

namespace {

// A module's text as the server keeps it: as written, but an ALTER as CREATE and a CREATE OR ALTER without
// its OR ALTER.
QString keptDefinition(const QString& text)
{
    if (!text.contains(QLatin1String("ALTER"), Qt::CaseInsensitive))
        return text;
    const LexResult lex = tokenize(text);
    const std::vector<Token>& t = lex.tokens;
    if (!t.empty() && t[0].is("ALTER"))
        return text.left(t[0].pos) + QLatin1String("CREATE") + text.mid(t[0].end);
    if (t.size() > 2 && t[0].is("CREATE") && t[1].is("OR") && t[2].is("ALTER"))
        return text.left(t[1].pos) + text.mid(t[1].end, t[2].pos - t[1].end) + text.mid(t[2].end);
    return text;
}

} // namespace

// OBJECT_DEFINITION(id): a module's, view's or trigger's text as it was written (kept beside the engine's own
// view or trigger); a CHECK or DEFAULT constraint's expression as the server shows it.
void fnObjectDefinition(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    sqlite3* h = sqlite3_context_db_handle(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    if (id >= kFirstConstraintId) {
        const auto* c = constraintsOf(ctx).byId(h, id);
        if (c && (c->xtype == QLatin1String("C") || c->xtype == QLatin1String("D")))
            return resultText(ctx, c->definition);
        return sqlite3_result_null(ctx);
    }
    for (const char* sql :
         {"SELECT definition FROM main._tsql_modules WHERE id = ?1",
          "SELECT b.definition FROM main._tsql_trigger_bodies b JOIN main.sqlite_master m ON "
          "m.type = 'trigger' AND m.name = b.name WHERE m.rowid = ?1",
          "SELECT t.definition FROM main._tsql_object_texts t JOIN main.sqlite_master m ON m.type = t.type "
          "AND "
          "m.name = t.name WHERE m.rowid = ?1"}) {
        // the last two tables are made with the first object they keep
        if (const auto row = ownRow(h, sql, {id}); row && !row->at(0).isNull())
            return resultText(ctx, keptDefinition(row->at(0).toString()));
    }
    sqlite3_result_null(ctx);
}

// DB_ID([name]): the current database's id, or the named one's; NULL for no such database.
void fnDbId(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc > 0 && isNull(v[0]))
        return sqlite3_result_null(ctx);
    const ServerContext& context = contextOf(ctx);
    const int id = databaseId(context, argc > 0 ? argText(v[0]).trimmed() : context.databaseName);
    if (id == 0)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, id);
}

// OBJECT_NAME(id [, database id]): the name of a table, view, trigger, module or constraint of the current
// database; NULL for another database's id, whose objects are not read here.
void fnObjectName(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || (argc > 1 && isNull(v[1])))
        return sqlite3_result_null(ctx);
    const ServerContext& context = contextOf(ctx);
    if (argc > 1 && sqlite3_value_int(v[1]) != databaseId(context, context.databaseName))
        return sqlite3_result_null(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    sqlite3* h = sqlite3_context_db_handle(ctx);
    if (const QString stored = storedNameOfId(h, id); !stored.isEmpty())
        return resultText(ctx, nameInSchemaOf(h, stored));
    if (const ConstraintCatalogue::Constraint* c = constraintsOf(ctx).byId(h, id))
        return resultText(ctx, c->name);
    sqlite3_result_null(ctx);
}

} // namespace dialect::functions
