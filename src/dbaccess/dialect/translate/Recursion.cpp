// The recursion limit of a recursive common table expression (MAXRECURSION, 100 unless OPTION says): SQLite
// recurses without one. The expression is read through one of its own that carries each row's level; its
// recursive members count it with tsql_recursion_level, which fails the statement past the limit (530).

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/functions/Registration.h"

namespace dialect {

namespace {

using namespace detail;

constexpr int kDefaultLimit = 100;

void recursionLevel(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const qint64 level = sqlite3_value_int64(v[0]) + 1;
    const qint64 limit = sqlite3_value_int64(v[1]);
    if (level > limit)
        return functions::resultError(
            ctx,
            errors::error(530, QStringLiteral("The statement terminated. The maximum recursion %1 has been "
                                              "exhausted before statement completion.")
                                   .arg(limit)));
    sqlite3_result_int64(ctx, level);
}

bool names(const Token& t, const QString& name)
{
    return t.isName() && t.text.compare(name, Qt::CaseInsensitive) == 0;
}

// The name each item of a SELECT list gives its column; empty when one is an expression without a name.
Toks selectNames(const Toks& m)
{
    const auto [first, end] = selectListRange(m, 0, m.size());
    Toks out;
    for (const auto& [a, b] : splitCommas(m, first, end)) {
        if (a >= b || !m[b - 1].isName())
            return {};
        if (b - a > 1 && !m[b - 2].is("AS") && !m[b - 2].isOp("."))
            return {};
        out.push_back(m[b - 1]);
    }
    return out;
}

// `member` with one more column: `value` before its FROM (or at its end).
Toks withColumn(const Toks& member, const Toks& value)
{
    size_t at = findTop(member, 1, member.size(), "FROM");
    if (at == npos)
        at = member.size();
    Toks out(member.begin(), member.begin() + long(at));
    out.push_back(op(","));
    out.insert(out.end(), value.begin(), value.end());
    out.insert(out.end(), member.begin() + long(at), member.end());
    return out;
}

// One recursive expression `name [(columns)] AS (body)` as two: `name__levels`, the body with a level column,
// and `name` reading it without that column. False (nothing written) when its columns have no names.
bool limited(const Token& name, const Toks& columns, const Toks& body, qint64 limit, Toks& out)
{
    // the members between UNION [ALL]
    std::vector<Toks> members;
    std::vector<Toks> unions;
    size_t from = 0;
    for (;;) {
        const size_t u = findTop(body, from, body.size(), "UNION");
        members.emplace_back(body.begin() + long(from), body.begin() + long(u == npos ? body.size() : u));
        if (u == npos)
            break;
        size_t next = u + 1;
        if (next < body.size() && body[next].is("ALL"))
            ++next;
        unions.emplace_back(body.begin() + long(u), body.begin() + long(next));
        from = next;
    }
    // the names keep their brackets: a column may be named by a keyword (`[index]`)
    Toks cols;
    for (const Token& c : columns)
        if (c.isName())
            cols.push_back(c);
    if (cols.empty())
        cols = selectNames(members.front());
    for (Token& c : cols)
        c.spaceBefore = true;
    if (cols.empty() || members.front().empty() || !members.front().front().is("SELECT"))
        return false;
    Token inner = name;
    inner.text = name.text + QLatin1String("__levels");
    inner.setUpper(inner.text.toUpper());
    Token level = word("__level", false);
    out.insert(out.end(), {inner, op("(", true)});
    for (const Token& c : cols)
        out.insert(out.end(), {c, op(",")});
    out.insert(out.end(), {level, op(")"), word("AS"), op("(", true)});
    for (size_t m = 0; m < members.size(); ++m) {
        Toks member = members[m];
        const bool recursive =
            std::any_of(member.begin(), member.end(), [&](const Token& t) { return names(t, name.text); });
        if (!member.empty() && member.front().is("SELECT") && recursive) {
            // the member reads the levels' expression; its level is one more than the row it comes from
            Token reference = inner;
            for (size_t k = 0; k < member.size(); ++k) {
                if (!names(member[k], name.text) || (k > 0 && member[k - 1].isOp(".")))
                    continue;
                member[k] = inner;
                member[k].spaceBefore = true;
                size_t a = k + 1;
                if (a < member.size() && member[a].is("AS"))
                    ++a;
                if (a < member.size() && member[a].isName() && !endsSource(member[a]))
                    reference = member[a];
            }
            member = withColumn(member, {word("tsql_recursion_level"), op("("), reference, op("."), level,
                                         op(","), raw(QString::number(limit)), op(")")});
        } else {
            member = withColumn(member, {raw(QStringLiteral("0"))});
        }
        if (m > 0)
            out.insert(out.end(), unions[m - 1].begin(), unions[m - 1].end());
        out.insert(out.end(), member.begin(), member.end());
    }
    // name (columns) AS (SELECT columns FROM name__levels)
    out.insert(out.end(), {op(")"), op(","), name, op("(", true)});
    Toks list;
    for (const Token& c : cols) {
        if (!list.empty())
            list.push_back(op(","));
        list.push_back(c);
    }
    out.insert(out.end(), list.begin(), list.end());
    out.insert(out.end(), {op(")"), word("AS"), op("(", true), word("SELECT", false)});
    out.insert(out.end(), list.begin(), list.end());
    inner.spaceBefore = true;
    out.insert(out.end(), {word("FROM"), inner, op(")")});
    return true;
}

} // namespace

namespace detail {

Toks limitRecursion(const Toks& t)
{
    qint64 limit = kDefaultLimit;
    size_t end = t.size();
    const size_t option = findTop(t, 1, t.size(), "OPTION");
    if (option != npos) {
        if (!(option + 5 == t.size() && t[option + 1].isOp("(") && t[option + 2].is("MAXRECURSION") &&
              t[option + 3].kind == Token::Number && t[option + 4].isOp(")")))
            return t;
        limit = t[option + 3].text.toLongLong();
        end = option;
    }
    Toks out{t[0]};
    size_t k = 1;
    bool changed = false;
    while (k + 2 < end && t[k].isName()) {
        const size_t start = k;
        const Token name = t[k++];
        Toks columns;
        if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                return t;
            columns.assign(t.begin() + long(k) + 1, t.begin() + long(close));
            k = close + 1;
        }
        if (k + 1 >= end || !t[k].is("AS") || !t[k + 1].isOp("("))
            return t;
        const size_t close = matchParen(t, k + 1);
        if (close == npos || close >= end)
            return t;
        const Toks body(t.begin() + long(k) + 2, t.begin() + long(close));
        // its name inside a query of one part is a table's alias (`FROM Clientes c`): a recursive one is a
        // UNION ALL
        const bool recursive =
            findTop(body, 0, body.size(), "UNION") != npos &&
            std::any_of(body.begin(), body.end(), [&](const Token& x) { return names(x, name.text); });
        if (!(recursive && limit > 0 && limited(name, columns, body, limit, out)))
            out.insert(out.end(), t.begin() + long(start), t.begin() + long(close) + 1);
        else
            changed = true;
        k = close + 1;
        if (k < end && t[k].isOp(",")) {
            out.push_back(t[k++]);
            continue;
        }
        break;
    }
    if (!changed && end == t.size())
        return t;
    out.insert(out.end(), t.begin() + long(k), t.begin() + long(end));
    return out;
}

bool withoutPlanHints(const Toks& t, Toks* out)
{
    if (t.size() < 5 || !t.back().isOp(")"))
        return false;
    const size_t option = findTop(t, 1, t.size(), "OPTION");
    if (option == npos || !t[option + 1].isOp("(") || matchParen(t, option + 1) + 1 != t.size())
        return false;
    const bool ctes = t.front().is("WITH");
    Toks kept;
    for (const auto& [a, b] : splitCommas(t, option + 2, t.size() - 1)) {
        const Token& h = t[a];
        const bool number = b == a + 2 && t[a + 1].kind == Token::Number;
        if (h.is("MAXRECURSION") && number) {
            if (ctes)
                kept.assign(t.begin() + long(a), t.begin() + long(b));
            continue;
        }
        const bool plan =
            (b == a + 1 && (h.is("RECOMPILE") || h.is("ROBUST"))) ||
            ((h.is("MAXDOP") || h.is("FAST")) && number) ||
            (b == a + 2 &&
             ((h.is("FORCE") && t[a + 1].is("ORDER")) || (h.is("KEEP") && t[a + 1].is("PLAN")) ||
              (h.is("KEEPFIXED") && t[a + 1].is("PLAN")) || (h.is("EXPAND") && t[a + 1].is("VIEWS")) ||
              (h.isOneOf({"HASH", "ORDER", "MERGE", "LOOP", "CONCAT"}) &&
               t[a + 1].isOneOf({"JOIN", "GROUP", "UNION"})))) ||
            (h.is("OPTIMIZE") && b > a + 2 && t[a + 1].is("FOR"));
        if (!plan)
            return false;
    }
    out->assign(t.begin(), t.begin() + long(option));
    if (!kept.empty()) {
        out->push_back(t[option]);
        out->push_back(t[option + 1]);
        out->insert(out->end(), kept.begin(), kept.end());
        out->push_back(t.back());
    }
    return true;
}

} // namespace detail

bool registerRecursionLimit(Engine& e)
{
    return createFunction(e.handle(), "tsql_recursion_level", 2, SQLITE_UTF8, nullptr, &recursionLevel,
                          nullptr, nullptr, nullptr) == SQLITE_OK ||
           e.fail(errors::notOnEmbeddedEngine(QStringLiteral("MAXRECURSION")));
}

} // namespace dialect
