// Key moves: an UPDATE that moves unique keys onto values its other rows still hold (id = id + 1) succeeds, as
// SQL Server checks unique keys when the statement's rows are all written, where SQLite checks each row. Run
// again only after SQLite refused it, so a statement that moves nothing runs as before.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/schema/NullKeys.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

namespace dialect {

namespace {

// tsql_park(value): a value no key holds, unique on the connection, which stands for `value` until the move
// writes the row's new key.
void parkFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    Engine::ParkedKeys* parked = e->parkedKeys();
    if (!parked)
        return sqlite3_result_error(ctx, "key move", -1);
    // a blob, which no text or number equals, that begins as no amount's wide form does
    QByteArray value("\0\xffkey", 5);
    value += QByteArray::number(parked->held.size());
    // as the capture of the row's old values reads it
    parked->held.insert(value, sqliteValue(argv[0]));
    sqlite3_result_blob(ctx, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// tsql_unpark(value): the value a parked key stands for; any other value as it is. A trigger SQLite runs with
// its body reads its rows' old values through it while a move writes the rows' new keys.
void unparkFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    const Engine::ParkedKeys* parked = e->parkedKeys();
    if (!parked || sqlite3_value_type(argv[0]) != SQLITE_BLOB)
        return sqlite3_result_value(ctx, argv[0]);
    const QByteArray key(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    const auto held = parked->held.constFind(key);
    if (held == parked->held.constEnd())
        return sqlite3_result_value(ctx, argv[0]);
    const QVariant& v = *held;
    if (v.isNull()) {
        sqlite3_result_null(ctx);
    } else if (v.typeId() == QMetaType::LongLong) {
        sqlite3_result_int64(ctx, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_result_double(ctx, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

// A trigger of a script's that SQLite runs with its body (one row at a time), as the move runs it: each old
// value it reads through tsql_unpark.
QString unparkingTrigger(const QString& sql)
{
    QString out = sql;
    const LexResult lr = tokenize(sql);
    const std::vector<Token>& t = lr.tokens;
    for (size_t k = t.size(); k >= 3; --k) {
        const Token& old = t[k - 3];
        if (old.kind == Token::Word && old.upper == QLatin1String("OLD") && t[k - 2].isOp(".") &&
            t[k - 1].isName())
            out.replace(old.pos, t[k - 1].end - old.pos,
                        QLatin1String("tsql_unpark(") + sql.mid(old.pos, t[k - 1].end - old.pos) +
                            QLatin1Char(')'));
    }
    return out;
}

// A unique index of the table: its name and columns in order.
struct UniqueIndex {
    QString name;
    QStringList columns;
};

// The tables a move of `table`'s keys writes: the table, and the referencing tables of the keys that move
// their rows with it (ON UPDATE CASCADE, SET NULL, SET DEFAULT: their update trigger writes the referencing
// table), and theirs in turn.
bool cascadeReach(Engine& e, const QString& table, QStringList* reached)
{
    *reached = {table};
    const QString updates = QLatin1String(kForeignKeyTriggerPrefix) + QLatin1String("pu_%");
    for (qsizetype i = 0; i < reached->size(); ++i) {
        std::vector<QVariantList> rows;
        if (!Engine::OwnStatements::query(
                e,
                QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 "
                               "COLLATE " TSQL_NAMES " AND name LIKE ?2"),
                {reached->at(i), updates}, &rows))
            return false;
        for (const QVariantList& r : rows) {
            const LexResult lr = tokenize(r[0].toString());
            const std::vector<Token>& t = lr.tokens;
            const auto begin = std::find_if(t.begin(), t.end(), [](const Token& w) { return w.is("BEGIN"); });
            if (begin == t.end() || begin + 2 >= t.end() || !(begin + 1)->is("UPDATE") || !(begin + 2)->isName())
                continue; // a check of NO ACTION writes nothing
            if (!reached->contains((begin + 2)->text, Qt::CaseInsensitive))
                reached->append((begin + 2)->text);
        }
    }
    return true;
}

// The table's unique indexes over a column the move writes, and those columns, which are parked. (A NULL
// key's companion holds the same columns.)
bool writtenUniqueKeys(Engine& e, const KeyMove& move, std::vector<UniqueIndex>* indexes, QStringList* parked)
{
    std::vector<QVariantList> found;
    if (!e.query(QStringLiteral("SELECT l.name, i.name FROM pragma_index_list(?1, 'main') AS l JOIN "
                                "pragma_index_info(l.name, 'main') AS i WHERE l.\"unique\" AND substr(l.name, 1, %1) "
                                "<> ?2 ORDER BY l.seq, i.seqno")
                     .arg(qstrlen(kNullKeyPrefix)),
                 {move.table, QLatin1String(kNullKeyPrefix)}, &found))
        return false;
    for (const QVariantList& r : found) {
        if (indexes->empty() || indexes->back().name != r[0].toString())
            indexes->push_back({r[0].toString(), {}});
        indexes->back().columns << r[1].toString();
    }
    std::erase_if(*indexes, [&](const UniqueIndex& index) {
        bool written = false;
        for (const QString& c : index.columns)
            if (move.columns.contains(c, Qt::CaseInsensitive)) {
                written = true;
                if (!parked->contains(c, Qt::CaseInsensitive))
                    *parked << c;
            }
        return !written;
    });
    return !parked->isEmpty();
}

// Triggers SQLite runs with their bodies on the tables the move and its cascades write (name, sql) would see
// the parked keys: they are set aside while the keys are parked, and read the rows' old values unparked while
// the new ones are written, so each fires once for each row with the row as it was and as it is. False for an
// INSTEAD OF trigger, or one of the layer's own the move knows nothing of: those keep the statement's error.
bool setAsideTriggers(Engine& e, const QString& table, std::vector<QVariantList>* plain)
{
    QStringList reached;
    if (!cascadeReach(e, table, &reached))
        return false;
    for (const QString& each : std::as_const(reached)) {
        std::vector<QVariantList> triggers;
        if (!Engine::OwnStatements::query(
                e,
                QStringLiteral(
                    "SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = "
                    "?1 COLLATE " TSQL_NAMES " AND name NOT LIKE '\\_tsql\\_fk\\_%' ESCAPE '\\' AND "
                    "substr(name, 1, 11) <> '_tsql_rule$' AND instr(sql, 'tsql_capture(') = 0 AND "
                    "instr(sql, 'tsql_touched(') = 0"),
                {each}, &triggers))
            return false;
        plain->insert(plain->end(), triggers.begin(), triggers.end());
    }
    return std::none_of(plain->begin(), plain->end(), [](const QVariantList& trigger) {
        return trigger[0].toString().startsWith(QLatin1String("_tsql_")) ||
               trigger[1].toString().contains(QLatin1String("tsql_instead("));
    });
}

// The columns of the moved rows' table: the row number, then each written column with the table's type and
// collation, so its values are held and compared as the table's.
QStringList movedRowsColumns(sqlite3* h, const KeyMove& move)
{
    QStringList columns{QStringLiteral("\"tsql_rowid\" INTEGER PRIMARY KEY")};
    const QByteArray table = move.table.toUtf8();
    for (qsizetype i = 0; i < move.columns.size(); ++i) {
        const char* type = nullptr;
        const char* collation = nullptr;
        QString c = QStringLiteral("\"tsql_v%1\"").arg(i + 1);
        if (sqlite3_table_column_metadata(h, "main", table.constData(), move.columns[i].toUtf8().constData(),
                                          &type, &collation, nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (type && *type)
                c += QLatin1Char(' ') + quoteIdent(QString::fromUtf8(type));
            if (collation && *collation)
                c += QLatin1String(" COLLATE ") + QString::fromUtf8(collation);
        }
        columns << c;
    }
    return columns;
}

// The first row of `index`'s values that a new key of the moved rows (`moved`) collides on: one another row
// keeps, else one two new rows share. False when a query failed.
bool collidingKey(Engine& e, const KeyMove& move, const QString& moved, const UniqueIndex& index,
                  std::vector<QVariantList>* values)
{
    QStringList shown;
    QStringList kept;
    QStringList shared;
    for (const QString& c : index.columns) {
        const qsizetype at = move.columns.indexOf(
            QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(c)),
                               QRegularExpression::CaseInsensitiveOption));
        const QString mine = at >= 0 ? QStringLiteral("a.\"tsql_v%1\"").arg(at + 1)
                                     : QLatin1String("o.") + quoteIdent(c);
        const QString theirs = at >= 0 ? QStringLiteral("b.\"tsql_v%1\"").arg(at + 1)
                                       : QLatin1String("p.") + quoteIdent(c);
        shown << mine;
        kept << QLatin1String("x.") + quoteIdent(c) + QLatin1String(" IS ") + mine;
        shared << mine + QLatin1String(" IS ") + theirs;
    }
    const QString from = QStringLiteral("FROM temp.%1 AS a JOIN main.%2 AS o ON o.%3 = a.\"tsql_rowid\"")
                             .arg(moved, quoteIdent(move.table), move.rowNumber);
    if (!e.query(QStringLiteral("SELECT %1 %2 WHERE EXISTS (SELECT 1 FROM main.%3 AS x WHERE %4) LIMIT 1")
                     .arg(shown.join(QLatin1String(", ")), from, quoteIdent(move.table),
                          kept.join(QLatin1String(" AND "))),
                 {}, values))
        return false;
    return !values->empty() ||
           e.query(QStringLiteral("SELECT %1 %2 JOIN temp.%3 AS b ON b.\"tsql_rowid\" > a.\"tsql_rowid\" "
                                  "JOIN main.%4 AS p ON p.%6 = b.\"tsql_rowid\" WHERE %5 LIMIT 1")
                       .arg(shown.join(QLatin1String(", ")), from, moved, quoteIdent(move.table),
                            shared.join(QLatin1String(" AND ")), move.rowNumber),
                   {}, values);
}

// The text of the value SQL Server names for a duplicate key the move made (empty: none is named). A date's
// stored form is not the server's text of it: such a value is not named.
QString duplicateKeyText(Engine& e, const KeyMove& move, const QString& moved,
                         const std::vector<UniqueIndex>& indexes)
{
    const QByteArray table = move.table.toUtf8();
    for (const UniqueIndex& index : indexes) {
        std::vector<QVariantList> values;
        if (!collidingKey(e, move, moved, index, &values))
            return {};
        if (values.empty())
            continue;
        QStringList texts;
        for (qsizetype i = 0; i < index.columns.size(); ++i) {
            const char* type = nullptr;
            sqlite3_table_column_metadata(e.handle(), "main", table.constData(),
                                          index.columns[i].toUtf8().constData(), &type, nullptr, nullptr, nullptr,
                                          nullptr);
            const QString declared = QString::fromUtf8(type).toLower();
            if (declared.contains(QLatin1String("date")) || declared.contains(QLatin1String("time")))
                return {};
            const QVariant v = values.front().value(i);
            texts << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        }
        return texts.join(QLatin1String(", "));
    }
    return {};
}

} // namespace

bool registerKeyMoves(Engine& e)
{
    if (createFunction(e.handle(), "tsql_park", 1, SQLITE_UTF8, &e, parkFunction, nullptr, nullptr,
                       nullptr) == SQLITE_OK &&
        createFunction(e.handle(), "tsql_unpark", 1, SQLITE_UTF8, &e, unparkFunction, nullptr, nullptr,
                       nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("key moves"));
}

namespace {

// A statement of the script's text a move runs (the rows' new values, the write): held by the authorizer as a
// script's, inside the layer's own statements around it.
bool asScripts(Engine& e, const QString& sql)
{
    const Engine::StoredText script(e);
    return e.exec(sql);
}

} // namespace

bool Engine::moveKeys(const Step& step)
{
    const SqlError collision = error_;
    const auto refused = [&] {
        error_ = collision;
        return false;
    };
    if (parkedKeys_ || options_->rowCountLimit > 0 || !step.attach.isEmpty())
        return false;
    const std::optional<KeyMove> move = (*step.keyMove)(*this);
    if (!move)
        return false;
    QString rows;
    if (move->rows.texts && !typedValues(*move->rows.texts, &rows, false, bindings_))
        return refused();
    if (rows.isEmpty())
        rows = move->rows.sql;
    const Bindings* variables = setBindings(nullptr);
    const auto restoreBindings = qScopeGuard([&] { setBindings(variables); });
    const OwnStatements own(*this);

    std::vector<UniqueIndex> indexes;
    QStringList parked;
    std::vector<QVariantList> plain;
    if (!writtenUniqueKeys(*this, *move, &indexes, &parked) || !setAsideTriggers(*this, move->table, &plain))
        return refused();
    const auto restored = [&] {
        for (const QVariantList& trigger : plain)
            if (!exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(trigger[0].toString())) ||
                !exec(trigger[1].toString()))
                return false;
        return true;
    };

    static std::atomic<int> moves = 0;
    // read and written by the statement's own text, so of a name a script's statement may write, which no
    // script's table takes: its #tables are its session's own
    const QString moved = QStringLiteral("\"#tsql_moved%1\"").arg(++moves);
    Savepoint sp(*this);
    if (!exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)")
                  .arg(moved, movedRowsColumns(h_, *move).join(QLatin1String(", ")))))
        return refused();
    // set aside while the keys are parked
    for (const QVariantList& trigger : plain)
        if (!exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(trigger[0].toString()))) {
            sp.end(false);
            return refused();
        }
    const auto dropped = qScopeGuard([&] {
        const SqlError keep = error_;
        alterTempTables({QLatin1String("DROP TABLE IF EXISTS temp.") + moved}, true);
        error_ = keep;
    });
    // the statement's own values, its variables bound: its text is the script's
    setBindings(variables);
    bool ok = asScripts(*this, QStringLiteral("INSERT OR IGNORE INTO temp.%1 ").arg(moved) + rows);
    setBindings(nullptr);
    QStringList parks;
    for (const QString& c : parked)
        parks << quoteIdent(c) + QStringLiteral(" = tsql_park(") + quoteIdent(c) +
                     QLatin1Char(')');
    parkedKeys_ = std::make_unique<ParkedKeys>();
    const auto unparked = qScopeGuard([&] { parkedKeys_.reset(); });
    // a CHECK of a key column is the new value's to meet, not the parked one's
    ok = ok && exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")) &&
         exec(QStringLiteral("UPDATE main.%1 SET %2 WHERE %4 IN (SELECT \"tsql_rowid\" FROM temp.%3)")
                  .arg(quoteIdent(move->table), parks.join(QLatin1String(", ")), moved, move->rowNumber));
    {
        const SqlError keep = error_;
        exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        error_ = keep;
    }
    parkedKeys_->parking = false;
    ok = ok && std::all_of(plain.begin(), plain.end(), [&](const QVariantList& trigger) {
             return exec(unparkingTrigger(trigger[1].toString()));
         });
    QString write = move->head + QStringLiteral(" FROM temp.%1 AS \"tsql_src\" WHERE \"tsql_target\".%2 = "
                                                "\"tsql_src\".\"tsql_rowid\"")
                                     .arg(moved, move->rowNumber);
    if (const QString version = knownRowVersion(step.updates); !version.isEmpty())
        renewRowVersion(version, &write);
    if (ok && !asScripts(*this, write)) {
        ok = false;
        if (errors::duplicateKey(error_.native)) {
            const SqlError duplicate = error_;
            const QString named = duplicateKeyText(*this, *move, moved, indexes);
            error_ = duplicate;
            if (!named.isEmpty())
                error_.description += errors::duplicateKeyValue(named);
        }
    }
    // the triggers as they were
    if (ok && !plain.empty())
        ok = restored();
    return sp.end(ok) && ok;
}

} // namespace dialect
