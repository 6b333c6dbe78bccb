// The vendor forms that join rows' texts into one (VendorForms.cpp reads the rest): STRING_AGG and the
// FOR XML PATH('') written for it.

#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/translate/Translation.h"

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
            ctx.failed = true;
            ctx.error = errors::syntaxNear(close == npos ? t.back().text : QStringLiteral(")"));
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
                ctx.failed = true;
                ctx.error = errors::syntaxNear(open < t.size() ? t[open].text : t.back().text);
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
            w.push_back(raw(QStringLiteral("tsql_joined_limit"), t[k].spaceBefore));
            w.back().setUpper(w.back().text.toUpper());
            w.push_back(op("("));
        }
        w.push_back(raw(keys.empty() ? QStringLiteral("group_concat") : QStringLiteral("tsql_string_agg"),
                        cap > 0 || !parts.isEmpty() ? false : t[k].spaceBefore));
        w.back().setUpper(w.back().text.toUpper());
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

// (SELECT expression FROM ... [ORDER BY ...] FOR XML PATH('')[, TYPE])[.value('.', 'type')]: the rows'
// texts joined in order, with & < > written as entities unless TYPE's value is read. Any other FOR XML is
// left as written, for the query forms' refusal.
bool rewriteXmlPaths(Toks& t)
{
    bool changed = false;
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!t[k].is("XML") || !t[k - 1].is("FOR"))
            continue;
        const size_t forAt = k - 1;
        // the subquery's parentheses around it
        size_t open = npos;
        for (size_t i = forAt, depth = 0; i-- > 0;) {
            if (t[i].isOp(")")) {
                ++depth;
            } else if (t[i].isOp("(")) {
                if (depth == 0) {
                    open = i;
                    break;
                }
                --depth;
            }
        }
        const size_t close = open == npos ? npos : matchParen(t, open);
        if (open == npos || close == npos || !t[open + 1].is("SELECT") || !t[k + 1].is("PATH") ||
            k + 4 >= close || !t[k + 2].isOp("(") || t[k + 3].kind != Token::String ||
            !t[k + 3].text.isEmpty() || !t[k + 4].isOp(")"))
            continue; // refused as any other FOR XML
        bool typed = false;
        size_t after = k + 5;
        if (after + 1 < close && t[after].isOp(",") && t[after + 1].is("TYPE")) {
            typed = true;
            after += 2;
        }
        if (after != close)
            continue; // refused as any other FOR XML
        // .value('.', 'type') read off the typed result
        size_t end = close + 1;
        Toks valueType;
        if (typed && end + 2 < t.size() && t[end].isOp(".") && t[end + 1].is("VALUE") &&
            t[end + 2].isOp("(")) {
            const size_t valueClose = matchParen(t, end + 2);
            const std::vector<Range> args =
                valueClose == npos ? std::vector<Range>{} : splitCommas(t, end + 3, valueClose);
            if (args.size() != 2 || t[args[1].first].kind != Token::String)
                continue;
            valueType = tokenize(t[args[1].first].text).tokens;
            end = valueClose + 1;
        }
        const bool plainText = typed && !valueType.empty();
        // the one column of the select list, and its name
        size_t listStart = open + 2;
        if (t[listStart].is("DISTINCT") || t[listStart].is("ALL"))
            ++listStart;
        if (t[listStart].is("TOP")) {
            listStart += t[listStart + 1].isOp("(") ? matchParen(t, listStart + 1) - listStart + 1 : 2;
        }
        size_t listEnd = listStart;
        for (int depth = 0; listEnd < forAt; ++listEnd) {
            if (t[listEnd].isOp("("))
                ++depth;
            else if (t[listEnd].isOp(")"))
                --depth;
            else if (depth == 0 && (t[listEnd].is("FROM") || t[listEnd].is("WHERE") ||
                                    t[listEnd].is("ORDER") || t[listEnd].is("GROUP")))
                break;
        }
        const std::vector<Range> items = splitCommas(t, listStart, listEnd);
        if (items.size() != 1 || items[0].first == items[0].second)
            continue; // refused as any other FOR XML
        size_t itemEnd = items[0].second;
        QString element;
        const size_t as = findTop(t, items[0].first, itemEnd, "AS");
        if (as != npos && as + 2 == itemEnd) {
            element = t[as + 1].text;
            itemEnd = as;
        }
        if (element.compare(QLatin1String("text()"), Qt::CaseInsensitive) == 0)
            element.clear();
        if (!element.isEmpty() && plainText)
            continue; // refused as any other FOR XML
        const Token value = raw(QStringLiteral("tsql_xml_value"));
        Toks w;
        if (plainText)
            w.insert(w.end(), {word("CAST", t[open].spaceBefore), op("(")});
        w.insert(w.end(), {op("(", !plainText && t[open].spaceBefore), word("SELECT", false),
                           raw(QStringLiteral("group_concat")), op("(")});
        if (!element.isEmpty()) {
            Token tag = str(QLatin1Char('<') + element + QLatin1Char('>'));
            tag.spaceBefore = false;
            w.insert(w.end(), {tag, op("+", true)});
        }
        if (plainText) {
            w.push_back(value);
        } else {
            w.insert(w.end(), {raw(QStringLiteral("tsql_xml_text"), false), op("("), value, op(")")});
        }
        if (!element.isEmpty()) {
            Token tag = str(QLatin1String("</") + element + QLatin1Char('>'));
            tag.spaceBefore = true;
            w.insert(w.end(), {op("+", true), tag});
        }
        w.push_back(op(","));
        w.push_back(str(QString()));
        w.back().spaceBefore = true;
        w.insert(w.end(), {op(")"), word("FROM"), op("(", true), word("SELECT", false)});
        appendRange(w, t, open + 2, items[0].first);
        appendRange(w, t, items[0].first, itemEnd);
        w.insert(w.end(), {word("AS"), value});
        appendRange(w, t, items[0].second, forAt);
        w.insert(w.end(), {op(")"), op(")")});
        if (plainText) {
            w.push_back(word("AS"));
            w.insert(w.end(), valueType.begin(), valueType.end());
            w.push_back(op(")"));
        }
        replaceTokens(t, open, end, w);
        k = open;
        changed = true;
    }
    return changed;
}

} // namespace dialect::detail
