#include "dbaccess/dialect/exec/GeneratedValues.h"

#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <limits>

namespace dialect {

IdentityFacts identityFacts(const QString& tableSql, const QString& column)
{
    IdentityFacts f;
    f.column = column;
    if (column.isEmpty())
        return f;
    readIdentityMark(tableSql, &f.seed, &f.increment);
    const qsizetype at = tableSql.indexOf(QLatin1String(kIdentityTypeMarkStart));
    if (at >= 0) {
        const qsizetype from = at + qsizetype(qstrlen(kIdentityTypeMarkStart));
        const qsizetype end = tableSql.indexOf(QLatin1String("*/"), from);
        if (end > from) {
            f.type = tableSql.mid(from, end - from);
            f.typeKept = true;
        }
    }
    return f;
}

QString identityTypeMark(const QString& declared)
{
    QString type = declared.toLower();
    type.remove(QLatin1Char(' '));
    type.remove(QLatin1String("*/"));
    // int is what a text without the mark reads as, as earlier builds wrote it
    if (type == QLatin1String("int") || type == QLatin1String("integer"))
        return QString();
    return QLatin1Char(' ') + QLatin1String(kIdentityTypeMarkStart) + type + QLatin1String("*/");
}

std::optional<qint64> identityCurrent(const IdentityFacts& f, std::optional<qint64> seq,
                                      std::optional<qint64> lowest)
{
    if (!seq)
        return std::nullopt;
    // SQLite keeps the highest value written; counting down, the lowest row is the last one given
    qint64 current = *seq;
    if (f.increment < 0 && lowest && *lowest < current)
        current = *lowest;
    // short of the seed (past it, counting down) nothing was given yet
    if (f.increment > 0 ? current < f.seed : current > f.seed)
        return std::nullopt;
    return current;
}

std::optional<qint64> identityCurrentOf(sqlite3* h, const QString& table, const IdentityFacts& f,
                                        sqlite3_stmt* sequence)
{
    QString sql = QLatin1String(kSequenceQuery);
    if (f.increment < 0)
        sql += QStringLiteral(", (SELECT MIN(rowid) FROM main.\"%1\")")
                   .arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    const QByteArray name = table.toUtf8();
    sqlite3_stmt* own = nullptr;
    sqlite3_stmt* st = f.increment > 0 ? sequence : nullptr;
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &own, nullptr) != SQLITE_OK) {
            sqlite3_finalize(own);
            return std::nullopt;
        }
        st = own;
    }
    std::optional<qint64> seq;
    std::optional<qint64> lowest;
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_NULL)
            seq = sqlite3_column_int64(st, 0);
        if (f.increment < 0 && sqlite3_column_type(st, 1) != SQLITE_NULL)
            lowest = sqlite3_column_int64(st, 1);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    sqlite3_finalize(own);
    return identityCurrent(f, seq, lowest);
}

QString identityRange(const IdentityFacts& f, std::optional<qint64> current, qint64* min, qint64* max)
{
    *min = std::numeric_limits<qint64>::min();
    *max = std::numeric_limits<qint64>::max();
    QString type = f.type;
    if (!f.typeKept && current && (*current > 2147483647 || *current < -2147483648LL))
        type = QStringLiteral("bigint");
    const TypeFacts t = typeFacts(type);
    if (t.form == TypeFacts::Integer || (t.form == TypeFacts::Exact && t.scale == 0 && !t.money)) {
        const __int128 low = std::numeric_limits<qint64>::min();
        const __int128 high = std::numeric_limits<qint64>::max();
        *min = qint64(std::max(t.minUnits, low));
        *max = qint64(std::min(t.maxUnits, high));
    }
    return t.name.isEmpty() ? type : t.name;
}

namespace {

// `slot` prepared on `h` once (again after the connection changed); null when SQLite refuses the text.
sqlite3_stmt* keptStatement(sqlite3* h, std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>& slot,
                            const char* sql)
{
    if (slot && sqlite3_db_handle(slot.get()) != h)
        slot.reset();
    if (!slot) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return nullptr;
        }
        slot = {raw, &sqlite3_finalize};
    }
    return slot.get();
}

} // namespace

SqlError identityOverflow(const QString& type)
{
    SqlError e = errors::arithmeticOverflow(type);
    e.description =
        QStringLiteral("Arithmetic overflow error converting IDENTITY to data type %1.").arg(type);
    return e;
}

const IdentityFacts& Engine::knownIdentity(const QString& table)
{
    const QString key = table.toLower();
    const auto known = identities_.constFind(key);
    if (known != identities_.constEnd())
        return known.value();
    // A table made through the layer keeps its identity as its row number: the one INTEGER PRIMARY KEY
    // AUTOINCREMENT column.
    const SqlError keep = error_;
    QString column;
    QString sql;
    std::vector<QVariantList> rows;
    if (query(QStringLiteral(
                  "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
              {table}, &rows) &&
        !rows.empty() &&
        (sql = rows.front().front().toString())
            .contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) &&
        query(QStringLiteral("SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0"), {table},
              &rows) &&
        rows.size() == 1)
        column = rows.front().front().toString();
    error_ = keep;
    return identities_.insert(key, identityFacts(sql, column)).value();
}

bool Engine::numberIdentity(const InsertTarget& target, qsizetype sourceAt, QString* sql)
{
    // explicit values: the rules made sure the statement names the column; another database's table is
    // not the main one whose facts are known here
    if (detail::sameName(options_->identityInsert, target.table) || target.otherDatabase ||
        sourceAt > sql->size())
        return true;
    const IdentityFacts f = knownIdentity(target.table);
    // SQLite's own numbering is a bigint's by 1
    if (f.increment == 1 && f.typeKept && f.type == QLatin1String("bigint"))
        return true;
    const std::optional<qint64> current =
        identityCurrentOf(h_, target.table, f, keptStatement(h_, sequenceProbe_, kSequenceQuery));
    qint64 min = 0;
    qint64 max = 0;
    const QString type = identityRange(f, current, &min, &max);
    const __int128 next = current ? __int128(*current) + f.increment : __int128(f.seed);
    if (next < min || next > max) { // no row fits: the first one fails
        min = 1;
        max = 0;
    }
    // the first value stays out of the text, which a statement run with variables is kept prepared by
    options_->firstIdentity = next < min || next > max ? 0 : qint64(next);
    const QString call = QStringLiteral("tsql_identity_next(%1, %2, %3, %4)")
                             .arg(f.increment)
                             .arg(min)
                             .arg(max)
                             .arg(quoteLiteral(type));
    QString prefix = sql->left(sourceAt);
    QString source = sql->mid(sourceAt).trimmed();
    while (source.endsWith(QLatin1Char(';')))
        source.chop(1);
    qsizetype end = prefix.size();
    while (end > 0 && prefix[end - 1].isSpace())
        --end;
    prefix.truncate(end);
    const QString column = quoteIdent(f.column);
    if (end > 0 && prefix[end - 1] == QLatin1Char(')'))
        prefix.insert(end - 1, QLatin1String(", ") + column);
    else
        prefix += QLatin1String(" (") + column + QLatin1Char(')');
    if (source.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        *sql = prefix + QLatin1String(" VALUES (") + call + QLatin1Char(')');
    else
        *sql = prefix + QLatin1String(" SELECT *, ") + call + QLatin1String(" FROM (") + source +
               QLatin1Char(')');
    return true;
}

void Engine::rowVersionsMayAppear(const QByteArray& utf8)
{
    // only CREATE TABLE and ALTER TABLE write the default that makes a column a row version
    if (!rowVersions_.isEmpty() && !utf8.isEmpty() && (utf8[0] == 'C' || utf8[0] == 'A') &&
        utf8.contains("tsql_rowversion(1)"))
        rowVersions_.clear();
}

void Engine::forgetRowVersions()
{
    rowVersions_.removeIf([](const auto& entry) { return !entry.value().isEmpty(); });
    if (rowVersions_.isEmpty())
        return;
    // another connection's commits may have made one
    sqlite3_stmt* probe = keptStatement(h_, dataVersionProbe_, "PRAGMA main.data_version");
    if (!probe) {
        rowVersions_.clear();
        return;
    }
    const qint64 version = sqlite3_step(probe) == SQLITE_ROW ? sqlite3_column_int64(probe, 0) : -1;
    sqlite3_reset(probe);
    if (version < 0 || version != rowVersionsData_)
        rowVersions_.clear();
    rowVersionsData_ = version;
}

QString Engine::knownRowVersion(const QString& table)
{
    const QString key = table.toLower();
    const auto known = rowVersions_.constFind(key);
    if (known != rowVersions_.constEnd())
        return known.value();
    // a row version is a column of that type; the table's columns come from SQLite's schema in memory
    sqlite3_stmt* probe = keptStatement(h_, rowVersionProbe_,
                                        "SELECT name FROM pragma_table_info(?1, 'main') WHERE lower(type) IN "
                                        "('rowversion', 'timestamp')");
    if (!probe)
        return rowVersions_.insert(key, QString()).value();
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(probe, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    QString column;
    if (sqlite3_step(probe) == SQLITE_ROW)
        column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(probe, 0)));
    sqlite3_reset(probe);
    sqlite3_clear_bindings(probe);
    return rowVersions_.insert(key, column).value();
}

void renewRowVersion(const QString& column, QString* sql)
{
    // the translator writes "UPDATE target SET ...": the first SET outside a quoted name
    QChar quote;
    for (qsizetype i = 0; i + 5 <= sql->size(); ++i) {
        const QChar c = sql->at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        else if (QStringView(*sql).mid(i, 5) == QLatin1String(" SET ")) {
            sql->insert(i + 5, quoteIdent(column) + QLatin1String(" = tsql_rowversion(1), "));
            return;
        }
    }
}

namespace functions {

void fnIdentityNext(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // The statement's counter lives beside its constant first argument as long as the statement runs.
    auto* next = static_cast<__int128*>(sqlite3_get_auxdata(ctx, 0));
    if (!next) {
        next = new __int128(optionsOf(ctx).firstIdentity);
        sqlite3_set_auxdata(ctx, 0, next, [](void* p) { delete static_cast<__int128*>(p); });
        // SQLite deletes it at once when it cannot keep it
        next = static_cast<__int128*>(sqlite3_get_auxdata(ctx, 0));
        if (!next)
            return sqlite3_result_error_nomem(ctx);
    }
    const __int128 value = *next;
    if (value < sqlite3_value_int64(v[1]) || value > sqlite3_value_int64(v[2]))
        return resultError(ctx, identityOverflow(argText(v[3])));
    *next += sqlite3_value_int64(v[0]);
    sqlite3_result_int64(ctx, qint64(value));
}

void fnIdentityType(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const IdentityFacts f = identityFacts(argText(v[0]), QStringLiteral("rowid"));
    if (!f.typeKept)
        return sqlite3_result_null(ctx);
    resultText(ctx, f.type);
}

} // namespace functions

} // namespace dialect
