// Built-in calls whose written form SQLite cannot take as it is: HASHBYTES, whose value's type decides the
// bytes it hashes; PARSE and TRY_PARSE (value AS type [USING culture]); STRING_SPLIT, a table.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

Token named(const char* name, bool space = true)
{
    Token f = raw(QLatin1String(name), space);
    f.setUpper(f.text.toUpper());
    return f;
}

// A call of `name` at k: not a column or a schema's function of that name.
bool callAt(const Toks& t, size_t k, ListedWord name)
{
    return t[k].is(name) && k + 1 < t.size() && t[k + 1].isOp("(") && !(k > 0 && t[k - 1].isOp("."));
}

bool refuse(Ctx& ctx, const SqlError& e)
{
    ctx.failed = true;
    ctx.error = e;
    return false;
}

// HASHBYTES(algorithm, value) at k: tsql_hashbytes(algorithm, value, part...), the parts typing the value.
bool rewriteHashBytes(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (args.size() != 2 || args[0].first == args[0].second || args[1].first == args[1].second)
        return refuse(ctx,
                      errors::error(174, QStringLiteral("The hashbytes function requires 2 argument(s).")));
    Toks w{named("tsql_hashbytes", t[k].spaceBefore), op("(")};
    appendRange(w, t, args[0].first, args[0].second);
    w.push_back(op(","));
    appendRange(w, t, args[1].first, args[1].second);
    for (const QString& part : expressionTypeParts(t, args[1].first, args[1].second))
        w.insert(w.end(), {op(","), str(part)});
    w.push_back(op(")"));
    replaceTokens(t, k, close + 1, w);
    return true;
}

// PARSE(value AS type [USING culture]) at k: CONVERT(type, tsql_parse(value, 'type', culture, 0)); TRY_PARSE
// the same through TRY_CONVERT.
bool rewriteParse(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const size_t as = findTop(t, k + 2, close, "AS");
    if (as == npos || as == k + 2 || as + 1 == close)
        return refuse(ctx, errors::syntaxNear(t[as == npos || as + 1 == close ? close : as].text));
    size_t typeEnd = findTop(t, as + 1, close, "USING");
    if (typeEnd == as + 1 || typeEnd + 1 == close)
        return refuse(ctx, errors::syntaxNear(t[typeEnd == as + 1 ? typeEnd : close].text));
    const bool culture = typeEnd != npos;
    if (!culture)
        typeEnd = close;
    const bool attempt = t[k].is("TRY_PARSE");
    Toks w{word(attempt ? "TRY_CONVERT" : "CONVERT", t[k].spaceBefore), op("(")};
    appendRange(w, t, as + 1, typeEnd);
    w.insert(w.end(), {op(","), named("tsql_parse"), op("(")});
    appendRange(w, t, k + 2, as);
    w.insert(w.end(), {op(","), str(readType(t, as + 1, typeEnd).sql.toLower()), op(",")});
    if (culture)
        appendRange(w, t, typeEnd + 1, close);
    else
        w.push_back(word("NULL"));
    w.insert(w.end(), {op(","), raw(QLatin1String(attempt ? "1" : "0")), op(")"), op(")")});
    replaceTokens(t, k, close + 1, w);
    return true;
}

// STRING_SPLIT(text, separator [, enable_ordinal]) [AS alias] at k, a table source: a derived table of its
// pieces (value) and, where enable_ordinal is 1, their places (ordinal, a bigint from 1).
bool rewriteStringSplit(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (args.size() < 2 || args.size() > 3 ||
        std::any_of(args.begin(), args.end(), [](const Range& r) { return r.first == r.second; }))
        return refuse(ctx,
                      errors::error(8144, QStringLiteral("Procedure or function STRING_SPLIT has too many "
                                                         "arguments specified.")));
    const bool ordinal = args.size() == 3 && args[2].second == args[2].first + 1 &&
                         t[args[2].first].text == QLatin1String("1");
    const Token source = named("tsql_split");
    const auto column = [&](const char* name) { return Toks{source, op("."), named(name)}; };
    Toks w{op("(", t[k].spaceBefore), word("SELECT", false)};
    const Toks value = column("value");
    w.insert(w.end(), value.begin(), value.end());
    // the pieces compare as the database's texts do
    w.insert(w.end(), {word("COLLATE"), raw(QStringLiteral("SQL_Latin1_General_CP1_CI_AS")), word("AS"),
                       named("value")});
    if (ordinal) {
        const Toks key = column("key");
        w.push_back(op(","));
        w.insert(w.end(), key.begin(), key.end());
        w.insert(w.end(), {op("+", true), raw(QStringLiteral("1")), word("AS"), named("ordinal")});
    }
    w.insert(w.end(),
             {word("FROM"), named("json_each"), op("("), named("tsql_string_split", false), op("(")});
    appendRange(w, t, args[0].first, args[0].second);
    w.push_back(op(","));
    appendRange(w, t, args[1].first, args[1].second);
    w.insert(w.end(), {op(")"), op(")"), word("AS"), source, op(")")});
    // a derived table is named; STRING_SPLIT's own name stands for it when the script gives none
    const size_t after = close + 1;
    const bool aliased =
        after < t.size() && (t[after].is("AS") || (t[after].isName() && !isKeyword(t[after], EndsOperand)));
    if (!aliased)
        w.insert(w.end(), {word("AS"), quotedToken(t[k].text, true)});
    replaceTokens(t, k, close + 1, w);
    return true;
}

} // namespace

bool rewriteBuiltInCalls(Toks& t, Ctx& ctx)
{
    bool changed = false;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        const bool hash = callAt(t, k, "HASHBYTES");
        const bool parse = callAt(t, k, "PARSE") || callAt(t, k, "TRY_PARSE");
        const bool split =
            callAt(t, k, "STRING_SPLIT") && k > 0 &&
            (t[k - 1].is("FROM") || t[k - 1].is("JOIN") || t[k - 1].is("APPLY") || t[k - 1].isOp(","));
        if (!hash && !parse && !split)
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            return changed;
        const bool done = hash    ? rewriteHashBytes(t, k, close, ctx)
                          : parse ? rewriteParse(t, k, close, ctx)
                                  : rewriteStringSplit(t, k, close, ctx);
        if (!done)
            return changed;
        changed = true;
    }
    return changed;
}

} // namespace dialect::detail
