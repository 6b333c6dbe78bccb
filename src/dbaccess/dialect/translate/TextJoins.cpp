// The vendor forms that join rows' texts into one (VendorForms.cpp reads the rest): STRING_AGG and the
// FOR XML PATH('') written for it.

#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <optional>

namespace dialect::detail {

// STRING_AGG -----------------------------------------------------------------------------------

namespace {

// The most characters STRING_AGG joins of the value written in [from, to) as its form types it; none (0) when
// the form does not tell (a column, an expression).
int joinedCap(const Toks& t, size_t from, size_t to)
{
    const Token& x = t[from];
    if (to == from + 1) {
        if (x.kind == Token::NString || x.kind == Token::Number)
            return 4000;
        if (x.kind == Token::String)
            return 8000;
        return x.kind == Token::Variable && !declaredTypeOf(x).isEmpty() ? joinedTextLimit(declaredTypeOf(x)) : 0;
    }
    if (!t[from + 1].isOp("(") || matchParen(t, from + 1) != to - 1)
        return 0;
    if (x.is("REPLICATE")) {
        const auto args = splitCommas(t, from + 2, to - 1);
        return args.size() == 2 ? replicateCap(t, args[0].first, args[0].second) : 0;
    }
    if (!(x.is("CAST") || x.is("CONVERT")))
        return 0;
    const size_t as = x.is("CAST") ? findTop(t, from + 2, to - 1, "AS") : from + 1;
    return as == npos ? 0 : joinedTextLimit(readType(t, as + 1, to - 1).sql);
}

} // namespace

// STRING_AGG(value, separator) [WITHIN GROUP (ORDER BY keys)]: the values converted to texts as the server
// converts them (money with its two decimals), joined in the keys' order.
bool rewriteStringAggregates(Toks& t, Ctx& ctx)
{
    bool changed = false;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!t[k].is("STRING_AGG") || !t[k + 1].isOp("("))
            continue;
        const size_t close = matchParen(t, k + 1);
        const std::vector<Range> args = close == npos ? std::vector<Range>{} : splitCommas(t, k + 2, close);
        if (args.size() != 2 || args[0].first == args[0].second || args[1].first == args[1].second) {
            ctx.fail(errors::syntaxNear(close == npos ? t.back().text : QStringLiteral(")")));
            return changed;
        }
        size_t end = close + 1;
        Toks keys;
        QString directions;
        if (end + 1 < t.size() && t[end].is("WITHIN") && t[end + 1].is("GROUP")) {
            const size_t open = end + 2;
            const size_t orderClose = open < t.size() && t[open].isOp("(") ? matchParen(t, open) : npos;
            if (orderClose == npos || open + 3 >= orderClose || !t[open + 1].is("ORDER") ||
                !t[open + 2].is("BY")) {
                ctx.fail(errors::syntaxNear(open < t.size() ? t[open].text : t.back().text));
                return changed;
            }
            for (const Range& item : splitCommas(t, open + 3, orderClose)) {
                size_t last = item.second;
                QChar direction = QLatin1Char('A');
                if (last > item.first + 1 && (t[last - 1].is("ASC") || t[last - 1].is("DESC"))) {
                    direction = t[last - 1].is("DESC") ? QLatin1Char('D') : QLatin1Char('A');
                    --last;
                }
                directions += direction;
                keys.push_back(op(","));
                appendRange(keys, t, item.first, last);
            }
            end = orderClose + 1;
        }
        // a value of a type that is no max type joins up to the 8,000 bytes of its type (9829); a type that
        // depends on columns is read when the statement runs
        const int cap = joinedCap(t, args[0].first, args[0].second);
        const QStringList parts =
            cap > 0 ? QStringList() : expressionTypeParts(t, args[0].first, args[0].second);
        Toks w;
        if (cap > 0 || !parts.isEmpty()) {
            w.insert(w.end(), {word("tsql_joined_limit", t[k].spaceBefore), op("(")});
        }
        w.push_back(word(keys.empty() ? "group_concat" : "tsql_string_agg",
                         cap > 0 || !parts.isEmpty() ? false : t[k].spaceBefore));
        w.insert(w.end(), {op("("), word("CAST", false), op("(")});
        appendRange(w, t, args[0].first, args[0].second);
        w.insert(w.end(),
                 {word("AS"), word("nvarchar"), op("("), word("max", false), op(")"), op(")"), op(",")});
        appendRange(w, t, args[1].first, args[1].second);
        if (!keys.empty()) {
            w.push_back(op(","));
            w.push_back(str(directions));
            w.back().spaceBefore = true;
            w.insert(w.end(), keys.begin(), keys.end());
        }
        w.push_back(op(")"));
        if (cap > 0 || !parts.isEmpty()) {
            w.insert(w.end(), {op(","), raw(QString::number(cap))});
            for (const QString& part : parts)
                w.insert(w.end(), {op(","), str(part)});
            w.push_back(op(")"));
        }
        replaceTokens(t, k, end, w);
        changed = true;
    }
    return changed;
}

// FOR XML PATH('') -----------------------------------------------------------------------------

namespace {

// A FOR XML PATH('') subquery as written.
struct XmlPathQuery {
    size_t forAt = npos;
    size_t open = npos; // the subquery's parentheses
    size_t close = npos;
    size_t end = npos;      // past the subquery and the .value() read off it
    bool plainText = false; // TYPE's value read: no entities, the value typed as `valueType`
    Toks valueType;
};

// The one column a FOR XML PATH('') subquery joins.
struct XmlPathColumn {
    Range item;      // the select list's item
    size_t valueEnd; // its value's end, before AS and its name
    QString element; // the element each value is written in; empty for a bare text
};

// The FOR XML at `k` when it is PATH('')[, TYPE] ending a subquery, with the .value('.', 'type') read off it;
// none for any other FOR XML.
std::optional<XmlPathQuery> readXmlPathQuery(const Toks& t, size_t k)
{
    XmlPathQuery q;
    q.forAt = k - 1;
    q.open = openingParen(t, 0, q.forAt);
    q.close = q.open == npos ? npos : matchParen(t, q.open);
    const size_t close = q.close;
    if (q.open == npos || close == npos || !t[q.open + 1].is("SELECT") || !t[k + 1].is("PATH") ||
        k + 4 >= close || !t[k + 2].isOp("(") || t[k + 3].kind != Token::String || !t[k + 3].text.isEmpty() ||
        !t[k + 4].isOp(")"))
        return std::nullopt;
    bool typed = false;
    size_t after = k + 5;
    if (after + 1 < close && t[after].isOp(",") && t[after + 1].is("TYPE")) {
        typed = true;
        after += 2;
    }
    if (after != close)
        return std::nullopt;
    // .value('.', 'type') read off the typed result
    q.end = close + 1;
    if (typed && q.end + 2 < t.size() && t[q.end].isOp(".") && t[q.end + 1].is("VALUE") &&
        t[q.end + 2].isOp("(")) {
        const size_t valueClose = matchParen(t, q.end + 2);
        const std::vector<Range> args =
            valueClose == npos ? std::vector<Range>{} : splitCommas(t, q.end + 3, valueClose);
        if (args.size() != 2 || t[args[1].first].kind != Token::String)
            return std::nullopt;
        q.valueType = tokenize(t[args[1].first].text).tokens;
        q.end = valueClose + 1;
    }
    q.plainText = typed && !q.valueType.empty();
    return q;
}

// The subquery's select list when it holds one column, and the element its name asks for; none otherwise.
std::optional<XmlPathColumn> readXmlPathColumn(const Toks& t, const XmlPathQuery& q)
{
    const auto [listStart, listEnd] = selectListRange(t, q.open + 1, q.forAt);
    const std::vector<Range> items = splitCommas(t, listStart, listEnd);
    if (items.size() != 1 || items[0].first == items[0].second)
        return std::nullopt;
    XmlPathColumn c{items[0], items[0].second, QString()};
    const size_t as = findTop(t, c.item.first, c.valueEnd, "AS");
    if (as != npos && as + 2 == c.valueEnd) {
        c.element = t[as + 1].text;
        c.valueEnd = as;
    }
    if (c.element.compare(QLatin1String("text()"), Qt::CaseInsensitive) == 0)
        c.element.clear();
    return c;
}

// The subquery written as a group_concat of its rows' values, each an XML text (in its element unless bare),
// joined with nothing between; cast to the .value() type when that is read.
Toks xmlPathJoin(const Toks& t, const XmlPathQuery& q, const XmlPathColumn& c)
{
    const size_t open = q.open;
    const bool plainText = q.plainText;
    const Token value = raw(QStringLiteral("tsql_xml_value"));
    Toks w;
    if (plainText)
        w.insert(w.end(), {word("CAST", t[open].spaceBefore), op("(")});
    w.insert(w.end(), {op("(", !plainText && t[open].spaceBefore), word("SELECT", false),
                       raw(QStringLiteral("group_concat")), op("(")});
    if (!c.element.isEmpty()) {
        Token tag = str(QLatin1Char('<') + c.element + QLatin1Char('>'));
        tag.spaceBefore = false;
        w.insert(w.end(), {tag, op("+", true)});
    }
    if (plainText) {
        w.push_back(value);
    } else {
        w.insert(w.end(), {raw(QStringLiteral("tsql_xml_text"), false), op("("), value, op(")")});
    }
    if (!c.element.isEmpty()) {
        Token tag = str(QLatin1String("</") + c.element + QLatin1Char('>'));
        tag.spaceBefore = true;
        w.insert(w.end(), {op("+", true), tag});
    }
    w.push_back(op(","));
    w.push_back(str(QString()));
    w.back().spaceBefore = true;
    w.insert(w.end(), {op(")"), word("FROM"), op("(", true), word("SELECT", false)});
    appendRange(w, t, open + 2, c.item.first);
    appendRange(w, t, c.item.first, c.valueEnd);
    w.insert(w.end(), {word("AS"), value});
    appendRange(w, t, c.item.second, q.forAt);
    w.insert(w.end(), {op(")"), op(")")});
    if (plainText) {
        w.push_back(word("AS"));
        w.insert(w.end(), q.valueType.begin(), q.valueType.end());
        w.push_back(op(")"));
    }
    return w;
}

} // namespace

// (SELECT expression FROM ... [ORDER BY ...] FOR XML PATH('')[, TYPE])[.value('.', 'type')]: the rows'
// texts joined in order, with & < > written as entities unless TYPE's value is read. Any other FOR XML is
// left as written, for the query forms' refusal.
bool rewriteXmlPaths(Toks& t)
{
    bool changed = false;
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!t[k].is("XML") || !t[k - 1].is("FOR"))
            continue;
        const std::optional<XmlPathQuery> q = readXmlPathQuery(t, k);
        if (!q)
            continue; // refused as any other FOR XML
        const std::optional<XmlPathColumn> c = readXmlPathColumn(t, *q);
        // An element around a value read as plain text has no reading here.
        if (!c || (!c->element.isEmpty() && q->plainText))
            continue; // refused as any other FOR XML
        replaceTokens(t, q->open, q->end, xmlPathJoin(t, *q, *c));
        k = q->open;
        changed = true;
    }
    return changed;
}

} // namespace dialect::detail
