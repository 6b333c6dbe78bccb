#pragma once

// What the units of the ODBC engine share: wide texts, the driver's diagnostics as ADO errors, statement
// handles, and result sets read off a statement.

#include "dbaccess/ado/Engine.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <optional>
#include <string>
#include <utility>

namespace ado::detail::odbc {

enum class Kind { SqlServer, Oracle, Sqlite };

QString fromW(const SQLWCHAR* text, qsizetype length);
std::u16string toW(const QString& text);
SQLWCHAR* wptr(std::u16string& s);
SQLHANDLE handleOf(const QVariant& v);

// An error as SQL Server's own client reports it (its native numbers), whatever the driver.
Error makeError(Kind kind, const QString& state, int native, const QString& message);
void readDiagnostics(Kind kind, SQLSMALLINT handleType, SQLHANDLE handle, QList<Error>* out);
// Whether a diagnostic is an error rather than a warning.
bool isError(const Error& e);

// A statement for a server without sp_executesql: each @name outside quotes and comments becomes a marker,
// its value taken by name from the declared list. Empty when the text names one not declared.
std::optional<std::pair<QString, QVariantList>> markersForNames(const QString& sql, const QString& parameters,
                                                                const QVariantList& values);

// The defined size ADO gives a fixed-size type; 0 for the others.
qint64 fixedSize(int type);

class Statement {
public:
    explicit Statement(SQLHDBC dbc)
    {
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_) != SQL_SUCCESS)
            h_ = nullptr;
    }
    ~Statement()
    {
        if (h_) {
            SQLFreeStmt(h_, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return h_; }

private:
    SQLHSTMT h_ = nullptr;
};

// The rows of the statement's current result, with n columns; *ok false when a fetch failed.
RowSet fetch(Kind kind, SQLHSTMT h, SQLSMALLINT n, QList<Error>* errors, bool* ok);
// A result set of the embedded engine (see OdbcRows.cpp).
bool fetchDeclared(Kind kind, SQLHSTMT h, RowSet* rows, QList<Error>* errors);

} // namespace ado::detail::odbc
