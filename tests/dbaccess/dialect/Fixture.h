#pragma once

#include "dbaccess/dialect/SqliteTsql.h"
#include "support/TempDir.h"

#include <QSqlDatabase>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// A QSQLITE database "EMPRESA" in a scratch data folder with the layer installed.
class DialectTest : public ::testing::Test {
protected:
    void SetUp() override { open(QStringLiteral("EMPRESA")); }
    void TearDown() override { close(); }

    void open(const QString& dbName)
    {
        connection_ = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
            db.setDatabaseName(dir_.file(dbName + QStringLiteral(".sqlite")));
            ASSERT_TRUE(db.open());
            dialect::ServerContext ctx{dir_.path(), dbName, QStringLiteral("sa")};
            tsql_ = std::make_unique<dialect::SqliteTsql>(db, ctx);
        }
        dialect::SqlError err;
        ASSERT_TRUE(tsql_->install(&err)) << err.description.toStdString();
    }

    void close()
    {
        tsql_.reset();
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }

    // Runs a text that must succeed.
    dialect::SqliteTsql::Result ok(const QString& text)
    {
        auto r = tsql_->execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << "\n -> " << r.error.native << " "
                          << r.error.description.toStdString();
        return r;
    }

    // The native number a failing text reports (0 when it succeeds).
    int native(const QString& text)
    {
        auto r = tsql_->execute(text);
        return r.ok ? 0 : r.error.native;
    }

    // First column of the first row of a query, null when no row.
    QVariant scalar(const QString& text)
    {
        auto r = tsql_->execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
        if (!r.ok || !r.rows || !r.rows->next())
            return QVariant();
        return r.rows->value(0);
    }

    testsupport::TempDir dir_;
    QString connection_;
    std::unique_ptr<dialect::SqliteTsql> tsql_;
};
