#pragma once

// What every statement text must keep on the T-SQL layer, however malformed: the layer answers it with a
// result or an error of the statement, never a crash and never an exception of its own. Shared by the
// seeded test, the sanitizer run and the libFuzzer target.

#include "../CorpusSchema.h"
#include "../Respelling.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/text/Parser.h"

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
        const QString sql = SqliteTsql::rewrite(text, QStringLiteral("EMPRESA"));
        auto r = tsql_->execute(text);
        if (!r.ok && (r.error.native == 0 || r.error.description.isEmpty()))
            return QStringLiteral("a failure without a number or a text");
        if (!r.ok && r.error.description.startsWith(QLatin1String("The embedded engine could not run")))
            return QStringLiteral("the layer threw: ") + r.error.description;
        for (int n = 0; r.rows && n < 1000 && r.rows->next(); ++n) {
        }
        r.rows.reset();
        const respelling::Spelling spelling =
            respelling::kSpellings[size_t(runs_) % std::size(respelling::kSpellings)];
        if (const QString broken = respelled(text, sql, r.ok ? 0 : r.error.native, spelling);
            !broken.isEmpty())
            return QStringLiteral("%1 %2:\n%3")
                .arg(broken, QLatin1String(respelling::spellingName(spelling)),
                     *respelling::respell(text, spelling));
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
    // The SQLite text as its tokens: the same whatever blanks and case it was written with.
    static QStringList sqlTokens(const QString& sql)
    {
        QStringList out;
        for (const Token& t : tokenize(sql).tokens)
            out << QString::number(int(t.kind)) + QLatin1Char(':') + t.text.toUpper();
        return out;
    }

    // Whether the statement in another spelling reads alike: the same SQLite text, token for token, and,
    // where running it again must answer as before (one statement that failed, or only read), the same
    // outcome. Empty when it does; what differs otherwise.
    QString respelled(const QString& text, const QString& sql, int native, respelling::Spelling spelling)
    {
        const std::optional<QString> other = respelling::respell(text, spelling);
        if (!other)
            return {};
        if (sqlTokens(SqliteTsql::rewrite(*other, QStringLiteral("EMPRESA"))) != sqlTokens(sql))
            return QStringLiteral("another SQLite text");
        const LexResult lex = tokenize(text);
        const std::vector<detail::Node> nodes = detail::parseBatch(lex.tokens, text);
        if (nodes.size() != 1 || nodes[0].kind != detail::Node::Simple || nodes[0].toks.empty())
            return {};
        const detail::Toks& t = nodes[0].toks;
        const bool reads = t[0].is("SELECT") && detail::findTop(t, 1, t.size(), "INTO") == detail::npos;
        if (native == 0 && !reads)
            return {};
        auto again = tsql_->execute(*other);
        const int nativeAgain = again.ok ? 0 : again.error.native;
        return nativeAgain == native
                   ? QString()
                   : QStringLiteral("outcome %1 instead of %2").arg(nativeAgain).arg(native);
    }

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
