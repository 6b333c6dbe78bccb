#pragma once

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/types/ExactDecimal.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace dialecttest {

// The SQLite connection the SQLite ODBC driver opens, caught as it opens: the driver uses the process's
// SQLite library, which calls its automatic extensions on every new connection.
inline thread_local sqlite3** odbcCatch = nullptr;

inline int catchOdbcConnection(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    if (odbcCatch)
        *odbcCatch = handle;
    return SQLITE_OK;
}

// The SQLite ODBC driver the tests run through instead of QSQLITE (ACT_DIALECT_ODBC_DRIVER, e.g. "SQLite3"),
// or empty.
inline QString odbcDriverOfRun()
{
    return qEnvironmentVariable("ACT_DIALECT_ODBC_DRIVER");
}

// Registers `name` on `h` as a collation ordering by bytes, as an earlier build's did for the values a test
// plants in a file it writes itself.
inline void registerByteOrder(sqlite3* h, const char* name)
{
    sqlite3_create_collation(h, name, SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
        const int c = memcmp(a, b, size_t(std::min(n1, n2)));
        return c != 0 ? c : n1 - n2;
    });
}

} // namespace dialecttest

// A database "EMPRESA" in a scratch data folder with the layer installed: over QSQLITE, or over QODBC and the
// SQLite ODBC driver when the run names one.
class DialectTest : public ::testing::Test {
protected:
    void SetUp() override { open(QStringLiteral("EMPRESA")); }
    void TearDown() override { close(); }

    void open(const QString& dbName)
    {
        const QString driver = dialecttest::odbcDriverOfRun();
        if (!driver.isEmpty()) {
            openThroughOdbc(dbName, driver);
            return;
        }
        connection_ = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
            db.setDatabaseName(dir_.file(dbName + QStringLiteral(".sqlite")));
            ASSERT_TRUE(db.open());
            handle_ = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
            dialect::ServerContext ctx{dir_.path(), dbName, QStringLiteral("sa")};
            tsql_ = std::make_unique<dialect::SqliteTsql>(db, ctx);
        }
        dialect::SqlError err;
        ASSERT_TRUE(tsql_->install(&err)) << err.description.toStdString();
    }

    // The same database through QODBC and the SQLite ODBC driver `driver`, the layer on the driver's own
    // SQLite connection.
    void openThroughOdbc(const QString& dbName, const QString& driver = QStringLiteral("SQLite3"))
    {
        static const int registered =
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&dialecttest::catchOdbcConnection));
        ASSERT_EQ(registered, SQLITE_OK);
        connection_ = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection_);
            db.setDatabaseName(QStringLiteral("DRIVER={%1};Database=%2;")
                                   .arg(driver, dir_.file(dbName + QStringLiteral(".sqlite"))));
            sqlite3* handle = nullptr;
            dialecttest::odbcCatch = &handle;
            const bool opened = db.open();
            dialecttest::odbcCatch = nullptr;
            ASSERT_TRUE(opened) << db.lastError().text().toStdString();
            ASSERT_NE(handle, nullptr) << "the driver does not use this program's SQLite library";
            handle_ = handle;
            dialect::ServerContext ctx{dir_.path(), dbName, QStringLiteral("sa")};
            tsql_ = std::make_unique<dialect::SqliteTsql>(db, ctx, handle);
        }
        dialect::SqlError err;
        ASSERT_TRUE(tsql_->install(&err)) << err.description.toStdString();
    }

    // Opens `dbName` as a file an earlier build left: `sql` written past the layer, then the layer's open.
    void openEarlierFile(const QString& dbName, const char* sql)
    {
        plant(dbName, sql);
        close();
        open(dbName);
    }

    // `sql` written into the file of database `dbName` past the layer, nothing opened again.
    void plant(const QString& dbName, const char* sql)
    {
        sqlite3* h = nullptr;
        const QByteArray path = QFile::encodeName(dir_.file(dbName + QStringLiteral(".sqlite")));
        ASSERT_EQ(sqlite3_open(path.constData(), &h), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &message);
        const std::string why = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(h);
        ASSERT_EQ(rc, SQLITE_OK) << why;
    }

    void close()
    {
        tsql_.reset();
        handle_ = nullptr;
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }

    // A text of the tests, run through the layer. After an ALTER TABLE, whether it succeeded or failed, the
    // file must be sound: no row holds what its table's declaration forbids.
    dialect::SqliteTsql::Result execute(const QString& text)
    {
        auto r = tsql_->execute(text);
        if (text.contains(QLatin1String("ALTER TABLE"), Qt::CaseInsensitive)) {
            EXPECT_EQ(integrityCheck(), "ok") << "after " << text.toStdString();
        }
        return r;
    }

    // What SQLite's integrity_check says of the whole file ("ok" when sound). A CHECK added WITH NOCHECK, or
    // one NOCHECK CONSTRAINT turned off, leaves the rows that break it, as the server leaves them.
    std::string integrityCheck()
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle_, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return sqlite3_errmsg(handle_);
        }
        std::string said;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (line.rfind("CHECK constraint failed", 0) != 0)
                said += (said.empty() ? "" : "; ") + line;
        }
        sqlite3_finalize(st);
        return said.empty() ? "ok" : said;
    }

    // Runs a text that must succeed.
    dialect::SqliteTsql::Result ok(const QString& text)
    {
        auto r = execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << "\n -> " << r.error.native << " "
                          << r.error.description.toStdString();
        return r;
    }

    // The native number a failing text reports (0 when it succeeds).
    int native(const QString& text)
    {
        auto r = execute(text);
        return r.ok ? 0 : r.error.native;
    }

    // What SQLite itself answers on the connection, past the layer (what the file holds: a column's stored
    // type, the schema's pragmas): the first column of the first row, null when no row.
    QVariant sqliteScalar(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << " -> " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // First column of the first row of a query, null when no row.
    QVariant scalar(const QString& text)
    {
        auto r = execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
        if (!r.ok || !r.rows || !r.rows->next())
            return QVariant();
        return read(r.rows->value(0));
    }

    // The values of a query's first column, in order, joined by commas (a null is NULL).
    QString column(const QString& text)
    {
        auto r = execute(text);
        EXPECT_TRUE(r.ok) << text.toStdString() << " -> " << r.error.description.toStdString();
        QStringList values;
        while (r.ok && r.rows && r.rows->next())
            values << (r.rows->value(0).isNull() ? QStringLiteral("NULL")
                                                 : read(r.rows->value(0)).toString());
        return values.join(QLatin1Char(','));
    }

    // A result's rows as text: values joined by '|' (a null is NULL), rows by ';'.
    static QString rowsText(dialect::SqliteTsql::Result& r)
    {
        QStringList rows;
        while (r.rows && r.rows->next()) {
            QStringList values;
            for (int i = 0; i < r.rows->record().count(); ++i)
                values << (r.rows->value(i).isNull() ? QStringLiteral("NULL")
                                                     : read(r.rows->value(i)).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char(';'));
    }

    // A value as the recordset reads it: a number no double holds as its digits, a sql_variant's as its base
    // value.
    static QVariant read(const QVariant& v)
    {
        if (v.typeId() != QMetaType::QByteArray)
            return v;
        dialect::Decimal d;
        if (QVariant base; dialect::variantBaseValue(v.toByteArray(), &base))
            return read(base);
        return dialect::exact::fromWideForm(v.toByteArray(), &d) ? QVariant(dialect::exact::text(d)) : v;
    }

public:
    // A statement and SQL Server's answer to it: the first value (invalid when the statement fails), or the
    // error number it raises.
    struct ServerAnswer {
        const char* tsql;
        QVariant answer = {};
        int native = 0;
    };
    // A batch of a sequence run on one connection and SQL Server's answer: the first value of its last
    // result as text ("NULL" for NULL), or the error it reports first (neither: it runs).
    struct BatchAnswer {
        const char* tsql;
        const char* answer = nullptr;
        int native = 0;
    };

    // The same of a batch the test builds: a long generated text, shown by its start and length.
    struct BuiltBatch {
        QString tsql;
        const char* answer = nullptr;
        int native = 0;
    };

protected:
    // Batches one after the other, as a script's run.
    void runBatches(std::span<const BatchAnswer> batches) { runEach(batches); }
    void runBatches(std::span<const BuiltBatch> batches) { runEach(batches); }

private:
    static QString batchText(const char* tsql) { return QString::fromUtf8(tsql); }
    static QString batchText(const QString& tsql) { return tsql; }

    template <typename Batch> void runEach(std::span<const Batch> batches)
    {
        int i = 0;
        for (const Batch& b : batches) {
            const QString text = batchText(b.tsql);
            const std::string shown = text.size() <= 400 ? text.toStdString()
                                                         : text.left(80).toStdString() + "... (" +
                                                               std::to_string(text.size()) + " characters)";
            SCOPED_TRACE("record " + std::to_string(i++));
            auto r = execute(text);
            if (b.native) {
                EXPECT_FALSE(r.ok) << shown;
                EXPECT_EQ(r.error.native, b.native) << shown << "\n -> " << r.error.description.toStdString();
                continue;
            }
            EXPECT_TRUE(r.ok) << shown << "\n -> " << r.error.native << " " << r.error.description.toStdString();
            if (!b.answer)
                continue;
            if (!(r.rows && r.rows->next())) {
                ADD_FAILURE() << "no rows: " << shown;
                continue;
            }
            const QVariant v = read(r.rows->value(0));
            EXPECT_EQ(v.isNull() ? std::string("NULL") : v.toString().toStdString(), std::string(b.answer))
                << shown;
        }
    }

protected:

    // `doubles`: a value is also a double exactly when the answer is one.
    void expectAnswers(std::span<const ServerAnswer> cases, bool doubles = false)
    {
        for (const ServerAnswer& c : cases) {
            const auto r = execute(QString::fromUtf8(c.tsql));
            if (c.native) {
                EXPECT_FALSE(r.ok) << c.tsql;
                EXPECT_EQ(r.error.native, c.native) << c.tsql << " -> " << r.error.description.toStdString();
                continue;
            }
            ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.native << " "
                              << r.error.description.toStdString();
            ASSERT_TRUE(r.rows && r.rows->next()) << c.tsql;
            const QVariant v = read(r.rows->value(0));
            EXPECT_EQ(v.isNull(), c.answer.isNull()) << c.tsql << " gives " << v.toString().toStdString();
            if (!c.answer.isNull()) {
                EXPECT_EQ(v.toString().toStdString(), c.answer.toString().toStdString()) << c.tsql;
                if (doubles) {
                    EXPECT_EQ(v.typeId() == QMetaType::Double, c.answer.typeId() == QMetaType::Double)
                        << c.tsql << " gives " << v.typeName();
                }
            }
        }
    }

    // Statements run in order: a SELECT's first value is checked, any other must fail as the record says (0:
    // run).
    void runAnswers(std::span<const ServerAnswer> cases)
    {
        for (const ServerAnswer& c : cases) {
            if (QByteArray(c.tsql).startsWith("SELECT"))
                expectAnswers(std::span(&c, 1));
            else
                EXPECT_EQ(native(QString::fromUtf8(c.tsql)), c.native) << c.tsql;
        }
    }

    testsupport::TempDir dir_;
    QString connection_;
    std::unique_ptr<dialect::SqliteTsql> tsql_;
    // the SQLite connection under the layer, whichever driver opened it
    sqlite3* handle_ = nullptr;
};
