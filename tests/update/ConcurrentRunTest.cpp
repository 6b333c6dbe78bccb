#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"
#include "support/TempDir.h"
#include "update/UpdateDriver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kParams =
    QStringLiteral("@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;");

void start(QProcess& p, const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ACTUALIZADOR_DATA_DIR"), dataDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ACTUALIZADOR_BIN), {kParams});
    ASSERT_TRUE(p.waitForStarted(30000));
}

// Every table of the database, each row as text, sorted: what a run leaves behind.
QStringList contents(const QString& dataDir)
{
    ado::Environment env;
    env.dataFolder = dataDir + QLatin1Char('/');
    ado::Connection cnn(env);
    if (!cnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=DEMO;")).ok())
        return {QStringLiteral("<cannot open>")};
    QStringList tables;
    ado::Recordset names;
    names.Open(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), cnn);
    while (!names.Eof()) {
        tables << names.value(0).toString();
        names.MoveNext();
    }
    QStringList out;
    for (const QString& t : std::as_const(tables)) {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM ") + t, cnn);
        QStringList rows;
        while (rs.State() == ado::adStateOpen && !rs.Eof()) {
            QStringList f;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                f << rs.value(i).toString();
            rows << t + QLatin1Char(':') + f.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        rows.sort();
        out << t + QStringLiteral(" rows ") + QString::number(rows.size()) << rows;
    }
    return out;
}

} // namespace

TEST(ConcurrentRun, TwoRunsOnOneDatabaseOneRunsTheOtherStopsAndTheResultIsASingleRuns)
{
    testsupport::TempDir single;
    {
        QProcess p;
        start(p, single.path());
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }

    testsupport::TempDir shared;
    QProcess first;
    start(first, shared.path());
    // Hold the first run still while it holds the lock, so the second surely meets it.
    QByteArray firstOut;
    while (!firstOut.contains("Actualizando") && first.state() == QProcess::Running) {
        first.waitForReadyRead(1000);
        firstOut += first.readAll();
    }
    ASSERT_TRUE(firstOut.contains("Actualizando")) << firstOut.toStdString();
    ::kill(pid_t(first.processId()), SIGSTOP);

    QProcess second;
    start(second, shared.path());
    const bool secondEnded = second.waitForFinished(300000);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(secondEnded);
    const QByteArray secondOut = second.readAll();
    EXPECT_EQ(second.exitCode(), update::kExitRunLocked) << secondOut.toStdString();
    EXPECT_TRUE(secondOut.contains("ya se esta ejecutando")) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("Actualizando"));

    ASSERT_TRUE(first.waitForFinished(300000));
    EXPECT_EQ(first.exitCode(), 0);
    const QStringList result = contents(shared.path());
    EXPECT_TRUE(result.filter(QStringLiteral("FECHAUPDATE|")).value(0).contains(QLatin1String("10/10/2026")))
        << result.filter(QStringLiteral("FECHAUPDATE")).join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("TA_MENU rows 0"))); // the run did real work
    EXPECT_EQ(result, contents(single.path()));
}
