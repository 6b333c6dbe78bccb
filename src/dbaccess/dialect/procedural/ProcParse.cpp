// Reading procedural T-SQL into statements (Tree.h). Plain statements are cut and translated by the
// layer's own parser and translator; this reader takes the words they do not know.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/procedural/BodyParser.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "platform/SqlStatements.h"

#include <QSet>

#include <algorithm>

namespace dialect::procedural {

using namespace detail;

namespace {

bool proceduralWord(const Token& t)
{
    static constexpr ListedWord words[] = {"DECLARE", "WHILE", "BREAK",    "CONTINUE", "RETURN",
                                        "THROW",   "OPEN",  "FETCH",    "CLOSE",    "DEALLOCATE",
                                        "GOTO",    "PRINT", "RAISERROR"};
    for (const ListedWord w : words)
        if (t.is(w))
            return true;
    return false;
}

// Whether a token, at depth 0 after a condition's first token, begins the statement the condition guards.
bool endsCondition(const Token& t)
{
    return (t.kind == Token::Word && isKeyword(t, EndsCondition)) || proceduralWord(t);
}

// A name the reader gave one of the server's own values (@@FETCH_STATUS, ERROR_NUMBER(), a cursor's row),
// not one the text wrote: a variable written @__x must be declared as any other.
bool internalName(const Token& t, const QString& lowerName, const QString& src)
{
    if (!lowerName.startsWith(QLatin1String("@__")))
        return false;
    const qsizetype n = t.text.size();
    return t.pos < 0 || t.pos + n > src.size() ||
           QStringView(src).sliced(t.pos, n).compare(t.text, Qt::CaseInsensitive) != 0;
}

} // namespace

std::vector<Stmt> BodyParser::all()
{
    std::vector<Stmt> out;
    while (!error && skip()) {
        direct_ = true;
        out.push_back(statement());
    }
    jumpsReachTheirLabels();
    return out;
}

bool BodyParser::skip()
{
    while (i_ < t_.size() && (t_[i_].isOp(";") || isGoAt(t_, i_))) {
        if (isGoAt(t_, i_) && i_ + 1 < t_.size() && t_[i_ + 1].kind == Token::Number &&
            t_[i_ + 1].line == t_[i_].line)
            ++i_;
        ++i_;
    }
    return i_ < t_.size();
}

void BodyParser::syntax(const QString& near)
{
    if (!error)
        error = errors::syntaxNear(near);
}

void BodyParser::checkVariables(const Toks& toks)
{
    for (size_t k = 0; k < toks.size(); ++k) {
        const Token& t = toks[k];
        if (t.kind != Token::Variable || t.text.startsWith(QLatin1String("@@")))
            continue;
        const QString name = t.text.toLower();
        if (internalName(t, name, src_) || declared.contains(name) || error)
            continue;
        // where a table is named, the name is a table variable's
        const bool table = k > 0 && (toks[k - 1].is("FROM") || toks[k - 1].is("JOIN") || (toks[k - 1].is("INTO") && k > 1 && toks[k - 2].is("INSERT")) ||
                                     toks[k - 1].is("UPDATE") || toks[k - 1].is("DELETE"));
        error = errors::undeclaredVariable(t.text, table);
    }
}

bool BodyParser::refusedWhenRun(const Step& s) const
{
    return module && s.kind == Step::Fail && !s.raised &&
           s.error.native == errors::native::NotOnEmbeddedEngine;
}

// Translated statements: a compile error is the batch's, and so is a refusal of the layer outside a module.
void BodyParser::translated(Program& p)
{
    if (tr_.syntaxError && !error)
        error = *tr_.syntaxError;
    for (Step& s : p) {
        if (s.kind == Step::Fail && !s.raised && !error && !refusedWhenRun(s) && !s.compileCheck &&
            (errors::reachOf(s.error.native) == errors::Reach::Compile ||
             s.error.native == errors::native::NotOnEmbeddedEngine))
            error = s.error;
        if (s.kind == Step::Sql)
            s.utf8 = s.sql.toUtf8();
    }
}

// The type parts (expressionTypeParts) the written form of a value [from, to) of the statement `t` gives it,
// its variables read by their declared types.
QStringList BodyParser::valueTypeParts(const Toks& t, size_t from, size_t to) const
{
    Toks typed = t;
    for (Token& x : typed)
        if (x.kind == Token::Variable)
            x.upper = declared.value(x.text.toLower());
    return expressionTypeParts(typed, from, to);
}

// The node with each variable's token carrying its declared type, which types its values where the
// statement computes, converts or shows them.
Node BodyParser::typed(const Node& n) const
{
    Node out = n;
    for (Token& x : out.toks)
        if (x.kind == Token::Variable)
            x.upper = declared.value(x.text.toLower());
    for (Node& k : out.kids)
        k = typed(k);
    return out;
}

Program BodyParser::translate(const Node& n)
{
    checkVariables(n.toks);
    Program p;
    tr_.node(typed(n), p);
    inlineCatalogViews(p, LexResult{n.toks, false});
    translated(p);
    return p;
}

// "SELECT <toks>": one query step.
Query BodyParser::query(const Toks& toks)
{
    Node n;
    n.toks = toks;
    Query q;
    if (toks.empty() || error)
        return q;
    const Program p = translate(n);
    if (p.size() == 1 && (p[0].kind == Step::Sql || refusedWhenRun(p[0]) || p[0].translatedWhenRun))
        q.step = p[0];
    else if (!error)
        error = p.size() == 1 && p[0].kind == Step::Fail ? p[0].error : errors::syntaxNear(toks.front().text);
    return q;
}

Query BodyParser::selectOf(const Toks& expressions)
{
    Toks toks{word("SELECT")};
    toks.insert(toks.end(), expressions.begin(), expressions.end());
    if (toks.size() > 1)
        toks[1].spaceBefore = true; // written right after its = (@a=1)
    Query q = query(toks);
    markOneRow(&q, expressions.begin(), expressions.end());
    return q;
}

void BodyParser::markOneRow(Query* q, Toks::const_iterator from, Toks::const_iterator to)
{
    // a value the translation reads from a table of the layer's makes it another kind of query
    q->oneRow = q->valid() && !q->namedWhenRun() &&
                std::none_of(from, to, [](const Token& t) { return t.is("SELECT"); }) &&
                !q->step.sql.contains(QLatin1String("FROM"), Qt::CaseInsensitive);
}

Toks BodyParser::conditionTokens()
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

Stmt BodyParser::block(ListedWord closer, bool direct)
{
    Stmt s(Stmt::Block);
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
    if (closer.text) {
        if (!at(closer, i_)) {
            syntax(i_ < t_.size() ? t_[i_].text : QStringLiteral("END"));
            return s;
        }
        ++i_;
    }
    return s;
}

Stmt BodyParser::statement()
{
    const int line = t_[i_].line + 1;
    const bool direct = direct_;
    direct_ = false;
    // The reader and the runner go one level down the stack a level of nesting.
    if (depth_ >= errors::kNestingLimit) {
        if (!error)
            error = errors::nestedTooDeeply();
        i_ = t_.size();
        return {};
    }
    ++depth_;
    Stmt s = statementAt(direct);
    --depth_;
    s.line = line;
    return s;
}

Stmt BodyParser::statementAt(bool direct)
{
    const Token& w = t_[i_];
    if (w.is("BEGIN") && at("TRY", i_ + 1))
        return tryCatch();
    if (platform::sql::beginsBlock(t_, i_)) {
        ++i_;
        return block(nullptr, direct);
    }
    if (w.is("IF") || w.is("WHILE"))
        return conditional();
    if (w.is("ELSE") || w.is("END")) {
        syntax(w.text);
        ++i_;
        return {};
    }
    if (w.is("BREAK") || w.is("CONTINUE")) {
        ++i_;
        return Stmt(w.is("BREAK") ? Stmt::Break : Stmt::Continue);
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
    if (w.is("SELECT") && assigningSelectAt(t_, i_))
        return selectAssign(plainNode(), 0);
    if (w.is("SET") && at("ROWCOUNT", i_ + 1) && i_ + 2 < t_.size() && t_[i_ + 2].kind == Token::Variable) {
        // SET ROWCOUNT @n: the variable's value as the statement runs
        const Node n = plainNode();
        Stmt s(Stmt::RowCount);
        s.query = selectOf(Toks(n.toks.begin() + 2, n.toks.end()));
        return s;
    }
    if (w.is("RETURN") || w.is("PRINT") || w.is("THROW") || w.is("RAISERROR"))
        return withValues();
    if (w.is("EXEC") || w.is("EXECUTE"))
        return execOf(plainNode().toks);
    return plain();
}

// BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH
Stmt BodyParser::tryCatch()
{
    i_ += 2;
    Stmt s(Stmt::Try);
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

// IF condition statement [ELSE statement], WHILE condition statement
Stmt BodyParser::conditional()
{
    const Token& w = t_[i_];
    ++i_;
    Stmt s(w.is("IF") ? Stmt::If : Stmt::While);
    const Toks cond = conditionTokens();
    if (cond.empty() || !skip()) {
        syntax(w.text);
        return s;
    }
    s.query = query(conditionQuery(cond));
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

// A statement the translator makes a program of (INSERT ... EXEC and a WITH's assigning SELECT aside).
Stmt BodyParser::plain()
{
    const Token& w = t_[i_];
    const size_t start = i_;
    Node n = plainNode();
    // WITH ... SELECT @v = ...: the common tables' SELECT assigns as any other
    if (const size_t body = w.is("WITH") ? afterCommonTables(n.toks) : 0;
        body > 0 && n.toks[body].is("SELECT") && assigningSelectAt(n.toks, body))
        return selectAssign(n, body);
    currentOf(n.toks);
    if (w.is("INSERT")) {
        const size_t at =
            std::min(findTop(n.toks, 1, n.toks.size(), "EXEC"), findTop(n.toks, 1, n.toks.size(), "EXECUTE"));
        if (at != npos) {
            // the procedure's arguments end where a statement begins (the reader took it for the
            // INSERT's)
            for (size_t k = at + 2; k < n.toks.size(); ++k) {
                if (!n.toks[k - 1].isOp(",") && !n.toks[k - 1].isOp("=") && n.toks[k].kind == Token::Word &&
                    endsCondition(n.toks[k]) && !n.toks[k].is("OUTPUT") && !n.toks[k].is("OUT")) {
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

Stmt BodyParser::jump()
{
    Stmt s(Stmt::Goto);
    if (i_ + 1 >= t_.size() || !t_[i_ + 1].isName()) {
        syntax(QStringLiteral("GOTO"));
        return s;
    }
    s.name = t_[i_ + 1].text.toLower();
    jumps_.push_back({s.name, t_[i_ + 1].text, list_});
    i_ += 2;
    return s;
}

Stmt BodyParser::label()
{
    Stmt s(Stmt::Label);
    s.name = t_[i_].text.toLower();
    if (labels_.contains(s.name) && !error)
        error = errors::labelDeclaredTwice(t_[i_].text);
    labels_.insert(s.name, list_);
    i_ += 2;
    return s;
}

// A GOTO goes on at its label when the label stands in a statement list around it, or in a BEGIN ... END
// of such a list; the interpreter looks for it there.
void BodyParser::jumpsReachTheirLabels()
{
    for (const Jump& j : jumps_) {
        if (error)
            return;
        const auto found = labels_.constFind(j.label);
        if (found == labels_.constEnd()) {
            error = errors::labelMissing(j.written);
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

// INSERT [INTO] t [(columns)] EXEC ...: the rows go through a table of their own
Stmt BodyParser::insertExec(const Node& n, size_t at)
{
    Stmt s(Stmt::InsertExec);
    s.kids.push_back(execOf(Toks(n.toks.begin() + long(at), n.toks.end())));
    Node insert;
    insert.toks.assign(n.toks.begin(), n.toks.begin() + long(at));
    for (const char* w : {"SELECT", "*", "FROM"}) {
        Token x = QLatin1String(w) == QLatin1String("*") ? op("*", true) : word(w);
        insert.toks.push_back(x);
    }
    insert.toks.push_back(tempNameToken(QStringLiteral("#__insert_exec"), true));
    s.program = translate(insert);
    return s;
}

// A text prints as it is: only a lone literal or text variable skips the conversion.
bool BodyParser::printsConverted(const Toks& t, size_t from, size_t to) const
{
    if (to != from + 1)
        return true;
    if (t[from].kind == Token::String || t[from].kind == Token::NString)
        return false;
    if (t[from].kind != Token::Variable)
        return true;
    const QString type = declared.value(t[from].text.toLower());
    return isDateType(type) || typeFacts(type).form != TypeFacts::Other;
}

Stmt BodyParser::withValues()
{
    const Token w = t_[i_];
    Node n = plainNode();
    const Toks& t = n.toks;
    Stmt s(w.is("RETURN")  ? Stmt::Return
           : w.is("PRINT") ? Stmt::Print
           : w.is("THROW") ? Stmt::Throw
                           : Stmt::Raise);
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
        Toks value(t.begin() + long(from), t.begin() + long(to));
        if (s.kind == Stmt::Print && printsConverted(t, from, to)) {
            // PRINT converts its argument as the server converts any value to text (style 0): an amount
            // '3.00', a date 'Ene  2 2020 12:00AM', a float '1.23457e+006', whatever the expression.
            Toks converted = tokenize(QStringLiteral("CONVERT(nvarchar(max),")).tokens;
            converted.insert(converted.end(), value.begin(), value.end());
            converted.push_back(op(")"));
            value = std::move(converted);
        }
        if (s.kind == Stmt::Return)
            s.typeParts = valueTypeParts(value, 0, value.size());
        s.query = selectOf(value);
        s.hasQuery = true;
    }
    return s;
}

// The argument list of EXEC, from k to the statement's end.
void BodyParser::arguments(const Toks& t, size_t k, Stmt& s)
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
        arg.typeParts = valueTypeParts(value, 0, value.size());
        // a bare word is a text, as the server takes it; a table variable passes the name of its table
        if ((value.size() == 1 && value[0].kind == Token::Word && !value[0].is("NULL")) ||
            (value.size() == 1 && value[0].kind == Token::TempName &&
             value[0].text.startsWith(QLatin1String("#__tv"))))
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

Stmt BodyParser::execOf(const Toks& t)
{
    Stmt s(Stmt::Exec);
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
        s.name = readStoredName(t, k);
        // the system procedures are the server's, whichever schema names them
        if (sameName(schemaOfStored(s.name), QStringLiteral("sys")))
            s.name = nameOfStored(s.name);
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

Toks withInternalNames(const Toks& in)
{
    static constexpr ListedWord errorFunctions[] = {"ERROR_NUMBER", "ERROR_MESSAGE", "ERROR_SEVERITY",
                                                 "ERROR_STATE",  "ERROR_LINE",    "ERROR_PROCEDURE"};
    Toks out;
    out.reserve(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        // the tokens from k to `last` written as the variable `name`
        const auto internal = [&](const QString& name, size_t last) {
            Token v = variableToken(name.toLower(), t.spaceBefore);
            v.pos = t.pos;
            v.end = in[last].end;
            out.push_back(v);
            k = last;
        };
        if (t.kind == Token::Variable &&
            (t.text.compare(QLatin1String("@@FETCH_STATUS"), Qt::CaseInsensitive) == 0 ||
             t.text.compare(QLatin1String("@@NESTLEVEL"), Qt::CaseInsensitive) == 0 ||
             t.text.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0)) {
            Token v = t;
            v.text = QLatin1String("@__") + t.text.mid(2).toLower();
            out.push_back(v);
            continue;
        }
        const bool call = t.kind == Token::Word && k + 2 < in.size() && in[k + 1].isOp("(");
        if (call && in[k + 2].isOp(")") &&
            std::any_of(std::begin(errorFunctions), std::end(errorFunctions),
                        [&](const ListedWord f) { return t.is(f); })) {
            internal(QLatin1String("@__") + t.text, k + 2);
            continue;
        }
        // CURSOR_STATUS('local' | 'global' | 'variable', 'name')
        if (t.is("CURSOR_STATUS") && k + 5 < in.size() && in[k + 1].isOp("(") &&
            in[k + 2].kind == Token::String && in[k + 3].isOp(",") && in[k + 4].kind == Token::String &&
            in[k + 5].isOp(")")) {
            const bool variable = in[k + 2].text.compare(QLatin1String("variable"), Qt::CaseInsensitive) == 0;
            const bool local = in[k + 2].text.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
            internal(QLatin1String(variable ? "@__cursor_status_v_"
                                   : local  ? "@__cursor_status_l_"
                                            : "@__cursor_status_g_") +
                         (variable ? in[k + 4].text.mid(1) : in[k + 4].text),
                     k + 5);
            continue;
        }
        // COLUMNS_UPDATED() in a trigger
        if (t.is("COLUMNS_UPDATED") && k + 2 < in.size() && in[k + 1].isOp("(") && in[k + 2].isOp(")")) {
            internal(QStringLiteral("@__columns_updated"), k + 2);
            continue;
        }
        // UPDATE(col) in a trigger: whether the statement set the column
        if (t.is("UPDATE") && k + 3 < in.size() && in[k + 1].isOp("(") && in[k + 2].isName() &&
            in[k + 3].isOp(")")) {
            internal(QLatin1String("@__updated_") + in[k + 2].text, k + 3);
            continue;
        }
        out.push_back(t);
    }
    return out;
}

namespace {

// Whether the variable DECLAREd at `at` is of a type of the database's own that is a table type: one no
// system type is, which the batch reads or writes as a table (FROM @t, INSERT INTO @t, JOIN @t).
bool ofTableType(const Toks& t, size_t from, size_t at)
{
    size_t k = at + 1;
    if (k < t.size() && t[k].is("AS"))
        ++k;
    if (k + 2 < t.size() && t[k].isName() && t[k + 1].isOp(".") && t[k + 2].isName())
        k += 2;
    if (k >= t.size() || !t[k].isName() || t[k].is("CURSOR") || t[k].is("TABLE") ||
        isSystemType(t[k].text.toUpper()) || (k + 1 < t.size() && t[k + 1].isOp("(")))
        return false;
    const QString name = t[at].text.toLower();
    for (size_t i = from + 1; i < t.size(); ++i)
        if (t[i].kind == Token::Variable && t[i].text.toLower() == name &&
            (t[i - 1].is("FROM") || t[i - 1].is("JOIN") || t[i - 1].is("INTO") || t[i - 1].is("INSERT") ||
             t[i - 1].is("UPDATE")))
            return true;
    return false;
}

} // namespace

std::shared_ptr<const Body> parseBody(const Toks& tokens, size_t from, const QString& source,
                                      const QString& currentDb, DateOrder order,
                                      const std::vector<Parameter>& parameters, const QString& triggerName,
                                      bool module)
{
    Toks t = withInternalNames(tokens);
    // table variables are tables of the batch's own: their names stand for them wherever they are written
    QHash<QString, QString> tables;
    for (size_t k = from; k + 2 < t.size(); ++k) {
        if (!t[k].is("DECLARE") || t[k + 1].kind != Token::Variable)
            continue;
        const bool table = t[k + 2].is("TABLE") ||
                           (t[k + 2].is("AS") && k + 3 < t.size() && t[k + 3].is("TABLE")) ||
                           ofTableType(t, from, k + 1);
        if (table)
            tables.insert(
                t[k + 1].text.toLower(),
                errors::tableVariableTable(int(tables.size()) + 1, t[k + 1].text.toLower()));
    }
    // a table-valued parameter's rows are a table of the routine's own
    for (const Parameter& par : parameters)
        if (!par.tableType.isEmpty())
            tables.insert(par.name, parameterTable(par.name));
    if (!tables.isEmpty())
        for (Token& x : t)
            if (x.kind == Token::Variable && tables.contains(x.text.toLower())) {
                x.text = tables.value(x.text.toLower());
                x.kind = Token::TempName;
            }
    BodyParser p(t, from, source, currentDb, order);
    p.triggerName = triggerName;
    p.module = module;
    for (const Parameter& par : parameters)
        p.declared.insert(par.name, par.type.toLower());
    auto body = std::make_shared<Body>();
    body->statements = p.all();
    body->compileError = p.error;
    body->module = module;
    for (size_t k = from; module && k + 3 < t.size(); ++k)
        if (t[k].isName() && t[k + 1].isOp(".") && t[k + 2].isName() && t[k + 3].isOp("("))
            body->laterFunctions.insert(t[k + 2].text.toLower());
    body->cursorVariables = p.cursorVariables;
    return body;
}

} // namespace dialect::procedural
