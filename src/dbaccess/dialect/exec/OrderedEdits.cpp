// The comparisons, ORDER BY items and MIN/MAX the translator found over amounts that may be past a double,
// written anew when the statement runs and its columns' types say they may hold one.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/exec/Program.h"
#include "dbaccess/dialect/text/Tokens.h"

namespace dialect::detail {

namespace {

bool plainColumn(const Toks& t, size_t from, size_t to)
{
    return (to == from + 1 && t[from].isName()) ||
           (to == from + 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName());
}

// A number literal a double holds as written, signed or not: SQLite compares it with numbers exactly.
bool plainNumber(const Toks& t, size_t from, size_t to)
{
    if (to == from + 2 && (t[from].isOp("-") || t[from].isOp("+")))
        ++from;
    if (to != from + 1 || t[from].kind != Token::Number ||
        t[from].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return false;
    int digits = 0;
    for (const QChar c : t[from].text) {
        if (c == u'e' || c == u'E')
            return false;
        digits += c.isDigit() ? 1 : 0;
    }
    return digits <= 15;
}

// The operator, seen from the other side when `mirrored`.
QString comparisonSign(const Token& x, bool mirrored)
{
    QString s = x.text;
    if (mirrored)
        s = s.startsWith(u'<') ? QLatin1Char('>') + s.mid(1) : QLatin1Char('<') + s.mid(1);
    return s;
}

void append(Toks* out, const Toks& t, size_t from, size_t to)
{
    out->insert(out->end(), t.begin() + qsizetype(from), t.begin() + qsizetype(to));
}

Token sign(const QString& s)
{
    Token x = op("<", true);
    x.text = s;
    return x;
}

Toks openCall(const char* name, bool space)
{
    return Toks{raw(QLatin1String(name), space), op("(")};
}

// A variable alone as an operand, as its name in lower case; empty for anything else.
QString variableOperand(const Toks& t, Range operand)
{
    while (operand.second - operand.first >= 3 && t[operand.first].isOp("(") &&
           matchParen(t, operand.first) == operand.second - 1) {
        ++operand.first;
        --operand.second;
    }
    return operand.second == operand.first + 1 && t[operand.first].kind == Token::Variable &&
                   !t[operand.first].text.startsWith(QLatin1String("@@"))
               ? t[operand.first].text.toLower()
               : QString();
}

// Which operands of a place may hold an amount past a double. A variable holding an amount a double holds,
// beside numbers only, compares as SQLite compares numbers, as a literal does; beside a text, the exact
// comparison keeps the server's conversion.
std::vector<bool> wideOperands(const Toks& t, const ColumnTexts::Ordered& o,
                               const std::function<bool(const QString&)>& mayHoldWide,
                               const VariableValues* values)
{
    std::vector<bool> wides;
    for (const QString& type : o.types)
        wides.push_back(type == QLatin1String("w") || (!type.isEmpty() && mayHoldWide(type)));
    if (!values || (o.kind != ColumnTexts::Ordered::Compare && o.kind != ColumnTexts::Ordered::Between) ||
        !std::all_of(o.types.begin(), o.types.end(), [&](const QString& type) {
            return type == QLatin1String("w") || (!type.isEmpty() && values->number(type));
        }))
        return wides;
    const Range compared[] = {{o.a, o.b}, {o.b + 1, o.c}};
    const Range between[] = {{o.a, o.b}, {o.c + 1, o.d}, {o.d + 1, o.e}};
    for (size_t i = 0; i < wides.size() && i < 3; ++i) {
        if (!wides[i])
            continue;
        const Range operand =
            o.kind == ColumnTexts::Ordered::Compare ? (i < 2 ? compared[i] : Range{}) : between[i];
        // a variable's value written in its place (a procedure's argument) is a literal now
        if (plainNumber(t, operand.first, operand.second)) {
            wides[i] = false;
            continue;
        }
        const QString name = values->variables ? variableOperand(t, operand) : QString();
        if (!name.isEmpty() && values->variables->narrow(name))
            wides[i] = false;
    }
    return wides;
}

// A comparison written exactly. A wide column beside a plain number keeps SQLite's comparison, which an index
// serves and which is right for every number; the exact one decides for the blobs it lets through (> and >=)
// or the blobs it leaves out (< and <=).
void compareEdits(const Toks& t, const ColumnTexts::Ordered& o, const std::vector<bool>& wides,
                  std::vector<TokenEdit>* out, std::vector<TokenEdit>* closing)
{
    const bool space = t[o.a].spaceBefore;
    const bool columnLeft = wides[0] && plainColumn(t, o.a, o.b) && plainNumber(t, o.b + 1, o.c);
    const bool columnRight = wides[1] && plainColumn(t, o.b + 1, o.c) && plainNumber(t, o.a, o.b);
    if (!columnLeft && !columnRight) {
        out->push_back({o.a, o.a, openCall("tsql_exact_compare", space)});
        out->push_back({o.b, o.b + 1, {op(",")}});
        closing->push_back(
            {o.c, o.c, {op(")"), sign(comparisonSign(t[o.b], false)), raw(QStringLiteral("0"))}});
        return;
    }
    const QString s = comparisonSign(t[o.b], columnRight);
    const Range column = columnLeft ? Range{o.a, o.b} : Range{o.b + 1, o.c};
    const Range number = columnLeft ? Range{o.b + 1, o.c} : Range{o.a, o.b};
    const bool above = s.startsWith(u'>');
    Toks with{op("(", space)};
    append(&with, t, column.first, column.second);
    with.push_back(sign(s));
    append(&with, t, number.first, number.second);
    with.push_back(word(above ? "AND" : "OR"));
    with.push_back(op("(", true));
    append(&with, t, column.first, column.second);
    with.push_back(raw(QLatin1String(above ? "< X''" : ">= X''")));
    with.push_back(word(above ? "OR" : "AND"));
    with.push_back(raw(QStringLiteral("tsql_exact_compare")));
    with.push_back(op("("));
    append(&with, t, column.first, column.second);
    with.push_back(op(","));
    append(&with, t, number.first, number.second);
    with.push_back(op(")"));
    with.push_back(sign(s));
    with.push_back(raw(QStringLiteral("0")));
    with.push_back(op(")"));
    with.push_back(op(")"));
    with[1].spaceBefore = false;
    out->push_back({o.a, o.c, std::move(with)});
}

// A [NOT] BETWEEN written exactly; beside plain numbers, SQLite's BETWEEN or a blob in range.
void betweenEdits(const Toks& t, const ColumnTexts::Ordered& o, const std::vector<bool>& wides,
                  std::vector<TokenEdit>* out, std::vector<TokenEdit>* closing)
{
    const bool space = t[o.a].spaceBefore;
    const bool negated = o.c > o.b;
    if (wides[0] && plainColumn(t, o.a, o.b) && plainNumber(t, o.c + 1, o.d) &&
        plainNumber(t, o.d + 1, o.e)) {
        Toks with;
        if (negated)
            with.push_back(word("NOT", space));
        with.push_back(op("(", space || negated));
        append(&with, t, o.a, o.b);
        with[with.size() - (o.b - o.a)].spaceBefore = false;
        with.push_back(word("BETWEEN"));
        append(&with, t, o.c + 1, o.e);
        with.push_back(word("OR"));
        with.push_back(op("(", true));
        append(&with, t, o.a, o.b);
        with.push_back(raw(QStringLiteral(">= X'' AND tsql_exact_between")));
        with.push_back(op("("));
        append(&with, t, o.a, o.b);
        with.push_back(op(","));
        append(&with, t, o.c + 1, o.d);
        with.push_back(op(","));
        append(&with, t, o.d + 1, o.e);
        with.push_back(op(")"));
        with.push_back(op(")"));
        with.push_back(op(")"));
        out->push_back({o.a, o.e, std::move(with)});
        return;
    }
    Toks open;
    if (negated)
        open.push_back(word("NOT", space));
    const Toks name = openCall("tsql_exact_between", space || negated);
    open.insert(open.end(), name.begin(), name.end());
    out->push_back({o.a, o.a, std::move(open)});
    out->push_back({o.b, o.c + 1, {op(",")}});
    out->push_back({o.d, o.d + 1, {op(",")}});
    closing->push_back({o.e, o.e, {op(")")}});
}

// An ORDER BY item by its sort key; a place in the select list by its expression's.
void sortEdits(const Toks& t, const ColumnTexts::Ordered& o, std::vector<TokenEdit>* out,
               std::vector<TokenEdit>* closing)
{
    const bool space = t[o.a].spaceBefore;
    if (o.d > o.c) {
        Toks with = openCall("tsql_sort_key", space);
        append(&with, t, o.c, o.d);
        with.push_back(op(")"));
        out->push_back({o.a, o.b, std::move(with)});
        return;
    }
    out->push_back({o.a, o.a, openCall("tsql_sort_key", space)});
    closing->push_back({o.b, o.b, {op(")")}});
}

// An ORDER BY or GROUP BY item, MIN or MAX of a sql_variant column by its order key (functions/
// VariantFunctions.cpp): the server's order of families, and of base values in each; MIN and MAX give back
// the value the key keeps.
void variantEdits(const Toks& t, const ColumnTexts::Ordered& o, std::vector<TokenEdit>* out,
                  std::vector<TokenEdit>* closing)
{
    const Toks keyed{op(","), str(QString()), op(")")};
    if (o.kind == ColumnTexts::Ordered::Extreme) {
        out->push_back({o.a, o.a, openCall("tsql_variant_keyed", t[o.a].spaceBefore)});
        out->push_back({o.b, o.b, openCall("tsql_variant_key", t[o.b].spaceBefore)});
        out->push_back({o.c, o.c, {op(","), str(QString()), op(","), raw(QStringLiteral("1")), op(")")}});
        closing->push_back({o.d, o.d, {op(")")}});
        return;
    }
    if (o.kind == ColumnTexts::Ordered::Sort && o.d > o.c) {
        Toks with = openCall("tsql_variant_key", t[o.a].spaceBefore);
        append(&with, t, o.c, o.d);
        with.insert(with.end(), keyed.begin(), keyed.end());
        out->push_back({o.a, o.b, std::move(with)});
        return;
    }
    if (o.kind == ColumnTexts::Ordered::Distinct) { // GROUP BY its items, a sql_variant's by its key
        const std::vector<Range> items = splitCommas(t, o.a + 1, o.b);
        Toks group{word("GROUP"), word("BY")};
        for (size_t i = 0; i < items.size(); ++i) {
            Range item = items[i];
            if (item.second >= item.first + 3 && t[item.second - 2].is("AS"))
                item.second -= 2;
            // a constant groups nothing, and a number there would name a column of the list
            if (item.second == item.first + 1 &&
                (t[item.first].kind == Token::Number || t[item.first].kind == Token::String))
                continue;
            if (group.size() > 2)
                group.push_back(op(","));
            const bool variant = i < o.types.size() && o.types[i] == QLatin1String("v");
            if (variant)
                group.insert(group.end(), {raw(QStringLiteral("tsql_variant_key")), op("(")});
            append(&group, t, item.first, item.second);
            group[group.size() - (item.second - item.first)].spaceBefore = !variant;
            if (variant)
                group.insert(group.end(), keyed.begin(), keyed.end());
        }
        out->push_back({o.a, o.a + 1, {}});
        out->push_back({o.c, o.c, std::move(group)});
        return;
    }
    out->push_back({o.a, o.a, openCall("tsql_variant_key", t[o.a].spaceBefore)});
    closing->push_back({o.b, o.b, keyed});
}

} // namespace

void orderedEdits(const ColumnTexts& texts, const std::function<bool(const QString&)>& mayHoldWide,
                  std::vector<TokenEdit>* out, const VariableValues* values,
                  const std::function<bool(const QString&)>& variant)
{
    const Toks& t = texts.tokens;
    // what closes a place goes after what closes the places inside it
    std::vector<TokenEdit> closing;
    for (const ColumnTexts::Ordered& o : texts.ordered) {
        const std::vector<bool> wides = wideOperands(t, o, mayHoldWide, values);
        const bool keyed = o.kind == ColumnTexts::Ordered::Sort || o.kind == ColumnTexts::Ordered::Extreme ||
                           o.kind == ColumnTexts::Ordered::Group;
        if (keyed && variant && variant(o.types.front())) {
            variantEdits(t, o, out, &closing);
            continue;
        }
        if (o.kind == ColumnTexts::Ordered::Distinct && variant &&
            std::any_of(o.types.begin(), o.types.end(), variant)) {
            ColumnTexts::Ordered marked = o; // "v" for each sql_variant item
            for (QString& type : marked.types)
                type = variant(type) ? QStringLiteral("v") : QString();
            variantEdits(t, marked, out, &closing);
            continue;
        }
        if (o.kind == ColumnTexts::Ordered::Group || o.kind == ColumnTexts::Ordered::Distinct ||
            std::none_of(wides.begin(), wides.end(), [](bool w) { return w; }))
            continue;
        switch (o.kind) {
        case ColumnTexts::Ordered::Compare:
            compareEdits(t, o, wides, out, &closing);
            break;
        case ColumnTexts::Ordered::Between:
            betweenEdits(t, o, wides, out, &closing);
            break;
        case ColumnTexts::Ordered::Sort:
            sortEdits(t, o, out, &closing);
            break;
        case ColumnTexts::Ordered::Extreme:
            out->push_back({o.a, o.a, openCall("tsql_sorted_value", t[o.a].spaceBefore)});
            out->push_back({o.b, o.b, openCall("tsql_sort_key", t[o.b].spaceBefore)});
            out->push_back({o.c, o.c, {op(")")}});
            closing.push_back({o.d, o.d, {op(")")}});
            break;
        case ColumnTexts::Ordered::Group:
        case ColumnTexts::Ordered::Distinct:
            break;
        }
    }
    out->insert(out->end(), std::make_move_iterator(closing.rbegin()),
                std::make_move_iterator(closing.rend()));
}

} // namespace dialect::detail
