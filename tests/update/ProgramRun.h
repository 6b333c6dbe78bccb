#pragma once

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

// The program itself, run headless on an embedded database in a data folder.
namespace programrun {

inline const QString kParams =
    QStringLiteral("@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;");

// configFile: the program's settings file, when not the one beside it.
inline void start(QProcess& p, const QString& dataDir, const QStringList& args = {kParams},
                  const QString& configFile = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ACTUALIZADOR_DATA_DIR"), dataDir);
    // The error log and the script error files go to the temporary folder: the test's own, not the machine's.
    const QString temp = dataDir + QStringLiteral("/temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        env.insert(QLatin1String(name), temp);
    if (!configFile.isEmpty())
        env.insert(QStringLiteral("ACTUALIZADOR_CONFIG"), configFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ACTUALIZADOR_BIN), args);
    ASSERT_TRUE(p.waitForStarted(30000));
}

// Every table of the database DEMO in the folder, each row as text, sorted: what a run leaves behind (but
// the time a recorded module was made).
inline QStringList contents(const QString& dataDir)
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
        // The modules the engine records keep the time they were made, which no two runs share.
        rs.Open(t == QLatin1String("_tsql_modules")
                    ? QStringLiteral("SELECT name, xtype, parent, definition, translated, reason FROM ") + t
                    : QStringLiteral("SELECT * FROM ") + t,
                cnn);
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

// The days a test's runs spanned. A run stamps some rows with its day, so two runs that straddle midnight
// compare equal only with those days masked.
class RunDays {
public:
    QString masked(QString text) const
    {
        for (const QString& form : forms())
            text.replace(form, kMask);
        return text;
    }
    QStringList masked(QStringList rows) const
    {
        for (const QString& form : forms())
            rows.replaceInStrings(form, kMask);
        return rows;
    }

private:
    // As the database keeps a day: as text and as the date part of a timestamp.
    QStringList forms() const
    {
        QStringList out;
        for (QDate d = first_; d <= QDate::currentDate(); d = d.addDays(1))
            out << d.toString(QStringLiteral("dd/MM/yyyy")) << d.toString(Qt::ISODate);
        return out;
    }

    static inline const QString kMask = QStringLiteral("<run day>");
    QDate first_ = QDate::currentDate();
};

} // namespace programrun
