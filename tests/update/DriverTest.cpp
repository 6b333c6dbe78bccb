#include "dbaccess/dialect/SqliteTsql.h"
#include "runtime/DbFixture.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/Forms.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

using namespace update;
using catalogues::Catalogue;
using catalogues::Custom;
using catalogues::Step;

namespace {

const QString L = QStringLiteral("Actualizando...");
const QString FIN = QStringLiteral("ACTUALIZACION FINALIZADA..");

// The driver's frame with one step that reaches the end key, as the real table will.
Catalogue upToTheEnd(catalogues::Actions actions = {})
{
    Catalogue c = stepsFrom2024();
    c.steps = {
        Step{{QStringLiteral("05/11/2025")}, QStringLiteral("10/10/2026"), std::move(actions), false, {}}};
    return c;
}

// Fails every read of FECHAUPDATE once armed.
class FailingReads : public dbaccess::ConnectionLink {
public:
    ado::Status openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn, int cursorType,
                              int lockType, int options) override
    {
        if (armed && sql.contains(QLatin1String("FECHAUPDATE"))) {
            ado::Error e;
            e.Number = -2147217900;
            e.Description = QStringLiteral("Error del servidor");
            e.NativeError = 50000;
            e.SQLState = QStringLiteral("42000");
            return ado::Status(e);
        }
        return ConnectionLink::openRecordset(rs, sql, cnn, cursorType, lockType, options);
    }
    bool armed = false;
};

// Every BEGIN the connection is sent while a transaction is open: SQLite refuses each ("cannot start a
// transaction within a transaction"), so whatever meant to run as one unit there did not.
class BeginsInsideATransaction {
public:
    explicit BeginsInsideATransaction(sqlite3* handle) : h_(handle)
    {
        sqlite3_trace_v2(h_, SQLITE_TRACE_STMT, &BeginsInsideATransaction::seen, this);
    }
    ~BeginsInsideATransaction() { sqlite3_trace_v2(h_, 0, nullptr, nullptr); }
    BeginsInsideATransaction(const BeginsInsideATransaction&) = delete;
    BeginsInsideATransaction& operator=(const BeginsInsideATransaction&) = delete;
    QStringList found;

private:
    static int seen(unsigned, void* self, void* stmt, void*)
    {
        auto* me = static_cast<BeginsInsideATransaction*>(self);
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).trimmed();
        if (sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive) && !sqlite3_get_autocommit(me->h_))
            me->found << sql;
        return 0;
    }
    sqlite3* h_;
};

} // namespace

class DriverTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        session.gParametroAdicional = QStringLiteral("Automatica");
        driver = std::make_unique<UpdateDriver>(session);
        driver->driverSteps = &toy;
    }

    void setKey(const QString& value)
    {
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
    QString key() { return driver->fechaActual(); }
    QStringList lines() const { return driver->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    void refuseWrites()
    {
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        ASSERT_TRUE(
            q.exec(QStringLiteral("CREATE TRIGGER refusing BEFORE UPDATE ON TA_CONFIGURACION BEGIN SELECT "
                                  "RAISE(ABORT, 'read only'); END")));
    }

    Catalogue toy = upToTheEnd();
    std::unique_ptr<UpdateDriver> driver;
};

TEST_F(DriverTest, AnEmptyDatabaseIsBroughtToTheEndKeyAndASecondRunWritesNothing)
{
    createStatistics();
    // The new database gets its base tables, so each run ends asking for the missing company logo. The 2004
    // and 2005 steps ask and notify on the way; every prompt gets its automatic answer.
    ts.op.setStrict(false);
    const BeginsInsideATransaction nested(dialect::sqliteHandle(session.gBaseDatos().gCnn.database()));
    // 7: the 2004 and 2005 steps name scripts that are not beside the program here.
    ASSERT_EQ(driver->VerificaCampos(), kExitRunWithFailures);
    EXPECT_TRUE(nested.found.isEmpty()) << nested.found.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(driver->tally().scriptsMissing(), 0);
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("logo")).size(), 1);
    // The questions and the notice of 2006 come in the automatic mode too.
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("TABLAS DE CONCILIACIONES")).size(), 2);
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("debe estar supervisado")).size(), 2);
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("Cambio de Clave primaria")).size(), 1);
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
    const QStringList log = lines();
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Base nueva: tablas iniciales creadas: TA_MENU")));
    EXPECT_EQ(log.at(1), L); // the pre-key row of a database without a key
    EXPECT_TRUE(log.contains(L + QStringLiteral("28/02/2005")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("29/12/2005")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("04/01/2006")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("30/12/2006")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("31/12/2008")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("15/01/2024")));
    EXPECT_TRUE(log.contains(L + QStringLiteral("05/11/2025")));
    EXPECT_FALSE(log.contains(L + QStringLiteral("06/11/2025")));
    EXPECT_EQ(log.last(), FIN);

    auto second = std::make_unique<UpdateDriver>(session);
    second->driverSteps = &toy;
    ASSERT_EQ(second->VerificaCampos(), 0);
    EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("logo")).size(), 2);
    const QStringList again = second->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(again.filter(L).isEmpty());
    // One closing line per catalogue call (2005 six times, 2006 five, 2007-2008 twice, ...), the three
    // missing catalogue tables (no creation scripts here), the summary and the run's.
    EXPECT_EQ(again.size(), 21);
    EXPECT_TRUE(again.at(again.size() - 2)
                    .startsWith(QStringLiteral("Resumen: pasos ejecutados 0, fechas grabadas 0")));
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
}

TEST_F(DriverTest, KeysThatStopTheRunLeaveTheKeyInPlace)
{
    struct Case {
        const char* name;
        const char* start;
        bool refuse;
        const char* message;
        int passes; // 2004 and 2005 return after one pass each call; 2006 stops in its first
    } cases[] = {{"not a date", "abc", false, "no es una fecha", 1},
                 {"configuration refuses writes", "10/01/2006", true, "No se pudo grabar", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey(QString::fromLatin1(c.start));
        if (c.refuse)
            refuseWrites();
        driver = std::make_unique<UpdateDriver>(session);
        driver->driverSteps = &toy;
        ts.op.expectMessage(QString::fromLatin1(c.message), platform::OK);
        EXPECT_EQ(driver->VerificaCampos(), kExitRunStopped);
        EXPECT_EQ(key(), QString::fromLatin1(c.start));
        EXPECT_EQ(driver->passes(), c.passes);
    }
}

TEST_F(DriverTest, AFailedReadIsNeverTakenForAMissingKey)
{
    setKey(QStringLiteral("20/05/2010"));
    FailingReads link;
    session.gBaseDatos().setLink(&link);
    link.armed = true;
    ts.op.expectError(QStringLiteral("AbrirRecordset"), platform::Abort);
    ts.op.expectMessage(QStringLiteral("Cfg"), platform::Abort);
    ts.op.expectMessage(QStringLiteral("No se pudo leer"), platform::OK);
    EXPECT_EQ(driver->VerificaCampos(), kExitRunStopped);
    session.gBaseDatos().setLink(nullptr);
    EXPECT_EQ(key(), QStringLiteral("20/05/2010"));
}

TEST_F(DriverTest, ASecondRunOnTheSameDatabaseSaysWhoHoldsItAndStops)
{
    int secondExit = -1;
    toy = upToTheEnd({Custom{QStringLiteral("second"), [&](catalogues::UpdateRun&) {
                                 runtime::Session other(ts.services());
                                 other.programFolder = session.programFolder;
                                 dbaccess::DB_Dll& db = other.gBaseDatos();
                                 db.setReconnectWindowFactory({});
                                 db.gServidor = QStringLiteral("sqlite");
                                 db.gDBName = QStringLiteral("EMPRESA");
                                 db.gUsuario = db.gUserPassWord = QStringLiteral("EMPRESA");
                                 db.OpenServerADODB(false, 3, QString(), false, true);
                                 UpdateDriver second(other);
                                 second.driverSteps = &toy;
                                 secondExit = second.VerificaCampos();
                             }}});
    // With the column in place the driver's column rule does not run 31/01/2013 again.
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion NVARCHAR(4))"));
    setKey(QStringLiteral("05/11/2025"));
    ts.op.expectMessage(QStringLiteral("ya se esta ejecutando"), platform::OK);
    EXPECT_EQ(driver->VerificaCampos(), 0);
    EXPECT_EQ(secondExit, kExitRunLocked);
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
    // Released at the end: a later run gets it.
    EXPECT_EQ(UpdateDriver(session).VerificaCampos(), 0);
}

TEST_F(DriverTest, StatisticsWorkLeftUndoneForWantOfItsDatabaseIsAFailureThatTheLogExplains)
{
    toy = upToTheEnd(catalogues::forms::onStatistics(
        {catalogues::forms::sql("UPDATE TA_CONFIGURACION SET VALOR = VALOR")}));
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion NVARCHAR(4))"));
    enum class Statistics { Missing, Unreadable, There };
    struct Case {
        const char* name;
        Statistics statistics;
        const char* why; // in the log line, after the step
        int status;
    } cases[] = {{"statistics database missing", Statistics::Missing,
                  " no la actualiza (no existe: ", kExitRunWithFailures},
                 // A folder where its file would be: the engine cannot open it.
                 {"statistics database unreadable", Statistics::Unreadable,
                  " no la actualiza (no se puede leer: (4060) ", kExitRunWithFailures},
                 {"statistics database", Statistics::There, nullptr, 0}};
    const QString statisticsFile = QFileInfo(session.gBaseDatos().gCnn.embeddedFile()).absolutePath() +
                                   QStringLiteral("/BQ_ESTADISTICAS.sqlite");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(statisticsFile).removeRecursively());
        QFile::remove(statisticsFile);
        if (c.statistics == Statistics::There) {
            createStatistics();
        } else if (c.statistics == Statistics::Unreadable) {
            ASSERT_TRUE(QDir().mkpath(statisticsFile));
        }
        setKey(QStringLiteral("05/11/2025"));
        ts.op.setStrict(false);
        driver = std::make_unique<UpdateDriver>(session);
        driver->driverSteps = &toy;
        EXPECT_EQ(driver->VerificaCampos(), c.status) << driver->Text1().toStdString();
        EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
        const QString summary = lines().filter(QStringLiteral("Resumen: ")).value(0);
        EXPECT_EQ(summary.contains(QStringLiteral("acciones de estadisticas omitidas 1")), bool(c.why))
            << summary.toStdString();
        const QStringList skipped = lines().filter(
            QStringLiteral("Sin conexion con la base de estadisticas: el paso 05/11/2025 no la actualiza"));
        ASSERT_EQ(skipped.size(), c.why ? 1 : 0);
        if (c.why) {
            EXPECT_TRUE(skipped[0].contains(QLatin1String(c.why))) << skipped[0].toStdString();
        }
        // A missing one is not made by looking for it.
        EXPECT_EQ(QFileInfo::exists(statisticsFile), c.statistics != Statistics::Missing);
    }
}

TEST_F(DriverTest, AStatisticsDatabaseAnotherProgramHoldsStopsTheRunAtTheStepAndARerunDoesIt)
{
    toy = upToTheEnd(catalogues::forms::onStatistics(
        {catalogues::forms::statsSql("INSERT INTO MV_SOPORTE_CAB (numero_ticket) VALUES ('1')")}));
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion NVARCHAR(4))"));
    createStatistics({QStringLiteral("CREATE TABLE MV_SOPORTE_CAB (numero_ticket nvarchar(10))")});
    setKey(QStringLiteral("05/11/2025"));
    const QString statisticsFile = QFileInfo(session.gBaseDatos().gCnn.embeddedFile()).absolutePath() +
                                   QStringLiteral("/BQ_ESTADISTICAS.sqlite");
    // Another program's connection with the whole database locked: not even a reader gets in.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(statisticsFile).constData(), &other, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE TA_CONFIGURACION SET VALOR = VALOR", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ts.op.setStrict(false);
    EXPECT_EQ(driver->VerificaCampos(), kExitRunStopped) << driver->Text1().toStdString();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(key(), QStringLiteral("05/11/2025"));
    EXPECT_FALSE(lines()
                     .filter(QStringLiteral("Error en el paso 05/11/2025: base de estadisticas bloqueada "
                                            "por otro proceso: (1222)"))
                     .isEmpty())
        << driver->Text1().toStdString();
    EXPECT_TRUE(lines().filter(QStringLiteral("Sin conexion con la base de estadisticas")).isEmpty());

    driver = std::make_unique<UpdateDriver>(session);
    driver->driverSteps = &toy;
    EXPECT_EQ(driver->VerificaCampos(), 0) << driver->Text1().toStdString();
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
    ado::Connection bq(dbaccess::DB_Dll::environmentFrom(session.settings()));
    ASSERT_TRUE(bq.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=BQ_ESTADISTICAS;")).ok());
    ado::Recordset rs;
    ASSERT_TRUE(bq.Execute(QStringLiteral("SELECT COUNT(*) FROM MV_SOPORTE_CAB"), nullptr, &rs).ok());
    EXPECT_EQ(rs.value(0).toInt(), 1);
}

TEST_F(DriverTest, ARecordOfAStepLeftInTheStatisticsDatabaseGoesAtTheNextStepThatOpensIt)
{
    toy = upToTheEnd(catalogues::forms::onStatistics({}));
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion NVARCHAR(4))"));
    // Left by a run of this database that died right after its step committed, and by another database's.
    createStatistics({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES "
                                     "('ACTUALIZADOR_PASO', 'ACTUALIZADOR', '02/07/2011 EMPRESA'), "
                                     "('ACTUALIZADOR_PASO', 'ACTUALIZADOR', '02/07/2011 OTRA EMPRESA')")});
    setKey(QStringLiteral("05/11/2025"));
    driver->VerificaCampos();
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
    ado::Connection bq(dbaccess::DB_Dll::environmentFrom(session.settings()));
    ASSERT_TRUE(bq.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=BQ_ESTADISTICAS;")).ok());
    ado::Recordset rs;
    ASSERT_TRUE(
        bq.Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'ACTUALIZADOR_PASO'"),
                   nullptr, &rs)
            .ok());
    QStringList left;
    for (; !rs.Eof(); rs.MoveNext())
        left << rs.value(0).toString();
    EXPECT_EQ(left, QStringList{QStringLiteral("02/07/2011 OTRA EMPRESA")});
}

TEST_F(DriverTest, StartUpWritesThatFailedAreCountedOnceByTheNextRun)
{
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (RETSUSS_IdRetencion NVARCHAR(4))"));
    setKey(QStringLiteral("05/11/2025"));
    const QString failure =
        QStringLiteral("configuracion VersionSQL no grabada al iniciar: (1222) Lock request time out period "
                       "exceeded (database is locked).");
    session.startupFailures = {failure};
    EXPECT_EQ(driver->VerificaCampos(), kExitRunWithFailures) << driver->Text1().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral("Error al iniciar: ") + failure))
        << driver->Text1().toStdString();
    EXPECT_TRUE(lines()
                    .filter(QStringLiteral("Resumen: "))
                    .value(0)
                    .contains(QStringLiteral("sentencias fallidas 1")));
    driver->setText1({});
    driver->VerificaCampos();
    EXPECT_EQ(driver->tally().statementsFailed, 0) << driver->Text1().toStdString();
    EXPECT_TRUE(lines().filter(QStringLiteral("Error al iniciar")).isEmpty());
}

TEST_F(DriverTest, SoloCamposNuevosEndsAndKeepsTheKey)
{
    exec(QStringLiteral("CREATE TABLE MA_CUENTASADIC (CODIGO nvarchar(20))"));
    setKey(QStringLiteral("10/10/2026"));
    driver->setSoloCamposNuevos(true);
    ASSERT_EQ(driver->VerificaCampos(), 0);
    EXPECT_EQ(key(), QStringLiteral("10/10/2026"));
    EXPECT_EQ(lines().filter(L + QStringLiteral("10/10/2026")).size(), 17);
}

TEST_F(DriverTest, CambiarFechaStoresOnlyDates)
{
    struct Case {
        const char* typed;
        const char* stored; // "" when refused
    } cases[] = {{" 15/01/2024 ", "15/01/2024"}, {"5/1/2024", "05/01/2024"}, {"abc", ""}, {"31/02/2024", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setKey(QStringLiteral("01/01/2020"));
        const bool refused = !*c.stored;
        if (refused)
            ts.op.expectMessage(QStringLiteral("no es válida. Escríbala como dd/mm/aaaa."), platform::OK);
        EXPECT_EQ(driver->CambiarFecha(QString::fromLatin1(c.typed)), !refused);
        EXPECT_EQ(key(), refused ? QStringLiteral("01/01/2020") : QString::fromLatin1(c.stored));
    }
}

TEST_F(DriverTest, ANoAt13May2005StopsEveryLaterCatalogue)
{
    setKey(QStringLiteral("02/03/2005"));
    ts.op.setStrict(false);
    ts.op.expectMessage(QStringLiteral("Aviso al Operador"), platform::No);
    EXPECT_EQ(driver->VerificaCampos(), kExitRunDeclined);
    EXPECT_TRUE(ts.op.allAnswered());
    EXPECT_EQ(key(), QStringLiteral("13/05/2005"));
    const QStringList log = lines();
    const qsizetype stop = log.lastIndexOf(L + QStringLiteral("12/05/2005"));
    ASSERT_GE(stop, 0);
    // 2005 returns without its closing line; the later catalogues run no step and only close; the summary
    // of what ran comes before the last line.
    const QStringList after = log.mid(stop + 1);
    EXPECT_TRUE(after.filter(L).isEmpty());
    EXPECT_GE(after.count(FIN), 5);
    EXPECT_EQ(after.count(FIN) + after.filter(QStringLiteral("Resumen: ")).size() +
                  after.filter(QStringLiteral("Scripts faltantes: ")).size(),
              after.size() - 1);
    EXPECT_EQ(after.last(),
              QStringLiteral("ACTUALIZACION DETENIDA en el paso 13/05/2005 por la respuesta del operador."));
}

TEST_F(DriverTest, ANoThatEndsTheRunIsNotReportedAsFinished)
{
    toy = upToTheEnd({catalogues::forms::stoppingQuestion("¿Continuar con la actualizacion?", {})});
    setKey(QStringLiteral("05/11/2025"));
    ts.op.expectMessage(QStringLiteral("Continuar"), platform::No);
    EXPECT_EQ(driver->VerificaCampos(), kExitRunDeclined);
    EXPECT_EQ(key(), QStringLiteral("05/11/2025"));
    EXPECT_EQ(lines().last(),
              QStringLiteral("ACTUALIZACION DETENIDA en el paso 05/11/2025 por la respuesta del operador."));
}
