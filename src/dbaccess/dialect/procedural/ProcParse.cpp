// Reading procedural T-SQL into statements (Tree.h). Plain statements are cut and translated by the
// layer's own parser and translator; this reader takes the words they do not know.

#include "dbaccess/dialect/procedural/Tree.h"

#include <QSet>

namespace dialect::procedural {

using namespace detail;

namespace {

bool proceduralWord(const Token& t)
{
    static const char* const words[] = {"DECLARE", "WHILE", "BREAK",    "CONTINUE", "RETURN",
                                        "THROW",   "OPEN",  "FETCH",    "CLOSE",    "DEALLOCATE",
                                        "GOTO",    "PRINT", "RAISERROR"};
    for (const char* w : words)
        if (t.is(w))
            return true;
    return false;
}

// Whether a token, at depth 0 after a condition's first token, begins the statement the condition guards.
bool endsCondition(const Token& t)
{
    return (t.kind == Token::Word && isKeyword(t, EndsCondition)) || proceduralWord(t);
}

bool internalName(const QString& lowerName)
{
    return lowerName.startsWith(QLatin1String("@__"));
}

Token variableToken(const QString& name, bool space)
{
    return madeToken(Token::Variable, name, space);
}

Token numberToken(const QString& text)
{
    return madeToken(Token::Number, text, true);
}

class BodyParser {
public:
    BodyParser(const Toks& t, size_t from, const QString& src, const QString& currentDb, DateOrder order)
        : t_(t), src_(src), i_(from)
    {
        tr_.currentDb = currentDb;
        tr_.dateOrder = order;
        tr_.variablesBound = true;
    }

    std::optional<SqlError> error;
    QSet<QString> declared;
    QString triggerName;

    std::vector<Stmt> all()
    {
        std::vector<Stmt> out;
        while (!error && skip()) {
            direct_ = true;
            out.push_back(statement());
        }
        jumpsReachTheirLabels();
        return out;
    }

private:
    bool skip()
    {
        while (i_ < t_.size() && (t_[i_].isOp(";") || isGoAt(t_, i_))) {
            if (isGoAt(t_, i_) && i_ + 1 < t_.size() && t_[i_ + 1].kind == Token::Number &&
                t_[i_ + 1].line == t_[i_].line)
                ++i_;
            ++i_;
        }
        return i_ < t_.size();
    }

    void syntax(const QString& near)
    {
        if (!error)
            error = errors::syntaxNear(near);
    }

    bool at(const char* w, size_t k) const { return k < t_.size() && t_[k].is(w); }

    // The tokens of the plain statement at i_, as the layer's parser cuts it.
    Node plainNode() { return parseStatementAt(t_, src_, i_); }

    void checkVariables(const Toks& toks)
    {
        for (const Token& t : toks) {
            if (t.kind != Token::Variable || t.text.startsWith(QLatin1String("@@")))
                continue;
            const QString name = t.text.toLower();
            if (!internalName(name) && !declared.contains(name) && !error)
                error = errors::error(137,
                                      QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text));
        }
    }

    // Translated statements: a compile error or refusal of the layer is the batch's.
    void translated(Program& p)
    {
        if (tr_.syntaxError && !error)
            error = *tr_.syntaxError;
        for (Step& s : p) {
            if (s.kind == Step::Fail && !s.raised && !error &&
                (errors::reachOf(s.error.native) == errors::Reach::Compile ||
                 s.error.native == errors::native::NotOnEmbeddedEngine))
                error = s.error;
            if (s.kind == Step::Sql)
                s.utf8 = s.sql.toUtf8();
        }
    }

    Program translate(const Node& n)
    {
        checkVariables(n.toks);
        Program p;
        const size_t from = p.size();
        tr_.node(n, p);
        (void)from;
        inlineCatalogViews(p, LexResult{n.toks, false});
        translated(p);
        return p;
    }

    // "SELECT <toks>": one query step.
    Query query(const Toks& toks)
    {
        Node n;
        n.toks = toks;
        Query q;
        if (toks.empty() || error)
            return q;
        const Program p = translate(n);
        if (p.size() == 1 && p[0].kind == Step::Sql)
            q.step = p[0];
        else if (!error)
            error =
                p.size() == 1 && p[0].kind == Step::Fail ? p[0].error : errors::syntaxNear(toks.front().text);
        return q;
    }

    Query selectOf(const Toks& expressions)
    {
        Toks toks{word("SELECT")};
        toks.insert(toks.end(), expressions.begin(), expressions.end());
        return query(toks);
    }

    Query condition(const Toks& cond)
    {
        Toks toks{word("SELECT"), word("CASE"), word("WHEN")};
        toks.insert(toks.end(), cond.begin(), cond.end());
        toks.push_back(word("THEN"));
        toks.push_back(numberToken(QStringLiteral("1")));
        toks.push_back(word("ELSE"));
        toks.push_back(numberToken(QStringLiteral("0")));
        toks.push_back(word("END"));
        return query(toks);
    }

    Toks conditionTokens()
    {
        Toks cond;
        int depth = 0;
        while (i_ < t_.size()) {
            const Token& t = t_[i_];
            if (depth == 0 && (t.isOp(";") || isGoAt(t_, i_) || (!cond.empty() && endsCondition(t))))
                break;
            if (t.isOp("("))
                ++depth;
            else if (t.isOp(")"))
                --depth;
            cond.push_back(t);
            ++i_;
        }
        return cond;
    }

    Stmt block(const char* closer, bool direct = false)
    {
        Stmt s;
        s.kind = Stmt::Block;
        const int outer = list_;
        list_ = int(lists_.size());
        lists_.push_back({outer, direct});
        while (!error && skip() && !t_[i_].is("END")) {
            direct_ = true;
            s.kids.push_back(statement());
        }
        list_ = outer;
        if (error)
            return s;
        if (i_ >= t_.size()) {
            syntax(QStringLiteral("END"));
            return s;
        }
        ++i_; // END
        if (closer) {
            if (!at(closer, i_)) {
                syntax(i_ < t_.size() ? t_[i_].text : QStringLiteral("END"));
                return s;
            }
            ++i_;
        }
        return s;
    }

    Stmt statement()
    {
        const int line = t_[i_].line + 1;
        const bool direct = direct_;
        direct_ = false;
        Stmt s = statementAt(direct);
        s.line = line;
        return s;
    }

    Stmt statementAt(bool direct)
    {
        const Token& w = t_[i_];
        if (w.is("BEGIN") && at("TRY", i_ + 1)) {
            i_ += 2;
            Stmt s;
            s.kind = Stmt::Try;
            s.kids.push_back(block("TRY"));
            skip();
            if (!at("BEGIN", i_) || !at("CATCH", i_ + 1)) {
                syntax(i_ < t_.size() ? t_[i_].text : QStringLiteral("TRY"));
                return s;
            }
            i_ += 2;
            s.kids.push_back(block("CATCH"));
            return s;
        }
        if (w.is("BEGIN") && i_ + 1 < t_.size() && !t_[i_ + 1].isOp(";") && !isGoAt(t_, i_ + 1) &&
            !(t_[i_ + 1].is("TRAN") || t_[i_ + 1].is("TRANSACTION") || t_[i_ + 1].is("DISTRIBUTED") ||
              t_[i_ + 1].is("DEFERRED") || t_[i_ + 1].is("IMMEDIATE") || t_[i_ + 1].is("EXCLUSIVE"))) {
            ++i_;
            return block(nullptr, direct);
        }
        if (w.is("IF") || w.is("WHILE")) {
            ++i_;
            Stmt s;
            s.kind = w.is("IF") ? Stmt::If : Stmt::While;
            const Toks cond = conditionTokens();
            if (cond.empty() || !skip()) {
                syntax(w.text);
                return s;
            }
            s.query = condition(cond);
            s.kids.push_back(statement());
            if (s.kind == Stmt::If) {
                size_t k = i_;
                while (k < t_.size() && t_[k].isOp(";"))
                    ++k;
                if (at("ELSE", k)) {
                    i_ = k + 1;
                    if (!skip()) {
                        syntax(QStringLiteral("ELSE"));
                        return s;
                    }
                    s.kids.push_back(statement());
                }
            }
            return s;
        }
        if (w.is("ELSE") || w.is("END")) {
            syntax(w.text);
            ++i_;
            return {};
        }
        if (w.is("BREAK") || w.is("CONTINUE")) {
            ++i_;
            Stmt s;
            s.kind = w.is("BREAK") ? Stmt::Break : Stmt::Continue;
            return s;
        }
        if (w.is("GOTO"))
            return jump();
        if (w.kind == Token::Word && i_ + 1 < t_.size() && t_[i_ + 1].isOp(":"))
            return label();
        if (w.is("OPEN") || w.is("CLOSE") || w.is("DEALLOCATE"))
            return cursorVerb();
        if (w.is("FETCH"))
            return fetch();
        if (w.is("DECLARE"))
            return declare();
        if (w.is("SET") && i_ + 1 < t_.size() && t_[i_ + 1].kind == Token::Variable &&
            !t_[i_ + 1].text.startsWith(QLatin1String("@@")))
            return assign();
        if (w.is("SELECT") && assigningSelect(i_))
            return selectAssign();
        if (w.is("RETURN") || w.is("PRINT") || w.is("THROW") || w.is("RAISERROR"))
            return withValues();
        if (w.is("EXEC") || w.is("EXECUTE"))
            return exec();
        if (w.is("ROLLBACK") && !triggerName.isEmpty()) {
            plainNode();
            Stmt s;
            s.kind = Stmt::TriggerRollback;
            return s;
        }
        const size_t start = i_;
        Node n = plainNode();
        currentOf(n.toks);
        if (w.is("INSERT")) {
            const size_t at = std::min(findTop(n.toks, 1, n.toks.size(), "EXEC"),
                                       findTop(n.toks, 1, n.toks.size(), "EXECUTE"));
            if (at != npos) {
                // the procedure's arguments end where a statement begins (the reader took it for the
                // INSERT's)
                for (size_t k = at + 2; k < n.toks.size(); ++k) {
                    if (!n.toks[k - 1].isOp(",") && !n.toks[k - 1].isOp("=") &&
                        n.toks[k].kind == Token::Word && endsCondition(n.toks[k]) &&
                        !n.toks[k].is("OUTPUT") && !n.toks[k].is("OUT")) {
                        i_ = start + k;
                        n.toks.resize(k);
                        break;
                    }
                }
                return insertExec(n, at);
            }
        }
        Stmt s;
        if (n.kind == Node::Module && !error && !firstInBatch(t_, n))
            error = notFirstInBatch(n);
        s.program = translate(n);
        return s;
    }

    Stmt jump()
    {
        Stmt s;
        s.kind = Stmt::Goto;
        if (i_ + 1 >= t_.size() || !t_[i_ + 1].isName()) {
            syntax(QStringLiteral("GOTO"));
            return s;
        }
        s.name = t_[i_ + 1].text.toLower();
        jumps_.push_back({s.name, t_[i_ + 1].text, list_});
        i_ += 2;
        return s;
    }

    Stmt label()
    {
        Stmt s;
        s.kind = Stmt::Label;
        s.name = t_[i_].text.toLower();
        if (labels_.contains(s.name) && !error)
            error = errors::error(132, QStringLiteral("The label '%1' has already been declared. Label names "
                                                      "must be unique within a query batch or stored "
                                                      "procedure.")
                                           .arg(t_[i_].text));
        labels_.insert(s.name, list_);
        i_ += 2;
        return s;
    }

    // A GOTO goes on at its label when the label stands in a statement list around it, or in a BEGIN ... END
    // of such a list; the interpreter looks for it there.
    void jumpsReachTheirLabels()
    {
        for (const Jump& j : jumps_) {
            if (error)
                return;
            const auto found = labels_.constFind(j.label);
            if (found == labels_.constEnd()) {
                error = errors::error(
                    133,
                    QStringLiteral("A GOTO statement references the label '%1' but the label has not been "
                                   "declared.")
                        .arg(j.written));
                return;
            }
            QSet<int> around;
            for (int l = j.list; l >= 0; l = lists_[size_t(l)].first)
                around.insert(l);
            int l = *found;
            while (!around.contains(l) && lists_[size_t(l)].second)
                l = lists_[size_t(l)].first;
            if (!around.contains(l))
                error = errors::notOnEmbeddedEngine(QStringLiteral("GOTO into a loop, IF or TRY block"));
        }
    }

    // WHERE CURRENT OF [GLOBAL] cursor: the row the cursor stands on, by its rowid (bound when it runs).
    void currentOf(Toks& t)
    {
        for (size_t k = 2; k + 1 < t.size(); ++k) {
            if (!t[k].is("OF") || !t[k - 1].is("CURRENT") || !t[k - 2].is("WHERE"))
                continue;
            size_t j = k + 1;
            if (t[j].is("GLOBAL") && j + 1 < t.size())
                ++j;
            const bool variable = t[j].kind == Token::Variable;
            if (variable)
                checkVariables({t[j]});
            else if (!t[j].isName())
                continue;
            const QString bound = (variable ? QLatin1String("@__current_of_v_") + t[j].text.mid(1)
                                            : QLatin1String("@__current_of_n_") + t[j].text)
                                      .toLower();
            Toks rowid{word("rowid"), op("=", true), variableToken(bound, true)};
            t.erase(t.begin() + long(k) - 1, t.begin() + long(j) + 1);
            t.insert(t.begin() + long(k) - 1, rowid.begin(), rowid.end());
        }
    }

    // INSERT [INTO] t [(columns)] EXEC ...: the rows go through a table of their own
    Stmt insertExec(const Node& n, size_t at)
    {
        Stmt s;
        s.kind = Stmt::InsertExec;
        s.kids.push_back(execOf(Toks(n.toks.begin() + long(at), n.toks.end())));
        Node insert;
        insert.toks.assign(n.toks.begin(), n.toks.begin() + long(at));
        for (const char* w : {"SELECT", "*", "FROM"}) {
            Token x = QLatin1String(w) == QLatin1String("*") ? op("*", true) : word(w);
            insert.toks.push_back(x);
        }
        Token rows;
        rows.kind = Token::TempName;
        rows.text = QStringLiteral("#__insert_exec");
        rows.spaceBefore = true;
        insert.toks.push_back(rows);
        s.program = translate(insert);
        return s;
    }

    // DECLARE @t TABLE (...): a table of the batch's own, made again each time the declaration runs
    Stmt tableVariable(const Node& n)
    {
        Stmt s;
        const Toks& t = n.toks;
        size_t k = 2;
        if (k < t.size() && t[k].is("AS"))
            ++k;
        ++k; // TABLE
        Node create;
        create.toks = {word("CREATE", false), word("TABLE"), t[1]};
        create.toks.insert(create.toks.end(), t.begin() + long(k), t.end());
        s.program.push_back(sqlStep(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(t[1].text)));
        s.program.back().utf8 = s.program.back().sql.toUtf8();
        const Program made = translate(create);
        s.program.insert(s.program.end(), made.begin(), made.end());
        tableVariables << t[1].text;
        return s;
    }

public:
    QStringList tableVariables;
    bool cursorVariables = false;

private:
    static size_t afterTop(const Toks& t, size_t k)
    {
        if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL")))
            ++k;
        if (k < t.size() && t[k].is("TOP")) {
            ++k;
            if (k < t.size() && t[k].isOp("("))
                k = matchParen(t, k) + 1;
            else
                ++k;
            if (k < t.size() && t[k].is("PERCENT"))
                ++k;
        }
        return k;
    }

    bool assigningSelect(size_t k) const
    {
        k = afterTop(t_, k + 1);
        return k + 1 < t_.size() && t_[k].kind == Token::Variable &&
               !t_[k].text.startsWith(QLatin1String("@@")) && t_[k + 1].isOp("=");
    }

    Stmt assign()
    {
        Node n = plainNode();
        Stmt s;
        s.kind = Stmt::Assign;
        const Toks& t = n.toks;
        const QString name = t[1].text.toLower();
        s.targets.push_back({name, QString()});
        checkVariables({t[1]});
        size_t k = 2;
        Toks expr;
        if (k < t.size() && t[k].isOp("=")) {
            expr.assign(t.begin() + long(k) + 1, t.end());
        } else if (k < t.size() && t[k].kind == Token::Op && t[k].text.size() == 2 &&
                   t[k].text.endsWith(QLatin1Char('=')) && QStringLiteral("+-*/%").contains(t[k].text[0])) {
            // SET @v += x is SET @v = @v + (x)
            expr.push_back(variableToken(t[1].text, true));
            Token sign = t[k];
            sign.text = t[k].text.left(1);
            expr.push_back(sign);
            expr.push_back(op("("));
            expr.insert(expr.end(), t.begin() + long(k) + 1, t.end());
            expr.push_back(op(")"));
        }
        if (k + 1 < t.size() && t[k].isOp("=") && t[k + 1].is("CURSOR")) {
            // SET @c = CURSOR [options] FOR select
            Stmt c = cursorOf(t, k + 2);
            c.variable = name;
            return c;
        }
        if (expr.empty()) {
            syntax(t.size() > 2 ? t[2].text : t[1].text);
            return s;
        }
        s.query = selectOf(expr);
        return s;
    }

    Stmt selectAssign()
    {
        Node n = plainNode();
        Stmt s;
        s.kind = Stmt::SelectAssign;
        const Toks& t = n.toks;
        const size_t first = afterTop(t, 1);
        size_t listEnd = findTop(t, first, t.size(), "FROM");
        for (const char* w : {"WHERE", "GROUP", "ORDER", "HAVING", "UNION"})
            listEnd = std::min(listEnd, findTop(t, first, t.size(), w));
        if (listEnd == npos)
            listEnd = t.size();
        Toks rewritten(t.begin(), t.begin() + long(first));
        bool firstItem = true;
        for (const auto& [a, b] : splitCommas(t, first, listEnd)) {
            if (b < a + 3 || t[a].kind != Token::Variable || !t[a + 1].isOp("=")) {
                // SQL Server: a SELECT that assigns cannot also return data (141)
                if (!error)
                    error =
                        errors::error(141, QStringLiteral("A SELECT statement that assigns a value to a "
                                                          "variable must not be combined with data-retrieval "
                                                          "operations."));
                return s;
            }
            checkVariables({t[a]});
            s.targets.push_back({t[a].text.toLower(), QString()});
            if (!firstItem)
                rewritten.push_back(op(","));
            firstItem = false;
            rewritten.insert(rewritten.end(), t.begin() + long(a) + 2, t.begin() + long(b));
        }
        rewritten.insert(rewritten.end(), t.begin() + long(listEnd), t.end());
        s.query = query(rewritten);
        return s;
    }

    Stmt declare()
    {
        Stmt s;
        s.kind = Stmt::Declare;
        // DECLARE name CURSOR ... FOR select
        if (i_ + 1 < t_.size() && t_[i_ + 1].isName() &&
            (at("CURSOR", i_ + 2) || at("INSENSITIVE", i_ + 2) || at("SCROLL", i_ + 2)))
            return declareCursor();
        Node n = plainNode();
        const Toks& t = n.toks;
        if (t.size() > 3 && t[1].kind == Token::TempName && t[1].text.startsWith(QLatin1String("#__tv")) &&
            (t[2].is("TABLE") || (t[2].is("AS") && t[3].is("TABLE"))))
            return tableVariable(n);
        Toks values;
        for (const auto& [a, b] : splitCommas(t, 1, t.size())) {
            if (a >= b || t[a].kind != Token::Variable) {
                syntax(a < t.size() ? t[a].text : QStringLiteral("DECLARE"));
                return s;
            }
            const QString name = t[a].text.toLower();
            size_t k = a + 1;
            if (k < b && t[k].is("AS"))
                ++k;
            if (k + 1 == b && t[k].is("CURSOR")) {
                declared.insert(name);
                cursorVariables = true;
                s.targets.push_back({name, QStringLiteral("cursor")});
                s.columns.push_back(-1);
                continue;
            }
            if (k < b && (t[k].is("TABLE") || t[k].is("CURSOR"))) {
                s.kind = Stmt::Refused;
                s.error =
                    errors::notOnEmbeddedEngine(t[k].is("TABLE") ? QStringLiteral("A table variable declared "
                                                                                  "with others")
                                                                 : QStringLiteral("Cursor variables"));
                if (!error)
                    error = s.error;
                return s;
            }
            const TypeInfo type = readType(t, k, b);
            if (type.sql.isEmpty()) {
                syntax(k < b ? t[k].text : t[a].text);
                return s;
            }
            if (declared.contains(name) && !error)
                error =
                    errors::error(134, QStringLiteral("The variable name '%1' has already been declared. "
                                                      "Variable names must be unique within a query batch "
                                                      "or stored procedure.")
                                           .arg(t[a].text));
            s.targets.push_back({name, type.sql});
            k = type.end;
            if (k < b && t[k].isOp("=")) {
                if (!values.empty())
                    values.push_back(op(","));
                values.insert(values.end(), t.begin() + long(k) + 1, t.begin() + long(b));
                s.columns.push_back(
                    int(std::count_if(s.columns.begin(), s.columns.end(), [](int c) { return c >= 0; })));
            } else if (k < b) {
                syntax(t[k].text);
                return s;
            } else {
                s.columns.push_back(-1);
            }
            // an initial value may name the variables declared before it, not this one
            if (!values.empty())
                checkVariables(Toks(t.begin() + long(k), t.begin() + long(b)));
            declared.insert(name);
        }
        if (!values.empty())
            s.query = selectOf(values);
        return s;
    }

    Stmt declareCursor()
    {
        Node n = plainNode();
        Stmt s = cursorOf(n.toks, 2);
        s.name = n.toks[1].text.toLower();
        return s;
    }

    // The options from k, FOR and the query of a cursor.
    Stmt cursorOf(const Toks& t, size_t k)
    {
        Stmt s;
        s.kind = Stmt::DeclareCursor;
        const size_t forAt = findTop(t, k, t.size(), "FOR");
        if (forAt == npos || forAt + 1 >= t.size()) {
            syntax(t.back().text);
            return s;
        }
        // a read-only cursor is never written through: it reads no keys
        bool readOnly = false;
        for (size_t j = k; j < forAt; ++j) {
            if (t[j].is("KEYSET") || t[j].is("DYNAMIC"))
                s.direction = t[j].upper;
            readOnly = readOnly || t[j].is("FAST_FORWARD") || t[j].is("READ_ONLY") || t[j].is("STATIC") ||
                       t[j].is("INSENSITIVE");
        }
        size_t end = t.size();
        // FOR UPDATE [OF ...] and FOR READ ONLY after the query
        const size_t tail = findTop(t, forAt + 1, t.size(), "FOR");
        if (tail != npos) {
            end = tail;
            readOnly = readOnly || (tail + 1 < t.size() && t[tail + 1].is("READ"));
        }
        const Toks select(t.begin() + long(forAt) + 1, t.begin() + long(end));
        s.query = query(select);
        if (readOnly)
            s.direction = QStringLiteral("READ_ONLY");
        else
            keyedQueries(select, s);
        return s;
    }

    // Over one base table a cursor also reads each row's rowid (first column of kids[0]'s query), so that
    // WHERE CURRENT OF finds the row and KEYSET and DYNAMIC read it again (kids[1]'s query, by
    // @__cursor_key). Where SQLite cannot read a rowid (a view) the cursor reads as written.
    void keyedQueries(const Toks& t, Stmt& s)
    {
        if (error || t.empty() || !t[0].is("SELECT"))
            return;
        if (t.size() > 1 && t[1].is("DISTINCT"))
            return;
        const size_t first = afterTop(t, 1);
        const size_t from = findTop(t, first, t.size(), "FROM");
        if (from == npos || from + 1 >= t.size())
            return;
        for (const char* w : {"JOIN", "GROUP", "UNION", "EXCEPT", "INTERSECT", "HAVING", "APPLY"})
            if (findTop(t, from, t.size(), w) != npos)
                return;
        size_t end = std::min(findTop(t, from, t.size(), "WHERE"), findTop(t, from, t.size(), "ORDER"));
        if (end == npos)
            end = t.size();
        // the table, [schema.]name [[AS] alias], and nothing else
        size_t k = from + 1;
        Token table;
        while (k < end && (t[k].isName() || t[k].kind == Token::TempName || t[k].isOp("."))) {
            if (!t[k].isOp("."))
                table = t[k];
            ++k;
            if (k < end && !t[k].isOp(".") && !t[k - 1].isOp("."))
                break;
        }
        if (k < end && t[k].is("AS"))
            ++k;
        if (k < end && t[k].isName())
            table = t[k++];
        if (k != end || table.text.isEmpty() || table.isOp("("))
            return;
        auto rowidOf = [&]() {
            Token dot = op(".");
            dot.spaceBefore = false;
            Token rowid = word("rowid", false);
            return Toks{table, dot, rowid};
        };
        Toks keyed(t.begin(), t.begin() + long(first));
        for (const Token& x : rowidOf())
            keyed.push_back(x);
        keyed.push_back(op(","));
        keyed.insert(keyed.end(), t.begin() + long(first), t.end());
        Stmt withKey;
        withKey.query = query(keyed);
        Stmt again;
        if (!s.direction.isEmpty()) {
            Toks reread(t.begin(), t.begin() + long(end));
            reread.push_back(word("WHERE"));
            for (const Token& x : rowidOf())
                reread.push_back(x);
            reread.push_back(op("="));
            reread.push_back(variableToken(QStringLiteral("@__cursor_key"), true));
            again.query = query(reread);
        }
        if (error) {
            error.reset(); // read as written
            return;
        }
        s.kids.push_back(std::move(withKey));
        s.kids.push_back(std::move(again));
    }

    // A cursor's name, or the variable holding it (`variable` set).
    QString cursorName(size_t& k, QString* variable = nullptr)
    {
        if (k < t_.size() && t_[k].is("GLOBAL"))
            ++k;
        if (variable && k < t_.size() && t_[k].kind == Token::Variable &&
            !t_[k].text.startsWith(QLatin1String("@@"))) {
            checkVariables({t_[k]});
            *variable = t_[k].text.toLower();
            return t_[k++].text.toLower();
        }
        return k < t_.size() && t_[k].isName() ? t_[k++].text.toLower() : QString();
    }

    Stmt cursorVerb()
    {
        Stmt s;
        const Token& w = t_[i_];
        s.kind = w.is("OPEN") ? Stmt::Open : w.is("CLOSE") ? Stmt::Close : Stmt::Deallocate;
        size_t k = i_ + 1;
        s.name = cursorName(k, &s.variable);
        if (s.name.isEmpty())
            syntax(w.text);
        i_ = k;
        return s;
    }

    Stmt fetch()
    {
        Stmt s;
        s.kind = Stmt::Fetch;
        size_t k = i_ + 1;
        s.direction = QStringLiteral("NEXT");
        Toks number;
        if (k < t_.size() &&
            (t_[k].is("NEXT") || t_[k].is("PRIOR") || t_[k].is("FIRST") || t_[k].is("LAST"))) {
            s.direction = t_[k++].upper;
        } else if (k < t_.size() && (t_[k].is("ABSOLUTE") || t_[k].is("RELATIVE"))) {
            s.direction = t_[k++].upper;
            if (k < t_.size() && t_[k].isOp("-"))
                number.push_back(t_[k++]);
            if (k < t_.size())
                number.push_back(t_[k++]);
        }
        if (at("FROM", k))
            ++k;
        s.name = cursorName(k, &s.variable);
        if (s.name.isEmpty()) {
            syntax(QStringLiteral("FETCH"));
            return s;
        }
        if (at("INTO", k)) {
            ++k;
            while (k < t_.size() && t_[k].kind == Token::Variable) {
                checkVariables({t_[k]});
                s.targets.push_back({t_[k].text.toLower(), QString()});
                ++k;
                if (k < t_.size() && t_[k].isOp(","))
                    ++k;
                else
                    break;
            }
        }
        i_ = k;
        if (!number.empty())
            s.query = selectOf(number);
        return s;
    }

    Stmt withValues()
    {
        const Token w = t_[i_];
        Node n = plainNode();
        const Toks& t = n.toks;
        Stmt s;
        s.kind = w.is("RETURN")  ? Stmt::Return
                 : w.is("PRINT") ? Stmt::Print
                 : w.is("THROW") ? Stmt::Throw
                                 : Stmt::Raise;
        size_t from = 1;
        size_t to = t.size();
        if (s.kind == Stmt::Raise) {
            if (t.size() < 3 || !t[1].isOp("(")) {
                syntax(t.size() > 1 ? t[1].text : w.text);
                return s;
            }
            const size_t close = matchParen(t, 1);
            if (close == npos) {
                syntax(t.back().text);
                return s;
            }
            from = 2;
            to = close; // WITH NOWAIT, LOG, SETERROR change nothing here
        }
        if (from < to) {
            s.query = selectOf(Toks(t.begin() + long(from), t.begin() + long(to)));
            s.hasQuery = true;
        }
        return s;
    }

    // The argument list of EXEC, from k to the statement's end.
    void arguments(const Toks& t, size_t k, Stmt& s)
    {
        Toks values;
        int column = 0;
        for (const auto& [a, b] : splitCommas(t, k, t.size())) {
            if (a >= b) {
                syntax(QStringLiteral(","));
                return;
            }
            Argument arg;
            size_t j = a;
            if (j + 1 < b && t[j].kind == Token::Variable && t[j + 1].isOp("=")) {
                arg.name = t[j].text.toLower();
                j += 2;
            }
            size_t end = b;
            bool output = false;
            if (end > j + 1 && (t[end - 1].is("OUTPUT") || t[end - 1].is("OUT"))) {
                output = true;
                --end;
            }
            if (j >= end) {
                syntax(t[a].text);
                return;
            }
            if (end == j + 1 && t[j].is("DEFAULT")) {
                s.args.push_back(arg);
                continue;
            }
            if (output && end == j + 1 && t[j].kind == Token::Variable)
                arg.outputVariable = t[j].text.toLower();
            Toks value(t.begin() + long(j), t.begin() + long(end));
            // a bare word is a text, as the server takes it
            if (value.size() == 1 && value[0].kind == Token::Word && !value[0].is("NULL"))
                value[0] = str(value[0].text);
            if (!values.empty())
                values.push_back(op(","));
            values.insert(values.end(), value.begin(), value.end());
            arg.column = column++;
            s.args.push_back(arg);
        }
        if (!values.empty()) {
            s.query = selectOf(values);
            s.hasQuery = true;
        }
    }

    Stmt exec()
    {
        const Node n = plainNode();
        return execOf(n.toks);
    }

    Stmt execOf(const Toks& t)
    {
        Stmt s;
        s.kind = Stmt::Exec;
        size_t k = 1;
        if (k + 1 < t.size() && t[k].kind == Token::Variable && t[k + 1].isOp("=")) {
            s.rcVariable = t[k].text.toLower();
            k += 2;
        }
        if (k < t.size() && t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos || close + 1 != t.size()) {
                syntax(t.back().text);
                return s;
            }
            s.kind = Stmt::ExecText;
            s.query = selectOf(Toks(t.begin() + long(k) + 1, t.begin() + long(close)));
            return s;
        }
        if (!s.rcVariable.isEmpty())
            checkVariables({t[1]});
        if (k < t.size() && t[k].kind == Token::Variable) {
            checkVariables({t[k]});
            s.variable = t[k++].text.toLower();
        } else {
            while (k < t.size() && (t[k].isName() || t[k].isOp("."))) {
                if (t[k].isName())
                    s.name = t[k].text;
                ++k;
                if (k < t.size() && t[k - 1].isName() && !t[k].isOp("."))
                    break;
            }
        }
        if (s.name.isEmpty() && s.variable.isEmpty()) {
            syntax(t.size() > 1 ? t[1].text : t[0].text);
            return s;
        }
        if (s.name.compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0)
            s.kind = Stmt::ExecuteSql;
        arguments(t, k, s);
        return s;
    }

    const Toks& t_;
    const QString& src_;
    size_t i_;
    Translator tr_;
    // Statement lists met so far: the one around each (-1: none) and whether it is a BEGIN ... END standing
    // in it; list 0 is the body's.
    std::vector<std::pair<int, bool>> lists_{{-1, false}};
    int list_ = 0;
    bool direct_ = false; // the statement being read stands in a list
    QHash<QString, int> labels_;
    struct Jump {
        QString label;
        QString written;
        int list;
    };
    std::vector<Jump> jumps_;
};

} // namespace

Toks withInternalNames(const Toks& in)
{
    static const char* const errorFunctions[] = {"ERROR_NUMBER", "ERROR_MESSAGE", "ERROR_SEVERITY",
                                                 "ERROR_STATE",  "ERROR_LINE",    "ERROR_PROCEDURE"};
    Toks out;
    out.reserve(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        if (t.kind == Token::Variable) {
            if (t.text.compare(QLatin1String("@@FETCH_STATUS"), Qt::CaseInsensitive) == 0 ||
                t.text.compare(QLatin1String("@@NESTLEVEL"), Qt::CaseInsensitive) == 0 ||
                t.text.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0) {
                Token v = t;
                v.text = QLatin1String("@__") + t.text.mid(2).toLower();
                out.push_back(v);
                continue;
            }
        }
        const bool call = t.kind == Token::Word && k + 2 < in.size() && in[k + 1].isOp("(");
        if (call && in[k + 2].isOp(")")) {
            bool replaced = false;
            for (const char* f : errorFunctions) {
                if (t.is(f)) {
                    Token v = variableToken(QLatin1String("@__") + t.text.toLower(), t.spaceBefore);
                    v.pos = t.pos;
                    v.end = in[k + 2].end;
                    out.push_back(v);
                    k += 2;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        // CURSOR_STATUS('local' | 'global' | 'variable', 'name')
        if (t.is("CURSOR_STATUS") && k + 5 < in.size() && in[k + 1].isOp("(") &&
            in[k + 2].kind == Token::String && in[k + 3].isOp(",") && in[k + 4].kind == Token::String &&
            in[k + 5].isOp(")")) {
            const bool variable = in[k + 2].text.compare(QLatin1String("variable"), Qt::CaseInsensitive) == 0;
            const QString name = variable ? in[k + 4].text.mid(1) : in[k + 4].text;
            Token v = variableToken(
                (QLatin1String(variable ? "@__cursor_status_v_" : "@__cursor_status_n_") + name).toLower(),
                t.spaceBefore);
            v.pos = t.pos;
            v.end = in[k + 5].end;
            out.push_back(v);
            k += 5;
            continue;
        }
        // COLUMNS_UPDATED() in a trigger, and SUBSTRING(COLUMNS_UPDATED(), n, 1) for one byte of it
        if (t.is("SUBSTRING") && k + 9 < in.size() && in[k + 1].isOp("(") &&
            in[k + 2].is("COLUMNS_UPDATED") && in[k + 3].isOp("(") && in[k + 4].isOp(")") &&
            in[k + 5].isOp(",") && in[k + 6].kind == Token::Number && in[k + 7].isOp(",") &&
            in[k + 8].text == QLatin1String("1") && in[k + 9].isOp(")")) {
            Token v = variableToken(QLatin1String("@__columns_updated_") + in[k + 6].text, t.spaceBefore);
            v.pos = t.pos;
            v.end = in[k + 9].end;
            out.push_back(v);
            k += 9;
            continue;
        }
        if (t.is("COLUMNS_UPDATED") && k + 2 < in.size() && in[k + 1].isOp("(") && in[k + 2].isOp(")")) {
            Token v = variableToken(QStringLiteral("@__columns_updated"), t.spaceBefore);
            v.pos = t.pos;
            v.end = in[k + 2].end;
            out.push_back(v);
            k += 2;
            continue;
        }
        // UPDATE(col) in a trigger: whether the statement set the column
        if (t.is("UPDATE") && k + 3 < in.size() && in[k + 1].isOp("(") && in[k + 2].isName() &&
            in[k + 3].isOp(")")) {
            Token v = variableToken(QLatin1String("@__updated_") + in[k + 2].text.toLower(), t.spaceBefore);
            v.pos = t.pos;
            v.end = in[k + 3].end;
            out.push_back(v);
            k += 3;
            continue;
        }
        out.push_back(t);
    }
    return out;
}

std::shared_ptr<const Body> parseBody(const Toks& tokens, size_t from, const QString& source,
                                      const QString& currentDb, DateOrder order,
                                      const std::vector<Parameter>& parameters, const QString& triggerName)
{
    Toks t = withInternalNames(tokens);
    // table variables are tables of the batch's own: their names stand for them wherever they are written
    QHash<QString, QString> tables;
    for (size_t k = from; k + 2 < t.size(); ++k) {
        if (!t[k].is("DECLARE") || t[k + 1].kind != Token::Variable)
            continue;
        const bool table =
            t[k + 2].is("TABLE") || (t[k + 2].is("AS") && k + 3 < t.size() && t[k + 3].is("TABLE"));
        if (table)
            tables.insert(
                t[k + 1].text.toLower(),
                QStringLiteral("#__tv%1_%2").arg(tables.size() + 1).arg(t[k + 1].text.mid(1).toLower()));
    }
    if (!tables.isEmpty())
        for (Token& x : t)
            if (x.kind == Token::Variable && tables.contains(x.text.toLower())) {
                x.text = tables.value(x.text.toLower());
                x.kind = Token::TempName;
            }
    BodyParser p(t, from, source, currentDb, order);
    p.triggerName = triggerName;
    for (const Parameter& par : parameters)
        p.declared.insert(par.name);
    auto body = std::make_shared<Body>();
    body->statements = p.all();
    body->compileError = p.error;
    body->tableVariables = p.tableVariables;
    body->cursorVariables = p.cursorVariables;
    return body;
}

bool parseParameters(const Toks& t, size_t& k, std::vector<Parameter>* out, QString* near)
{
    // ( ... ) around the list is allowed
    bool paren = k < t.size() && t[k].isOp("(");
    size_t end = t.size();
    if (paren) {
        end = matchParen(t, k);
        if (end == npos) {
            *near = t[k].text;
            return false;
        }
        ++k;
    } else {
        const size_t as = findTop(t, k, t.size(), "AS");
        const size_t with = findTop(t, k, t.size(), "WITH");
        end = std::min(as == npos ? t.size() : as, with == npos ? t.size() : with);
    }
    for (const auto& [a, b] : splitCommas(t, k, end)) {
        if (a >= b || t[a].kind != Token::Variable) {
            *near = a < t.size() ? t[a].text : QStringLiteral(",");
            return false;
        }
        Parameter p;
        p.name = t[a].text.toLower();
        size_t j = a + 1;
        if (j < b && t[j].is("AS"))
            ++j;
        const TypeInfo type = readType(t, j, b);
        if (type.sql.isEmpty()) {
            *near = j < b ? t[j].text : t[a].text;
            return false;
        }
        p.type = type.sql;
        j = type.end;
        if (j < b && t[j].is("NULL"))
            ++j; // a function parameter's NULL default of nothing
        if (j < b && t[j].isOp("=")) {
            ++j;
            p.hasDefault = true;
            bool negative = false;
            if (j < b && t[j].isOp("-")) {
                negative = true;
                ++j;
            }
            if (j < b) {
                const Token& v = t[j];
                if (v.kind == Token::String || v.kind == Token::NString)
                    p.defaultValue = v.text;
                else if (v.kind == Token::Number)
                    p.defaultValue = numberLiteralValue(v.text, negative);
                else if (!v.is("NULL"))
                    p.defaultValue = v.text;
                ++j;
            }
        }
        while (j < b && (t[j].is("OUTPUT") || t[j].is("OUT") || t[j].is("READONLY"))) {
            p.output = p.output || !t[j].is("READONLY");
            ++j;
        }
        if (j < b) {
            *near = t[j].text;
            return false;
        }
        out->push_back(p);
    }
    k = paren ? end + 1 : end;
    return true;
}

namespace {

// RETURNS @t TABLE (columns) of a multi-statement table-valued function, at k (the variable)
bool returnsTableVariable(const Toks& t, size_t& k, const QString& definition, Routine* r)
{
    const QString variable = t[k].text.toLower();
    if (k + 2 >= t.size() || !t[k + 1].is("TABLE") || !t[k + 2].isOp("("))
        return false;
    const size_t close = matchParen(t, k + 2);
    if (close == npos)
        return false;
    r->xtype = QStringLiteral("TF");
    // the variable's name is kept in the table's, so the body's tokens find it again
    r->returnTable = QStringLiteral("#__tf_%1_%2").arg(r->name.toLower(), variable.mid(1));
    r->returnColumns = definition.mid(t[k + 2].pos, t[close].end - t[k + 2].pos);
    r->returns = variable;
    k = close + 1;
    return true;
}

// The body with the returned table variable written as the table that stands for it, and its own table
// variables named after the function (their tables outlive a call: see keepTableVariables).
Toks withReturnTable(const Toks& t, size_t from, const Routine& r)
{
    Toks out = t;
    QSet<QString> tables;
    for (size_t k = from; k + 2 < out.size(); ++k)
        if (out[k].is("DECLARE") && out[k + 1].kind == Token::Variable &&
            (out[k + 2].is("TABLE") || (out[k + 2].is("AS") && k + 3 < out.size() && out[k + 3].is("TABLE"))))
            tables.insert(out[k + 1].text.toLower());
    for (size_t k = from; k < out.size(); ++k) {
        if (out[k].kind != Token::Variable)
            continue;
        if (out[k].text.compare(r.returns, Qt::CaseInsensitive) == 0) {
            out[k].kind = Token::TempName;
            out[k].text = r.returnTable;
        } else if (tables.contains(out[k].text.toLower())) {
            out[k].text = QStringLiteral("@%1_%2").arg(r.name.toLower(), out[k].text.mid(1).toLower());
        }
    }
    return out;
}

// A table function's body runs inside the query that calls it, where SQLite drops no table: its table
// variables are made at the first call and emptied at each DECLARE after it, and kept when the body ends.
void keepTableVariables(std::vector<Stmt>& list)
{
    static const QString drop = QStringLiteral("DROP TABLE IF EXISTS temp.");
    for (Stmt& s : list) {
        keepTableVariables(s.kids);
        if (s.program.empty() || s.program[0].kind != Step::Sql || !s.program[0].sql.startsWith(drop))
            continue;
        const QString table = s.program[0].sql.mid(drop.size());
        QString name = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        Step made = sqlStep(QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = %1")
                                .arg(quoteLiteral(name)));
        made.kind = Step::If;
        made.utf8 = made.sql.toUtf8();
        Step empty = sqlStep(QLatin1String("DELETE FROM temp.") + table);
        empty.utf8 = empty.sql.toUtf8();
        made.thenSteps = {empty};
        made.elseSteps.assign(s.program.begin() + 1, s.program.end());
        s.program = {made};
    }
}

} // namespace

std::shared_ptr<const Routine> parseRoutine(const QString& definition, const QString& currentDb,
                                            SqlError* error)
{
    const LexResult lex = tokenize(definition);
    const Toks& t = lex.tokens;
    size_t k = 0;
    auto fail = [&](const QString& near) {
        *error = errors::syntaxNear(near);
        return nullptr;
    };
    if (lex.unterminated) {
        *error = errors::unclosedQuote(definition.right(40));
        return nullptr;
    }
    if (k < t.size() && (t[k].is("CREATE") || t[k].is("ALTER")))
        ++k;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    if (k >= t.size())
        return fail(QStringLiteral("CREATE"));
    auto r = std::make_shared<Routine>();
    const bool function = t[k].is("FUNCTION");
    r->xtype = function ? QStringLiteral("FN") : QStringLiteral("P");
    ++k;
    while (k < t.size() && (t[k].isName() || t[k].isOp("."))) {
        if (t[k].isName())
            r->name = t[k].text;
        ++k;
        if (k < t.size() && t[k - 1].isName() && !t[k].isOp("."))
            break;
    }
    // ;n procedure numbers are not taken
    QString near;
    if (!parseParameters(t, k, &r->parameters, &near))
        return fail(near);
    if (function) {
        if (k >= t.size() || !t[k].is("RETURNS"))
            return fail(k < t.size() ? t[k].text : r->name);
        ++k;
        if (k < t.size() && t[k].kind == Token::Variable) {
            if (!returnsTableVariable(t, k, definition, r.get()))
                return fail(k < t.size() ? t[k].text : QStringLiteral("TABLE"));
        } else if (k < t.size() && t[k].is("TABLE")) {
            r->xtype = QStringLiteral("IF");
            ++k;
        } else {
            const TypeInfo type = readType(t, k, t.size());
            if (type.sql.isEmpty())
                return fail(k < t.size() ? t[k].text : QStringLiteral("RETURNS"));
            r->returns = type.sql;
            k = type.end;
        }
    }
    // WITH options (RECOMPILE, ENCRYPTION, EXECUTE AS ..., SCHEMABINDING) change nothing here
    if (k < t.size() && t[k].is("WITH")) {
        while (k < t.size() && !t[k].is("AS"))
            ++k;
    }
    if (k >= t.size() || !t[k].is("AS"))
        return fail(k < t.size() ? t[k].text : r->name);
    ++k;
    if (r->xtype == QLatin1String("IF")) {
        // RETURN [(] SELECT ... [)]: the one query, its parameters bound when it is read
        if (k >= t.size() || !t[k].is("RETURN"))
            return fail(k < t.size() ? t[k].text : QStringLiteral("AS"));
        ++k;
        size_t end = t.size();
        if (k < t.size() && t[k].isOp("(") && matchParen(t, k) == t.size() - 1) {
            ++k;
            --end;
        }
        if (k >= end || !(t[k].is("SELECT") || t[k].is("WITH")))
            return fail(k < t.size() ? t[k].text : QStringLiteral("RETURN"));
        r->body = parseBody(Toks(t.begin() + long(k), t.begin() + long(end)), 0, definition, currentDb,
                            DateOrder::Dmy, r->parameters);
        const auto& st = r->body->statements;
        if (!r->body->compileError && (st.size() != 1 || st[0].kind != Stmt::Plain ||
                                       st[0].program.size() != 1 || st[0].program[0].kind != Step::Sql))
            return fail(QStringLiteral("RETURN"));
    } else if (r->xtype == QLatin1String("TF")) {
        auto body = std::make_shared<Body>(
            *parseBody(withReturnTable(t, k, *r), k, definition, currentDb, DateOrder::Dmy, r->parameters));
        keepTableVariables(body->statements);
        body->tableVariables.clear();
        r->body = body;
    } else {
        r->body = parseBody(t, k, definition, currentDb, DateOrder::Dmy, r->parameters);
    }
    if (r->body->compileError) {
        *error = *r->body->compileError;
        return nullptr;
    }
    return r;
}

} // namespace dialect::procedural
