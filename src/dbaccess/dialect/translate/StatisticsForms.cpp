// CREATE, DROP and UPDATE STATISTICS read into the statistics a table keeps (catalog/Statistics.cpp).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// CREATE STATISTICS name ON table (column, ...) [WHERE filter] [WITH options]: NORECOMPUTE is kept, the
// sampling options are read and have nothing to do here; on a #table there is nothing to keep.
void createStatisticsForm(Translator&, const Toks& in, Program& out)
{
    size_t k = 2;
    const auto refuse = [&](size_t at) {
        out.push_back(failStep(errors::syntaxNear(in[std::min(at, in.size() - 1)].text)));
    };
    if (k + 1 >= in.size() || !in[k].isName() || !in[k + 1].is("ON"))
        return refuse(k + 1);
    const QString name = in[k].text;
    k += 2;
    const bool temp = k < in.size() && in[k].kind == Token::TempName;
    const QString table = k < in.size() && (in[k].isName() || temp) ? readStoredName(in, k) : QString();
    const size_t close = k < in.size() && in[k].isOp("(") ? matchParen(in, k) : npos;
    if (table.isEmpty() || close == npos)
        return refuse(k);
    QStringList columns;
    for (const Range& r : splitCommas(in, k + 1, close)) {
        if (r.second != r.first + 1 || !in[r.first].isName())
            return refuse(r.first);
        columns << in[r.first].text;
    }
    k = close + 1;
    QString filter;
    if (k < in.size() && in[k].is("WHERE")) {
        const size_t with = findTop(in, k + 1, in.size(), "WITH");
        const size_t end = with == npos ? in.size() : with;
        filter = sqlText(in, k + 1, end);
        k = end;
    }
    if (k < in.size() && !in[k].is("WITH"))
        return refuse(k);
    const bool noRecompute =
        std::any_of(in.begin() + qsizetype(k), in.end(), [](const Token& t) { return t.is("NORECOMPUTE"); });
    if (temp) {
        out.push_back(Step{});
        return;
    }
    out.push_back(nativeStep([table, name, columns, noRecompute, filter](Engine& e) {
        return createStatistics(e, table, name, columns, noRecompute, filter);
    }));
}

// UPDATE STATISTICS table [statistic | (statistic, ...)] [WITH options]: nothing is gathered here, but the
// table is resolved as the server resolves it, a view's too; one of another database is left to it.
void updateStatisticsForm(Translator& tr, const Toks& in, Program& out)
{
    size_t k = 2;
    if (k < in.size() && in[k].kind == Token::TempName) {
        out.push_back(Step{});
        return;
    }
    if (k >= in.size() || !in[k].isName()) {
        out.push_back(failStep(errors::syntaxNear(in[std::min(k, in.size() - 1)].text)));
        return;
    }
    const size_t from = k;
    QString database;
    const QString table = readStoredName(in, k, &database);
    const QString written = sqlText(in, from, k).trimmed();
    if (!database.isEmpty() && Engine::isServersDatabase(database)) {
        out.push_back(failStep(errors::invalidObject(written)));
        return;
    }
    if (!database.isEmpty() && !sameName(database, tr.currentDb) &&
        !sameName(database, QStringLiteral("tempdb"))) {
        out.push_back(Step{});
        return;
    }
    out.push_back(nativeStep([table, written](Engine& e) {
        QString type;
        return (objectExists(e, realTableName(e, table), &type) &&
                (type == QLatin1String("table") || type == QLatin1String("view"))) ||
               e.fail(errors::invalidObject(written));
    }));
}

// DROP STATISTICS table.statistic [, ...]
void dropStatisticsForm(Translator&, const Toks& in, Program& out)
{
    bool any = false;
    for (const Range& r : splitCommas(in, 2, in.size())) {
        QStringList parts;
        for (size_t j = r.first; j < r.second; j += 2) {
            if (!in[j].isName() && in[j].kind != Token::TempName) {
                out.push_back(failStep(errors::syntaxNear(in[j].text)));
                return;
            }
            parts << in[j].text;
            if (j + 1 < r.second && !in[j + 1].isOp(".")) {
                out.push_back(failStep(errors::syntaxNear(in[j + 1].text)));
                return;
            }
        }
        if (parts.size() < 2 || parts.size() > 3) {
            out.push_back(failStep(errors::syntaxNear(in[r.second - 1].text)));
            return;
        }
        if (parts.front().startsWith(QLatin1Char('#')))
            continue;
        const QString table = storedName(parts.size() == 3 ? parts[0] : QString(), parts[parts.size() - 2]);
        const QString name = parts.last();
        any = true;
        out.push_back(nativeStep([table, name](Engine& e) { return dropStatistics(e, table, name); }));
    }
    if (!any) // a #table's statistics: nothing is kept of them
        out.push_back(Step{});
}

} // namespace dialect::detail
