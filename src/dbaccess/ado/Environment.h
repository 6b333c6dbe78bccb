#pragma once

#include <QString>

namespace ado {

// What an installation can change about how connection texts reach a driver. The database layer fills
// it from the settings; the defaults are those of a plain installation.
struct Environment {
    QString dataFolder; // the embedded engine's <database>.sqlite files
    QString sqlServerDriver = QStringLiteral("FreeTDS");
    QString oracleDriver; // empty: Oracle texts fail with a clear message
    int sqlServerPort = 1433;
    QString tdsVersion = QStringLiteral("7.4");
    // Open the embedded engine through the SQLite ODBC driver instead of QSQLITE, so the ODBC code
    // runs without a server (tests and benchmarks). The T-SQL layer translates the statements and
    // sends them through the driver.
    bool embeddedThroughOdbc = false;
    QString sqliteOdbcDriver = QStringLiteral("SQLite3");
    // The embedded engine's files are made for the owner's group too
    // (platform::Settings::filesSharedWithGroup).
    bool filesSharedWithGroup = false;
};

} // namespace ado
