// The upgrade of the collations earlier builds declared text columns in: the layer's own names of the
// server's collations (Modern_Spanish and the accent-insensitive ones) become the server's, as columns are
// declared now (each name stands for the same order, so the indexes stay as they are); the indexes of
// case-sensitive columns, which earlier builds ordered by bytes, are made again in the server's order, but a
// unique one that order would find keys twice in.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/schema/NullKeys.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"
#include "dbaccess/dialect/upgrade/StoredTableTexts.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"

#include <algorithm>
#include <map>

namespace dialect {

namespace {

// The server's binary order, the one earlier builds kept case-sensitive texts in.
constexpr const char* kByteOrder = "Latin1_General_BIN";

// The stored table text with the server's name wherever it names a collation by one of the layer's own; each
// column so renamed goes to `renamed` as the operator reads it.
bool serverNamesOfCollations(QString& sql, const LexResult& lr, const QString& table, QStringList* renamed)
{
    const detail::Toks& t = lr.tokens;
    const auto items = detail::columnDefinitions(t);
    QStringList lines;
    for (size_t k = t.size(); k-- > 1;) {
        if (!t[k - 1].is("COLLATE") || !t[k].isName())
            continue;
        const QString& name = t[k].text;
        const auto is = [&](const char* own) {
            return name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0;
        };
        if (!(is(kSpanishCollation) || is(kAccentlessCollation) || is(kSpanishAccentlessCollation)))
            continue;
        const QString server = serverCollationName(name);
        QString column;
        for (const detail::Range& item : items.value_or(std::vector<detail::Range>{}))
            if (item.first <= k && k < item.second && !detail::startsTableConstraint(t[item.first]))
                column = t[item.first].text;
        lines.prepend(
            QStringLiteral("columna %1.%2: intercalación %3 de una versión anterior renombrada a %4")
                .arg(table, column.isEmpty() ? QStringLiteral("?") : column, name, server));
        sql.replace(t[k].pos, t[k].end - t[k].pos, server);
    }
    *renamed << lines;
    return true;
}

// An index of a case-sensitive column.
struct Index {
    QString name, table, sql; // no text: a key of the table's text
    QStringList columns;      // its key columns, in order
    QStringList cased;        // those of a case-sensitive collation
};

// The list of columns whose "(" is at `open` of the tokens of `sql`, when it is `key`'s, with the binary
// order after its cased columns; false when it is another list.
bool listInByteOrder(QString& sql, const detail::Toks& t, size_t open, const Index& key)
{
    using namespace detail;
    const size_t close = open < t.size() && t[open].isOp("(") ? matchParen(t, open) : npos;
    const auto columns = close == npos ? std::vector<Range>() : splitCommas(t, open + 1, close);
    QStringList names;
    for (const Range& c : columns)
        names << t[c.first].text;
    if (columns.empty() || names.join(u',').compare(key.columns.join(u','), Qt::CaseInsensitive) != 0)
        return false;
    for (auto c = columns.rbegin(); c != columns.rend(); ++c)
        if (key.cased.contains(t[c->first].text, Qt::CaseInsensitive))
            sql.insert(t[c->first].end, QLatin1String(" COLLATE ") + QLatin1String(kByteOrder));
    return true;
}

// An index's stored text with its key in byte order on its cased columns; empty when it reads otherwise.
QString inByteOrder(const Index& index)
{
    const LexResult lr = tokenize(index.sql);
    const detail::Toks& t = lr.tokens;
    size_t open = detail::findTop(t, 0, t.size(), "ON");
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    QString sql = index.sql;
    return listInByteOrder(sql, t, open, index) ? sql : QString();
}

// The stored table text with its key (PRIMARY KEY or UNIQUE) `key` in byte order on its cased columns: a
// table constraint's list takes the collation after them; a column's own key becomes a table constraint (of
// its name) that does.
bool keyInByteOrder(QString& sql, const Index& key)
{
    using namespace detail;
    const LexResult lr = tokenize(sql);
    const Toks& t = lr.tokens;
    const auto items = columnDefinitions(t);
    if (!items)
        return false;
    for (auto it = items->rbegin(); it != items->rend(); ++it) {
        const auto [from, to] = *it;
        size_t word = findTop(t, from, to, "UNIQUE");
        if (word == npos && (word = findTop(t, from, to, "PRIMARY")) != npos && !t[++word].is("KEY"))
            continue;
        if (word == npos)
            continue;
        if (startsTableConstraint(t[from])) {
            if (listInByteOrder(sql, t, word + 1, key))
                return true;
            continue;
        }
        if (key.columns.size() != 1 || !sameName(t[from].text, key.columns[0]))
            continue;
        const size_t clause = t[word].is("KEY") ? word - 1 : word;
        const size_t start = clause >= from + 2 && t[clause - 2].is("CONSTRAINT") ? clause - 2 : clause;
        sql.insert(t[items->back().second - 1].end,
                   QLatin1String(", ") + sql.mid(t[start].pos, t[word].end - t[start].pos) +
                       QLatin1String(" (") + quoteIdent(key.columns[0]) + QLatin1String(" COLLATE ") +
                       QLatin1String(kByteOrder) + QLatin1Char(')'));
        sql.remove(t[start].pos, t[word].end - t[start].pos);
        return true;
    }
    return false;
}

} // namespace

bool nameServerCollations(Engine& e, QStringList* renamed)
{
    // the lines stand only once every table took its new text
    QStringList lines;
    if (!patchStoredTables(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND sql GLOB "
                           "'*COLLATE TSQL[AE]*' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY "
                           "rowid"),
            [&lines](const QString& table, QString& sql, const LexResult& lr) {
                return serverNamesOfCollations(sql, lr, table, &lines);
            }))
        return false;
    *renamed << lines;
    return true;
}

bool reorderCaseSensitive(Engine& e, QStringList* left)
{
    // every index's key columns, companions last: each follows its owner
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT i.name, i.tbl_name, i.sql, x.name, x.coll FROM main.sqlite_master i, "
                                "pragma_index_xinfo(i.name, 'main') x WHERE i.type = 'index' AND x.key = 1 "
                                "ORDER BY substr(i.name, 1, %1) = ?1, i.rowid, x.seqno")
                     .arg(qstrlen(kNullKeyPrefix)),
                 {QLatin1String(kNullKeyPrefix)}, &rows))
        return false;
    std::vector<Index> indexes;
    for (const QVariantList& r : rows) {
        if (indexes.empty() || indexes.back().name != r[0].toString())
            indexes.push_back({r[0].toString(), r[1].toString(), r[2].toString(), {}, {}});
        indexes.back().columns << r[3].toString();
        if (const CollationRules c = collationRules(r[4].toString()); c.caseSensitive && !c.binary)
            indexes.back().cased << r[3].toString();
    }
    QStringList kept; // the tables of an index kept in its order, whose companions follow it
    std::map<QString, std::vector<const Index*>> keys; // the keys of tables' texts kept so, by table
    for (const Index& i : indexes) {
        if (i.cased.isEmpty() || e.exec(QLatin1String("REINDEX main.") + quoteIdent(i.name)) ||
            (isNullKeyIndex(i.name) && kept.contains(i.table)))
            continue;
        if (const int native = e.lastError().native; native != 2601 && native != 2627)
            return false;
        // Texts the server's order holds equal where an earlier build's told them apart (a and á under _AI)
        // share the key: the index keeps the order it was built in, as a binary collation's.
        if (i.sql.isEmpty())
            keys[i.table].push_back(&i);
        else if (const QString made = inByteOrder(i);
                 made.isEmpty() || !e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(i.name)) ||
                 !e.exec(made))
            return false;
        kept << i.table;
        *left << QStringLiteral(
                     "%1 (índice único %2): hay claves que la intercalación de sus columnas tiene por "
                     "iguales; el índice las distingue por sus bytes, como una versión anterior")
                     .arg(i.table, i.sql.isEmpty() ? i.columns.join(QLatin1String(", ")) : i.name);
    }
    // the keys of a table's text change with its text, all at once; its indexes are made again after (the
    // keys' places among them move)
    for (const auto& [table, held] : keys)
        if (!patchStoredTables(e,
                               QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND "
                                              "name = %1")
                                   .arg(quoteLiteral(table)),
                               [&held](const QString&, QString& sql, const LexResult&) {
                                   return std::all_of(held.begin(), held.end(), [&sql](const Index* i) {
                                       return keyInByteOrder(sql, *i);
                                   });
                               }) ||
            !e.exec(QLatin1String("REINDEX main.") + quoteIdent(table)))
            return false;
    kept.removeDuplicates();
    for (const QString& table : kept)
        if (!keepNullKeys(e, table))
            return false;
    return true;
}

} // namespace dialect
