// Names of several parts, conversions, @@ variables and table hints as the token rewriter writes them.

#include "dbaccess/dialect/translate/TokenForms.h"

namespace dialect::detail {

// @@ variables the engine answers, as SQLite expressions
QString systemVariable(const QString& name)
{
    static const std::pair<const char*, const char*> table[] = {
        {"@@ROWCOUNT", "tsql_rowcount()"},
        {"@@IDENTITY", "tsql_identity()"},
        {"@@ERROR", "tsql_error()"},
        {"@@NESTLEVEL", "0"},
        {"@@VERSION", "tsql_version()"},
        {"@@SERVERNAME", "SERVERPROPERTY('MachineName')"},
        {"@@SPID", "1"},
        {"@@TRANCOUNT", "tsql_trancount()"},
        {"@@LANGUAGE", "tsql_language()"},
        {"@@DATEFIRST", "tsql_datefirst()"},
        {"@@DBTS", "tsql_rowversion(0)"},
        {"@@LOCK_TIMEOUT", "tsql_lock_timeout()"},
        {"@@OPTIONS", "tsql_options()"},
    };
    for (const auto& [variable, expression] : table)
        if (name.compare(QLatin1String(variable), Qt::CaseInsensitive) == 0)
            return QLatin1String(expression);
    return QString();
}

// Locking and index hints of WITH (...): SQLite has no use for them
bool isTableHint(const Token& t)
{
    static const char* const hints[] = {"NOLOCK",   "READUNCOMMITTED", "ROWLOCK", "UPDLOCK",
                                        "HOLDLOCK", "NOWAIT",          "TABLOCK", "TABLOCKX",
                                        "PAGLOCK",  "READPAST",        "XLOCK",   "INDEX"};
    for (const char* h : hints)
        if (t.is(h))
            return true;
    return false;
}

// A possibly multi-part name starting at k (name . name . name, parts may be empty as in db..t).
bool rewriteName(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx)
{
    if (!(in[k].isName() || in[k].kind == Token::TempName))
        return false;
    if (!(k + 1 < to && in[k + 1].isOp(".")))
        return false;
    if (k > 0 && in[k - 1].isOp("."))
        return false;
    std::vector<const Token*> parts;
    size_t j = k;
    parts.push_back(&in[j]);
    ++j;
    while (j < to && in[j].isOp(".")) {
        if (j + 1 < to && (in[j + 1].isName() || in[j + 1].kind == Token::TempName || in[j + 1].isOp("*"))) {
            parts.push_back(&in[j + 1]);
            j += 2;
        } else if (j + 1 < to && in[j + 1].isOp(".")) {
            parts.push_back(nullptr); // db..table
            j += 1;
        } else {
            break;
        }
    }
    auto isDbo = [](const Token* p) { return p == nullptr || sameName(p->text, QStringLiteral("dbo")); };
    const bool space = in[k].spaceBefore;
    std::vector<const Token*> keep;
    if (parts.size() == 4)
        parts.erase(parts.begin()); // server.db.schema.object
    // the list of databases is the server's: master's, read from any database
    const bool serverList = parts.size() == 3 && parts[0] && parts[2] &&
                            sameName(parts[0]->text, QStringLiteral("master")) &&
                            (isDbo(parts[1]) ? sameName(parts[2]->text, QStringLiteral("sysdatabases"))
                                             : sameName(parts[1]->text, QStringLiteral("sys")) &&
                                                   sameName(parts[2]->text, QStringLiteral("databases")));
    if (serverList && !isDbo(parts[1])) {
        out.push_back(quotedToken(QStringLiteral("sys.databases"), space));
        k = j;
        return true;
    }
    if (parts.size() == 3 && parts[0] && isDbo(parts[1])) {
        const QString db = parts[0]->text;
        if (serverList || sameName(db, ctx.currentDb) || sameName(db, QStringLiteral("tempdb"))) {
            keep = {parts[2]};
        } else {
            keep = {parts[0], parts[2]};
            if (!ctx.attach.contains(db, Qt::CaseInsensitive))
                ctx.attach << db;
        }
    } else if (parts.size() >= 2 && parts[0] && sameName(parts[0]->text, QStringLiteral("dbo"))) {
        keep.assign(parts.begin() + 1, parts.end());
    } else if ((parts.size() == 2 || parts.size() == 3) && parts[0] && parts[1] && parts.back() &&
               (sameName(parts[0]->text, QStringLiteral("INFORMATION_SCHEMA")) ||
                sameName(parts[0]->text, QStringLiteral("sys")))) {
        out.push_back(quotedToken(parts[0]->text.toUpper() == QLatin1String("SYS")
                                      ? QLatin1String("sys.") + parts[1]->text.toLower()
                                      : QLatin1String("INFORMATION_SCHEMA.") + parts[1]->text.toUpper(),
                                  space));
        // a column named by its catalogue view's two-part name: sys.indexes.name
        if (parts.size() == 3) {
            out.push_back(op("."));
            Token c = *parts[2];
            c.spaceBefore = false;
            out.push_back(c);
        }
        k = j;
        return true;
    } else {
        keep = parts;
    }
    // dbo.f( calls a function of the schema
    const bool schemaCall =
        keep.size() == 1 && keep[0] && keep.size() < parts.size() && j < to && in[j].isOp("(");
    bool first = true;
    for (const Token* p : keep) {
        if (!first)
            out.push_back(op("."));
        if (p) {
            Token c = *p;
            c.spaceBefore = first ? space : false;
            if (schemaCall)
                markSchemaFunction(c);
            out.push_back(c);
        }
        first = false;
    }
    k = j;
    return true;
}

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
    Token f = raw(QStringLiteral("tsql_convert"), in[k].spaceBefore);
    f.upper = QStringLiteral("TSQL_CONVERT");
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

// The most characters REPLICATE of the text written in [from, to) gives: 4,000 for N'...' or a conversion to
// nchar or nvarchar, none (0) for a conversion to a max type, the 8,000 of varchar otherwise.
int replicateCap(const Toks& in, size_t from, size_t to)
{
    constexpr int kVarchar = 8000;
    if (to == from + 1 && in[from].kind == Token::NString)
        return 4000;
    if (to < from + 4 || !(in[from].is("CAST") || in[from].is("CONVERT")) || !in[from + 1].isOp("(") ||
        matchParen(in, from + 1) != to - 1)
        return kVarchar;
    TypeInfo type;
    if (in[from].is("CAST")) {
        const size_t as = findTop(in, from + 2, to - 1, "AS");
        if (as == npos)
            return kVarchar;
        type = readType(in, as + 1, to - 1);
    } else {
        type = readType(in, from + 2, to - 1);
    }
    if (!type.text)
        return kVarchar;
    if (type.sql.endsWith(QLatin1String("(-1)")))
        return 0;
    return type.upperName.startsWith(QLatin1Char('N')) ? 4000 : kVarchar;
}

// Whether a written list item is a select list's: the nearest clause word before it, out of any parens
// closed since, is SELECT. Asked only at a binary literal after a comma.
bool inSelectList(const Toks& out)
{
    int depth = 0;
    for (size_t i = out.size(); i-- > 0;) {
        const Token& w = out[i];
        if (w.isOp(")"))
            ++depth;
        else if (w.isOp("("))
            if (--depth < 0)
                return false;
        if (depth > 0)
            continue;
        if (w.is("SELECT"))
            return true;
        if (w.is("FROM") || w.is("WHERE") || w.is("SET") || w.is("VALUES") || w.is("BY") || w.is("ON") ||
            w.is("INTO") || w.is("HAVING") || w.is("INSERT") || w.is("UPDATE") || w.is("DELETE"))
            return false;
    }
    return false;
}

} // namespace dialect::detail
