#include "dbaccess/ado/Engine.h"

#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace ado::detail {

namespace {

// Columns without a declared type take the type of their values.
void inferUndeclared(FieldInfo& f, int column, const std::vector<QVariantList>& rows)
{
    int type = adEmpty;
    qint64 longest = 0;
    for (const QVariantList& row : rows) {
        const QVariant& v = row.at(column);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int: {
            const qint64 n = v.toLongLong();
            if (type != adDouble && type != adVarWChar)
                type = (n < INT_MIN || n > INT_MAX || type == adBigInt) ? adBigInt : adInteger;
            break;
        }
        case QMetaType::Double:
            if (type != adVarWChar)
                type = adDouble;
            break;
        case QMetaType::QByteArray:
            type = adVarBinary;
            longest = qMax<qint64>(longest, v.toByteArray().size());
            break;
        default:
            type = adVarWChar;
            longest = qMax<qint64>(longest, v.toString().size());
            break;
        }
    }
    switch (type) {
    case adBigInt:
        f.type = adBigInt;
        f.definedSize = 8;
        break;
    case adDouble:
        f.type = adDouble;
        f.definedSize = 8;
        break;
    case adVarWChar:
    case adVarBinary:
        f.type = type;
        f.definedSize = qMax<qint64>(1, longest);
        break;
    default:
        f.type = adInteger;
        f.definedSize = 4;
        break;
    }
}

class SqliteEngine : public Engine {
public:
    SqliteEngine(QString name, QString databaseName)
        : name_(std::move(name)), databaseName_(std::move(databaseName))
    {
    }

    ~SqliteEngine() override
    {
        deadline_.detach();
        tsql_.reset();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    bool open(const QString& file, const Environment& env, const QString& login, QList<Error>* errors)
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file);
        if (!db_.open()) {
            Error e;
            e.Number = errnum::Unspecified;
            e.NativeError = 4060; // cannot open database
            e.SQLState = QStringLiteral("42000");
            e.Description =
                QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                    .arg(databaseName_);
            errors->append(e);
            return false;
        }
        handle_ = dialect::sqliteHandle(db_);
        deadline_.attach(handle_);
        tsql_ = std::make_unique<dialect::SqliteTsql>(
            db_, dialect::ServerContext{env.dataFolder, databaseName_, login, env.filesSharedWithGroup});
        dialect::SqlError installError;
        if (!tsql_->install(&installError)) {
            errors->append(errorFromTsql(installError));
            return false;
        }
        return true;
    }

    Flavour flavour() const override { return Flavour::Sqlite; }
    QString boundValue(const QString& declared) const override
    {
        // A column stores what is bound as it stores what a statement writes, checked the same way.
        return dialect::boundValueSql(declared);
    }
    QSqlDatabase database() const override { return db_; }
    dialect::SqliteTsql* tsql() const override { return tsql_.get(); }
    QString updateOneRow(const QString& table, const QString& sets, const QString& where) const override
    {
        return updateByRowid(table, sets, where);
    }
    QString deleteOneRow(const QString& table, const QString& where) const override
    {
        return deleteByRowid(table, where);
    }

    Outcome execute(const QString& sql, int timeoutSeconds) override
    {
        return executeWith(sql, nullptr, timeoutSeconds);
    }

    Outcome executeWith(const QString& sql, const dialect::StatementValues& values, int timeoutSeconds) override
    {
        return executeWith(sql, &values, timeoutSeconds);
    }

    Outcome executeWith(const QString& sql, const dialect::StatementValues* values, int timeoutSeconds)
    {
        ++statements_;
        return executeTsql(
            *tsql_, deadline_, sql, timeoutSeconds,
            [this](QSqlQuery& q, const std::vector<dialect::ResultColumn>& columns, RowSet* rows,
                   QList<Error>* errors) {
                *rows = readRows(q, columns);
                if (!q.lastError().isValid())
                    return true;
                // a row past the first failed
                errors->append(failure(q).errors);
                return false;
            },
            values);
    }

    Outcome executeBound(const QString& sql, const QVariantList& params, int timeoutSeconds) override
    {
        ++statements_;
        Outcome out;
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        arm(timeoutSeconds);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(p);
            ok = q.exec();
        }
        disarm();
        if (!ok) {
            out.ok = false;
            if (deadline_.timedOut()) {
                out.errors.append(queryTimeoutError());
            } else {
                const int code = handle_ ? sqlite3_extended_errcode(handle_) : SQLITE_ERROR;
                out.errors.append(errorFromTsql(dialect::mapSqliteError(
                    code, q.lastError().databaseText(), q.lastQuery(), handle_, q.boundValues())));
            }
            return out;
        }
        if (q.isSelect())
            out.rows = readRows(q);
        else
            out.recordsAffected = q.numRowsAffected();
        return out;
    }

    Outcome tables(const QString& catalog, const QString& name) override
    {
        return remembered(QLatin1Char('T'), catalog, !name.isEmpty(), name, [&](std::optional<qint64>) {
            std::optional<Outcome> known = isMain(catalog) ? tableNamed(catalog, name) : std::nullopt;
            return known ? std::move(*known) : readTables(catalog, name);
        });
    }

    Outcome columns(const QString& catalog, const QString& table) override
    {
        return remembered(
            QLatin1Char('C'), catalog, !table.isEmpty(), table.trimmed(), [&](std::optional<qint64> version) {
                std::optional<Outcome> known =
                    isMain(catalog) ? columnsOfTable(catalog, table.trimmed(), version) : std::nullopt;
                return known ? std::move(*known) : readColumns(catalog, table);
            });
    }

    std::optional<bool> tableListed(const QString& catalog, const QString& name) override
    {
        // A table SQLite finds by the name is the one row readTables gives for it (both match names as
        // NOCASE does); a view, one of SQLite's own or no table is left to the rowset.
        if (!isMain(catalog) || !currentNames() || !plainTable(name))
            return std::nullopt;
        return true;
    }

    std::optional<QStringList> columnNames(const QString& catalog, const QString& table) override
    {
        const QString name = table.trimmed();
        if (!isMain(catalog) || !currentNames())
            return std::nullopt;
        const QString key = asciiLower(name);
        if (const auto known = names_.constFind(key); known != names_.constEnd())
            return *known;
        if (!plainTable(name))
            return std::nullopt;
        // The pragma columnsOfTable reads, which leaves out what it leaves out (generated columns).
        Statement st(prepared(QLatin1String("PRAGMA main.table_info(") + quotedLiteral(name) + QLatin1Char(')')));
        if (!st)
            return std::nullopt;
        QStringList names;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            names.append(text16(st.get(), 1));
        if (rc != SQLITE_DONE)
            return std::nullopt;
        names_.insert(key, names);
        return names;
    }

    Outcome readTables(const QString& catalog, const QString& name)
    {
        Outcome out;
        RowSet rs;
        rs.fields = tablesRowsetFields();
        const QString schema = schemaFor(catalog);
        if (!schema.isEmpty()) {
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            q.prepare(
                QStringLiteral("SELECT name, type FROM \"%1\".sqlite_master WHERE type IN ('table','view')%2 "
                               "ORDER BY name")
                    .arg(schema,
                         name.isEmpty() ? QString() : QStringLiteral(" AND name = ? COLLATE NOCASE")));
            if (!name.isEmpty())
                q.addBindValue(name);
            if (!q.exec())
                return failure(q);
            while (q.next()) {
                const QString name = q.value(0).toString();
                const bool system = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
                const bool view = q.value(1).toString() == QLatin1String("view");
                rs.rows.push_back({catalogName(catalog), QStringLiteral("dbo"), name,
                                   system ? QStringLiteral("SYSTEM TABLE")
                                          : (view ? QStringLiteral("VIEW") : QStringLiteral("TABLE"))});
            }
        }
        out.rows = std::move(rs);
        return out;
    }

    Outcome readColumns(const QString& catalog, const QString& table)
    {
        Outcome out;
        RowSet rs;
        rs.fields = columnsRowsetFields();
        const QString schema = schemaFor(catalog);
        if (!schema.isEmpty()) {
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            QString sql = QStringLiteral("SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value "
                                         "FROM \"%1\".sqlite_master m JOIN pragma_table_info(m.name, '%1') p "
                                         "WHERE m.type IN ('table','view')")
                              .arg(schema);
            if (!table.isEmpty())
                sql += QStringLiteral(" AND m.name = ? COLLATE NOCASE");
            sql += QStringLiteral(" ORDER BY m.name, p.cid");
            q.prepare(sql);
            if (!table.isEmpty())
                q.addBindValue(table.trimmed());
            if (!q.exec())
                return failure(q);
            while (q.next()) {
                const FieldInfo f = fieldFromDeclaration(q.value(2).toString(), q.value(3).toString());
                const bool text = f.type == adChar || f.type == adWChar || f.type == adVarChar ||
                                  f.type == adVarWChar || f.type == adLongVarChar || f.type == adLongVarWChar;
                rs.rows.push_back(
                    {catalogName(catalog), QStringLiteral("dbo"), q.value(0), q.value(2),
                     q.value(1).toLongLong() + 1, !q.value(5).isNull(), q.value(4).toInt() == 0,
                     f.type == adEmpty ? int(adVarWChar) : f.type,
                     text ? QVariant(f.definedSize) : QVariant(),
                     f.precision ? QVariant(f.precision) : QVariant(),
                     f.type == adNumeric || f.type == adCurrency ? QVariant(f.scale) : QVariant()});
            }
        }
        out.rows = std::move(rs);
        return out;
    }

    bool tableInfo(const QString& table, std::vector<TableColumn>* columns, QList<Error>* errors) override
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT name, pk, type FROM pragma_table_info(?) ORDER BY cid"));
        q.addBindValue(table);
        if (!q.exec()) {
            errors->append(failure(q).errors);
            return false;
        }
        while (q.next())
            columns->push_back({q.value(0).toString(), q.value(1).toInt() > 0, q.value(2).toString()});
        return true;
    }

    Outcome begin() override
    {
        ++statements_;
        return adoTransaction(*tsql_, [](dialect::SqliteTsql& t, dialect::SqlError* e) {
            return t.beginAdoTransaction(e);
        });
    }
    Outcome commit() override { return end(true); }
    Outcome rollback() override { return end(false); }

    Outcome setCurrentDatabase(const QString& name) override
    {
        // Another database of the embedded server is reachable by three-part names, not by switching: the
        // layer answers as it answers USE.
        Outcome out;
        dialect::SqlError error;
        if (tsql_->useDatabase(name, &error))
            return out;
        out.ok = false;
        out.errors.append(errorFromTsql(error));
        return out;
    }

    QString currentDatabase() const override { return databaseName_; }

private:
    void setLockWaitNotice(const LockWaitNotice& notice) override { deadline_.setLockWaitNotice(notice); }
    void setWhileRunning(const std::function<void()>& tick) override { deadline_.setWhileRunning(tick); }
    void cancel() override { deadline_.cancel(); }
    void arm(int timeoutSeconds) { deadline_.arm(timeoutSeconds); }
    void disarm() { deadline_.disarm(); }

    // Every statement runs; the first failure is the outcome.
    Outcome end(bool commit)
    {
        ++statements_;
        return adoTransaction(*tsql_, [commit](dialect::SqliteTsql& t, dialect::SqlError* e) {
            return t.endAdoTransaction(commit, e);
        });
    }

    Outcome failure(const QSqlQuery& q) const
    {
        Outcome out;
        out.ok = false;
        const int code = handle_ ? sqlite3_extended_errcode(handle_) : SQLITE_ERROR;
        out.errors.append(errorFromTsql(dialect::mapSqliteError(code, q.lastError().databaseText(),
                                                                q.lastQuery(), handle_, q.boundValues())));
        return out;
    }

    using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

    // A table or view of this database as sqlite_master names it; an empty name where there is none.
    struct Stored {
        QString name;
    };

    // Catalogue reads are answered again from memory until the schema may have changed: the update run asks
    // for one table's columns once per column it may add. This database's answers hold while the layer's
    // generation stays; an attached one's schema version may come back to a number after a rollback, so its
    // answers also go with the next statement through this connection.
    struct Remembered {
        qint64 version = 0;
        quint64 statements = 0;
        RowSet rows;
        QString catalog; // as the rows name it
    };
    QHash<QString, Remembered> catalogue_;
    quint64 statements_ = 0;

    // Names of one database match as SQLite matches them: ASCII letters in any case, others as they are.
    static QString catalogueKey(QChar kind, const QString& schema, const QString& name)
    {
        return kind + schema + QChar(0) + asciiLower(name);
    }

    // read is given the schema version the answer will be remembered for.
    Outcome remembered(QChar kind, const QString& catalog, bool restricted, const QString& name,
                       const std::function<Outcome(std::optional<qint64> version)>& read)
    {
        const QString schema = schemaFor(catalog);
        const std::optional<qint64> version = schema.isEmpty() ? std::nullopt : schemaVersion(schema);
        if (!version)
            return read(std::nullopt);
        // A name of blanks alone is a restriction (to no table).
        const QString key = restricted ? catalogueKey(kind, schema, name) : QString(kind) + schema;
        const auto known = catalogue_.constFind(key);
        if (known != catalogue_.constEnd() && known->version == *version &&
            (known->statements == statements_ || schema == QLatin1String("main"))) {
            Outcome out;
            out.rows = known->rows;
            // The catalog as this call names it.
            if (known->catalog != catalogName(catalog))
                for (QVariantList& row : out.rows->rows)
                    row[0] = catalogName(catalog);
            return out;
        }
        Outcome out = read(*version);
        if (out.ok && out.rows && out.errors.isEmpty())
            catalogue_.insert(key, Remembered{*version, statements_, *out.rows, catalogName(catalog)});
        return out;
    }

    // The schema version of that schema (a quoted name); main's is the layer's generation of it.
    std::optional<qint64> schemaVersion(const QString& schema)
    {
        const bool main = schema == QLatin1String("main");
        if (!main) {
            Statement st(prepared(QStringLiteral("PRAGMA \"%1\".schema_version").arg(schema)));
            if (st && sqlite3_step(st.get()) == SQLITE_ROW)
                return sqlite3_column_int64(st.get(), 0);
            return std::nullopt;
        }
        // the layer's one detector of a changed schema, which its own caches ask too
        return qint64(tsql_->schemaGeneration());
    }

    // The rows readTables gives for one name of this database, found by name rather than by reading the
    // whole catalogue; nothing where a case is left to readTables.
    std::optional<Outcome> tableNamed(const QString& catalog, const QString& name)
    {
        const std::optional<Stored> stored = storedName(name);
        if (!stored)
            return std::nullopt;
        Outcome out;
        RowSet rs;
        rs.fields = tablesRowsetFields();
        if (!stored->name.isEmpty())
            rs.rows.push_back({catalogName(catalog), QStringLiteral("dbo"), stored->name,
                               stored->name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                                   ? QStringLiteral("SYSTEM TABLE")
                                   : QStringLiteral("TABLE")});
        out.rows = std::move(rs);
        return out;
    }

    // The rows readColumns gives for one table of this database (a trimmed name), from the table's own
    // pragma; nothing where a case is left to readColumns.
    std::optional<Outcome> columnsOfTable(const QString& catalog, const QString& table,
                                          std::optional<qint64> version)
    {
        if (table.isEmpty())
            return std::nullopt;
        // The name as stored: from the table read just before at this schema version (the update run asks
        // for the table, then for its columns), else found afresh.
        std::optional<Stored> stored;
        const auto known =
            catalogue_.constFind(catalogueKey(QLatin1Char('T'), QStringLiteral("main"), table));
        if (version && known != catalogue_.constEnd() && known->version == *version &&
            known->rows.rows.size() <= 1)
            stored = Stored{known->rows.rows.empty() ? QString() : known->rows.rows.front().at(2).toString()};
        else
            stored = storedName(table);
        if (!stored)
            return std::nullopt;
        Outcome out;
        RowSet rs;
        rs.fields = columnsRowsetFields();
        if (!stored->name.isEmpty()) {
            Statement st(prepared(QLatin1String("PRAGMA main.table_info(") + quotedLiteral(stored->name) +
                                  QLatin1Char(')')));
            if (!st)
                return std::nullopt;
            // The update run asks for a table's columns once per column it may add: each row is built in
            // place, the values every row shares made once.
            const QVariant catalogue = catalogName(catalog);
            const QVariant owner = QStringLiteral("dbo");
            const QVariant tableName = stored->name;
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
                // cid, name, type, notnull, dflt_value, pk
                const QString column = text16(st.get(), 1);
                const FieldInfo f = fieldFromDeclaration(column, text16(st.get(), 2));
                const bool text = f.type == adChar || f.type == adWChar || f.type == adVarChar ||
                                  f.type == adVarWChar || f.type == adLongVarChar || f.type == adLongVarWChar;
                QVariantList& row = rs.rows.emplace_back();
                row.reserve(11);
                row.append(catalogue);
                row.append(owner);
                row.append(tableName);
                row.emplaceBack(column);
                row.emplaceBack(sqlite3_column_int64(st.get(), 0) + 1);
                row.emplaceBack(sqlite3_column_type(st.get(), 4) != SQLITE_NULL);
                row.emplaceBack(sqlite3_column_int(st.get(), 3) == 0);
                row.emplaceBack(f.type == adEmpty ? int(adVarWChar) : f.type);
                row.emplaceBack(text ? QVariant(f.definedSize) : QVariant());
                row.emplaceBack(f.precision ? QVariant(f.precision) : QVariant());
                row.emplaceBack(f.type == adNumeric || f.type == adCurrency ? QVariant(f.scale) : QVariant());
            }
            if (rc != SQLITE_DONE)
                return std::nullopt;
        }
        out.rows = std::move(rs);
        return out;
    }

    // Column names by table (asciiLower) at the main schema's generation namesAt_. Asking for the generation
    // first also brings the connection's copy of the schema up to date, so SQLite's lookups by name answer
    // for the file as it is.
    QHash<QString, QStringList> names_;
    quint64 namesAt_ = 0;

    bool currentNames()
    {
        const quint64 now = tsql_->schemaGeneration();
        if (now != namesAt_) {
            names_.clear();
            namesAt_ = now;
        }
        return now != 0;
    }

    // Whether this database holds a table (no view) of that name, not one of SQLite's own: from the
    // connection's copy of the schema, so only once currentNames() was asked.
    bool plainTable(const QString& name) const
    {
        if (name.isEmpty() || name.contains(QChar(0)) || !name.isValidUtf16() ||
            name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return false;
        return sqlite3_table_column_metadata(handle_, "main", name.toUtf8().constData(), nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The stored name of the table of that name, or an empty one where no table or view has it; nothing
    // where the answer needs the catalogue read (a view, a table without rowid, a failure, a name SQLite
    // would not take as given). Each answer comes from a statement that checks the schema is current.
    std::optional<Stored> storedName(const QString& name)
    {
        if (name.isEmpty() || name.contains(QChar(0)) || !name.isValidUtf16())
            return std::nullopt;
        const QByteArray utf8 = name.toUtf8();
        // From the schema as this connection last read it: it may be out of date, so it only chooses
        // which statement tells.
        if (sqlite3_table_column_metadata(handle_, "main", utf8.constData(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr) != SQLITE_OK) {
            // No table: no view either where the pragma has no column for it.
            Statement st(
                prepared(QLatin1String("PRAGMA main.table_info(") + quotedLiteral(name) + QLatin1Char(')')));
            if (st && sqlite3_step(st.get()) == SQLITE_DONE)
                return Stored{};
            return std::nullopt;
        }
        Statement st(prepared(QLatin1String("SELECT rowid FROM main.\"") +
                              QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                              QLatin1String("\" LIMIT 0")));
        if (!st || sqlite3_step(st.get()) != SQLITE_DONE)
            return std::nullopt;
        const auto* table = static_cast<const QChar*>(sqlite3_column_table_name16(st.get(), 0));
        if (!table)
            return std::nullopt;
        QString stored(table);
        if (asciiLower(stored) != asciiLower(name))
            return std::nullopt;
        // sqlite_master does not list itself.
        if (asciiLower(stored) == QLatin1String("sqlite_master"))
            return Stored{};
        return Stored{stored};
    }

    Statement prepared(const QString& sql, unsigned flags = 0) const
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (!handle_ || sqlite3_prepare_v3(handle_, utf8.constData(), int(utf8.size()), flags, &st,
                                           nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
        return Statement(st, &sqlite3_finalize);
    }

    static QString text16(sqlite3_stmt* st, int column)
    {
        // ASCII alone reads as it is; anything else as the Qt driver reads a text.
        const auto* ascii = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        const int bytes = sqlite3_column_bytes(st, column);
        if (ascii && std::all_of(ascii, ascii + bytes, [](char c) { return uchar(c) < 0x80; }))
            return QString::fromLatin1(ascii, bytes);
        const void* text = sqlite3_column_text16(st, column);
        return text ? QString(static_cast<const QChar*>(text),
                              sqlite3_column_bytes16(st, column) / int(sizeof(QChar)))
                    : QString();
    }

    static QString quotedLiteral(const QString& text)
    {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    }

    static QString asciiLower(const QString& text)
    {
        QString lower = text;
        for (QChar& c : lower)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        return lower;
    }

    bool isMain(const QString& catalog) const
    {
        return catalog.isEmpty() || catalog.compare(databaseName_, Qt::CaseInsensitive) == 0;
    }

    QString catalogName(const QString& catalog) const { return catalog.isEmpty() ? databaseName_ : catalog; }

    // "main" for this database, the attached schema of that name, or empty for a catalog not reachable.
    QString schemaFor(const QString& catalog) const
    {
        if (isMain(catalog))
            return QStringLiteral("main");
        QSqlQuery q(db_);
        q.exec(QStringLiteral("SELECT name FROM pragma_database_list"));
        while (q.next()) {
            if (q.value(0).toString().compare(catalog, Qt::CaseInsensitive) == 0)
                return q.value(0).toString().replace(QLatin1Char('"'), QLatin1String("\"\""));
        }
        return {};
    }

    // `columns`: the columns as the layer read them from the query, where they differ from SQLite's.
    RowSet readRows(QSqlQuery& q, const std::vector<dialect::ResultColumn>& columns = {})
    {
        RowSet rs;
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        sqlite3_stmt* stmt = nullptr;
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
        rs.fields.reserve(n);
        for (int i = 0; i < n; ++i) {
            const char* decl = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            const dialect::ResultColumn* read = size_t(i) < columns.size() ? &columns[size_t(i)] : nullptr;
            const QString computed = !decl && read ? read->type : QString();
            // SQLite names an expression by its own text; SQL Server leaves it without a name.
            rs.fields.push_back(fieldFromDeclaration(read && read->unnamed ? QString() : rec.fieldName(i),
                                                     decl ? QString::fromUtf8(decl) : computed));
        }
        std::vector<int> types(n);
        for (int i = 0; i < n; ++i)
            types[i] = rs.fields[i].type;
        while (q.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(valueAsDeclared(q.value(i), types[i]));
            rs.rows.push_back(std::move(row));
        }
        for (int i = 0; i < n; ++i) {
            if (rs.fields[i].type == adEmpty)
                inferUndeclared(rs.fields[i], i, rs.rows);
        }
        return rs;
    }

    QString name_;
    QString databaseName_;
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    std::unique_ptr<dialect::SqliteTsql> tsql_;
    SqliteDeadline deadline_;
};

} // namespace

std::unique_ptr<Engine> openSqliteEngine(const DriverTarget& target, const Environment& env,
                                         const QString& connectionName, QList<Error>* errors)
{
    auto engine = std::make_unique<SqliteEngine>(connectionName, target.catalog.trimmed());
    if (!engine->open(target.databaseName, env, target.user, errors))
        return nullptr;
    return engine;
}

} // namespace ado::detail
