#pragma once

// What every statement text must keep on the T-SQL layer, however malformed: the layer answers it with a
// result or an error of the statement, never a crash and never an exception of its own. Shared by the
// seeded test, the sanitizer run and the libFuzzer target.

#include "../CorpusSchema.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace dialect::fuzz {

// An embedded database "EMPRESA" holding the tables the corpus of the system's statements names.
class Target {
public:
    explicit Target(const QString& corpusPath)
    {
        entries_ = corpus::readCorpus(corpusPath);
        schema_ = corpus::fixtureSchema(entries_);
        open();
    }
    ~Target() { close(); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    const std::vector<corpus::Entry>& entries() const { return entries_; }

    // Empty when every property holds; otherwise what broke.
    QString check(const QString& text)
    {
        SqliteTsql::rewrite(text, QStringLiteral("EMPRESA"));
        auto r = tsql_->execute(text);
        if (!r.ok && (r.error.native == 0 || r.error.description.isEmpty()))
            return QStringLiteral("a failure without a number or a text");
        if (!r.ok && r.error.description.startsWith(QLatin1String("The embedded engine could not run")))
            return QStringLiteral("the layer threw: ") + r.error.description;
        for (int n = 0; r.rows && n < 1000 && r.rows->next(); ++n) {
        }
        // Inputs change the schema as they please: start again from the corpus's tables now and then.
        if (++runs_ % 500 == 0) {
            r.rows.reset();
            close();
            open();
        }
        return {};
    }

    // Reads the first row of `first`, runs `between`, then reads the rest: the rows' names joined.
    QString interleaved(const QString& first, const QStringList& between)
    {
        auto r = tsql_->execute(first);
        QStringList seen;
        if (r.rows && r.rows->next())
            seen << r.rows->value(0).toString();
        for (const QString& text : between)
            tsql_->execute(text);
        while (r.rows && r.rows->next())
            seen << r.rows->value(0).toString();
        return seen.join(QLatin1Char(','));
    }

private:
    void open()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        connection_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(dir_->filePath(QStringLiteral("EMPRESA.sqlite")));
        db.open();
        tsql_ = std::make_unique<SqliteTsql>(
            db, ServerContext{dir_->path(), QStringLiteral("EMPRESA"), QStringLiteral("sa")});
        SqlError error;
        tsql_->install(&error);
        for (const QString& ddl : schema_)
            tsql_->execute(ddl);
    }

    void close()
    {
        tsql_.reset();
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
        dir_.reset();
    }

    std::vector<corpus::Entry> entries_;
    QStringList schema_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString connection_;
    std::unique_ptr<SqliteTsql> tsql_;
    long runs_ = 0;
};

} // namespace dialect::fuzz
