// PIVOT and UNPIVOT over a table rather than a derived table or common table expression: which columns the
// other columns are is the table's to say, so the statement is written when it runs, the table read as a
// derived table of its columns by name.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// Whether `name` is one of the statement's common table expressions.
bool commonTableNamed(const Toks& t, const QString& name)
{
    for (size_t k = 1; k + 2 < t.size(); ++k)
        if ((t[k - 1].is("WITH") || t[k - 1].isOp(",")) && t[k].isName() && sameName(t[k].text, name) &&
            t[k + 1].is("AS") && t[k + 2].isOp("("))
            return true;
    return false;
}

// The table's name before the PIVOT or UNPIVOT at `at` (its alias passed over): [first, last]; npos when the
// source is no table.
size_t pivotedTable(const Toks& t, size_t at, size_t* last)
{
    size_t k = at - 1;
    // [AS] alias
    if (k >= 2 && t[k].isName() && t[k - 1].is("AS"))
        k -= 2;
    else if (k >= 1 && t[k].isName() && t[k - 1].isName() && !t[k - 1].is("FROM") && !t[k - 1].is("JOIN"))
        k -= 1;
    if (!t[k].isName() && t[k].kind != Token::TempName)
        return npos;
    *last = k;
    size_t first = k;
    while (first >= 2 && t[first - 1].isOp(".") && t[first - 2].isName())
        first -= 2;
    if (first == 0 || !(t[first - 1].is("FROM") || t[first - 1].is("JOIN") || t[first - 1].isOp(",")))
        return npos;
    return first == k && commonTableNamed(t, t[k].text) ? npos : first;
}

} // namespace

std::optional<Step> pivotOverTable(const Toks& in, const QString& currentDb, DateOrder order)
{
    size_t first = npos;
    size_t last = npos;
    for (size_t k = 2; k + 1 < in.size() && first == npos; ++k)
        if ((in[k].is("PIVOT") || in[k].is("UNPIVOT")) && in[k + 1].isOp("("))
            first = pivotedTable(in, k, &last);
    if (first == npos)
        return std::nullopt;
    // the table as it is stored: dbo's by its own name, another schema's under "schema.name"
    const bool temp = in[last].kind == Token::TempName;
    const QString table = last >= first + 2 && !sameName(in[last - 2].text, QStringLiteral("dbo"))
                              ? storedName(in[last - 2].text, in[last].text)
                              : in[last].text;
    Step step = nativeStep([in, first, last, table, temp, currentDb, order](Engine& e) {
        std::vector<QVariantList> rows;
        if (!e.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, '%1') ORDER BY cid")
                         .arg(QLatin1String(temp ? "temp" : "main")),
                     {table}, &rows))
            return false;
        if (rows.empty())
            return e.fail(errors::invalidObject(in[last].text));
        Toks t(in.begin(), in.begin() + qsizetype(first));
        t.push_back(op("(", true));
        t.push_back(word("SELECT", false));
        for (const QVariantList& r : rows) {
            t.push_back(quotedToken(r[0].toString(), true));
            t.push_back(op(","));
        }
        t.back() = word("FROM");
        t.insert(t.end(), in.begin() + qsizetype(first), in.begin() + qsizetype(last) + 1);
        t.push_back(op(")"));
        t.insert(t.end(), in.begin() + qsizetype(last) + 1, in.end());
        Translator tr;
        tr.currentDb = currentDb;
        tr.dateOrder = order;
        Node n;
        n.toks = std::move(t);
        Program program;
        tr.node(n, program);
        if (tr.syntaxError)
            return e.fail(*tr.syntaxError);
        return e.run(program);
    });
    step.rows = in.front().is("SELECT") || in.front().is("WITH");
    return step;
}

} // namespace dialect::detail
