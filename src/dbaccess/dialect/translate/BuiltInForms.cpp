// Built-in calls whose written form SQLite cannot take as it is: HASHBYTES, whose value's type decides the
// bytes it hashes; PARSE and TRY_PARSE (value AS type [USING culture]); STRING_SPLIT, a table; INDEXPROPERTY
// and fn_listextendedproperty, read off the catalogue views.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// A call of `name` at k: not a column or a schema's function of that name.
bool callAt(const Toks& t, size_t k, ListedWord name)
{
    return t[k].is(name) && k + 1 < t.size() && t[k + 1].isOp("(") && !(k > 0 && t[k - 1].isOp("."));
}

// HASHBYTES(algorithm, value) at k: tsql_hashbytes(algorithm, value, part...), the parts typing the value.
bool rewriteHashBytes(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (args.size() != 2 || args[0].first == args[0].second || args[1].first == args[1].second)
        return ctx.fail(errors::error(174, QStringLiteral("The hashbytes function requires 2 argument(s).")));
    Toks w{word("tsql_hashbytes", t[k].spaceBefore), op("(")};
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
        return ctx.fail(errors::syntaxNear(t[as == npos || as + 1 == close ? close : as].text));
    size_t typeEnd = findTop(t, as + 1, close, "USING");
    if (typeEnd == as + 1 || typeEnd + 1 == close)
        return ctx.fail(errors::syntaxNear(t[typeEnd == as + 1 ? typeEnd : close].text));
    const bool culture = typeEnd != npos;
    if (!culture)
        typeEnd = close;
    const bool attempt = t[k].is("TRY_PARSE");
    Toks w{word(attempt ? "TRY_CONVERT" : "CONVERT", t[k].spaceBefore), op("(")};
    appendRange(w, t, as + 1, typeEnd);
    w.insert(w.end(), {op(","), word("tsql_parse"), op("(")});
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
// A derived table is named; the function's own name (at k) stands for it when the script gives none.
void nameAsFunction(Toks& w, const Toks& t, size_t k, size_t close)
{
    const size_t after = close + 1;
    if (!(after < t.size() &&
          (t[after].is("AS") || (t[after].isName() && !isKeyword(t[after], EndsOperand)))))
        w.insert(w.end(), {word("AS"), quotedToken(t[k].text, true)});
}

bool rewriteStringSplit(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (args.size() < 2 || args.size() > 3 ||
        std::any_of(args.begin(), args.end(), [](const Range& r) { return r.first == r.second; }))
        return ctx.fail(errors::wrongArgumentCount(QStringLiteral("STRING_SPLIT"), true));
    const bool ordinal = args.size() == 3 && args[2].second == args[2].first + 1 &&
                         t[args[2].first].text == QLatin1String("1");
    const Token source = word("tsql_split");
    const auto column = [&](const char* name) { return Toks{source, op("."), word(name)}; };
    Toks w{op("(", t[k].spaceBefore), word("SELECT", false)};
    const Toks value = column("value");
    w.insert(w.end(), value.begin(), value.end());
    // the pieces compare as the database's texts do
    w.insert(w.end(), {word("COLLATE"), raw(QStringLiteral("SQL_Latin1_General_CP1_CI_AS")), word("AS"),
                       word("value")});
    if (ordinal) {
        const Toks key = column("key");
        w.push_back(op(","));
        w.insert(w.end(), key.begin(), key.end());
        w.insert(w.end(), {op("+", true), raw(QStringLiteral("1")), word("AS"), word("ordinal")});
    }
    w.insert(w.end(), {word("FROM"), word("json_each"), op("("), word("tsql_string_split", false), op("(")});
    appendRange(w, t, args[0].first, args[0].second);
    w.push_back(op(","));
    appendRange(w, t, args[1].first, args[1].second);
    w.insert(w.end(), {op(")"), op(")"), word("AS"), source, op(")")});
    nameAsFunction(w, t, k, close);
    replaceTokens(t, k, close + 1, w);
    return true;
}

void appendText(Toks& w, const char* text)
{
    const Toks lexed = tokenize(QLatin1String(text)).tokens;
    w.insert(w.end(), lexed.begin(), lexed.end());
}

// An argument in parentheses; DEFAULT is NULL.
void appendArgument(Toks& w, const Toks& t, const Range& r)
{
    if (r.second == r.first + 1 && t[r.first].is("DEFAULT")) {
        w.push_back(word("NULL"));
        return;
    }
    w.push_back(op("("));
    appendRange(w, t, r.first, r.second);
    w.push_back(op(")"));
}

// Whether a call has other than `wanted` arguments, refused as the server refuses it.
bool otherArgumentCount(Ctx& ctx, const char* function, size_t given, size_t wanted)
{
    if (given == wanted)
        return false;
    ctx.fail(errors::wrongArgumentCount(QLatin1String(function), given > wanted));
    return true;
}

// INDEXPROPERTY(object id, name, property) at k: the property of the index or key of that name as sys.indexes
// has it; NULL for no such index and for a property the server does not document.
bool rewriteIndexProperty(Toks& t, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (otherArgumentCount(ctx, "indexproperty", args.size(), 3))
        return false;
    Toks w{op("(", t[k].spaceBefore)};
    appendText(w, "SELECT CAST(CASE UPPER(");
    appendArgument(w, t, args[2]);
    appendText(
        w, ")WHEN 'INDEXID' THEN i.index_id WHEN 'ISCLUSTERED' THEN IIF(i.type=1,1,0) WHEN 'ISUNIQUE' THEN "
           "i.is_unique WHEN 'ISDISABLED' THEN i.is_disabled WHEN 'ISHYPOTHETICAL' THEN i.is_hypothetical "
           "WHEN 'ISPADINDEX' THEN i.is_padded WHEN 'INDEXFILLFACTOR' THEN i.fill_factor WHEN "
           "'ISPAGELOCKDISALLOWED' THEN 1-i.allow_page_locks WHEN 'ISROWLOCKDISALLOWED' THEN "
           "1-i.allow_row_locks WHEN 'ISOPTIMIZEDFORSEQUENTIALKEY' THEN i.optimize_for_sequential_key WHEN "
           "'ISSTATISTICS' THEN 0 WHEN 'ISAUTOSTATISTICS' THEN 0 WHEN 'ISFULLTEXTKEY' THEN 0 WHEN "
           "'ISCOLUMNSTORE' THEN 0 END AS int) FROM sys.indexes i WHERE i.object_id=");
    appendArgument(w, t, args[0]);
    appendText(w, "AND i.name=");
    appendArgument(w, t, args[1]);
    w.push_back(op(")"));
    replaceTokens(t, k, close + 1, w);
    return true;
}

// fn_listextendedproperty(name, level0type, level0name, level1type, level1name, level2type, level2name) from
// `from` (its sys. or :: in front), a table source: the properties at the level of the last type given, of
// the names given (NULL or DEFAULT: any), as objtype, objname, name and value.
bool rewriteListExtendedProperty(Toks& t, size_t from, size_t k, size_t close, Ctx& ctx)
{
    const auto args = splitCommas(t, k + 2, close);
    if (otherArgumentCount(ctx, "fn_listextendedproperty", args.size(), 7))
        return false;
    Toks w{op("(", t[from].spaceBefore)};
    appendText(w, "SELECT x.objtype,x.objname,x.name,x.value FROM sys.fn_listextendedproperty x WHERE "
                  "x.depth=CASE WHEN");
    appendArgument(w, t, args[1]);
    appendText(w, "IS NULL THEN 0 WHEN");
    appendArgument(w, t, args[3]);
    appendText(w, "IS NULL THEN 1 WHEN");
    appendArgument(w, t, args[5]);
    appendText(w, "IS NULL THEN 2 ELSE 3 END");
    static const char* const kColumns[] = {"x.name",       "x.level0type", "x.level0name", "x.level1type",
                                           "x.level1name", "x.level2type", "x.level2name"};
    for (size_t i = 0; i < args.size(); ++i) {
        appendText(w, "AND(");
        appendArgument(w, t, args[i]);
        appendText(w, "IS NULL OR");
        appendText(w, kColumns[i]);
        w.push_back(op("="));
        if (i == 1) { // the older spelling of a schema
            appendText(w, "IIF(");
            appendArgument(w, t, args[i]);
            appendText(w, "='USER','SCHEMA',");
            appendArgument(w, t, args[i]);
            w.push_back(op(")"));
        } else {
            appendArgument(w, t, args[i]);
        }
        w.push_back(op(")"));
    }
    w.push_back(op(")"));
    nameAsFunction(w, t, k, close);
    replaceTokens(t, from, close + 1, w);
    return true;
}

// Where fn_listextendedproperty at k is written from: sys.fn_... and the older ::fn_... name the same.
size_t listFunctionStart(const Toks& t, size_t k)
{
    if (k >= 2 && t[k - 1].isOp(".") && t[k - 2].isName() &&
        t[k - 2].text.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0)
        return k - 2;
    if (k >= 2 && t[k - 1].isOp(":") && t[k - 2].isOp(":"))
        return k - 2;
    if (k >= 1 && t[k - 1].isOp("::"))
        return k - 1;
    return k;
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
        const bool indexProperty = callAt(t, k, "INDEXPROPERTY");
        const bool listProperties = t[k].is("FN_LISTEXTENDEDPROPERTY") && t[k + 1].isOp("(");
        if (!hash && !parse && !split && !indexProperty && !listProperties)
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            return changed;
        const bool done = hash    ? rewriteHashBytes(t, k, close, ctx)
                          : parse ? rewriteParse(t, k, close, ctx)
                          : split ? rewriteStringSplit(t, k, close, ctx)
                          : indexProperty
                              ? rewriteIndexProperty(t, k, close, ctx)
                              : rewriteListExtendedProperty(t, listFunctionStart(t, k), k, close, ctx);
        if (!done)
            return changed;
        changed = true;
    }
    return changed;
}

} // namespace dialect::detail
