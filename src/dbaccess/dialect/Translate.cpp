#include "dbaccess/dialect/Engine.h"
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/Program.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace dialect {

namespace {

using Toks = std::vector<Token>;
constexpr size_t npos = size_t(-1);

Token raw(const QString& text, bool space = true)
{
    Token t;
    t.kind = Token::Word;
    t.text = text;
    t.spaceBefore = space;
    return t;
}

Token word(const char* w, bool space = true)
{
    Token t = raw(QLatin1String(w), space);
    t.upper = t.text.toUpper();
    return t;
}

Token op(const char* o, bool space = false)
{
    Token t;
    t.kind = Token::Op;
    t.text = QLatin1String(o);
    t.spaceBefore = space;
    return t;
}

Token str(const QString& s)
{
    Token t;
    t.kind = Token::String;
    t.text = s;
    t.spaceBefore = true;
    return t;
}

QString sqlText(const Toks& t, size_t from = 0, size_t to = npos)
{
    if (to == npos || to > t.size())
        to = t.size();
    QString out;
    for (size_t k = from; k < to; ++k) {
        if (k > from && t[k].spaceBefore)
            out += QLatin1Char(' ');
        out += tokenSql(t[k]);
    }
    return out;
}

size_t matchParen(const Toks& t, size_t open)
{
    int depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")") && --depth == 0)
            return k;
    }
    return npos;
}

// First token at paren depth 0 in [from, to) that is the word `w`.
size_t findTop(const Toks& t, size_t from, size_t to, const char* w)
{
    int depth = 0;
    for (size_t k = from; k < to && k < t.size(); ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].is(w))
            return k;
    }
    return npos;
}

// Splits [from, to) at top-level commas.
std::vector<std::pair<size_t, size_t>> splitCommas(const Toks& t, size_t from, size_t to)
{
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t start = from;
    for (size_t k = from; k < to; ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].isOp(",")) {
            parts.push_back({start, k});
            start = k + 1;
        }
    }
    if (start < to)
        parts.push_back({start, to});
    return parts;
}

// The column and constraint items of a stored CREATE TABLE text, or nothing when it has no list.
std::optional<std::vector<std::pair<size_t, size_t>>> columnDefinitions(const Toks& t)
{
    size_t open = 0;
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    const size_t close = matchParen(t, open);
    if (close == npos)
        return std::nullopt;
    return splitCommas(t, open + 1, close);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Step failStep(const SqlError& error)
{
    Step s;
    s.kind = Step::Fail;
    s.error = error;
    return s;
}

Step sqlStep(const QString& sql, const QStringList& attach = {})
{
    Step s;
    s.kind = Step::Sql;
    s.sql = sql;
    s.attach = attach;
    return s;
}

Step nativeStep(std::function<bool(Engine&)> f)
{
    Step s;
    s.kind = Step::Native;
    s.native = std::move(f);
    return s;
}

bool isKeywordAfterTable(const Token& t)
{
    static const char* const kw[] = {
        "WHERE",  "ON",     "INNER",  "LEFT",  "RIGHT", "FULL",   "CROSS", "JOIN", "GROUP",  "ORDER",
        "SET",    "UNION",  "HAVING", "OUTER", "WITH",  "VALUES", "FROM",  "AS",   "SELECT", "INTO",
        "EXCEPT", "OPTION", "FOR",    "WHEN",  "AND",   "OR",     "LIMIT", "END",  "THEN",   "ELSE"};
    if (t.kind != Token::Word)
        return false;
    for (const char* k : kw)
        if (t.upper == QLatin1String(k))
            return true;
    return false;
}

bool isTextType(const QString& upperName)
{
    static const char* const names[] = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "SYSNAME"};
    for (const char* n : names)
        if (upperName == QLatin1String(n))
            return true;
    return false;
}

bool isTextFunction(const QString& upperName)
{
    static const char* const names[] = {"LTRIM",       "RTRIM",      "UPPER",   "LOWER",     "TSQL_LEFT",
                                        "TSQL_RIGHT",  "SUBSTRING",  "REPLACE", "REPLICATE", "SPACE",
                                        "STR",         "CHAR",       "NCHAR",   "TRIM",      "DB_NAME",
                                        "SYSTEM_USER", "SUSER_SNAME"};
    for (const char* n : names)
        if (upperName == QLatin1String(n))
            return true;
    return false;
}

// A column type written for SQLite: one or two words, an optional (n[,m]) with MAX as -1.
struct TypeInfo {
    QString sql;
    QString upperName;
    bool text = false;
    size_t end = 0; // first token after the type
};

TypeInfo readType(const Toks& t, size_t k, size_t to)
{
    TypeInfo ti;
    if (k >= to || !t[k].isName())
        return ti;
    QString name = t[k].text;
    ++k;
    // "double precision", "character varying", "national char varying"
    while (k < to && t[k].kind == Token::Word &&
           (t[k].is("PRECISION") || t[k].is("VARYING") ||
            (sameName(name, QStringLiteral("national")) && (t[k].is("CHAR") || t[k].is("CHARACTER"))))) {
        name += QLatin1Char(' ') + t[k].text;
        ++k;
    }
    ti.upperName = name.toUpper();
    ti.sql = name;
    if (k < to && t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close != npos && close < to) {
            QStringList args;
            for (size_t a = k + 1; a < close; ++a) {
                if (t[a].isOp(","))
                    continue;
                args << (t[a].is("MAX") ? QStringLiteral("-1") : t[a].text);
            }
            ti.sql += QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            k = close + 1;
        }
    }
    ti.text = isTextType(ti.upperName) || ti.upperName.contains(QLatin1String("CHAR"));
    ti.end = k;
    return ti;
}

const QRegularExpression& dmyDate()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    return re;
}

// Removes the named constraint from a stored CREATE TABLE text. *key tells whether it was a
// PRIMARY KEY or UNIQUE constraint (SQLite keeps an index for those). The key of an identity
// column stays the row's number: only its name goes, so the identity keeps counting.
bool removeConstraint(QString& sql, const QString& cname, bool* key)
{
    const LexResult lr = tokenize(sql);
    const Toks& tk = lr.tokens;
    for (size_t j = 1; j + 1 < tk.size(); ++j) {
        if (!tk[j].is("CONSTRAINT") || !sameName(tk[j + 1].text, cname))
            continue;
        // up to the next top-level comma or constraint, or the closing paren
        size_t end = j + 2;
        int depth = 0;
        bool autoincrement = false;
        *key = false;
        for (; end < tk.size(); ++end) {
            if (tk[end].isOp("("))
                ++depth;
            else if (tk[end].isOp(")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (tk[end].isOp(",") || tk[end].is("CONSTRAINT")))
                break;
            else if (tk[end].is("PRIMARY") || tk[end].is("UNIQUE"))
                *key = true;
            else if (tk[end].is("AUTOINCREMENT"))
                autoincrement = true;
        }
        const bool tableLevel = tk[j - 1].isOp(",") || tk[j - 1].isOp("(");
        int startPos = tk[j].pos;
        if (end < tk.size() && tk[end].isOp(")") && tk[j - 1].isOp(","))
            startPos = tk[j - 1].pos; // table constraint at the end
        else if (end < tk.size() && tk[end].isOp(",") && tableLevel)
            end = end + 1; // whole table constraint followed by a comma
        const int endPos = end < tk.size() ? tk[end].pos : int(sql.size());
        if (*key && autoincrement && !tableLevel) {
            sql.replace(startPos, endPos - startPos, QStringLiteral("PRIMARY KEY AUTOINCREMENT "));
            *key = false;
        } else {
            sql.remove(startPos, endPos - startPos);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Token-level rewriting: names, hints, literals, functions, TOP.

struct Ctx {
    QString currentDb;
    QStringList attach;
    bool variables = false;
    SqlError error; // set when a form cannot be translated
    bool failed = false;
};

void normalizeRange(const Toks& in, size_t from, size_t to, Toks& out, Ctx& ctx);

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
    if (parts.size() == 3 && parts[0] && isDbo(parts[1])) {
        const QString db = parts[0]->text;
        if (sameName(db, ctx.currentDb) || sameName(db, QStringLiteral("tempdb"))) {
            keep = {parts[2]};
        } else {
            keep = {parts[0], parts[2]};
            if (!ctx.attach.contains(db, Qt::CaseInsensitive))
                ctx.attach << db;
        }
    } else if (parts.size() >= 2 && parts[0] && sameName(parts[0]->text, QStringLiteral("dbo"))) {
        keep.assign(parts.begin() + 1, parts.end());
    } else if (parts.size() == 2 && parts[0] && parts[1] &&
               (sameName(parts[0]->text, QStringLiteral("INFORMATION_SCHEMA")) ||
                sameName(parts[0]->text, QStringLiteral("sys")))) {
        Token t;
        t.kind = Token::Quoted;
        t.text = parts[0]->text.toUpper() == QLatin1String("SYS")
                     ? QLatin1String("sys.") + parts[1]->text.toLower()
                     : QLatin1String("INFORMATION_SCHEMA.") + parts[1]->text.toUpper();
        t.spaceBefore = space;
        out.push_back(t);
        k = j;
        return true;
    } else {
        keep = parts;
    }
    bool first = true;
    for (const Token* p : keep) {
        if (!first)
            out.push_back(op("."));
        if (p) {
            Token c = *p;
            c.spaceBefore = first ? space : false;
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
    const bool cast = in[k].is("CAST");
    const size_t open = k + 1;
    const size_t close = matchParen(in, open);
    if (close == npos || close >= to + 1)
        return false;
    QString typeSql;
    Toks args;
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
        const TypeInfo ti = readType(in, as + 1, close);
        typeSql = ti.sql;
        normalizeRange(in, open + 1, as, args, ctx);
    } else {
        const auto parts = splitCommas(in, open + 1, close);
        if (parts.size() < 2)
            return false;
        const TypeInfo ti = readType(in, parts[0].first, parts[0].second);
        typeSql = ti.sql;
        normalizeRange(in, parts[1].first, parts[1].second, args, ctx);
        if (parts.size() > 2) {
            args.push_back(op(","));
            normalizeRange(in, parts[2].first, parts[2].second, args, ctx);
        }
    }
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
    out.insert(out.end(), args.begin(), args.end());
    out.push_back(op(")"));
    k = close + 1;
    return true;
}

void normalizeRange(const Toks& in, size_t from, size_t to, Toks& out, Ctx& ctx)
{
    struct Limit {
        int depth;
        Toks count;
    };
    std::vector<Limit> limits;
    std::vector<QString> openers; // function name (upper) or empty, per open paren
    QString lastClosed;
    int depth = 0;
    bool pendingBetween = false;
    if (to > in.size())
        to = in.size();
    size_t k = from;
    while (k < to) {
        const Token& t = in[k];
        const Token* next = k + 1 < to ? &in[k + 1] : nullptr;
        // names
        if ((t.isName() || t.kind == Token::TempName) && rewriteName(in, k, to, out, ctx))
            continue;
        if (t.kind == Token::NString) {
            Token c = t;
            c.kind = Token::String;
            out.push_back(c);
            ++k;
            continue;
        }
        if (t.kind == Token::Variable) {
            const QString u = t.text.toUpper();
            QString rep;
            if (u == QLatin1String("@@ROWCOUNT"))
                rep = QStringLiteral("changes()");
            else if (u == QLatin1String("@@IDENTITY"))
                rep = QStringLiteral("last_insert_rowid()");
            else if (u == QLatin1String("@@ERROR") || u == QLatin1String("@@NESTLEVEL"))
                rep = QStringLiteral("0");
            else if (u == QLatin1String("@@VERSION"))
                rep = QStringLiteral("tsql_version()");
            else if (u == QLatin1String("@@SERVERNAME"))
                rep = QStringLiteral("SERVERPROPERTY('MachineName')");
            else if (u == QLatin1String("@@SPID"))
                rep = QStringLiteral("1");
            if (rep.isEmpty()) {
                ctx.variables = true;
                out.push_back(t);
            } else {
                out.push_back(raw(rep, t.spaceBefore));
            }
            ++k;
            continue;
        }
        if (t.kind == Token::Word) {
            // table hints: WITH (NOLOCK ...), (NOLOCK)
            if (t.is("WITH") && next && next->isOp("(") && k + 2 < to &&
                (in[k + 2].is("NOLOCK") || in[k + 2].is("READUNCOMMITTED") || in[k + 2].is("ROWLOCK") ||
                 in[k + 2].is("UPDLOCK") || in[k + 2].is("HOLDLOCK") || in[k + 2].is("NOWAIT") ||
                 in[k + 2].is("TABLOCK") || in[k + 2].is("TABLOCKX") || in[k + 2].is("PAGLOCK") ||
                 in[k + 2].is("READPAST") || in[k + 2].is("XLOCK") || in[k + 2].is("INDEX"))) {
                const size_t close = matchParen(in, k + 1);
                if (close != npos) {
                    k = close + 1;
                    continue;
                }
            }
            if (t.is("CLUSTERED") || t.is("NONCLUSTERED")) {
                ++k;
                continue;
            }
            if (t.is("ON") && next && (next->kind == Token::Quoted || next->kind == Token::Word) &&
                next->text.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0 &&
                !(k + 2 < to && (in[k + 2].isOp(".") || in[k + 2].is("KEY")))) {
                k += 2;
                continue;
            }
            if (t.is("TEXTIMAGE_ON") && next) {
                k += 2;
                continue;
            }
            if (t.is("COLLATE") && next && next->isName()) {
                out.push_back(t);
                const bool cs = next->text.contains(QLatin1String("_CS"), Qt::CaseInsensitive) ||
                                next->text.contains(QLatin1String("_BIN"), Qt::CaseInsensitive);
                out.push_back(raw(cs ? QStringLiteral("BINARY") : QLatin1String(kCollation)));
                k += 2;
                continue;
            }
            if (t.is("TOP") && !out.empty() &&
                (out.back().is("SELECT") || out.back().is("DISTINCT") || out.back().is("ALL"))) {
                size_t j = k + 1;
                Toks count;
                if (j < to && in[j].isOp("(")) {
                    const size_t close = matchParen(in, j);
                    if (close == npos)
                        break;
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
                if (j + 1 < to && in[j].is("WITH") && in[j + 1].is("TIES"))
                    j += 2;
                if (percent) {
                    if (!(count.size() == 1 && count[0].text == QLatin1String("100"))) {
                        ctx.failed = true;
                        ctx.error = errors::notOnEmbeddedEngine(QStringLiteral("TOP n PERCENT"));
                    }
                } else {
                    if (!count.empty())
                        count.front().spaceBefore = true;
                    limits.push_back({depth, count});
                }
                k = j;
                continue;
            }
            if (next && next->isOp("(")) {
                if (t.is("ISNULL")) {
                    out.push_back(raw(QStringLiteral("IFNULL"), t.spaceBefore));
                    ++k;
                    continue;
                }
                if (t.is("LEFT") || t.is("RIGHT")) {
                    Token f = raw(t.is("LEFT") ? QStringLiteral("tsql_left") : QStringLiteral("tsql_right"),
                                  t.spaceBefore);
                    f.upper = f.text.toUpper();
                    out.push_back(f);
                    ++k;
                    continue;
                }
                if ((t.is("GETDATE") || t.is("GETUTCDATE") || t.is("SYSDATETIME")) && k + 2 < to &&
                    in[k + 2].isOp(")")) {
                    out.push_back(raw(t.is("GETUTCDATE")
                                          ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f','now')")
                                          : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f','now','localtime')"),
                                      t.spaceBefore));
                    k += 3;
                    continue;
                }
                if ((t.is("CAST") || t.is("CONVERT")) && rewriteConversion(in, k, to, out, ctx)) {
                    lastClosed = QStringLiteral("TSQL_CONVERT");
                    continue;
                }
                if ((t.is("DATEADD") || t.is("DATEDIFF") || t.is("DATEPART") || t.is("DATENAME")) &&
                    k + 2 < to && in[k + 2].isName()) {
                    Token f = raw(QLatin1String("tsql_") + t.text.toLower(), t.spaceBefore);
                    f.upper = f.text.toUpper();
                    out.push_back(f);
                    out.push_back(op("("));
                    Token part = str(in[k + 2].text.toLower());
                    part.spaceBefore = false;
                    out.push_back(part);
                    openers.push_back(f.upper);
                    ++depth;
                    k += 3;
                    continue;
                }
            }
            if ((t.is("SYSTEM_USER") || t.is("CURRENT_USER") || t.is("SESSION_USER")) &&
                !(next && next->isOp("("))) {
                out.push_back(raw(QStringLiteral("SYSTEM_USER()"), t.spaceBefore));
                ++k;
                continue;
            }
            if (t.is("CURRENT_TIMESTAMP")) {
                out.push_back(
                    raw(QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f','now','localtime')"), t.spaceBefore));
                ++k;
                continue;
            }
            if (t.is("BETWEEN"))
                pendingBetween = true;
        }
        if (t.kind == Token::Op) {
            if (t.isOp("(") && next && next->is("NOLOCK") && k + 2 < to && in[k + 2].isOp(")")) {
                k += 3;
                continue;
            }
            if (t.isOp("(")) {
                openers.push_back(!out.empty() && out.back().kind == Token::Word ? out.back().upper
                                                                                 : QString());
                ++depth;
                out.push_back(t);
                ++k;
                continue;
            }
            if (t.isOp(")")) {
                for (auto it = limits.begin(); it != limits.end();) {
                    if (it->depth == depth) {
                        out.push_back(word("LIMIT"));
                        out.insert(out.end(), it->count.begin(), it->count.end());
                        it = limits.erase(it);
                    } else {
                        ++it;
                    }
                }
                --depth;
                lastClosed = openers.empty() ? QString() : openers.back();
                if (!openers.empty())
                    openers.pop_back();
                out.push_back(t);
                ++k;
                continue;
            }
            if (t.isOp("+")) {
                const bool prevText = !out.empty() && (out.back().kind == Token::String ||
                                                       (out.back().isOp(")") && isTextFunction(lastClosed)) ||
                                                       out.back().isOp("||"));
                const bool nextText = next && (next->kind == Token::String || next->kind == Token::NString ||
                                               (next->kind == Token::Word && isTextFunction(next->upper) &&
                                                k + 2 < to && in[k + 2].isOp("(")));
                if (prevText || nextText) {
                    Token c = t;
                    c.text = QStringLiteral("||");
                    out.push_back(c);
                    ++k;
                    continue;
                }
            }
        }
        if (t.kind == Token::String && !out.empty()) {
            const Token& prev = out.back();
            const bool ordering = prev.isOp("<") || prev.isOp(">") || prev.isOp("<=") || prev.isOp(">=") ||
                                  prev.is("BETWEEN") || (pendingBetween && prev.is("AND"));
            if (ordering) {
                const auto m = dmyDate().match(t.text);
                if (m.hasMatch()) {
                    QString iso = QStringLiteral("%1-%2-%3")
                                      .arg(m.captured(3))
                                      .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                                      .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'));
                    if (!m.captured(4).isEmpty())
                        iso += QStringLiteral("T%1:%2:%3")
                                   .arg(m.captured(4).toInt(), 2, 10, QLatin1Char('0'))
                                   .arg(m.captured(5))
                                   .arg(m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6));
                    Token c = t;
                    c.text = iso;
                    out.push_back(c);
                    if (prev.is("AND"))
                        pendingBetween = false;
                    ++k;
                    continue;
                }
            }
        }
        out.push_back(t);
        ++k;
    }
    for (const Limit& l : limits) {
        if (l.depth == depth) {
            out.push_back(word("LIMIT"));
            out.insert(out.end(), l.count.begin(), l.count.end());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Collation of computed texts. SQLite gives a function result or a concatenation no collation, so
// LTRIM(col) = 'ana' would compare in binary; SQL Server's default collation ignores case and
// trailing blanks there too. Such an operand gets the layer's collation where it is compared,
// sorted or grouped.

size_t matchParenBack(const Toks& t, size_t close)
{
    int depth = 0;
    for (size_t k = close + 1; k-- > 0;) {
        if (t[k].isOp(")"))
            ++depth;
        else if (t[k].isOp("(") && --depth == 0)
            return k;
    }
    return npos;
}

bool isClauseWord(const Token& t)
{
    static const char* const words[] = {"AND",    "OR",     "NOT",  "IN",      "WHERE",  "ON",
                                        "WHEN",   "THEN",   "ELSE", "BY",      "HAVING", "EXISTS",
                                        "VALUES", "SET",    "CASE", "BETWEEN", "LIKE",   "IS",
                                        "AS",     "SELECT", "FROM", "JOIN",    "RETURN"};
    for (const char* w : words)
        if (t.is(w))
            return true;
    return false;
}

// Whether [from, to) is a text computed by a function or a concatenation.
bool computedText(const Toks& t, size_t from, size_t to)
{
    if (from >= to)
        return false;
    int depth = 0;
    bool joined = false;
    for (size_t k = from; k < to; ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (depth == 0 && t[k].is("COLLATE"))
            return false; // the statement chose its collation
        else if (depth == 0 && t[k].isOp("||"))
            joined = true;
    }
    if (joined)
        return true;
    if (t[from].isOp("(") && matchParen(t, from) == to - 1)
        return computedText(t, from + 1, to - 1);
    if (!(t[from].kind == Token::Word && from + 1 < to && t[from + 1].isOp("(") &&
          matchParen(t, from + 1) == to - 1))
        return false;
    const QString f = t[from].text.toUpper();
    if (f == QLatin1String("TSQL_CONVERT"))
        return from + 2 < to && t[from + 2].kind == Token::String &&
               t[from + 2].text.contains(QLatin1String("char"), Qt::CaseInsensitive);
    return isTextFunction(f) || f == QLatin1String("IFNULL") || f == QLatin1String("COALESCE") ||
           f == QLatin1String("SUBSTR");
}

// End (exclusive) of the operand that starts at `first`: terms joined by ||.
size_t operandEnd(const Toks& t, size_t first)
{
    size_t k = first;
    while (k < t.size()) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                return first;
            k = close + 1;
        } else if (t[k].kind == Token::String || t[k].kind == Token::Number) {
            ++k;
        } else if ((t[k].isName() || t[k].kind == Token::TempName) && !isClauseWord(t[k])) {
            ++k;
            while (k + 1 < t.size() && t[k].isOp(".") && t[k + 1].isName())
                k += 2;
            if (k < t.size() && t[k].isOp("(")) {
                const size_t close = matchParen(t, k);
                if (close == npos)
                    return first;
                k = close + 1;
            }
        } else {
            return k == first ? first : k;
        }
        if (!(k < t.size() && t[k].isOp("||")))
            return k;
        ++k;
    }
    return k;
}

// Start of the operand that ends just before `end`.
size_t operandStart(const Toks& t, size_t end)
{
    size_t k = end;
    while (k > 0) {
        const Token& last = t[k - 1];
        size_t start;
        if (last.isOp(")")) {
            start = matchParenBack(t, k - 1);
            if (start == npos)
                return end;
            if (start > 0 && t[start - 1].kind == Token::Word && !isClauseWord(t[start - 1]))
                --start;
        } else if (last.kind == Token::String || last.kind == Token::Number || last.isName()) {
            if (isClauseWord(last))
                return k == end ? end : k;
            start = k - 1;
            while (start >= 2 && t[start - 1].isOp(".") && t[start - 2].isName())
                start -= 2;
        } else {
            return k;
        }
        if (!(start >= 1 && t[start - 1].isOp("||")))
            return start;
        k = start - 1;
    }
    return k;
}

bool isComparison(const Token& t)
{
    return t.isOp("=") || t.isOp("<>") || t.isOp("!=") || t.isOp("<") || t.isOp(">") || t.isOp("<=") ||
           t.isOp(">=") || t.is("LIKE") || t.is("IN") || t.is("BETWEEN");
}

// The ends of the items of ORDER BY / GROUP BY lists, before ASC/DESC.
void sortItems(const Toks& t, size_t by, std::vector<size_t>* at)
{
    size_t k = by + 1;
    size_t itemStart = k;
    int depth = 0;
    auto item = [&](size_t end) {
        size_t stop = end;
        while (stop > itemStart && (t[stop - 1].is("ASC") || t[stop - 1].is("DESC")))
            --stop;
        if (computedText(t, itemStart, stop))
            at->push_back(stop);
    };
    for (; k < t.size(); ++k) {
        if (t[k].isOp("(")) {
            ++depth;
        } else if (t[k].isOp(")")) {
            if (depth-- == 0)
                break;
        } else if (depth == 0 && t[k].isOp(",")) {
            item(k);
            itemStart = k + 1;
        } else if (depth == 0 && (t[k].isOp(";") || t[k].is("LIMIT") || t[k].is("HAVING") ||
                                  t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT") ||
                                  t[k].is("ORDER") || t[k].is("FOR") || t[k].is("OPTION"))) {
            break;
        }
    }
    item(k);
}

Toks collateComputedTexts(Toks t)
{
    std::vector<size_t> at; // insert the collation before these tokens
    for (size_t k = 1; k < t.size(); ++k) {
        if ((t[k].is("ORDER") || t[k].is("GROUP")) && k + 1 < t.size() && t[k + 1].is("BY")) {
            sortItems(t, k + 1, &at);
            continue;
        }
        if (!isComparison(t[k]))
            continue;
        const size_t op =
            k > 1 && t[k - 1].is("NOT") && (t[k].is("LIKE") || t[k].is("IN") || t[k].is("BETWEEN")) ? k - 1
                                                                                                    : k;
        const size_t leftStart = operandStart(t, op);
        if (computedText(t, leftStart, op)) {
            at.push_back(op);
            continue;
        }
        if (t[k].is("IN") || t[k].is("BETWEEN"))
            continue;
        const size_t rightEnd = operandEnd(t, k + 1);
        if (computedText(t, k + 1, rightEnd))
            at.push_back(rightEnd);
    }
    if (at.empty())
        return t;
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    Toks out;
    out.reserve(t.size() + 2 * at.size());
    size_t next = 0;
    for (size_t k = 0; k <= t.size(); ++k) {
        while (next < at.size() && at[next] == k) {
            out.push_back(word("COLLATE"));
            out.push_back(raw(QLatin1String(kCollation)));
            ++next;
        }
        if (k < t.size())
            out.push_back(std::move(t[k]));
    }
    return out;
}

Toks normalize(const Toks& in, size_t from, size_t to, Ctx& ctx)
{
    Toks out;
    out.reserve(to - from + 4);
    normalizeRange(in, from, to, out, ctx);
    return collateComputedTexts(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Statement tree.

struct Node {
    enum Kind { Simple, If, Block, Module };
    Kind kind = Simple;
    Toks toks;
    std::vector<Node> kids; // Block: statements; If: then [, else]
    QString source;
};

class Parser {
public:
    Parser(const Toks& t, const QString& src) : t_(t), src_(src) {}

    std::vector<Node> batch()
    {
        std::vector<Node> nodes;
        while (skipSeparators())
            nodes.push_back(statement());
        return nodes;
    }

private:
    bool isGo(size_t k) const
    {
        if (k >= t_.size() || !t_[k].is("GO") || !t_[k].lineStart)
            return false;
        if (k + 1 >= t_.size() || t_[k + 1].line != t_[k].line)
            return true;
        return t_[k + 1].kind == Token::Number && (k + 2 >= t_.size() || t_[k + 2].line != t_[k].line);
    }

    bool skipSeparators()
    {
        while (i_ < t_.size()) {
            if (t_[i_].isOp(";")) {
                ++i_;
            } else if (isGo(i_)) {
                ++i_;
                if (i_ < t_.size() && t_[i_].kind == Token::Number && t_[i_].line == t_[i_ - 1].line)
                    ++i_;
            } else {
                return true;
            }
        }
        return false;
    }

    QString sourceOf(size_t from, size_t to) const
    {
        if (from >= to || from >= t_.size())
            return QString();
        return src_.mid(t_[from].pos, t_[to - 1].end - t_[from].pos);
    }

    bool moduleStart(size_t k) const
    {
        if (k >= t_.size())
            return false;
        size_t j = k + 1;
        if (t_[k].is("CREATE")) {
            if (j + 1 < t_.size() && t_[j].is("OR") && t_[j + 1].is("ALTER"))
                j += 2;
        } else if (!t_[k].is("ALTER")) {
            return false;
        }
        return j < t_.size() && (t_[j].is("PROCEDURE") || t_[j].is("PROC") || t_[j].is("FUNCTION") ||
                                 t_[j].is("TRIGGER") || t_[j].is("VIEW"));
    }

    Node statement()
    {
        skipSeparators();
        Node n;
        if (i_ >= t_.size())
            return n;
        const size_t start = i_;
        if (t_[i_].is("IF")) {
            n.kind = Node::If;
            ++i_;
            int depth = 0;
            while (i_ < t_.size()) {
                const Token& t = t_[i_];
                if (depth == 0 && !n.toks.empty() && t.kind == Token::Word && startsAfterCondition(t))
                    break;
                if (depth == 0 && (t.isOp(";") || isGo(i_)))
                    break;
                if (t.isOp("("))
                    ++depth;
                else if (t.isOp(")"))
                    --depth;
                n.toks.push_back(t);
                ++i_;
            }
            while (i_ < t_.size() && t_[i_].isOp(";"))
                ++i_;
            if (i_ < t_.size() && !isGo(i_) && !t_[i_].is("ELSE") && !t_[i_].is("END"))
                n.kids.push_back(statement());
            size_t save = i_;
            while (save < t_.size() && t_[save].isOp(";"))
                ++save;
            if (save < t_.size() && t_[save].is("ELSE")) {
                i_ = save + 1;
                n.kids.push_back(statement());
            }
            n.source = sourceOf(start, i_);
            return n;
        }
        if (t_[i_].is("BEGIN") &&
            !(i_ + 1 < t_.size() &&
              (t_[i_ + 1].is("TRAN") || t_[i_ + 1].is("TRANSACTION") || t_[i_ + 1].is("DISTRIBUTED") ||
               t_[i_ + 1].is("TRY") || t_[i_ + 1].is("CATCH")))) {
            n.kind = Node::Block;
            ++i_;
            while (skipSeparators() && !t_[i_].is("END"))
                n.kids.push_back(statement());
            if (i_ < t_.size() && t_[i_].is("END"))
                ++i_;
            n.source = sourceOf(start, i_);
            return n;
        }
        if (moduleStart(i_)) {
            n.kind = Node::Module;
            while (i_ < t_.size() && !isGo(i_))
                n.toks.push_back(t_[i_++]);
            n.source = sourceOf(start, i_);
            return n;
        }
        simple(n);
        n.source = sourceOf(start, i_);
        return n;
    }

    static bool startsAfterCondition(const Token& t)
    {
        static const char* const kw[] = {"BEGIN",     "SELECT", "INSERT",   "UPDATE",   "DELETE",  "CREATE",
                                         "ALTER",     "DROP",   "EXEC",     "EXECUTE",  "SET",     "IF",
                                         "PRINT",     "RETURN", "TRUNCATE", "DECLARE",  "GRANT",   "WHILE",
                                         "RAISERROR", "USE",    "COMMIT",   "ROLLBACK", "DISABLE", "ENABLE",
                                         "REVOKE",    "DENY",   "WAITFOR"};
        for (const char* k : kw)
            if (t.upper == QLatin1String(k))
                return true;
        return false;
    }

    void simple(Node& n)
    {
        int depth = 0;
        int caseDepth = 0;
        bool seenSet = false;
        bool seenSelect = false;
        n.toks.push_back(t_[i_++]);
        const QString first = n.toks.front().upper;
        while (i_ < t_.size()) {
            const Token& t = t_[i_];
            if (depth == 0 && caseDepth == 0) {
                if (t.isOp(";")) {
                    ++i_;
                    break;
                }
                if (isGo(i_) || t.is("END") || t.is("ELSE"))
                    break;
                if (t.kind == Token::Word && startsStatement(n.toks, first, t, seenSet, seenSelect))
                    break;
                if (t.is("SET"))
                    seenSet = true;
                if (t.is("SELECT") || t.is("VALUES"))
                    seenSelect = true;
            }
            if (t.isOp("("))
                ++depth;
            else if (t.isOp(")"))
                --depth;
            else if (t.is("CASE"))
                ++caseDepth;
            else if (t.is("END") && caseDepth > 0)
                --caseDepth;
            n.toks.push_back(t);
            ++i_;
        }
    }

    static bool startsStatement(const Toks& stmt, const QString& first, const Token& t, bool seenSet,
                                bool seenSelect)
    {
        const Token& prev = stmt.back();
        if (prev.isOp("."))
            return false;
        const QString& u = t.upper;
        auto prevIs = [&](std::initializer_list<const char*> words) {
            for (const char* w : words)
                if (prev.is(w))
                    return true;
            return false;
        };
        const bool grantLike = first == QLatin1String("GRANT") || first == QLatin1String("REVOKE") ||
                               first == QLatin1String("DENY");
        if (u == QLatin1String("SELECT")) {
            if (prevIs({"UNION", "ALL", "EXCEPT", "INTERSECT", "FOR", "AS"}) || grantLike)
                return false;
            if (first == QLatin1String("INSERT") && !seenSelect)
                return false;
            return true;
        }
        if (u == QLatin1String("INSERT") || u == QLatin1String("UPDATE") || u == QLatin1String("DELETE")) {
            const bool ddl = first == QLatin1String("CREATE") || first == QLatin1String("ALTER");
            if ((ddl && (prevIs({"ON", "FOR", "AFTER", "OF", "INSTEAD"}) || prev.isOp(","))) || grantLike)
                return false;
            return true;
        }
        if (u == QLatin1String("SET")) {
            if (first == QLatin1String("UPDATE") && !seenSet)
                return false;
            if (prevIs({"DELETE", "UPDATE"}))
                return false;
            if (first == QLatin1String("ALTER") && stmt.size() > 1 && stmt[1].is("DATABASE"))
                return false;
            return true;
        }
        if (u == QLatin1String("CREATE") || u == QLatin1String("DROP") || u == QLatin1String("ALTER"))
            return first != QLatin1String("ALTER") || u == QLatin1String("CREATE");
        if (u == QLatin1String("EXEC") || u == QLatin1String("EXECUTE"))
            return first != QLatin1String("INSERT") && !grantLike;
        if (u == QLatin1String("IF"))
            return !prevIs(
                {"TABLE", "VIEW", "PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "INDEX", "DATABASE"});
        if (u == QLatin1String("DISABLE") || u == QLatin1String("ENABLE"))
            return first != QLatin1String("ALTER");
        static const char* const always[] = {"BEGIN",     "DECLARE", "PRINT",   "TRUNCATE", "WHILE",
                                             "USE",       "GRANT",   "REVOKE",  "COMMIT",   "ROLLBACK",
                                             "RAISERROR", "DBCC",    "WAITFOR", "RETURN"};
        for (const char* w : always)
            if (u == QLatin1String(w))
                return !(grantLike && (u == QLatin1String("GRANT")));
        return false;
    }

    const Toks& t_;
    const QString& src_;
    size_t i_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Statement translation.

// One column definition written for SQLite, and what it says about the column.
struct ColumnDef {
    QString sql;
    QString name;
    bool nullable = true;
    bool hasDefault = false;
    bool identity = false;
    bool inlinePk = false;
};

struct Translator {
    QString currentDb;

    void node(const Node& n, Program& out);
    void simple(const Node& n, Program& out);
    void module(const Node& n, Program& out);

    // helpers returning the SQLite text; set ctx.failed when impossible
    QString update(const Toks& t, Ctx& ctx);
    QString del(const Toks& t, Ctx& ctx);
    QString insert(const Toks& t, Ctx& ctx);
    QString select(const Toks& t, Ctx& ctx);
    ColumnDef columnDef(const Toks& t, size_t from, size_t to);
    void createTable(const Toks& t, Ctx& ctx, Program& out);
    void createIndex(const Toks& t, Ctx& ctx, Program& out);
    void alterTable(const Toks& t, Ctx& ctx, Program& out);
    void drop(const Toks& t, Ctx& ctx, Program& out);
    void exec(const Toks& t, Ctx& ctx, Program& out);
    void triggerSwitch(const Toks& t, size_t k, const QString& table, bool enable, Program& out);
};

QString nameText(const Token& t)
{
    return t.text;
}

// Reads a (normalized) object name at k: name or db . name. Returns the bare object name.
QString readObject(const Toks& t, size_t& k, QString* sql)
{
    if (k >= t.size())
        return QString();
    QString name = nameText(t[k]);
    QString text = tokenSql(t[k]);
    ++k;
    while (k + 1 < t.size() && t[k].isOp(".") && (t[k + 1].isName() || t[k + 1].kind == Token::TempName)) {
        name = nameText(t[k + 1]);
        text += QLatin1Char('.') + tokenSql(t[k + 1]);
        k += 2;
    }
    if (sql)
        *sql = text;
    return name;
}

struct Source {
    QString table; // as SQL (may be db.table)
    QString name;  // bare table name
    QString alias;
};

// Table sources of a FROM clause (normalized tokens) in [from, to).
std::vector<Source> fromSources(const Toks& t, size_t from, size_t to)
{
    std::vector<Source> list;
    int depth = 0;
    bool expect = true;
    for (size_t k = from; k < to;) {
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                break;
            k = close + 1;
            expect = false;
            continue;
        }
        (void)depth;
        if (t[k].isOp(",") || t[k].is("JOIN")) {
            expect = true;
            ++k;
            continue;
        }
        if (expect && (t[k].isName() || t[k].kind == Token::TempName)) {
            Source s;
            s.name = readObject(t, k, &s.table);
            if (k < to && t[k].is("AS"))
                ++k;
            if (k < to && t[k].isName() && !isKeywordAfterTable(t[k])) {
                s.alias = t[k].text;
                ++k;
            }
            list.push_back(s);
            expect = false;
            continue;
        }
        ++k;
    }
    return list;
}

bool isLiteralItem(const Toks& t, size_t from, size_t to)
{
    if (from >= to || t[from].kind != Token::String)
        return false;
    // 'text' [AS] [alias]
    size_t k = from + 1;
    if (k < to && t[k].is("AS"))
        ++k;
    if (k < to && t[k].isName())
        ++k;
    return k == to;
}

// The literals of an INSERT's VALUES rows or of the select list that feeds it.
std::shared_ptr<ColumnTexts> insertTexts(const Toks& t)
{
    auto texts = std::make_shared<ColumnTexts>();
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    texts->table = readObject(t, k, nullptr);
    QStringList columns;
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return nullptr;
        for (const auto& part : splitCommas(t, k + 1, close))
            columns << t[part.first].text;
        k = close + 1;
    }
    auto add = [&](const std::vector<std::pair<size_t, size_t>>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (!isLiteralItem(t, items[i].first, items[i].second))
                continue;
            ColumnTexts::Slot slot;
            slot.token = items[i].first;
            if (columns.isEmpty())
                slot.position = int(i);
            else
                slot.column = columns.value(int(i));
            if (!columns.isEmpty() && slot.column.isEmpty())
                continue;
            texts->places.push_back(slot);
        }
    };
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT"))
        ++k;
    if (k < t.size() && t[k].is("VALUES")) {
        for (++k; k < t.size() && t[k].isOp("(");) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                break;
            add(splitCommas(t, k + 1, close));
            k = close + 1;
            if (k < t.size() && t[k].isOp(","))
                ++k;
        }
    } else if (k < t.size() && t[k].is("SELECT")) {
        ++k;
        if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL")))
            ++k;
        size_t end = findTop(t, k, t.size(), "FROM");
        for (const char* w : {"UNION", "WHERE", "LIMIT", "ORDER", "EXCEPT"})
            end = std::min(end, findTop(t, k, t.size(), w));
        add(splitCommas(t, k, std::min(end, t.size())));
    }
    return texts;
}

// The literals of an UPDATE's SET list, and the table they go to.
std::shared_ptr<ColumnTexts> updateTexts(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return nullptr;
    auto texts = std::make_shared<ColumnTexts>();
    size_t k = 1;
    texts->table = readObject(t, k, nullptr);
    const size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    if (from != npos) {
        for (const Source& s : fromSources(t, from + 1, where != npos ? where : t.size())) {
            if (sameName(s.alias.isEmpty() ? s.name : s.alias, texts->table)) {
                texts->table = s.name;
                break;
            }
        }
    }
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    for (const auto& item : splitCommas(t, set + 1, setEnd)) {
        size_t eq = item.first;
        while (eq < item.second && !t[eq].isOp("="))
            ++eq;
        if (eq == item.first || eq + 2 != item.second || t[eq + 1].kind != Token::String)
            continue;
        ColumnTexts::Slot slot;
        slot.token = eq + 1;
        slot.column = t[eq - 1].text;
        texts->places.push_back(slot);
    }
    return texts;
}

QString Translator::update(const Toks& t, Ctx& ctx)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return sqlText(t);
    size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    // SET a.col = ... -> SET col = ...
    Toks assigns;
    for (size_t k = set + 1; k < setEnd; ++k) {
        const bool itemStart = k == set + 1 || (t[k - 1].isOp(",") && assigns.size() && true);
        if (itemStart && k + 3 < setEnd && t[k].isName() && t[k + 1].isOp(".") && t[k + 2].isName() &&
            t[k + 3].isOp("=")) {
            Token c = t[k + 2];
            c.spaceBefore = true;
            assigns.push_back(c);
            k += 2;
            continue;
        }
        assigns.push_back(t[k]);
    }
    size_t k = 1;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    QString out = QLatin1String("UPDATE ");
    if (from == npos) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns);
        if (where != npos)
            out += QLatin1Char(' ') + sqlText(t, where);
        return out;
    }
    const size_t fromEnd = where != npos ? where : t.size();
    const auto sources = fromSources(t, from + 1, fromEnd);
    const Source* hit = nullptr;
    for (const Source& s : sources) {
        if ((!s.alias.isEmpty() && sameName(s.alias, target)) ||
            (s.alias.isEmpty() && sameName(s.name, target))) {
            hit = &s;
            break;
        }
    }
    if (!hit) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns) + QLatin1Char(' ') + sqlText(t, from);
        return out;
    }
    // the joined rows are computed apart and matched to the target by rowid
    const QString ref = quoteIdent(hit->alias.isEmpty() ? hit->name : hit->alias);
    QStringList sets;
    QStringList values;
    int n = 0;
    for (const auto& item : splitCommas(assigns, 0, assigns.size())) {
        size_t eq = item.first;
        while (eq < item.second && !assigns[eq].isOp("="))
            ++eq;
        if (eq >= item.second) {
            ctx.failed = true;
            ctx.error = errors::syntaxNear(QStringLiteral("SET"));
            return QString();
        }
        const QString v = QStringLiteral("\"tsql_v%1\"").arg(++n);
        sets << sqlText(assigns, item.first, eq) + QLatin1String(" = \"tsql_src\".") + v;
        values << sqlText(assigns, eq + 1, item.second) + QLatin1String(" AS ") + v;
    }
    out += hit->table + QLatin1String(" AS \"tsql_target\" SET ") + sets.join(QLatin1String(", ")) +
           QLatin1String(" FROM (SELECT ") + ref + QLatin1String(".rowid AS \"tsql_rowid\", ") +
           values.join(QLatin1String(", ")) + QLatin1String(" FROM ") + sqlText(t, from + 1, fromEnd);
    if (where != npos)
        out += QLatin1Char(' ') + sqlText(t, where);
    out += QLatin1String(") AS \"tsql_src\" WHERE \"tsql_target\".rowid = \"tsql_src\".\"tsql_rowid\"");
    (void)ctx;
    return out;
}

QString Translator::del(const Toks& t, Ctx& ctx)
{
    size_t k = 1;
    if (k < t.size() && t[k].is("FROM"))
        ++k;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    if (k < t.size() && t[k].is("FROM")) {
        const size_t from = k;
        const size_t where = findTop(t, from + 1, t.size(), "WHERE");
        const size_t fromEnd = where != npos ? where : t.size();
        const auto sources = fromSources(t, from + 1, fromEnd);
        for (const Source& s : sources) {
            if ((!s.alias.isEmpty() && sameName(s.alias, target)) || sameName(s.name, target)) {
                const QString ref = quoteIdent(s.alias.isEmpty() ? s.name : s.alias);
                QString out = QLatin1String("DELETE FROM ") + s.table +
                              QLatin1String(" WHERE rowid IN (SELECT ") + ref +
                              QLatin1String(".rowid FROM ") + sqlText(t, from + 1, fromEnd);
                if (where != npos)
                    out += QLatin1Char(' ') + sqlText(t, where);
                return out + QLatin1Char(')');
            }
        }
        ctx.failed = true;
        ctx.error = errors::multiPartNotBound(target);
        return QString();
    }
    QString out = QLatin1String("DELETE FROM ") + targetSql;
    if (k < t.size())
        out += QLatin1Char(' ') + sqlText(t, k);
    return out;
}

QString Translator::insert(const Toks& t, Ctx& ctx)
{
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    QString targetSql;
    readObject(t, k, &targetSql);
    QString out = QLatin1String("INSERT INTO ") + targetSql;
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && !t[k + 1].is("SELECT") &&
        !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return sqlText(t);
        out += QLatin1Char(' ') + sqlText(t, k, close + 1);
        k = close + 1;
    }
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT")) {
        const size_t close = matchParen(t, k);
        if (close != npos) {
            out += QLatin1Char(' ') + sqlText(t, k + 1, close);
            k = close + 1;
        }
    }
    if (k < t.size() && (t[k].is("EXEC") || t[k].is("EXECUTE"))) {
        ctx.failed = true;
        ctx.error = errors::notOnEmbeddedEngine(QStringLiteral("INSERT ... EXEC"));
        return QString();
    }
    if (k < t.size())
        out += QLatin1Char(' ') + sqlText(t, k);
    return out;
}

QString Translator::select(const Toks& t, Ctx& ctx)
{
    (void)ctx;
    const size_t into = findTop(t, 1, t.size(), "INTO");
    if (into == npos)
        return sqlText(t);
    size_t k = into + 1;
    QString targetSql;
    readObject(t, k, &targetSql);
    const bool temp = t[into + 1].kind == Token::TempName;
    return QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + targetSql + QLatin1String(" AS ") +
           sqlText(t, 0, into) + QLatin1Char(' ') + sqlText(t, k);
}

// One column definition of CREATE TABLE / ALTER TABLE ADD, written for SQLite.
ColumnDef Translator::columnDef(const Toks& t, size_t from, size_t to)
{
    ColumnDef c;
    if (from >= to)
        return c;
    c.name = t[from].text;
    QString out = tokenSql(t[from]);
    const TypeInfo ti = readType(t, from + 1, to);
    if (ti.sql.isEmpty()) {
        c.sql = out + QLatin1Char(' ') + sqlText(t, from + 1, to);
        return c;
    }
    QString typeSql = ti.sql;
    QString rest;
    bool collate = false;
    for (size_t k = ti.end; k < to; ++k) {
        if (t[k].is("IDENTITY")) {
            c.identity = true;
            if (k + 1 < to && t[k + 1].isOp("(")) {
                const size_t close = matchParen(t, k + 1);
                if (close != npos)
                    k = close;
            }
            continue;
        }
        if (t[k].is("ROWGUIDCOL"))
            continue;
        if (t[k].is("NOT") && k + 2 < to && t[k + 1].is("FOR") && t[k + 2].is("REPLICATION")) {
            k += 2;
            continue;
        }
        if (t[k].is("NOT") && k + 1 < to && t[k + 1].is("NULL"))
            c.nullable = false;
        if (t[k].is("DEFAULT"))
            c.hasDefault = true;
        if (t[k].is("COLLATE"))
            collate = true;
        if (t[k].is("PRIMARY"))
            c.inlinePk = true;
        if (t[k].is("KEY") && c.inlinePk && c.identity) {
            rest += QLatin1String(" KEY AUTOINCREMENT");
            continue;
        }
        if (t[k].is("WITH") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos) {
                k = close;
                continue;
            }
        }
        rest +=
            (t[k].spaceBefore || rest.isEmpty() ? QLatin1String(" ") : QLatin1String("")) + tokenSql(t[k]);
    }
    if (c.identity && c.inlinePk)
        typeSql = QStringLiteral("INTEGER");
    out += QLatin1Char(' ') + typeSql;
    if (ti.text && !collate)
        out += QLatin1String(" COLLATE ") + QLatin1String(kCollation);
    c.sql = out + rest;
    return c;
}

void Translator::createTable(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString nameSql;
    const bool temp = k < t.size() && t[k].kind == Token::TempName;
    readObject(t, k, &nameSql);
    if (k >= t.size() || !t[k].isOp("(")) {
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    const size_t close = matchParen(t, k);
    if (close == npos) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("("))));
        return;
    }
    const auto items = splitCommas(t, k + 1, close);
    bool tablePk = false;
    for (const auto& it : items)
        if (t[it.first].is("PRIMARY") ||
            (t[it.first].is("CONSTRAINT") && it.first + 2 < it.second && t[it.first + 2].is("PRIMARY")))
            tablePk = true;
    QStringList defs;
    for (const auto& it : items) {
        const Token& f = t[it.first];
        if (f.is("CONSTRAINT") || f.is("PRIMARY") || f.is("UNIQUE") || f.is("FOREIGN") || f.is("CHECK")) {
            QString c;
            for (size_t j = it.first; j < it.second; ++j) {
                if (t[j].is("WITH") && j + 1 < it.second) {
                    if (t[j + 1].isOp("(")) {
                        const size_t cl = matchParen(t, j + 1);
                        if (cl != npos) {
                            j = cl;
                            continue;
                        }
                    } else if (t[j + 1].is("FILLFACTOR")) {
                        j += 3;
                        continue;
                    }
                }
                if (!c.isEmpty())
                    c += QLatin1Char(' ');
                c += tokenSql(t[j]);
            }
            defs << c;
            continue;
        }
        const ColumnDef column = columnDef(t, it.first, it.second);
        QString def = column.sql;
        if (column.identity && !column.inlinePk && !tablePk) {
            // an identity column is the table's row number
            const TypeInfo ti = readType(t, it.first + 1, it.second);
            def.replace(def.indexOf(ti.sql), ti.sql.size(),
                        QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
            tablePk = true;
        }
        defs << def;
    }
    out.push_back(sqlStep(QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + nameSql +
                              QLatin1String(" (") + defs.join(QLatin1String(", ")) + QLatin1Char(')'),
                          ctx.attach));
}

void Translator::createIndex(const Toks& t, Ctx& ctx, Program& out)
{
    // CREATE [UNIQUE] INDEX name ON table (cols) [INCLUDE (...)] [WITH ...] [WHERE ...]
    QString sql;
    for (size_t k = 0; k < t.size(); ++k) {
        if ((t[k].is("INCLUDE") || t[k].is("WITH")) && k + 1 < t.size() && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos) {
                k = close;
                continue;
            }
        }
        if (t[k].is("WITH") && k + 1 < t.size() && t[k + 1].is("FILLFACTOR")) {
            k += 3;
            continue;
        }
        if (k > 0 && t[k].spaceBefore)
            sql += QLatin1Char(' ');
        sql += tokenSql(t[k]);
    }
    out.push_back(sqlStep(sql, ctx.attach));
}

struct ParsedExec {
    QString name;
    ExecArgs args;
    bool dynamic = false;
    QString dynamicText;
    bool ok = true;
};

ParsedExec parseExec(const Toks& t)
{
    ParsedExec p;
    size_t k = 1;
    if (k < t.size() && t[k].kind == Token::Variable && k + 1 < t.size() && t[k + 1].isOp("="))
        k += 2; // @ret =
    if (k < t.size() && t[k].isOp("(")) {
        // EXEC ('text' + N'text')
        const size_t close = matchParen(t, k);
        p.dynamic = true;
        for (size_t j = k + 1; j < close && j < t.size(); ++j) {
            if (t[j].kind == Token::String || t[j].kind == Token::NString)
                p.dynamicText += t[j].text;
            else if (!t[j].isOp("+") && !t[j].isOp("||"))
                p.ok = false;
        }
        return p;
    }
    QString last;
    while (k < t.size() && (t[k].isName() || t[k].isOp("."))) {
        if (t[k].isName())
            last = t[k].text;
        ++k;
    }
    p.name = last;
    for (const auto& part : splitCommas(t, k, t.size())) {
        size_t j = part.first;
        QString pname;
        if (j + 1 < part.second && t[j].kind == Token::Variable && t[j + 1].isOp("=")) {
            pname = t[j].text.toLower();
            j += 2;
        }
        QVariant v;
        if (j < part.second) {
            const Token& a = t[j];
            if (a.kind == Token::String || a.kind == Token::NString)
                v = a.text;
            else if (a.kind == Token::Number)
                v = a.text.contains(QLatin1Char('.')) ? QVariant(a.text.toDouble())
                                                      : QVariant(a.text.toLongLong());
            else if (a.is("NULL") || a.is("DEFAULT"))
                v = QVariant();
            else if (a.isOp("-") && j + 1 < part.second && t[j + 1].kind == Token::Number)
                v = -t[j + 1].text.toLongLong();
            else if (a.isName())
                v = a.text;
            else
                p.ok = false;
        }
        p.args.names << pname;
        p.args.values << v;
    }
    return p;
}

void Translator::exec(const Toks& t, Ctx& ctx, Program& out)
{
    (void)ctx;
    ParsedExec p = parseExec(t);
    if (!p.ok) {
        out.push_back(
            failStep(errors::notOnEmbeddedEngine(QStringLiteral("EXEC with expressions or variables"))));
        return;
    }
    if (p.dynamic) {
        const QString text = p.dynamicText;
        out.push_back(nativeStep([text](Engine& e) { return e.runText(text); }));
        return;
    }
    const QString name = p.name;
    const ExecArgs args = p.args;
    out.push_back(nativeStep([name, args](Engine& e) {
        bool handled = false;
        const bool ok = runSystemProcedure(e, name, args, &handled);
        if (handled)
            return ok;
        QString xtype;
        if (moduleExists(e, name, &xtype))
            return e.fail(errors::procedureNotRunnable(name));
        return e.fail(errors::procedureNotFound(name));
    }));
}

void Translator::triggerSwitch(const Toks& t, size_t k, const QString& table, bool enable, Program& out)
{
    // TRIGGER name|ALL [ON table]
    if (k < t.size() && t[k].is("TRIGGER"))
        ++k;
    const bool all = k < t.size() && t[k].is("ALL");
    QString name;
    if (!all && k < t.size())
        name = readObject(t, k, nullptr);
    else
        ++k;
    QString tbl = table;
    if (k < t.size() && t[k].is("ON")) {
        ++k;
        if (k < t.size() && (t[k].is("DATABASE") || t[k].is("SERVER"))) {
            out.push_back(Step{}); // database triggers: none here
            return;
        }
        tbl = readObject(t, k, nullptr);
    }
    out.push_back(nativeStep([name, tbl, all, enable](Engine& e) {
        return enable ? enableTrigger(e, name, tbl, all) : disableTrigger(e, name, tbl, all);
    }));
}

// ALTER TABLE t [WITH [NO]CHECK] ADD ... | ALTER COLUMN | DROP ... | [NO]CHECK CONSTRAINT | DISABLE/ENABLE
// TRIGGER
void Translator::alterTable(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString tableSql;
    const QString table = readObject(t, k, &tableSql);
    bool check = true;
    if (k < t.size() && t[k].is("WITH") && k + 1 < t.size() &&
        (t[k + 1].is("NOCHECK") || t[k + 1].is("CHECK"))) {
        check = t[k + 1].is("CHECK");
        k += 2;
    }
    if (k >= t.size()) {
        out.push_back(failStep(errors::syntaxNear(table)));
        return;
    }
    if (t[k].is("DISABLE") || t[k].is("ENABLE")) {
        triggerSwitch(t, k + 1, table, t[k].is("ENABLE"), out);
        return;
    }
    if (t[k].is("NOCHECK") || t[k].is("CHECK")) {
        out.push_back(Step{}); // constraint checking is not modelled
        return;
    }
    if (t[k].is("DROP")) {
        ++k;
        if (k < t.size() && t[k].is("CONSTRAINT")) {
            ++k;
            const QString cname = k < t.size() ? t[k].text : QString();
            out.push_back(nativeStep([table, cname](Engine& e) {
                QString type;
                if (objectExists(e, cname, &type) && type == QLatin1String("index"))
                    return e.exec(QLatin1String("DROP INDEX ") + quoteIdent(cname));
                QString sql;
                if (!storedTableSql(e, table, &sql))
                    return false;
                bool key = false;
                if (!removeConstraint(sql, cname, &key))
                    return e.fail(errors::notAConstraint(cname));
                if (key)
                    return rebuildTable(e, table, sql);
                return patchTable(e, table, [&](QString& stored, SqlError*) {
                    stored = sql;
                    return true;
                });
            }));
            return;
        }
        if (k < t.size() && t[k].is("COLUMN"))
            ++k;
        for (const auto& part : splitCommas(t, k, t.size()))
            out.push_back(sqlStep(QLatin1String("ALTER TABLE ") + tableSql + QLatin1String(" DROP COLUMN ") +
                                      sqlText(t, part.first, part.second),
                                  ctx.attach));
        return;
    }
    if (t[k].is("ALTER") && k + 1 < t.size() && t[k + 1].is("COLUMN")) {
        const ColumnDef column = columnDef(t, k + 2, t.size());
        const QString col = column.name;
        const QString def = column.sql;
        const bool nullable = column.nullable;
        out.push_back(nativeStep([table, col, def, nullable](Engine& e) {
            if (!nullable) {
                QVariant any;
                if (!e.value(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1")
                                 .arg(quoteIdent(table), quoteIdent(col)),
                             {}, &any))
                    return false;
                if (any.isValid())
                    return e.fail(errors::nullsInAlteredColumn(col, table));
            }
            bool found = false;
            const bool ok = patchTable(e, table, [&](QString& sql, SqlError*) {
                const LexResult lr = tokenize(sql);
                const Toks& tk = lr.tokens;
                const auto columns = columnDefinitions(tk);
                if (!columns)
                    return false;
                for (const auto& it : *columns) {
                    if (!sameName(tk[it.first].text, col))
                        continue;
                    // keep the column's DEFAULT / PRIMARY KEY / UNIQUE constraints
                    QString keep;
                    for (size_t j = it.first + 1; j < it.second; ++j) {
                        if (tk[j].is("DEFAULT") || tk[j].is("PRIMARY") || tk[j].is("UNIQUE") ||
                            (tk[j].is("CONSTRAINT") && j + 2 < it.second &&
                             (tk[j + 2].is("DEFAULT") || tk[j + 2].is("PRIMARY") ||
                              tk[j + 2].is("UNIQUE")))) {
                            keep = sql.mid(tk[j].pos, tk[it.second - 1].end - tk[j].pos);
                            break;
                        }
                    }
                    const QString repl = def + (keep.isEmpty() ? QString() : QLatin1Char(' ') + keep);
                    sql.replace(tk[it.first].pos, tk[it.second - 1].end - tk[it.first].pos, repl);
                    found = true;
                    return true;
                }
                return true;
            });
            if (!ok)
                return false;
            if (!found)
                return e.fail(errors::alteredColumnMissing(col, table));
            return true;
        }));
        return;
    }
    if (!t[k].is("ADD")) {
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    ++k;
    for (const auto& item : splitCommas(t, k, t.size())) {
        size_t j = item.first;
        QString cname;
        if (t[j].is("CONSTRAINT") && j + 1 < item.second) {
            cname = t[j + 1].text;
            j += 2;
        }
        if (j >= item.second)
            continue;
        if (t[j].is("PRIMARY") || t[j].is("UNIQUE")) {
            size_t open = j;
            while (open < item.second && !t[open].isOp("("))
                ++open;
            const size_t close = matchParen(t, open);
            if (close == npos) {
                out.push_back(failStep(errors::syntaxNear(cname)));
                continue;
            }
            const QString idx = cname.isEmpty() ? QStringLiteral("UQ_%1_%2").arg(table).arg(open) : cname;
            const QString sql = QLatin1String("CREATE UNIQUE INDEX ") + quoteIdent(idx) +
                                QLatin1String(" ON ") + tableSql + QLatin1Char(' ') +
                                sqlText(t, open, close + 1);
            out.push_back(nativeStep([sql, idx](Engine& e) {
                QString type;
                if (objectExists(e, idx, &type))
                    return e.fail(errors::objectAlreadyExists(idx));
                if (e.exec(sql))
                    return true;
                return false;
            }));
            continue;
        }
        if (t[j].is("DEFAULT")) {
            // DEFAULT (value) FOR column
            const size_t forAt = findTop(t, j + 1, item.second, "FOR");
            if (forAt == npos || forAt + 1 >= item.second) {
                out.push_back(failStep(errors::syntaxNear(QStringLiteral("DEFAULT"))));
                continue;
            }
            QString value = sqlText(t, j + 1, forAt).trimmed();
            if (!value.startsWith(QLatin1Char('(')))
                value = QLatin1Char('(') + value + QLatin1Char(')');
            const QString col = t[forAt + 1].text;
            const QString clause =
                (cname.isEmpty() ? QString()
                                 : QLatin1String("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' ')) +
                QLatin1String("DEFAULT ") + value;
            out.push_back(nativeStep([table, col, clause](Engine& e) {
                bool found = false;
                const bool ok = patchTable(e, table, [&](QString& sql, SqlError*) {
                    const LexResult lr = tokenize(sql);
                    const Toks& tk = lr.tokens;
                    const auto columns = columnDefinitions(tk);
                    if (!columns)
                        return false;
                    for (const auto& it : *columns) {
                        if (sameName(tk[it.first].text, col) && !tk[it.first].is("CONSTRAINT")) {
                            if (findTop(tk, it.first, it.second, "DEFAULT") != npos)
                                return false;
                            sql.insert(tk[it.second - 1].end, QLatin1Char(' ') + clause);
                            found = true;
                            return true;
                        }
                    }
                    return true;
                });
                if (!ok && e.handle()) {
                    return false;
                }
                if (!found)
                    return e.fail(errors::invalidDefaultColumn(col, table));
                return true;
            }));
            continue;
        }
        if (t[j].is("FOREIGN") || t[j].is("CHECK")) {
            const QString clause =
                (cname.isEmpty() ? QString()
                                 : QLatin1String("CONSTRAINT ") + quoteIdent(cname) + QLatin1Char(' ')) +
                sqlText(t, j, item.second);
            const bool isCheck = t[j].is("CHECK");
            const QString checkExpr = isCheck ? sqlText(t, j + 1, item.second) : QString();
            out.push_back(nativeStep([table, clause, check, isCheck, checkExpr](Engine& e) {
                if (isCheck && check) {
                    QVariant bad;
                    if (!e.value(QStringLiteral("SELECT 1 FROM %1 WHERE NOT %2 LIMIT 1")
                                     .arg(quoteIdent(table), checkExpr),
                                 {}, &bad))
                        return false;
                    if (bad.isValid())
                        return e.fail(errors::checkConflict());
                }
                return patchTable(e, table, [&](QString& sql, SqlError*) {
                    const int close = int(sql.lastIndexOf(QLatin1Char(')')));
                    if (close < 0)
                        return false;
                    sql.insert(close, QLatin1String(", ") + clause);
                    return true;
                });
            }));
            continue;
        }
        // a column
        const ColumnDef column = columnDef(t, j, item.second);
        const QString col = column.name;
        const bool nullable = column.nullable;
        const bool hasDefault = column.hasDefault;
        const QString sql =
            QLatin1String("ALTER TABLE ") + tableSql + QLatin1String(" ADD COLUMN ") + column.sql;
        out.push_back(nativeStep([sql, table, col, nullable, hasDefault](Engine& e) {
            if (!nullable && !hasDefault) {
                QVariant any;
                if (e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any) &&
                    any.isValid())
                    return e.fail(errors::addedColumnNeedsNullOrDefault());
            }
            if (!(nullable && hasDefault))
                return e.exec(sql);
            // SQL Server leaves the existing rows NULL; SQLite would show them the default.
            Savepoint sp(e);
            std::vector<SavedTrigger> saved;
            bool ok = e.exec(sql);
            if (ok) {
                QVariant any;
                ok = e.value(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdent(table)), {}, &any);
                if (ok && any.isValid()) {
                    ok = suspendTriggers(e, table, &saved) &&
                         e.exec(QStringLiteral("UPDATE %1 SET %2 = NULL")
                                    .arg(quoteIdent(table), quoteIdent(col))) &&
                         restoreTriggers(e, saved);
                }
            }
            return sp.end(ok);
        }));
    }
}

void Translator::drop(const Toks& t, Ctx& ctx, Program& out)
{
    if (t.size() < 3) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("DROP"))));
        return;
    }
    const Token& what = t[1];
    size_t k = 2;
    bool ifExists = false;
    if (k + 1 < t.size() && t[k].is("IF") && t[k + 1].is("EXISTS")) {
        ifExists = true;
        k += 2;
    }
    const auto parts = splitCommas(t, k, t.size());
    for (const auto& p : parts) {
        size_t j = p.first;
        QString objSql;
        QString obj = readObject(t, j, &objSql);
        if (what.is("TABLE") || what.is("VIEW")) {
            const char* kind = what.is("TABLE") ? "table" : "view";
            Step s =
                sqlStep(QStringLiteral("DROP %1 %2%3")
                            .arg(what.upper, ifExists ? QStringLiteral("IF EXISTS ") : QString(), objSql),
                        ctx.attach);
            s.missingNative = 3701;
            if (what.is("VIEW")) {
                // a view recorded because it could not be translated
                const QString name = obj;
                const QString sql = s.sql;
                out.push_back(nativeStep([name, sql, ifExists](Engine& e) {
                    QString xtype;
                    if (moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("V"))
                        return dropModule(e, name, QStringLiteral("V"), QStringLiteral("view"));
                    QString type;
                    if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("view")))
                        return e.fail(errors::cannotDrop(QStringLiteral("view"), name));
                    return e.exec(sql);
                }));
                continue;
            }
            (void)kind;
            out.push_back(s);
        } else if (what.is("INDEX")) {
            // DROP INDEX table.index | index ON table
            QString idx = obj;
            out.push_back(nativeStep([idx, ifExists](Engine& e) {
                QString type;
                if (!objectExists(e, idx, &type) || type != QLatin1String("index")) {
                    if (ifExists)
                        return true;
                    return e.fail(errors::cannotDrop(QStringLiteral("index"), idx));
                }
                return e.exec(QLatin1String("DROP INDEX ") + quoteIdent(idx));
            }));
        } else if (what.is("TRIGGER")) {
            const QString name = obj;
            out.push_back(nativeStep([name, ifExists](Engine& e) {
                QString type;
                QString xtype;
                if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("trigger")) &&
                    !(moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("TR")))
                    return e.fail(errors::cannotDrop(QStringLiteral("trigger"), name));
                return dropTrigger(e, name);
            }));
        } else if (what.is("PROCEDURE") || what.is("PROC") || what.is("FUNCTION")) {
            const QString name = obj;
            const bool proc = !what.is("FUNCTION");
            out.push_back(nativeStep([name, proc, ifExists](Engine& e) {
                QString xtype;
                if (!moduleExists(e, name, &xtype)) {
                    if (ifExists)
                        return true;
                    return e.fail(errors::cannotDrop(
                        proc ? QStringLiteral("procedure") : QStringLiteral("function"), name));
                }
                return dropModule(e, name, QString(),
                                  proc ? QStringLiteral("procedure") : QStringLiteral("function"));
            }));
        } else if (what.is("DATABASE") || what.is("LOGIN") || what.is("USER") || what.is("SCHEMA") ||
                   what.is("ROLE") || what.is("STATISTICS")) {
            out.push_back(failStep(errors::notOnEmbeddedEngine(QLatin1String("DROP ") + what.upper)));
            return;
        } else {
            out.push_back(sqlStep(sqlText(t), ctx.attach));
            return;
        }
    }
}

Step transactionStep(const QString& verb)
{
    return nativeStep([verb](Engine& e) {
        int& depth = e.transactionDepth();
        const bool autocommit = e.autocommit();
        if (verb == QLatin1String("BEGIN")) {
            if (!autocommit) {
                ++depth;
                return true;
            }
            if (!e.exec(QStringLiteral("BEGIN")))
                return false;
            depth = 1;
            return true;
        }
        if (autocommit) {
            depth = 0;
            return e.fail(verb == QLatin1String("COMMIT") ? 3902 : 3903,
                          QStringLiteral("The %1 TRANSACTION request has no corresponding BEGIN TRANSACTION.")
                              .arg(verb));
        }
        if (verb == QLatin1String("COMMIT") && depth > 1) {
            --depth;
            return true;
        }
        depth = 0;
        return e.exec(verb);
    });
}

void Translator::simple(const Node& n, Program& out)
{
    const Toks& in = n.toks;
    if (in.empty())
        return;
    const Token& f = in.front();
    const Token* second = in.size() > 1 ? &in[1] : nullptr;
    auto secondIs = [&](const char* w) { return second && second->is(w); };

    // Forms that need no rewriting of their tokens
    if (f.is("SET")) {
        if (second && second->kind == Token::Variable)
            out.push_back(failStep(errors::variablesNotSupported()));
        else
            out.push_back(Step{});
        return;
    }
    if (f.is("PRINT") || f.is("GRANT") || f.is("REVOKE") || f.is("DENY") || f.is("DBCC") ||
        f.is("CHECKPOINT") ||
        (f.is("ALTER") && (secondIs("DATABASE") || secondIs("INDEX") || secondIs("AUTHORIZATION")))) {
        out.push_back(Step{});
        return;
    }
    if (f.is("BEGIN") || f.is("COMMIT") || f.is("ROLLBACK") || f.is("SAVE")) {
        if (f.is("SAVE")) {
            out.push_back(Step{});
            return;
        }
        out.push_back(transactionStep(f.is("BEGIN") ? QStringLiteral("BEGIN") : f.upper));
        return;
    }
    if (f.is("USE")) {
        const QString db = second ? second->text : QString();
        const QString current = currentDb;
        out.push_back(nativeStep([db, current](Engine& e) {
            if (sameName(db, current))
                return true;
            if (e.databaseFile(db).isEmpty())
                return e.fail(errors::databaseMissing(db));
            return e.fail(errors::notOnEmbeddedEngine(QStringLiteral("USE of another database")));
        }));
        return;
    }
    if (f.is("RAISERROR")) {
        QString msg;
        int severity = 16;
        if (in.size() > 2 && (in[2].kind == Token::String || in[2].kind == Token::NString))
            msg = in[2].text;
        if (in.size() > 4 && in[4].kind == Token::Number)
            severity = in[4].text.toInt();
        if (severity > 10)
            out.push_back(failStep(errors::raised(msg)));
        else
            out.push_back(Step{});
        return;
    }
    if (f.is("DECLARE") || f.is("WHILE") || f.is("RETURN") || f.is("WAITFOR") || f.is("OPEN") ||
        f.is("FETCH") || f.is("CLOSE") || f.is("DEALLOCATE")) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(f.upper)));
        return;
    }
    if (f.is("DISABLE") || f.is("ENABLE")) {
        Ctx ctx;
        ctx.currentDb = currentDb;
        const Toks t = normalize(in, 0, in.size(), ctx);
        triggerSwitch(t, 1, QString(), f.is("ENABLE"), out);
        return;
    }
    if (f.is("CREATE") && (secondIs("DATABASE") || secondIs("LOGIN") || secondIs("USER"))) {
        if (secondIs("DATABASE")) {
            const QString db = in.size() > 2 ? in[2].text : QString();
            out.push_back(nativeStep([db](Engine& e) { return createDatabase(e, db); }));
        } else if (secondIs("USER")) {
            const QString user = in.size() > 2 ? in[2].text : QString();
            QString login = user;
            for (size_t k = 3; k + 2 < in.size(); ++k)
                if (in[k].is("FOR") && in[k + 1].is("LOGIN"))
                    login = in[k + 2].text;
            out.push_back(nativeStep([user, login](Engine& e) { return createUser(e, user, login); }));
        } else {
            out.push_back(failStep(errors::createLoginNotSupported()));
        }
        return;
    }
    if (f.is("EXEC") || f.is("EXECUTE")) {
        Ctx ctx;
        exec(in, ctx, out);
        return;
    }

    Ctx ctx;
    ctx.currentDb = currentDb;
    const Toks t = normalize(in, 0, in.size(), ctx);
    if (ctx.failed) {
        out.push_back(failStep(ctx.error));
        return;
    }
    if (ctx.variables) {
        out.push_back(failStep(errors::variablesNotSupported()));
        return;
    }
    if (f.is("TRUNCATE")) {
        size_t k = 2;
        QString tableSql;
        const QString table = readObject(t, k, &tableSql);
        const QStringList attach = ctx.attach;
        out.push_back(nativeStep([table, tableSql, attach](Engine& e) {
            // TRUNCATE fires no triggers and restarts the identity
            Savepoint sp(e);
            std::vector<SavedTrigger> saved;
            bool ok = suspendTriggers(e, table, &saved) && e.exec(QLatin1String("DELETE FROM ") + tableSql) &&
                      restoreTriggers(e, saved);
            if (ok) {
                QVariant seq;
                if (e.value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"), {},
                            &seq) &&
                    seq.isValid())
                    ok = e.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1")
                                    .arg(quoteLiteral(table)));
            }
            return sp.end(ok);
        }));
        return;
    }
    if (f.is("UPDATE") || f.is("DELETE") || f.is("INSERT") || f.is("MERGE")) {
        QString sql = f.is("UPDATE")   ? update(t, ctx)
                      : f.is("DELETE") ? del(t, ctx)
                      : f.is("INSERT") ? insert(t, ctx)
                                       : sqlText(t);
        if (ctx.failed) {
            out.push_back(failStep(ctx.error));
            return;
        }
        Step s = sqlStep(sql, ctx.attach);
        s.rows = false;
        s.missingNative = -1; // DML: records affected
        std::shared_ptr<ColumnTexts> texts = f.is("UPDATE")   ? updateTexts(t)
                                             : f.is("INSERT") ? insertTexts(t)
                                                              : nullptr;
        if (texts && !texts->places.empty()) {
            texts->tokens = t;
            const bool isUpdate = f.is("UPDATE");
            texts->build = [self = *this, isUpdate](const Toks& changed) mutable {
                Ctx c;
                return isUpdate ? self.update(changed, c) : self.insert(changed, c);
            };
            s.texts = std::move(texts);
        }
        out.push_back(s);
        return;
    }
    if (f.is("SELECT") || f.is("WITH") || f.is("VALUES")) {
        const QString sql = f.is("SELECT") ? select(t, ctx) : sqlText(t);
        Step s = sqlStep(sql, ctx.attach);
        s.rows = !sql.startsWith(QLatin1String("CREATE"));
        out.push_back(s);
        return;
    }
    if (f.is("CREATE")) {
        size_t k = 1;
        if (k < t.size() && t[k].is("UNIQUE"))
            ++k;
        if (k < t.size() && t[k].is("INDEX")) {
            createIndex(t, ctx, out);
            return;
        }
        if (secondIs("TABLE")) {
            createTable(t, ctx, out);
            return;
        }
    }
    if (f.is("ALTER") && secondIs("TABLE")) {
        alterTable(t, ctx, out);
        return;
    }
    if (f.is("DROP")) {
        drop(t, ctx, out);
        return;
    }
    out.push_back(sqlStep(sqlText(t), ctx.attach));
}

void Translator::node(const Node& n, Program& out)
{
    switch (n.kind) {
    case Node::Simple:
        simple(n, out);
        return;
    case Node::Block:
        for (const Node& k : n.kids)
            node(k, out);
        return;
    case Node::Module:
        module(n, out);
        return;
    case Node::If: {
        Ctx ctx;
        ctx.currentDb = currentDb;
        const Toks cond = normalize(n.toks, 0, n.toks.size(), ctx);
        if (ctx.failed || ctx.variables || cond.empty() || n.kids.empty()) {
            out.push_back(failStep(ctx.failed      ? ctx.error
                                   : ctx.variables ? errors::variablesNotSupported()
                                                   : errors::syntaxNear(QStringLiteral("IF"))));
            return;
        }
        Step s;
        s.kind = Step::If;
        s.sql = QLatin1String("SELECT CASE WHEN ") + sqlText(cond) + QLatin1String(" THEN 1 ELSE 0 END");
        s.attach = ctx.attach;
        node(n.kids[0], s.thenSteps);
        if (n.kids.size() > 1)
            node(n.kids[1], s.elseSteps);
        out.push_back(std::move(s));
        return;
    }
    }
}

// Name of a module at k in raw tokens ([dbo].[X], dbo.X, X); k moves past it.
QString moduleName(const Toks& t, size_t& k)
{
    QString name;
    while (k < t.size() && (t[k].isName() || t[k].isOp("."))) {
        if (t[k].isName())
            name = t[k].text;
        ++k;
        if (k < t.size() && t[k - 1].isName() && !t[k].isOp("."))
            break;
    }
    return name;
}

bool isKeywordAfterTrigger(const Token& t)
{
    return isKeywordAfterTable(t) || t.isOp(")") || t.isOp(",") || t.isOp(";");
}

// Replaces the inserted/deleted pseudo tables of a trigger body by the row of the event.
Toks pseudoTables(const Toks& in, const QStringList& columns, const QString& event)
{
    auto rowSelect = [&](const char* prefix, bool empty) {
        QStringList cols;
        for (const QString& c : columns)
            cols << (empty ? QStringLiteral("NULL") : QLatin1String(prefix) + quoteIdent(c)) +
                        QLatin1String(" AS ") + quoteIdent(c);
        return QLatin1String("(SELECT ") + cols.join(QLatin1String(", ")) +
               (empty ? QLatin1String(" LIMIT 0)") : QLatin1String(")"));
    };
    Toks out;
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        const bool pseudo = (t.is("INSERTED") || t.is("DELETED")) && k > 0 &&
                            (in[k - 1].is("FROM") || in[k - 1].is("JOIN") || in[k - 1].isOp(",")) &&
                            !(k + 1 < in.size() && in[k + 1].isOp("."));
        if (!pseudo) {
            out.push_back(t);
            continue;
        }
        const bool ins = t.is("INSERTED");
        const bool empty = ins ? event == QLatin1String("DELETE") : event == QLatin1String("INSERT");
        out.push_back(raw(rowSelect(ins ? "NEW." : "OLD.", empty), t.spaceBefore));
        const bool aliased = k + 1 < in.size() && (in[k + 1].is("AS") ||
                                                   (in[k + 1].isName() && !isKeywordAfterTrigger(in[k + 1])));
        if (!aliased)
            out.push_back(raw(QLatin1String("AS ") + t.text.toLower()));
    }
    return out;
}

Program translateTriggerBody(const Toks& body, const QString& src, const QString& currentDb,
                             const QStringList& columns, const QString& event, QString* reason)
{
    Program steps;
    const Toks replaced = pseudoTables(body, columns, event);
    Parser parser(replaced, src);
    Translator tr;
    tr.currentDb = currentDb;
    for (const Node& n : parser.batch()) {
        if (n.kind != Node::Simple || n.toks.empty()) {
            *reason = QStringLiteral("the trigger body uses control flow (IF, BEGIN ... END)");
            return {};
        }
        const Token& f = n.toks.front();
        if (f.is("SET") && !(n.toks.size() > 1 && n.toks[1].kind == Token::Variable))
            continue;
        if (!(f.is("INSERT") || f.is("UPDATE") || f.is("DELETE") || f.is("SELECT"))) {
            *reason = QStringLiteral("the trigger body uses %1").arg(f.upper);
            return {};
        }
        Program part;
        tr.simple(n, part);
        for (const Step& s : part) {
            if (s.kind != Step::Sql || !s.attach.isEmpty()) {
                *reason = s.kind == Step::Fail ? s.error.description
                                               : QStringLiteral("the trigger body names another database");
                return {};
            }
            steps.push_back(s);
        }
    }
    if (steps.empty())
        *reason = QStringLiteral("the trigger body is empty");
    return steps;
}

void Translator::module(const Node& n, Program& out)
{
    const Toks& t = n.toks;
    size_t k = 1;
    bool alter = t[0].is("ALTER");
    bool orAlter = false;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER")) {
        orAlter = true;
        k += 2;
    }
    const Token kind = t[k++];
    const QString name = moduleName(t, k);
    const QString source = n.source;
    const QString db = currentDb;
    if (kind.is("PROCEDURE") || kind.is("PROC") || kind.is("FUNCTION")) {
        QString xtype = QStringLiteral("P");
        if (kind.is("FUNCTION")) {
            xtype = QStringLiteral("FN");
            const size_t returns = findTop(t, k, t.size(), "RETURNS");
            if (returns != npos && returns + 1 < t.size()) {
                if (t[returns + 1].is("TABLE"))
                    xtype = QStringLiteral("IF");
                else if (t[returns + 1].kind == Token::Variable)
                    xtype = QStringLiteral("TF");
            }
        }
        out.push_back(nativeStep([name, xtype, source, alter, orAlter](Engine& e) {
            QString type;
            const bool exists = objectExists(e, name, &type);
            if (alter && !exists)
                return e.fail(errors::invalidObject(name));
            if (!alter && !orAlter && exists)
                return e.fail(errors::objectAlreadyExists(name));
            return recordModule(
                e, name, xtype, QString(), source,
                QStringLiteral("procedures and functions are recorded, not run, on the embedded engine"),
                true);
        }));
        return;
    }
    if (kind.is("VIEW")) {
        // [ (columns) ] [WITH options] AS select
        QString columns;
        if (k < t.size() && t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close != npos) {
                columns = sqlText(t, k, close + 1);
                k = close + 1;
            }
        }
        const size_t as = findTop(t, k, t.size(), "AS");
        Ctx ctx;
        ctx.currentDb = db;
        QString reason;
        QString body;
        if (as == npos) {
            reason = QStringLiteral("no AS clause");
        } else {
            const Toks b = normalize(t, as + 1, t.size(), ctx);
            if (ctx.failed)
                reason = ctx.error.description;
            else if (ctx.variables)
                reason = QStringLiteral("the view uses variables");
            else if (!ctx.attach.isEmpty())
                reason = QStringLiteral("the view names another database (%1)")
                             .arg(ctx.attach.join(QLatin1String(", ")));
            else
                body = sqlText(b);
        }
        out.push_back(nativeStep([name, columns, body, reason, source, alter, orAlter](Engine& e) {
            QString type;
            QString xtype;
            const bool exists = objectExists(e, name, &type);
            if (alter && !orAlter && !exists)
                return e.fail(errors::invalidObject(name));
            if (!alter && !orAlter && exists)
                return e.fail(errors::objectAlreadyExists(name));
            Savepoint sp(e);
            bool ok = true;
            if (exists) {
                if (type == QLatin1String("view"))
                    ok = e.exec(QLatin1String("DROP VIEW ") + quoteIdent(name));
                else
                    ok = dropModule(e, name, QString(), QStringLiteral("view"));
            }
            QString why = reason;
            if (ok && why.isEmpty()) {
                const QString sql = QLatin1String("CREATE VIEW ") + quoteIdent(name) +
                                    (columns.isEmpty() ? QString() : QLatin1Char(' ') + columns) +
                                    QLatin1String(" AS ") + body;
                Savepoint inner(e);
                if (!e.exec(sql))
                    why = e.lastError().description;
                inner.end(why.isEmpty());
            }
            if (ok && !why.isEmpty())
                ok = recordModule(e, name, QStringLiteral("V"), QString(), source, why, true);
            return sp.end(ok);
        }));
        return;
    }
    if (kind.is("TRIGGER")) {
        if (k >= t.size() || !t[k].is("ON")) {
            out.push_back(failStep(errors::syntaxNear(name)));
            return;
        }
        ++k;
        if (k < t.size() && (t[k].is("DATABASE") || t[k].is("ALL"))) {
            out.push_back(failStep(errors::databaseTriggersNotSupported()));
            return;
        }
        const QString table = moduleName(t, k);
        QString timing = QStringLiteral("AFTER");
        if (k < t.size() && t[k].is("INSTEAD")) {
            timing = QStringLiteral("INSTEAD OF");
            k += 2;
        } else if (k < t.size() && (t[k].is("FOR") || t[k].is("AFTER"))) {
            ++k;
        }
        QStringList events;
        while (k < t.size() && !t[k].is("AS")) {
            if (t[k].is("INSERT") || t[k].is("UPDATE") || t[k].is("DELETE"))
                events << t[k].upper;
            ++k;
        }
        Toks body;
        if (k < t.size())
            body.assign(t.begin() + long(k) + 1, t.end());
        out.push_back(nativeStep([name, table, timing, events, body, source, db, alter, orAlter](Engine& e) {
            QString type;
            QString xtype;
            const bool exists = objectExists(e, name, &type);
            if (alter && !orAlter && !exists)
                return e.fail(errors::invalidObject(name));
            if (!alter && !orAlter && exists)
                return e.fail(errors::objectAlreadyExists(name));
            const QStringList columns = tableColumns(e, table);
            if (columns.isEmpty())
                return e.fail(errors::invalidTriggerTable(table));
            const QString realTable = realTableName(e, table);
            Savepoint sp(e);
            bool ok = !exists || dropTrigger(e, name);
            QString reason;
            QStringList created;
            for (int i = 0; ok && reason.isEmpty() && i < events.size(); ++i) {
                const Program steps = translateTriggerBody(body, source, db, columns, events[i], &reason);
                if (!reason.isEmpty())
                    break;
                QString sql =
                    QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 FOR EACH ROW BEGIN ")
                        .arg(quoteIdent(i == 0 ? name : name + QLatin1Char('$') + QString::number(i + 1)),
                             timing, events[i], quoteIdent(realTable));
                for (const Step& s : steps)
                    sql += s.sql + QLatin1String("; ");
                sql += QLatin1String("END");
                Savepoint inner(e);
                if (!e.exec(sql))
                    reason = e.lastError().description;
                inner.end(reason.isEmpty());
            }
            if (ok && !reason.isEmpty()) {
                // drop the parts already made, keep the definition for existence checks
                ok = dropTrigger(e, name) &&
                     recordModule(e, name, QStringLiteral("TR"), realTable, source, reason, true);
            }
            return sp.end(ok);
        }));
        return;
    }
    out.push_back(failStep(errors::syntaxNear(kind.text)));
}
} // namespace

namespace {
void encode(Program& p)
{
    for (Step& s : p) {
        if (s.kind == Step::Sql)
            s.utf8 = s.sql.toUtf8();
        encode(s.thenSteps);
        encode(s.elseSteps);
    }
}
} // namespace

Program translate(const QString& tsql, const QString& currentDb)
{
    Program program;
    const LexResult lr = tokenize(tsql);
    if (lr.unterminated) {
        program.push_back(failStep(errors::unclosedQuote(tsql.right(40))));
        return program;
    }
    Parser parser(lr.tokens, tsql);
    const std::vector<Node> nodes = parser.batch();
    Translator tr;
    tr.currentDb = currentDb;
    for (const Node& n : nodes)
        tr.node(n, program);
    encode(program);
    return program;
}

QString rewriteExpression(const QString& tsql, const QString& currentDb, QStringList* attach)
{
    const LexResult lr = tokenize(tsql);
    Ctx ctx;
    ctx.currentDb = currentDb;
    const Toks t = normalize(lr.tokens, 0, lr.tokens.size(), ctx);
    if (attach)
        *attach = ctx.attach;
    return sqlText(t);
}

} // namespace dialect
