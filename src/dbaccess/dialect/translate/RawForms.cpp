// The statements that run as written or are answered without their tokens rewritten: SET options, PRINT,
// transactions, RAISERROR, DBCC, principals and types, EXEC.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// Statements that run as written or are answered without touching their tokens ----------------

void accepted(Translator&, const Toks&, Program& out)
{
    out.push_back(Step{}); // accepted and ignored
}

// PRINT of a literal; any other PRINT is the procedural reader's.
void print(Translator&, const Toks& in, Program& out)
{
    if (in.size() != 2)
        return out.push_back(Step{});
    // an nvarchar holds 4,000 characters
    const QString text = in[1].kind == Token::NString ? in[1].text.left(4000) : in[1].text;
    out.push_back(nativeStep([text](Engine& e) {
        e.message(0, text);
        return true;
    }));
}

// Whether a SET's tokens from `at` are one number (a sign allowed).
std::optional<qint64> setNumber(const Toks& in, size_t at)
{
    const bool sign = at + 1 < in.size() && in[at].isOp("-");
    const size_t k = sign ? at + 1 : at;
    if (k + 1 != in.size() || in[k].kind != Token::Number || in[k].text.contains(QLatin1Char('.')))
        return std::nullopt;
    bool ok = false;
    const qint64 n = in[k].text.toLongLong(&ok);
    return ok ? std::optional<qint64>(sign ? -n : n) : std::nullopt;
}

// A SET option refused where it runs, naming itself: a module that sets it is still made.
Step refusedWhenRun(const QString& what)
{
    const SqlError refusal = errors::notOnEmbeddedEngine(what);
    return nativeStep([refusal](Engine& e) { return e.fail(refusal); });
}

// The SET statement's words as written, keywords in upper case.
QString optionWords(const Toks& in)
{
    QStringList w;
    for (const Token& t : in)
        w << (t.kind == Token::Word ? t.upper : t.text);
    return w.join(QLatin1Char(' '));
}

// The options set ON or OFF: those of one value only, the session's reading and writing options, NOCOUNT.
std::optional<Step> onOffOption(const Toks& in)
{
    // the options of one value only, and that value
    struct OneValue {
        ListedWord name;
        ListedWord only;
    };
    static constexpr OneValue kOneValue[] = {{"CONCAT_NULL_YIELDS_NULL", "ON"},
                                             {"IMPLICIT_TRANSACTIONS", "OFF"},
                                             {"NUMERIC_ROUNDABORT", "OFF"},
                                             {"ARITHIGNORE", "OFF"}};
    static constexpr ListedWord kSession[] = {"ANSI_NULLS", "QUOTED_IDENTIFIER", "ANSI_PADDING",
                                              "ANSI_WARNINGS", "NOCOUNT"};
    const Token& option = in[1];
    const bool onOff = in.size() == 3 && (in[2].is("ON") || in[2].is("OFF"));
    for (const auto& [name, only] : kOneValue)
        if (option.is(name))
            return !onOff           ? failStep(errors::syntaxNear(in.back().text))
                   : in[2].is(only) ? Step{}
                                    : refusedWhenRun(optionWords(in));
    if (option.is("ARITHABORT")) // under ANSI_WARNINGS ON its OFF changes nothing
        return onOff ? Step{} : failStep(errors::syntaxNear(in.back().text));
    for (size_t which = 0; which < std::size(kSession); ++which) {
        if (!option.is(kSession[which]))
            continue;
        if (!onOff)
            return failStep(errors::syntaxNear(in.back().text));
        return nativeStep([on = in[2].is("ON"), which](Engine& e) {
            SessionOptions& s = e.options();
            bool* const set[] = {&s.reading.ansiNulls, &s.reading.quotedIdentifier, &s.ansiPadding,
                                 &s.ansiWarnings, &s.noCount};
            *set[which] = on;
            return true;
        });
    }
    return std::nullopt;
}

// The options set to a number: ROWCOUNT, TEXTSIZE, LOCK_TIMEOUT, DEADLOCK_PRIORITY (a number or a word).
std::optional<Step> numberOption(const Toks& in)
{
    const Token& option = in[1];
    if (option.is("DEADLOCK_PRIORITY")) // changes no result here
        return in.size() != 3 && !setNumber(in, 2) ? failStep(errors::syntaxNear(in.back().text)) : Step{};
    if (!option.is("ROWCOUNT") && !option.is("TEXTSIZE") && !option.is("LOCK_TIMEOUT"))
        return std::nullopt;
    const std::optional<qint64> n = setNumber(in, 2);
    if (!n)
        return failStep(errors::syntaxNear(in.back().text));
    // Texts cut short would change what a statement reads: only "no limit" runs here.
    if (option.is("TEXTSIZE"))
        return *n <= 0 || *n == 2147483647 ? Step{} : refusedWhenRun(optionWords(in));
    return nativeStep([n = *n, rows = option.is("ROWCOUNT")](Engine& e) {
        if (rows)
            e.options().rowCountLimit = std::max<qint64>(n, 0);
        else
            e.options().lockTimeout = int(n);
        return true;
    });
}

// SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED | READ COMMITTED | REPEATABLE READ | SNAPSHOT |
// SERIALIZABLE: SQLite's transactions are serializable whatever is asked.
Step isolationOption(const Toks& in)
{
    const QString level = in.size() > 4 && in[2].is("ISOLATION") && in[3].is("LEVEL")
                              ? optionWords(in).section(QLatin1Char(' '), 4)
                              : QString();
    static const char* const kLevels[] = {"READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ", "SNAPSHOT",
                                          "SERIALIZABLE"};
    if (std::none_of(std::begin(kLevels), std::end(kLevels),
                     [&](const char* l) { return level == QLatin1String(l); }))
        return failStep(errors::syntaxNear(in.back().text));
    return Step{};
}

// The SET options whose SQL Server default is the only behaviour this engine has: the default is kept, any
// other value refused, never ignored. ANSI_NULLS, QUOTED_IDENTIFIER (which change how the texts after them
// read: readAsSession), ANSI_PADDING, ANSI_WARNINGS and ROWCOUNT are the session's. NOCOUNT and LOCK_TIMEOUT
// are kept for @@OPTIONS and @@LOCK_TIMEOUT; DEADLOCK_PRIORITY and the isolation level change no result here.
std::optional<Step> keptOption(const Toks& in)
{
    if (in.size() < 2)
        return std::nullopt;
    if (in.size() > 2 && in[2].kind == Token::Variable)
        return refusedWhenRun(optionWords(in));
    if (std::optional<Step> step = onOffOption(in))
        return step;
    if (std::optional<Step> step = numberOption(in))
        return step;
    if (in[1].is("TRANSACTION"))
        return isolationOption(in);
    return std::nullopt;
}

void setOption(Translator& tr, const Toks& in, Program& out)
{
    // An option without its value (SET NOCOUNT, SET IDENTITY_INSERT t) does not compile.
    const bool variable = in.size() > 1 && in[1].kind == Token::Variable;
    if (!variable && (in.size() <= 2 || (in[1].is("IDENTITY_INSERT") && in.size() < 4))) {
        out.push_back(failStep(errors::syntaxNear(in.back().text)));
        return;
    }
    // SET ANSI_NULLS, QUOTED_IDENTIFIER ON: each option of the list as if set alone.
    if (in.size() > 4 && in[2].isOp(",")) {
        for (size_t k = 1; k + 1 < in.size(); k += 2) {
            const bool last = k + 2 == in.size();
            if (!last && !in[k + 1].isOp(",")) {
                out.push_back(failStep(errors::syntaxNear(in[k + 1].text)));
                return;
            }
            setOption(tr, Toks{in[0], in[k], in.back()}, out);
        }
        return;
    }
    if (std::optional<Step> session = sessionOption(in)) {
        if (const std::optional<DateOrder> order = dateOrderSetBy(in))
            tr.dateOrder = *order;
        out.push_back(std::move(*session));
    } else if (in.size() > 1 && in[1].kind == Token::Variable) {
        out.push_back(failStep(errors::variablesNotSupported()));
    } else if (in.size() >= 3 && in[1].is("DATEFIRST")) {
        // SET DATEFIRST n, n from 1 to 7; a sign or anything after it is no such number
        const bool number =
            in.size() == 3 && in[2].kind == Token::Number && !in[2].text.contains(QLatin1Char('.'));
        const int first = number ? in[2].text.toInt() : 0;
        if (!number)
            out.push_back(failStep(errors::syntaxNear(in[2].text)));
        else if (first < 1 || first > 7)
            out.push_back(failStep(errors::invalidDateFirst(in[2].text)));
        else
            out.push_back(nativeStep([first](Engine& e) {
                e.options().dateFirst = first;
                return true;
            }));
    } else if (in.size() == 3 && in[1].is("XACT_ABORT") && (in[2].is("ON") || in[2].is("OFF"))) {
        const bool on = in[2].is("ON");
        out.push_back(nativeStep([on](Engine& e) {
            e.setXactAbort(on);
            return true;
        }));
    } else if (std::optional<Step> kept = keptOption(in)) {
        out.push_back(std::move(*kept));
    } else {
        out.push_back(Step{});
    }
}

// SQLite's own transaction statements (SAVEPOINT, RELEASE, END TRANSACTION) are no T-SQL: run as written they
// would open or end a transaction the layer does not count.
void sqliteTransaction(Translator&, const Toks& in, Program& out)
{
    // END TRY and END CATCH close T-SQL's error handling, which this engine does not run.
    if (in[0].is("END") && in.size() > 1 && (in[1].is("TRY") || in[1].is("CATCH")))
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("END ") + in[1].upper)));
    else
        out.push_back(failStep(errors::foreignTransactionStatement(in[0].text)));
}

// BEGIN [DISTRIBUTED] TRAN[SACTION] [name [WITH MARK ['text']]], COMMIT [TRAN[SACTION] [name]] or COMMIT
// WORK, ROLLBACK [TRAN[SACTION] [name]] or ROLLBACK WORK, SAVE TRAN[SACTION] name.
void transaction(Translator&, const Toks& in, Program& out)
{
    const Token& verb = in[0];
    size_t k = 1;
    const auto at = [&](ListedWord word) { return k < in.size() && in[k].is(word); };
    if (verb.is("BEGIN") && (at("TRY") || at("CATCH"))) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("BEGIN ") + in[k].upper)));
        return;
    }
    if (verb.is("BEGIN") && at("DISTRIBUTED"))
        ++k;
    const bool tranWord = at("TRAN") || at("TRANSACTION");
    const bool work = !tranWord && !verb.is("BEGIN") && !verb.is("SAVE") && at("WORK");
    if (tranWord || work)
        ++k;
    const bool named = tranWord && k < in.size();
    if (named && in[k].kind == Token::Variable) {
        out.push_back(failStep(errors::variablesNotSupported()));
        return;
    }
    if ((verb.is("BEGIN") || verb.is("SAVE")) && !tranWord) {
        out.push_back(failStep(errors::syntaxNear(k < in.size() ? in[k].text : verb.text)));
        return;
    }
    QString name;
    if (named && in[k].isName())
        name = in[k++].text;
    // What may follow the name and changes nothing here: a mark, a durability option.
    if (k < in.size() && in[k].is("WITH") && !name.isEmpty() && !verb.is("SAVE"))
        k = in.size();
    if (k < in.size() || (verb.is("SAVE") && name.isEmpty())) {
        out.push_back(failStep(errors::syntaxNear(k < in.size() ? in[k].text : verb.text)));
        return;
    }
    std::function<bool(Engine&)> run;
    if (verb.is("BEGIN"))
        run = [name](Engine& e) { return e.beginTransaction(name); };
    else if (verb.is("COMMIT"))
        run = [](Engine& e) { return e.commitTransaction(); };
    else if (verb.is("ROLLBACK"))
        run = [name](Engine& e) { return e.rollbackTransaction(name); };
    else
        run = [name](Engine& e) { return e.saveTransaction(name); };
    out.push_back(nativeStep(std::move(run)));
}

void use(Translator&, const Toks& in, Program& out)
{
    const QString db = in.size() > 1 ? in[1].text : QString();
    out.push_back(nativeStep([db](Engine& e) { return e.useDatabase(db); }));
}

// RAISERROR (message | number, severity, state): severities up to 10 are notices.
void raiserror(Translator&, const Toks& in, Program& out)
{
    if (in.size() < 2 || !in[1].isOp("("))
        return out.push_back(failStep(errors::syntaxNear(in.size() < 2 ? in[0].text : in[1].text)));
    const size_t close = matchParen(in, 1);
    const auto args = splitCommas(in, 2, close == npos ? in.size() : close);
    if (close == npos || args.size() < 3 || args[0].second != args[0].first + 1)
        return out.push_back(
            failStep(errors::syntaxNear(close == npos ? in.back().text : QStringLiteral(")"))));
    const Token& message = in[args[0].first];
    const int severity = in[args[1].first].kind == Token::Number ? in[args[1].first].text.toInt() : 16;
    if (severity <= 10)
        return out.push_back(Step{});
    if (message.kind != Token::String && message.kind != Token::NString && message.kind != Token::Number)
        return out.push_back(failStep(errors::variablesNotSupported()));
    // literal arguments, as the procedural path reads a variable's value
    QVariantList values;
    for (size_t a = 3; a < args.size(); ++a) {
        const bool negative = in[args[a].first].isOp("-") && args[a].second == args[a].first + 2;
        const Token& v = in[args[a].first + (negative ? 1 : 0)];
        if (args[a].second != args[a].first + 1 + (negative ? 1 : 0))
            values << QVariant();
        else if (v.kind == Token::String || v.kind == Token::NString)
            values << v.text;
        else if (v.kind == Token::Number)
            values << QVariant((negative ? QStringLiteral("-") : QString()) + v.text).toLongLong();
        else
            values << QVariant();
    }
    const SqlError text = message.kind == Token::Number
                              ? errors::messageNotFound(message.text, severity, in[args[2].first].text)
                              : errors::raisedWith(message.text, values, 0);
    Step raised = failStep(text);
    // Below severity 20 the batch goes on after it.
    raised.raised = severity < 20;
    out.push_back(std::move(raised));
}

void refused(Translator&, const Toks& in, Program& out)
{
    out.push_back(failStep(errors::notOnEmbeddedEngine(in[0].upper)));
}

// DBCC CHECKIDENT (table [, NORESEED | RESEED [, value]]) [WITH NO_INFOMSGS]; the table and the value may be
// variables of procedural code.
void checkIdent(Translator& tr, const Toks& in, Program& out)
{
    const size_t close = in.size() > 3 && in[2].isOp("(") ? matchParen(in, 2) : npos;
    const auto args = close == npos ? std::vector<Range>{} : splitCommas(in, 3, close);
    const auto syntax = [&] { out.push_back(failStep(errors::syntaxNear(in.back().text))); };
    if (args.empty() || args.size() > 3 || args[0].first == args[0].second)
        return syntax();
    bool quiet = false;
    for (size_t k = close + 1; k < in.size(); ++k) {
        if (k == close + 1 ? !in[k].is("WITH") : !(in[k].is("NO_INFOMSGS") || in[k].isOp(",")))
            return syntax();
        quiet = quiet || in[k].is("NO_INFOMSGS");
    }
    const bool option = args.size() >= 2;
    const bool reseed = option && args[1].second == args[1].first + 1 && in[args[1].first].is("RESEED");
    if (option && !reseed &&
        !(args[1].second == args[1].first + 1 && in[args[1].first].is("NORESEED") && args.size() == 2))
        return syntax();
    // a value or a variable, as SQLite reads it when the statement runs
    const auto expression = [&](const Range& r, QString* sql) {
        Ctx ctx;
        ctx.currentDb = tr.currentDb;
        const Toks t = normalize(in, r.first, r.second, ctx);
        if (ctx.failed || (ctx.variables && !tr.variablesBound)) {
            out.push_back(failStep(ctx.failed ? ctx.error : errors::variablesNotSupported()));
            return false;
        }
        *sql = sqlText(t);
        return true;
    };
    QString table;
    QString tableSql;
    const Token& first = in[args[0].first];
    if (args[0].second == args[0].first + 1 &&
        (first.kind == Token::String || first.kind == Token::NString)) {
        table = storedNameOfText(first.text);
        if (table.isEmpty()) {
            out.push_back(failStep(errors::tableOrObjectMissing(first.text)));
            return;
        }
    } else if (first.kind == Token::Variable && args[0].second == args[0].first + 1) {
        if (!expression(args[0], &tableSql))
            return;
    } else if (first.isName() || first.kind == Token::TempName) {
        size_t k = args[0].first;
        table = readStoredName(in, k);
        if (k != args[0].second)
            return syntax();
    } else
        return syntax();
    QString valueSql;
    if (args.size() == 3 && !expression(args[2], &valueSql))
        return;
    const bool correct = !option || (reseed && valueSql.isEmpty());
    out.push_back(nativeStep([=](Engine& e) {
        QString name = table;
        QVariant v;
        if (!tableSql.isEmpty()) {
            if (!e.evaluate(tableSql, &v))
                return false;
            name = storedNameOfText(v.toString());
            if (name.isEmpty())
                return e.fail(errors::tableOrObjectMissing(v.toString()));
        }
        std::optional<qint64> value;
        if (!valueSql.isEmpty()) {
            if (!e.evaluate(valueSql, &v))
                return false;
            value = v.toLongLong();
        }
        return e.checkIdentity(name, correct, value, quiet);
    }));
}

// DBCC: CHECKIDENT as the server does it; the caches' and files' upkeep, which means nothing to an embedded
// engine's data, accepted; any other refused.
void dbcc(Translator& tr, const Toks& in, Program& out)
{
    if (in.size() < 2 || in[1].kind != Token::Word)
        return out.push_back(failStep(errors::syntaxNear(in.back().text)));
    if (in[1].is("CHECKIDENT"))
        return checkIdent(tr, in, out);
    if (in[1].isOneOf({"FREEPROCCACHE", "DROPCLEANBUFFERS", "FREESYSTEMCACHE", "FREESESSIONCACHE",
                       "SHRINKDATABASE", "SHRINKFILE"}))
        return out.push_back(Step{});
    out.push_back(failStep(errors::notOnEmbeddedEngine(QLatin1String("DBCC ") + in[1].upper)));
}

void triggerOnOff(Translator& tr, const Toks& in, Program& out)
{
    Ctx ctx;
    ctx.currentDb = tr.currentDb;
    ctx.dateOrder = tr.dateOrder;
    const Toks t = normalize(in, 0, in.size(), ctx);
    // triggers are switched on the tables of this database alone: one of another is none of them
    if (!ctx.attach.isEmpty()) {
        const size_t on = findTop(in, 1, in.size(), "ON");
        return out.push_back(failStep(errors::cannotFindObject(
            1088, on == npos ? ctx.attach.front() : sqlText(in, on + 1, in.size()).trimmed())));
    }
    tr.triggerSwitch(t, 1, QString(), in[0].is("ENABLE"), out);
}

void execute(Translator& tr, const Toks& in, Program& out)
{
    Ctx ctx;
    tr.exec(in, ctx, out);
}

// Credentials keep a secret for the server to use elsewhere: the embedded engine has nowhere to keep one and
// refuses them as it refuses CREATE LOGIN, rather than take "SCOPED" for a database's name.
bool namesACredential(const Toks& in)
{
    const size_t at = in.size() > 3 && in[1].is("DATABASE") && in[2].is("SCOPED") ? 3 : 1;
    return in.size() > at && in[at].is("CREDENTIAL");
}

void credential(Translator&, const Toks& in, Program& out)
{
    QStringList words;
    for (const Token& t : in) {
        words << t.upper;
        if (t.is("CREDENTIAL"))
            break;
    }
    out.push_back(failStep(errors::notOnEmbeddedEngine(words.join(QLatin1Char(' ')))));
}

// The collation a CREATE or ALTER DATABASE names after its database's name, empty when none.
QString databaseCollationNamed(const Toks& in)
{
    return in.size() > 4 && in[3].is("COLLATE") && in[4].isName() ? in[4].text : QString();
}

void alterDatabaseForm(Translator& tr, const Toks& in, Program& out)
{
    if (namesACredential(in))
        return credential(tr, in, out);
    // ALTER DATABASE db COLLATE name: the default of the database's new columns and texts
    if (const QString collation = databaseCollationNamed(in); !collation.isEmpty())
        return out.push_back(nativeStep([db = in[2].is("CURRENT") ? QString() : in[2].text, collation](Engine& e) {
            return alterDatabaseCollation(e, db, collation);
        }));
    accepted(tr, in, out);
}

void createDatabaseForm(Translator& tr, const Toks& in, Program& out)
{
    if (namesACredential(in))
        return credential(tr, in, out);
    const QString db = in.size() > 2 ? in[2].text : QString();
    out.push_back(nativeStep(
        [db, collation = databaseCollationNamed(in)](Engine& e) { return createDatabase(e, db, collation); }));
}

// CREATE TYPE [dbo.]name FROM base [NULL | NOT NULL] | AS TABLE (columns): an alias type, or a table type
// kept with its columns' text.
void createTypeForm(Translator&, const Toks& in, Program& out)
{
    size_t k = 2;
    if (k + 2 < in.size() && in[k + 1].isOp("."))
        k += 2;
    if (k + 3 < in.size() && in[k].isName() && in[k + 1].is("AS") && in[k + 2].is("TABLE") &&
        in[k + 3].isOp("(")) {
        const size_t close = matchParen(in, k + 3);
        if (close == npos || close + 1 != in.size())
            return out.push_back(failStep(errors::syntaxNear(in.back().text)));
        const QString name = in[k].text;
        const QString columns = sqlText(in, k + 3, close + 1);
        out.push_back(nativeStep([name, columns](Engine& e) { return addTableType(e, name, columns); }));
        return;
    }
    if (k + 1 >= in.size() || !in[k].isName() || !in[k + 1].is("FROM")) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("CREATE TYPE"))));
        return;
    }
    const QString name = in[k].text;
    size_t end = in.size();
    bool nullable = true;
    if (end >= 2 && in[end - 2].is("NOT") && in[end - 1].is("NULL")) {
        nullable = false;
        end -= 2;
    } else if (in[end - 1].is("NULL")) {
        --end;
    }
    const QString base = sqlText(in, k + 2, end);
    out.push_back(
        nativeStep([name, base, nullable](Engine& e) { return addAliasType(e, name, base, nullable); }));
}

void dropTypeForm(Translator&, const Toks& in, Program& out)
{
    size_t k = 2;
    if (k + 2 < in.size() && in[k + 1].isOp("."))
        k += 2;
    const QString name = k < in.size() ? in[k].text : QString();
    out.push_back(nativeStep([name](Engine& e) { return dropAliasType(e, name); }));
}

// CREATE USER name [{FOR | FROM} LOGIN login | WITHOUT LOGIN] [WITH DEFAULT_SCHEMA = schema]: the user of a
// login (the one of its own name when none is named) or of none. A password is for contained databases only,
// which the engine's are not; a certificate's, key's or provider's user is refused by name.
void createUserForm(Translator&, const Toks& in, Program& out)
{
    if (in.size() < 3)
        return out.push_back(failStep(errors::syntaxNear(in.back().text)));
    const QString user = in[2].text;
    QString login = user;
    for (size_t k = 3; k + 1 < in.size(); ++k) {
        if (in[k].is("WITHOUT") && in[k + 1].is("LOGIN")) {
            login = QString();
        } else if ((in[k].is("FOR") || in[k].is("FROM")) && in[k + 1].is("LOGIN") && k + 2 < in.size()) {
            login = in[k + 2].text;
        } else if (in[k].is("FOR") || in[k].is("FROM")) {
            return out.push_back(failStep(errors::notOnEmbeddedEngine(
                QStringLiteral("CREATE USER %1 %2").arg(in[k].upper, in[k + 1].upper))));
        } else if (in[k].is("PASSWORD")) {
            return out.push_back(failStep(errors::userPasswordOutsideContainedDatabase()));
        }
    }
    out.push_back(nativeStep([user, login](Engine& e) { return createUser(e, user, login); }));
}

// CREATE SCHEMA name [AUTHORIZATION owner] | CREATE SCHEMA AUTHORIZATION owner (a schema of the owner's name).
// Statements that make objects inside the schema's own statement are refused by name.
void createSchemaForm(Translator&, const Toks& in, Program& out)
{
    size_t k = 2;
    const bool ownerOnly = k < in.size() && in[k].is("AUTHORIZATION");
    if (ownerOnly)
        ++k;
    if (k >= in.size() || !in[k].isName() || (!ownerOnly && in[k].is("AUTHORIZATION"))) {
        out.push_back(failStep(errors::syntaxNear(in.back().text)));
        return;
    }
    const QString name = in[k++].text;
    if (!ownerOnly && k + 1 < in.size() && in[k].is("AUTHORIZATION") && in[k + 1].isName())
        k += 2;
    if (k < in.size()) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("CREATE SCHEMA with its elements"))));
        return;
    }
    out.push_back(nativeStep([name](Engine& e) { return createSchema(e, name); }));
}

// CREATE ROLE name [AUTHORIZATION owner]
void createRoleForm(Translator&, const Toks& in, Program& out)
{
    const bool owner = in.size() == 5 && in[3].is("AUTHORIZATION") && in[4].isName();
    if ((in.size() != 3 && !owner) || !in[2].isName()) {
        out.push_back(failStep(errors::syntaxNear(in.back().text)));
        return;
    }
    out.push_back(nativeStep([role = in[2].text](Engine& e) { return createRole(e, role); }));
}

// ALTER ROLE name ADD | DROP MEMBER member; another change of a role is refused by name.
void alterRoleForm(Translator&, const Toks& in, Program& out)
{
    if (in.size() == 3 || !in[2].isName()) {
        out.push_back(failStep(errors::syntaxNear(in.back().text)));
        return;
    }
    if (in.size() != 6 || !(in[3].is("ADD") || in[3].is("DROP")) || !in[4].is("MEMBER") || !in[5].isName()) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("ALTER ROLE"))));
        return;
    }
    out.push_back(nativeStep([role = in[2].text, member = in[5].text, add = in[3].is("ADD")](Engine& e) {
        return alterRoleMember(e, role, member, add);
    }));
}

void createLogin(Translator&, const Toks&, Program& out)
{
    out.push_back(failStep(errors::createLoginNotSupported()));
}

struct RawEntry {
    ListedWord first;
    ListedWord second; // nullptr: any
    RawForm form;
};

const RawEntry kRawForms[] = {
    {"SET", nullptr, setOption},
    {"PRINT", nullptr, print},
    {"GRANT", nullptr, accepted},
    {"REVOKE", nullptr, accepted},
    {"DENY", nullptr, accepted},
    {"DBCC", nullptr, dbcc},
    {"CHECKPOINT", nullptr, accepted},
    {"ALTER", "DATABASE", alterDatabaseForm},
    {"ALTER", "CREDENTIAL", credential},
    {"CREATE", "CREDENTIAL", credential},
    {"ALTER", "INDEX", accepted},
    {"ALTER", "AUTHORIZATION", accepted},
    {"CREATE", "STATISTICS", createStatisticsForm},
    {"UPDATE", "STATISTICS", updateStatisticsForm},
    {"DROP", "STATISTICS", dropStatisticsForm},
    {"BEGIN", nullptr, transaction},
    {"COMMIT", nullptr, transaction},
    {"ROLLBACK", nullptr, transaction},
    {"SAVE", nullptr, transaction},
    {"SAVEPOINT", nullptr, sqliteTransaction},
    {"RELEASE", nullptr, sqliteTransaction},
    {"END", nullptr, sqliteTransaction},
    {"USE", nullptr, use},
    {"RAISERROR", nullptr, raiserror},
    {"DECLARE", nullptr, refused},
    {"WHILE", nullptr, refused},
    {"RETURN", nullptr, refused},
    {"WAITFOR", nullptr, refused},
    {"OPEN", nullptr, refused},
    {"FETCH", nullptr, refused},
    {"CLOSE", nullptr, refused},
    {"DEALLOCATE", nullptr, refused},
    {"DISABLE", nullptr, triggerOnOff},
    {"ENABLE", nullptr, triggerOnOff},
    {"CREATE", "DATABASE", createDatabaseForm},
    {"CREATE", "USER", createUserForm},
    {"CREATE", "ROLE", createRoleForm},
    {"ALTER", "ROLE", alterRoleForm},
    {"CREATE", "SCHEMA", createSchemaForm},
    {"CREATE", "SEQUENCE", sequenceForm},
    {"ALTER", "SEQUENCE", sequenceForm},
    {"CREATE", "TYPE", createTypeForm},
    {"DROP", "TYPE", dropTypeForm},
    {"CREATE", "LOGIN", createLogin},
    {"EXEC", nullptr, execute},
    {"EXECUTE", nullptr, execute},
};

} // namespace

RawForm rawForm(const Toks& in)
{
    for (const RawEntry& r : kRawForms)
        if (in[0].is(r.first) && (!r.second.text || (in.size() > 1 && in[1].is(r.second))))
            return r.form;
    return nullptr;
}

} // namespace dialect::detail
