// CAST and CONVERT as the layer's conversion, told what the written form settles: a text's bytes for a binary
// type, and a date type's value read in its own stored form.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// Rewrites CAST(x AS type) / CONVERT(type, x [, style]) to tsql_convert('type', x [, style]).
bool rewriteConversion(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx)
{
    const bool cast = in[k].is("CAST") || in[k].is("TRY_CAST");
    const bool attempt = in[k].is("TRY_CAST") || in[k].is("TRY_CONVERT");
    const size_t open = k + 1;
    const size_t close = matchParen(in, open);
    if (close == npos || close >= to + 1)
        return false;
    QString typeSql;
    Toks args;
    Toks style;
    Range source{open + 1, open + 1};
    if (cast) {
        // last top-level AS
        int depth = 0;
        size_t as = npos;
        for (size_t a = open + 1; a < close; ++a) {
            if (in[a].isOp("("))
                ++depth;
            else if (in[a].isOp(")"))
                --depth;
            else if (depth == 0 && in[a].is("AS"))
                as = a;
        }
        if (as == npos)
            return false;
        // CAST(x AS) or CAST(AS type) is left unfinished: the batch does not compile.
        if (as + 1 == close || as == open + 1) {
            ctx.failed = true;
            ctx.error = errors::syntaxNear(in[as + 1 == close ? close : as].text);
            return false;
        }
        const TypeInfo ti = readType(in, as + 1, close);
        typeSql = ti.sql;
        source = {open + 1, as};
        normalizeRange(in, open + 1, as, args, ctx);
    } else {
        const auto parts = splitCommas(in, open + 1, close);
        if (parts.size() < 2)
            return false;
        for (const auto& [first, last] : parts)
            if (first == last) {
                ctx.failed = true;
                ctx.error = errors::syntaxNear(in[first].text);
                return false;
            }
        const TypeInfo ti = readType(in, parts[0].first, parts[0].second);
        typeSql = ti.sql;
        source = parts[1];
        normalizeRange(in, parts[1].first, parts[1].second, args, ctx);
        if (parts.size() > 2) {
            style.push_back(op(","));
            normalizeRange(in, parts[2].first, parts[2].second, style, ctx);
        }
    }
    // A binary literal converted is its bytes, not the number SQLite would read it as.
    if (!args.empty() && (args.size() == 1 || args[1].isOp(",")) && args[0].kind == Token::Number &&
        args[0].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        args[0] = raw(blobLiteral(args[0].text), args[0].spaceBefore);
    // A text's bytes are its code page 1252 ones, an nchar's or nvarchar's UTF-16LE: its type tells which
    // (styles 1 and 2 read its hexadecimal digits instead).
    const bool styled = style.size() > 1 && !(style.size() == 2 && style[1].text == QLatin1String("0"));
    if (!args.empty() && !styled &&
        (typeSql.startsWith(QLatin1String("varbinary"), Qt::CaseInsensitive) ||
         typeSql.startsWith(QLatin1String("binary"), Qt::CaseInsensitive))) {
        const QStringList parts = expressionTypeParts(in, source.first, source.second);
        if (!parts.isEmpty()) {
            Token bytes = raw(QStringLiteral("tsql_text_bytes"), args.front().spaceBefore);
            bytes.setUpper(QStringLiteral("TSQL_TEXT_BYTES"));
            args.insert(args.begin(), {bytes, op("(")});
            for (const QString& part : parts)
                args.insert(args.end(), {op(","), str(part)});
            args.push_back(op(")"));
        }
    }
    // A value of a date type converted to one is read in its own stored form, never by the session's date
    // order: the conversion is told the value's date type, or the column whose type it is.
    if (!args.empty() && isDateType(typeSql)) {
        const QStringList parts = expressionTypeParts(in, source.first, source.second);
        std::optional<Token> dated;
        if (parts.size() == 1 && parts[0].startsWith(QLatin1Char('t')) &&
            dateKind(QStringView(parts[0]).mid(1)) != DateKind::None)
            dated = raw(QString::number(functions::kDateValue - int(dateKind(QStringView(parts[0]).mid(1)))));
        else if (parts.size() == 1 && parts[0].startsWith(QLatin1String("nc")))
            dated = str(parts[0].mid(1));
        if (dated) {
            if (style.empty())
                style = {op(","), raw(QStringLiteral("NULL"))};
            dated->spaceBefore = true;
            style.insert(style.end(), {op(","), *dated});
        }
    }
    Token f = raw(QStringLiteral("tsql_convert"), in[k].spaceBefore);
    f.setUpper(QStringLiteral("TSQL_CONVERT"));
    out.push_back(f);
    out.push_back(op("("));
    Token ty = str(typeSql.toLower());
    ty.spaceBefore = false;
    out.push_back(ty);
    out.push_back(op(","));
    if (!args.empty())
        args.front().spaceBefore = true;
    if (attempt) { // the value when it converts, else NULL
        out.insert(out.end(), {raw(QStringLiteral("tsql_convertible")), op("("), ty, op(",")});
        out.insert(out.end(), args.begin(), args.end());
        out.insert(out.end(), style.begin(), style.end());
        out.push_back(op(")"));
    } else {
        out.insert(out.end(), args.begin(), args.end());
    }
    out.insert(out.end(), style.begin(), style.end());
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
    Token f = raw(QStringLiteral("tsql_variant"), in[k].spaceBefore);
    f.setUpper(QStringLiteral("TSQL_VARIANT"));
    out.insert(out.end(), {f, op("(")});
    normalizeRange(in, source.first, source.second, out, ctx);
    out.insert(out.end(), {op(","), str(parts.size() == 1 ? parts[0] : QString()), op(")")});
    k = close + 1;
    return true;
}

} // namespace dialect::detail
