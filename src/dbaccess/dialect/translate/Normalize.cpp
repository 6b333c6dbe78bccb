// The token rewriter: a statement's T-SQL tokens as SQLite reads them, one token or short form at a time
// (CAST and CONVERT in Conversions.cpp, whose operands it rewrites in turn).

#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/ExactDecimal.h"

#include <map>

namespace dialect::detail {

// Rewrites the tokens of [from, to) one by one; the state is the paren depth and the TOP counts
// waiting for their LIMIT.
class RangeRewriter {
public:
    RangeRewriter(const Toks& in, size_t from, size_t to, Toks& out, Ctx& ctx)
        : in(in), to(std::min(to, in.size())), out(out), ctx(ctx), k(from)
    {
    }

    void run()
    {
        while (k < to && !stop_) {
            const Token& t = in[k];
            const Token* next = k + 1 < to ? &in[k + 1] : nullptr;
            if ((t.isName() || t.kind == Token::TempName) && rewriteName(in, k, to, out, ctx))
                continue;
            if (t.kind == Token::Number && t.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) &&
                binaryLiteralAsBytes(in, k, to, out, lastBytes_)) {
                lastBytes_ = out.size();
                out.push_back(raw(blobLiteral(t.text), t.spaceBefore));
                ++k;
                continue;
            }
            if (t.kind == Token::NString) {
                Token c = t;
                c.kind = Token::String;
                c.upper = QStringLiteral("N"); // what a sql_variant keeps of it: an nvarchar
                // LIKE with a Unicode operand counts trailing blanks: its pattern says so to like()
                const bool pattern = !out.empty() && out.back().is("LIKE");
                if (pattern ||
                    (next && (next->is("LIKE") || (next->is("NOT") && k + 2 < to && in[k + 2].is("LIKE")))))
                    unicodeLike_ = true;
                if (pattern)
                    unicodePattern(c);
                else
                    out.push_back(c);
                unicodeLike_ = unicodeLike_ && !pattern;
                ++k;
                continue;
            }
            if (unicodeLike_ && t.kind == Token::String && !out.empty() && out.back().is("LIKE")) {
                unicodeLike_ = false;
                unicodePattern(t);
                ++k;
                continue;
            }
            if (t.kind == Token::Variable) {
                variable(t);
                continue;
            }
            if (t.kind == Token::Word && keyword(t, next))
                continue;
            if (stop_)
                break;
            if (t.kind == Token::Op && punctuation(t, next))
                continue;
            if ((t.kind == Token::Word || t.kind == Token::Quoted) && rowNumberName(t) &&
                !(k > 0 && in[k - 1].isOp("."))) {
                // a column of an outer query's table, which SQLite would read as the subquery's row number
                if (const QString outer = outerRowNumberSource(in, 0, in.size(), k); !outer.isEmpty()) {
                    out.insert(out.end(), {quotedToken(outer, t.spaceBefore), op(".")});
                    Token name = t;
                    name.spaceBefore = false;
                    out.push_back(name);
                    ++k;
                    continue;
                }
            }
            out.push_back(t);
            ++k;
        }
        for (const Limit& l : limits) {
            if (l.depth == depth)
                limit(l);
        }
    }

private:
    struct Limit {
        int depth;
        Toks count;
        size_t ties = npos; // WITH TIES: where its SELECT is in `out`
    };

    // LIMIT n; WITH TIES, the count of the rows ranked n or better by the ORDER BY, which a copy of the
    // level's FROM to ORDER BY counts (not for a level with parameters, DISTINCT, a UNION, or keys that
    // name the select list's columns or places, which SQLite reads only in the level itself).
    void limit(const Limit& l)
    {
        size_t from = npos;
        size_t order = npos;
        bool plain = l.ties == npos || l.ties + 1 >= out.size() || out[l.ties + 1].is("DISTINCT");
        std::vector<Range> keys;
        for (size_t j = plain ? out.size() : l.ties + 1; j < out.size(); ++j) {
            const Token& x = out[j];
            if (x.isOp("?") || x.kind == Token::Variable || x.is("UNION") || x.is("EXCEPT") ||
                x.is("INTERSECT")) {
                plain = true;
                break;
            }
            if (x.isOp("(")) {
                j = matchParen(out, j);
                if (j == npos)
                    break;
            } else if (x.is("FROM") && from == npos) {
                from = j;
            } else if (x.is("ORDER") && j + 1 < out.size() && out[j + 1].is("BY")) {
                order = j;
            }
        }
        if (!plain && from != npos && order != npos) {
            keys = splitCommas(out, order + 2, out.size());
            for (const Range& key : keys) {
                const Token& first = out[key.first];
                if (first.kind == Token::Number ||
                    (key.second - key.first <= 2 && first.isName() &&
                     selectListNames(l.ties + 1, from).contains(first.text, Qt::CaseInsensitive)))
                    plain = true;
            }
        }
        if (plain || from == npos || order == npos || keys.empty()) {
            out.push_back(word("LIMIT"));
            out.insert(out.end(), l.count.begin(), l.count.end());
            return;
        }
        Toks counted{word("LIMIT"), op("(", true), word("SELECT", false), raw(QStringLiteral("COUNT(*)")),
                     word("FROM"),  op("(", true), word("SELECT", false), raw(QStringLiteral("RANK()")),
                     word("OVER"),  op("(", true), word("ORDER", false),  word("BY")};
        counted.insert(counted.end(), out.begin() + qsizetype(order + 2), out.end());
        counted.insert(counted.end(), {op(")"), word("AS"), raw(QStringLiteral("tsql_tie"))});
        counted.insert(counted.end(), out.begin() + qsizetype(from), out.begin() + qsizetype(order));
        counted.insert(counted.end(),
                       {op(")"), word("WHERE"), raw(QStringLiteral("tsql_tie")), op("<=", true)});
        const size_t count = counted.size();
        counted.insert(counted.end(), l.count.begin(), l.count.end());
        if (count < counted.size())
            counted[count].spaceBefore = true;
        counted.push_back(op(")"));
        out.insert(out.end(), counted.begin(), counted.end());
    }

    // The aliases a select list in out[from, to) gives its items.
    QStringList selectListNames(size_t from, size_t to) const
    {
        QStringList names;
        for (const Range& item : splitCommas(out, from, to))
            if (item.second >= item.first + 2 && out[item.second - 1].isName() &&
                !out[item.second - 2].isOp("."))
                names << out[item.second - 1].text;
        return names;
    }

    void variable(const Token& t)
    {
        const QString rep = systemVariable(t.text);
        if (rep.isEmpty()) {
            ctx.variables = true;
            out.push_back(t);
        } else {
            out.push_back(raw(rep, t.spaceBefore));
        }
        ++k;
    }

    // The statement fails with `e`: nothing more of it is read.
    bool refuse(SqlError e)
    {
        ctx.fail(std::move(e));
        stop_ = true;
        return true;
    }

    // Hints, storage clauses, COLLATE, TOP, functions; true when the token was consumed.
    bool keyword(const Token& t, const Token* next)
    {
        if (t.is("DEFAULT") && isDefaultArgument(in, k)) {
            defaultArgument(t, out);
            ++k;
            return true;
        }

        // table hints: WITH (NOLOCK ...), (NOLOCK)
        if (t.is("WITH") && next && next->isOp("(") && k + 2 < to && isTableHint(in[k + 2])) {
            const size_t close = matchParen(in, k + 1);
            if (close != npos) {
                k = close + 1;
                return true;
            }
        }
        // NEXT VALUE FOR [schema.]sequence [OVER (ORDER BY ...)]: its next number, each row's in turn
        if (t.is("NEXT") && next && next->is("VALUE") && k + 3 < to && in[k + 2].is("FOR") &&
            in[k + 3].isName()) {
            Token f = word("tsql_next_value", t.spaceBefore);
            k += 3;
            const QString sequence = readStoredName(in, k);
            if (k + 1 < to && in[k].is("OVER") && in[k + 1].isOp("(")) {
                const size_t close = matchParen(in, k + 1);
                k = close == npos || close >= to ? to : close + 1;
            }
            out.insert(out.end(), {f, op("("), str(sequence), op(")")});
            out[out.size() - 3].spaceBefore = false;
            ctx.sequences = true;
            return true;
        }
        if (t.is("CLUSTERED") || t.is("NONCLUSTERED")) {
            ++k;
            return true;
        }
        if (t.is("ON") && next && (next->kind == Token::Quoted || next->kind == Token::Word) &&
            next->text.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 &&
            !(k + 2 < to && (in[k + 2].isOp(".") || in[k + 2].is("KEY")))) {
            k += 2;
            return true;
        }
        if (t.is("TEXTIMAGE_ON") && next) {
            k += 2;
            return true;
        }
        if (t.is("COLLATE") && next && next->isName()) {
            out.push_back(t);
            out.push_back(raw(collationOfClause(next->text)));
            k += 2;
            return true;
        }
        // SQL Server reads a LIMIT after a table as its alias, and the count after it as an error
        if (t.is("LIMIT") && next && next->kind == Token::Number && !(k > 0 && in[k - 1].is("ORDER"))) {
            return refuse(errors::syntaxNear(next->text));
        }
        if (t.is("TOP") && !out.empty() &&
            (out.back().is("SELECT") || out.back().is("DISTINCT") || out.back().is("ALL")))
            return top();
        if (next && next->isOp("(") && functionCall(t))
            return true;
        if (t.isOneOf({"SYSTEM_USER", "CURRENT_USER", "SESSION_USER"}) && !(next && next->isOp("("))) {
            out.push_back(raw(QStringLiteral("SYSTEM_USER()"), t.spaceBefore));
            ++k;
            return true;
        }
        if (t.is("CURRENT_TIMESTAMP")) {
            now("getdate", "datetime", t.spaceBefore);
            ++k;
            return true;
        }
        return false;
    }

    // The clock read as `function` gives it, a value of `type`: tsql_now('getdate', 'datetime').
    void now(const char* function, const char* type, bool spaceBefore)
    {
        Token first = str(QLatin1String(function));
        first.spaceBefore = false;
        out.insert(out.end(), {word("tsql_now", spaceBefore), op("("), first, op(","),
                               str(QLatin1String(type)), op(")")});
    }

    void unicodePattern(Token pattern)
    {
        const bool space = pattern.spaceBefore;
        pattern.spaceBefore = false;
        out.insert(out.end(), {word("tsql_unicode_pattern", space), op("("), pattern, op(")")});
    }

    // TOP n [PERCENT] [WITH TIES] becomes LIMIT n at the end of its level.
    bool top()
    {

        size_t j = k + 1;
        Toks count;
        if (j < to && in[j].isOp("(")) {
            const size_t close = matchParen(in, j);
            if (close == npos) {
                stop_ = true;
                return true;
            }
            normalizeRange(in, j, close + 1, count, ctx);
            j = close + 1;
        } else if (j < to) {
            count.push_back(in[j]);
            ++j;
        }
        bool percent = false;
        if (j < to && in[j].is("PERCENT")) {
            percent = true;
            ++j;
        }
        bool ties = false;
        if (j + 1 < to && in[j].is("WITH") && in[j + 1].is("TIES")) {
            ties = true;
            j += 2;
            if (!orderedLevel(j)) {
                return refuse(errors::tiesWithoutOrder());
            }
        }
        size_t select = out.size();
        while (select > 0 && !out[select - 1].is("SELECT"))
            --select;
        if (percent) {
            // all of the rows: no limit (views' TOP 100 PERCENT ... ORDER BY)
            if (!(count.size() == 1 && count[0].text == QLatin1String("100")))
                limits.push_back({depth, percentOf(count, j)});
        } else {
            // the count inside its parentheses
            const bool enclosed = count.size() > 2 && count.front().isOp("(") && count.back().isOp(")");
            const size_t first = enclosed ? 1 : 0;
            const size_t n = count.size() - (enclosed ? 2 : 0);
            if (n == 2 && count[first].isOp("-") && count[first + 1].kind == Token::Number) {
                return refuse(errors::negativeTop());
            }
            if (n > 1 || (n == 1 && count[first].kind != Token::Number)) {
                // a count known as it runs: LIMIT would read a negative one as no limit
                Toks checked{raw(QStringLiteral("tsql_top")), op("(")};
                checked.insert(checked.end(), count.begin(), count.end());
                checked.push_back(op(")"));
                count = std::move(checked);
            }
            if (!count.empty())
                count.front().spaceBefore = true;
            limits.push_back({depth, count, ties && select > 0 ? select - 1 : npos});
        }
        k = j;
        return true;
    }

    // Whether the query level that goes on at `from` has an ORDER BY of its own.
    bool orderedLevel(size_t from) const
    {
        const size_t order = levelStop(in, from, to, [](const Token& x) { return x.is("ORDER"); });
        return order + 1 < to && in[order].is("ORDER") && in[order + 1].is("BY");
    }

    // TOP n PERCENT: the rows of the SELECT whose list begins at `list`, counted, n percent of them rounded
    // up.
    Toks percentOf(const Toks& count, size_t list)
    {
        const size_t end = levelStop(in, list, to, [](const Token& x) {
            return x.isOp(";") || x.isOneOf({"ORDER", "UNION", "EXCEPT", "INTERSECT", "FOR", "OPTION"});
        });
        Toks rows{op("(", true), word("SELECT", false), raw(QStringLiteral("tsql_top_percent")), op("(")};
        rows.insert(rows.end(), count.begin(), count.end());
        rows.insert(rows.end(), {op(","), word("COUNT"), op("("), op("*"), op(")"), op(")"), word("FROM"),
                                 op("(", true), word("SELECT", false)});
        if (out.back().is("DISTINCT"))
            rows.push_back(word("DISTINCT"));
        normalizeRange(in, list, end, rows, ctx);
        rows.insert(rows.end(), {op(")"), op(")")});
        return rows;
    }

    // DATALENGTH of a value whose written form tells its type, as typed by its last arguments.
    bool typedDataLength(const Token& t)
    {
        // a '...' literal is a varchar, one byte a character (a column's type is read as it runs)
        if (k + 3 < to && in[k + 2].kind == Token::String && in[k + 3].isOp(")")) {
            out.insert(out.end(), {word("tsql_datalength", t.spaceBefore), op("("), in[k + 2], op(","),
                                   str(QStringLiteral("varchar")), op(")")});
            out[out.size() - 4].spaceBefore = false;
            k += 4;
            return true;
        }
        // a function's result or texts joined are of the type their form tells: a text function's, a schema
        // function's (a column alone is read as it runs)
        const size_t close = k + 4 < to && in[k + 1].isOp("(") ? matchParen(in, k + 1) : npos;
        if (close != npos && close > k + 3 && !in[k + 2].isOp("(") &&
            !(close == k + 5 && in[k + 3].isOp("."))) {
            const QStringList type = close < to ? resultTypeArguments(in, {k + 2, close}) : QStringList();
            if (!type.isEmpty()) {
                out.insert(out.end(), {word("tsql_datalength", t.spaceBefore), op("(")});
                normalizeRange(in, k + 2, close, out, ctx);
                for (const QString& a : type)
                    out.insert(out.end(), {op(","), str(a)});
                out.push_back(op(")"));
                k = close + 1;
                return true;
            }
        }
        return false;
    }

    // Function calls whose name or arguments change.
    bool functionCall(const Token& t)
    {

        if (t.isOneOf({"ISNULL", "LEFT", "RIGHT"})) {
            out.push_back(word(t.is("ISNULL") ? "IFNULL"
                               : t.is("LEFT") ? "tsql_left"
                                              : "tsql_right",
                               t.spaceBefore));
            ++k;
            return true;
        }
        // the identity the running scope's last INSERT gave (NULL when it gave none)
        if (t.is("SCOPE_IDENTITY") && k + 2 < to && in[k + 1].isOp("(") && in[k + 2].isOp(")")) {
            out.push_back(raw(QStringLiteral("tsql_scope_identity()"), t.spaceBefore));
            k += 3;
            return true;
        }
        if (t.isOneOf({"GETDATE", "GETUTCDATE", "SYSDATETIME", "SYSUTCDATETIME"}) && k + 2 < to &&
            in[k + 2].isOp(")")) {
            const bool wide = t.is("SYSDATETIME") || t.is("SYSUTCDATETIME");
            now(t.is("GETDATE")       ? "getdate"
                : t.is("GETUTCDATE")  ? "getutcdate"
                : t.is("SYSDATETIME") ? "sysdatetime"
                                      : "sysutcdatetime",
                wide ? "datetime2" : "datetime", t.spaceBefore);
            k += 3;
            return true;
        }
        if ((t.is("CAST") || t.is("CONVERT")) && rewriteVariantConversion(in, k, to, out, ctx))
            return true;
        if (t.isOneOf({"CAST", "CONVERT", "TRY_CAST", "TRY_CONVERT"}) &&
            rewriteConversion(in, k, to, out, ctx))
            return true;
        if (t.is("DATALENGTH") && typedDataLength(t))
            return true;
        if (t.is("REPLICATE")) {
            const size_t close = matchParen(in, k + 1);
            const auto args =
                close == npos || close >= to ? std::vector<Range>{} : splitCommas(in, k + 2, close);
            const int cap = args.size() == 2 ? replicateCap(in, args[0].first, args[0].second) : 8000;
            if (cap != 8000) {
                out.insert(out.end(), {word("tsql_replicate", t.spaceBefore), op("("),
                                       raw(QString::number(cap), false), op(",")});
                ++depth;
                k += 2;
                return true;
            }
        }
        if (t.isOneOf({"DATEADD", "DATEDIFF", "DATEPART", "DATENAME"}) && k + 2 < to && in[k + 2].isName()) {
            if (t.is("DATEADD")) {
                // A text written as DATEADD's date converts to datetime, where the date order reads
                // yyyy-mm-dd; a date value's own text never does.
                const size_t close = matchParen(in, k + 1);
                const auto args =
                    close == npos || close >= to ? std::vector<Range>{} : splitCommas(in, k + 2, close);
                if (args.size() == 3 && args[2].second == args[2].first + 1 &&
                    (in[args[2].first].kind == Token::String || in[args[2].first].kind == Token::NString))
                    textDates.push_back(close);
            }
            Token f = raw(QLatin1String("tsql_") + t.text.toLower(), t.spaceBefore);
            f.setUpper(f.text.toUpper());
            Token part = str(in[k + 2].text.toLower());
            part.spaceBefore = false;
            out.insert(out.end(), {f, op("("), part});
            ++depth;
            k += 3;
            return true;
        }

        return false;
    }

    // Parens: the TOP levels.
    bool punctuation(const Token& t, const Token* next)
    {

        if (t.isOp("(") && next && next->is("NOLOCK") && k + 2 < to && in[k + 2].isOp(")")) {
            k += 3;
            return true;
        }
        if (t.isOp("(")) {
            ++depth;
            out.push_back(t);
            ++k;
            return true;
        }
        if (t.isOp(")")) {
            for (auto it = limits.begin(); it != limits.end();) {
                if (it->depth == depth) {
                    limit(*it);
                    it = limits.erase(it);
                } else {
                    ++it;
                }
            }
            if (!textDates.empty() && textDates.back() == k) {
                out.push_back(op(","));
                out.push_back(str(QStringLiteral("datetime")));
                out.back().spaceBefore = true;
                textDates.pop_back();
            }
            --depth;
            out.push_back(t);
            ++k;
            return true;
        }
        return false;
    }

    const Toks& in;
    size_t to;
    Toks& out;
    Ctx& ctx;
    size_t k;
    std::vector<Limit> limits;
    std::vector<size_t> textDates; // where DATEADD calls of a written text close
    int depth = 0;
    bool stop_ = false;
    bool unicodeLike_ = false; // a Unicode text stands before the LIKE to come
    size_t lastBytes_ = npos;  // where in `out` the last binary literal written as bytes stands
};

void normalizeRange(const Toks& in, size_t from, size_t to, Toks& out, Ctx& ctx)
{
    RangeRewriter(in, from, to, out, ctx).run();
}

namespace {

// Whether a '-' or '+' at `k` signs what follows rather than subtracting it.
bool isSign(const Toks& t, size_t k)
{
    if (k == 0)
        return true;
    const Token& before = t[k - 1];
    if (before.kind == Token::Op)
        return !before.isOp(")");
    return before.kind == Token::Word && !before.is("END") && !before.is("NULL") &&
           isKeyword(before, EndsOperand);
}

// A number literal no double holds is written as its wide form, with its sign, so that SQLite does not
// read it as the nearest double.
Toks wideLiterals(Toks t)
{
    constexpr qsizetype kDoubleDigits = 16; // fewer digits always read back as written
    size_t first = 0;
    while (first < t.size() && !(t[first].kind == Token::Number && t[first].text.size() >= kDoubleDigits))
        ++first;
    if (first == t.size())
        return t;
    Toks out;
    out.reserve(t.size());
    out.insert(out.end(), t.begin(), t.begin() + qsizetype(first));
    for (size_t k = first; k < t.size(); ++k) {
        const Token& x = t[k];
        Decimal d;
        if (x.kind != Token::Number || x.text.size() < kDoubleDigits ||
            x.text.contains(QLatin1Char('e'), Qt::CaseInsensitive) ||
            x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || !exact::parse(x.text, &d) ||
            !exact::needsWideForm(d)) {
            out.push_back(x);
            continue;
        }
        bool space = x.spaceBefore;
        if (!out.empty() && (out.back().isOp("-") || out.back().isOp("+")) && isSign(t, k - 1)) {
            if (out.back().isOp("-"))
                d.units = -d.units;
            space = out.back().spaceBefore;
            out.pop_back();
        }
        out.push_back(raw(wideLiteral(d), space));
    }
    return out;
}

} // namespace

// The rewrites of a statement's operations (texts joined, checked arithmetic, lengths, averages); false, with
// ctx's error, when rewriteArithmetic refuses them. `declared` as rewriteArithmetic's.
bool rewriteOperations(Toks& t, Ctx& ctx, const DeclaredColumnType& declared = {})
{
    std::optional<SqlError> refused;
    t = binaryBitOperands(rewriteArithmetic(
        rewriteAverages(rewriteColumnTyped(convertedChoices(rewriteTextLengths(std::move(t))))), &refused,
        declared));
    return !refused || ctx.fail(*refused);
}

Toks normalize(const Toks& source, size_t from, size_t to, Ctx& ctx)
{
    if (orderedWithoutTop(source, from, to, false)) {
        ctx.fail(errors::orderByInTableExpression());
        return Toks();
    }
    if (std::optional<SqlError> ungrouped = ungroupedColumn(source, from, to)) {
        ctx.fail(*ungrouped);
        return Toks();
    }
    Toks vendor;
    const bool vendorForms = rewriteVendorForms(source, from, to, ctx, &vendor);
    if (ctx.failed)
        return Toks();
    const Toks& written = vendorForms ? vendor : source;
    if (vendorForms) {
        from = 0;
        to = vendor.size();
    }
    Toks aliased;
    size_t wrong = npos;
    const bool named = selectAliases(written, from, to, &aliased, &wrong);
    if (wrong != npos) {
        ctx.fail(written[wrong].is("AND") || written[wrong].is("OR") ||
                         !isKeyword(written[wrong], Keyword(~0u))
                     ? errors::syntaxNear(written[wrong].text)
                     : errors::syntaxNearKeyword(written[wrong].text));
        return Toks();
    }
    const Toks& in = named ? aliased : written;
    if (named) {
        from = 0;
        to = aliased.size();
    }
    Toks out;
    if (nestedAggregate(in, from, to)) {
        ctx.fail(errors::nestedAggregate());
        return out;
    }
    Toks forms;
    const bool failedBefore = ctx.failed;
    const bool rewritten = rewriteQueryForms(in, from, to, &forms, ctx);
    if (ctx.failed && !failedBefore)
        return out;
    const Toks& read = rewritten ? forms : in;
    if (rewritten) {
        from = 0;
        to = forms.size();
    }
    out.reserve(to - from + 4);
    normalizeRange(read, from, to, out, ctx);
    if (ctx.sequences)
        oneNumberForEachRow(out);
    bool countsBig = false;
    for (Token& x : out) { // SQLite has no "not less" and "not greater"
        if (x.isOp("!<"))
            x.text = QStringLiteral(">=");
        else if (x.isOp("!>"))
            x.text = QStringLiteral("<=");
        else if (x.is("COUNT_BIG"))
            countsBig = true;
    }
    for (size_t k = 0; k + 2 < out.size(); ++k) {
        if (out[k].is("IN") && out[k + 1].isOp("(") && out[k + 2].isOp(")")) {
            ctx.fail(errors::syntaxNear(QStringLiteral(")")));
            return out;
        }
    }
    // Table definitions keep their expressions as written (SQLite stores them); a computed column's is
    // rewritten on its own (computedExpression).
    const bool definition = from < to && read[from].isOneOf({"CREATE", "ALTER", "DROP"});
    if (!definition) {
        if (!rewriteOperations(out, ctx))
            return out;
        bool overLimit = false;
        out = balancedConditions(
            checkScalarSubqueries(convertSettledOperands(wideLiterals(rewriteApply(std::move(out), ctx)))),
            &overLimit);
        if (overLimit) {
            ctx.fail(errors::expressionTooComplex());
            return out;
        }
    }
    // COUNT_BIG counts as COUNT does; its result is typed bigint above, where its name is still read
    if (countsBig)
        for (size_t k = 0; k + 1 < out.size(); ++k)
            if (out[k].is("COUNT_BIG") && out[k + 1].isOp("(") && !(k > 0 && out[k - 1].isOp("."))) {
                out[k].text = QStringLiteral("count");
                out[k].setUpper(QStringLiteral("COUNT"));
            }
    return collateComputedTexts(collatedTextSearches(std::move(out)), ctx);
}

Toks computedExpression(const Toks& t, size_t from, size_t to, const DeclaredColumnType& declared,
                        bool persisted)
{
    // read as the one item of a query, which is how its value is typed
    Toks item{word("SELECT", false)};
    item.insert(item.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(to));
    Ctx ctx;
    if (!rewriteOperations(item, ctx, declared))
        return Toks(t.begin() + qsizetype(from), t.begin() + qsizetype(to));
    // SQLite computes a column that is not persisted when it writes its row too, where the server computes
    // nothing: its int operations leave int's range unchecked there, as SQLite's own arithmetic does
    if (!persisted)
        for (size_t k = 1; k + 2 < item.size(); ++k)
            if (item[k].isOp("->") && item[k + 1].kind == Token::String && item[k + 2].isOp("->>") &&
                item[k + 1].text.startsWith(QLatin1String("int")))
                item[k + 1].text.remove(0, 3);
    item = convertSettledOperands(std::move(item));
    item.erase(item.begin());
    return item;
}

} // namespace dialect::detail
