// What of the engine a script's text may not reach, read off the tokens it writes: SQLite's and the layer's own
// tables (sqlite_*, _tsql_*, pragma_* and SQLite's row sources), read or written, SQLite's functions SQL Server
// has no counterpart of, and SQLite's spellings of statements (RETURNING, ALTER TABLE RENAME, CREATE VIRTUAL). A
// batch holding one is refused whole with SQL Server's answer to the same text, before any of it is
// translated; the connection's authorizer stops SQLite's functions, virtual tables and row sources again
// where SQLite prepares.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/BuiltIns.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// Where the name at `k` begins, its database and schema included.
size_t nameStart(const Toks& t, size_t k)
{
    while (k >= 2 && t[k - 1].isOp(".") && t[k - 2].isName())
        k -= 2;
    return k;
}

// The name from `from` to `k` as written, its database and schema included.
QString writtenName(const Toks& t, size_t from, size_t k)
{
    QString name;
    for (size_t j = from; j <= k; j += 2)
        name += (j == from ? QString() : QStringLiteral(".")) + t[j].text;
    return name;
}

// SQL Server's answer to a reserved name where it stands: a name made there is taken (2714; an index's
// 1913), one dropped there is missing (3701), a table altered there is not found (4902), any other names
// no object (208).
SqlError reservedNameError(const Toks& t, size_t k)
{
    const QString& name = t[k].text;
    const size_t at = nameStart(t, k);
    const Token* before = at >= 1 ? &t[at - 1] : nullptr;
    size_t verb = at >= 2 ? at - 2 : npos;
    if (before && before->is("INDEX")) {
        while (verb != npos && verb > 0 &&
               (t[verb].is("UNIQUE") || t[verb].is("CLUSTERED") || t[verb].is("NONCLUSTERED")))
            --verb;
        if (verb != npos && t[verb].is("CREATE")) {
            size_t on = k + 1;
            if (on < t.size() && t[on].is("ON")) {
                ++on;
                return errors::indexExists(name, readObject(t, on, nullptr));
            }
            return errors::indexExists(name, QString());
        }
    }
    const bool madeOrDropped = before && (before->is("TABLE") || before->is("VIEW") ||
                                          before->is("PROCEDURE") || before->is("PROC") ||
                                          before->is("FUNCTION") || before->is("TRIGGER") ||
                                          before->is("INDEX"));
    if (madeOrDropped && verb != npos && t[verb].is("EXISTS") && verb >= 2 && t[verb - 1].is("IF"))
        verb -= 2;
    if (madeOrDropped && verb != npos &&
        (t[verb].is("CREATE") || (t[verb].is("ALTER") && verb > 0 && t[verb - 1].is("OR"))))
        return errors::objectAlreadyExists(name);
    if (madeOrDropped && verb != npos && t[verb].is("ALTER") && before->is("TABLE"))
        return errors::cannotFindObject(errors::native::TableNotFound, writtenName(t, at, k));
    if (madeOrDropped && verb != npos && t[verb].is("DROP"))
        return errors::cannotDrop(before->is("PROC") ? QStringLiteral("procedure") : before->upper.toLower(),
                                  writtenName(t, at, k));
    // SELECT ... INTO makes its table; INSERT INTO and MERGE INTO write one
    if (before && before->is("INTO") && !(at >= 2 && (t[at - 2].is("INSERT") || t[at - 2].is("MERGE"))))
        return errors::objectAlreadyExists(name);
    return errors::invalidObject(writtenName(t, at, k));
}

} // namespace

std::optional<SqlError> engineSurfaceIn(const Toks& t, size_t from, size_t to)
{
    to = std::min(to, t.size());
    for (size_t k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.kind != Token::Word && x.kind != Token::Quoted)
            continue;
        const bool call = x.kind == Token::Word && k + 1 < to && t[k + 1].isOp("(") &&
                          !(k > from && t[k - 1].isOp("."));
        if (call) {
            // SQLite's own functions where the server has none are names it does not know; a table or row
            // source of those names is no object
            const functions::BuiltIn* builtIn = functions::usedBuiltIn(QStringView(x.text));
            const bool named = k > from && (t[k - 1].is("FROM") || t[k - 1].is("JOIN") || t[k - 1].is("APPLY") ||
                                            t[k - 1].is("TABLE") || t[k - 1].is("VIEW") || t[k - 1].is("INTO") ||
                                            t[k - 1].is("INDEX") || t[k - 1].is("ON") || t[k - 1].is("UPDATE") ||
                                            t[k - 1].is("PROCEDURE") || t[k - 1].is("PROC") ||
                                            t[k - 1].is("FUNCTION") || t[k - 1].is("TRIGGER"));
            if ((builtIn && !builtIn->serverName) ||
                (!named && x.text.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)))
                return errors::error(195,
                                     QStringLiteral("'%1' is not a recognized built-in function name.").arg(x.text));
        }
        if (reservedName(x.text))
            return reservedNameError(t, k);
        if (x.kind != Token::Word)
            continue;
        if (x.is("RETURNING") && !(k > from && t[k - 1].is("AS")))
            return errors::syntaxNear(x.text);
        if (x.is("RENAME")) {
            const size_t at = nameStart(t, k - (k > from ? 1 : 0));
            if (at >= from + 2 && t[at - 1].is("TABLE") && t[at - 2].is("ALTER"))
                return errors::syntaxNear(x.text);
        }
        if (x.is("VIRTUAL") && k > from && t[k - 1].is("CREATE"))
            return errors::unknownObjectType(x.text);
    }
    return std::nullopt;
}

bool engineSurfaceIn(const Node& n)
{
    if (engineSurfaceIn(n.toks, 0, n.toks.size()))
        return true;
    for (const Node& kid : n.kids)
        if (engineSurfaceIn(kid))
            return true;
    return false;
}

} // namespace dialect::detail
