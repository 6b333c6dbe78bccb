#pragma once

#include "dbaccess/ado/Errors.h"

#include <QString>

#include <functional>

namespace dbaccess {

// What the Oracle script runner does on its connection.
class OracleScriptTarget {
public:
    virtual ~OracleScriptTarget() = default;
    virtual ado::Status beginTrans() = 0;
    virtual ado::Status commitTrans() = 0;
    virtual ado::Status rollbackTrans() = 0;
    // Runs one statement; recordsAffected gets its count (-1 when it reports none).
    virtual ado::Status execute(const QString& statement, qint64* recordsAffected) = 0;
    // Runs a query and says whether it returned a row.
    virtual ado::Status hasRows(const QString& query, bool* rows) = 0;
    virtual ado::Errors& errors() = 0;
};

// Empty when the statement holds "SET NOCOUNT" or "IF NOT EXIST" (any case); otherwise unchanged.
QString OmiteSentenciaNoOracle(QString& TextoSentencia);

// The script normalised as the runner first does it: batch separators, NOCOUNT settings and line ends
// removed, transaction statements in Oracle's words.
QString normalizeOracleScript(const QString& script);

// Runs a SQL Server script on Oracle: normalises it, cuts it into statements at their leading keywords
// (outside literals and parentheses, as whole words), maps the transaction statements to the target's
// transaction calls, translates each statement and executes it. A statement guarded by IF [NOT] EXISTS
// runs only when its guard, run as a query, allows it; a guard that cannot be read or run stops the
// script with an error and its statement is not run. Stops at the first failure and returns it; the
// script then holds the failing statement and what follows, and FilasAfectadas the counts added so far.
ado::Status EjecutaScriptOracle(OracleScriptTarget& target, QString& TextoScript, qint64& FilasAfectadas,
                                const std::function<QString(const QString&)>& translate);

} // namespace dbaccess
