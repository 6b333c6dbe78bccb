#include "runtime/DbFixture.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QSqlQuery>
#include <QStringList>

using namespace catalogues;

namespace {

const QString L = QStringLiteral("Actualizando...");
const QString FIN = QStringLiteral("ACTUALIZACION FINALIZADA..");

// The actions a toy step ran, in order.
QStringList* gTrace = nullptr;

Action marca(const QString& name)
{
    return Custom{name, [name](UpdateRun&) {
                      if (gTrace)
                          *gTrace << name;
                  }};
}

Step paso(QStringList keys, QString next, Actions actions = {}, bool muestra = false)
{
    return Step{std::move(keys), std::move(next), std::move(actions), muestra};
}

// Two toy catalogues: the older one (steps of January 2020, end 15/01/2020) and one that follows it.
Catalogue& viejo()
{
    static Catalogue c;
    return c;
}
const Catalogue& viejoRef()
{
    return viejo();
}
Catalogue& nuevo()
{
    static Catalogue c;
    return c;
}

void reset()
{
    Catalogue& a = viejo();
    a = Catalogue{};
    a.name = QStringLiteral("viejo");
    a.endKey = QStringLiteral("15/01/2020");
    a.fillBound = dia(15, 1, 2020);
    a.steps = {
        paso({QStringLiteral("10/01/2020")}, QStringLiteral("12/01/2020"), {marca(QStringLiteral("a10"))}),
        paso({QStringLiteral("12/01/2020"), QStringLiteral("13/01/2020")}, QStringLiteral("15/01/2020"),
             {marca(QStringLiteral("a12"))}),
        paso({QStringLiteral("Paso-X")}, QStringLiteral("12/01/2020"), {marca(QStringLiteral("ax"))})};
    Catalogue& b = nuevo();
    b = Catalogue{};
    b.name = QStringLiteral("nuevo");
    b.predecessor = &viejoRef;
    b.endKey = QStringLiteral("01/02/2020");
    b.fillBound = dia(1, 2, 2020);
    b.steps = {
        paso({QStringLiteral("20/01/2020")}, QStringLiteral("01/02/2020"), {marca(QStringLiteral("b20"))})};
}

} // namespace

class StepEngineTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        reset();
        gTrace = &trace;
        run = std::make_unique<UpdateRun>(session);
    }
    void TearDown() override { gTrace = nullptr; }

    void setKey(const QString& value)
    {
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
        exec(QStringLiteral(
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', '") +
             value + QStringLiteral("')"));
    }
    QString key()
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                session.gBaseDatos().gCnn);
        return rs.Eof() ? QStringLiteral("<none>") : rs.value(0).toString();
    }
    int keyRows()
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                session.gBaseDatos().gCnn);
        return rs.value(0).toInt();
    }
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    void call(const Catalogue& c)
    {
        ultima.clear();
        run->runCatalogue(c, ultima, pregunta, noActualizar);
    }

    QStringList trace;
    std::unique_ptr<UpdateRun> run;
    QString ultima;
    bool pregunta = false;
    bool noActualizar = false;
};

TEST(StepKeyTest, ComparesParsesAndFormats)
{
    EXPECT_TRUE(StepKey::equals(QStringLiteral(" paso-x "), QStringLiteral("Paso-X")));
    EXPECT_FALSE(StepKey::equals(QStringLiteral("6/9/2004"), QStringLiteral("06/09/2004")));
    struct Case {
        const char* text;
        const char* parsed; // "" when no date
    } cases[] = {{"06/09/2004", "06/09/2004"},
                 {"6/9/2004", "06/09/2004"},
                 {" 15/1/2024 ", "15/01/2024"},
                 {"31/09/2004", ""},
                 {"abc", ""},
                 {"", ""},
                 {"2004-09-06", ""},
                 {"06/09/04", ""},
                 {"29/02/2020", "29/02/2020"}};
    for (const Case& c : cases) {
        const auto d = StepKey::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(d ? StepKey::format(*d) : QString(), QString::fromLatin1(c.parsed)) << c.text;
    }
}

// One catalogue call from a stored key: what ran, what the log got, where the key ended.
TEST_F(StepEngineTest, FrameTable)
{
    struct Case {
        const char* name;
        const char* start;
        bool logs;
        bool solo;
        QStringList ran;
        QStringList log;
        const char* end;
    };
    const QList<Case> cases = {
        {"exact match", "12/01/2020", true, false, {"a12"}, {L + "12/01/2020"}, "15/01/2020"},
        {"text ignoring case and blanks",
         " paso-x ",
         true,
         false,
         {"ax", "a12"},
         {L + "paso-x", L + "12/01/2020"},
         "15/01/2020"},
        {"second key of a two-key row", "13/01/2020", true, false, {"a12"}, {L + "13/01/2020"}, "15/01/2020"},
        {"fill-in day by day",
         "08/01/2020",
         true,
         false,
         {"a10", "a12"},
         {L + "08/01/2020", L + "09/01/2020", L + "10/01/2020", L + "12/01/2020"},
         "15/01/2020"},
        {"fill-in without log lines", "08/01/2020", false, false, {"a10", "a12"}, {}, "15/01/2020"},
        {"short date filled in full form",
         "9/1/2020",
         true,
         false,
         {"a10", "a12"},
         {L + "9/1/2020", L + "10/01/2020", L + "12/01/2020"},
         "15/01/2020"},
        {"end key as text", "15/01/2020", true, false, {}, {}, "15/01/2020"},
        {"end key as a later date", "20/03/2021", true, false, {}, {}, "20/03/2021"},
        {"day before the end key", "14/01/2020", true, false, {}, {L + "14/01/2020"}, "15/01/2020"},
        {"solo write-back", "15/01/2020", true, true, {}, {L + "15/01/2020"}, "15/01/2020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        viejo().grabaFechaLogs = c.logs;
        viejo().closingLine = false;
        trace.clear();
        run = std::make_unique<UpdateRun>(session);
        run->setSoloCamposNuevos(c.solo);
        setKey(QString::fromLatin1(c.start));
        call(viejo());
        EXPECT_EQ(trace, c.ran);
        EXPECT_EQ(lines(), c.log);
        EXPECT_EQ(key(), QString::fromLatin1(c.end));
        EXPECT_EQ(keyRows(), 1);
    }
}

TEST_F(StepEngineTest, PredecessorRunsFirstAndEachReturnLogsItsClosingLine)
{
    viejo().closingLine = true;
    setKey(QStringLiteral("12/01/2020"));
    call(nuevo());
    EXPECT_EQ(trace, (QStringList{"a12", "b20"}));
    EXPECT_EQ(key(), QStringLiteral("01/02/2020"));
    EXPECT_EQ(lines().first(), L + "12/01/2020");
    EXPECT_EQ(lines().filter(FIN).size(), 2);
    EXPECT_EQ(lines().last(), FIN);
    EXPECT_EQ(ultima, QStringLiteral("01/02/2020"));
}

TEST_F(StepEngineTest, MuestraLogsBeforeTheActionsAndSetsPregunta)
{
    viejo().steps[1].muestra = true;
    viejo().grabaFechaLogs = false;
    viejo().closingLine = false;
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    EXPECT_EQ(lines(), (QStringList{L + "12/01/2020"}));
    EXPECT_TRUE(pregunta);
    pregunta = false;
    call(nuevo()); // resets Pregunta on entry; no Muestra runs
    EXPECT_FALSE(pregunta);
}

TEST_F(StepEngineTest, QuestionNoEndsTheCatalogueAndStopsTheChain)
{
    viejo().steps[1].actions.push_back(Question{QStringLiteral("¿Continuar?"),
                                                36,
                                                QString(),
                                                platform::No,
                                                {marca(QStringLiteral("si"))},
                                                {marca(QStringLiteral("no"))},
                                                true});
    viejo().closingLine = true;
    ts.op.expectMessage(QStringLiteral("Continuar"), platform::No);
    setKey(QStringLiteral("12/01/2020"));
    call(nuevo());
    EXPECT_TRUE(noActualizar);
    EXPECT_EQ(trace, (QStringList{"a12", "no"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
    // The older catalogue left without its closing line; the newer one returned with its own.
    EXPECT_EQ(lines(), (QStringList{FIN}));
}

TEST_F(StepEngineTest, LastStepCanLeaveTheLoopInItsOwnPass)
{
    viejo().endKey.reset();
    viejo().fillBound = dia(12, 1, 2020);
    viejo().leaveAfterLastStep = true;
    viejo().steps.pop_back();
    viejo().steps[1].next = QStringLiteral("16/01/2020");
    viejo().closingLine = false;
    run->setSoloCamposNuevos(true);
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    // The write-back under "Solo Campos nuevos" puts back the key of the last pass.
    EXPECT_EQ(lines(), (QStringList{L + "12/01/2020", L + "12/01/2020"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, PreKeyRowInsertsTheFirstKeyOrFillsAnEmptyRow)
{
    for (const bool emptyRow : {false, true}) {
        SCOPED_TRACE(emptyRow);
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (emptyRow)
            setKey(QStringLiteral("  "));
        run = std::make_unique<UpdateRun>(session);
        Catalogue c = catalogo2004();
        c.fillBound = dia(6, 9, 2004);
        c.endKey = QStringLiteral("07/09/2004");
        call(c);
        EXPECT_EQ(key(), QStringLiteral("07/09/2004"));
        EXPECT_EQ(keyRows(), 1);
        EXPECT_EQ(lines(), (QStringList{L}));
        EXPECT_TRUE(pregunta);
    }
}

TEST_F(StepEngineTest, KeysThatCannotRunStopWithoutWriting)
{
    struct Case {
        const char* name;
        const char* start;
    } cases[] = {{"not a date", "abc"}, {"empty without a pre-key row", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey(QString::fromLatin1(c.start));
        EXPECT_THROW(call(viejo()), StopRun);
        EXPECT_EQ(key(), QString::fromLatin1(c.start));
        EXPECT_TRUE(trace.isEmpty());
    }
}

TEST_F(StepEngineTest, AKeyWriteThatDoesNotTakeStopsAfterOnePass)
{
    QSqlQuery q(session.gBaseDatos().gCnn.database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TRIGGER refusing BEFORE UPDATE ON TA_CONFIGURACION BEGIN SELECT "
                              "RAISE(ABORT, 'read only'); END")));
    setKey(QStringLiteral("12/01/2020"));
    EXPECT_THROW(call(viejo()), StopRun);
    EXPECT_EQ(trace, (QStringList{"a12"}));
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, ErrorNoticeLooksOnlyAtTheStatementJustExecuted)
{
    viejo().steps[0].actions = {sentencia(QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")), ErrorNotice{}};
    viejo().steps[1].actions = {sentencia(QStringLiteral("UPDATE TA_CONFIGURACION SET GRUPO = 'DATOS'")),
                                ErrorNotice{}};
    ts.op.expectMessage(QStringLiteral("NO_SUCH_TABLE"), platform::OK);
    setKey(QStringLiteral("10/01/2020"));
    call(viejo());
    EXPECT_EQ(key(), QStringLiteral("15/01/2020"));
}

TEST_F(StepEngineTest, AFailingDirectStatementStopsTheRunAtItsStep)
{
    viejo().steps[1].actions = {DirectStatement{QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")},
                                marca(QStringLiteral("after"))};
    setKey(QStringLiteral("12/01/2020"));
    EXPECT_THROW(call(viejo()), StopRun);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(key(), QStringLiteral("12/01/2020"));
}

TEST_F(StepEngineTest, WriteKeyNowStoresTheNextKeyBeforeTheRestOfTheStep)
{
    QString seen;
    viejo().steps[1].actions = {WriteKeyNow{},
                                Custom{QStringLiteral("read"), [&](UpdateRun& r) { seen = r.readKey(); }}};
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    EXPECT_EQ(seen, QStringLiteral("15/01/2020"));
    EXPECT_EQ(lines().filter(L + "12/01/2020").size(), 1);
}

TEST_F(StepEngineTest, ColumnsAndGuardsUnderSoloCamposNuevos)
{
    exec(QStringLiteral("CREATE TABLE MA_T (ID int)"));
    viejo().steps[1].actions = {
        columna(QStringLiteral("MA_T"), QStringLiteral("Nuevo"), QStringLiteral("float")),
        Guard{Guard::Condition::SoloCamposNuevosClear, {}, {}, {marca(QStringLiteral("datos"))}},
        script(QStringLiteral("no_existe.sql"))};
    int scripts = 0;
    run->scriptRunner = [&](const QString&, const QString&, bool&, bool, bool) { ++scripts; };
    run->setSoloCamposNuevos(true);
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("MA_T"), QStringLiteral("Nuevo")));
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(scripts, 0);
}

TEST_F(StepEngineTest, ScriptsResolveWithoutRegardToCaseAndMissingOnesAreLogged)
{
    QFile f(session.programFolder + QStringLiteral("Vistas.SQL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList ran;
    bool dropSeen = false;
    run->scriptRunner = [&](const QString& path, const QString&, bool& drop, bool, bool) {
        ran << QFileInfo(path).fileName();
        dropSeen = drop;
    };
    session.gParametroAdicional = QStringLiteral("AUTOMATICA");
    viejo().steps[1].actions = {script(QStringLiteral("vistas.sql")), script(QStringLiteral("falta.sql"))};
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    EXPECT_EQ(ran, QStringList{QStringLiteral("Vistas.SQL")});
    EXPECT_TRUE(dropSeen);
    EXPECT_EQ(lines().filter(QStringLiteral("falta.sql")).size(), 1);
}

TEST_F(StepEngineTest, MenuRowsBindTheirTextsAsLiterals)
{
    MenuRow row{QStringLiteral("D90"),
                QStringLiteral("D9010"),
                QStringLiteral("Tablero d'Compras"),
                QStringLiteral("Reportes"),
                QString(),
                QStringLiteral("D9010"),
                MenuRow::Form::GuardedByClave};
    exec(QStringLiteral(
        "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
        "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO nvarchar(1), ORDEN "
        "nvarchar(20))"));
    viejo().steps[1].actions = {row, row};
    setKey(QStringLiteral("12/01/2020"));
    call(viejo());
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT NOMBRE, COUNT(*) FROM TA_MENU GROUP BY NOMBRE"),
            session.gBaseDatos().gCnn);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Tablero d'Compras"));
    EXPECT_EQ(rs.value(1).toInt(), 1);
}

TEST_F(StepEngineTest, DriverRulesRunOnceAndNeverRewindTheKey)
{
    exec(QStringLiteral("CREATE TABLE MA_X (ID int)"));
    viejo().steps[0].actions = {
        columna(QStringLiteral("MA_X"), QStringLiteral("Nueva"), QStringLiteral("int")),
        marca(QStringLiteral("a10"))};
    Catalogue driver;
    driver.name = QStringLiteral("driver");
    driver.endKey = QStringLiteral("01/03/2020");
    driver.fillBound = dia(1, 3, 2020);
    driver.closingLine = false;
    driver.resetsPregunta = false;

    struct Case {
        const char* name;
        bool columnRule;
        bool solo;
        QStringList ran;
    } cases[] = {{"column rule runs the step that adds the column", true, false, {"a10"}},
                 {"Solo Campos nuevos replays only the columns", false, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DROP TABLE MA_X"));
        exec(QStringLiteral("CREATE TABLE MA_X (ID int)"));
        driver.columnRule.reset();
        driver.soloCamposRestart.clear();
        if (c.columnRule)
            driver.columnRule = ColumnRule{QStringLiteral("MA_X"), QStringLiteral("Nueva"),
                                           QStringLiteral("10/01/2020"), &viejoRef};
        else
            driver.soloCamposRestart = {&viejoRef};
        trace.clear();
        run = std::make_unique<UpdateRun>(session);
        run->setSoloCamposNuevos(c.solo);
        setKey(QStringLiteral("28/02/2020"));
        pregunta = false;
        call(driver);
        EXPECT_EQ(trace, c.ran);
        EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("MA_X"), QStringLiteral("Nueva")));
        EXPECT_EQ(key(), QStringLiteral("01/03/2020")); // moved forward only
    }
}
