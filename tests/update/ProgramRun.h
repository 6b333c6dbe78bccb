#pragma once

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>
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

// Every table of the database DEMO in the folder, each row as text, sorted: what a run leaves behind (but the
// time a recorded module was made). Each table opens with "<table> rows <n>" and "<table> columns
// <c1>|<c2>|...", then its rows as "<table>:<v1>|<v2>|...".
inline QStringList contents(const QString& dataDir)
{
    ado::Environment env;
    env.dataFolder = dataDir + QLatin1Char('/');
    ado::Connection cnn(env);
    if (!cnn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=DEMO;")).ok())
        return {QStringLiteral("<cannot open>")};
    QStringList tables;
    // The schema's list and the layer's and SQLite's own tables are read past the layer: to a script they
    // are none.
    QSqlQuery names(cnn.database());
    names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (names.next())
        tables << names.value(0).toString();
    names.finish();
    QStringList out;
    for (const QString& t : std::as_const(tables)) {
        QStringList rows;
        QStringList columns;
        // The modules the engine records keep the time they were made, which no two runs share.
        const QString select = t == QLatin1String("_tsql_modules")
                                   ? QStringLiteral("SELECT name, xtype, parent, definition, translated, reason FROM ") + t
                                   : QStringLiteral("SELECT * FROM ") + t;
        if (t.startsWith(QLatin1String("_tsql_")) || t.startsWith(QLatin1String("sqlite_"))) {
            QSqlQuery own(cnn.database());
            if (own.exec(select)) {
                for (int i = 0; i < own.record().count(); ++i)
                    columns << own.record().fieldName(i);
                while (own.next()) {
                    QStringList f;
                    for (int i = 0; i < own.record().count(); ++i)
                        f << own.value(i).toString();
                    rows << t + QLatin1Char(':') + f.join(QLatin1Char('|'));
                }
            }
        } else {
            ado::Recordset rs;
            rs.Open(select, cnn);
            for (int i = 0; rs.State() == ado::adStateOpen && i < rs.Fields().Count(); ++i)
                columns << rs.Fields().Item(i)->Name();
            while (rs.State() == ado::adStateOpen && !rs.Eof()) {
                QStringList f;
                for (int i = 0; i < rs.Fields().Count(); ++i)
                    f << rs.value(i).toString();
                rows << t + QLatin1Char(':') + f.join(QLatin1Char('|'));
                rs.MoveNext();
            }
        }
        rows.sort();
        out << t + QStringLiteral(" rows ") + QString::number(rows.size())
            << t + QStringLiteral(" columns ") + columns.join(QLatin1Char('|')) << rows;
    }
    return out;
}

// Every database file of a folder (WAL and journal files included) with a digest of its bytes. Readers write
// only the -shm files, which are left out; a file a stopped writer holds locked reads as well as any other.
inline QStringList fileDigests(const QString& dataDir)
{
    QStringList out;
    const QDir dir(dataDir);
    for (const QString& name : dir.entryList(
             {QStringLiteral("*.sqlite"), QStringLiteral("*.sqlite-wal"), QStringLiteral("*.sqlite-journal")},
             QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
        out << name + QLatin1Char(' ') +
                   QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    }
    return out;
}

// What differs between two `contents`, as a reader wants it: per table, a row of either side paired with
// the other side's row of the same first value (its key, in the family's tables) shows the columns whose
// values differ; a row with no partner is shown whole. Empty when they are the same.
inline QString differences(const QStringList& expected, const QStringList& got)
{
    const auto only = [](const QStringList& a, const QStringList& b) {
        QStringList out;
        for (const QString& row : a)
            if (!b.contains(row))
                out << row;
        return out;
    };
    QStringList lost = only(expected, got);
    QStringList extra = only(got, expected);
    QHash<QString, QStringList> columnsOf;
    for (const QString& line : expected + got) {
        const qsizetype at = line.indexOf(QStringLiteral(" columns "));
        if (at > 0 && !line.contains(QLatin1Char(':')))
            columnsOf.insert(line.left(at), line.mid(at + 9).split(QLatin1Char('|')));
    }
    QString text;
    const auto named = [&](const QString& table, const QStringList& values) {
        const QStringList names = columnsOf.value(table);
        QStringList out;
        for (qsizetype i = 0; i < values.size(); ++i)
            out << names.value(i, QStringLiteral("#%1").arg(i)) + QLatin1Char('=') + values.at(i);
        return out.join(QStringLiteral(", "));
    };
    for (const QString& row : std::as_const(lost)) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            text += QStringLiteral("expected: ") + row + QLatin1Char('\n');
            continue;
        }
        const QString table = row.left(colon);
        const QStringList values = row.mid(colon + 1).split(QLatin1Char('|'));
        const QString prefix = table + QLatin1Char(':') + values.value(0) + QLatin1Char('|');
        qsizetype partner = -1;
        for (qsizetype i = 0; i < extra.size() && partner < 0; ++i)
            if (extra.at(i).startsWith(prefix))
                partner = i;
        if (partner < 0) {
            text += table + QStringLiteral(": missing row ") + named(table, values) + QLatin1Char('\n');
            continue;
        }
        const QStringList other = extra.takeAt(partner).mid(colon + 1).split(QLatin1Char('|'));
        const QStringList names = columnsOf.value(table);
        for (qsizetype i = 0; i < qMax(values.size(), other.size()); ++i)
            if (values.value(i) != other.value(i))
                text += table + QStringLiteral(" key ") + values.value(0) + QStringLiteral(", column ") +
                        names.value(i, QStringLiteral("#%1").arg(i)) + QStringLiteral(": expected '") +
                        values.value(i) + QStringLiteral("', got '") + other.value(i) + QStringLiteral("'\n");
    }
    for (const QString& row : std::as_const(extra)) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        text += colon < 0 ? QStringLiteral("got: ") + row + QLatin1Char('\n')
                          : row.left(colon) + QStringLiteral(": extra row ") +
                                named(row.left(colon), row.mid(colon + 1).split(QLatin1Char('|'))) +
                                QLatin1Char('\n');
    }
    return text;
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
