#pragma once

// A database at key 05/11/2025 in the automatic mode, for tests that run one step's script through the update
// run and read what it left.

#include "runtime/DbFixture.h"

#include <QFile>

class ScriptStep : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', "
            "'05/11/2025')"));
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
    }

    // The script as a file of the program's folder.
    void writeScript(const QString& name, const QByteArray& text)
    {
        QFile file(session.programFolder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The first column of every row.
    QStringList query(const QString& sql)
    {
        ado::Recordset rs;
        QStringList out;
        const ado::Status st = session.gBaseDatos().gCnn.Execute(sql, nullptr, &rs);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << " -> " << st.description().toStdString();
        for (; st.ok() && rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
};
