#pragma once

#include "dbaccess/ado/Environment.h"
#include "dbaccess/ado/Errors.h"

#include <QString>

namespace ado {

// Where an ADO connection text leads.
struct DriverTarget {
    enum Kind { SqlServer, Oracle, Embedded, EmbeddedOdbc };
    Kind kind = SqlServer;
    QString qtDriver;     // "QODBC" or "QSQLITE"
    QString databaseName; // the ODBC connection string, or the embedded engine's file
    QString file;         // the embedded engine's file, either way it is reached
    QString server;       // as the text names it
    QString catalog;      // the database (Oracle: the data source)
    QString user;
    QString password;
    int connectTimeout = -1; // the text's own "Connect Timeout", -1 when absent
};

// Value of a key of an ADO connection text (keys without regard to case or surrounding blanks, values
// trimmed, one pair of quotes removed); the first of several names that is present wins.
QString connectionTextValue(const QString& text, const QStringList& names, bool* found = nullptr);

// Maps an ADO connection text to a Qt driver. Fails with 3706 for a provider this layer does not know.
Status resolveConnectionText(const QString& text, const Environment& environment, DriverTarget* target);

} // namespace ado
