// Reading declarations and assignments of variables and cursors: DECLARE, table variables, SET and SELECT
// that assign, and the cursor statements (OPEN, FETCH, CLOSE, DEALLOCATE, WHERE CURRENT OF).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/procedural/BodyParser.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"

namespace dialect::procedural {

using namespace detail;

// WHERE CURRENT OF [GLOBAL] cursor: the row the cursor stands on, by its rowid (bound when it runs).
void BodyParser::currentOf(Toks& t)
{
    for (size_t k = 2; k + 1 < t.size(); ++k) {
        if (!t[k].is("OF") || !t[k - 1].is("CURRENT") || !t[k - 2].is("WHERE"))
            continue;
        size_t j = k + 1;
        const bool global = t[j].is("GLOBAL") && j + 1 < t.size() && t[j + 1].isName();
        if (global)
            ++j;
        const bool variable = t[j].kind == Token::Variable;
        if (variable)
            checkVariables({t[j]});
        else if (!t[j].isName())
            continue;
        const QString bound =
            (variable ? QLatin1String("@__current_of_v_") + t[j].text.mid(1)
                      : QLatin1String(global ? "@__current_of_g_" : "@__current_of_n_") + t[j].text)
                .toLower();
        const QString table = t[0].is("UPDATE") ? updatedTable(t) : deletedTable(t);
        Toks rowid{madeToken(Token::Word, rowNumberOf(table), true), op("=", true), variableToken(bound, true)};
        t.erase(t.begin() + long(k) - 1, t.begin() + long(j) + 1);
        t.insert(t.begin() + long(k) - 1, rowid.begin(), rowid.end());
    }
}

// DECLARE @t TABLE (...): a table of the activation's own, made again each time the declaration runs
Stmt BodyParser::tableVariable(const Node& n)
{
    Stmt s(Stmt::DeclareTable);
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
    s.name = t[1].text;
    return s;
}

bool makeTableOfType(Engine& e, const QString& type, const QString& table)
{
    bool kept = false;
    QVariant base;
    if (!layerTableKept(e, "_tsql_types", &kept) ||
        (kept && !Engine::OwnStatements::value(
                     e, QStringLiteral("SELECT base FROM main._tsql_types WHERE name = ?1"), {type}, &base)))
        return false;
    const QString columns = base.toString();
    if (!columns.startsWith(QLatin1String("TABLE ")))
        return e.fail(errors::unknownType(1, type));
    const QString create = QLatin1String("CREATE TABLE ") + table + columns.mid(5);
    return e.run(admittedTranslation(tokenize(create), create, e.context().databaseName));
}

QString parameterTable(const QString& parameter)
{
    return errors::tableVariableTable(0, parameter);
}

// DECLARE @t [AS] [schema.]type of a table type: the table made with the type's columns when the declaration
// runs, as the database keeps the type then.
Stmt BodyParser::tableOfType(const Node& n)
{
    Stmt s(Stmt::DeclareTable);
    const Toks& t = n.toks;
    size_t k = t[2].is("AS") ? 3 : 2;
    if (k + 2 < t.size() && t[k + 1].isOp("."))
        k += 2;
    if (k + 1 != t.size()) {
        s.kind = Stmt::Refused;
        s.error = errors::notOnEmbeddedEngine(QStringLiteral("A table variable declared with others"));
        if (!error && !module)
            error = s.error;
        return s;
    }
    const QString type = t[k].text;
    const QString table = t[1].text;
    s.program.push_back(sqlStep(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table)));
    s.program.back().utf8 = s.program.back().sql.toUtf8();
    s.program.push_back(nativeStep([type, table](Engine& e) { return makeTableOfType(e, type, table); }));
    s.name = table;
    return s;
}

size_t BodyParser::afterTop(const Toks& t, size_t k)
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

namespace {

// An amount assigned to a text variable is its text at its type's scale, as the server converts it
// (SUM(d)/COUNT(*) of a decimal(10,2) is 1.750000): [from, to) of `t` wrapped in tsql_number_text with its
// type.
Toks amountAsText(const QHash<QString, QString>& declared, const Token& variable, const Toks& t, size_t from,
                  size_t to)
{
    Toks value(t.begin() + long(from), t.begin() + long(to));
    int length = 0;
    int scale = -1;
    if (!isCharType(baseType(declared.value(variable.text.toLower()), &length, &scale)))
        return value;
    Toks typed = t; // the variables read by their declared types
    for (Token& x : typed)
        if (x.kind == Token::Variable)
            x.upper = declared.value(x.text.toLower());
    const QString type = numberTypeTextOf(typed, from, to);
    if (type == QLatin1String("?") || type.startsWith(QLatin1Char('i')) || type.startsWith(QLatin1Char('f')))
        return value;
    Token f = raw(QStringLiteral("tsql_number_text"));
    f.setUpper(QStringLiteral("TSQL_NUMBER_TEXT"));
    value.insert(value.begin(), {f, op("(")});
    value.insert(value.end(), {op(","), str(type), op(")")});
    return value;
}

// A value assigned to a sql_variant is converted to one: it keeps the base type its form gives it.
Toks asVariant(const Toks& t, size_t from, size_t to)
{
    Toks value{word("CAST"), op("("), op("(")};
    value.insert(value.end(), t.begin() + long(from), t.begin() + long(to));
    value.insert(value.end(), {op(")"), word("AS"), word("sql_variant"), op(")")});
    return value;
}

// A value assigned to a variable: a sql_variant keeps its value's base type; any other value as amountAsText
// has it (the variable's type converts it from its value's type when it is assigned).
Toks assignedValue(const QHash<QString, QString>& declared, const Token& variable, const Toks& t, size_t from,
                   size_t to)
{
    if (declared.value(variable.text.toLower()) == QLatin1String("sql_variant"))
        return asVariant(t, from, to);
    return amountAsText(declared, variable, t, from, to);
}

// Whether a token is = or one of the compound assignments (+=, -=, *=, /=, %=, &=, ^=, |=).
bool assignmentOp(const Token& x)
{
    return x.kind == Token::Op && x.text.endsWith(QLatin1Char('=')) &&
           (x.text.size() == 1 || (x.text.size() == 2 && QStringLiteral("+-*/%&^|").contains(x.text[0])));
}

// The value `variable` op= t[from, to) gives it: @v + (x) for @v += x, the value alone for =.
Toks assignmentValue(const Token& variable, const Token& assignment, const Toks& t, size_t from, size_t to)
{
    Toks value;
    if (assignment.text.size() == 2) {
        Token sign = assignment;
        sign.text = assignment.text.left(1);
        value.insert(value.end(), {variableToken(variable.text, true), sign, op("(")});
    }
    value.insert(value.end(), t.begin() + long(from), t.begin() + long(to));
    if (assignment.text.size() == 2)
        value.push_back(op(")"));
    return value;
}

// tsql_assign('@v', value), the value reading each variable of `targets` through tsql_assigned('@w', @w): the
// row's value kept as the variable's for the rows after it, whatever order SQLite computes them in.
void appendRunning(Toks& out, const Token& variable, const Toks& value, const QSet<QString>& targets)
{
    const auto name = [](const Token& v) {
        Token n = str(v.text.toLower());
        n.spaceBefore = false;
        return n;
    };
    out.insert(out.end(),
               {raw(QStringLiteral("tsql_assign"), variable.spaceBefore), op("("), name(variable), op(",")});
    for (const Token& x : value) {
        if (x.kind == Token::Variable && targets.contains(x.text.toLower()))
            out.insert(out.end(), {raw(QStringLiteral("tsql_assigned"), x.spaceBefore), op("("), name(x),
                                   op(","), x, op(")")});
        else
            out.push_back(x);
    }
    out.push_back(op(")"));
}

} // namespace

bool BodyParser::assigningSelectAt(const Toks& t, size_t k)
{
    k = afterTop(t, k + 1);
    return k + 1 < t.size() && t[k].kind == Token::Variable && !t[k].text.startsWith(QLatin1String("@@")) &&
           assignmentOp(t[k + 1]);
}

Stmt BodyParser::assign()
{
    Node n = plainNode();
    Stmt s(Stmt::Assign);
    const Toks& t = n.toks;
    const QString name = t[1].text.toLower();
    s.targets.push_back({name, QString()});
    checkVariables({t[1]});
    size_t k = 2;
    Toks expr;
    if (k + 1 < t.size() && assignmentOp(t[k]))
        expr = assignmentValue(t[1], t[k], t, k + 1, t.size());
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
    s.targets.front().typeParts = valueTypeParts(expr, 0, expr.size());
    expr = assignedValue(declared, t[1], expr, 0, expr.size());
    s.query = selectOf(expr);
    return s;
}

Stmt BodyParser::selectAssign(const Node& n, size_t select)
{
    Stmt s(Stmt::SelectAssign);
    const Toks& t = n.toks;
    const size_t first = afterTop(t, select + 1);
    size_t listEnd = findTop(t, first, t.size(), "FROM");
    for (const ListedWord w : WordList{"WHERE", "GROUP", "ORDER", "HAVING", "UNION"})
        listEnd = std::min(listEnd, findTop(t, first, t.size(), w));
    if (listEnd == npos)
        listEnd = t.size();
    Toks rewritten(t.begin(), t.begin() + long(first));
    bool firstItem = true;
    const std::vector<Range> items = splitCommas(t, first, listEnd);
    // A value reading a variable the list assigns reads it as the rows before left it (@s += x, @b = @a)
    QSet<QString> targets;
    for (const auto& [a, b] : items)
        if (b > a && t[a].kind == Token::Variable)
            targets.insert(t[a].text.toLower());
    const auto reads = [&](const Toks& value) {
        return std::any_of(value.begin(), value.end(), [&](const Token& x) {
            return x.kind == Token::Variable && targets.contains(x.text.toLower());
        });
    };
    for (const auto& [a, b] : items) {
        if (b < a + 3 || t[a].kind != Token::Variable || !assignmentOp(t[a + 1])) {
            // SQL Server: a SELECT that assigns cannot also return data (141)
            if (!error)
                error = errors::assignmentWithRetrieval();
            return s;
        }
        checkVariables({t[a]});
        s.targets.push_back({t[a].text.toLower(), QString(), valueTypeParts(t, a + 2, b)});
        if (!firstItem)
            rewritten.push_back(op(","));
        firstItem = false;
        // the value typed in its statement, which names the columns it reads
        const Toks assigned = assignmentValue(t[a], t[a + 1], t, a + 2, b);
        Toks whole(t.begin(), t.begin() + long(a + 2));
        whole.insert(whole.end(), assigned.begin(), assigned.end());
        whole.insert(whole.end(), t.begin() + long(b), t.end());
        const Toks value = assignedValue(declared, t[a], whole, a + 2, a + 2 + assigned.size());
        if (reads(assigned))
            appendRunning(rewritten, t[a], value, targets);
        else
            rewritten.insert(rewritten.end(), value.begin(), value.end());
    }
    rewritten.insert(rewritten.end(), t.begin() + long(listEnd), t.end());
    s.query = query(rewritten);
    // SELECT @a = x, @b = y alone (no TOP, no FROM) is one row
    if (select == 0 && first == 1 && listEnd == t.size())
        markOneRow(&s.query, t.begin() + 1, t.end());
    return s;
}

Stmt BodyParser::declare()
{
    Stmt s(Stmt::Declare);
    // DECLARE name CURSOR ... FOR select
    if (i_ + 1 < t_.size() && t_[i_ + 1].isName() &&
        (at("CURSOR", i_ + 2) || at("INSENSITIVE", i_ + 2) || at("SCROLL", i_ + 2)))
        return declareCursor();
    Node n = plainNode();
    const Toks& t = n.toks;
    if (t.size() > 2 && t[1].kind == Token::TempName && t[1].text.startsWith(QLatin1String("#__tv")))
        return t[2].is("TABLE") || (t.size() > 3 && t[2].is("AS") && t[3].is("TABLE")) ? tableVariable(n)
                                                                                       : tableOfType(n);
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
            declared.insert(name, QStringLiteral("cursor"));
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
            if (!error && !module)
                error = s.error;
            return s;
        }
        const TypeInfo type = readType(t, k, b);
        if (type.sql.isEmpty()) {
            syntax(k < b ? t[k].text : t[a].text);
            return s;
        }
        // a type of no name the server has is one of the database's when the batch or module compiles
        if (!isSystemType(type.upperName)) {
            Step known;
            known.compileCheck = [type = t[k].text, n = int(s.targets.size()) + 1](Engine& e) {
                return typeKnown(e, type) || e.fail(errors::unknownType(n, type));
            };
            s.program.push_back(std::move(known));
        }
        if (declared.contains(name) && !error)
            error = errors::variableDeclaredTwice(t[a].text);
        s.targets.push_back({name, type.sql});
        k = type.end;
        if (k < b && t[k].isOp("=")) {
            s.targets.back().typeParts = valueTypeParts(t, k + 1, b);
            if (!values.empty())
                values.push_back(op(","));
            if (type.sql.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0) {
                const Toks value = asVariant(t, k + 1, b);
                values.insert(values.end(), value.begin(), value.end());
            } else {
                values.insert(values.end(), t.begin() + long(k) + 1, t.begin() + long(b));
            }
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
        declared.insert(name, type.sql.toLower());
    }
    if (!values.empty())
        s.query = selectOf(values);
    return s;
}

Stmt BodyParser::declareCursor()
{
    Node n = plainNode();
    Stmt s = cursorOf(n.toks, 2);
    s.name = n.toks[1].text.toLower();
    return s;
}

// The options from k, FOR and the query of a cursor.
Stmt BodyParser::cursorOf(const Toks& t, size_t k)
{
    Stmt s(Stmt::DeclareCursor);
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
        s.local = s.local || t[j].is("LOCAL");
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
    // the query may be written in parentheses: FOR (SELECT ...)
    size_t from = forAt + 1;
    while (end > from + 2 && t[from].isOp("(") && matchParen(t, from) == end - 1) {
        ++from;
        --end;
    }
    const Toks select(t.begin() + long(from), t.begin() + long(end));
    s.query = query(select);
    // its columns' types, which FETCH INTO converts from
    if (!select.empty() && select.front().is("SELECT")) {
        const Range list = selectListRange(select, 0, select.size());
        for (Range item : splitCommas(select, list.first, list.second)) {
            selectItemName(select, &item);
            s.targets.push_back({QString(), QString(), valueTypeParts(select, item.first, item.second)});
        }
    }
    if (readOnly)
        s.direction = QStringLiteral("READ_ONLY");
    else
        keyedQueries(select, s);
    return s;
}

// Over one base table a cursor also reads each row's rowid (first column of kids[0]'s query), so that
// WHERE CURRENT OF finds the row and KEYSET and DYNAMIC read it again (kids[1]'s query, by
// @__cursor_key). Where SQLite cannot read a rowid (a view) the cursor reads as written.
void BodyParser::keyedQueries(const Toks& t, Stmt& s)
{
    if (error || t.empty() || !t[0].is("SELECT"))
        return;
    // a catalogue view's rows have no row number
    if ((t.size() > 1 && t[1].is("DISTINCT")) || namesCatalogViews(t))
        return;
    const size_t first = afterTop(t, 1);
    const size_t from = findTop(t, first, t.size(), "FROM");
    if (from == npos || from + 1 >= t.size())
        return;
    for (const ListedWord w : WordList{"JOIN", "GROUP", "UNION", "EXCEPT", "INTERSECT", "HAVING", "APPLY"})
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
    const QString row = rowNumberOf(table.text);
    if (k < end && t[k].is("AS"))
        ++k;
    if (k < end && t[k].isName())
        table = t[k++];
    if (k != end || table.text.isEmpty() || table.isOp("("))
        return;
    auto rowidOf = [&]() {
        Token dot = op(".");
        dot.spaceBefore = false;
        return Toks{table, dot, madeToken(Token::Word, row, false)};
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
QString BodyParser::cursorName(size_t& k, QString* variable, bool* global)
{
    if (k < t_.size() && t_[k].is("GLOBAL") && k + 1 < t_.size() && t_[k + 1].isName()) {
        if (global)
            *global = true;
        ++k;
    }
    if (variable && k < t_.size() && t_[k].kind == Token::Variable &&
        !t_[k].text.startsWith(QLatin1String("@@"))) {
        checkVariables({t_[k]});
        *variable = t_[k].text.toLower();
        return t_[k++].text.toLower();
    }
    return k < t_.size() && t_[k].isName() ? t_[k++].text.toLower() : QString();
}

Stmt BodyParser::cursorVerb()
{
    Stmt s;
    const Token& w = t_[i_];
    s.kind = w.is("OPEN") ? Stmt::Open : w.is("CLOSE") ? Stmt::Close : Stmt::Deallocate;
    size_t k = i_ + 1;
    s.name = cursorName(k, &s.variable, &s.global);
    if (s.name.isEmpty())
        syntax(w.text);
    i_ = k;
    return s;
}

Stmt BodyParser::fetch()
{
    Stmt s(Stmt::Fetch);
    size_t k = i_ + 1;
    s.direction = QStringLiteral("NEXT");
    Toks number;
    if (k < t_.size() && (t_[k].is("NEXT") || t_[k].is("PRIOR") || t_[k].is("FIRST") || t_[k].is("LAST"))) {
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
    s.name = cursorName(k, &s.variable, &s.global);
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

} // namespace dialect::procedural
