#pragma once

// Values the engine gives rows itself, as the schema keeps them. An identity column's facts as its table's
// text keeps them, and the one rule that gives its values: what the engine writes into a new row (exec/),
// IDENT_CURRENT and the range check read it here. Row versions renewed by UPDATE.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace dialect {

// After an identity column: its declared type other than int, "/*tsql:identitytype=tinyint*/". Without
// it (as earlier builds wrote every identity) the identity is int.
inline constexpr const char* kIdentityTypeMarkStart = "/*tsql:identitytype=";

struct IdentityFacts {
    QString column; // empty: the table has no identity
    qint64 seed = 1;
    qint64 increment = 1;
    QString type = QStringLiteral("int"); // declared, lower case
    bool typeKept = false;                // the table's text names the type (int is not named)
    bool temp = false;                    // a #table's or table variable's: its counter is temp's
};

// The facts of the identity column `column` of a table whose stored text is `tableSql`.
IdentityFacts identityFacts(const QString& tableSql, const QString& column);

// The mark that keeps an identity column's declared type (as written) in its table's text; empty for int.
QString identityTypeMark(const QString& declared);

// The table's current identity value, the last one given (none before the first), from sqlite_sequence's
// `seq` for the table (none: no row there) and, for a negative increment, the lowest value in the table.
std::optional<qint64> identityCurrent(const IdentityFacts& f, std::optional<qint64> seq,
                                      std::optional<qint64> lowest);

// DBCC CHECKIDENT's RESEED: the value to keep as the table's last given one (sqlite_sequence's `seq`) so
// that its identity goes on as the server's does, or none to leave it. `current`: identityCurrent's (none
// when no row was given one since the table was made or truncated); `column`: the column's highest value
// (none: no rows). With `reseed`, the next row takes it when none was given yet, else the one after it;
// without, the highest value when the current one is short of it.
std::optional<qint64> reseededSequence(const IdentityFacts& f, std::optional<qint64> current,
                                       std::optional<qint64> column, std::optional<qint64> reseed);

// The query of a table's sqlite_sequence value (?1: the table), which a caller may keep prepared; a #table's
// is in temp's.
inline constexpr const char* kSequenceQuery =
    "SELECT (SELECT seq FROM main.sqlite_sequence WHERE name = ?1 COLLATE " TSQL_NAMES ")";
inline constexpr const char* kTempSequenceQuery =
    "SELECT (SELECT seq FROM temp.sqlite_sequence WHERE name = ?1 COLLATE " TSQL_NAMES ")";

// The current identity value of the table `table` as identityCurrent reads it; `sequence`: the query of its
// schema (kSequenceQuery, kTempSequenceQuery) kept prepared, or none.
std::optional<qint64> identityCurrentOf(sqlite3* h, const QString& table, const IdentityFacts& f,
                                        sqlite3_stmt* sequence = nullptr);

// The values the identity's type holds. A table of an earlier build holds int, or bigint when its values
// already went past int. Returns the type's name.
QString identityRange(const IdentityFacts& f, std::optional<qint64> current, qint64* min, qint64* max);

// 8115 for a value its identity's type cannot hold.
SqlError identityOverflow(const QString& type);

// An UPDATE statement (as the translator writes it) that also gives every row it changes the next row
// version in `column`.
void renewRowVersion(const QString& column, QString* sql);

} // namespace dialect
