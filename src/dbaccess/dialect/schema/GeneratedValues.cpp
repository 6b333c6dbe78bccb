// An identity column's facts as its table's text and sqlite_sequence keep them, the values its type allows,
// and the row version an UPDATE renews.

#include "dbaccess/dialect/schema/GeneratedValues.h"

#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <algorithm>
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

// Worked example with seed 100 and increment 10. A seq of 50 is below the seed and at least min(0,
// 90) = 0, so nothing has been given yet and the result is nullopt. A seq of -5, which only a
// RESEED leaves, fails the second test and is returned as it is. When counting down, a missing seq
// still gives nullopt even if `lowest` is set.
std::optional<qint64> identityCurrent(const IdentityFacts& f, std::optional<qint64> seq,
                                      std::optional<qint64> lowest)
{
    if (!seq)
        return std::nullopt;
    // SQLite keeps the highest value written; counting down, the lowest row is the last one given
    qint64 current = *seq;
    if (f.increment < 0 && lowest && *lowest < current)
        current = *lowest;
    // short of the seed (past it, counting down) nothing was given yet; SQLite keeps 0 at least once a row
    // came, and below that only a RESEED short of the seed leaves a value
    if (f.increment > 0 ? current < f.seed && current >= std::min<qint64>(0, f.seed - f.increment)
                        : current > f.seed)
        return std::nullopt;
    return current;
}

// With a reseed and a current value, the sequence becomes the reseed, so the next row gets reseed
// + increment. With no current value, the next row gets the reseed itself: reseed 50 and increment
// 10 store 40. Without a reseed, the column's value is taken only when it passes the current one.
// Otherwise nullopt means nothing needs writing.
std::optional<qint64> reseededSequence(const IdentityFacts& f, std::optional<qint64> current,
                                       std::optional<qint64> column, std::optional<qint64> reseed)
{
    if (reseed)
        return current ? *reseed : *reseed - f.increment;
    if (column && (!current || *current < *column))
        return column;
    return std::nullopt;
}

std::optional<qint64> identityCurrentOf(sqlite3* h, const QString& table, const IdentityFacts& f,
                                        sqlite3_stmt* sequence)
{
    const OwnLookup lookup(h);
    // When counting down, the query gains a second result column, the table's lowest rowid. The
    // table name inside it is double-quoted, with any '"' doubled.
    QString sql = QLatin1String(f.temp ? kTempSequenceQuery : kSequenceQuery);
    if (f.increment < 0)
        sql += QStringLiteral(", (SELECT MIN(rowid) FROM %1.\"%2\")")
                   .arg(QLatin1String(f.temp ? "temp" : "main"),
                        QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    const QByteArray name = table.toUtf8();
    sqlite3_stmt* own = nullptr;
    // The caller's prepared `sequence` is used only when counting up, since it has no MIN column.
    // An increment of 0 or below prepares its own statement, and that statement is finalized
    // before returning.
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
    // Resetting and clearing the bindings lets the caller's statement run again. They also drop
    // the SQLITE_STATIC pointer into `name` before `name` goes.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    sqlite3_finalize(own);
    return identityCurrent(f, seq, lowest);
}

// Neither min nor max is narrowed unless the type is an integer, or an exact type with scale 0
// that is not money. When no type was kept, a current value outside the int range is read as
// bigint. The type's 128-bit limits are clamped into qint64.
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

SqlError identityOverflow(const QString& type)
{
    SqlError e = errors::arithmeticOverflow(type);
    e.description =
        QStringLiteral("Arithmetic overflow error converting IDENTITY to data type %1.").arg(type);
    return e;
}

// The text is scanned for the first " SET " outside '', "", `` or [] quoting. The rowversion
// assignment is inserted right after it, ahead of the other assignments. A text with no such SET
// is left unchanged.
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

} // namespace dialect
