// The select list's names written as SQLite reads them: `SELECT name = expression` as `expression AS name`,
// and a list that is no list (a keyword where an item begins, a condition as an item) found before it is
// rewritten.

#include "dbaccess/dialect/translate/Translation.h"

#include <map>

namespace dialect::detail {

namespace {

// The end of the select list starting at `k`: the first word that ends it at its level, or its parenthesis.
size_t selectListEnd(const Toks& t, size_t k, size_t to)
{
    return levelStop(t, k, to, [](const Token& x) {
        return x.isOp(";") || x.isOneOf({"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION",
                                         "EXCEPT", "INTERSECT", "OPTION", "FOR"});
    });
}

// An AND or OR of a select list's item outside its parentheses and CASE expressions: a condition, which no
// column of a select list is; npos when there is none.
size_t conditionInItem(const Toks& t, Range item)
{
    int depth = 0;
    int cases = 0;
    for (size_t k = item.first; k < item.second; ++k) {
        const Token& x = t[k];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")"))
            --depth;
        else if (depth == 0 && x.is("CASE"))
            ++cases;
        else if (depth == 0 && x.is("END"))
            --cases;
        else if (depth == 0 && cases == 0 && (x.is("AND") || x.is("OR")))
            return k;
    }
    return npos;
}

} // namespace

// `SELECT name = expression` names the column as `expression AS name` does; the name may be bracketed or a
// text ('Total' = ...). False when [from, to) has no such item. `wrong` gets the first token where a select
// list is no list: a keyword where it should begin, or a condition as an item (npos: none).
bool selectAliases(const Toks& t, size_t from, size_t to, Toks* out, size_t* wrong)
{
    std::map<size_t, size_t> items; // an aliased item's first token -> its end
    for (size_t k = from; k < to; ++k) {
        if (!t[k].is("SELECT"))
            continue;
        const size_t start = selectListStart(t, k + 1, to);
        const size_t end = selectListEnd(t, start, to);
        if (end == start && end < to && t[end].kind == Token::Word && *wrong == npos)
            *wrong = end;
        for (const Range& item : splitCommas(t, start, end)) {
            if (const size_t condition = conditionInItem(t, item); condition != npos && *wrong == npos)
                *wrong = condition;
            if (item.first >= item.second)
                continue;
            const Token& name = t[item.first];
            if (item.second >= item.first + 3 && t[item.first + 1].isOp("=") &&
                (name.kind == Token::Quoted || name.kind == Token::String ||
                 (name.kind == Token::Word && !isKeyword(name, EndsOperand))))
                items[item.first] = item.second;
        }
    }
    if (items.empty())
        return false;
    std::multimap<size_t, Token> names; // where an alias goes -> the name
    out->reserve(to - from + items.size());
    for (size_t k = from; k <= to; ++k) {
        for (auto [at, end] = names.equal_range(k); at != end; ++at) {
            out->push_back(word("AS"));
            out->push_back(at->second);
        }
        if (k == to)
            break;
        if (const auto item = items.find(k); item != items.end()) {
            Token name = t[k];
            name.kind = Token::Quoted;
            name.spaceBefore = true;
            names.emplace(item->second, name);
            Token first = t[k + 2];
            first.spaceBefore = t[k].spaceBefore;
            out->push_back(first);
            k += 2;
            continue;
        }
        out->push_back(t[k]);
    }
    return true;
}

} // namespace dialect::detail
