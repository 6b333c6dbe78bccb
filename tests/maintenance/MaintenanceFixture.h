#pragma once

#include "sqltools/SqlFixture.h"

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include <QDateTime>
#include <QStringList>

// A link that turns the statements holding a fragment into one that fails on the server, so the failure is
// the server's own error in the connection's collection.
class FailOn : public dbaccess::ConnectionLink {
public:
    QString fragment;
    QStringList executed;
    std::function<void(const QString&)> onExecute; // runs before each statement
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        executed << sql;
        if (onExecute)
            onExecute(sql);
        if (!fragment.isEmpty() && sql.contains(fragment, Qt::CaseInsensitive))
            return ConnectionLink::execute(cnn, QStringLiteral("SELECT * FROM TABLA_QUE_NO_EXISTE_X"),
                                           recordsAffected, result);
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    // Reads (AbrirRecordset) holding `readFragment` fail the same way.
    QString readFragment;
    ado::Status openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn, int cursorType,
                              int lockType, int options) override
    {
        const bool fails = !readFragment.isEmpty() && sql.contains(readFragment, Qt::CaseInsensitive);
        return ConnectionLink::openRecordset(
            rs, fails ? QStringLiteral("SELECT * FROM TABLA_QUE_NO_EXISTE_X") : sql, cnn, cursorType,
            lockType, options);
    }
};

// The connected company database "EMPRESA" on the embedded engine, with a second one when a test asks for it.
class MaintTest : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        db().setLink(&link);
        exec("CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), GRUPO varchar(50), VALOR varchar(250), "
             "VALORAUX varchar(250), PoliticaNegocio int)");
    }
    void TearDown() override
    {
        db().setLink(nullptr);
        other.reset();
    }

    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    void exec(const QString& sql)
    {
        const ado::Status st = db().gCnn.Execute(sql);
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
    }

    // A second database of the same data folder, open on its own connection for the test's set-up and checks.
    ado::Connection& database(const QString& name)
    {
        if (!other) {
            other = std::make_unique<ado::Connection>(dbaccess::DB_Dll::environmentFrom(ts.settings));
            const ado::Status st = other->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=") +
                                               name + QStringLiteral(";UId=sa;Pwd=;"));
            EXPECT_TRUE(st.ok()) << st.description().toStdString();
        }
        return *other;
    }
    void execOn(ado::Connection& cnn, const char* sql)
    {
        const ado::Status st = cnn.Execute(QString::fromUtf8(sql));
        ASSERT_TRUE(st.ok()) << sql << ": " << st.description().toStdString();
    }

    // Every row of a statement, columns joined by "|", nulls as "NULL".
    QStringList rows(const QString& sql, ado::Connection* on = nullptr)
    {
        QStringList out;
        ado::Recordset rs;
        const ado::Status st = rs.Open(sql, on ? *on : db().gCnn);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
        if (!st.ok())
            return out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cols;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const QVariant v = rs.value(i);
                if (v.isNull())
                    cols << QStringLiteral("NULL");
                else if (v.metaType().id() == QMetaType::QDateTime)
                    cols << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else if (v.metaType().id() == QMetaType::Bool)
                    cols << QString::number(int(v.toBool()));
                else
                    cols << v.toString();
            }
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList rows(const char* sql, ado::Connection* on = nullptr)
    {
        return rows(QString::fromUtf8(sql), on);
    }

    QString config(const char* key)
    {
        return scalar(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '") +
                      QString::fromUtf8(key) + QLatin1Char('\''))
            .toString();
    }

    FailOn link;
    std::unique_ptr<ado::Connection> other;
};
