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

protected:
    // What the runner's guard and settings ask a SQL Server before and after a batch: no transaction open
    // before it, its own one level after, the login's SET options. False for any other statement.
    static bool answerGuardQuery(const QString& sql, ado::Recordset* result)
    {
        const auto answer = [&](const QVariantList& row) {
            std::vector<ado::Recordset::Column> columns;
            for (int k = 0; k < row.size(); ++k)
                columns.push_back({QStringLiteral("c%1").arg(k), ado::adInteger});
            result->openDetached(columns, {row});
        };
        if (!result)
            return false;
        if (sql.startsWith(QLatin1String("SELECT @@TRANCOUNT;")))
            answer({0});
        else if (sql.startsWith(QLatin1String("SELECT @@TRANCOUNT,")))
            answer({1, 1, 0});
        else if (sql.startsWith(QLatin1String("SELECT @@OPTIONS")))
            answer({5496, -1, 2147483647, 2, 0});
        else
            return false;
        return true;
    }

private:
    struct Rule {
        QString fragment;
        int native;
        QString description;
    };
    QList<Rule> rules_;
};
