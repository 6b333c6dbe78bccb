#pragma once

// The statements of the lookup dialogs, built without a window: the row limit, the query from a mask or
// from a one-row probe, the server filters that F5 adds, and the similar-articles statements. Caller SQL
// (a complete query, `Where`, `SentenciaOpcional`, a mask's filter) passes unchanged; table names must be
// plain identifiers; operator text only ever enters as a quoted literal.

#include <QString>
#include <QStringList>

#include <optional>

namespace lookup {

// The row limit of a built query from the "TopConsArt" setting: its leading number rounded half to even;
// none, 0 or less gives 1000.
int RowLimit(const QString& topConsArt);

// A table or view name fit to stand bare in a statement: plain identifiers joined by "." (at most three),
// optionally behind the "@Admin_" marker of the database layer.
bool isTableName(const QString& name);

// One mask as the lookup reads it: each field without the characters 0 and 255 (padding of some writers)
// and trimmed.
struct MaskRecord {
    QString tabla;
    QString columnas;
    QString filtro;
};

// The first record of the mask file whose table name equals `table` trimmed, ignoring case. None when the
// file is missing, cannot be read or has no such record.
std::optional<MaskRecord> findMask(const QString& path, const QString& table);

// A built query, or why none was built.
struct BuiltQuery {
    enum class Outcome {
        Ready,              // sql holds the final query
        NeedsConfiguration, // a mask without a search column: the operator is told to configure it
        BadTableName,       // the table is no plain identifier: nothing runs
    };
    Outcome outcome = Outcome::Ready;
    QString sql;
    QString campoBusqueda;
};

// The query of a mask: its columns ("*" when blank), its filter (else `where`, else the table's default),
// ordered by the search column (the first column when `campoBusqueda` is empty).
BuiltQuery queryFromMask(const MaskRecord& mask, const QString& where, const QString& campoBusqueda,
                         int rowLimit);
// The default query of a table from the field names of a one-row probe, in field order: the fields last
// first without ID and FECHAHORA_*, ordered by the last DESCRIPCION/NOMBRE/DETALLE or else the first listed
// field (the caller's `campoBusqueda` when nothing is listed).
BuiltQuery defaultQuery(const QString& table, const QStringList& fieldNames, const QString& campoBusqueda,
                        int rowLimit);
// The probe that gives a table's field names.
QString probeQuery(const QString& table);

// True when the grid lets its list sort the rows itself: the query holds no "ORDER BY".
bool listSortsRows(const QString& finalSql);

// Where the top-level clauses of a statement start (quoted text, brackets and parentheses skipped);
// -1 when absent. `tail` is the first GROUP BY or ORDER BY after the WHERE (or after the start).
struct SqlClauses {
    int where = -1;
    int tail = -1;
};
SqlClauses splitClauses(const QString& sql);

// Adds a condition at top level before GROUP BY / ORDER BY. The first added condition wraps the statement's
// own: "WHERE (old) AND (new)"; later ones append " AND (new)".
QString addCondition(const QString& sql, const QString& condition, bool firstAdded);

// The grid's F5 condition on a column: prefix search ("*" typed becomes "%") or word search (blanks become
// "%"); "%" and "_" typed stay wildcards. `prefix` is the table prefix ("v_ma_articulos.") or empty.
QString gridFilterCondition(const QString& prefix, const QString& dataField, const QString& typed,
                            bool wordSearch);
// The tree's F5 condition on the description.
QString treeFilterCondition(const QString& typed);

// The statement that tells whether an article has equivalent articles, and the one that lists them.
QString similarProbeQuery(const QString& storedCode);
QString similarArticlesQuery(const QString& storedCode);

} // namespace lookup
