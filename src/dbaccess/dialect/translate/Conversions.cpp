// CAST and CONVERT as the layer's conversion, told what the written form settles: a text's bytes for a binary
// type, and a date type's value read in its own stored form.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// A conversion as written: its type, the value's tokens normalized and where it was written, and the style
// (", style") when one is given.
struct ConversionParts {
    QString typeSql;
    Toks args;
    Toks style;
    Range source;
};

// CAST(x AS type) between `open` and `close`; false when it is not one, with ctx failed when it is left
// unfinished (CAST(x AS) or CAST(AS type): the batch does not compile).
bool readCast(const Toks& in, size_t open, size_t close, Ctx& ctx, ConversionParts* c)
{
    const size_t as = levelStopBack(in, open + 1, close, [](const Token& x) { return x.is("AS"); });
    if (as == npos)
        return false;
    if (as + 1 == close || as == open + 1) {
        return ctx.fail(errors::syntaxNear(in[as + 1 == close ? close : as].text));
    }
    c->typeSql = readType(in, as + 1, close).sql;
    c->source = {open + 1, as};
    normalizeRange(in, open + 1, as, c->args, ctx);
    return true;
}

// CONVERT(type, x [, style]) between `open` and `close`; false when it is not one, with ctx failed for an
// empty argument.
bool readConvert(const Toks& in, size_t open, size_t close, Ctx& ctx, ConversionParts* c)
{
    const auto parts = splitCommas(in, open + 1, close);
    if (parts.size() < 2)
        return false;
    for (const auto& [first, last] : parts)
        if (first == last) {
            return ctx.fail(errors::syntaxNear(in[first].text));
        }
    c->typeSql = readType(in, parts[0].first, parts[0].second).sql;
    c->source = parts[1];
    normalizeRange(in, parts[1].first, parts[1].second, c->args, ctx);
    if (parts.size() > 2) {
        c->style.push_back(op(","));
        normalizeRange(in, parts[2].first, parts[2].second, c->style, ctx);
    }
    return true;
}

// A text converted to a binary type: its bytes are its code page 1252 ones, an nchar's or nvarchar's
// UTF-16LE, which its type tells (styles 1 and 2 read its hexadecimal digits instead).
void textBytes(const Toks& in, ConversionParts& c)
{
    const bool styled = c.style.size() > 1 && !(c.style.size() == 2 && c.style[1].text == QLatin1String("0"));
    if (c.args.empty() || styled ||
        !(c.typeSql.startsWith(QLatin1String("varbinary"), Qt::CaseInsensitive) ||
          c.typeSql.startsWith(QLatin1String("binary"), Qt::CaseInsensitive)))
        return;
    const QStringList parts = expressionTypeParts(in, c.source.first, c.source.second);
    if (parts.isEmpty())
        return;
    c.args.insert(c.args.begin(), {word("tsql_text_bytes", c.args.front().spaceBefore), op("(")});
    for (const QString& part : parts)
        c.args.insert(c.args.end(), {op(","), str(part)});
    c.args.push_back(op(")"));
    // an integer is as many bytes as its type holds: the conversion is told the type
    if (parts.size() != 1)
        return;
    if (c.style.empty())
        c.style = {op(","), raw(QStringLiteral("NULL"))};
    c.style.insert(c.style.end(), {op(","), str(parts.front())});
}

// A value of a date type converted to one is read in its own stored form, never by the session's date
// order: the conversion is told the value's date type, or the column whose type it is.
void storedDateForm(const Toks& in, ConversionParts& c)
{
    if (c.args.empty() || !isDateType(c.typeSql))
        return;
    const QStringList parts = expressionTypeParts(in, c.source.first, c.source.second);
    std::optional<Token> dated;
    if (parts.size() == 1 && parts[0].startsWith(QLatin1Char('t')) &&
        dateKind(QStringView(parts[0]).mid(1)) != DateKind::None)
        dated = raw(QString::number(functions::kDateValue - int(dateKind(QStringView(parts[0]).mid(1)))));
    else if (parts.size() == 1 && parts[0].startsWith(QLatin1String("nc")))
        dated = str(parts[0].mid(1));
    if (!dated)
        return;
    if (c.style.empty())
        c.style = {op(","), raw(QStringLiteral("NULL"))};
    dated->spaceBefore = true;
    c.style.insert(c.style.end(), {op(","), *dated});
}

} // namespace

bool rewriteConversion(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx)
{
    const bool cast = in[k].is("CAST") || in[k].is("TRY_CAST");
    const bool attempt = in[k].is("TRY_CAST") || in[k].is("TRY_CONVERT");
    const size_t open = k + 1;
    const size_t close = matchParen(in, open);
    if (close == npos || close >= to + 1)
        return false;
    ConversionParts c{QString(), {}, {}, {open + 1, open + 1}};
    if (!(cast ? readCast(in, open, close, ctx, &c) : readConvert(in, open, close, ctx, &c)))
        return false;
    Toks& args = c.args;
    // A binary literal converted is its bytes, not the number SQLite would read it as.
    if (!args.empty() && (args.size() == 1 || args[1].isOp(",")) && args[0].kind == Token::Number &&
        args[0].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        args[0] = raw(blobLiteral(args[0].text), args[0].spaceBefore);
    textBytes(in, c);
    storedDateForm(in, c);
    Token ty = str(c.typeSql.toLower());
    ty.spaceBefore = false;
    out.insert(out.end(), {word("tsql_convert", in[k].spaceBefore), op("("), ty, op(",")});
    if (!args.empty())
        args.front().spaceBefore = true;
    if (attempt) { // the value when it converts, else NULL
        out.insert(out.end(), {raw(QStringLiteral("tsql_convertible")), op("("), ty, op(",")});
        out.insert(out.end(), args.begin(), args.end());
        out.insert(out.end(), c.style.begin(), c.style.end());
        out.push_back(op(")"));
    } else {
        out.insert(out.end(), args.begin(), args.end());
    }
    out.insert(out.end(), c.style.begin(), c.style.end());
    out.push_back(op(")"));
    k = close + 1;
    return true;
}

// Rewrites CAST(x AS sql_variant) / CONVERT(sql_variant, x) to tsql_variant(x, 'part'): the value keeps
// the base type its written form gives it (a part as expressionTypeParts writes it; empty when it does not
// tell, and the value's stored form tells it).
bool rewriteVariantConversion(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx)
{
    const size_t open = k + 1;
    const size_t close = matchParen(in, open);
    if (close == npos || close >= to + 1 || close < open + 4)
        return false;
    const auto variant = [](const Token& x) {
        return x.kind == Token::Word && x.text.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0;
    };
    Range source;
    if (in[k].is("CAST")) {
        if (!variant(in[close - 1]) || !in[close - 2].is("AS"))
            return false;
        source = {open + 1, close - 2};
    } else {
        if (!variant(in[open + 1]) || !in[open + 2].isOp(","))
            return false;
        const auto parts = splitCommas(in, open + 1, close);
        if (parts.size() != 2)
            return false;
        source = parts[1];
    }
    if (source.first >= source.second)
        return false;
    const QStringList parts = expressionTypeParts(in, source.first, source.second);
    out.insert(out.end(), {word("tsql_variant", in[k].spaceBefore), op("(")});
    normalizeRange(in, source.first, source.second, out, ctx);
    out.insert(out.end(), {op(","), str(parts.size() == 1 ? parts[0] : QString()), op(")")});
    k = close + 1;
    return true;
}

} // namespace dialect::detail
