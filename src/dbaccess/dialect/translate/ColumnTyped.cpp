// Values whose type the declared type of a column, read when the statement runs, decides: LIKE's pattern
// beside a column, ISNULL's replacement, DATALENGTH and REPLICATE of a column, DATEADD of a column.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/ImplicitCollation.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

namespace dialect::detail {

namespace {

// A column written as a name (plain or qualified), whose declared type decides a value when the statement
// runs.
struct ColumnValue {
    QString qualifier;
    QString column;
};

std::optional<ColumnValue> columnValue(const Toks& t, size_t from, size_t to)
{
    ColumnValue c;
    return plainColumn(t, {from, to}, &c.qualifier, &c.column) ? std::optional(c) : std::nullopt;
}

// One statement's tokens copied to `out` as far as a call wraps a value in them.
class ColumnTypedRewrite {
public:
    explicit ColumnTypedRewrite(const Toks& t) : t(t), collations(t) {}

    // ISNULL's replacement (at k) takes the type of the column named as its first argument.
    void typedReplacement(size_t k);
    // LIKE's pattern (LIKE at k) says how it matches: in an accent-insensitive collation named beside it, or
    // by its column's type and collation.
    void likePattern(size_t k);
    // The tokens rewritten; empty when nothing was.
    Toks result();

    size_t copied = 0; // the tokens before this are in out

private:
    QString candidates(const ColumnValue& c)
    {
        if (!tables)
            tables.emplace(t);
        return tables->candidates(c.qualifier);
    }
    // out gets t up to `from`, then f(t[from, end), texts...)
    void wrap(const char* f, size_t from, size_t end, std::initializer_list<QString> texts);

    const Toks& t;
    ImplicitCollations collations;
    Toks out;
    std::optional<StatementTables> tables;
};

void ColumnTypedRewrite::wrap(const char* f, size_t from, size_t end, std::initializer_list<QString> texts)
{
    out.insert(out.end(), t.begin() + qsizetype(copied), t.begin() + qsizetype(from));
    Token call = raw(QString::fromLatin1(f), t[from].spaceBefore);
    call.setUpper(call.text.toUpper());
    out.push_back(call);
    out.push_back(op("("));
    const size_t first = out.size();
    out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(end));
    out[first].spaceBefore = false;
    for (const QString& a : texts) {
        out.push_back(op(","));
        out.push_back(str(a));
    }
    out.push_back(op(")"));
    copied = end;
}

void ColumnTypedRewrite::typedReplacement(size_t k)
{
    const size_t close = matchParen(t, k + 1);
    if (close == npos)
        return;
    const auto args = splitCommas(t, k + 2, close);
    if (args.size() != 2)
        return;
    // a schema function's call is of its RETURNS type: a column of no tables
    const bool call = isSchemaFunction(t[args[0].first]) && args[0].first + 1 < args[0].second &&
                      matchParen(t, args[0].first + 1) + 1 == args[0].second;
    const auto c = call ? std::optional<ColumnValue>(ColumnValue{QString(), t[args[0].first].text})
                        : columnValue(t, args[0].first, args[0].second);
    if (!c)
        return;
    // a whole number fits any column; a text or a fraction takes the column's type
    const Token& r = t[args[1].first];
    if (args[1].second == args[1].first + 1 && r.kind == Token::Number && !r.text.contains(QLatin1Char('.')))
        return;
    const QString in = call ? QString() : candidates(*c);
    if (call || !in.isEmpty())
        wrap("tsql_typed_as_column", args[1].first, args[1].second, {in, c->column});
}

void ColumnTypedRewrite::likePattern(size_t k)
{
    // the pattern: up to what ends LIKE's right operand
    const size_t end = levelStop(t, k + 1, t.size(), [](const Token& x) {
        return x.isOp(",") || x.isOp(";") || x.isOp("=") || x.isOp("<") || x.isOp(">") || x.isOp("<>") ||
               x.isOp("!=") || x.isOp("<=") || x.isOp(">=") ||
               (x.kind == Token::Word && isKeyword(x, EndsOperand));
    });
    if (end == k + 1)
        return;
    size_t value = k; // one past LIKE's value
    if (t[value - 1].is("NOT"))
        --value;
    // the collation LIKE matches in, by precedence: a COLLATE clause's beside it, else a column's either
    // operand brings (the column's own where one stands alone, read when the statement runs)
    const Token* named = end + 1 < t.size() && t[end].is("COLLATE") ? &t[end + 1]
                         : value >= 3 && t[value - 2].is("COLLATE") ? &t[value - 1]
                                                                    : nullptr;
    if (named && named == &t[value - 1])
        value -= 2;
    std::optional<ColumnValue> c;
    if (value >= 3 && t[value - 2].isOp(".") && !(value >= 4 && t[value - 4].isOp(".")))
        c = columnValue(t, value - 3, value);
    if (!c && value >= 1 && !(value >= 2 && t[value - 2].isOp(".")))
        c = columnValue(t, value - 1, value);
    if (!c)
        c = columnValue(t, k + 1, end);
    if (c) {
        const QString in = candidates(*c);
        if (in.isEmpty())
            return;
        if (named)
            return wrap("tsql_column_pattern", k + 1, end, {in, c->column, named->text});
        return wrap("tsql_column_pattern", k + 1, end, {in, c->column});
    }
    QString collation = named ? named->text : QString();
    if (!named && collations.active()) {
        const size_t from = boundOperandStart(t, value);
        ExpressionCollation implicit = from < value ? collations.of(from, value) : ExpressionCollation();
        if (implicit.name.isEmpty())
            implicit = collations.of(k + 1, end);
        if (implicit.other.isEmpty())
            collation = implicit.name;
    }
    if (const CollationRules r = collationRules(collation); r.accentless || r.caseSensitive)
        wrap("tsql_collated_pattern", k + 1, end, {collation});
}

Toks ColumnTypedRewrite::result()
{
    if (copied == 0)
        return {};
    out.insert(out.end(), t.begin() + qsizetype(copied), t.end());
    return std::move(out);
}

} // namespace

// Where the declared type of a column, read when the statement runs, decides a value: LIKE beside an nvarchar
// or nchar column counts the value's trailing blanks, as beside N'...' (tsql_column_pattern marks the
// pattern, with its column's collation); ISNULL of a column is of the column's type, so its replacement is
// cut to a text column's length or converted to a number column's type (tsql_typed_as_column). The column
// is written as a name: LIKE's value (or else its pattern), ISNULL's first argument.
Toks rewriteColumnTyped(Toks t)
{
    std::vector<size_t> at;
    for (size_t k = 1; k + 1 < t.size(); ++k)
        if (t[k].is("LIKE") || (t[k].is("IFNULL") && t[k + 1].isOp("(") && !t[k - 1].isOp(".")))
            at.push_back(k);
    if (at.empty())
        return t;
    ColumnTypedRewrite rewrite(t);
    for (const size_t k : at) {
        if (k < rewrite.copied)
            continue;
        if (t[k].is("IFNULL"))
            rewrite.typedReplacement(k);
        else
            rewrite.likePattern(k);
    }
    Toks out = rewrite.result();
    if (out.empty())
        return t;
    return out;
}

namespace {

// The expression whose type a value takes: ISNULL's first argument, through parentheses.
Range typingArgument(const Toks& t, Range r)
{
    for (;;) {
        if (r.second - r.first >= 2 && t[r.first].isOp("(") && matchParen(t, r.first) == r.second - 1) {
            r = {r.first + 1, r.second - 1};
            continue;
        }
        if (r.second - r.first < 4 || !t[r.first].is("IFNULL") || !t[r.first + 1].isOp("(") ||
            matchParen(t, r.first + 1) != r.second - 1)
            return r;
        const auto args = splitCommas(t, r.first + 2, r.second - 1);
        if (args.size() != 2)
            return r;
        r = args[0];
    }
}

// The type a value's written form tells: a conversion's, a variable's declared one, an integer literal's
// (int); empty for others.
QString writtenType(const Toks& t, Range r)
{
    if (r.second == r.first + 1 && t[r.first].kind == Token::Variable)
        return declaredTypeOf(t[r.first]);
    if (r.second - r.first >= 4 && t[r.first].is("TSQL_CONVERT") && t[r.first + 1].isOp("(") &&
        t[r.first + 2].kind == Token::String && matchParen(t, r.first + 1) == r.second - 1)
        return t[r.first + 2].text;
    // a whole number is an int, past int's range a numeric of its digits
    if (r.second == r.first + 1 && t[r.first].kind == Token::Number) {
        const auto number = literalNumberType(t[r.first].text);
        if (number && !number->approximate && number->scale == 0 &&
            !t[r.first].text.contains(QLatin1Char('.')))
            return number->integer ? QStringLiteral("int") : QStringLiteral("numeric(%1,0)").arg(number->precision);
    }
    return {};
}

// What tells the type of DATEADD's date, which is its result's, as the call's last arguments: a written date
// type ('datetime': a conversion, a variable, the clock, a DATEADD of those) or a column's tables and name;
// none when the form does not tell.
QStringList dateTypeArguments(const Toks& t, Range r, StatementTables& tables, int depth = 0)
{
    while (r.second - r.first >= 2 && t[r.first].isOp("(") && matchParen(t, r.first) == r.second - 1)
        r = {r.first + 1, r.second - 1};
    if (const auto c = columnValue(t, r.first, r.second)) {
        const QString in = tables.candidates(c->qualifier);
        return in.isEmpty() ? QStringList() : QStringList{in, c->column};
    }
    if (const QString type = writtenType(t, r); dateKind(type) != DateKind::None)
        return {type};
    const bool call =
        r.second - r.first >= 4 && t[r.first + 1].isOp("(") && matchParen(t, r.first + 1) == r.second - 1;
    if (call && t[r.first].is("TSQL_NOW") && t[r.second - 2].kind == Token::String)
        return {t[r.second - 2].text};
    if (!call || !t[r.first].is("TSQL_DATEADD") || depth > 16)
        return {};
    const auto args = splitCommas(t, r.first + 2, r.second - 1);
    if (args.size() == 4 && t[args[3].first].kind == Token::String)
        return {t[args[3].first].text};
    return args.size() == 3 ? dateTypeArguments(t, args[2], tables, depth + 1) : QStringList();
}

} // namespace

// DATALENGTH counts a varchar's characters and twice an nvarchar's, a char(n) column's n, a number's type's
// bytes; REPLICATE of an nchar or nvarchar stops at 4,000 characters; DATEADD is of its date's type;
// SQL_VARIANT_PROPERTY answers of its value's type. A plain
// column's declared type tells which when the statement runs (literals are told apart before, where N'...' is
// still written so); a conversion or a literal tells it by its form, ISNULL by its first argument.
Toks rewriteTextLengths(Toks t)
{
    struct Edit {
        size_t name;
        QString to;
        QStringList extra; // arguments added before the call's closing parenthesis
    };
    std::vector<Edit> edits;
    std::map<size_t, size_t> closes; // closing parenthesis -> its edit
    std::optional<StatementTables> tables;
    for (size_t k = 1; k + 2 < t.size(); ++k) {
        if (t[k].is("TSQL_DATEADD") && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            const auto args = close == npos ? std::vector<Range>{} : splitCommas(t, k + 2, close);
            if (args.size() != 3)
                continue;
            if (!tables)
                tables.emplace(t);
            if (QStringList type = dateTypeArguments(t, args[2], *tables); !type.isEmpty()) {
                closes[close] = edits.size();
                edits.push_back({k, QStringLiteral("tsql_dateadd"), std::move(type)});
            }
            continue;
        }
        if (t[k].is("SQL_VARIANT_PROPERTY") && t[k + 1].isOp("(") && !t[k - 1].isOp(".")) {
            const size_t close = matchParen(t, k + 1);
            const auto args = close == npos ? std::vector<Range>{} : splitCommas(t, k + 2, close);
            if (args.size() != 2)
                continue;
            if (!tables)
                tables.emplace(t);
            QStringList type;
            if (QString written = writtenType(t, args[0]); !written.isEmpty())
                type = {std::move(written)};
            else
                type = dateTypeArguments(t, args[0], *tables);
            if (!type.isEmpty()) {
                closes[close] = edits.size();
                edits.push_back({k, QStringLiteral("tsql_variant_property"), std::move(type)});
            }
            continue;
        }
        const bool length = t[k].is("DATALENGTH");
        if (!(length || t[k].is("REPLICATE")) || !t[k + 1].isOp("(") || t[k - 1].isOp("."))
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            continue;
        const auto args = splitCommas(t, k + 2, close);
        if (args.size() != (length ? 1u : 2u))
            continue;
        const Range value = length ? typingArgument(t, args[0]) : args[0];
        const auto c = columnValue(t, value.first, value.second);
        if (!c && length) {
            if (const QString type = writtenType(t, value); !type.isEmpty()) {
                closes[close] = edits.size();
                edits.push_back({k, QStringLiteral("tsql_datalength"), {type}});
            }
            continue;
        }
        if (!c)
            continue;
        if (!tables)
            tables.emplace(t);
        // a derived table's or common table expression's column is of its expression's type
        if (QStringList type = length && !tables->derivedExpression(c->qualifier, c->column).empty()
                                   ? resultTypeArguments(t, value)
                                   : QStringList();
            !type.isEmpty()) {
            closes[close] = edits.size();
            edits.push_back({k, QStringLiteral("tsql_datalength"), std::move(type)});
            continue;
        }
        const QString in = tables->candidates(c->qualifier);
        if (in.isEmpty())
            continue;
        closes[close] = edits.size();
        edits.push_back({k,
                         length ? QStringLiteral("tsql_datalength") : QStringLiteral("tsql_replicate_column"),
                         {in, c->column}});
    }
    if (edits.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 4 * edits.size());
    size_t next = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (next < edits.size() && edits[next].name == k) {
            Token f = raw(edits[next].to, t[k].spaceBefore);
            f.setUpper(f.text.toUpper());
            out.push_back(f);
            ++next;
            continue;
        }
        if (const auto e = closes.find(k); e != closes.end())
            for (const QString& a : edits[e->second].extra) {
                out.push_back(op(","));
                out.push_back(str(a));
            }
        out.push_back(t[k]);
    }
    return out;
}

QStringList resultTypeArguments(const Toks& t, Range r)
{
    const QStringList parts = expressionTypeParts(t, r.first, r.second);
    if (parts.isEmpty())
        return {};
    int length = 0;
    int scale = -1;
    const auto text = [&](const QString& part) {
        return part.startsWith(QLatin1Char('t')) && isCharType(baseType(part.mid(1), &length, &scale));
    };
    // texts joined: national when one is, else of the one column's or function's type among them
    QString part = parts.front();
    if (parts.size() > 1) {
        if (std::any_of(parts.begin(), parts.end(), [](const QString& p) { return p.startsWith(u"tn"); }))
            return {QStringLiteral("nvarchar")};
        // values of several types (a CASE's or a COALESCE's results): of the highest, read as it runs where a
        // column decides
        if (std::none_of(parts.begin(), parts.end(),
                         [&](const QString& p) { return text(p) || p.startsWith(u's'); })) {
            bool deferred = false;
            const QString settled = settledType(parts, &deferred);
            return deferred           ? QStringList{QLatin1String(functions::kPartsArgument)} + parts
                   : settled.isEmpty() ? QStringList()
                                       : QStringList{settled};
        }
        QStringList others = parts;
        others.removeIf(text);
        others.removeDuplicates();
        if (others.isEmpty())
            return {QStringLiteral("varchar")};
        if (others.size() > 1 || !QStringView(others.front()).mid(1).startsWith(u'c'))
            return {};
        part = QLatin1Char('s') + others.front().mid(1); // counted as a text of the column's type
    }
    if (part.startsWith(QLatin1Char('t')))
        return {part.mid(1)};
    QString tables;
    QString column;
    std::optional<NumberType> type;
    const QStringView typeText = QStringView(part).mid(1);
    const auto named = [&](const QString& in, const QString& name) {
        tables = in;
        column = name;
        return QString();
    };
    if (!typeText.startsWith(QLatin1Char('c')) || !readNumberType(typeText, named, &type) || column.isEmpty())
        return part.startsWith(QLatin1Char('s')) ? QStringList{QStringLiteral("varchar")} : QStringList();
    if (part.startsWith(QLatin1Char('s')))
        return {tables, column, QStringLiteral("1")};
    return {tables, column};
}

} // namespace dialect::detail
