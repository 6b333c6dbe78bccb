#pragma once

// A database at key 05/11/2025 in the automatic mode, for tests that run one step's script through the update
// run and read what it left.

#include "runtime/DbFixture.h"
#include "runtime/ReportaError.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

#include <QDir>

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

    // One step from this database's key to `end` with these actions, run to its end with no failed statement.
    void runStep(const catalogues::Actions& actions, const QString& end = QStringLiteral("10/10/2026"))
    {
        catalogues::Catalogue c = update::stepsFrom2024();
        c.steps = {catalogues::forms::step("05/11/2025", end, actions)};
        update::UpdateDriver driver(session);
        driver.driverSteps = &c;
        driver.VerificaCampos();
        EXPECT_EQ(driver.fechaActual(), end) << driver.Text1().toStdString();
        EXPECT_EQ(driver.tally().statementsFailed, 0) << driver.Text1().toStdString();
    }

    // `text` as the script file `file` of one step, which names it `called` (its case may differ), and the
    // actions after it, run as runStep runs them.
    void runScriptStep(const QString& file, const QByteArray& text, const char* called,
                       const catalogues::Actions& after = {})
    {
        writeScript(file, text);
        catalogues::Actions actions{catalogues::forms::script(called)};
        actions.insert(actions.end(), after.begin(), after.end());
        runStep(actions);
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

// The run of one step's script, with what it left: the automatic mode's log, the error log, its Script*.TXT.
class StepScriptRun : public ScriptStep {
protected:
    void SetUp() override
    {
        ScriptStep::SetUp();
        temp = ts.dir().path() + QStringLiteral("/temp");
        ASSERT_TRUE(QDir().mkpath(temp));
        env[QStringLiteral("TEMP")] = env[QStringLiteral("TMP")] = temp;
    }

    struct Outcome {
        int status = -1;
        QStringList log; // what the automatic mode prints, line by line
        QString errorLog;
        QString scriptErrors; // every Script*.TXT of the run
        int failed = 0;
    };

    static QString readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The script as the one step's, then the actions after it.
    Outcome runScript(const QByteArray& text, const catalogues::Actions& after = {})
    {
        writeScript(QStringLiteral("paso.sql"), text);
        catalogues::Actions actions{catalogues::forms::script("paso.sql")};
        actions.insert(actions.end(), after.begin(), after.end());
        catalogues::Catalogue c = update::stepsFrom2024();
        c.steps = {catalogues::forms::step("05/11/2025", "10/10/2026", actions)};
        update::UpdateDriver driver(session);
        driver.driverSteps = &c;
        Outcome out;
        driver.logSink = [&out](const QString& line) { out.log << line; };
        out.status = driver.VerificaCampos();
        out.failed = int(driver.tally().statementsFailed);
        out.errorLog = readAll(ModGlobal::ArchivoLogErrores(session));
        for (const QString& name : QDir(temp).entryList({QStringLiteral("Script*.TXT")}, QDir::Files))
            out.scriptErrors += readAll(QDir(temp).filePath(name));
        // the run ends with its summary, whatever the script did
        EXPECT_GE(out.log.size(), 2);
        if (out.log.size() >= 2) {
            EXPECT_TRUE(out.log[out.log.size() - 2].startsWith(QLatin1String("Resumen: pasos ejecutados 1")))
                << out.log[out.log.size() - 2].toStdString();
            EXPECT_EQ(out.log.back(), QStringLiteral("ACTUALIZACION FINALIZADA.."));
        }
        // and the connection still answers
        EXPECT_EQ(query(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'")),
                  QStringList{QStringLiteral("10/10/2026")});
        return out;
    }

    // A run that counted `failed` failed statements, its error files holding each line the times it says.
    static void expectFailures(const Outcome& out, int failed, std::initializer_list<std::pair<const char*, int>> lines)
    {
        EXPECT_EQ(out.status, update::kExitRunWithFailures);
        EXPECT_EQ(out.failed, failed) << out.scriptErrors.toStdString();
        for (const auto& [line, times] : lines)
            EXPECT_EQ(out.scriptErrors.count(QString::fromUtf8(line)), times) << line << "\n"
                                                                              << out.scriptErrors.toStdString();
    }

    // Log lines holding `text`.
    static qsizetype linesWith(const QStringList& log, const QString& text)
    {
        return log.filter(text).size();
    }

    QString temp;
};
