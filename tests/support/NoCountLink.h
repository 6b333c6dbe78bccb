#pragma once

#include "dbaccess/DB_Dll.h"

namespace testsupport {

// Row counts as SQL Server gives them through ODBC under SET NOCOUNT ON, which the script runner sends on
// the main connection and which then holds for the rest of the session: every later statement reports 0
// rows affected, whatever it changed.
class NoCountLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        const ado::Status st = ConnectionLink::execute(cnn, sql, recordsAffected, result);
        const QString words = sql.simplified();
        if (words.contains(QLatin1String("SET NOCOUNT ON"), Qt::CaseInsensitive))
            noCount = true;
        else if (words.contains(QLatin1String("SET NOCOUNT OFF"), Qt::CaseInsensitive))
            noCount = false;
        if (noCount && recordsAffected)
            *recordsAffected = 0;
        return st;
    }
    bool noCount = false;
};

} // namespace testsupport
