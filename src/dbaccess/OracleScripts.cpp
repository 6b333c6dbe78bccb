/*
 * Runs a script written for SQL Server on an Oracle connection, reached through
 * OracleScriptTarget. EjecutaScriptOracle normalises the text, then on each pass finds the
 * statement boundaries in what is left, runs the first statement and cuts the script after it. The
 * script argument thus holds the part not yet run. Boundaries come from a copy with literals
 * masked, and positions in that copy are used directly on the script. A statement that starts with
 * IF [NOT] EXISTS first has its parenthesised guard run through hasRows.
 */
#include "dbaccess/OracleScripts.h"

#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"

#include <QRegularExpression>

#include <vector>

namespace dbaccess {

namespace {

constexpr int kGuardUnreadable = 5;
constexpr int kOracleInfo = 265929; // an informational message Oracle's provider leaves behind

QString ci(const QString& text, const QString& what, const QString& by)
{
    return platform::text::replaceAll(text, what, by, Qt::CaseInsensitive);
}

struct Boundary {
    int position;
    bool guard;
};

// Where statements begin: a keyword as a whole word, outside literals and parentheses.
std::vector<Boundary> boundaries(const QString& script)
{
    // Group 2 captures only the IF EXISTS form, which is what marks a boundary as a guard. The
    // lookbehind keeps a keyword that ends a longer name from counting.
    static const QRegularExpression keyword(
        QStringLiteral("(?<![A-Za-z0-9_@#$])(?:(INSERT|DELETE|UPDATE|CREATE|DROP|ALTER|GRANT)\\s|"
                       "SET\\s+TRANSACTION(?![A-Za-z0-9_])|COMMIT(?![A-Za-z0-9_])|ROLLBACK(?![A-Za-z0-9_])|"
                       "(IF\\s+(?:NOT\\s+)?EXISTS?(?![A-Za-z0-9_])))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString m = sql::outsideLiterals(script);
    // depth[i] is the parenthesis depth before character i, so a keyword inside a subquery or a
    // call is not a boundary. A stray ')' never takes the depth below zero.
    std::vector<int> depth(m.size() + 1, 0);
    int d = 0;
    for (int i = 0; i < m.size(); ++i) {
        depth[i] = d;
        if (m.at(i) == QLatin1Char('('))
            ++d;
        else if (m.at(i) == QLatin1Char(')') && d > 0)
            --d;
    }
    std::vector<Boundary> out;
    for (auto it = keyword.globalMatch(m); it.hasNext();) {
        const auto match = it.next();
        if (depth[match.capturedStart()] == 0)
            out.push_back({int(match.capturedStart()), match.capturedLength(2) > 0});
    }
    return out;
}

// The closing parenthesis of the guard that opens at or after `from`, or -1.
int guardEnd(const QString& script, int from)
{
    const QString m = sql::outsideLiterals(script);
    int i = from;
    // Skips to the first '(' at or after from, then counts depth. For "IF EXISTS (SELECT (1))
    // DELETE", it returns the outer closing parenthesis.
    while (i < m.size() && m.at(i) != QLatin1Char('('))
        ++i;
    int d = 0;
    for (; i < m.size(); ++i) {
        if (m.at(i) == QLatin1Char('('))
            ++d;
        else if (m.at(i) == QLatin1Char(')') && --d == 0)
            return i;
    }
    return -1;
}

} // namespace

QString OmiteSentenciaNoOracle(QString& TextoSentencia)
{
    // Clears the argument in place as well as returning it.
    if (TextoSentencia.contains(QLatin1String("SET NOCOUNT"), Qt::CaseInsensitive) ||
        TextoSentencia.contains(QLatin1String("IF NOT EXIST"), Qt::CaseInsensitive))
        TextoSentencia.clear();
    return TextoSentencia;
}

QString normalizeOracleScript(const QString& script)
{
    QString s = ci(script, QStringLiteral("SET NOCOUNT ON"), {});
    s = ci(s, QStringLiteral("SET NOCOUNT OFF"), {});
    // GO separators are removed while line ends still mark them, before CR LF pairs turn into
    // blanks.
    s = ci(s, QStringLiteral(" GO "), QStringLiteral(" "));
    s = ci(s, QStringLiteral("\r\nGO "), QStringLiteral(" "));
    s = ci(s, QStringLiteral("\r\nGO\r\n"), QStringLiteral(" "));
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Each long form is replaced before its prefix. If "BEGIN TRANS" went first, BEGIN TRANSACTION
    // would become SET TRANSACTIONACTION.
    s = ci(s, QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"));
    s = ci(s, QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"));
    s = ci(s, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"));
    s = ci(s, QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"));
    s = ci(s, QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"));
    s = ci(s, QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"));
    return s;
}

ado::Status EjecutaScriptOracle(OracleScriptTarget& target, QString& TextoScript, qint64& FilasAfectadas,
                                const std::function<QString(const QString&)>& translate)
{
    TextoScript = normalizeOracleScript(TextoScript);
    for (;;) {
        // Boundaries are found again on each pass because the script shrinks after every
        // statement. Text before the first boundary belongs to no statement and is dropped when
        // the script is cut.
        const std::vector<Boundary> cuts = boundaries(TextoScript);
        if (cuts.empty())
            break;
        const Boundary start = cuts.front();
        int end = TextoScript.size();
        QString guardQuery;
        bool guarded = false, negated = false;
        if (start.guard) {
            const int close = guardEnd(TextoScript, start.position);
            const int open = TextoScript.indexOf(QLatin1Char('('), start.position);
            // The guarded statement is the first one after the guard; the next one ends it.
            std::vector<int> after;
            // Boundaries inside the guard are skipped. The first one after its closing parenthesis
            // starts the guarded statement; a second one ends it, and otherwise the statement runs
            // to the end of the script.
            for (const Boundary& b : cuts)
                if (b.position > close)
                    after.push_back(b.position);
            if (close < 0 || after.empty())
                return ado::Status::fail(kGuardUnreadable,
                                         QStringLiteral("No se puede leer la condicion IF EXISTS del script; "
                                                        "la sentencia que protege no se ejecuta."),
                                         QStringLiteral("EjecutaScriptOracle"));
            if (after.size() > 1)
                end = after[1];
            guarded = true;
            // NOT is looked for only between the keyword and the guard's opening parenthesis.
            negated = TextoScript.mid(start.position, open - start.position)
                          .contains(QLatin1String("NOT"), Qt::CaseInsensitive);
            guardQuery = TextoScript.mid(open + 1, close - open - 1).trimmed();
        } else if (cuts.size() > 1) {
            end = cuts[1].position;
        }
        const QString statement = TextoScript.mid(start.position, end - start.position).trimmed();

        ado::Status status;
        if (guarded) {
            bool rows = false;
            status = target.hasRows(translate(guardQuery), &rows);
            // The body runs when the guard's result differs from negated: IF EXISTS with a row, or
            // IF NOT EXISTS with none. A guard query that fails returns its status and stops the
            // script.
            if (status.ok() && rows != negated) {
                // The statement begins with its guard, so the body is whatever follows the guard's
                // closing parenthesis.
                const int close = guardEnd(statement, 0);
                QString body = translate(statement.mid(close + 1).trimmed());
                OmiteSentenciaNoOracle(body);
                if (!body.trimmed().isEmpty()) {
                    qint64 n = -1;
                    status = target.execute(body, &n);
                    // Counts of -1 or 0 leave FilasAfectadas as it is.
                    if (status.ok() && n > 0)
                        FilasAfectadas += n;
                }
            }
        } else if (statement.compare(QLatin1String("SET TRANSACTION"), Qt::CaseInsensitive) == 0) {
            // Only a statement that is exactly SET TRANSACTION, COMMIT or ROLLBACK, in any case,
            // maps to a transaction call. These statements never pass through translate.
            status = target.beginTrans();
        } else if (statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
            status = target.commitTrans();
        } else if (statement.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
            status = target.rollbackTrans();
        } else {
            QString text = translate(statement);
            OmiteSentenciaNoOracle(text);
            if (!text.trimmed().isEmpty()) {
                qint64 n = -1;
                status = target.execute(text, &n);
                if (status.ok() && n > 0)
                    FilasAfectadas += n;
            }
        }
        if (!status.ok())
            return status;
        // A failure returns before this line, so the script still starts with the failing
        // statement.
        TextoScript = TextoScript.mid(end);
    }
    ado::Errors& errors = target.errors();
    // After a run without failure, a single entry with this number is cleared from the target's
    // error list. Any other count of entries is left as it is.
    if (errors.Count() == 1 && errors.Item(0).Number == kOracleInfo)
        errors.Clear();
    return {};
}

} // namespace dbaccess
