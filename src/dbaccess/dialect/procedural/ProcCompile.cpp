// Whether a batch's or a module's statements compile before any of them runs: each one prepared by SQLite,
// its error the server's when the server would refuse it at compile time.

#include "dbaccess/dialect/procedural/Interpreter.h"

#include <sqlite3.h>

namespace dialect::procedural {

namespace {

// Tables are resolved when a statement runs; a module's statement over tables that exist names columns
// they have (207 when it is made), and a function it calls by its schema and name may come later.
bool compiles(Engine& e, const QByteArray& utf8, const Body& body)
{
    SqlError error;
    if (prepares(e, utf8, &error))
        return true;
    // 195 names the function 'f', 4121 "dbo.f"
    const QString called =
        error.native == 195 ? error.description.section(QLatin1Char('\''), 1, 1)
        : error.native == 4121
            ? error.description.section(QLatin1Char('"'), 3, 3).section(QLatin1Char('.'), -1)
            : QString();
    if (body.module && !called.isEmpty() && body.laterFunctions.contains(called.toLower()))
        return true;
    return (errors::reachOf(error.native) != errors::Reach::Compile &&
            !(body.module && error.native == 207)) ||
           e.fail(error);
}

bool stepsCompile(Engine& e, const Program& p, const Body& body)
{
    for (const Step& s : p) {
        const bool defaults = s.insert && !s.insert->defaults.empty();
        if (s.kind == Step::Sql && !compiles(e,
                                             defaults           ? defaultsAsNull(s.sql).toUtf8()
                                             : s.utf8.isEmpty() ? s.sql.toUtf8()
                                                                : s.utf8,
                                             body))
            return false;
        if (s.kind == Step::Native && !s.syntaxCheck.isEmpty() && !compiles(e, s.syntaxCheck, body))
            return false;
        if (s.compileCheck && !s.compileCheck(e))
            return false;
    }
    return true;
}

bool statementsCompile(Engine& e, const std::vector<Stmt>& list, const Body& body)
{
    for (const Stmt& s : list)
        if (!stepsCompile(e, s.program, body) ||
            (s.query.valid() && !compiles(e, s.query.step.sql.toUtf8(), body)) ||
            !statementsCompile(e, s.kids, body))
            return false;
    return true;
}

} // namespace

bool prepares(Engine& e, const QByteArray& utf8, SqlError* error)
{
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const Engine::StatementLength length(e, utf8.size());
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
    sqlite3_finalize(raw);
    if (rc == SQLITE_OK)
        return true;
    *error = mapSqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                            QString::fromUtf8(utf8), h);
    return false;
}

bool bodyCompiles(Engine& e, const Body& body)
{
    return statementsCompile(e, body.statements, body);
}

} // namespace dialect::procedural
