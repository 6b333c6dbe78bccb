#include "update/catalogues/Catalogue2009AL14.h"
#include "CatalogueSupport.h"
#include "Catalogue2009AL14Tally.h"
#include "dbaccess/DB_Dll.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace catalogues;
using namespace al14_tests;

namespace {

using catalogue_tests::L;

// An update run whose window tasks are only recorded.
class TaskRecordingRun : public UpdateRun {
public:
    using UpdateRun::UpdateRun;
    void runTask(const QString& name, const QStringList& args) override
    {
        tasks << name + QLatin1Char(' ') + args.join(QLatin1Char(','));
    }
    QStringList tasks;
};

QStringList keyWrites(const RecordingLink& link)
{
    return link.statements.filter(QRegularExpression(QStringLiteral("^UPDATE TA_CONFIGURACION SET VALOR")));
}
// What the steps sent: neither column additions nor key writes.
QStringList stepStatements(const RecordingLink& link)
{
    QStringList out;
    for (const QString& s : link.statements)
        if (!s.startsWith(QLatin1String("ALTER TABLE dbo.")) &&
            !s.startsWith(QLatin1String("UPDATE TA_CONFIGURACION SET VALOR")))
            out << s;
    return out;
}

// "table.column" in lower case for each column definition of the ALTER TABLE ... ADD statements of a batch:
// the definitions are split at the commas outside parentheses, and each one's first word is its column.
QStringList columnsAdded(const QString& batch)
{
    static const QRegularExpression alter(QStringLiteral("^ALTER TABLE dbo\\.(\\S+) ADD (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (const QString& statement : batch.split(QStringLiteral(";\n"))) {
        const QRegularExpressionMatch m = alter.match(statement);
        if (!m.hasMatch())
            continue;
        const QString table = m.captured(1).toLower();
        const QString list = m.captured(2);
        int depth = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= list.size(); ++i) {
            if (i == list.size() || (list.at(i) == QLatin1Char(',') && depth == 0)) {
                const QString definition = list.mid(start, i - start).trimmed();
                out << table + QLatin1Char('.') + definition.section(QLatin1Char(' '), 0, 0).toLower();
                start = i + 1;
            } else if (list.at(i) == QLatin1Char('(')) {
                ++depth;
            } else if (list.at(i) == QLatin1Char(')')) {
                --depth;
            }
        }
    }
    return out;
}

} // namespace

class Catalogue2009AL14Test : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        exec(QStringLiteral(
            "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
            "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO nvarchar(1), ORDEN "
            "nvarchar(20))"));
        exec(QStringLiteral(
            "CREATE TABLE TA_USUARIOS (NOMBRE nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT NULL)"));
        exec(QStringLiteral("CREATE TABLE TA_TAREAS (USUARIO nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT "
                            "NULL, TAREA nvarchar(20) NOT NULL)"));
        session.gBaseDatos().setLink(&main);
        newRun();
    }
    void newRun()
    {
        run = std::make_unique<TaskRecordingRun>(session);
        run->scriptRunner = [this](const QString& path, const ScriptRun&, bool&) { scripts << path; };
    }
    void TearDown() override { session.gBaseDatos().setLink(nullptr); }

    // Every table that a column of these steps names, with one column of its own.
    void createTablesOf(const std::vector<Step>& steps)
    {
        StretchTally t;
        for (const Step& s : steps)
            t.add(s);
        for (const QString& table : t.tables)
            if (!session.gBaseDatos().ExisteTablaDB(table))
                exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (ID int)"));
    }
    // The steps from `first` to `last` alone, ending at the next key of `last`.
    static Catalogue stretch(const QString& first, const QString& last)
    {
        const std::vector<Step> all = wholeTable();
        Catalogue c;
        c.name = QStringLiteral("stretch");
        c.steps.assign(all.begin() + long(indexOf(all, first)), all.begin() + long(indexOf(all, last)) + 1);
        c.endKey = c.steps.back().next;
        c.fillBound = *StepKey::parse(*c.endKey);
        c.closingLine = false;
        return c;
    }
    void call(const Catalogue& c, const QString& from)
    {
        storeUpdateKey(from);
        QString ultima;
        bool pregunta = false;
        bool noActualizar = false;
        run->runCatalogue(c, ultima, pregunta, noActualizar);
    }
    QString key()
    {
        return value(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
    }
    QString value(const QString& sql, dbaccess::DB_Dll* db = nullptr)
    {
        ado::Recordset rs;
        rs.Open(sql, (db ? *db : session.gBaseDatos()).gCnn);
        return rs.State() != ado::adStateOpen || rs.Eof() ? QStringLiteral("<none>") : rs.value(0).toString();
    }
    // Each row as its fields joined by blanks.
    QStringList rowsOf(const QString& sql)
    {
        ado::Recordset rs;
        rs.Open(sql, session.gBaseDatos().gCnn);
        QStringList out;
        for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                fields << rs.value(i).toString();
            out << fields.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    RecordingLink main;
    std::unique_ptr<TaskRecordingRun> run;
    QStringList scripts;
};

TEST_F(Catalogue2009AL14Test, FirstHalfAloneRunsEveryStepOnceAndWrites28112011Last)
{
    Catalogue half = catalogue2009AL14();
    half.predecessor = nullptr;
    half.steps = steps2009To2011(); // its last element ends the loop, as 27/03/2017 will for the whole table
    createTablesOf(half.steps);
    // No statistics database answers there.
    session.gBaseDatos().gServidor = QStringLiteral("127.0.0.1,1");
    call(half, QStringLiteral("02/01/2009"));

    EXPECT_EQ(run->passes(), 141);
    const QStringList writes = keyWrites(main);
    ASSERT_EQ(writes.size(), 141);
    EXPECT_TRUE(writes.last().contains(QLatin1String("'28/11/2011'")));
    EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^Actualizando\\.\\.\\."))).size(), 141);
    EXPECT_EQ(key(), QStringLiteral("28/11/2011"));
    // Without a statistics database the step 02/07/2011 leaves it alone and says so.
    EXPECT_EQ(lines().filter(QStringLiteral("base de estadisticas")).size(), 1);
}

TEST_F(Catalogue2009AL14Test, ArticleFlagsOf22062009AreClearedWithoutFiringTriggers)
{
    exec(QStringLiteral(
        "CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25) NOT NULL PRIMARY KEY, "
        "PideDescripcionAdicional bit NULL, No_Controla_Stock bit NULL, InsertaObserv bit NULL)"));
    exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('A', 1, 1, 1), ('B', NULL, 0, NULL)"));
    exec(QStringLiteral("CREATE TABLE LOG_ART (id nvarchar(25))"));
    exec(QStringLiteral("CREATE TRIGGER TRG_ART ON dbo.V_MA_ARTICULOS FOR UPDATE AS\nSET NOCOUNT ON\nINSERT "
                        "INTO LOG_ART (id) SELECT IDARTICULO FROM inserted"));
    call(stretch(QStringLiteral("22/06/2009"), QStringLiteral("22/06/2009")), QStringLiteral("22/06/2009"));

    EXPECT_EQ(key(), QStringLiteral("23/06/2009"));
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT IDARTICULO FROM V_MA_ARTICULOS WHERE PideDescripcionAdicional = 0 "
                              "AND No_Controla_Stock = 0 AND InsertaObserv = 0 ORDER BY IDARTICULO")),
        (QStringList{"A", "B"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LOG_ART")), QStringLiteral("0"));
    // The triggers are on again once the batch has committed.
    exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET InsertaObserv = 1 WHERE IDARTICULO = 'A'"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LOG_ART")), QStringLiteral("1"));
}

TEST_F(Catalogue2009AL14Test, AFailingArticleBatchStopsTheRunAt22062009)
{
    // No article table: the batch is refused, the run stops and the step is run again next time.
    EXPECT_THROW(call(stretch(QStringLiteral("22/06/2009"), QStringLiteral("22/06/2009")),
                      QStringLiteral("22/06/2009")),
                 StopRun);
    EXPECT_EQ(key(), QStringLiteral("22/06/2009"));
    EXPECT_TRUE(keyWrites(main).isEmpty());
}

TEST_F(Catalogue2009AL14Test, ToolStoreRowsHoldExactlyTheRowsOf03012010)
{
    exec(QStringLiteral("INSERT INTO TA_MENU (MENU, TITULO, CLAVE, NOMBRE) VALUES ('KEST', 'D85', 'D8532', "
                        "'Viejo'), ('KEST', 'D85', 'D8532', 'Viejo'), ('KEST', 'D85', 'D8534', 'Otro'), "
                        "('AJENO', 'D85', 'D8533', 'De otro menu')"));
    call(stretch(QStringLiteral("01/01/2010"), QStringLiteral("03/01/2010")), QStringLiteral("01/01/2010"));

    EXPECT_EQ(key(), QStringLiteral("10/01/2010"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT CLAVE, NOMBRE FROM TA_MENU WHERE MENU = 'KEST' ORDER BY "
                                    "CLAVE")),
              (QStringList{"D8532 Solicitud al Pañol", "D8533 Autoriza Solicitud al Pañol",
                           "D8534 Confirmacion Solicitud Pañol"}));
    EXPECT_EQ(value(QStringLiteral("SELECT PROCESO FROM TA_MENU WHERE CLAVE = 'D8534'")),
              QStringLiteral(" shell:ConfirmacionSolicitudPanol.exe @ParametroAdicional =;"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE MENU = 'AJENO'")),
              QStringLiteral("1"));
}

TEST_F(Catalogue2009AL14Test, TaskGrantsOf22062010AddOnlyWhatIsMissing)
{
    exec(QStringLiteral(
        "INSERT INTO TA_USUARIOS VALUES ('ANA', 'QELVIX'), ('ANA', 'OTRO'), ('LUIS', 'QELVIX'), "
        "('GRUPO1', 'QELVIX')"));
    exec(
        QStringLiteral("INSERT INTO TA_TAREAS VALUES ('LUIS', 'QELVIX', 'D9818'), ('ANA', 'OTRO', 'D9818')"));
    const Catalogue c = stretch(QStringLiteral("22/06/2010"), QStringLiteral("22/06/2010"));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        call(c, QStringLiteral("22/06/2010"));
        EXPECT_EQ(key(), QStringLiteral("01/07/2010"));
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT USUARIO, SISTEMA FROM TA_TAREAS WHERE TAREA = 'D9818' "
                                        "ORDER BY USUARIO, SISTEMA")),
                  (QStringList{"ANA OTRO", "ANA QELVIX", "GRUPO1 QELVIX", "LUIS QELVIX"}));
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT PROCESO FROM TA_MENU WHERE CLAVE = 'D9818'")),
                  QStringList{QStringLiteral("Shell:MIKOGO.exe")});
    }
}

TEST_F(Catalogue2009AL14Test, SoloCamposNuevosFrom15032010AddsColumnsAndSendsOnlyTheUnmarkedStatements)
{
    const Catalogue c = stretch(QStringLiteral("15/03/2010"), QStringLiteral("24/11/2011"));
    createTablesOf(c.steps);
    // A statistics database with the support tables, so that 02/07/2011 can write them.
    createStatistics({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', "
                                     "'DATOS', '30')"),
                      QStringLiteral("CREATE TABLE MV_SOPORTE_CAB (numero_ticket nvarchar(10))"),
                      QStringLiteral("CREATE TABLE MV_SOPORTE_DET (numero_ticket nvarchar(10))"),
                      QStringLiteral("CREATE TABLE MV_SOPORTE_TEMP (numero_ticket nvarchar(10))")});
    RecordingLink statistics;
    session.gBaseEstadisticas().setLink(&statistics);
    run->setSoloCamposNuevos(true);
    call(c, QStringLiteral("15/03/2010"));
    session.gBaseEstadisticas().setLink(nullptr);

    // Under the box the stretch ends where it began: the last pass's key is written back.
    EXPECT_EQ(key(), QStringLiteral("28/11/2011"));
    EXPECT_TRUE(scripts.isEmpty());
    // The columns of a step to one table go in one ALTER TABLE, one definition a column: the names the
    // definitions begin with are the stretch's distinct columns, each once.
    StretchTally t;
    for (const Step& s : c.steps)
        t.add(s);
    QStringList defined;
    for (const QString& sql : main.statements)
        defined << columnsAdded(sql);
    defined.sort();
    QStringList distinct;
    for (const QString& name : t.distinctColumns)
        distinct << name.toLower();
    distinct.sort();
    EXPECT_EQ(defined.join(QLatin1Char('\n')).toStdString(), distinct.join(QLatin1Char('\n')).toStdString());
    for (const QString& name : t.distinctColumns) {
        const QStringList parts = name.split(QLatin1Char('.'));
        EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(parts.at(0), parts.at(1))) << name.toStdString();
    }
    const QStringList sent = stepStatements(main);
    const QStringList expected = {
        "update v_ta_tpv set baja = 0 where baja is null",
        "'D45006'",
        "'D852309'",
        "UPDATE TA_MENU SET NOMBRE = 'Control de Mantenimiento' where clave = 'D010181' ",
        "UPDATE TA_MENU SET NOMBRE = 'Control de Mantenimiento' where clave = 'D010181' ",
        "UPDATE V_TA_TPV SET FONDOFIJO = 0 WHERE FONDOFIJO IS NULL",
        "UPDATE V_TA_TAREAS SET PideKM = 0, PideHs = 0, KM = 0, HS = 0 where PideKM is null",
        "'D4015'",
    };
    ASSERT_EQ(sent.size(), expected.size()) << sent.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(sent.at(i).contains(expected.at(i))) << sent.at(i).toStdString();
    EXPECT_EQ(statistics.statements.filter(QStringLiteral("MV_SOPORTE")),
              (QStringList{"insert into MV_SOPORTE_DET (numero_ticket) values('1')",
                           "insert into MV_SOPORTE_CAB (numero_ticket) values('1')",
                           "insert into MV_SOPORTE_TEMP (numero_ticket) values('1')",
                           "insert into MV_SOPORTE_DET (numero_ticket) values('1')"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TA_TAREAS")), QStringLiteral("0"));
}

TEST_F(Catalogue2009AL14Test,
       ARunBrokenOffBetweenTheStatisticsInsertsOf02072011AndTheStepsCommitEndsAsAnUninterruptedRun)
{
    struct Crash {};
    const Catalogue c = stretch(QStringLiteral("02/07/2011"), QStringLiteral("02/07/2011"));
    const QString statisticsFile = QFileInfo(session.gBaseDatos().gCnn.embeddedFile()).absolutePath() +
                                   QStringLiteral("/BQ_ESTADISTICAS.sqlite");
    // Both databases as the step finds them: the key at the step, the support tables made (their scripts are
    // only recorded here).
    const auto fresh = [&] {
        dbaccess::DB_Dll& bq = session.gBaseEstadisticas();
        if (bq.gOpenFlag) {
            bq.gCnn.Close();
            bq.gOpenFlag = false;
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(statisticsFile + QLatin1String(suffix));
        QStringList tables;
        for (const char* t : {"CAB", "DET", "TEMP", "ESTADOS"})
            tables << QStringLiteral("CREATE TABLE MV_SOPORTE_%1 (numero_ticket nvarchar(10))")
                          .arg(QLatin1String(t));
        createStatistics(tables);
        storeUpdateKey(QStringLiteral("02/07/2011"));
    };
    // Every row of both databases, table by table, sorted.
    const auto both = [&] {
        QStringList out;
        const auto dump = [&out](ado::Connection& cnn, const QString& name) {
            // the schema's list, and SQLite's own counters, read past the layer: to a script they are none
            QStringList tables;
            QSqlQuery names(cnn.database());
            names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                      "'\\_%' ESCAPE '\\' ORDER BY name"));
            while (names.next())
                tables << names.value(0).toString();
            names.finish();
            for (const QString& table : std::as_const(tables)) {
                const QString select = QStringLiteral("SELECT * FROM ") + table;
                QStringList rows;
                const auto add = [&](const QStringList& f) {
                    rows << name + QLatin1Char('.') + table + QLatin1Char(':') + f.join(QLatin1Char('|'));
                };
                if (table.startsWith(QLatin1String("sqlite_"))) {
                    QSqlQuery own(cnn.database());
                    own.exec(select);
                    while (own.next()) {
                        QStringList f;
                        for (int i = 0; i < own.record().count(); ++i)
                            f << own.value(i).toString();
                        add(f);
                    }
                } else {
                    ado::Recordset rs;
                    cnn.Execute(select, nullptr, &rs);
                    for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext()) {
                        QStringList f;
                        for (int i = 0; i < rs.Fields().Count(); ++i)
                            f << rs.value(i).toString();
                        add(f);
                    }
                }
                rows.sort();
                out << rows;
            }
        };
        dump(session.gBaseDatos().gCnn, QStringLiteral("EMPRESA"));
        ado::Connection bq(dbaccess::DB_Dll::environmentFrom(session.settings()));
        EXPECT_TRUE(
            bq.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=BQ_ESTADISTICAS;")).ok());
        dump(bq, QStringLiteral("BQ"));
        return out;
    };
    const auto runOn = [&] {
        QString ultima;
        bool pregunta = false;
        bool noActualizar = false;
        run->runCatalogue(c, ultima, pregunta, noActualizar);
    };

    fresh();
    runOn();
    const QStringList uninterrupted = both();
    EXPECT_EQ(uninterrupted.filter(QStringLiteral("BQ.MV_SOPORTE_DET:1")).size(), 2);
    EXPECT_EQ(uninterrupted.filter(QStringLiteral("BQ.MV_SOPORTE_CAB:1")).size(), 1);
    EXPECT_TRUE(
        uninterrupted.contains(QStringLiteral("EMPRESA.TA_CONFIGURACION:FECHAUPDATE|DATOS|10/08/2011||")))
        << uninterrupted.join(QLatin1Char('\n')).toStdString();

    // Killed with the four inserts sent and not committed, and with them committed but not the step.
    enum class At { StatisticsCommit, StepCommit };
    for (const At at : {At::StatisticsCommit, At::StepCommit}) {
        SCOPED_TRACE(at == At::StatisticsCommit ? "before the statistics commit"
                                                : "before the step's commit");
        fresh();
        newRun();
        bool crashed = false;
        int inserts = 0;
        RecordingLink statistics;
        statistics.onStatement = [&](ado::Connection& cnn, const QString& sql, qint64* affected,
                                     ado::Recordset* rs) -> std::optional<ado::Status> {
            if (at == At::StatisticsCommit && sql.startsWith(QLatin1String("insert into MV_SOPORTE")) &&
                ++inserts == 4) {
                dbaccess::ConnectionLink().execute(cnn, sql, affected, rs);
                crashed = true;
                throw Crash{};
            }
            return std::nullopt;
        };
        session.gBaseEstadisticas().setLink(&statistics);
        if (at == At::StepCommit)
            run->beforeKeyWrite = [&](const Catalogue&, const QString&) {
                crashed = true;
                throw Crash{};
            };
        EXPECT_THROW(runOn(), Crash);
        session.gBaseEstadisticas().setLink(nullptr);
        EXPECT_TRUE(crashed);
        EXPECT_EQ(statistics.statements.filter(QStringLiteral("insert into MV_SOPORTE")).size(), 4);
        EXPECT_EQ(key(), QStringLiteral("02/07/2011"));

        newRun();
        runOn();
        EXPECT_EQ(key(), QStringLiteral("10/08/2011"));
        const QStringList restarted = both();
        EXPECT_EQ(restarted.join(QLatin1Char('\n')).toStdString(),
                  uninterrupted.join(QLatin1Char('\n')).toStdString());
    }
}

TEST_F(Catalogue2009AL14Test, PrimaryKeyDropOf21112010LeavesTheDatabaseReadable)
{
    exec(QStringLiteral("CREATE TABLE MA_CUENTAS_AUTOCPTES (ID int NOT NULL, CUENTA nvarchar(20) NULL, "
                        "CONSTRAINT PK_MA_CUENTAS_AUTOCPTES PRIMARY KEY (ID))"));
    exec(QStringLiteral("CREATE TABLE MA_CUENTAS_AUTOCPTESDET (ID int NOT NULL)"));
    exec(QStringLiteral("INSERT INTO MA_CUENTAS_AUTOCPTES (ID, CUENTA) VALUES (1, 'A'), (2, 'B')"));
    call(stretch(QStringLiteral("21/11/2010"), QStringLiteral("21/11/2010")), QStringLiteral("21/11/2010"));

    EXPECT_EQ(key(), QStringLiteral("22/11/2010"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT CUENTA, SucursalCuenta FROM MA_CUENTAS_AUTOCPTES ORDER BY "
                                    "ID")),
              (QStringList{"A 0", "B 0"}));
    QSqlQuery q(session.gBaseDatos().gCnn.database());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
}

TEST_F(Catalogue2009AL14Test, WholeCatalogueFrom02012009RunsEachStepOnceAndLeavesAt28032017)
{
    createTablesOf(wholeTable());
    session.gBaseDatos().gServidor = QStringLiteral("127.0.0.1,1"); // no statistics database
    call(catalogue2009AL14(), QStringLiteral("02/01/2009"));

    const QStringList writes = keyWrites(main);
    ASSERT_EQ(writes.size(), 281);
    EXPECT_TRUE(writes.last().contains(QLatin1String("'28/03/2017'")));
    EXPECT_EQ(key(), QStringLiteral("28/03/2017"));
    const QStringList log = lines();
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Actualizando\\.\\.\\."))).size(), 281);
    EXPECT_EQ(log.filter(QStringLiteral("ACTUALIZACION FINALIZADA..")).size(), 4);
    // The stretch from 28/11/2011: 140 writes, 12/01/2011 once and backwards, and no pass after the last
    // step.
    const QStringList fromNov2011 = writes.mid(141);
    EXPECT_EQ(fromNov2011.size(), 140);
    EXPECT_EQ(writes.filter(QStringLiteral("'12/01/2011'")).size(), 1);
    EXPECT_TRUE(writes.at(141).contains(QLatin1String("'12/01/2011'")));
    EXPECT_EQ(run->passes(), 281 + 4); // each predecessor returns after one pass
    // The four steps on the statistics database leave it alone while it does not answer.
    EXPECT_EQ(log.filter(QStringLiteral("base de estadisticas")).size(), 4);
}

TEST_F(Catalogue2009AL14Test, KeysSetByHandAroundTheBackwardLink)
{
    Catalogue c = catalogue2009AL14();
    c.predecessor = nullptr;
    c.steps.resize(indexOf(c.steps, QStringLiteral("24/01/2012")) + 1); // its last element ends the loop
    const auto days = [](const char* from, const char* to) {
        QStringList out;
        for (QDate d = *StepKey::parse(QString::fromLatin1(from));
             d <= *StepKey::parse(QString::fromLatin1(to)); d = d.addDays(1))
            out << L + StepKey::format(d);
        return out;
    };
    struct Case {
        const char* start;
        QStringList log;
    } cases[] = {
        {"28/12/2010", days("28/12/2010", "12/01/2011") + QStringList{L + "24/01/2012"}},
        {"11/01/2011", days("11/01/2011", "12/01/2011") + QStringList{L + "24/01/2012"}},
        {"29/11/2011", days("29/11/2011", "24/01/2012")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.start);
        newRun();
        call(c, QString::fromLatin1(k.start));
        EXPECT_EQ(lines().filter(QRegularExpression(QStringLiteral("^Actualizando"))), k.log);
        EXPECT_EQ(key(), QStringLiteral("06/02/2012"));
    }
}

TEST_F(Catalogue2009AL14Test, KeysAtTheEndOfTheCatalogue)
{
    Catalogue c = catalogue2009AL14();
    c.predecessor = nullptr;
    c.closingLine = false;
    struct Case {
        const char* start;
        int writes;
        const char* end;
    } cases[] = {
        {"27/03/2017", 1, "28/03/2017"}, {"28/03/2017", 0, "28/03/2017"}, {"15/06/2020", 0, "15/06/2020"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.start);
        newRun();
        main.statements.clear();
        call(c, QString::fromLatin1(k.start));
        EXPECT_EQ(keyWrites(main).size(), k.writes);
        EXPECT_EQ(run->passes(), 1);
        EXPECT_EQ(key(), QString::fromLatin1(k.end));
    }
    // The second key of the step 01/04/2016 runs it too.
    exec(QStringLiteral("CREATE TABLE V_TA_INTERODBC (ID int)"));
    call(stretch(QStringLiteral("01/04/2016"), QStringLiteral("01/04/2016")), QStringLiteral("02/04/2016"));
    EXPECT_EQ(key(), QStringLiteral("10/04/2016"));
    EXPECT_TRUE(
        session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_TA_INTERODBC"), QStringLiteral("RangoHasta")));
}

TEST_F(Catalogue2009AL14Test, ColourWalkOf29112013)
{
    struct Case {
        const char* name;
        QList<quint32> draws; // the last one repeats
        QStringList colours;  // by IDRUBRO
        int logLines;
    } cases[] = {
        {"used and zero colours are drawn again",
         {0, 7, 11, 11, 12, 0, 13, 7, 14, 15},
         {"11", "12", "13", "14", "15", "7"},
         0},
        {"a source that gives only used colours ends at the bound", {7}, {"", "", "", "", "", "7"}, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DROP TABLE IF EXISTS V_TA_RUBROS"));
        exec(QStringLiteral("CREATE TABLE V_TA_RUBROS (IDRUBRO nvarchar(4), DESCRIPCION nvarchar(50))"));
        exec(
            QStringLiteral("INSERT INTO V_TA_RUBROS (IDRUBRO) VALUES ('   1'), ('   2'), ('   3'), ('   4'), "
                           "('   5'), ('   6')"));
        newRun();
        // The sixth category keeps the colour it is given before the step adds nothing to it.
        const Catalogue c = stretch(QStringLiteral("29/11/2013"), QStringLiteral("29/11/2013"));
        run->runActions({c.steps.front().actions.front()});
        exec(QStringLiteral("UPDATE V_TA_RUBROS SET COLOR = 7 WHERE IDRUBRO = '   6'"));
        exec(QStringLiteral("UPDATE V_TA_RUBROS SET COLOR = 0 WHERE IDRUBRO IN ('   2', '   4')"));
        QList<quint32> draws = k.draws;
        run->colourSource = [&] { return draws.size() > 1 ? draws.takeFirst() : draws.first(); };
        call(c, QStringLiteral("29/11/2013"));
        QStringList colours;
        for (const QString& row :
             rowsOf(QStringLiteral("SELECT IDRUBRO, COLOR FROM V_TA_RUBROS ORDER BY IDRUBRO")))
            colours << row.section(QLatin1Char(' '), -1);
        // A category left without a colour keeps its NULL or 0.
        if (k.logLines)
            colours =
                rowsOf(QStringLiteral("SELECT CASE WHEN COLOR = 7 THEN '7' ELSE '' END FROM V_TA_RUBROS "
                                      "ORDER BY IDRUBRO"));
        EXPECT_EQ(colours, k.colours);
        EXPECT_EQ(lines().filter(QStringLiteral("Sin color libre")).size(), k.logLines);
        EXPECT_EQ(key(), QStringLiteral("04/12/2013"));
    }
}

TEST_F(Catalogue2009AL14Test, D7515IsGrantedOnlyWhenItsRowLeftNoError)
{
    struct Case {
        const char* name;
        bool menuTable;
        bool solo;
        bool notice;
        QStringList tasks;
    } cases[] = {
        {"row written", true, false, false, {"AutorizarUsuarios D7515"}},
        {"row written under Solo Campos nuevos", true, true, false, {"AutorizarUsuarios D7515"}},
        {"row refused", false, false, true, {}},
        {"row refused under Solo Campos nuevos", false, true, false, {}},
    };
    const Catalogue c = stretch(QStringLiteral("03/05/2013"), QStringLiteral("03/05/2013"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DROP TABLE IF EXISTS TA_MENU"));
        if (k.menuTable)
            exec(QStringLiteral(
                "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), "
                "NOMBRE nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO "
                "nvarchar(1), ORDEN nvarchar(20))"));
        if (k.notice)
            ts.op.expectMessage(QStringLiteral("TA_MENU"), platform::OK);
        newRun();
        run->setSoloCamposNuevos(k.solo);
        call(c, QStringLiteral("03/05/2013"));
        EXPECT_EQ(run->tasks, k.tasks);
        EXPECT_EQ(key(), QStringLiteral("19/07/2013"));
        EXPECT_TRUE(ts.op.allAnswered());
    }
    // Run again on a database that has the row: nothing is inserted, no error, the grant is made again.
    exec(QStringLiteral("CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), "
                        "NOMBRE nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO "
                        "nvarchar(1), ORDEN nvarchar(20))"));
    for (int pass = 0; pass < 2; ++pass) {
        newRun();
        call(c, QStringLiteral("03/05/2013"));
        EXPECT_EQ(run->tasks, QStringList{QStringLiteral("AutorizarUsuarios D7515")});
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D7515'")),
              QStringLiteral("1"));
}

TEST_F(Catalogue2009AL14Test, SoloCamposNuevosAt25102013OnlyMovesTheKey)
{
    run->setSoloCamposNuevos(true);
    call(stretch(QStringLiteral("25/10/2013"), QStringLiteral("25/10/2013")), QStringLiteral("25/10/2013"));
    EXPECT_TRUE(stepStatements(main).isEmpty()) << stepStatements(main).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(keyWrites(main).size(), 2); // the step's next key, then the write-back of the last pass
    EXPECT_EQ(key(), QStringLiteral("07/11/2013"));
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_F(Catalogue2009AL14Test, ClassificationRowsCarryTheDayOfTheRun)
{
    exec(QStringLiteral(
        "CREATE TABLE TA_CLASIFICACIONES (Codigo nvarchar(4), Descripcion nvarchar(50), Color int, "
        "fechahora_grabacion datetime)"));
    for (const char* k : {"20/04/2012", "22/04/2016"}) {
        const QString stepKey = QString::fromLatin1(k);
        call(stretch(stepKey, stepKey), stepKey);
    }
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT Codigo, Descripcion, Color, fechahora_grabacion FROM TA_CLASIFICACIONES"),
            session.gBaseDatos().gCnn);
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        rows << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString() + QLatin1Char('|') +
                    rs.value(2).toString();
        EXPECT_EQ(rs.value(3).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    }
    const QStringList once = {"   1|Activos|32768", "   2|Activos solo Repuestos|65280",
                              "   3|No Activos|65535", "   4|No Clientes|255"};
    EXPECT_EQ(rows, once + once); // the table's keys decide; this one has none
}

TEST_F(Catalogue2009AL14Test, ProjectionMenuRowsLoseTheirTrailingSemicolonOn11062016)
{
    exec(QStringLiteral(
        "INSERT INTO TA_MENU (MENU, CLAVE, PROCESO) VALUES ('KEST', 'D45005', "
        "'shell:ProyeccionProduccion.exe;'), ('KEST', 'D45006', 'shell:ControlProduccion.exe;'), "
        "('KEST', 'D45007', 'shell:ProyeccionProduccion.exe')"));
    call(stretch(QStringLiteral("11/06/2016"), QStringLiteral("11/06/2016")), QStringLiteral("11/06/2016"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT CLAVE, PROCESO FROM TA_MENU ORDER BY CLAVE")),
              (QStringList{"D45005 shell:ProyeccionProduccion.exe", "D45006 shell:ControlProduccion.exe;",
                           "D45007 shell:ProyeccionProduccion.exe"}));
}
