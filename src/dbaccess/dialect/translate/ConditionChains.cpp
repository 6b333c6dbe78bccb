// Long runs of AND and OR written as balanced groups: SQLite builds a run as a tree one level deeper a term,
// refuses a tree deeper than 1,000 and walks it by recursion, where the server takes thousands of terms. The
// server's own limit on such expressions, its names and constants, is counted here too.

#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>

namespace dialect::detail {

namespace {

// Terms a group holds side by side: a run this long or shorter is written as it stands.
constexpr size_t kFlatTerms = 64;

// A word that ends the expression before it at its level (clauses, a CASE's parts, a join's words).
bool endsExpression(const Toks& t, size_t k)
{
    const Token& x = t[k];
    if (x.kind == Token::Op)
        return x.isOp(",") || x.isOp(";");
    if (x.kind != Token::Word)
        return false;
    if (x.isOneOf({"SELECT", "WHERE", "GROUP", "HAVING", "ORDER", "BY", "ASC", "DESC", "NULLS", "LIMIT", "OFFSET",
                   "UNION", "EXCEPT", "INTERSECT", "WINDOW", "ON", "USING", "JOIN", "INNER", "OUTER", "CROSS",
                   "FULL", "WHEN", "THEN", "ELSE", "SET", "VALUES", "INTO", "AS", "RETURNING", "BEGIN"}))
        return true;
    // a function of that name is part of its term
    if (x.isOneOf({"LEFT", "RIGHT", "ALL"}))
        return k + 1 >= t.size() || !t[k + 1].isOp("(");
    // IS [NOT] DISTINCT FROM compares
    if (x.isOneOf({"DISTINCT", "FROM"})) {
        size_t before = k;
        if (x.is("FROM") && (before == 0 || !t[--before].is("DISTINCT")))
            return true;
        if (before > 0 && t[before - 1].is("NOT"))
            --before;
        return before == 0 || !t[before - 1].is("IS");
    }
    return false;
}

struct Insert {
    size_t before; // the token it goes before
    bool open;
};

// The operators of one expression at one level: where it begins and ends and where its ANDs and ORs are.
struct Run {
    size_t from = 0;
    std::vector<size_t> ands = {};
    std::vector<size_t> ors = {};
    int betweens = 0; // BETWEENs whose AND is still to come
};

class Balancer {
public:
    explicit Balancer(const Toks& t) : t_(t) {}

    // The groups to write, or false where the levels do not pair (the text is then left as it is).
    bool read()
    {
        std::vector<Level> levels(1);
        for (size_t k = 0; k < t_.size(); ++k) {
            const Token& x = t_[k];
            Level& l = levels.back();
            if (x.isOp("(") || x.is("CASE")) {
                levels.push_back(Level{x.is("CASE"), {}, false, false});
                levels.back().run.from = k + 1;
                continue;
            }
            if (x.isOp(")") || x.is("END")) {
                if (levels.size() < 2 || l.isCase != x.is("END"))
                    return false;
                close(l.run, k);
                levels.pop_back();
                continue;
            }
            if (x.is("AND") && l.run.betweens > 0) {
                --l.run.betweens;
            } else if (x.is("AND")) {
                l.run.ands.push_back(k);
            } else if (x.is("OR")) {
                l.run.ors.push_back(k);
            } else if (x.is("BETWEEN")) {
                ++l.run.betweens;
            } else if (l.assignment && x.isOp("=")) {
                // SET column = expression: the expression begins after its column
                l.assignment = false;
                l.run = Run{k + 1, {}, {}, 0};
            } else if (endsExpression(t_, k)) {
                close(l.run, k);
                if (x.is("SET"))
                    l.setList = true;
                else if (!x.isOp(","))
                    l.setList = false;
                l.assignment = l.setList;
                l.run = Run{k + 1, {}, {}, 0};
            }
        }
        if (levels.size() != 1)
            return false;
        close(levels.back().run, t_.size());
        return true;
    }

    Toks write() const
    {
        std::vector<Insert> inserts = inserts_;
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const Insert& a, const Insert& b) { return a.before < b.before; });
        Toks out;
        out.reserve(t_.size() + inserts.size());
        size_t next = 0;
        for (size_t k = 0; k <= t_.size(); ++k) {
            for (; next < inserts.size() && inserts[next].before == k; ++next)
                out.push_back(op(inserts[next].open ? "(" : ")", inserts[next].open));
            if (k < t_.size())
                out.push_back(t_[k]);
        }
        return out;
    }

    bool changes() const { return !inserts_.empty(); }

private:
    struct Level {
        bool isCase = false;
        Run run;
        bool setList = false;    // in an UPDATE's SET list
        bool assignment = false; // before the = of a SET list's item
    };

    // A run's terms are the stretches between `signs` in [from, to).
    struct Terms {
        size_t from;
        size_t to;
        const std::vector<size_t>& signs;
        size_t begin(size_t i) const { return i == 0 ? from : signs[i - 1] + 1; }
        size_t end(size_t i) const { return i == signs.size() ? to : signs[i]; }
    };

    void close(const Run& r, size_t to)
    {
        if (r.ands.size() < kFlatTerms && r.ors.size() < kFlatTerms)
            return;
        // OR binds loosest: its terms are grouped first, each term's ANDs inside them
        const Terms ors{r.from, to, r.ors};
        group(ors, 0, r.ors.size() + 1, false, &r.ands);
    }

    // Terms [first, last) as one group: halves, each in parentheses, until a half is short enough.
    void group(const Terms& terms, size_t first, size_t last, bool wrap, const std::vector<size_t>* ands)
    {
        if (wrap)
            inserts_.push_back({terms.begin(first), true});
        if (last - first <= kFlatTerms) {
            for (size_t i = first; ands && i < last; ++i)
                andsOf(terms.begin(i), terms.end(i), *ands);
        } else {
            const size_t middle = first + (last - first) / 2;
            group(terms, first, middle, true, ands);
            group(terms, middle, last, true, ands);
        }
        if (wrap)
            inserts_.push_back({terms.end(last - 1), false});
    }

    // The ANDs of the OR term [from, to).
    void andsOf(size_t from, size_t to, const std::vector<size_t>& ands)
    {
        const auto first = std::lower_bound(ands.begin(), ands.end(), from);
        const auto last = std::lower_bound(first, ands.end(), to);
        if (size_t(last - first) < kFlatTerms)
            return;
        const std::vector<size_t> signs(first, last);
        group(Terms{from, to, signs}, 0, signs.size() + 1, false, nullptr);
    }

    const Toks& t_;
    std::vector<Insert> inserts_;
};

// A name or constant of the script's (the translator's own tokens have no place in its text): a qualified
// name counts once, a function's name and a reserved word not at all.
bool namesOrConstant(const Toks& t, size_t k)
{
    const Token& x = t[k];
    if (x.end <= x.pos)
        return false;
    switch (x.kind) {
    case Token::Number:
    case Token::String:
    case Token::NString:
    case Token::Variable:
        return true;
    case Token::Word:
        if (platform::sql::isReservedWord(x.text))
            return false;
        [[fallthrough]];
    case Token::Quoted:
        return !(k > 0 && t[k - 1].isOp(".")) && !(k + 1 < t.size() && t[k + 1].isOp("("));
    default:
        return false;
    }
}

// Whether one expression holds more names and constants than the server takes (8632). An expression counts
// the parentheses and CASEs inside it, but not a subquery; at the statement's own level each item of a list
// (select items, SET items, rows of VALUES) counts alone. So the count never passes the server's.
bool tooManyOperands(const Toks& t)
{
    struct Level {
        bool isCase = false;
        bool query = false; // a clause word stood in it: a subquery, or a CAST's AS
        size_t count = 0;
    };
    std::vector<Level> levels(1);
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& x = t[k];
        if (x.isOp("(") || x.is("CASE")) {
            levels.push_back(Level{x.is("CASE")});
            continue;
        }
        if ((x.isOp(")") || x.is("END")) && levels.size() > 1) {
            const Level inner = levels.back();
            levels.pop_back();
            if (!inner.query && (levels.back().count += inner.count) > errors::kExpressionOperandLimit)
                return true;
            continue;
        }
        Level& l = levels.back();
        if (namesOrConstant(t, k)) {
            if (++l.count > errors::kExpressionOperandLimit)
                return true;
        } else if (endsExpression(t, k) && !(l.isCase && x.isOneOf({"WHEN", "THEN", "ELSE"})) &&
                   !(x.isOp(",") && levels.size() > 1)) {
            l.count = 0;
            l.query = levels.size() > 1 && x.kind == Token::Word;
        }
    }
    return false;
}

} // namespace

Toks balancedConditions(Toks t, bool* overLimit)
{
    // no fewer tokens than names and constants
    *overLimit = t.size() > errors::kExpressionOperandLimit && tooManyOperands(t);
    if (*overLimit)
        return t;
    size_t signs = 0;
    for (const Token& x : t)
        if (x.kind == Token::Word && (x.is("AND") || x.is("OR")))
            ++signs;
    if (signs < kFlatTerms)
        return t;
    Balancer b(t);
    if (!b.read() || !b.changes())
        return t;
    return b.write();
}

} // namespace dialect::detail
