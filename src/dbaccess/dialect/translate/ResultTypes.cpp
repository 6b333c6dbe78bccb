// The SQL Server types of a query's computed columns, read from the written form of its select list. SQLite
// declares no type for an expression, so without these a conversion to datetime, an aggregate over a money
// column or the latest date of a column would reach the caller as a bare text or number; a column of a table
// keeps SQLite's declared type. What depends on columns is read when the statement runs.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <optional>

namespace dialect::detail {

namespace {

// Functions whose result type does not depend on their arguments.
const std::pair<const char*, const char*> kFunctionTypes[] = {
    {"GETDATE", "datetime"},
    {"GETUTCDATE", "datetime"},
    {"SYSDATETIME", "datetime2"},
    {"SYSUTCDATETIME", "datetime2"},
    {"DATEADD", "datetime"},
    {"EOMONTH", "date"},
    {"DATEFROMPARTS", "date"},
    {"DATETIMEFROMPARTS", "datetime"},
    {"SMALLDATETIMEFROMPARTS", "smalldatetime"},
    {"DATETIME2FROMPARTS", "datetime2"},
    {"NEWID", "uniqueidentifier"},
    {"NEWSEQUENTIALID", "uniqueidentifier"},
};

// What an expression's type is made of: types its text settles ('t' and a type name) and number type texts
// over columns ('n', NumberTypes.h), read when the statement runs; 's' and such a text: a text function's
// result over it, a text of its type if it is one, else a varchar. Several for the branches of a CASE or a
// COALESCE and the operands of texts joined by +, whose type is the one of highest precedence; none for a
// NULL or a type the form does not tell.
using Parts = QStringList;

// Functions whose result is a text of their first argument's type (of a varchar when it is no text).
constexpr ListedWord kTextFunctions[] = {"UPPER", "LOWER",  "LTRIM",    "RTRIM",     "TRIM",
                                         "LEFT",  "RIGHT",  "REPLACE",  "SUBSTRING", "REVERSE",
                                         "STUFF", "CONCAT", "REPLICATE", "CONCAT_WS"};

// A part of a text function's argument as a part of its result.
QString asText(const QString& part)
{
    if (part.startsWith(QLatin1Char('t')))
        return QLatin1Char('t') + textResultType(part.mid(1));
    return QLatin1Char('s') + part.mid(1);
}

// Whether a part is a text by its form: a text function's result, or a character type settled.
bool textByForm(const QString& part)
{
    int length = 0;
    int scale = -1;
    return part.startsWith(QLatin1Char('s')) ||
           (part.startsWith(QLatin1Char('t')) && isCharType(baseType(part.mid(1), &length, &scale)));
}

// The operands of [from, to) when only + joins them at its own level (two at least); nothing otherwise.
std::vector<Range> plusOperands(const Toks& t, size_t from, size_t to)
{
    static constexpr platform::sql::OpText kOthers[] = {"-",  "*",  "/",  "%",  "=", "<", ">",
                                                        "<=", ">=", "<>", "!=", "&", "|", "^"};
    std::vector<Range> operands;
    size_t start = from;
    int depth = 0;
    for (size_t k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.isOp("(") || x.is("CASE"))
            ++depth;
        else if (x.isOp(")") || x.is("END"))
            --depth;
        else if (depth != 0 || x.kind != Token::Op || k == start)
            continue; // a sign before its operand is no operator between two
        else if (x.isOp("+"))
            operands.push_back({std::exchange(start, k + 1), k});
        else if (std::any_of(std::begin(kOthers), std::end(kOthers),
                             [&](platform::sql::OpText w) { return x.isOp(w); }))
            return {};
    }
    if (operands.empty() || start >= to)
        return {};
    operands.push_back({start, to});
    return operands;
}

// The end of a select list that starts at k, at its own level.
size_t listEnd(const Toks& t, size_t k, size_t to)
{
    return levelStop(t, k, to, [](const Token& x) {
        return x.isOneOf({"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT",
                          "OPTION", "FOR"});
    });
}

// The expression of a select-list item without its alias; whether it had one.
Range withoutAlias(const Toks& t, Range item, bool* named)
{
    const Range whole = item;
    selectItemName(t, &item);
    *named = item != whole;
    return item;
}

Parts expressionType(const Toks& t, size_t from, size_t to, int depth = 0, StatementTables* tables = nullptr);

// A call's type by its function: a conversion's, a date function's, the type MAX, MIN and ISNULL take of
// their arguments; none when the function does not tell.
std::optional<Parts> callType(const Toks& t, size_t from, size_t to, int depth, StatementTables* tables)
{
    const auto settled = [](const QString& type) { return Parts{QLatin1Char('t') + type}; };
    const size_t close = to - 1;
    const auto args = splitCommas(t, from + 2, close);
    if (const QString type = conversionTarget(t, from, close, args); !type.isEmpty())
        return settled(type);
    // the clock read as rewritten, its type a text
    if (t[from].is("TSQL_NOW") && args.size() == 2 && t[args[1].first].kind == Token::String)
        return settled(t[args[1].first].text);
    // a set operation's column: its branches' parts
    if (args.size() >= 3 && t[from].text.compare(QLatin1String("tsql_branch_value"), Qt::CaseInsensitive) == 0) {
        Parts parts;
        for (size_t a = 2; a < args.size(); ++a)
            if (t[args[a].first].kind == Token::String)
                parts << t[args[a].first].text;
        return parts;
    }
    if ((t[from].is("DATEADD") && args.size() == 3) || (t[from].is("TSQL_DATEADD") && args.size() >= 3)) {
        // of its date's type: a date type written, or a column's own; a text converts to datetime
        const Parts date = expressionType(t, args[2].first, args[2].second, depth + 1, tables);
        if (date.size() == 1 && ((date[0].startsWith(QLatin1Char('t')) &&
                                  dateKind(QStringView(date[0]).mid(1)) != DateKind::None) ||
                                 date[0].startsWith(QLatin1String("nc"))))
            return date;
    }
    for (const auto& [name, type] : kFunctionTypes)
        if (t[from].kind == Token::Word && t[from].upper == QLatin1String(name))
            return settled(QLatin1String(type));
    if ((t[from].is("MAX") || t[from].is("MIN")) && args.size() == 1)
        return expressionType(t, args[0].first, args[0].second, depth + 1, tables);
    if (t[from].is("ISNULL") && args.size() == 2) {
        const Parts first = expressionType(t, args[0].first, args[0].second, depth + 1, tables);
        return first.isEmpty() ? expressionType(t, args[1].first, args[1].second, depth + 1, tables)
                               : first;
    }
    return std::nullopt;
}

// The one reading of an expression's type: numbers as the operators type them, the rest by the forms that
// tell it (conversions, date functions, the branches of CASE, ISNULL and COALESCE, a subquery's column).
// `tables`: the statement's, read once for all the parts of one expression (a chain of thousands of them).
Parts expressionType(const Toks& t, size_t from, size_t to, int depth, StatementTables* tables)
{
    if (from >= to || depth > 32)
        return {};
    if (to - from > 2 && t[to - 2].is("COLLATE"))
        to -= 2; // a collation changes no type
    std::optional<StatementTables> own;
    if (!tables)
        tables = &own.emplace(t);
    if (t[from].isOp("(") && matchParen(t, from) == to - 1) {
        if (from + 1 < to && t[from + 1].is("SELECT")) {
            const Range item = scalarItem(t, from + 1, to - 1);
            return expressionType(t, item.first, item.second, depth + 1, tables);
        }
        return expressionType(t, from + 1, to - 1, depth + 1, tables);
    }
    const auto settled = [](const QString& type) { return Parts{QLatin1Char('t') + type}; };
    if (to == from + 1 && t[from].is("NULL"))
        return {};
    if (to == from + 1 && t[from].is("CURRENT_TIMESTAMP"))
        return settled(QStringLiteral("datetime"));
    if (to == from + 1 && (t[from].kind == Token::String || t[from].kind == Token::NString))
        return settled(QStringLiteral("%1varchar(%2)")
                           .arg(QLatin1String(t[from].kind == Token::NString ? "n" : ""))
                           .arg(std::max<qsizetype>(t[from].text.size(), 1)));
    if (to == from + 1 && !declaredTypeOf(t[from]).isEmpty())
        return settled(declaredTypeOf(t[from]));
    if (to == from + 1 && t[from].kind == Token::Number &&
        t[from].text.contains(QLatin1Char('e'), Qt::CaseInsensitive) &&
        !t[from].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return settled(QStringLiteral("float"));
    size_t last = npos; // a CASE, COALESCE, IIF or CHOOSE: each result's parts
    if (const std::vector<Range> results = choiceResults(t, from, &last);
        !results.empty() && last == to - 1) {
        Parts parts;
        for (const auto& [a, b] : results)
            parts << expressionType(t, a, b, depth + 1, tables);
        return parts;
    }
    const bool call = t[from].kind == Token::Word && to > from + 2 && t[from + 1].isOp("(") &&
                      matchParen(t, from + 1) == to - 1;
    if (call && std::any_of(std::begin(kTextFunctions), std::end(kTextFunctions),
                            [&](ListedWord w) { return t[from].is(w); })) {
        const auto args = splitCommas(t, from + 2, to - 1);
        Parts parts;
        for (size_t a = 0; a < (t[from].is("CONCAT") || t[from].is("CONCAT_WS") ? args.size() : std::min<size_t>(args.size(), 1)); ++a)
            for (const QString& part : expressionType(t, args[a].first, args[a].second, depth + 1, tables))
                parts << asText(part);
        return parts;
    }
    // texts joined by + (a number among them makes the sum a number)
    if (!call) {
        const std::vector<Range> operands = plusOperands(t, from, to);
        Parts parts;
        bool text = false;
        for (const auto& [a, b] : operands) {
            const Parts operand = expressionType(t, a, b, depth + 1, tables);
            text = text || std::any_of(operand.begin(), operand.end(), textByForm);
            parts << operand;
        }
        if (text)
            return parts;
    }
    if (call)
        if (std::optional<Parts> parts = callType(t, from, to, depth, tables))
            return *parts;
    // a column of a derived table or a common table expression: its expression's type
    if (const bool qualified = to == from + 3 && t[from + 1].isOp(".");
        (to == from + 1 || qualified) && t[to - 1].isName() && depth < 8)
        if (const auto derived = tables->derivedExpression(qualified ? t[from].text : QString(), t[to - 1].text);
            !derived.empty()) {
            Parts parts; // each branch's, the type of highest precedence among them
            for (const auto& [a, b] : derived) {
                const QString own = tables->tableColumn({a, b}, t[to - 1].text);
                parts << (own.isEmpty() ? expressionType(t, a, b, depth + 1, tables) : Parts{QLatin1Char('n') + own});
            }
            return parts;
        }
    const QString number = TypeOf(t, from, to, tables, true).read().text();
    return number == QLatin1String("?") ? Parts() : Parts{QLatin1Char('n') + number};
}

// Whether results of these parts convert to the highest among them: a text beside what is no text, a value
// beside a date type's or money's, a column beside a fraction (money's, read when the statement runs) or
// beside columns alone; texts alone, and numbers beside numbers, keep their values.
bool resultsConvert(const QStringList& kinds)
{
    const auto higher = [](const QString& p) {
        return p.startsWith(u't') &&
               (dateKind(QStringView(p).mid(1)) != DateKind::None || typeFacts(p.mid(1)).money);
    };
    const auto column = [](const QString& p) { return p.startsWith(QLatin1String("nc")); };
    const auto whole = [&](const QString& p) {
        return column(p) || p.startsWith(QLatin1String("ni")) ||
               typeFacts(p.mid(1)).form == TypeFacts::Integer;
    };
    const auto any = [&kinds](const auto& f) { return std::any_of(kinds.begin(), kinds.end(), f); };
    const auto all = [&kinds](const auto& f) { return std::all_of(kinds.begin(), kinds.end(), f); };
    return kinds.size() > 1 && !all(textByForm) &&
           (any(textByForm) || any(higher) || all(column) || (any(column) && !all(whole)));
}

} // namespace

QStringList expressionTypeParts(const Toks& t, size_t from, size_t to)
{
    return expressionType(t, from, to);
}

QStringList expressionTypeParts(const Toks& t, size_t from, size_t to, StatementTables& tables)
{
    return expressionType(t, from, to, 0, &tables);
}

Toks convertedChoices(Toks t)
{
    // where a choice's results may be: a CASE, or a call of COALESCE, IIF or CHOOSE
    std::vector<std::vector<Range>> choices;
    for (size_t k = 0; k + 1 < t.size(); ++k)
        if (std::vector<Range> results = choiceResults(t, k); !results.empty())
            choices.push_back(std::move(results));
    if (choices.empty())
        return t;
    StatementTables tables(t);
    std::multimap<size_t, Toks> opens;
    std::multimap<size_t, Toks> closes;
    for (const std::vector<Range>& results : choices) {
        std::vector<std::pair<Range, QString>> typed;
        QStringList kinds;
        for (const Range& r : results) {
            const Parts parts = expressionType(t, r.first, r.second, 0, &tables);
            typed.push_back({r, parts.size() == 1 ? parts.front() : QString()});
            if (!kinds.contains(typed.back().second))
                kinds << typed.back().second;
        }
        // a result of several parts (none written) leaves the choice as it is
        if (kinds.contains(QString()) || !resultsConvert(kinds))
            continue;
        Toks partTokens;
        for (const QString& part : kinds)
            partTokens.insert(partTokens.end(), {op(","), str(part)});
        for (const auto& [r, part] : typed) {
            Token f = raw(QStringLiteral("tsql_branch_value"), t[r.first].spaceBefore);
            f.setUpper(f.text.toUpper());
            opens.insert({r.first, Toks{f, op("(")}});
            Toks close{op(","), numberToken(QString::number(kinds.indexOf(part)))};
            close.insert(close.end(), partTokens.begin(), partTokens.end());
            close.push_back(op(")"));
            closes.insert({r.second, std::move(close)});
        }
    }
    if (opens.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 8 * opens.size());
    for (size_t k = 0; k <= t.size(); ++k) {
        // an inner result ends before the outer one it is part of, and ends before the next begins
        for (auto [c, end] = closes.equal_range(k); c != end; ++c)
            out.insert(out.end(), c->second.begin(), c->second.end());
        for (auto [o, end] = opens.equal_range(k); o != end; ++o)
            out.insert(out.end(), o->second.begin(), o->second.end());
        if (k < t.size())
            out.push_back(t[k]);
    }
    return out;
}

namespace {

// A number type as a type name; an integer is told by its values, so it has none.
QString numberTypeName(const std::optional<NumberType>& n)
{
    return n && !n->integer ? declaredNumberName(*n) : QString();
}

struct PartType {
    QString name; // empty when not known
    std::optional<NumberType> number;
    int rank = -1;
};

PartType partType(const QString& part, const DeclaredColumnType& declared)
{
    PartType p;
    if (part.startsWith(QLatin1Char('t'))) {
        p.name = part.mid(1);
        p.number = declaredNumberType(p.name);
    } else {
        QString alone;
        const QStringView text = QStringView(part).mid(1);
        const auto read = [&](const QString& tables, const QString& column) {
            return alone = declared(tables, column);
        };
        if (!readNumberType(text, read, &p.number))
            return {};
        if (part.startsWith(QLatin1Char('s'))) {
            // a text function's result: its argument's type when a column's of a text, else a varchar
            p.number.reset();
            p.name = textResultType(text.startsWith(u'c') ? alone : QString()).toLower();
            p.rank = dataTypePrecedence(p.name);
            return p;
        }
        // a column alone keeps its declared type, whatever it is
        p.name = text.startsWith(u'c') ? alone.toLower() : numberTypeName(p.number);
    }
    // a bit or a float reads by its own name, never as the integer or decimal the operators count it as
    const QString base = p.name.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    if (p.number && (base == QLatin1String("bit") || p.number->approximate))
        p.number.reset();
    p.rank = p.number           ? dataTypePrecedence(p.number->money     ? QStringLiteral("money")
                                                     : p.number->integer ? QStringLiteral("int")
                                                                         : QStringLiteral("decimal"))
             : p.name.isEmpty() ? -1
                                : dataTypePrecedence(p.name);
    return p;
}

// The type of the parts together: the one of highest precedence; numbers joined as the operators join them.
QString commonType(const Parts& parts, const DeclaredColumnType& declared)
{
    PartType best;
    std::optional<NumberType> numbers;
    bool anyNumber = false;
    // a set operation's branches join numbers by their rule, the operands of + and CASE by +'s
    const QChar join =
        !parts.isEmpty() && (parts.front() == QLatin1String("u") || parts.front() == QLatin1String("U")) ? u'|'
                                                                                                       : u'+';
    // A settled type reads the same wherever it stands: the branches of a long CASE read each one once.
    QHash<QString, PartType> settled;
    const bool many = parts.size() > 8;
    for (const QString& part : parts) {
        const bool keep = many && part.startsWith(QLatin1Char('t'));
        auto known = keep ? settled.constFind(part) : settled.constEnd();
        if (keep && known == settled.constEnd())
            known = settled.insert(part, partType(part, declared));
        const PartType p = keep ? *known : partType(part, declared);
        if (p.rank < 0)
            continue;
        if (p.rank > best.rank)
            best = p;
        if (p.number) {
            numbers = anyNumber ? combinedType(numbers, join, p.number) : p.number;
            anyNumber = true;
        }
    }
    if (best.rank < 0)
        return {};
    return best.number ? numberTypeName(numbers) : best.name;
}

// Texts, binaries and anything else are told by their values, as before: a type is kept only where it changes
// how a value reads (a date, a bit, a scale, a float).
QString shownByType(const QString& type, const Parts& parts = {})
{
    // a set operation's column of columns keeps its type whatever it is, as the columns alone kept theirs
    if (!parts.isEmpty() && parts.front() == QLatin1String("U"))
        return type;
    // the numbers and the dates: bit up to datetime2 by precedence
    const auto rank = [](const QString& name) { return dataTypePrecedence(name); };
    return rank(type) >= rank(QStringLiteral("bit")) && rank(type) <= rank(QStringLiteral("datetime2"))
               ? type
               : QString();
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

// The parts of a set operation's column at `place` when its branches' differ: every branch's, after "u" ("U"
// when the first branch's item is a column); else `own`.
Parts branchParts(const Toks& t, const std::vector<std::vector<Range>>& branches, size_t place, const Parts& own,
                  bool column)
{
    Parts parts;
    bool differ = false;
    for (const auto& items : branches) {
        if (place >= items.size())
            return own;
        Range item = items[place];
        selectItemName(t, &item);
        const Parts one = expressionType(t, item.first, item.second);
        differ = differ || (!parts.isEmpty() && !one.isEmpty() && one != parts.mid(0, one.size()));
        parts << one;
    }
    if (!differ)
        return own;
    parts.prepend(column ? QStringLiteral("U") : QStringLiteral("u")); // joined as a set operation's branches are
    return parts;
}

// The type a SELECT INTO column made of [from, to) is declared with, where its form settles it without the
// tables: a literal's (int, numeric(p,s), varchar(n)), a conversion's, a function's result; empty where it
// depends on columns, where its form does not tell, or where only integers of unknown width make it.
QString declaredIntoType(const Toks& t, size_t from, size_t to)
{
    if (to == from + 1 && t[from].kind == Token::Number &&
        !t[from].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) &&
        !t[from].text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const auto n = literalNumberType(t[from].text);
        return !n           ? QString()
               : n->integer ? QStringLiteral("int")
                            : QStringLiteral("numeric(%1,%2)").arg(n->precision).arg(n->scale);
    }
    bool columns = false;
    const QString type = expressionTypeName(t, from, to, [&](const QString&, const QString&) {
        columns = true;
        return QString();
    });
    return columns || typeFacts(type).form == TypeFacts::Integer ? QString() : type;
}

} // namespace

std::vector<ResultColumn> resultColumns(const Toks& t, bool into)
{
    if (t.empty() || !t[0].is("SELECT"))
        return {};
    const size_t k = selectListStart(t, 1, t.size());
    if (k >= t.size())
        return {};
    std::vector<ResultColumn> columns;
    bool differs = false;
    bool derived = false; // a derived table's column is of its expression's type
    for (size_t j = k; j + 1 < t.size() && !derived; ++j)
        derived = t[j].isOp("(") && t[j + 1].is("SELECT");
    // a set operation's column is of the type of highest precedence among its branches'
    const auto branches = branchItems(t, 0, t.size());
    size_t place = 0;
    for (const Range& item : splitCommas(t, k, listEnd(t, k, t.size()))) {
        const size_t at = place++;
        // `*` stands for columns of its own: the places of those after it are not known.
        for (size_t j = item.first; j < item.second; ++j)
            if (t[j].isOp("*") && (j + 1 == item.second || j == item.first || t[j - 1].isOp(".")))
                return {};
        bool named = false;
        const auto [from, to] = withoutAlias(t, item, &named);
        const bool column = isColumnName(t, from, to);
        ResultColumn c;
        c.unnamed = !named && !column;
        // a column as it is keeps the type SQLite declares for it, a derived table's its expression's
        if (column && derived) {
            const QString number = numberTypeTextOf(t, from, to);
            if (number != QLatin1String("?") && !number.startsWith(QLatin1Char('c')))
                c.pending = Parts{QLatin1Char('n') + number};
        } else if (!column) {
            // a text function's result is shown by its value, whatever its argument
            c.pending = expressionType(t, from, to);
            c.pending.removeIf([](const QString& part) { return part.startsWith(QLatin1Char('s')); });
        }
        if (branches.size() > 1) {
            c.pending = branchParts(t, branches, at, c.pending, column);
        } else if (const QString type = into && !column ? declaredIntoType(t, from, to) : QString();
                   !type.isEmpty()) {
            c.type = type;
            c.pending.clear();
        }
        if (!c.pending.isEmpty()) {
            // what the text settles alone is known now; what depends on columns, when the statement runs
            bool columns = false;
            const QString type = commonType(c.pending, [&](const QString&, const QString&) {
                columns = true;
                return QString();
            });
            if (!columns) {
                c.type = shownByType(type, c.pending);
                c.pending.clear();
            }
        }
        differs = differs || c.unnamed || !c.type.isEmpty() || !c.pending.isEmpty();
        columns.push_back(std::move(c));
    }
    return differs ? columns : std::vector<ResultColumn>{};
}

namespace {

// An integer type by its precision.
QString integerTypeName(const NumberType& n)
{
    return n.precision <= 3 ? QStringLiteral("tinyint")
           : n.precision <= 5 ? QStringLiteral("smallint")
           : n.precision <= 10 ? QStringLiteral("int")
                               : QStringLiteral("bigint");
}

// Texts joined by +: the text type of their lengths together (a literal's its own), national when one is;
// empty when an operand is no text or its length is not known.
QString joinedTextType(const Toks& t, size_t from, size_t to, const DeclaredColumnType& declared)
{
    qint64 length = 0;
    bool national = false;
    bool max = false;
    const std::vector<Range> operands = plusOperands(t, from, to);
    for (const auto& [a, b] : operands) {
        QString type;
        if (b == a + 1 && (t[a].kind == Token::String || t[a].kind == Token::NString)) {
            national = national || t[a].kind == Token::NString;
            length += std::max<qint64>(1, t[a].text.size());
            continue;
        }
        if ((b == a + 1 && t[a].isName()) || (b == a + 3 && t[a + 1].isOp(".") && t[a + 2].isName()))
            type = declared(QString(), t[b - 1].text);
        else if (const Parts parts = expressionType(t, a, b); parts.size() == 1 && parts[0].startsWith(u't'))
            type = parts[0].mid(1);
        int size = 0;
        int scale = -1;
        const QString base = baseType(type, &size, &scale);
        if (!(base == QLatin1String("varchar") || base == QLatin1String("char") ||
              base == QLatin1String("nvarchar") || base == QLatin1String("nchar")))
            return {};
        national = national || base.startsWith(u'n');
        // no length is one; max (or -1) is none
        const bool sized = type.contains(QLatin1Char('('));
        max = max || size < 0 || (sized && size == 0);
        length += sized ? size : 1;
    }
    if (operands.empty())
        return {};
    const int cap = national ? 4000 : 8000;
    const QString name = QLatin1String(national ? "nvarchar" : "varchar");
    return max ? name + QLatin1String("(max)") : QStringLiteral("%1(%2)").arg(name).arg(std::min<qint64>(length, cap));
}

} // namespace

QString expressionTypeName(const Toks& t, size_t from, size_t to, const DeclaredColumnType& declared)
{
    const Parts parts = expressionType(t, from, to);
    if (QString type = commonType(parts, declared); !type.isEmpty()) {
        // texts joined by + are as long as they are together
        int length = 0;
        int scale = -1;
        const QString joined = parts.size() > 1 && isCharType(baseType(type, &length, &scale))
                                   ? joinedTextType(t, from, to, declared)
                                   : QString();
        return joined.isEmpty() ? type : joined;
    }
    // integers, which commonType leaves to their values
    std::optional<NumberType> numbers;
    for (const QString& part : parts) {
        const PartType p = partType(part, declared);
        if (!p.number || !p.number->integer)
            return joinedTextType(t, from, to, declared);
        numbers = numbers ? combinedType(numbers, u'+', p.number) : p.number;
    }
    return numbers ? integerTypeName(*numbers) : joinedTextType(t, from, to, declared);
}

DeclaredColumnType storedTypes(sqlite3* h, ConstraintCatalogue* catalogue)
{
    return [h, catalogue](const QString& tables, const QString& column) {
        if (tables.isEmpty()) // a schema function's result
            return catalogue ? catalogue->functionType(column) : QString();
        return functions::columnType(h, tables, column);
    };
}

// The type of a value whose type parts are `parts`: the one of highest precedence among them, its columns and
// schema functions read against the connection; empty when they do not tell, or tell an integer.
static QString partsType(sqlite3* h, ConstraintCatalogue* catalogue, const QStringList& parts)
{
    return commonType(parts, storedTypes(h, catalogue));
}

void readResultTypes(sqlite3* h, ConstraintCatalogue* catalogue, std::vector<ResultColumn>& columns)
{
    for (ResultColumn& c : columns)
        if (!c.pending.isEmpty())
            c.type = shownByType(partsType(h, catalogue, c.pending), c.pending);
}

} // namespace dialect::detail
