// The companion of a unique index that holds its NULL keys to one: its text, and its key columns read back.

#include "dbaccess/dialect/schema/NullKeys.h"
#include "dbaccess/dialect/text/Tokens.h"

namespace dialect {

bool isNullKeyIndex(QStringView name)
{
    return name.startsWith(QLatin1String(kNullKeyPrefix), Qt::CaseInsensitive);
}

QString nullKeyIndexTail(const QString& table, const std::vector<NullKeyColumn>& columns,
                         const QString& filter)
{
    QStringList key;
    QStringList nulls;
    for (const NullKeyColumn& c : columns) {
        const QString name = quoteIdent(c.name);
        const QString collate = QLatin1String(" COLLATE ") + quoteIdent(c.collation);
        if (!c.nullable) {
            key << name + collate;
            continue;
        }
        // the flag tells a NULL from any value ifnull stands it for
        key << name + QLatin1String(" IS NULL")
            << QLatin1String("ifnull(") + name + QLatin1String(", 0)") + collate;
        nulls << name + QLatin1String(" IS NULL");
    }
    if (nulls.isEmpty())
        return {};
    QString tail = QLatin1String("ON ") + quoteIdent(table) + QLatin1String(" (") +
                   key.join(QLatin1String(", ")) + QLatin1String(") WHERE (") +
                   nulls.join(QLatin1String(" OR ")) + QLatin1Char(')');
    if (!filter.isEmpty())
        tail += QLatin1String(" AND (") + filter + QLatin1Char(')');
    return tail;
}

QStringList nullKeyColumns(const QString& companionSql)
{
    using namespace detail;
    const LexResult lr = tokenize(companionSql);
    const Toks& t = lr.tokens;
    const size_t on = findTop(t, 0, t.size(), "ON");
    size_t open = on;
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    const size_t close = open < t.size() ? matchParen(t, open) : npos;
    if (on == npos || close == npos)
        return {};
    QStringList columns;
    for (const Range& item : splitCommas(t, open + 1, close)) {
        if (item.first >= item.second || findTop(t, item.first, item.second, "IS") != npos)
            continue; // a NULL's flag
        size_t k = item.first;
        if (t[k].text.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0 && k + 2 < item.second &&
            t[k + 1].isOp("("))
            k += 2;
        if (!t[k].isName())
            return {};
        columns << t[k].text;
    }
    return columns;
}

} // namespace dialect
