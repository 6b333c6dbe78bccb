#pragma once

#include "dbaccess/DB_Dll.h"

#include <QList>
#include <QStringList>

// A server that records every statement sent to it and answers scripted errors: a statement holding a
// rule's fragment fails with that native number, as SQL Server would answer it.
class RecordingServer : public dbaccess::ConnectionLink {
public:
    RecordingServer& failWhen(const QString& fragment, int native, const QString& description = {})
    {
        rules_.append(
            {fragment, native, description.isEmpty() ? QStringLiteral("error %1").arg(native) : description});
        return *this;
    }

    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset*) override
    {
        statements << sql;
        if (recordsAffected)
            *recordsAffected = -1;
        for (const Rule& r : rules_) {
            if (!sql.contains(r.fragment))
                continue;
            ado::Error e;
            e.Number = ado::errnum::CommandText;
            e.NativeError = r.native;
            e.Description = r.description;
            e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
            cnn.Errors().replace({e});
            return ado::Status(e);
        }
        return {};
    }

    QStringList statements;

private:
    struct Rule {
        QString fragment;
        int native;
        QString description;
    };
    QList<Rule> rules_;
};
