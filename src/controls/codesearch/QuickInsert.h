#pragma once

// Quick insertion of a new row into a small parameter table: which tables offer it, the next free
// code, the insert, and the accounting rows of a new purchase or sales reason. It all runs in one
// transaction on the control's connection, so a failure leaves nothing behind.

#include "controls/codesearch/Catalogue.h"
#include "dbaccess/SqlLiterals.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace ado {
class Connection;
class Recordset;
} // namespace ado

namespace codesearch {

// A table on which quick insertion is offered: the task that guards it and the width of its codes.
struct QuickInsertTable {
    QString task;
    int largoCodigo = 4;
};
// Nothing for a table that does not offer it (names compared without regard to case).
std::optional<QuickInsertTable> quickInsertTable(const QString& tabla);
constexpr int DefaultCodeWidth = 4;
// Every table the quick-insertion list names, offered or not.
QStringList quickInsertTableNames();

// Whether the user holds the task.
QString taskQuery(const QString& task, const QString& usuario);

// The decimal text of `number`, filled on the left with blanks to `width`.
QString codeText(qint64 number, int width);
// The number after the highest code read back (null or no row: 1); nothing when it does not fit.
std::optional<qint32> nextNumber(const QVariant& highest);

// The statements, in the order they run.
QString duplicateQuery(const SearchDefinition& def, const QString& typed);
QString highestCodeQuery(const SearchDefinition& def);
QString codeTakenQuery(const SearchDefinition& def, const QString& code);
// The description as stored: fitted to 50 characters, without commas or apostrophes.
QString storedDescription(const QString& typed);
QString insertStatement(const SearchDefinition& def, const QString& code, const QString& description,
                        const QString& cuenta, const QDate& today, dbaccess::SqlDialect dialect);

// The two reason tables whose new rows get accounting rows.
enum class ReasonKind { None, Sales, Purchase };
ReasonKind reasonKind(const QString& tabla);
QString modelRowQuery(ReasonKind kind);
// One insert per VAT condition "   1" to "   8", each preceded by CR LF, copying the model row.
QString accountingBatch(ReasonKind kind, const QString& code, ado::Recordset& model);

struct QuickInsertRequest {
    SearchDefinition def;
    QString typed; // the text box's text
    int largoCodigo = 0;
    QString cuenta;
    QDate today;
};

struct QuickInsertResult {
    enum Outcome { Nothing, Inserted, Refused };
    Outcome outcome = Nothing;
    QString code;    // the new code, blanks included (Inserted)
    QString message; // what the operator is told (Refused)
};

QuickInsertResult runQuickInsert(ado::Connection& cnn, const QuickInsertRequest& request);

extern const char* const kDuplicateMessage;
extern const char* const kInsertFailedMessage;

} // namespace codesearch
