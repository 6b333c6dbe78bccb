// CREATE SEQUENCE and ALTER SEQUENCE read into their options (the sequences themselves: catalog/Sequences.cpp).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// A signed whole number at k (5, -5, +5, (5)); k moves past it.
std::optional<qint64> sequenceNumber(const Toks& t, size_t& k)
{
    size_t j = k;
    const bool paren = j < t.size() && t[j].isOp("(");
    if (paren)
        ++j;
    bool negative = false;
    if (j < t.size() && (t[j].isOp("-") || t[j].isOp("+")))
        negative = t[j++].isOp("-");
    if (j >= t.size() || t[j].kind != Token::Number)
        return std::nullopt;
    bool ok = false;
    const qint64 v = t[j].text.toLongLong(&ok);
    ++j;
    if (!ok || (paren && !(j < t.size() && t[j].isOp(")"))))
        return std::nullopt;
    k = paren ? j + 1 : j;
    return negative ? -v : v;
}

// The options after the name: false (with the token where it went wrong) when one is not an option's form.
bool readSequenceOptions(const Toks& t, size_t k, bool alter, SequenceOptions* o, QString* near)
{
    const auto number = [&](std::optional<qint64>* into) {
        *into = sequenceNumber(t, k);
        return into->has_value();
    };
    while (k < t.size()) {
        const Token& x = t[k];
        const bool next = k + 1 < t.size();
        bool good = true;
        if (!alter && x.is("AS") && next) {
            const TypeInfo type = readType(t, k + 1, t.size());
            if (type.sql.isEmpty())
                break;
            o->type = type.sql.toLower();
            k = type.end;
        } else if (!alter && x.is("START") && next && t[k + 1].is("WITH")) {
            k += 2;
            good = number(&o->start);
        } else if (alter && x.is("RESTART")) {
            ++k;
            if (k < t.size() && t[k].is("WITH")) {
                ++k;
                good = number(&o->restart);
            } else {
                o->restartAtStart = true;
            }
        } else if (x.is("INCREMENT") && next && t[k + 1].is("BY")) {
            k += 2;
            good = number(&o->increment);
        } else if (x.is("MINVALUE")) {
            ++k;
            good = number(&o->minimum);
        } else if (x.is("MAXVALUE")) {
            ++k;
            good = number(&o->maximum);
        } else if (x.is("CYCLE")) {
            o->cycle = true;
            ++k;
        } else if (x.is("CACHE")) {
            ++k;
            if (k < t.size() && (t[k].kind == Token::Number || t[k].isOp("(")))
                good = number(&o->cache);
        } else if (x.is("NO") && next) {
            const Token& what = t[k + 1];
            if (what.is("MINVALUE"))
                o->noMinimum = true;
            else if (what.is("MAXVALUE"))
                o->noMaximum = true;
            else if (what.is("CYCLE"))
                o->cycle = false;
            else if (what.is("CACHE"))
                o->noCache = true;
            else
                break;
            k += 2;
        } else if (x.isOp(",")) { // the options may be listed with commas between them
            ++k;
        } else {
            break;
        }
        if (!good) {
            *near = k < t.size() ? t[k].text : t.back().text;
            return false;
        }
    }
    if (k < t.size()) {
        *near = t[k].text;
        return false;
    }
    return true;
}

} // namespace

// CREATE SEQUENCE [schema.]name [AS type] [START WITH n] [INCREMENT BY n] [[NO] MINVALUE [n]]
// [[NO] MAXVALUE [n]] [[NO] CYCLE] [CACHE [n] | NO CACHE]; ALTER SEQUENCE name [RESTART [WITH n]] and the
// options but START and AS.
void sequenceForm(Translator&, const Toks& in, Program& out)
{
    size_t k = 2;
    const QString name = k < in.size() && in[k].isName() ? readStoredName(in, k) : QString();
    const bool alter = in[0].is("ALTER");
    SequenceOptions options;
    QString near;
    if (name.isEmpty() || (alter && k == in.size()) || !readSequenceOptions(in, k, alter, &options, &near)) {
        out.push_back(failStep(errors::syntaxNear(near.isEmpty() ? in.back().text : near)));
        return;
    }
    out.push_back(nativeStep([name, options, alter](Engine& e) {
        return alter ? alterSequence(e, name, options) : createSequence(e, name, options);
    }));
}

} // namespace dialect::detail

namespace dialect::detail {

void oneNumberForEachRow(Toks& t)
{
    std::vector<size_t> calls;
    for (size_t k = 0; k + 3 < t.size(); ++k)
        if (t[k].text == QLatin1String("tsql_next_value") && t[k + 1].isOp("(") && t[k + 3].isOp(")"))
            calls.push_back(k);
    if (calls.size() < 2)
        return;
    // a VALUES list's rows are rows of their own: the places are counted again in each (the place's number
    // is the call's second argument)
    QHash<QString, int> places;
    int depth = 0;
    int valuesDepth = -1;
    size_t next = 0;
    std::vector<std::pair<size_t, int>> marks;
    for (size_t k = 0; k < t.size() && next < calls.size(); ++k) {
        if (t[k].is("VALUES")) {
            valuesDepth = depth;
        } else if (valuesDepth == depth && !t[k].isOp("(") && !t[k].isOp(",")) {
            valuesDepth = -1;
        } else if (valuesDepth == depth && t[k].isOp("(")) {
            places.clear();
        }
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        if (k == calls[next]) {
            marks.emplace_back(k, ++places[t[k + 2].text.toLower()]);
            ++next;
        }
    }
    for (auto m = marks.rbegin(); m != marks.rend(); ++m)
        t.insert(t.begin() + qsizetype(m->first + 3),
                 {op(","), raw(QString::number(std::min(m->second, 64)), true)});
}

} // namespace dialect::detail
