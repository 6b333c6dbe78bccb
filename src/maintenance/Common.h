#pragma once

#include "dbaccess/ado/Errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace runtime {
class Session;
}
namespace dbaccess {
class DB_Dll;
}

// What the maintenance windows share: typed numbers, the text forms of values in statements, reports and
// the configuration, and statements whose outcome is judged from the connection's error collection.
namespace maintenance {

// A whole number typed by the operator: blanks around allowed, digits with an optional sign, nothing else.
std::optional<int> parseInteger(const QString& text);
// The same, further limited to a month (1 to 12).
std::optional<int> parseMonth(const QString& text);

// A date as the configuration stores it, dd/MM/yyyy; a value that is no date gives its plain text and a
// null the empty text.
QString configDateText(const QVariant& value);
// A value in its plain text form for reports: a null as the empty text, a date as dd/MM/yyyy followed by
// " HH:mm:ss" when its time is not midnight, a number with "." and no thousands separator.
QString reportText(const QVariant& value);
// A number of a row as it goes into a statement ("12", "1.5"); 0 for a null.
QString numberLiteral(const QVariant& value);
// True when a flag column is set: a null is not set, any non-zero number or "True" is.
bool flagSet(const QVariant& value);

// Runs one statement through the database layer with the error collection emptied first, so that what it
// holds afterwards is this statement's. Gives the first error when the statement failed.
std::optional<ado::Error> runChecked(dbaccess::DB_Dll& db, const QString& sql);
// Runs the statements in one transaction: committed when every one succeeded, otherwise rolled back and the
// first failure given.
std::optional<ado::Error> runInTransaction(dbaccess::DB_Dll& db, const QStringList& statements);
// Runs the work in one transaction: committed when it gives no error, otherwise rolled back.
std::optional<ado::Error> inTransaction(dbaccess::DB_Dll& db,
                                        const std::function<std::optional<ado::Error>()>& work);
// Writes one configuration key (group "DATOS", trimmed) and reads it back, since the store passes its own
// failures over; gives the failure.
std::optional<ado::Error> writeConfiguration(runtime::Session& session, const QString& key,
                                             const QString& value);
// The first error of the collection, when it holds one.
std::optional<ado::Error> firstError(dbaccess::DB_Dll& db);

// An error of the process itself (not the server's), carried like the server's.
ado::Error processError(const QString& description);

// The operator's message for a failure that was rolled back: "number - description", or the description
// alone for the process's own errors (number 0).
QString failureText(const ado::Error& error);

} // namespace maintenance
