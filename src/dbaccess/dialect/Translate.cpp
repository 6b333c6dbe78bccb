// The T-SQL layer's translator. A text is cut into tokens (Lexer.cpp), the tokens into a tree of
// statements (Parser.cpp: simple statements, IF with its branches, BEGIN ... END blocks and module
// definitions). Each statement becomes steps (Program.h): SQLite text whose tokens were rewritten
// (Normalize.cpp), or a native step that runs at execution time where the statement needs the
// database's current state (ALTER TABLE, DROP, modules, system procedures). The dispatch below
// picks the unit by the statement's first words; the steps are cached per text and run by the
// Engine (SqliteTsql.cpp).

#include "dbaccess/dialect/Translation.h"

namespace dialect {

namespace detail {

// Builds the native step for BEGIN, COMMIT and ROLLBACK, nesting by the engine's transaction
// depth. Only the outermost BEGIN opens a SQLite transaction; inner ones only count. With BEGIN,
// BEGIN, COMMIT, COMMIT the depth goes 1, 2, 1, and only the last COMMIT runs the real one.
Step transactionStep(const QString& verb)
{
    return nativeStep([verb](Engine& e) {
        int& depth = e.transactionDepth();
        const bool autocommit = e.autocommit();
        if (verb == QLatin1String("BEGIN")) {
            if (!autocommit) {
                ++depth;
                return true;
            }
            if (!e.exec(QStringLiteral("BEGIN")))
                return false;
            depth = 1;
            return true;
        }
        // COMMIT or ROLLBACK with no transaction open fails, with a code of its own for each verb,
        // and zeroes the depth.
        if (autocommit) {
            depth = 0;
            return e.fail(verb == QLatin1String("COMMIT") ? 3902 : 3903,
                          QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                              .arg(verb));
        }
        // Only an outer COMMIT ends the transaction; ROLLBACK at any depth rolls it all back and
        // zeroes the depth.
        if (verb == QLatin1String("COMMIT") && depth > 1) {
            --depth;
            return true;
        }
        depth = 0;
        return e.exec(verb);
    });
}

void Translator::simple(const Node& n, Program& out)
{
    const Toks& in = n.toks;
    if (in.empty())
        return;
    const Token& f = in.front();
    const Token* second = in.size() > 1 ? &in[1] : nullptr;
    auto secondIs = [&](const char* w) { return second && second->is(w); };

    // Forms that need no rewriting of their tokens
    if (f.is("SET")) {
        // SET of a variable fails; any other SET option is accepted as an empty step that does
        // nothing.
        if (second && second->kind == Token::Variable)
            out.push_back(failStep(errors::variablesNotSupported()));
        else
            out.push_back(Step{});
        return;
    }
    // These statements are accepted and ignored; each gives an empty step.
    if (f.is("PRINT") || f.is("GRANT") || f.is("REVOKE") || f.is("DENY") || f.is("DBCC") ||
        f.is("CHECKPOINT") ||
        (f.is("ALTER") && (secondIs("DATABASE") || secondIs("INDEX") || secondIs("AUTHORIZATION")))) {
        out.push_back(Step{});
        return;
    }
    if (f.is("BEGIN") || f.is("COMMIT") || f.is("ROLLBACK") || f.is("SAVE")) {
        if (f.is("SAVE")) {
            out.push_back(Step{});
            return;
        }
        // COMMIT and ROLLBACK pass the token's upper-case text as the verb that is run.
        out.push_back(transactionStep(f.is("BEGIN") ? QStringLiteral("BEGIN") : f.upper));
        return;
    }
    if (f.is("USE")) {
        // The database name and the current one are captured now. At run time USE succeeds only
        // for the current database; a known other database and a missing one fail with different
        // errors.
        const QString db = second ? second->text : QString();
        const QString current = currentDb;
        out.push_back(nativeStep([db, current](Engine& e) {
            if (sameName(db, current))
                return true;
            if (e.databaseFile(db).isEmpty())
                return e.fail(errors::databaseMissing(db));
            return e.fail(errors::notOnEmbeddedEngine(QStringLiteral("USE of another database")));
        }));
        return;
    }
    if (f.is("RAISERROR")) {
        QString msg;
        int severity = 16;
        // Message and severity are read at fixed token places, as in RAISERROR('text', 16, 1): the
        // message is token 2 and the severity token 4. Severity defaults to 16. Above 10 the step
        // fails with the message; at 10 or below it does nothing.
        if (in.size() > 2 && (in[2].kind == Token::String || in[2].kind == Token::NString))
            msg = in[2].text;
        if (in.size() > 4 && in[4].kind == Token::Number)
            severity = in[4].text.toInt();
        if (severity > 10)
            out.push_back(failStep(errors::raised(msg)));
        else
            out.push_back(Step{});
        return;
    }
    if (f.is("DECLARE") || f.is("WHILE") || f.is("RETURN") || f.is("WAITFOR") || f.is("OPEN") ||
        f.is("FETCH") || f.is("CLOSE") || f.is("DEALLOCATE")) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(f.upper)));
        return;
    }
    if (f.is("DISABLE") || f.is("ENABLE")) {
        Ctx ctx;
        ctx.currentDb = currentDb;
        const Toks t = normalize(in, 0, in.size(), ctx);
        // Token 1 is where the trigger's name begins; the ENABLE or DISABLE word decides the
        // switch.
        triggerSwitch(t, 1, QString(), f.is("ENABLE"), out);
        return;
    }
    if (f.is("CREATE") && (secondIs("DATABASE") || secondIs("LOGIN") || secondIs("USER"))) {
        if (secondIs("DATABASE")) {
            const QString db = in.size() > 2 ? in[2].text : QString();
            out.push_back(nativeStep([db](Engine& e) { return createDatabase(e, db); }));
        } else if (secondIs("USER")) {
            const QString user = in.size() > 2 ? in[2].text : QString();
            QString login = user;
            // The login defaults to the user's name. Each FOR LOGIN name later in the statement
            // replaces it, so the last one wins.
            for (size_t k = 3; k + 2 < in.size(); ++k)
                if (in[k].is("FOR") && in[k + 1].is("LOGIN"))
                    login = in[k + 2].text;
            out.push_back(nativeStep([user, login](Engine& e) { return createUser(e, user, login); }));
        } else {
            out.push_back(failStep(errors::createLoginNotSupported()));
        }
        return;
    }
    if (f.is("EXEC") || f.is("EXECUTE")) {
        Ctx ctx;
        exec(in, ctx, out);
        return;
    }

    Ctx ctx;
    ctx.currentDb = currentDb;
    const Toks t = normalize(in, 0, in.size(), ctx);
    // Normalizing can fail or meet a variable; either becomes a failing step before any verb is
    // handled.
    if (ctx.failed) {
        out.push_back(failStep(ctx.error));
        return;
    }
    if (ctx.variables) {
        out.push_back(failStep(errors::variablesNotSupported()));
        return;
    }
    if (f.is("TRUNCATE")) {
        truncate(t, ctx, out);
        return;
    }
    if (f.is("UPDATE") || f.is("DELETE") || f.is("INSERT") || f.is("MERGE")) {
        QString sql = f.is("UPDATE")   ? update(t, ctx)
                      : f.is("DELETE") ? del(t, ctx)
                      : f.is("INSERT") ? insert(t, ctx)
                                       : sqlText(t);
        if (ctx.failed) {
            out.push_back(failStep(ctx.error));
            return;
        }
        Step s = sqlStep(sql, ctx.attach);
        s.rows = false;
        s.missingNative = -1; // DML: records affected
        std::shared_ptr<ColumnTexts> texts = f.is("UPDATE")   ? updateTexts(t)
                                             : f.is("INSERT") ? insertTexts(t)
                                                              : nullptr;
        if (texts && !texts->places.empty()) {
            texts->tokens = t;
            const bool isUpdate = f.is("UPDATE");
            // The rebuild copies this translator, so a later rebuild from changed tokens uses this
            // call's current database. Only UPDATE and INSERT get one, and only when their column
            // texts have places.
            texts->build = [self = *this, isUpdate](const Toks& changed) mutable {
                Ctx c;
                return isUpdate ? self.update(changed, c) : self.insert(changed, c);
            };
            s.texts = std::move(texts);
        }
        out.push_back(s);
        return;
    }
    if (f.is("SELECT") || f.is("WITH") || f.is("VALUES")) {
        const QString sql = f.is("SELECT") ? select(t, ctx) : sqlText(t);
        Step s = sqlStep(sql, ctx.attach);
        // select() can produce a CREATE statement; that step returns no rows.
        s.rows = !sql.startsWith(QLatin1String("CREATE"));
        out.push_back(s);
        return;
    }
    if (f.is("CREATE")) {
        size_t k = 1;
        // An optional UNIQUE is skipped to find INDEX.
        if (k < t.size() && t[k].is("UNIQUE"))
            ++k;
        if (k < t.size() && t[k].is("INDEX")) {
            createIndex(t, ctx, out);
            return;
        }
        if (secondIs("TABLE")) {
            createTable(t, ctx, out);
            return;
        }
    }
    if (f.is("ALTER") && secondIs("TABLE")) {
        alterTable(t, ctx, out);
        return;
    }
    if (f.is("DROP")) {
        drop(t, ctx, out);
        return;
    }
    // Any other statement runs as its normalized text.
    out.push_back(sqlStep(sqlText(t), ctx.attach));
}

void Translator::node(const Node& n, Program& out)
{
    switch (n.kind) {
    case Node::Simple:
        simple(n, out);
        return;
    case Node::Block:
        for (const Node& k : n.kids)
            node(k, out);
        return;
    case Node::Module:
        module(n, out);
        return;
    case Node::If: {
        Ctx ctx;
        ctx.currentDb = currentDb;
        const Toks cond = normalize(n.toks, 0, n.toks.size(), ctx);
        // A condition that fails to normalize, uses a variable or is empty, or an IF with no
        // branch, gives one failing step. The normalize error wins, then the variable error, then
        // a syntax error near IF.
        if (ctx.failed || ctx.variables || cond.empty() || n.kids.empty()) {
            out.push_back(failStep(ctx.failed      ? ctx.error
                                   : ctx.variables ? errors::variablesNotSupported()
                                                   : errors::syntaxNear(QStringLiteral("IF"))));
            return;
        }
        Step s;
        s.kind = Step::If;
        // The condition is wrapped in a CASE so its query returns 1 or 0. The first child node
        // fills the then-steps, and a second one, if present, fills the else-steps.
        s.sql = QLatin1String("SELECT CASE WHEN ") + sqlText(cond) + QLatin1String(" THEN 1 ELSE 0 END");
        s.attach = ctx.attach;
        node(n.kids[0], s.thenSteps);
        if (n.kids.size() > 1)
            node(n.kids[1], s.elseSteps);
        out.push_back(std::move(s));
        return;
    }
    }
}

} // namespace detail

using namespace detail;

namespace {

void encode(Program& p)
{
    // Caches the UTF-8 text of every SQL step, walking into both branches of IF steps at any
    // depth.
    for (Step& s : p) {
        if (s.kind == Step::Sql)
            s.utf8 = s.sql.toUtf8();
        encode(s.thenSteps);
        encode(s.elseSteps);
    }
}
} // namespace

Program translate(const QString& tsql, const QString& currentDb)
{
    Program program;
    const LexResult lr = tokenize(tsql);
    // An unclosed quote stops the whole batch: the program is one failing step that quotes the
    // last 40 characters of the text.
    if (lr.unterminated) {
        program.push_back(failStep(errors::unclosedQuote(tsql.right(40))));
        return program;
    }
    const std::vector<Node> nodes = parseBatch(lr.tokens, tsql);
    Translator tr;
    tr.currentDb = currentDb;
    for (const Node& n : nodes)
        tr.node(n, program);
    encode(program);
    return program;
}

QString rewriteExpression(const QString& tsql, const QString& currentDb, QStringList* attach)
{
    const LexResult lr = tokenize(tsql);
    Ctx ctx;
    ctx.currentDb = currentDb;
    // A normalize failure is not reported here. The rewritten text is returned as it is, and the
    // databases to attach are copied out when asked for.
    const Toks t = normalize(lr.tokens, 0, lr.tokens.size(), ctx);
    if (attach)
        *attach = ctx.attach;
    return sqlText(t);
}

} // namespace dialect
