// Collation of texts that are no column. SQLite gives a function result, a concatenation, a CASE, a literal,
// a variable or a parameter no collation, so LTRIM(col) = 'ana' or @tipo = 'IN' would compare in binary; SQL
// Server gives each expression one by its precedence (a COLLATE clause's, else its columns', else the
// database's). Where such a value is compared, sorted, grouped or made a set operation's column, the
// translator writes that collation as SQLite's COLLATE.

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/ImplicitCollation.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace dialect::detail {

// The operators that bind tighter than any other: a concatenation or a checked operation (Operators.cpp).
bool isJoin(const Token& t)
{
    return t.isOp("||") || t.isOp("->") || t.isOp("->>");
}

// End (exclusive) of the operand that starts at `first`: terms joined by ||.
size_t operandEnd(const Toks& t, size_t first)
{
    size_t k = first;
    while (k < t.size()) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                return first;
            k = close + 1;
        } else if (t[k].kind == Token::String || t[k].kind == Token::Number) {
            ++k;
        } else if ((t[k].isName() || t[k].kind == Token::TempName) && !isKeyword(t[k], EndsName)) {
            ++k;
            while (k + 1 < t.size() && t[k].isOp(".") && t[k + 1].isName())
                k += 2;
            if (k < t.size() && t[k].isOp("(")) {
                const size_t close = matchParen(t, k);
                if (close == npos)
                    return first;
                k = close + 1;
            }
        } else if (k > first && (isJoin(t[k - 1]) || t[k - 1].isOp("-") || t[k - 1].isOp("+"))) {
            return first; // a right operand of another form (CASE, a sign before a keyword): left alone
        } else {
            return k == first ? first : k;
        }
        if (!(k < t.size() && isJoin(t[k])))
            return k;
        ++k;
        // the right operand of a checked operation may carry signs: b -> '+' ->> -1
        while (k < t.size() && t[k - 1].isOp("->>") && (t[k].isOp("-") || t[k].isOp("+")))
            ++k;
    }
    return k;
}

// Start of the operand that ends just before `end`.
size_t operandStart(const Toks& t, size_t end)
{
    size_t k = end;
    while (k > 0) {
        const Token& last = t[k - 1];
        size_t start;
        if (last.isOp(")")) {
            start = matchParenBack(t, k - 1);
            if (start == npos)
                return end;
            if (start > 0 && t[start - 1].kind == Token::Word && !isKeyword(t[start - 1], EndsName))
                --start;
        } else if (last.kind == Token::String || last.kind == Token::Number || last.isName()) {
            if (isKeyword(last, EndsName))
                return k == end ? end : k;
            start = k - 1;
            while (start >= 2 && t[start - 1].isOp(".") && t[start - 2].isName())
                start -= 2;
        } else {
            return k;
        }
        while (start >= 2 && (t[start - 1].isOp("-") || t[start - 1].isOp("+")) &&
               (t[start - 2].isOp("->>") || t[start - 2].isOp("-") || t[start - 2].isOp("+")))
            --start; // signs of a checked operation's right operand
        if (!(start >= 1 && isJoin(t[start - 1])))
            return start;
        k = start - 1;
    }
    return k;
}

bool isComparison(const Token& t)
{
    return t.isOp("=") || t.isOp("<>") || t.isOp("!=") || t.isOp("<") || t.isOp(">") || t.isOp("<=") ||
           t.isOp(">=") || t.is("LIKE") || t.is("IN") || t.is("BETWEEN");
}

// The items of ORDER BY / GROUP BY lists, before ASC/DESC, each [from, to) given to `collate`.
template <class Collate> void sortItems(const Toks& t, size_t by, Collate&& collate)
{
    const size_t end = levelStop(t, by + 1, t.size(), [](const Token& x) {
        return x.isOp(";") || x.isOneOf({"LIMIT", "HAVING", "ROWS", "RANGE", "GROUPS", "UNION", "EXCEPT",
                                         "INTERSECT", "ORDER", "FOR", "OPTION"});
    });
    for (auto [from, to] : splitCommas(t, by + 1, end)) {
        while (to > from && (t[to - 1].is("ASC") || t[to - 1].is("DESC")))
            --to;
        collate(from, to);
    }
}

// A text literal, a parameter or a variable standing alone at k, not part of a longer operand: a value that
// brings no collation of its own.
bool loneLiteral(const Toks& t, size_t k)
{
    if (!(t[k].kind == Token::String || t[k].kind == Token::NString || t[k].isOp("?") ||
          t[k].kind == Token::Variable))
        return false;
    const auto joins = [](const Token& x) { return isJoin(x) || x.isOp(".") || x.is("COLLATE"); };
    return !(k > 0 && joins(t[k - 1])) && !(k + 1 < t.size() && joins(t[k + 1]));
}

// Whether [from, to) is a column: a name, qualified or not, that calls nothing, in parentheses or not.
bool isColumn(const Toks& t, size_t from, size_t to)
{
    while (to - from > 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to || !(t[from].isName() && !isKeyword(t[from], EndsOperand)))
        return false;
    while (from + 2 < to && t[from + 1].isOp(".") && t[from + 2].isName())
        from += 2;
    return from + 1 == to;
}

// Whether [from, to) can hold no text: every column (`*`), a number or NULL.
bool collationless(const Toks& t, size_t from, size_t to)
{
    return from >= to || t[to - 1].isOp("*") ||
           (to == from + 1 && (t[from].kind == Token::Number || t[from].is("NULL")));
}

bool endsSelectList(const Token& x)
{
    return x.isOneOf({"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                      "OPTION", "FOR", "LIMIT", "WINDOW"});
}

// A select list's items, before their aliases, each [from, to) given to `collate`: a derived table, a
// DISTINCT, a UNION and an IN take the collation of the items they compare.
template <class Collate> void selectItems(const Toks& t, size_t select, Collate&& collate)
{
    const size_t start = selectListStart(t, select + 1, t.size());
    const size_t end =
        levelStop(t, start, t.size(), [](const Token& x) { return x.isOp(";") || endsSelectList(x); });
    for (auto [from, to] : splitCommas(t, start, end)) {
        if (to - from >= 3 && t[to - 2].is("AS"))
            to -= 2;
        else if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") && !t[to - 2].is("COLLATE") &&
                 (t[to - 2].kind != Token::Op || t[to - 2].isOp(")")))
            to -= 1;
        collate(from, to);
    }
}

// Whether [from, to) is a uniqueidentifier made by NEWID() or a conversion: no column brings its order.
bool madeGuid(const Toks& t, size_t from, size_t to)
{
    while (to - from > 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
        ++from;
        --to;
    }
    if (to < from + 3 || t[from].kind != Token::Word || !t[from + 1].isOp("(") ||
        matchParen(t, from + 1) != to - 1)
        return false;
    if (t[from].text.compare(QLatin1String("NEWID"), Qt::CaseInsensitive) == 0)
        return to == from + 3;
    return t[from].is("TSQL_CONVERT") && t[from + 2].kind == Token::String &&
           t[from + 2].text.compare(QLatin1String("uniqueidentifier"), Qt::CaseInsensitive) == 0;
}

// Whether the query at `select` is the first of a UNION, EXCEPT or INTERSECT at its level.
bool compound(const Toks& t, size_t select)
{
    const size_t k = levelStop(t, select + 1, t.size(), [](const Token& x) {
        return x.isOneOf({"UNION", "EXCEPT", "INTERSECT"});
    });
    return k < t.size() && !t[k].isOp(")");
}

namespace {

// The set operator whose branch holds the token at k, as the server names it (UNION ALL, EXCEPT, ...).
QString setOperatorBefore(const Toks& t, size_t k)
{
    while (k > 0 && !(t[k - 1].is("UNION") || t[k - 1].is("EXCEPT") || t[k - 1].is("INTERSECT")))
        --k;
    if (k == 0)
        return QStringLiteral("UNION");
    const bool all = k < t.size() && t[k].is("ALL");
    return t[k - 1].text.toUpper() + (all ? QStringLiteral(" ALL") : QString());
}

// Where a statement's texts take a collation: before each place, the collation SQLite knows it by (empty:
// the database's), a uniqueidentifier's order where one is made.
class CollationPlaces {
public:
    CollationPlaces(const Toks& t, Ctx& ctx) : t(t), ctx(ctx), collations(t) {}

    // The columns of UNION, EXCEPT and INTERSECT: each branch's item in the column's collation, which its
    // branches' items give by precedence.
    void setOperationItems();
    // The items of queries others compare, COUNT(DISTINCT ...)'s, and MIN's and MAX's.
    void queryItems();
    // ORDER BY and GROUP BY items, NULLIF, a CASE of a value, and the operands of comparisons.
    void sortsAndComparisons();
    // The tokens with COLLATE written at each place.
    Toks written(Toks t);

private:
    // The collation SQL Server's precedence gives [from, to): `named` when a COLLATE clause gives it; the
    // name empty for the database's.
    struct Derived {
        bool named = false;
        QString name;
    };
    Derived derivedOf(size_t from, size_t to)
    {
        for (size_t k = from, depth = 0; k + 1 < to; ++k) {
            if (t[k].isOp("("))
                ++depth;
            else if (t[k].isOp(")"))
                --depth;
            else if (depth == 0 && t[k].is("COLLATE"))
                return {true, t[k + 1].text};
        }
        if (!collations.active())
            return {};
        const ExpressionCollation c = collations.of(from, to);
        return {c.named, c.other.isEmpty() ? c.name : QString()}; // two columns' differ: none of them
    }
    // [from, to), a value that is no column and may be a text, takes its collation before `to`.
    void collateDerived(size_t from, size_t to)
    {
        if (!collationless(t, from, to) && !isColumn(t, from, to) && !madeGuid(t, from, to))
            if (const Derived d = derivedOf(from, to); !d.named)
                mark(to, d.name);
    }
    void mark(size_t at, const QString& collation)
    {
        QString& c = places[at];
        if (c.isEmpty())
            c = collation;
    }
    // The comparison at k (op: its first token, NOT's of NOT LIKE).
    void comparison(size_t k, size_t op);
    // The value the CASE at k compares with each WHEN's.
    void simpleCase(size_t k);
    // Whether the query in the parenthesis at `open` is an operand of a comparison, IN or a quantifier.
    bool comparedQuery(size_t open) const
    {
        const size_t close = matchParen(t, open);
        const auto compares = [](const Token& x) {
            return isComparison(x) || x.is("NOT") || x.is("ANY") || x.is("ALL") || x.is("SOME");
        };
        return compares(t[open - 1]) || (close != npos && close + 1 < t.size() && compares(t[close + 1]));
    }
    // Whether [from, to) may be compared as a text: its type, where the text settles it, is a text's, a
    // uniqueidentifier's (which orders by its own collation) or a sql_variant's.
    bool mayBeText(size_t from, size_t to)
    {
        if (collationless(t, from, to))
            return false;
        if (!tables)
            tables.emplace(t);
        bool deferred = false;
        const QString type = settledType(expressionTypeParts(t, from, to, *tables), &deferred);
        int length = 0;
        int scale = -1;
        const QString base = baseType(type, &length, &scale);
        return type.isEmpty() || isCharType(base) || base == QLatin1String("uniqueidentifier") ||
               base == QLatin1String("sql_variant");
    }

    const Toks& t;
    Ctx& ctx;
    ImplicitCollations collations;
    std::map<size_t, QString> places;
    std::map<size_t, QString> names; // a set operation's first column, named as it was before its COLLATE
    std::vector<size_t> guid;         // places of uniqueidentifier's order
    std::optional<StatementTables> tables; // read once, when an operand's type first needs them
};

void CollationPlaces::setOperationItems()
{
    for (const auto& [select, end] : setOperations(t)) {
        const auto branches = branchItems(t, select, end);
        for (size_t i = 0; branches.size() > 1 && i < branches.front().size(); ++i) {
            std::vector<Range> items;
            std::optional<Derived> column;
            QStringList implicit; // the columns' collations the branches bring, none named
            for (const auto& branch : branches) {
                if (i >= branch.size())
                    break;
                // the last branch's list ends before OPTION, FOR, ...
                Range item = {branch[i].first,
                              levelStop(t, branch[i].first, branch[i].second, endsSelectList)};
                selectItemName(t, &item);
                items.push_back(item);
                const Derived d = derivedOf(item.first, item.second);
                if (!column || (d.named && !column->named) || (!column->named && column->name.isEmpty()))
                    column = d;
                if (const ExpressionCollation c = collations.active() ? collations.of(item.first, item.second)
                                                                      : ExpressionCollation();
                    !c.name.isEmpty() && !implicit.contains(c.name, Qt::CaseInsensitive))
                    implicit << c.name;
            }
            if (!column->named && implicit.size() > 1) { // two columns' collations: the column has none
                const size_t second = std::find_if(items.begin(), items.end(), [&](const Range& r) {
                                          return collations.of(r.first, r.second).name == implicit[1];
                                      })->first;
                ctx.failed = true;
                ctx.error = errors::setColumnCollationConflict(serverCollationName(implicit[0]),
                                                               serverCollationName(implicit[1]),
                                                               setOperatorBefore(t, second), int(i) + 1);
                return;
            }
            for (size_t b = 0; b < items.size(); ++b) {
                const auto [from, to] = items[b];
                if (collationless(t, from, to))
                    continue;
                const Derived own = derivedOf(from, to);
                if (own.named || (isColumn(t, from, to) && !column->named && own.name == column->name))
                    continue;
                mark(to, column->name);
                if (b == 0 && to == branches.front()[i].second && isColumn(t, from, to))
                    names.emplace(to, t[to - 1].text); // SQLite would name it by its COLLATE too
            }
        }
    }
}

void CollationPlaces::queryItems()
{
    const auto collate = [this](size_t from, size_t to) { collateDerived(from, to); };
    // a view's computed text keeps its columns' collation, as a plain column of it does
    if (const size_t select = ctx.viewQuery ? findTop(t, 0, t.size(), "SELECT") : npos; select != npos)
        selectItems(t, select, collate);
    for (size_t k = 0; k < t.size(); ++k) {
        // a set operation's branches take their columns' collation (setOperationItems)
        if (t[k].is("SELECT") &&
            ((k > 0 && (t[k - 1].is("UNION") || t[k - 1].is("ALL") || t[k - 1].is("EXCEPT") ||
                        t[k - 1].is("INTERSECT"))) ||
             compound(t, k)))
            continue;
        // a query's own result needs none: the items others compare do, but for a literal or a variable of a
        // query compared where it stands, which brings no collation of its own (the comparison derives one)
        if (t[k].is("SELECT") && ((k + 1 < t.size() && t[k + 1].is("DISTINCT")) ||
                                  (k > 0 && (t[k - 1].isOp("(") || t[k - 1].is("AS"))))) {
            const bool compared = k >= 2 && t[k - 1].isOp("(") && comparedQuery(k - 1);
            selectItems(t, k, [&](size_t from, size_t to) {
                if (!compared || !(to == from + 1 && loneLiteral(t, from)))
                    collateDerived(from, to);
            });
        }
        // COUNT(DISTINCT LTRIM(x)) counts as the collation tells texts apart
        else if (t[k].is("DISTINCT") && k >= 2 && t[k - 1].isOp("(") && t[k - 2].kind == Token::Word) {
            const size_t close = matchParen(t, k - 1);
            if (close != npos)
                collateDerived(k + 1, close);
        }
        // MIN and MAX of a computed text compare its values in its collation, as ORDER BY does
        else if ((t[k].is("MIN") || t[k].is("MAX")) && k + 2 < t.size() && t[k + 1].isOp("(") &&
                 !(k > 0 && t[k - 1].isOp("."))) {
            const size_t close = matchParen(t, k + 1);
            size_t from = k + 2;
            if (t[from].is("DISTINCT") || t[from].is("ALL"))
                ++from;
            if (close != npos && splitCommas(t, from, close).size() == 1)
                collateDerived(from, close);
        }
    }
}

void CollationPlaces::sortsAndComparisons()
{
    for (size_t k = 1; k < t.size() && !ctx.failed; ++k) {
        if ((t[k].is("ORDER") || t[k].is("GROUP")) && k + 1 < t.size() && t[k + 1].is("BY")) {
            sortItems(t, k + 1, [this](size_t from, size_t to) { collateDerived(from, to); });
            continue;
        }
        // NULLIF compares in the collation of its first argument that has one, a column's before this.
        if (t[k].is("NULLIF") && k + 1 < t.size() && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos && !(t[close - 2].is("COLLATE")))
                if (const Derived d = derivedOf(k + 2, close); !d.named)
                    mark(close, d.name);
            continue;
        }
        if (t[k].is("CASE") && k + 1 < t.size() && !t[k + 1].is("WHEN")) {
            simpleCase(k);
            continue;
        }
        if (isComparison(t[k]))
            comparison(k, k > 1 && t[k - 1].is("NOT") && (t[k].is("LIKE") || t[k].is("IN") || t[k].is("BETWEEN"))
                              ? k - 1
                              : k);
    }
}

void CollationPlaces::comparison(size_t k, size_t op)
{
    // a variable or a parameter alone is an operand too
    const auto lone = [this](size_t at) { return t[at].kind == Token::Variable || t[at].isOp("?"); };
    size_t leftStart = operandStart(t, op);
    if (leftStart == op && op > 0 && lone(op - 1))
        leftStart = op - 1;
    size_t rightEnd = operandEnd(t, k + 1);
    if (rightEnd == k + 1 && k + 1 < t.size() && lone(k + 1))
        rightEnd = k + 2;
    if (op > 0 && t[op - 1].is("END"))
        if (const size_t c = matchCaseBack(t, op - 1); c != npos)
            leftStart = c;
    if (rightEnd == k + 1 && k + 1 < t.size() && t[k + 1].is("CASE"))
        if (const size_t e = matchCase(t, k + 1); e != npos)
            rightEnd = e + 1;
    const bool list = t[k].is("IN") || t[k].is("BETWEEN");
    if (t[k].is("BETWEEN") && rightEnd < t.size() && t[rightEnd].is("AND"))
        rightEnd = operandEnd(t, rightEnd + 1); // both bounds
    if (!t[k].is("LIKE") && !t[k].is("IN")) {
        const bool left = madeGuid(t, leftStart, op);
        const bool right = rightEnd > k + 1 && madeGuid(t, k + 1, rightEnd);
        if (left)
            guid.push_back(op);
        if (right)
            guid.push_back(rightEnd);
        if (left || right)
            return;
    }
    // a COLLATE clause on either side decides, and SQLite takes it as the server does
    if ((op >= 2 && t[op - 2].is("COLLATE")) || (rightEnd < t.size() && t[rightEnd].is("COLLATE")))
        return;
    // else a column's collation on either side (two that differ: 468), else the database's
    QString implicit;
    if (collations.active() && leftStart < op) {
        const ExpressionCollation l = collations.of(leftStart, op);
        const ExpressionCollation r = collations.of(k + 1, rightEnd);
        if (l.named || r.named)
            return;
        if (const std::optional<SqlError> conflict = collations.conflict(l, r, t[k])) {
            ctx.failed = true;
            ctx.error = *conflict;
            return;
        }
        implicit = !defaultCollation(l.name) ? l.name : !defaultCollation(r.name) ? r.name : QString();
    }
    // LIKE matches by its pattern's rule (ColumnTyped.cpp); SQLite compares in the collation of a column that
    // is an operand, the left's first, which is the one the server derives; else in none, where it is told. A
    // number or a date beside a text is compared as that type, in no collation.
    if (t[k].is("LIKE") || isColumn(t, leftStart, op) || (!list && isColumn(t, k + 1, rightEnd)))
        return;
    const bool left = leftStart < op;
    const bool right = !list && rightEnd > k + 1;
    if ((!left && !right) || (left && !mayBeText(leftStart, op)) || (right && !mayBeText(k + 1, rightEnd)))
        return;
    mark(left ? op : rightEnd, implicit);
}

void CollationPlaces::simpleCase(size_t k)
{
    // the value, and the one of each WHEN: up to the next WHEN, THEN, ELSE or END at the CASE's level
    std::vector<size_t> ends;
    for (size_t j = k + 1, depth = 0; j < t.size(); ++j) {
        const Token& x = t[j];
        if (x.isOp("(") || x.is("CASE"))
            ++depth;
        else if ((x.isOp(")") || x.is("END")) && depth > 0)
            --depth;
        else if (depth == 0 && (x.is("WHEN") || x.is("THEN") || x.is("ELSE") || x.is("END") || x.isOp(")")))
            ends.push_back(j);
        if (!ends.empty() && t[ends.back()].isOp(")"))
            return;
        if (!ends.empty() && t[ends.back()].is("END"))
            break;
    }
    if (ends.empty() || !t[ends.front()].is("WHEN") || isColumn(t, k + 1, ends.front()) ||
        !mayBeText(k + 1, ends.front()))
        return;
    // compared as a comparison is: a COLLATE clause decides, else a column's collation on either side
    Derived d = derivedOf(k + 1, ends.front());
    for (size_t i = 0; i + 1 < ends.size() && !d.named; ++i)
        if (t[ends[i]].is("WHEN"))
            if (const Derived w = derivedOf(ends[i] + 1, ends[i + 1]); w.named || defaultCollation(d.name))
                d = w;
    if (!d.named)
        mark(ends.front(), d.name);
}

Toks CollationPlaces::written(Toks in)
{
    for (const size_t g : guid)
        places.try_emplace(g);
    if (places.empty())
        return in;
    std::sort(guid.begin(), guid.end());
    const QString database = databaseCollation();
    Toks out;
    out.reserve(in.size() + 2 * places.size());
    auto next = places.begin();
    for (size_t k = 0; k <= in.size(); ++k) {
        if (next != places.end() && next->first == k) {
            // a uniqueidentifier variable, or one made, orders as its type does
            const bool ordered = std::binary_search(guid.begin(), guid.end(), k) ||
                                 (!out.empty() && out.back().kind == Token::Variable &&
                                  declaredTypeOf(out.back()).startsWith(QLatin1String("uniqueidentifier")));
            out.push_back(word("COLLATE"));
            out.push_back(raw(ordered                    ? QLatin1String(kGuidCollation)
                              : next->second.isEmpty() ? database
                                                       : next->second));
            if (const auto named = names.find(k); named != names.end())
                out.insert(out.end(), {word("AS"), quotedToken(named->second, true)});
            ++next;
        }
        if (k < in.size())
            out.push_back(std::move(in[k]));
    }
    return out;
}

} // namespace

Toks collateComputedTexts(Toks t, Ctx& ctx)
{
    CollationPlaces places(t, ctx);
    places.setOperationItems();
    places.queryItems();
    places.sortsAndComparisons();
    if (ctx.failed)
        return t;
    return places.written(std::move(t));
}

Toks valuesCollated(const Toks& t, size_t from, size_t to)
{
    // SQLite takes a derived table's collations from its first row
    Toks out(t.begin() + long(from), t.begin() + long(to));
    if (out.size() < 3 || !out[0].is("VALUES") || !out[1].isOp("("))
        return out;
    const size_t close = matchParen(out, 1);
    if (close == npos)
        return out;
    const auto items = splitCommas(out, 2, close);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->second == it->first + 1 && loneLiteral(out, it->first))
            out.insert(out.begin() + long(it->second), {word("COLLATE"), raw(databaseCollation())});
    }
    return out;
}

} // namespace dialect::detail
