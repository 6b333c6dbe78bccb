// PIVOT and UNPIVOT of a derived table or common table expression, written as the grouped or united
// SELECT the rest of the translator reads.

#include "dbaccess/dialect/translate/Translation.h"

#include <QRegularExpression>

namespace dialect::detail {

size_t pivotSourceSelect(const Toks& t, size_t first, size_t last, size_t* selectEnd)
{
    if (t[first].isOp("(") && first + 1 < t.size() && t[first + 1].is("SELECT")) {
        *selectEnd = matchParen(t, first);
        return *selectEnd == npos || *selectEnd > last ? npos : first + 1;
    }
    const size_t open = first == last && t[first].isName() ? commonTableOpen(t, t[first].text) : npos;
    if (open == npos || open + 1 >= t.size() || !t[open + 1].is("SELECT"))
        return npos;
    *selectEnd = matchParen(t, open);
    return *selectEnd == npos ? npos : open + 1;
}

size_t commonTableOpen(const Toks& t, const QString& name)
{
    for (size_t k = 1; k + 2 < t.size(); ++k)
        if ((t[k - 1].is("WITH") || t[k - 1].isOp(",")) && t[k].isName() && sameName(t[k].text, name) &&
            t[k + 1].is("AS") && t[k + 2].isOp("("))
            return k + 2;
    return npos;
}

size_t pivotSourceStart(const Toks& t, size_t pivot, size_t* sourceEnd)
{
    size_t k = pivot;
    if (k == 0)
        return npos;
    --k;
    // alias, AS alias
    const auto named = [&](const Token& x) {
        return x.isName() && !x.is("FROM") && !x.is("JOIN") && !x.is("APPLY");
    };
    if (t[k].isName() && k > 0 && (t[k - 1].isOp(")") || named(t[k - 1]) || t[k - 1].is("AS"))) {
        if (t[k - 1].is("AS"))
            --k;
        if (k == 0)
            return npos;
        --k;
    }
    *sourceEnd = k;
    if (t[k].isOp(")"))
        return matchParenBack(t, k);
    return t[k].isName() ? k : npos;
}

namespace {

void refusePivot(Ctx& ctx, const QString& form)
{
    if (!ctx.failed)
        ctx.fail(errors::notOnEmbeddedEngine(form));
}

Toks literalOf(const Token& name)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (number.match(name.text).hasMatch()) {
        if (name.text.startsWith(QLatin1Char('-')))
            return {op("-", true), madeToken(Token::Number, name.text.mid(1), false)};
        return {madeToken(Token::Number, name.text, true)};
    }
    Token s = str(name.text);
    s.kind = Token::NString;
    s.spaceBefore = true;
    return {s};
}

// A PIVOT or UNPIVOT as read: the source it turns [src, at), its aggregate (PIVOT), value and column, the
// values it lists, its alias (`end` past it) and the source's columns it leaves as they are.
struct PivotParts {
    bool un = false;
    size_t src = npos;
    size_t end = npos;
    Toks aggregate;
    Token value;
    Token column;
    std::vector<Token> listed;
    Token alias;
    QStringList others;
};

// The aggregate, value, column and list inside PIVOT ( agg ( value ) FOR column IN ( list ) ) or
// UNPIVOT ( value FOR column IN ( list ) ), whose "(" is at `open`; false when they are not so.
bool readPivotClause(const Toks& t, size_t open, size_t close, PivotParts* p)
{
    size_t i = open + 1;
    size_t valueAt = npos;
    if (!p->un && i + 3 < close && t[i].kind == Token::Word && t[i + 1].isOp("(")) {
        const size_t argClose = matchParen(t, i + 1);
        if (argClose == npos || argClose != i + 3 || !t[i + 2].isName())
            return false;
        p->aggregate.push_back(t[i]);
        valueAt = i + 2;
        i = argClose + 1;
    } else if (p->un && i < close && t[i].isName()) {
        valueAt = i;
        ++i;
    }
    if (valueAt == npos || i + 3 >= close || !t[i].is("FOR") || !t[i + 1].isName() || !t[i + 2].is("IN") ||
        !t[i + 3].isOp("("))
        return false;
    p->value = t[valueAt];
    p->column = t[i + 1];
    p->value.spaceBefore = p->column.spaceBefore = true;
    const size_t listClose = matchParen(t, i + 3);
    if (listClose == npos || listClose + 1 != close)
        return false;
    for (const Range& item : splitCommas(t, i + 4, listClose)) {
        if (item.second != item.first + 1)
            return false;
        p->listed.push_back(t[item.first]);
    }
    return true;
}

// The PIVOT or UNPIVOT at `k` read into *p; false, with the form refused, when it cannot be written so.
bool readPivot(const Toks& t, size_t k, Ctx& ctx, PivotParts* p)
{
    p->un = t[k].is("UNPIVOT");
    const QString form = p->un ? QStringLiteral("UNPIVOT") : QStringLiteral("PIVOT");
    const size_t close = matchParen(t, k + 1);
    size_t srcLast = npos;
    p->src = pivotSourceStart(t, k, &srcLast);
    size_t selectEnd = npos;
    const size_t select = p->src == npos ? npos : pivotSourceSelect(t, p->src, srcLast, &selectEnd);
    const std::optional<QStringList> names = select == npos ? std::nullopt : selectedNames(t, select, selectEnd);
    if (close == npos || !names) {
        refusePivot(ctx, form + QLatin1String(" of a table or a query whose columns are not named"));
        return false;
    }
    if (!readPivotClause(t, k + 1, close, p)) {
        refusePivot(ctx, form);
        return false;
    }
    // the alias after the closing parenthesis
    p->end = close + 1;
    if (p->end < t.size() && t[p->end].is("AS"))
        ++p->end;
    if (p->end >= t.size() || !t[p->end].isName()) {
        refusePivot(ctx, form);
        return false;
    }
    p->alias = t[p->end];
    p->alias.spaceBefore = true;
    ++p->end;
    for (const QString& n : *names) {
        bool taken = sameName(n, p->un ? QString() : p->value.text) || (!p->un && sameName(n, p->column.text));
        for (const Token& l : p->listed)
            taken = taken || (p->un && sameName(n, l.text));
        if (!taken)
            p->others << n;
    }
    return true;
}

void appendOtherColumns(Toks& out, const PivotParts& p)
{
    for (const QString& n : p.others) {
        out.push_back(madeToken(Token::Quoted, n, true));
        out.push_back(op(","));
    }
}

// PIVOT: the rows grouped by the source's other columns, each listed value's aggregate a column.
void pivotedRows(const Toks& source, const PivotParts& p, Toks& w)
{
    w.push_back(word("SELECT"));
    appendOtherColumns(w, p);
    for (const Token& l : p.listed) {
        w.push_back(p.aggregate[0]);
        w.back().spaceBefore = true;
        w.push_back(op("("));
        w.insert(w.end(), {word("CASE", false), word("WHEN"), p.column, op("=", true)});
        const Toks lit = literalOf(l);
        w.insert(w.end(), lit.begin(), lit.end());
        w.insert(w.end(), {word("THEN"), p.value, word("END"), op(")"), word("AS"),
                           madeToken(Token::Quoted, l.text, true), op(",")});
    }
    w.pop_back();
    w.push_back(word("FROM"));
    w.insert(w.end(), source.begin(), source.end());
    if (!p.others.isEmpty()) {
        w.insert(w.end(), {word("GROUP"), word("BY")});
        appendOtherColumns(w, p);
        w.pop_back();
    }
}

// UNPIVOT: a row per listed column whose value is not NULL.
void unpivotedRows(const Toks& source, const PivotParts& p, Toks& w)
{
    w.insert(w.end(), {word("SELECT"), op("*", true), word("FROM"), op("(", true)});
    bool first = true;
    for (const Token& l : p.listed) {
        if (!first)
            w.insert(w.end(), {word("UNION"), word("ALL")});
        first = false;
        w.push_back(word("SELECT"));
        appendOtherColumns(w, p);
        Token name = str(l.text);
        name.kind = Token::NString;
        name.spaceBefore = true;
        Token c = l;
        c.kind = Token::Quoted;
        c.spaceBefore = true;
        w.insert(w.end(), {name, word("AS"), p.column, op(","), c, word("AS"), p.value, word("FROM")});
        w.insert(w.end(), source.begin(), source.end());
    }
    w.insert(w.end(), {op(")"), word("AS"), raw(QStringLiteral("tsql_unpivoted")), word("WHERE"), p.value,
                       word("IS"), word("NOT"), word("NULL")});
}

} // namespace

// FROM source [AS] s PIVOT (agg(value) FOR column IN ([a], [b])) [AS] p, and UNPIVOT (value FOR column IN
// (a, b)): the source turned by a derived table of the same alias.
bool rewritePivots(Toks& t, Ctx& ctx)
{
    bool changed = false;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!(t[k].is("UNPIVOT") || t[k].is("PIVOT")) || k + 1 >= t.size() || !t[k + 1].isOp("("))
            continue;
        PivotParts p;
        if (!readPivot(t, k, ctx, &p))
            return changed;
        Toks source(t.begin() + qsizetype(p.src), t.begin() + qsizetype(k));
        source.front().spaceBefore = true;
        Toks w{op("(", true)};
        if (p.un)
            unpivotedRows(source, p, w);
        else
            pivotedRows(source, p, w);
        w.insert(w.end(), {op(")"), word("AS"), p.alias});
        replaceTokens(t, p.src, p.end, w);
        k = p.src;
        changed = true;
    }
    return changed;
}

} // namespace dialect::detail
