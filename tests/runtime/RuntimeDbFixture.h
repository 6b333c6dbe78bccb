#pragma once

#include "RuntimeFixture.h"

#include <QStringList>

// A session whose main connection is open on an embedded database "EMPRESA" in the scratch folder.
class RuntimeDbTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        dbaccess::DB_Dll& db = session.gBaseDatos();
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = db.gUsuario = db.gUserPassWord = QStringLiteral("EMPRESA");
        db.OpenServerADODB(false, 3, {}, false, false);
        ASSERT_TRUE(db.gOpenFlag);
    }

    dbaccess::DB_Dll& db() { return session.gBaseDatos(); }

    void exec(const QString& sql)
    {
        const ado::Status st = db().gCnn.Execute(sql);
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
    }

    // The rows of a query, each as its columns joined by "|".
    QStringList rows(const QString& sql)
    {
        ado::Recordset rs;
        QStringList out;
        if (!rs.Open(sql, db().gCnn, 0, 1).ok())
            return {QStringLiteral("<failed>")};
        while (!rs.Eof()) {
            QStringList cols;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                cols << rs.value(i).toString();
            out << cols.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        return out;
    }
};
