#pragma once

#include "RuntimeFixture.h"
#include "dbaccess/DB_Dll.h"

#include <QFile>

// A session whose main database is a fresh embedded database "EMPRESA" with TA_CONFIGURACION.
class DbRuntimeTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        dbaccess::DB_Dll& db = session.gBaseDatos();
        db.setReconnectWindowFactory({});
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = QStringLiteral("EMPRESA");
        db.gUsuario = QStringLiteral("EMPRESA");
        db.gUserPassWord = QStringLiteral("EMPRESA");
        db.OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(db.gOpenFlag);
        exec(db, QString::fromLatin1(kTablaPublica));
    }

public:
    static constexpr const char* kTablaPublica =
        "CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO nvarchar(50) NULL, VALOR "
        "nvarchar(4000) NULL, VALORAUX ntext NULL, PoliticaNegocio bit NULL)";

protected:
    static void exec(dbaccess::DB_Dll& db, const QString& sql)
    {
        const ado::Status st = db.gCnn.Execute(sql);
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
    }
    void exec(const QString& sql) { exec(session.gBaseDatos(), sql); }

    // BQ_ESTADISTICAS beside the main database, as start-up leaves it on the embedded engine (with its
    // settings table), after `statements`; closed again.
    void createStatistics(const QStringList& statements = {})
    {
        dbaccess::DB_Dll bq(session.services);
        // A second instance, as the program's own statistics connection: the main one refuses that name.
        bq.setMainInstance(&session.gBaseDatos());
        openStatistics(bq);
        for (const QString& sql : statements)
            exec(bq, sql);
        bq.gCnn.Close();
    }
    // Opens `bq` on BQ_ESTADISTICAS beside the main database and gives it its settings table.
    static void openStatistics(dbaccess::DB_Dll& bq)
    {
        bq.setReconnectWindowFactory({});
        bq.gServidor = QStringLiteral("sqlite");
        bq.gDBName = QStringLiteral("BQ_ESTADISTICAS");
        bq.gUsuario = QStringLiteral("BQ_ESTADISTICAS");
        bq.OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(bq.gOpenFlag);
        exec(bq, QString::fromLatin1(kTablaPublica));
    }
    // FECHAUPDATE as the one row holding `value`.
    void storeUpdateKey(const QString& value)
    {
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
    // A one-statement script file of each name in the program folder.
    template <typename Names> void writeScriptStubs(const Names& names)
    {
        for (const QString& n : names) {
            QFile f(session.programFolder + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("SELECT 1\r\n");
        }
    }

    // Rows of the main table as "CLAVE|GRUPO|VALOR|VALORAUX", in insertion order.
    QStringList rows(dbaccess::DB_Dll& db)
    {
        ado::Recordset rs;
        QStringList out;
        if (!rs.Open(QStringLiteral("SELECT CLAVE, GRUPO, VALOR, VALORAUX FROM TA_CONFIGURACION"), db.gCnn)
                 .ok())
            return {QStringLiteral("<cannot read>")};
        while (!rs.Eof()) {
            QStringList f;
            for (int i = 0; i < 4; ++i)
                f << (rs.value(i).isNull() ? QStringLiteral("<null>") : rs.value(i).toString());
            out << f.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        return out;
    }
    QStringList rows() { return rows(session.gBaseDatos()); }
};
