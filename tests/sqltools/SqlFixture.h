#pragma once

#include "dbaccess/DB_Dll.h"
#include "runtime/Session.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

// A session whose main database "EMPRESA" is open on the embedded engine, with TEMP in the scratch folder.
class SqlTest : public ::testing::Test {
protected:
    SqlTest() : session(ts.services())
    {
        session.environment = [this](const QString& name) { return env.value(name.toUpper()); };
        session.programFolder = ts.dir().path() + QStringLiteral("/");
        session.programName = QStringLiteral("actualizador");
        env[QStringLiteral("TEMP")] = ts.dir().file(QStringLiteral("tmp"));
        QDir().mkpath(env[QStringLiteral("TEMP")]);
    }

    void SetUp() override { openDatabase(db(), QStringLiteral("EMPRESA")); }

    static void openDatabase(dbaccess::DB_Dll& d, const QString& name)
    {
        const auto st = d.gCnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database =") + name +
                                    QStringLiteral(";UId=sa;Pwd=;"));
        ASSERT_TRUE(st.ok()) << st.description().toStdString();
        d.gServidor = QStringLiteral("sqlite");
        d.gDBName = name;
        d.gOpenFlag = true;
        d.gEsAdmin = true;
    }

    dbaccess::DB_Dll& db() { return session.gBaseDatos(); }

    // Writes a script file (bytes as given) and returns its path.
    QString script(const QString& name, const QByteArray& bytes)
    {
        const QString path = ts.dir().file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // First column of the first row, null when none.
    QVariant scalar(const QString& sql, dbaccess::DB_Dll* on = nullptr)
    {
        ado::Recordset rs;
        const auto st = rs.Open(sql, (on ? *on : db()).gCnn);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << " -> " << st.description().toStdString();
        if (!st.ok() || rs.Eof())
            return QVariant();
        return rs.value(0);
    }

    static QString readFile(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromLatin1(f.readAll());
    }

    testsupport::TestServices ts;
    runtime::Session session;
    QHash<QString, QString> env; // upper-case names
};
