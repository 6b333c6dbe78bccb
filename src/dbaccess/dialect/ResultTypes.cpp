// The SQL Server types of a query's computed columns, read from the written form of its select list. SQLite
// declares no type for an expression, so without these a conversion to datetime, bit or decimal would reach
// the caller as a bare text or number; a column of a table keeps SQLite's declared type.

#include "dbaccess/dialect/Translation.h"

#include <algorithm>
#include <iterator>

namespace dialect::detail {

namespace {

// Functions whose result type does not depend on their arguments.
const std::pair<const char*, const char*> kFunctionTypes[] = {
    {"GETDATE", "datetime"},
    {"GETUTCDATE", "datetime"},
    {"SYSDATETIME", "datetime2"},
    {"DATEADD", "datetime"},
};

// The words that end a select list at its own level.
const char* const kListEnds[] = {"FROM",  "INTO",   "WHERE",     "GROUP",  "HAVING", "ORDER",
                                 "UNION", "EXCEPT", "INTERSECT", "OPTION", "FOR"};

QString typeText(const Toks& t, size_t from, size_t to)
{
    return sqlText(t, from, to).remove(QLatin1Char(' ')).toLower();
}

QString literalType(const Token& x)
{
    if (x.kind != Token::Number || x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return {};
    if (x.text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return QStringLiteral("float");
    return {};
}

QString expressionType(const Toks& t, size_t from, size_t to)
{
    if (from >= to)
        return {};
    if (t[from].isOp("(") && matchParen(t, from) == to - 1)
        return expressionType(t, from + 1, to - 1);
    const bool conversion = to > from + 1 && t[from + 1].isOp("(") && matchParen(t, from + 1) == to - 1 &&
                            (t[from].is("CAST") || t[from].is("CONVERT") || t[from].is("TRY_CONVERT"));
    // decimals and money as the operators type them: literals, quotients, ROUND, ...
    if (!conversion)
        if (const QString number = writtenNumberType(t, from, to); !number.isEmpty())
            return number;
    if ((t[from].isOp("-") || t[from].isOp("+")) && to == from + 2 && t[from + 1].kind == Token::Number)
        return literalType(t[from + 1]);
    if (to == from + 1) {
        return t[from].is("CURRENT_TIMESTAMP") ? QStringLiteral("datetime") : literalType(t[from]);
    }
    // A call spanning the whole item.
    if (t[from].kind != Token::Word || !t[from + 1].isOp("(") || matchParen(t, from + 1) != to - 1)
        return {};
    const size_t close = to - 1;
    if (t[from].is("CAST")) {
        const size_t as = findTop(t, from + 2, close, "AS");
        return as == npos ? QString() : typeText(t, as + 1, close);
    }
    if (t[from].is("CONVERT") || t[from].is("TRY_CONVERT")) {
        const auto args = splitCommas(t, from + 2, close);
        return args.size() >= 2 ? typeText(t, args[0].first, args[0].second) : QString();
    }
    for (const auto& [name, type] : kFunctionTypes)
        if (t[from].is(name))
            return QLatin1String(type);
    return {};
}

// Texts, binaries and anything else are told by their values, as before: a type is kept only where it changes
// how a value reads (a date, a bit, a scale, a float).
QString shownByType(const QString& type)
{
    static const char* const kKept[] = {
        "datetime", "smalldatetime", "datetime2", "date", "time", "bit",    "decimal",  "numeric",
        "money",    "smallmoney",    "float",     "real", "int",  "bigint", "smallint", "tinyint"};
    if (type.isEmpty())
        return {};
    const QString base = type.section(QLatin1Char('('), 0, 0);
    for (const char* k : kKept)
        if (base == QLatin1String(k))
            return type;
    return {};
}

// `expression alias`: a name after something that ends an operand (not after an operator or a point).
bool hasTrailingAlias(const Toks& t, size_t from, size_t to)
{
    if (to - from < 2 || !t[to - 1].isName() || t[to - 1].is("END"))
        return false;
    const Token& before = t[to - 2];
    return before.kind != Token::Op || before.isOp(")");
}

// A column as it is, alone or qualified: SQL Server names it after the column.
bool isColumnName(const Toks& t, size_t from, size_t to)
{
    if (from >= to || (to - from) % 2 == 0)
        return false;
    for (size_t j = from; j < to; ++j)
        if ((j - from) % 2 == 0 ? !t[j].isName() : !t[j].isOp("."))
            return false;
    return !(to == from + 1 && (t[from].is("NULL") || t[from].is("CURRENT_TIMESTAMP")));
}

} // namespace

std::vector<ResultColumn> resultColumns(const Toks& t)
{
    if (t.empty() || !t[0].is("SELECT"))
        return {};
    size_t k = 1;
    if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL")))
        ++k;
    if (k < t.size() && t[k].is("TOP")) {
        ++k;
        k = k < t.size() && t[k].isOp("(") ? matchParen(t, k) + 1 : k + 1;
        if (k < t.size() && t[k].is("PERCENT"))
            ++k;
        if (k + 1 < t.size() && t[k].is("WITH") && t[k + 1].is("TIES"))
            k += 2;
    }
    if (k >= t.size())
        return {};
    // the first of the list's ending words at the list's own level
    size_t end = k;
    for (int depth = 0; end < t.size(); ++end) {
        const Token& x = t[end];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")"))
            --depth;
        else if (depth == 0 && x.kind == Token::Word &&
                 std::any_of(std::begin(kListEnds), std::end(kListEnds),
                             [&](const char* w) { return x.is(w); }))
            break;
    }
    std::vector<ResultColumn> columns;
    bool differs = false;
    for (auto [from, to] : splitCommas(t, k, end)) {
        // `*` stands for columns of its own: the places of those after it are not known.
        for (size_t j = from; j < to; ++j)
            if (t[j].isOp("*") && (j + 1 == to || j == from || t[j - 1].isOp(".")))
                return {};
        bool named = true;
        bool column = false;
        if (to - from >= 3 && t[from].isName() && t[from + 1].isOp("="))
            from += 2; // alias = expression
        else if (to - from >= 3 && t[to - 2].is("AS"))
            to -= 2;
        else if (hasTrailingAlias(t, from, to))
            to -= 1;
        else
            named = column = isColumnName(t, from, to);
        // a column as it is keeps the type SQLite declares for it
        ResultColumn c{column ? QString() : shownByType(expressionType(t, from, to)), !named};
        differs = differs || c.unnamed || !c.type.isEmpty();
        columns.push_back(std::move(c));
    }
    return differs ? columns : std::vector<ResultColumn>{};
}

} // namespace dialect::detail
