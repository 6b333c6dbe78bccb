// What an INSERT's step tells the engine of its target when it runs: the table, the columns it lists, where
// its rows' source begins, and the DEFAULTs of its VALUES rows.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// The place in its row of each DEFAULT of the VALUES rows from k on, in the order written.
std::vector<int> defaultsInRows(const Toks& t, size_t k)
{
    std::vector<int> places;
    while (k < t.size() && t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            break;
        int place = 0;
        for (const auto& [from, to] : splitCommas(t, k + 1, close)) {
            if (to == from + 1 && t[from].is("DEFAULT"))
                places.push_back(place);
            ++place;
        }
        k = close + 1;
        if (!(k < t.size() && t[k].isOp(",")))
            break;
        ++k;
    }
    return places;
}

} // namespace

std::shared_ptr<InsertTarget> insertTarget(const Toks& t)
{
    auto target = std::make_shared<InsertTarget>();
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    QString targetSql;
    target->table = readObject(t, k, &targetSql);
    target->otherDatabase = targetSql.contains(QLatin1Char('.')); // the current one is not written
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return nullptr;
        const auto parts = splitCommas(t, k + 1, close);
        target->columns.reserve(qsizetype(parts.size()));
        for (const auto& part : parts)
            target->columns << t[part.first].text;
        target->sourceAt =
            qsizetype(qstrlen("INSERT INTO ")) + targetSql.size() + 1 + sqlText(t, k, close + 1).size() + 1;
        k = close + 1;
    } else if (!(k < t.size() && t[k].is("DEFAULT"))) {
        // Translator::insert writes "INSERT INTO " and the target first.
        target->listAt = qsizetype(qstrlen("INSERT INTO ")) + targetSql.size();
    }
    if (target->sourceAt < 0)
        target->sourceAt = qsizetype(qstrlen("INSERT INTO ")) + targetSql.size() + 1;
    if (k >= t.size())
        target->sourceAt = -1;
    else if (t[k].is("VALUES"))
        target->defaults = defaultsInRows(t, k + 1);
    return target;
}

} // namespace dialect::detail
