// T-SQL forms that vendor scripts use and SQLite has no counterpart of, written as T-SQL the rest of the
// translator reads: joins nested without parentheses, OFFSET ... FETCH, and comparisons with ANY, SOME or ALL
// of a subquery (PIVOT and UNPIVOT in Pivots.cpp, STRING_AGG and FOR XML PATH('') in TextJoins.cpp).

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

enum VendorForm : unsigned {
    NestedJoins = 1,
    Pivots = 2,
    StringAggregates = 4,
    XmlPaths = 8,
    Offsets = 16,
    Quantified = 32,
    VariableSets = 64,
    BuiltInCalls = 128,
};

// The words that tell a form is there; ANY, ALL and SOME only after a comparison, XML only after FOR.
struct FormWord {
    ListedWord word;
    VendorForm form;
};
constexpr FormWord kFormWords[] = {
    {"ANY", Quantified},
    {"ALL", Quantified},
    {"SOME", Quantified},
    {"XML", XmlPaths},
    {"PIVOT", Pivots},
    {"UNPIVOT", Pivots},
    {"OFFSET", Offsets},
    {"STRING_AGG", StringAggregates},
    {"PARSE", BuiltInCalls},
    {"TRY_PARSE", BuiltInCalls},
    {"HASHBYTES", BuiltInCalls},
    {"STRING_SPLIT", BuiltInCalls},
    {"INDEXPROPERTY", BuiltInCalls},
    {"FN_LISTEXTENDEDPROPERTY", BuiltInCalls},
};

// Which of the forms [from, to) may hold, read off its words alone.
unsigned formsIn(const Toks& in, size_t from, size_t to)
{
    const bool update = from < to && in[from].is("UPDATE");
    unsigned forms = 0;
    int joins = 0;
    for (size_t k = from; k < to; ++k) {
        const Token& x = in[k];
        if (update && x.kind == Token::Variable && k + 2 < to && in[k + 1].isOp("=") &&
            (in[k - 1].is("SET") || in[k - 1].isOp(",")))
            forms |= VariableSets;
        if (x.kind != Token::Word || x.wordId == 0) // a word of no list is none of them
            continue;
        if (x.is("JOIN") && ++joins > 1)
            forms |= NestedJoins;
        for (const auto& [word, form] : kFormWords)
            if (x.is(word) && (form != Quantified || (k > from && comparisonOperator(in[k - 1]))) &&
                (form != XmlPaths || (k > from && in[k - 1].is("FOR"))))
                forms |= form;
    }
    return forms;
}

Token vendorNumber(const char* text, bool space = true)
{
    return madeToken(Token::Number, QLatin1String(text), space);
}

} // namespace

void appendRange(Toks& out, const Toks& t, size_t from, size_t to)
{
    out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(to));
}

// Puts `w` in place of t[from, to).
void replaceTokens(Toks& t, size_t from, size_t to, const Toks& w)
{
    Toks out(t.begin(), t.begin() + qsizetype(from));
    out.insert(out.end(), w.begin(), w.end());
    appendRange(out, t, to, t.size());
    t = std::move(out);
}

namespace {

// Nested joins ---------------------------------------------------------------------------------

// A join operator at k: its end (after JOIN or APPLY) and whether it takes an ON; npos when none is there.
size_t joinOperatorEnd(const Toks& t, size_t k, size_t end, bool* qualified)
{
    *qualified = true;
    if (t[k].is("JOIN"))
        return k + 1;
    const auto at = [&](size_t i, ListedWord w) { return i < end && t[i].is(w); };
    if (t[k].is("INNER"))
        return at(k + 1, "JOIN") ? k + 2 : npos;
    if (t[k].is("LEFT") || t[k].is("RIGHT") || t[k].is("FULL")) {
        const size_t j = at(k + 1, "OUTER") ? k + 2 : k + 1;
        return at(j, "JOIN") ? j + 1 : npos;
    }
    *qualified = false;
    if (t[k].is("CROSS"))
        return at(k + 1, "JOIN") || at(k + 1, "APPLY") ? k + 2 : npos;
    if (t[k].is("OUTER"))
        return at(k + 1, "APPLY") ? k + 2 : npos;
    return npos;
}

bool endsTableSources(const Token& x)
{
    if (x.kind == Token::Op)
        return x.isOp(";");
    for (const ListedWord w : WordList{"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OPTION",
                          "FOR", "WINDOW", "SET", "OUTPUT", "INTO", "VALUES", "SELECT"})
        if (x.is(w))
            return true;
    return false;
}

// Reads the table sources of one FROM clause as SQL Server does, where `a JOIN b JOIN c ON x ON y` joins a
// with (b JOIN c ON x) on y, and marks where such a nested right side begins and ends.
class JoinReader {
public:
    JoinReader(const Toks& t, size_t from) : t_(t)
    {
        int depth = 0;
        end_ = from;
        for (; end_ < t.size(); ++end_) {
            if (t[end_].isOp("("))
                ++depth;
            else if (t[end_].isOp(")") && --depth < 0)
                break;
            else if (depth == 0 && endsTableSources(t[end_]))
                break;
        }
        size_t k = from;
        while (k < end_) {
            k = joined(k);
            if (k < end_ && t[k].isOp(","))
                ++k;
            else
                break;
        }
    }
    std::vector<Range> nested;

private:
    // The next token at this level from k that is a join operator, ON, a comma or the end.
    size_t next(size_t k) const
    {
        int depth = 0;
        bool qualified = false;
        for (; k < end_; ++k) {
            if (t_[k].isOp("("))
                ++depth;
            else if (t_[k].isOp(")"))
                --depth;
            else if (depth == 0 &&
                     (t_[k].is("ON") || t_[k].isOp(",") ||
                      (t_[k].kind == Token::Word && joinOperatorEnd(t_, k, end_, &qualified) != npos)))
                return k;
        }
        return end_;
    }

    size_t joined(size_t k)
    {
        k = next(k);
        bool qualified = false;
        size_t after = npos;
        while (k < end_ && t_[k].kind == Token::Word &&
               (after = joinOperatorEnd(t_, k, end_, &qualified)) != npos) {
            if (!qualified) {
                k = next(after);
                continue;
            }
            const size_t rightEnd = joined(after);
            if (rightEnd >= end_ || !t_[rightEnd].is("ON"))
                return rightEnd;
            if (rightEnd != next(after))
                nested.push_back({after, rightEnd});
            k = next(rightEnd + 1);
        }
        return k;
    }

    const Toks& t_;
    size_t end_ = 0;
};

bool nestJoins(Toks& t)
{
    std::vector<size_t> opens;
    std::vector<size_t> closes;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].is("FROM"))
            continue;
        const JoinReader r(t, k + 1);
        for (const Range& n : r.nested) {
            opens.push_back(n.first);
            closes.push_back(n.second);
        }
    }
    if (opens.empty())
        return false;
    std::sort(opens.begin(), opens.end());
    std::sort(closes.begin(), closes.end());
    Toks out;
    out.reserve(t.size() + 2 * opens.size());
    size_t o = 0;
    size_t c = 0;
    for (size_t k = 0; k <= t.size(); ++k) {
        for (; c < closes.size() && closes[c] == k; ++c)
            out.push_back(op(")"));
        for (; o < opens.size() && opens[o] == k; ++o)
            out.push_back(op("(", true));
        if (k < t.size())
            out.push_back(t[k]);
    }
    t = std::move(out);
    return true;
}

// OFFSET ... FETCH -----------------------------------------------------------------------------

// ORDER BY ... OFFSET n ROW[S] [FETCH FIRST|NEXT m ROW[S] ONLY] as SQLite's LIMIT m OFFSET n.
bool rewriteOffsets(Toks& t, Ctx& ctx)
{
    bool changed = false;
    for (size_t k = 1; k < t.size(); ++k) {
        if (!t[k].is("OFFSET"))
            continue;
        // an ORDER BY of its own level before it
        const size_t order = levelStopBack(t, 0, k, [](const Token& x) { return x.is("ORDER"); });
        const bool ordered = order != npos && t[order].is("ORDER") && t[order + 1].is("BY");
        const auto rowsAfter = [&](size_t from) {
            const size_t rows = levelStop(t, from, t.size(), [](const Token& x) {
                return x.isOneOf({"ROW", "ROWS"});
            });
            return rows < t.size() && t[rows].isName() ? rows : npos;
        };
        // a column named Offset is no clause
        const size_t rows = ordered && !t[k - 1].is("BY") && !t[k - 1].isOp(",") ? rowsAfter(k + 1) : npos;
        if (rows == npos)
            continue;
        if (rows == k + 1) {
            ctx.failed = true;
            ctx.error = errors::syntaxNear(t[rows].text);
            return changed;
        }
        // the server's checks of the clause: no TOP in its query, a constant offset not below 0
        if (const size_t select = levelStopBack(t, 0, k, [](const Token& x) { return x.is("SELECT"); });
            select != npos && t[select].is("SELECT")) {
            const size_t top = select + 1 < k && (t[select + 1].is("DISTINCT") || t[select + 1].is("ALL"))
                                   ? select + 2
                                   : select + 1;
            if (top < k && t[top].is("TOP")) {
                ctx.failed = true;
                ctx.error = errors::topWithOffset();
                return changed;
            }
        }
        if (rows == k + 3 && t[k + 1].isOp("-") && t[k + 2].kind == Token::Number) {
            ctx.failed = true;
            ctx.error = errors::negativeOffset();
            return changed;
        }
        Toks count;
        size_t end = rows + 1;
        if (end + 1 < t.size() && t[end].is("FETCH") && (t[end + 1].is("NEXT") || t[end + 1].is("FIRST"))) {
            const size_t fetchRows = rowsAfter(end + 2);
            if (fetchRows == npos || fetchRows == end + 2 || fetchRows + 1 >= t.size() ||
                !t[fetchRows + 1].is("ONLY")) {
                ctx.failed = true;
                ctx.error = errors::syntaxNear(t[end].text);
                return changed;
            }
            appendRange(count, t, end + 2, fetchRows);
            if (count.size() == 1 && count[0].kind == Token::Number && count[0].text.toDouble() <= 0) {
                ctx.failed = true;
                ctx.error = errors::fetchOfNoRows();
                return changed;
            }
            end = fetchRows + 2;
        } else {
            count = {op("-", true), vendorNumber("1", false)};
        }
        // a count that is no constant is checked as the statement runs
        const bool fetched = !(count.size() == 2 && count[0].isOp("-"));
        const bool countRuns = fetched && !(count.size() == 1 && count[0].kind == Token::Number);
        const bool offsetRuns = !(rows == k + 2 && t[k + 1].kind == Token::Number);
        Toks w{word("LIMIT"), op("(", true)};
        if (countRuns)
            w.insert(w.end(), {raw(QStringLiteral("tsql_row_limit")), op("(")});
        w.insert(w.end(), count.begin(), count.end());
        if (countRuns)
            w.insert(w.end(), {op(","), vendorNumber("1", true), op(")")});
        w.insert(w.end(), {op(")"), word("OFFSET"), op("(", true)});
        if (offsetRuns)
            w.insert(w.end(), {raw(QStringLiteral("tsql_row_limit")), op("(")});
        appendRange(w, t, k + 1, rows);
        if (offsetRuns)
            w.insert(w.end(), {op(","), vendorNumber("0", true), op(")")});
        w.push_back(op(")"));
        replaceTokens(t, k, end, w);
        k += w.size() - 1;
        changed = true;
    }
    return changed;
}

// ANY, SOME and ALL --------------------------------------------------------------------------------

// x op ANY|SOME (subquery) is true when x op a value is, unknown when no value makes it true and one is NULL
// or x is; x op ALL (subquery) false when x op a value is, unknown when none does and one is NULL or x is,
// and true over no rows. = ANY is IN and <> ALL is NOT IN.
bool rewriteQuantified(Toks& t, Ctx& ctx)
{
    bool changed = false;
    int serial = 0;
    for (size_t k = 1; k + 2 < t.size(); ++k) {
        const bool all = t[k].is("ALL");
        if (!(all || t[k].is("ANY") || t[k].is("SOME")) || !comparisonOperator(t[k - 1]) ||
            !t[k + 1].isOp("("))
            continue;
        const size_t close = matchParen(t, k + 1);
        const size_t opAt = k - 1;
        const size_t left = boundOperandStart(t, opAt);
        if (close == npos || !(t[k + 2].is("SELECT") || t[k + 2].is("WITH")) || left == opAt) {
            ctx.failed = true;
            ctx.error = errors::syntaxNear(t[k].text);
            return changed;
        }
        Toks w;
        const Token& cmp = t[opAt];
        if ((!all && cmp.isOp("=")) || (all && (cmp.isOp("<>") || cmp.isOp("!=")))) {
            appendRange(w, t, left, opAt);
            if (all)
                w.push_back(word("NOT"));
            w.push_back(word("IN"));
            appendRange(w, t, k + 1, close + 1);
        } else {
            const QString cte = QStringLiteral("tsql_quantified%1").arg(++serial);
            const Toks x(t.begin() + qsizetype(left), t.begin() + qsizetype(opAt));
            const auto operand = [&](Toks& out) {
                out.push_back(op("(", true));
                out.insert(out.end(), x.begin(), x.end());
                out.push_back(op(")"));
            };
            const auto exists = [&](Toks& out, bool negated, bool nulls) {
                out.insert(out.end(), {word("EXISTS"), op("(", true), word("SELECT", false),
                                       vendorNumber("1"), word("FROM"), raw(cte)});
                if (nulls)
                    out.insert(out.end(),
                               {word("WHERE"), raw(QStringLiteral("tsql_value")), word("IS"), word("NULL")});
                else {
                    out.push_back(word("WHERE"));
                    if (negated)
                        out.insert(out.end(), {word("NOT"), op("(", true)});
                    operand(out);
                    Token c = cmp;
                    c.spaceBefore = true;
                    out.push_back(c);
                    out.push_back(raw(QStringLiteral("tsql_value")));
                    if (negated)
                        out.push_back(op(")"));
                }
                out.push_back(op(")"));
            };
            w.insert(w.end(), {op("(", t[left].spaceBefore), word("WITH", false), raw(cte), op("("),
                               raw(QStringLiteral("tsql_value"), false), op(")"), word("AS")});
            appendRange(w, t, k + 1, close + 1);
            w.insert(w.end(), {word("SELECT"), word("CASE"), word("WHEN")});
            exists(w, all, false);
            w.insert(w.end(), {word("THEN"), vendorNumber(all ? "0" : "1"), word("WHEN")});
            exists(w, false, true);
            w.insert(w.end(), {word("OR"), op("(", true)});
            operand(w);
            w.insert(w.end(),
                     {word("IS"), word("NULL"), word("AND"), word("EXISTS"), op("(", true),
                      word("SELECT", false), vendorNumber("1"), word("FROM"), raw(cte), op(")"), op(")"),
                      word("THEN"), word("NULL"), word("ELSE"), vendorNumber(all ? "1" : "0"), word("END"),
                      op(")"), op("=", true), vendorNumber("1")});
        }
        replaceTokens(t, left, close + 1, w);
        k = left + w.size();
        changed = true;
    }
    return changed;
}

} // namespace

size_t afterCommonTables(const Toks& t)
{
    if (t.empty() || !t[0].is("WITH"))
        return 0;
    size_t k = 1;
    while (k + 2 < t.size() && t[k].isName()) {
        ++k;
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                return 0;
            k = close + 1;
        }
        if (k + 1 >= t.size() || !t[k].is("AS") || !t[k + 1].isOp("("))
            return 0;
        const size_t close = matchParen(t, k + 1);
        if (close == npos || close + 1 >= t.size())
            return 0;
        k = close + 1;
        if (!t[k].isOp(","))
            return k;
        ++k;
    }
    return 0;
}

bool rewriteVendorForms(const Toks& in, size_t from, size_t to, Ctx& ctx, Toks* out)
{
    const unsigned forms = formsIn(in, from, to);
    if (!forms)
        return false;
    Toks t(in.begin() + qsizetype(from), in.begin() + qsizetype(to));
    bool changed = false;
    if (forms & Pivots)
        changed = rewritePivots(t, ctx) || changed;
    if (forms & XmlPaths)
        changed = rewriteXmlPaths(t) || changed;
    if (forms & BuiltInCalls)
        changed = rewriteBuiltInCalls(t, ctx) || changed;
    if (forms & StringAggregates)
        changed = rewriteStringAggregates(t, ctx) || changed;
    if (forms & Quantified)
        changed = rewriteQuantified(t, ctx) || changed;
    if (forms & Offsets)
        changed = rewriteOffsets(t, ctx) || changed;
    if (forms & VariableSets)
        changed = rewriteVariableSets(t) || changed;
    if (forms & NestedJoins)
        changed = nestJoins(t) || changed;
    if (changed)
        *out = std::move(t);
    return changed;
}

} // namespace dialect::detail
