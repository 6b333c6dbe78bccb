// UPDATE ... SET with variables, as SQL Server runs it: per row the variables are assigned first, in the order
// written, each reading the values the ones before it gave (SET @n = @n + 1, numero = @n numbers the rows);
// the columns then take their values, reading the variables as this row left them. @v = column = expression
// assigns the expression to both; @v = column reads the column as it was. The interpreter gives each variable
// the last row's value after the statement; a list of variables alone writes no column and counts the rows.
// A compound assignment (col += x) is read first as the plain one it stands for.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

class VariableSets {
public:
    explicit VariableSets(const Toks& t) : t_(t) {}

    // Reads the SET list and its target; false when it assigns no variable.
    bool read()
    {
        set_ = findTop(t_, 1, t_.size(), "SET");
        if (set_ == npos)
            return false;
        setEnd_ = t_.size();
        for (const ListedWord w : WordList{"FROM", "WHERE", "OPTION", "OUTPUT"})
            setEnd_ = std::min(setEnd_, findTop(t_, set_ + 1, t_.size(), w));
        joined_ = setEnd_ < t_.size() && t_[setEnd_].is("FROM");
        items_ = splitCommas(t_, set_ + 1, setEnd_);
        for (const Range& item : items_)
            if (assigns(item))
                variables_ << t_[item.first].text.toLower();
        return !variables_.isEmpty() && readTarget();
    }

    // The statement with the assignments ridden on its columns' values.
    Toks written()
    {
        Toks sequence = assignments();
        Toks out(t_.begin(), t_.begin() + qsizetype(set_ + 1));
        for (const Range& item : items_) {
            const auto [a, b] = item;
            if (assigns(item) && !chained(item))
                continue;
            if (!first_)
                out.push_back(op(","));
            if (chained(item)) {
                Token name = t_[a + 2];
                name.spaceBefore = true;
                out.insert(out.end(), {name, op("=", true)});
                assigned(out, sequence, [&](Toks& o) { running(o, t_[a]); });
                continue;
            }
            size_t equals = a + 1; // = or a compound assignment after the column's name
            while (equals + 1 < b &&
                   !(t_[equals].kind == Token::Op && t_[equals].text.endsWith(QLatin1Char('='))))
                ++equals;
            appendRange(out, t_, a, equals + 1);
            assigned(out, sequence, [&](Toks& o) { expression(o, equals + 1, b); });
        }
        if (first_) {
            out.insert(out.end(), {raw(row_), op("=", true)});
            assigned(out, sequence, [&](Toks& o) { o.push_back(raw(ownRow_)); });
        }
        appendRange(out, t_, setEnd_, t_.size());
        return out;
    }

private:
    bool assigns(const Range& item) const
    {
        return item.second > item.first + 2 && t_[item.first].kind == Token::Variable &&
               t_[item.first + 1].isOp("=");
    }
    bool chained(const Range& item) const
    {
        return item.second > item.first + 4 && assigns(item) && t_[item.first + 2].isName() &&
               t_[item.first + 3].isOp("=");
    }

    // The target's row number: what tells one row's assignments from the next one's.
    bool readTarget()
    {
        size_t k = 1;
        if (k + 1 < set_ && t_[k].is("TOP") && t_[k + 1].isOp("(")) {
            k = matchParen(t_, k + 1);
            if (k == npos)
                return false;
            if (++k < set_ && t_[k].is("PERCENT"))
                ++k;
        }
        if (k >= set_ || !(t_[k].isName() || t_[k].kind == Token::TempName || t_[k].kind == Token::Variable))
            return false;
        const QString target = t_[k].kind == Token::Variable ? t_[k++].text : readObject(t_, k, nullptr);
        row_ = rowNumberOf(target);
        ownRow_ = joined_ ? quoteIdent(t_[k - 1].text) + QLatin1Char('.') + row_ : row_;
        return true;
    }

    static Token nameOf(const Token& v)
    {
        Token name = str(v.text.toLower());
        name.spaceBefore = false;
        return name;
    }

    // The value a variable the list assigns holds now.
    void running(Toks& out, const Token& v) const
    {
        Token own = v;
        own.spaceBefore = true;
        out.insert(out.end(), {raw(QStringLiteral("tsql_assigned"), v.spaceBefore), op("("), nameOf(v), op(","),
                               own, op(")")});
    }

    void expression(Toks& out, size_t from, size_t to) const
    {
        for (size_t k = from; k < to; ++k) {
            if (t_[k].kind == Token::Variable && variables_.contains(t_[k].text.toLower()))
                running(out, t_[k]);
            else
                out.push_back(t_[k]);
        }
    }

    // The row's assignments in the order written: tsql_assign('@v', value, 1), ...
    Toks assignments() const
    {
        Toks sequence;
        for (const Range& item : items_) {
            if (!assigns(item))
                continue;
            if (!sequence.empty())
                sequence.push_back(op(","));
            sequence.insert(sequence.end(),
                            {raw(QStringLiteral("tsql_assign")), op("("), nameOf(t_[item.first]), op(",")});
            const size_t value = sequence.size();
            expression(sequence, item.first + (chained(item) ? 4 : 2), item.second);
            sequence[value].spaceBefore = true;
            sequence.insert(sequence.end(), {op(","), numberToken(QStringLiteral("1")), op(")")});
        }
        return sequence;
    }

    // A column's value after the row's assignments: tsql_then(assignments, value). SQLite computes the columns
    // of a statement of one table in the table's order, so each of them makes the row's assignments unless
    // another did; with FROM it computes them in the list's order, so the first makes them.
    template <typename Value> void assigned(Toks& out, const Toks& sequence, const Value& value)
    {
        out.insert(out.end(), {raw(QStringLiteral("tsql_then")), op("(")});
        if (!joined_)
            out.insert(out.end(), {word("CASE", false), word("WHEN"), raw(QStringLiteral("tsql_assign_row")),
                                   op("("), raw(ownRow_, false), op(")"), word("THEN")});
        if (!joined_ || first_) {
            out.insert(out.end(), {raw(QStringLiteral("tsql_then"), !joined_), op("(")});
            appendRange(out, sequence, 0, sequence.size());
            out.push_back(op(")"));
        } else {
            out.push_back(word("NULL", false));
        }
        if (!joined_)
            out.push_back(word("END"));
        out.push_back(op(","));
        const size_t at = out.size();
        value(out);
        if (at < out.size())
            out[at].spaceBefore = true;
        out.push_back(op(")"));
        first_ = false;
    }

    const Toks& t_;
    size_t set_ = npos;
    size_t setEnd_ = npos;
    bool joined_ = false;
    std::vector<Range> items_;
    QStringList variables_;
    QString row_;
    QString ownRow_;
    bool first_ = true;
};

bool compoundAssignment(const Token& x)
{
    return x.kind == Token::Op && x.text.size() == 2 && x.text[1] == QLatin1Char('=') &&
           QStringView(u"+-*/%&^|").contains(x.text[0]);
}

// The end of the value assigned from `first`: the list's next item, or the clause or statement after it.
size_t assignedValueEnd(const Toks& t, size_t first)
{
    size_t k = first;
    while (k < t.size()) {
        const Token& x = t[k];
        const size_t close = x.isOp("(") ? matchParen(t, k) : x.is("CASE") ? matchCase(t, k) : k;
        if (close == npos)
            return t.size();
        if (close != k)
            k = close + 1;
        else if (x.isOp(",") || x.isOp(";") || x.isOp(")") ||
                 (x.kind == Token::Word && (isKeyword(x, EndsName) || x.is("OUTPUT") || x.is("OPTION"))))
            break;
        else
            ++k;
    }
    return k;
}

} // namespace

std::optional<Toks> plainAssignments(const Toks& t)
{
    if (std::none_of(t.begin(), t.end(), compoundAssignment))
        return std::nullopt;
    Toks out;
    out.reserve(t.size() + 8);
    for (size_t k = 0; k < t.size(); ++k) {
        const size_t end = compoundAssignment(t[k]) && !out.empty() ? assignedValueEnd(t, k + 1) : k + 1;
        if (end == k + 1) { // none, or nothing assigned: the statement's error is the server's
            out.push_back(t[k]);
            continue;
        }
        // the target as written before it: a variable, or a column maybe qualified
        size_t target = out.size() - 1;
        while (target >= 2 && out[target - 1].isOp(".") && out[target - 2].isName())
            target -= 2;
        const Toks assigned(out.begin() + qsizetype(target), out.end());
        Token sign = t[k];
        sign.text.chop(1);
        sign.spaceBefore = true;
        out.push_back(op("=", t[k].spaceBefore));
        out.insert(out.end(), assigned.begin(), assigned.end());
        out[out.size() - assigned.size()].spaceBefore = true;
        out.push_back(sign);
        // a value of one token is the operand as written, which types it; a longer one is the whole operand
        if (end == k + 2) {
            out.push_back(t[k + 1]);
            out.back().spaceBefore = true;
        } else {
            out.push_back(op("(", true));
            out.insert(out.end(), t.begin() + qsizetype(k + 1), t.begin() + qsizetype(end));
            out.push_back(op(")"));
        }
        k = end - 1;
    }
    return out;
}

bool rewriteVariableSets(Toks& t)
{
    VariableSets sets(t);
    if (!sets.read())
        return false;
    t = sets.written();
    return true;
}

} // namespace dialect::detail
