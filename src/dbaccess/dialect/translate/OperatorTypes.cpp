// The typing of operators: which number type SQL Server gives an operand or an expression by its written
// form (a literal, a conversion, a number function, a column whose declared type is read when the statement
// runs), and the types a comparison's operands of rewritten tokens are compared as.

#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>
#include <optional>

namespace dialect::detail {

namespace {

OperandType appliedOperand(QChar what, const OperandType& a)
{
    if (a.deferred.isEmpty())
        return {appliedType(what, a.known), {}};
    return {std::nullopt, what + (QLatin1Char('(') + a.deferred + QLatin1Char(')'))};
}

} // namespace

OperandType combinedOperands(const OperandType& l, QChar sign, const OperandType& r)
{
    if (l.deferred.isEmpty() && r.deferred.isEmpty())
        return {combinedType(l.known, sign, r.known), {}};
    if ((l.deferred.isEmpty() && !l.known) || (r.deferred.isEmpty() && !r.known))
        return {};
    // operators from the left are one group, "(a+b*c)", however many they are
    QString text;
    if (l.deferred.startsWith(QLatin1Char('(')))
        text = l.deferred.chopped(1);
    else
        text = QLatin1Char('(') + l.text();
    text += sign + r.text() + QLatin1Char(')');
    if (text.size() > kMaxTypeText)
        return {};
    return {std::nullopt, std::move(text)};
}

Kind literalKind(const Token& t)
{
    if (t.kind == Token::String)
        return Kind::Text;
    if (t.kind != Token::Number || t.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return Kind::Unknown;
    // a whole number past int's range is a numeric of its digits
    return wholeInIntRange(t.text) ? Kind::Int : Kind::Number;
}

Kind conversionKind(const QString& type)
{
    const TypeFacts f = typeFacts(type);
    if (f.form == TypeFacts::Integer && f.name != QLatin1String("bit"))
        return f.name == QLatin1String("bigint") ? Kind::BigInt : Kind::Int;
    if (f.form != TypeFacts::Other)
        return Kind::Number;
    return isCharType(f.name) ? Kind::Text : Kind::Unknown;
}

Kind functionKind(const QString& upper, const Toks& call)
{
    if (upper == QLatin1String("TSQL_CONVERT"))
        return call.size() > 2 && call[2].kind == Token::String ? conversionKind(call[2].text)
                                                                : Kind::Unknown;
    if (isTextFunction(upper))
        return Kind::Text;
    for (const char* n :
         {"LEN", "DATALENGTH", "TSQL_DATALENGTH", "CHARINDEX", "TSQL_DATEDIFF", "TSQL_DATEPART", "YEAR",
          "MONTH", "DAY", "COUNT", "ISNUMERIC", "ISDATE", "PATINDEX", "ASCII", "TSQL_DATEFIRST"})
        if (upper == QLatin1String(n))
            return Kind::Int;
    return Kind::Unknown;
}

QString StatementTables::candidates(const QString& qualifier, size_t at)
{
    if (!read) {
        tables = sourceTables(t, &sources, &scopes);
        if (!t.empty() && t.front().is("UPDATE")) {
            const size_t set = findTop(t, 1, t.size(), "SET");
            const auto target =
                set == npos ? std::vector<Source>() : fromSources(t, std::min(writeTop(t).target, set), set);
            if (!target.empty())
                updated = target.front().name;
        }
        // a MERGE reads its target and its source, which no FROM names
        if (!t.empty() && t.front().is("MERGE"))
            if (const size_t using_ = findTop(t, 1, t.size(), "USING"); using_ != npos)
                if (const size_t on = findTop(t, using_ + 1, t.size(), "ON"); on != npos)
                    for (const auto& [from, to] : {Range{t.size() > 1 && t[1].is("INTO") ? 2 : 1, using_},
                                                   Range{using_ + 1, on}})
                        for (Source& s : fromSources(t, from, to)) {
                            tables << s.name;
                            sources.push_back(std::move(s));
                            scopes.push_back({0, t.size()});
                        }
        read = true;
    }
    QString found;
    if (!qualifier.isEmpty())
        for (const Source& s : sources)
            if (sameName(s.alias.isEmpty() ? s.name : s.alias, qualifier)) {
                found = s.name;
                break;
            }
    if (found.isEmpty() && qualifier.isEmpty() && at != npos && scopes.size() > 1 &&
        std::any_of(scopes.begin(), scopes.end(), [&](const Range& r) { return r != scopes.front(); }))
        return scopedTables(at);
    if (found.isEmpty())
        found = tables.join(QLatin1Char(','));
    if (!updated.isEmpty() && (qualifier.isEmpty() || sameName(qualifier, updated)))
        return found.isEmpty() ? updated : updated + QLatin1Char(',') + found;
    return found;
}

QString StatementTables::scopedTables(size_t at) const
{
    // the tables of the queries around `at`, the innermost first; an UPDATE's own table is its statement's
    std::vector<std::pair<size_t, QString>> around;
    if (!updated.isEmpty())
        around.push_back({t.size(), updated});
    for (size_t i = 0; i < sources.size(); ++i)
        if (scopes[i].first <= at && at < scopes[i].second)
            around.push_back({scopes[i].second - scopes[i].first, sources[i].name});
    std::stable_sort(around.begin(), around.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList ordered;
    for (const auto& [width, name] : around)
        if (!ordered.contains(name, Qt::CaseInsensitive))
            ordered << name;
    for (const QString& name : tables)
        if (!ordered.contains(name, Qt::CaseInsensitive))
            ordered << name;
    return ordered.join(QLatin1Char(','));
}

OperandType TypeOf::read()
{
    const auto e = expression();
    // a collation changes no type
    return k_ == to_ || (k_ + 2 == to_ && t_[k_].is("COLLATE")) ? e : OperandType{};
}

OperandType TypeOf::expression()
{
    auto l = term();
    while (typed(l) && k_ < to_ && (t_[k_].isOp("+") || t_[k_].isOp("-"))) {
        const QChar sign = t_[k_].text[0];
        ++k_;
        l = combinedOperands(l, sign, term());
    }
    return l;
}

OperandType TypeOf::term()
{
    auto l = factor();
    while (typed(l) && k_ < to_ && (t_[k_].isOp("*") || t_[k_].isOp("/") || t_[k_].isOp("%"))) {
        const QChar sign = t_[k_].text[0];
        ++k_;
        l = combinedOperands(l, sign, factor());
    }
    return l;
}

// "+", "int*", "/6", "*?(...)", as a checked operation's text (OperatorChain.cpp) names its rule: "int"
// before the sign for int's range; after it "$" money, a decimal's scale, "f" float, "?" and a type text read
// as it runs.
OperandType checkedType(QStringView operation)
{
    if (operation.startsWith(u"int"))
        return {declaredNumberType(QStringLiteral("int")), {}};
    const QStringView rule = operation.mid(1);
    if (rule.startsWith(u'?'))
        return {std::nullopt, rule.mid(1).toString()};
    bool places = false;
    const int scale = rule.toInt(&places);
    if (rule == u"$" || rule == u"f")
        return {declaredNumberType(QLatin1String(rule == u"$" ? "money" : "float")), {}};
    return {places && scale >= 0 && scale <= 38 ? std::optional(NumberType{38, scale, false, false})
                                                : std::nullopt,
            {}};
}

// A checked operation `l -> 'op' ->> r` binds tighter than any other operator, from the left, and is of the
// type its rule names.
OperandType TypeOf::factor()
{
    OperandType type = primary();
    while (k_ + 2 < to_ && t_[k_].isOp("->") && t_[k_ + 1].kind == Token::String && t_[k_ + 2].isOp("->>")) {
        type = checkedType(t_[k_ + 1].text);
        k_ += 3;
        primary();
    }
    return type;
}

OperandType TypeOf::primary()
{
    while (k_ < to_ && (t_[k_].isOp("+") || t_[k_].isOp("-")))
        ++k_;
    if (k_ >= to_)
        return {};
    const Token& x = t_[k_];
    if (x.kind == Token::Number) {
        ++k_;
        return {literalNumberType(x.text), {}};
    }
    if (x.isOp("(")) {
        const size_t close = matchParen(t_, k_);
        if (close == npos || close >= to_)
            return {};
        // a scalar subquery is of its one item's type
        const auto inner = sub(k_ + 1 < close && t_[k_ + 1].is("SELECT") ? scalarItem(t_, k_ + 1, close)
                                                                         : Range{k_ + 1, close});
        k_ = close + 1;
        return inner;
    }
    if (x.is("CASE")) {
        size_t end = npos;
        const std::vector<Range> choices = choiceResults(t_, k_, &end);
        if (end == npos || end >= to_)
            return {};
        k_ = end + 1;
        return results(choices);
    }
    if (x.kind == Token::Variable) { // of its declared type
        ++k_;
        return {declaredNumberType(declaredTypeOf(x)), {}};
    }
    if (!x.isName() || isKeyword(x, EndsOperand) || x.is("NULL"))
        return {};
    if (const size_t name = schemaCallName(); name != npos) { // of its RETURNS type
        const size_t close = matchParen(t_, name + 1);
        if (close == npos || close >= to_)
            return {};
        k_ = close + 1;
        return {std::nullopt, functionTypeText(t_[name].text)};
    }
    if (k_ + 1 >= to_ || !t_[k_ + 1].isOp("("))
        return column();
    const size_t close = matchParen(t_, k_ + 1);
    if (close == npos || close >= to_)
        return {};
    const auto args = splitCommas(t_, k_ + 2, close);
    const size_t open = k_ + 1;
    k_ = close + 1;
    // an aggregate over a window is of the aggregate's type
    if (k_ + 1 < to_ && t_[k_].is("OVER") && t_[k_ + 1].isOp("(")) {
        const size_t end = matchParen(t_, k_ + 1);
        if (end == npos || end >= to_)
            return {};
        k_ = end + 1;
    }
    return args.empty() || x.kind != Token::Word ? OperandType{} : call(x, open, close, args);
}

// The name of a call of a schema's function at k_: marked by the normalizer, or as written (dbo.f(,
// db.dbo.f(, db..f(); npos for anything else.
size_t TypeOf::schemaCallName() const
{
    if (isSchemaFunction(t_[k_]))
        return k_ + 1 < to_ && t_[k_ + 1].isOp("(") ? k_ : npos;
    if (!written_)
        return npos;
    size_t k = k_;
    while (k + 2 < to_ && t_[k + 1].isOp(".") && (t_[k + 2].isName() || t_[k + 2].isOp(".")))
        k += t_[k + 2].isOp(".") ? 1 : 2;
    return k > k_ && t_[k].isName() && k + 1 < to_ && t_[k + 1].isOp("(") ? k : npos;
}

// The type the results of a choice take beside each other.
OperandType TypeOf::results(const std::vector<Range>& choices) const
{
    std::optional<OperandType> type;
    for (const Range& r : choices) {
        const OperandType one = sub(r);
        type = type ? combinedOperands(*type, u'|', one) : one;
        if (!typed(*type))
            break;
    }
    return type.value_or(OperandType{});
}

// The type of the call of `x` with `args`, parenthesised by [open, close].
OperandType TypeOf::call(const Token& x, size_t open, size_t close, const std::vector<Range>& args) const
{
    const bool one = args.size() == 1;
    if (x.is("ROUND") || (one && (x.is("ABS") || x.is("MIN") || x.is("MAX") || x.is("TSQL_AVGINT") ||
                                  x.is("TSQL_SUMINT") || x.is("TSQL_NEGATIVE"))))
        return sub(args[0]);
    // a conversion is of its type (CAST and CONVERT as written only: a rewritten CAST is SQLite's)
    if (x.is("TSQL_CONVERT") || (written_ && (x.is("CAST") || x.is("CONVERT") || x.is("TRY_CONVERT"))))
        return {declaredNumberType(conversionTarget(t_, open - 1, close, args)), {}};
    // a set operation's column: the type its branches' parts take beside each other
    if (args.size() >= 3 && x.text.compare(QLatin1String("tsql_branch_value"), Qt::CaseInsensitive) == 0) {
        std::optional<OperandType> branches;
        for (size_t a = 2; a < args.size(); ++a) {
            const QString& part = t_[args[a].first].text;
            OperandType one;
            if (part.startsWith(QLatin1Char('t')))
                one.known = declaredNumberType(part.mid(1));
            else if (part.startsWith(QLatin1Char('n')))
                one.deferred = part.mid(1);
            branches = branches ? combinedOperands(*branches, u'|', one) : one;
        }
        return branches.value_or(OperandType{});
    }
    // a window's value of its argument is of its argument's type
    static const char* const kWindowValues[] = {"LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE"};
    if (x.is("IFNULL") || x.is("ISNULL") ||
        std::any_of(std::begin(kWindowValues), std::end(kWindowValues),
                    [&](const char* w) { return x.upper == QLatin1String(w); }))
        return sub(args[0]);
    if (const std::vector<Range> choices = choiceResults(t_, open - 1); !choices.empty())
        return results(choices);
    if (one && (x.is("CEILING") || x.is("FLOOR")))
        return appliedOperand(u'C', sub(args[0]));
    if (x.is("POWER") && (args.size() == 2 || args.size() == 3))
        return sub(args[0]);
    if (x.is("COUNT_BIG"))
        return {declaredNumberType(QStringLiteral("bigint")), {}};
    if (functionKind(x.upper, {}) == Kind::Int) // COUNT, LEN, DATEDIFF, ...
        return {declaredNumberType(QStringLiteral("int")), {}};
    if (one && (x.is("SUM") || x.is("AVG")))
        return appliedOperand(x.is("SUM") ? u'S' : u'A', sub(args[0]));
    if (x.upper == QLatin1String("TSQL_AVERAGE") && args.size() == 3 &&
        t_[args[2].first].kind == Token::String)
        return appliedOperand(u'A', {std::nullopt, t_[args[2].first].text});
    if ((x.is("TSQL_AVGTYPED") || x.is("TSQL_SUMTYPED")) && args.size() == 2 &&
        t_[args[1].first].kind == Token::String)
        return appliedOperand(x.is("TSQL_SUMTYPED") ? u'S' : u'A', {std::nullopt, t_[args[1].first].text});
    if (tables_ && (x.is("TSQL_AVGCOLUMN") || x.is("TSQL_SUMCOLUMN")) && args.size() == 3 &&
        t_[args[1].first].kind == Token::String &&
        t_[args[2].first].kind == Token::String) // the aggregate of a column names its tables already
        return appliedOperand(x.is("TSQL_SUMCOLUMN") ? u'S' : u'A',
                              {std::nullopt, columnTypeText(t_[args[1].first].text, t_[args[2].first].text)});
    return {};
}

namespace {

// Where each derived table of the statement, `(SELECT ...) alias`, and each common table expression, `name
// [(columns)] AS (SELECT ...)`, opens its query.
std::vector<size_t> derivedTables(const Toks& t)
{
    std::vector<size_t> at;
    for (size_t k = 0; k + 2 < t.size(); ++k) {
        if (!t[k].isOp("(") || !t[k + 1].is("SELECT"))
            continue;
        const size_t close = matchParen(t, k);
        if (close == npos)
            break;
        size_t a = close + 1;
        if (a < t.size() && t[a].is("AS"))
            ++a;
        const bool aliased = a < t.size() && t[a].isName() && !isKeyword(t[a], EndsTableName);
        if (aliased || (k >= 2 && t[k - 1].is("AS")))
            at.push_back(k);
    }
    return at;
}

// A derived table's name, or a common table expression's and the place of its column list (npos: none).
struct DerivedName {
    size_t name = npos;
    size_t columns = npos;
};

DerivedName derivedName(const Toks& t, size_t open)
{
    // a common table expression's query is followed by another one or its statement, never by an alias
    if (open < 2 || !t[open - 1].is("AS")) {
        const size_t close = matchParen(t, open);
        size_t a = close + 1;
        if (a < t.size() && t[a].is("AS"))
            ++a;
        if (a < t.size() && t[a].isName() && !isKeyword(t[a], EndsTableName))
            return {a, npos};
        return {};
    }
    if (!t[open - 2].isOp(")"))
        return {open - 2, npos};
    const size_t columns = matchParenBack(t, open - 2);
    return columns == npos || columns == 0 ? DerivedName{} : DerivedName{columns - 1, columns};
}

} // namespace

QString selectItemName(const Toks& t, Range* item)
{
    auto& [from, to] = *item;
    if (to - from >= 3 && t[from].isName() && t[from + 1].isOp("=")) {
        from += 2;
        return t[from - 2].text;
    }
    if (to - from >= 3 && t[to - 2].is("AS")) {
        to -= 2;
        return t[to + 1].text;
    }
    // `expression alias`: a name after what ends an operand (a CASE's END is none)
    if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") &&
        (t[to - 2].kind != Token::Op || t[to - 2].isOp(")")) && !t[to - 2].is("COLLATE")) {
        to -= 1;
        return t[to].text;
    }
    return to > from ? t[to - 1].text : QString(); // a column, plain or qualified
}

QString conversionTarget(const Toks& t, size_t k, size_t close, const std::vector<Range>& args)
{
    if (t[k].is("TSQL_CONVERT"))
        return args.size() >= 2 && t[args[0].first].kind == Token::String ? t[args[0].first].text : QString();
    Range type{close, close};
    if (t[k].is("CAST")) {
        if (const size_t as = findTop(t, k + 2, close, "AS"); as != npos)
            type = {as + 1, close};
    } else if ((t[k].is("CONVERT") || t[k].is("TRY_CONVERT")) && args.size() >= 2) {
        type = args[0];
    }
    return type.first < type.second ? sqlText(t, type.first, type.second).remove(QLatin1Char(' ')).toLower()
                                    : QString();
}

Range scalarItem(const Toks& t, size_t select, size_t close)
{
    const auto [from, to] = selectListRange(t, select, close);
    const std::vector<Range> items = splitCommas(t, from, to);
    if (items.size() != 1)
        return {close, close};
    Range item = items.front();
    selectItemName(t, &item);
    return item;
}

std::vector<Range> choiceResults(const Toks& t, size_t k, size_t* last)
{
    std::vector<Range> results;
    if (t[k].is("CASE")) {
        const size_t end = matchCase(t, k);
        if (end == npos)
            return {};
        size_t start = npos; // what follows THEN or ELSE, up to the next word of the CASE's own level
        for (size_t j = k + 1; j <= end; ++j) {
            if (t[j].isOp("(")) {
                j = matchParen(t, j);
            } else if (t[j].is("CASE")) {
                j = matchCase(t, j);
            } else if (t[j].isOneOf({"WHEN", "THEN", "ELSE", "END"})) {
                if (start != npos)
                    results.push_back({start, j});
                start = t[j].is("THEN") || t[j].is("ELSE") ? j + 1 : npos;
            }
        }
        if (last)
            *last = end;
    } else {
        const bool choose = t[k].kind == Token::Word && t[k].upper == QLatin1String("CHOOSE");
        if (!(t[k].is("COALESCE") || t[k].is("IIF") || choose) || k + 1 >= t.size() || !t[k + 1].isOp("(") ||
            (k > 0 && t[k - 1].isOp(".")))
            return {};
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            return {};
        results = splitCommas(t, k + 2, close);
        if (t[k].is("IIF") && results.size() != 3)
            return {};
        if (!t[k].is("COALESCE") && !results.empty())
            results.erase(results.begin()); // the condition, the index
        if (last)
            *last = close;
    }
    std::erase_if(results, [&](const Range& r) { return r.second == r.first + 1 && t[r.first].is("NULL"); });
    return results;
}

std::vector<std::vector<Range>> branchItems(const Toks& t, size_t select, size_t close)
{
    std::vector<std::vector<Range>> branches;
    for (size_t k = select; k < close && t[k].is("SELECT");) {
        size_t end = close;
        for (const ListedWord w : WordList{"UNION", "EXCEPT", "INTERSECT"})
            end = std::min(end, findTop(t, k + 1, close, w));
        const Range list = selectListRange(t, k, end);
        branches.push_back(splitCommas(t, list.first, std::min(list.second, end)));
        k = end + 1;
        if (k < close && t[k].is("ALL"))
            ++k;
    }
    return branches;
}

namespace {

// The expressions a derived table or a common table expression gives its column `name`, one a branch of its
// query: the first branch's item of that name (`x AS name`, `name = x`, `x name` or the column itself, or
// the item at the name's place in the expression's column list) and the others' at its place, in the one
// the qualifier names or, without one, in any. None for a derived table's column of one branch read under its
// own name, which its alias names the table of; a common table expression's name is no table's.
std::vector<Range> derivedColumn(const Toks& t, const std::vector<size_t>& derived, const QString& qualifier,
                                 const QString& name)
{
    for (const size_t k : derived) {
        const DerivedName named = derivedName(t, k);
        if (named.name == npos || (!qualifier.isEmpty() && !sameName(t[named.name].text, qualifier)))
            continue;
        qsizetype place = -1;
        if (named.columns != npos) {
            const auto columns = splitCommas(t, named.columns + 1, matchParen(t, named.columns));
            for (size_t c = 0; c < columns.size() && place < 0; ++c)
                if (columns[c].second == columns[c].first + 1 && sameName(t[columns[c].first].text, name))
                    place = qsizetype(c);
            if (place < 0)
                continue;
        }
        const auto branches = branchItems(t, k + 1, matchParen(t, k));
        if (branches.empty())
            continue;
        const bool commonTable = named.name < k;
        const auto& items = branches.front();
        for (size_t i = 0; i < items.size(); ++i) {
            Range item = items[i];
            const QString itemNamed = selectItemName(t, &item);
            const auto [from, to] = item;
            // a column read under its own name is its table's
            const bool itself = (to - from == 1 && sameName(t[from].text, name)) ||
                                (place < 0 && to - from == 3 && t[from + 1].isOp(".") &&
                                 sameName(t[to - 1].text, name));
            if (!(place >= 0 ? qsizetype(i) == place : sameName(itemNamed, name)) ||
                (itself && branches.size() == 1 && !commonTable))
                continue;
            std::vector<Range> found{item};
            for (size_t b = 1; b < branches.size(); ++b) {
                if (i >= branches[b].size())
                    return {};
                Range other = branches[b][i];
                selectItemName(t, &other);
                found.push_back(other);
            }
            return found;
        }
    }
    return {};
}

} // namespace

QString StatementTables::tableColumn(Range r, const QString& name)
{
    const bool qualified = r.second == r.first + 3 && t[r.first + 1].isOp(".");
    if (!(r.second == r.first + 1 || qualified) || !sameName(t[r.second - 1].text, name))
        return {};
    const QString in = candidates(qualified ? t[r.first].text : QString(), r.first);
    return in.isEmpty() ? QString() : columnTypeText(in, name);
}

std::vector<Range> StatementTables::derivedExpression(const QString& qualifier, const QString& name)
{
    if (!derived)
        derived = derivedTables(t);
    return derived->empty() ? std::vector<Range>{} : derivedColumn(t, *derived, qualifier, name);
}

// A column, plain or qualified: its declared type, when the statement runs; a derived table's column, the
// type of its expression.
OperandType TypeOf::column()
{
    QString qualifier;
    QString name = t_[k_].text;
    ++k_;
    while (k_ + 1 < to_ && t_[k_].isOp(".") && t_[k_ + 1].isName()) {
        qualifier = name;
        name = t_[k_ + 1].text;
        k_ += 2;
    }
    if (!tables_ || (k_ < to_ && t_[k_].isOp(".")))
        return {};
    if (tables_->declared)
        return {declaredNumberType(tables_->declared(QString(), name)), {}};
    if (depth_ < 8) {
        // the type the branches of a UNION take beside each other
        std::optional<OperandType> branches;
        for (const auto& [from, to] : tables_->derivedExpression(qualifier, name)) {
            TypeOf inner(tables_->t, from, to, tables_, written_);
            inner.depth_ = depth_ + 1;
            const QString own = tables_->tableColumn({from, to}, name);
            const OperandType one = own.isEmpty() ? inner.read() : OperandType{std::nullopt, own};
            branches = branches ? combinedOperands(*branches, u'|', one) : one;
        }
        if (branches)
            return *branches;
    }
    const QString in = tables_->candidates(qualifier, k_ - 1);
    if (in.isEmpty())
        return {};
    return {std::nullopt, columnTypeText(in, name)};
}

Range queryAround(const Toks& t, size_t from)
{
    const size_t open = openingParen(t, 0, from);
    const size_t close = open == npos ? npos : matchParen(t, open);
    Range query{open == npos ? 0 : open + 1, close == npos ? t.size() : close};
    const auto setOperation = [](const Token& x) { return x.isOneOf({"UNION", "EXCEPT", "INTERSECT"}); };
    for (size_t k = query.first; (k = levelStop(t, k, query.second, setOperation)) < query.second; ++k) {
        if (k > from) {
            query.second = k;
            break;
        }
        query.first = k + 1;
    }
    return query;
}

QStringList sourceTables(const Toks& t, std::vector<Source>* sources, std::vector<Range>* scopes)
{
    QStringList tables;
    for (size_t f = 0; f < t.size(); ++f) {
        if (!t[f].is("FROM"))
            continue;
        const size_t end = levelStop(t, f + 1, t.size(), [](const Token& x) {
            return x.isOp(";") ||
                   x.isOneOf({"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT"});
        });
        for (const Source& s : fromSources(t, f + 1, end)) {
            sources->push_back(s);
            if (scopes)
                scopes->push_back({f, f});
            if (!tables.contains(s.name, Qt::CaseInsensitive))
                tables << s.name;
        }
    }
    // each FROM's query, where there are several (one FROM's tables are all the statement's)
    if (scopes && !scopes->empty()) {
        const size_t first = scopes->front().first;
        const bool one = std::all_of(scopes->begin(), scopes->end(), [&](const Range& r) { return r.first == first; });
        size_t from = npos;
        Range query;
        for (Range& r : *scopes) {
            if (!one && r.first != from)
                query = queryAround(t, from = r.first);
            r = one ? Range{0, t.size()} : query;
        }
    }
    return tables;
}

QString numberTypeTextOf(const Toks& t, size_t from, size_t to)
{
    StatementTables tables(t);
    return TypeOf(t, from, to, &tables, true).read().text();
}

std::vector<QString> comparedTypeTexts(const Toks& t, const std::vector<Range>& operands, QString* allTables)
{
    StatementTables tables(t);
    std::vector<QString> out;
    out.reserve(operands.size());
    for (auto [from, to] : operands) {
        while (to - from >= 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
            ++from;
            --to;
        }
        if (to - from >= 2 && t[from].is("SELECT")) // a scalar subquery is of its one item's type
            std::tie(from, to) = scalarItem(t, from, to);
        QString text;
        if (to == from + 1 && t[from].text.startsWith(QLatin1String("X'1E23"), Qt::CaseInsensitive)) {
            text = QStringLiteral("w");
        } else if (const OperandType type = TypeOf(t, from, to, &tables).read(); !type.deferred.isEmpty()) {
            text = type.deferred;
        } else if (mayBeWide(type.known)) {
            text = QStringLiteral("w");
        }
        out.push_back(text);
    }
    if (allTables && std::any_of(out.begin(), out.end(), [](const QString& s) { return s.startsWith(u'c'); }))
        *allTables = tables.candidates(QString());
    return out;
}

} // namespace dialect::detail
