// Each unique index's companion that admits its NULL key once (schema/NullKeys.h): made, remade and dropped
// as a table's unique indexes change, and brought to the files earlier builds wrote. Where the rows of such a
// file hold a NULL key twice, the index is left admitting them, marked by a companion that is not unique,
// listed for the operator and tried again at each open.

#include "dbaccess/dialect/schema/NullKeys.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QRegularExpression>

#include <algorithm>

namespace dialect {

namespace {

// A unique index of a table and the companion it wants (empty tail: none, no key column being nullable).
struct KeyIndex {
    QString name;
    QStringList columns;
    QStringList collations;
    QString filter;
    QString tail;
};

// An index's own WHERE condition, read off its stored text.
QString indexFilter(const QString& sql)
{
    using namespace detail;
    if (sql.isEmpty())
        return {};
    const LexResult lr = tokenize(sql);
    const Toks& t = lr.tokens;
    size_t open = findTop(t, 0, t.size(), "ON");
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    const size_t close = open < t.size() ? matchParen(t, open) : npos;
    const size_t where = close == npos ? npos : findTop(t, close + 1, t.size(), "WHERE");
    if (where == npos || where + 1 >= t.size())
        return {};
    return sql.mid(t[where + 1].pos, t.back().end - t[where + 1].pos);
}

// The unique indexes of `table` (companions aside), or its index `only`, with their keys; an index over an
// expression is none of the server's and is left out.
bool keyIndexes(Engine& e, const QString& schema, const QString& table, const QString& only,
                std::vector<KeyIndex>* out)
{
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT l.name, x.cid, x.name, x.coll, c.\"notnull\", m.sql FROM "
                           "pragma_index_list(?1, ?2) AS l JOIN pragma_index_xinfo(l.name, ?2) AS x ON "
                           "x.key = 1 LEFT JOIN pragma_table_info(?1, ?2) AS c ON c.cid = x.cid LEFT JOIN "
                           "%1.sqlite_master AS m ON m.type = 'index' AND m.name = l.name WHERE "
                           "(?4 IS NULL AND l.\"unique\" AND substr(l.name, 1, %2) <> ?3 OR l.name = ?4) "
                           "ORDER BY l.seq, x.seqno")
                .arg(schema)
                .arg(qstrlen(kNullKeyPrefix)),
            {table, schema, QLatin1String(kNullKeyPrefix), only.isEmpty() ? QVariant() : QVariant(only)},
            &rows))
        return false;
    std::vector<std::vector<NullKeyColumn>> keys;
    std::vector<bool> expression;
    for (const QVariantList& r : rows) {
        if (out->empty() || out->back().name != r[0].toString()) {
            out->push_back({r[0].toString(), {}, {}, indexFilter(r[5].toString()), {}});
            keys.emplace_back();
            expression.push_back(false);
        }
        const int cid = r[1].toInt();
        if (cid == -2)
            expression.back() = true;
        // the row's own number (cid -1) is never NULL
        const QString name = cid == -1 ? QStringLiteral("rowid") : r[2].toString();
        out->back().columns << name;
        out->back().collations << r[3].toString();
        keys.back().push_back({name, r[3].toString(), cid >= 0 && r[4].toInt() == 0});
    }
    for (size_t i = 0; i < out->size(); ++i)
        if (!expression[i])
            (*out)[i].tail = nullKeyIndexTail(table, keys[i], (*out)[i].filter);
    std::erase_if(*out, [&, i = size_t(0)](const KeyIndex&) mutable { return expression[i++]; });
    return true;
}

// The first key two rows of `table` share under `index`, as the server names it ("<NULL>, 3"); empty when
// none, and null where its text is not the server's (a date's stored form).
bool sharedKey(Engine& e, const QString& schema, const QString& table, const KeyIndex& index, QString* shown)
{
    QStringList columns;
    QStringList grouped;
    for (qsizetype i = 0; i < index.columns.size(); ++i) {
        columns << quoteIdent(index.columns[i]);
        grouped << quoteIdent(index.columns[i]) + QLatin1String(" COLLATE ") +
                       quoteIdent(index.collations[i]);
    }
    std::vector<QVariantList> rows;
    if (!e.query(QStringLiteral("SELECT %1 FROM %2.%3 %4 GROUP BY %5 HAVING count(*) > 1 LIMIT 1")
                     .arg(columns.join(QLatin1String(", ")), schema, quoteIdent(table),
                          index.filter.isEmpty() ? QString() : QLatin1String("WHERE ") + index.filter,
                          grouped.join(QLatin1String(", "))),
                 {}, &rows))
        return false;
    *shown = QString();
    if (rows.empty())
        return true;
    std::vector<QVariantList> types;
    if (!e.query(QStringLiteral("SELECT name, lower(type) FROM pragma_table_info(?1, ?2)"), {table, schema},
                 &types))
        return false;
    QStringList texts;
    for (qsizetype i = 0; i < index.columns.size(); ++i) {
        const auto type = std::find_if(types.begin(), types.end(), [&](const QVariantList& t) {
            return t[0].toString().compare(index.columns[i], Qt::CaseInsensitive) == 0;
        });
        const QString declared = type == types.end() ? QString() : (*type)[1].toString();
        if (declared.contains(QLatin1String("date")) || declared.contains(QLatin1String("time")))
            return true;
        const QVariant v = rows.front().value(int(i));
        texts << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
    }
    *shown = texts.join(QLatin1String(", "));
    return true;
}

// A companion's name: the index's, unless another holds it.
bool companionName(Engine& e, const QString& schema, const QString& owner, QString* name)
{
    for (int n = 0;; ++n) {
        *name =
            QLatin1String(kNullKeyPrefix) + owner + (n ? QLatin1Char('#') + QString::number(n) : QString());
        QVariant taken;
        if (!Engine::OwnStatements::value(
                e,
                QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = ?1 COLLATE " TSQL_NAMES)
                    .arg(schema),
                {*name}, &taken))
            return false;
        if (!taken.isValid())
            return true;
    }
}

// Brings the companions of `table` in line with its unique indexes. A companion the rows do not allow is
// made as no unique index, which marks its index as left (listed in `left` when given); for `making` (the
// index a statement makes) that is the statement's 1505 instead, `shown` naming the index.
bool syncNullKeys(Engine& e, const QString& schema, const QString& table, const QString& making,
                  const QString& shown, QStringList* left)
{
    std::vector<KeyIndex> indexes;
    std::vector<QVariantList> existing;
    if (!keyIndexes(e, schema, table, QString(), &indexes) ||
        !Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT name, sql FROM %1.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                           "COLLATE " TSQL_NAMES " AND substr(name, 1, %2) = ?2")
                .arg(schema)
                .arg(qstrlen(kNullKeyPrefix)),
            {table, QLatin1String(kNullKeyPrefix)}, &existing))
        return false;
    std::erase_if(indexes, [](const KeyIndex& i) { return i.tail.isEmpty(); });
    std::vector<bool> kept(indexes.size(), false);
    for (const QVariantList& c : existing) {
        const QString sql = c[1].toString();
        bool wanted = false;
        for (size_t i = 0; i < indexes.size() && !wanted; ++i)
            if (!kept[i] && sql.endsWith(indexes[i].tail))
                wanted = kept[i] = true;
        if (!wanted && !e.exec(QStringLiteral("DROP INDEX %1.%2").arg(schema, quoteIdent(c[0].toString()))))
            return false;
    }
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (kept[i])
            continue;
        QString name;
        if (!companionName(e, schema, indexes[i].name, &name))
            return false;
        const QString made = QStringLiteral("%1.%2 ").arg(schema, quoteIdent(name)) + indexes[i].tail;
        if (e.exec(QLatin1String("CREATE UNIQUE INDEX ") + made))
            continue;
        if (!errors::duplicateKey(e.lastError().native))
            return false;
        QString key;
        if (!sharedKey(e, schema, table, indexes[i], &key))
            return false;
        if (indexes[i].name == making)
            return e.fail(errors::uniqueIndexDuplicates(errors::shownTableName(table), shown, key));
        if (!e.exec(QLatin1String("CREATE INDEX ") + made))
            return false;
        if (left)
            *left << QStringLiteral("%1 (índice único %2): más de una fila tiene la clave (%3); el índice las "
                                    "admite como antes hasta que se corrijan las filas, y se intenta de nuevo "
                                    "en cada apertura")
                         .arg(table, indexes[i].name, key);
    }
    return true;
}

// The tables of the file but SQLite's and the layer's own.
bool userTables(Engine& e, QStringList* tables)
{
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                           "'sqlite!_%' ESCAPE '!' AND name NOT LIKE '!_tsql!_%' ESCAPE '!' ORDER BY rowid"),
            {}, &rows))
        return false;
    for (const QVariantList& r : rows)
        *tables << r[0].toString();
    return true;
}

} // namespace

bool keepNullKeys(Engine& e, const QString& table, bool temp)
{
    const Engine::OwnStatements own(e);
    return syncNullKeys(e, QLatin1String(temp ? "temp" : "main"), table, QString(), QString(), nullptr);
}

bool makeUniqueIndex(Engine& e, const QString& table, const QString& stored, const QString& shown,
                     const QString& sql)
{
    Savepoint sp(e);
    if (e.exec(sql)) {
        const Engine::OwnStatements own(e);
        return sp.end(syncNullKeys(e, QStringLiteral("main"), table, stored, shown, nullptr));
    }
    if (!errors::duplicateKey(e.lastError().native))
        return sp.end(false);
    // The rows the index cannot take: the server's 1505, naming the first key they share as the index made as
    // no unique one compares them.
    static const QRegularExpression unique(QStringLiteral("^\\s*CREATE\\s+UNIQUE\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString plain = sql;
    plain.replace(unique, QStringLiteral("CREATE "));
    QString key;
    // the index as the script wrote it, but for its uniqueness; what reads its rows is the layer's
    if (onStoredObject(e, stored, plain)) {
        const Engine::OwnStatements own(e);
        std::vector<KeyIndex> made;
        if (keyIndexes(e, QStringLiteral("main"), table, stored, &made) && made.size() == 1 &&
            !sharedKey(e, QStringLiteral("main"), table, made.front(), &key))
            key = QString();
    }
    sp.end(false);
    return e.fail(errors::uniqueIndexDuplicates(errors::shownTableName(table), shown, key));
}

bool upgradeNullKeys(Engine& e, QStringList* left)
{
    QStringList tables;
    if (!userTables(e, &tables))
        return false;
    for (const QString& table : std::as_const(tables))
        if (!syncNullKeys(e, QStringLiteral("main"), table, QString(), QString(), left))
            return false;
    return true;
}

void mendNullKeys(Engine& e, const QString& database)
{
    const Engine::OwnStatements own(e);
    std::vector<QVariantList> marked;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT DISTINCT tbl_name FROM main.sqlite_master WHERE type = 'index' AND "
                           "substr(name, 1, %1) = ?1 AND sql NOT LIKE 'CREATE UNIQUE %'")
                .arg(qstrlen(kNullKeyPrefix)),
            {QLatin1String(kNullKeyPrefix)}, &marked) ||
        marked.empty() || !e.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        e.fail(SqlError{});
        return;
    }
    QStringList left;
    bool ok = true;
    for (size_t i = 0; ok && i < marked.size(); ++i) {
        const QString table = marked[i][0].toString();
        std::vector<QVariantList> markers;
        ok = Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                           "AND substr(name, 1, %1) = ?2 AND sql NOT LIKE 'CREATE UNIQUE %'")
                .arg(qstrlen(kNullKeyPrefix)),
            {table, QLatin1String(kNullKeyPrefix)}, &markers);
        for (size_t m = 0; ok && m < markers.size(); ++m)
            ok = e.exec(QLatin1String("DROP INDEX main.") + quoteIdent(markers[m][0].toString()));
        ok = ok && syncNullKeys(e, QStringLiteral("main"), table, QString(), QString(), &left);
    }
    if (!ok || !e.exec(QStringLiteral("COMMIT"))) {
        e.exec(QStringLiteral("ROLLBACK"));
        e.fail(SqlError{});
        return;
    }
    for (const QString& l : std::as_const(left))
        e.upgradeLeftovers().append(QStringLiteral("%1: %2").arg(database, l));
    e.fail(SqlError{});
}

} // namespace dialect
