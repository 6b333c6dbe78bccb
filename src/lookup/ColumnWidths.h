#pragma once

// Column widths of the grid lookup: how many "X" a field's column is wide, and the per-table widths kept in
// "CONSULTASLEN.BRQ" (Windows-1252, CR LF, one line "TABLE","w1|w2|...|" per table, widths in twips).

#include <QList>
#include <QString>

#include <optional>

namespace lookup {

// The width of a field's column in "X" characters: its size (16 for integer, currency and numeric; 12 for
// idtropa and idPlanillaMatanza; 18 for idCOMPROBANTE), at most 60, plus 10 with "@10" in a statement that
// is not an articles statement.
int columnCharacters(const QString& fieldName, int adoType, qint64 definedSize, bool articlesStatement,
                     const QString& valoresDefault);

// The name of the widths file.
inline constexpr const char* kWidthsFile = "CONSULTASLEN.BRQ";

// The saved widths of `table` (matched ignoring case) for `columnCount` columns: every matching record in
// file order, a later one over an earlier one; a record listing fewer widths sets only those. Columns no
// record sets stay empty. "." and "," both read as the decimal mark.
QList<std::optional<double>> readColumnWidths(const QString& path, const QString& table, int columnCount);

// Rewrites the file with the records of every other table as they were and one record for `table` at the
// end, widths as whole twips. False when the file cannot be written.
bool writeColumnWidths(const QString& path, const QString& table, const QList<double>& widths);

// The horizontal scroll bar's maximum for a holder that wide (twips).
int scrollMaximum(int holderWidthTwips);

} // namespace lookup
