#include "ChainWalk.h"
#include "ProgramRun.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "runtime/DbFixture.h"
#include "support/TempDir.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

// The whole chain on the demo: the program from the empty key and from a database left at each of a few keys
// by a run that got that far, with the demo's base schema and scripts.

namespace {

// The one statement of the tables that fails on any database that ran both its steps: 28/07/2005 makes again
// the index 01/07/2005 made.
const QString kIndexMadeTwice =
    QStringLiteral("Error en el paso 28/07/2005: sentencia CREATE NONCLUSTERED INDEX "
                   "[v_ma_precios000]");

struct Finished {
    int status = -1;
    QString out;
};

Finished runProgram(const QString& dataDir, const QString& configFile = {})
{
    QProcess p;
    programrun::start(p, dataDir, {programrun::kParams}, configFile);
    EXPECT_TRUE(p.waitForFinished(600000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

// The number after `label` in the run's summary line.
int summaryCount(const QString& out, const char* label)
{
    const QRegularExpression re(QStringLiteral("^Resumen: .*") +
                                    QRegularExpression::escape(QLatin1String(label)) +
                                    QStringLiteral(" (\\d+)"),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList failures(const QString& out)
{
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Error ")) || line.contains(QLatin1String(" omitido ")))
            lines << line.trimmed();
    return lines;
}

QString dump(const QString& dataDir)
{
    QProcess p;
    p.start(QStringLiteral(ACT_SOURCE_DIR "/scripts/dump-db.sh"),
            {QStringLiteral("--ignore"), QStringLiteral("master.sqlite:logins.password_hash"),
             QStringLiteral("--ignore"), QStringLiteral("master.sqlite:logins.created"),
             QStringLiteral("--ignore"), QStringLiteral("master.sqlite:databases.created"),
             QStringLiteral("--ignore"), QStringLiteral("*:_tsql_modules.created"), dataDir});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Where two dumps part, with a few lines of each from there; empty when they are the same.
std::string firstDifference(const QString& expected, const QString& actual)
{
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = actual.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return {};
    qsizetype table = i;
    while (table > 0 && !a[table].startsWith(QLatin1String("## ")))
        --table;
    return QStringLiteral("at line %1 (under \"%2\"):\n  expected: %3\n  actual:   %4")
        .arg(i + 1)
        .arg(a.value(table), a.mid(i, 3).join(QStringLiteral(" / ")), b.mid(i, 3).join(QStringLiteral(" / ")))
        .toStdString();
}

// A settings file that opens the embedded engine through the SQLite ODBC driver.
QString odbcSettings(const testsupport::TempDir& dir, const QString& driver = QStringLiteral("SQLite3"))
{
    const QString path = dir.file(QStringLiteral("odbc-%1.ini").arg(driver));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Database]\r\nEmbeddedThroughOdbc=1\r\nSqliteOdbcDriver=%1\r\n")
                .arg(driver)
                .toUtf8());
    return path;
}

// A column's declared type and default as the database holds them.
struct ColumnInfo {
    bool found = false;
    QString type;
    QString defaultValue;
};

ColumnInfo columnOf(QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT type, dflt_value FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    q.addBindValue(column);
    if (!q.exec() || !q.next())
        return {};
    return {true, q.value(0).toString(), q.value(1).toString()};
}

// A declared type without blanks or case; the engine keeps (MAX) as (-1).
QString bareType(QString type)
{
    type = type.toLower().remove(QLatin1Char(' '));
    return type.replace(QLatin1String("(max)"), QLatin1String("(-1)"));
}

// A default as the step tables write it and as the database holds it, compared without parentheses and
// quotes.
QString bareDefault(QString text)
{
    text = text.trimmed();
    // a default kept late for the rows a table had reads as the value it gives new rows
    const QLatin1String late(dialect::kLateDefaultMark);
    const QLatin1String binary(" COLLATE BINARY");
    if (text.startsWith(late) && text.endsWith(binary))
        text = text.mid(late.size(), text.size() - late.size() - binary.size()).trimmed();
    while (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

TEST(EndToEnd, FromTheEmptyKeyEveryColumnLandsAndASecondRunWritesNothing)
{
    testsupport::TempDir dir;
    const Finished first = runProgram(dir.path());
    // 7: the family's other scripts are not shipped; the summary lists them.
    EXPECT_EQ(first.status, update::kExitRunWithFailures) << first.out.right(3000).toStdString();
    EXPECT_EQ(summaryCount(first.out, "campos omitidos (tabla inexistente)"), 0);
    const QStringList failed = failures(first.out);
    ASSERT_EQ(failed.size(), 1) << failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failed.first().startsWith(kIndexMadeTwice)) << failed.first().toStdString();
    // The demo's two users have no password: each is left without a login and counted.
    for (const char* user : {"SUPERVISOR", "ADMINISTRADORES"})
        EXPECT_TRUE(first.out.contains(
            QStringLiteral("Usuario %1 sin contraseña: no se crea su login").arg(QLatin1String(user))))
            << user;
    EXPECT_EQ(summaryCount(first.out, "sentencias fallidas"), 3);
    const QStringList rows = programrun::contents(dir.path());
    EXPECT_EQ(rows.filter(QStringLiteral("TA_CONFIGURACION:FECHAUPDATE|")).size(), 1);
    EXPECT_TRUE(rows.filter(QStringLiteral("TA_CONFIGURACION:FECHAUPDATE|"))
                    .value(0)
                    .contains(QLatin1String("10/10/2026")));

    // Every column a step adds is there, with the type and default of its first addition.
    {
        const QString name = QStringLiteral("endtoend-columns");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.file(QStringLiteral("DEMO.sqlite")));
        ASSERT_TRUE(db.open());
        int checked = 0;
        for (const catalogues::AddColumn& a : chainwalk::columnAdditions()) {
            // The program's start-up makes the configuration table, with columns of its own.
            if (a.table.compare(QLatin1String("TA_CONFIGURACION"), Qt::CaseInsensitive) == 0)
                continue;
            const ColumnInfo c = columnOf(db, a.table, a.column.trimmed());
            const std::string what = (a.table + QLatin1Char('.') + a.column).toStdString();
            ASSERT_TRUE(c.found) << what;
            EXPECT_EQ(bareType(c.type), bareType(a.type)) << what;
            if (a.defaultValue.isValid()) {
                // a date column stores a number default as the date it stands for
                QString expected = bareDefault(a.defaultValue.toString());
                bool number = false;
                const double days = expected.toDouble(&number);
                if (number && dialect::isDateType(a.type)) {
                    EXPECT_TRUE(dialect::numberAsDate(days, a.type, &expected)) << what;
                }
                EXPECT_EQ(bareDefault(c.defaultValue), expected) << what;
            }
            ++checked;
        }
        EXPECT_GT(checked, 1000);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("endtoend-columns"));

    const QString before = dump(dir.path());
    const Finished second = runProgram(dir.path());
    EXPECT_EQ(second.status, 0) << second.out.right(2000).toStdString();
    EXPECT_EQ(summaryCount(second.out, "fechas grabadas"), 0);
    EXPECT_EQ(dump(dir.path()), before);
}

// The same run through QODBC and the SQLite ODBC driver leaves the same databases as through QSQLITE.
TEST(EndToEnd, ThroughTheOdbcDriverTheRunFromTheEmptyKeyLeavesTheSameDatabases)
{
    const programrun::RunDays days;
    testsupport::TempDir settings, embedded, odbc;
    // The settings do lead to the driver: one that is not installed stops the program before it connects.
    {
        testsupport::TempDir none;
        const Finished refused =
            runProgram(none.path(), odbcSettings(settings, QStringLiteral("NoSuchDriver")));
        EXPECT_NE(refused.status, 0);
        EXPECT_FALSE(QFile::exists(none.file(QStringLiteral("DEMO.sqlite"))));
    }
    const Finished viaSqlite = runProgram(embedded.path());
    const Finished viaOdbc = runProgram(odbc.path(), odbcSettings(settings));
    EXPECT_EQ(viaOdbc.status, viaSqlite.status) << viaOdbc.out.right(3000).toStdString();
    EXPECT_EQ(failures(viaOdbc.out), failures(viaSqlite.out));
    EXPECT_EQ(summaryCount(viaOdbc.out, "fechas grabadas"), summaryCount(viaSqlite.out, "fechas grabadas"));
    const QString expected = dump(embedded.path());
    EXPECT_TRUE(expected.contains(QLatin1String("'FECHAUPDATE'")));
    EXPECT_EQ(firstDifference(days.masked(expected), days.masked(dump(odbc.path()))), std::string());
}

// A database that a run left at a key: the run from the empty key, broken off before each key's step writes.
class EndToEndFromAKey : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        session.gParametroAdicional = QStringLiteral("Automatica");
        session.programFolder = QFileInfo(QStringLiteral(ACTUALIZADOR_BIN)).absolutePath() + QLatin1Char('/');
        ts.op.setStrict(false);
        // Open, as the program's start-up leaves it, so that the new database's statistics tables are made.
        openStatistics(session.gBaseEstadisticas());
    }

    // The data folder's databases as the program's demo names them, in `to`.
    void snapshot(const QString& to)
    {
        for (dbaccess::DB_Dll* d : {&session.gBaseDatos(), &session.gBaseEstadisticas()})
            if (d->gOpenFlag)
                QSqlQuery(d->gCnn.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QDir from(QFileInfo(session.gBaseDatos().gCnn.embeddedFile()).absolutePath());
        for (const QString& f : from.entryList({QStringLiteral("*.sqlite")}, QDir::Files)) {
            const QString name = f == QLatin1String("EMPRESA.sqlite") ? QStringLiteral("DEMO.sqlite") : f;
            ASSERT_TRUE(QFile::copy(from.filePath(f), to + QLatin1Char('/') + name)) << f.toStdString();
        }
    }
};

TEST_F(EndToEndFromAKey, FromEachKeyTheRestOfTheChainRunsCleanToTheEndKey)
{
    struct Stop {};
    for (const char* key : {"06/09/2004", "04/01/2006", "02/01/2009", "28/03/2017", "15/01/2024"}) {
        SCOPED_TRACE(key);
        const QString at = QString::fromLatin1(key);
        update::UpdateDriver run(session);
        run.beforeKeyWrite = [&at](const catalogues::Catalogue&, const QString& k) {
            if (catalogues::StepKey::equals(k, at))
                throw Stop{};
        };
        EXPECT_THROW(run.VerificaCampos(), Stop);
        EXPECT_EQ(run.fechaActual(), at);

        testsupport::TempDir dir;
        snapshot(dir.path());
        const Finished rest = runProgram(dir.path());
        EXPECT_TRUE(rest.status == 0 || rest.status == update::kExitRunWithFailures)
            << rest.out.right(2000).toStdString();
        EXPECT_EQ(summaryCount(rest.out, "scripts faltantes") > 0,
                  rest.status == update::kExitRunWithFailures);
        EXPECT_EQ(summaryCount(rest.out, "campos omitidos (tabla inexistente)"), 0);
        QStringList failed = failures(rest.out);
        if (*catalogues::StepKey::parse(at) <= QDate(2005, 7, 28))
            failed.removeIf([](const QString& l) { return l.startsWith(kIndexMadeTwice); });
        EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char('\n')).toStdString();
        const QStringList rows = programrun::contents(dir.path());
        EXPECT_TRUE(rows.filter(QStringLiteral("TA_CONFIGURACION:FECHAUPDATE|"))
                        .value(0)
                        .contains(QLatin1String("10/10/2026")));
    }
}
