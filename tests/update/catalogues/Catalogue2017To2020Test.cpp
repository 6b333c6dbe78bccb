/*
 * Checks the 2017 catalogue and the 2018–2020 years of catalogue2023 in two ways. Tally tests
 * compare fixed per-year counts and the chain of next keys, and touch no database. Fixture tests
 * use CatalogueCallTest: call runs a whole stretch and runStep runs a single step, and each test
 * then inspects the written keys, settings and rows. Tests create any tables or rows they need
 * with exec first, and several run a step twice to show that its inserts are guarded.
 */
#include "CatalogueSupport.h"

#include "update/catalogues/Catalogues.h"

using namespace catalogues;

namespace {

using catalogue_tests::L;

// Counts for individually named actions, keyed by name. The same map goes to every tally::expect
// call in this file, and any field left out of a braced initializer keeps its default.
const QHash<QString, tally::Named> kNamedTo2020 = {
    {QStringLiteral("category colours"), {.statements = 1, .errorNotices = 1}},
    {QStringLiteral("ac_ventasdiaria ImpuestosInternos = 0"), {.statements = 1}},
    {QStringLiteral("VerificaConexionBQ"), {}},
    {QStringLiteral("AgregaMenuUsuario IvaCero"), {.tasks = 1}},
};

// clang-format off
const tally::Stated k2017 = {.name = "2017", .from = "28/03/2017", .to = "21/12/2017",
    .steps = 48, .keys = 48, .empty = 1, .columns = 39, .distinctColumns = 39, .scripts = 74, .scriptFiles = 62,
    .scriptsWithDrops = 0, .statsScripts = 0, .statements = 5, .menuStatements = 1, .settings = 0, .tasks = 0,
    .errorNotices = 1};
// These three years are checked against catalogue2023, not catalogue2017. Their step counts, 26 +
// 47 + 44 = 117, are the base for the 116 key writes expected below from 15/01/2018 to 04/01/2021.
const tally::Stated kTo2020[] = {
    {.name = "2018", .from = "15/01/2018", .to = "31/12/2018",
     .steps = 26, .keys = 26, .empty = 2, .columns = 4, .scripts = 78, .scriptFiles = 50, .statsScripts = 2,
     .statsFiles = 1, .statements = 2, .menuStatements = 2, .settings = 2, .settingReads = 2, .tasks = 0},
    {.name = "2019", .from = "01/01/2019", .to = "31/12/2019",
     .steps = 47, .keys = 47, .empty = 1, .columns = 11, .distinctColumns = 11, .tables = 5, .scripts = 54,
     .scriptFiles = 44, .scriptsWithDrops = 15, .statsScripts = 2, .statements = 6, .menuStatements = 5,
     .settings = 0, .settingReads = 0, .tasks = 2},
    {.name = "2020", .from = "01/01/2020", .to = "31/12/2020",
     .steps = 44, .keys = 44, .empty = 2, .columns = 39, .distinctColumns = 30, .tables = 11, .scripts = 52,
     .scriptFiles = 38, .scriptsWithDrops = 52, .statsScripts = 0, .statements = 15, .menuStatements = 11,
     .settings = 0, .tasks = 0},
};
// clang-format on

} // namespace

TEST(Catalogue2017To2020Tally, EachYearHasTheStatedCounts)
{
    tally::expect(catalogue2017(), k2017, kNamedTo2020);
    for (const tally::Stated& year : kTo2020)
        tally::expect(catalogue2023(), year, kNamedTo2020);
}

TEST(Catalogue2017To2020Tally, EveryKeyIsOnTheChainButTheOnesNamedByNoStep)
{
    // Every next key names a later key; the keys no step names are the stated ones.
    for (const Catalogue* c : {&catalogue2017(), &catalogue2023()}) {
        // The first step's first key starts the chain and no next points at it, so it is seeded as
        // named.
        QSet<QString> named{c->steps.front().keys.first()};
        for (const Step& step : c->steps) {
            // Keys compare as parsed StepKey values, so the order is by date, not by string; both
            // parses are dereferenced, so every next and every first key must parse.
            EXPECT_GT(*StepKey::parse(step.next), *StepKey::parse(step.keys.first()))
                << step.next.toStdString();
            // A next that no step holds is still accepted if it is the end key or lies after the
            // last step's first key.
            EXPECT_TRUE(step.next == *c->endKey || c->find(step.next) ||
                        StepKey::parse(step.next) > StepKey::parse(c->steps.back().keys.first()))
                << step.next.toStdString();
            named.insert(step.next);
        }
        // Every key of every step that no next names is collected in step order, including a
        // step's second key.
        QStringList unnamed;
        for (const Step& step : c->steps)
            for (const QString& k : step.keys)
                if (!named.contains(k))
                    unnamed << k;
        // The 2017 chain reaches every key. In the 2023 catalogue, a run along the chain never
        // lands on seven keys, such as 02/05/2018, which the 2018–2020 run below skips.
        const QStringList expected = c == &catalogue2017()
                                         ? QStringList{}
                                         : QStringList{"02/05/2018", "14/04/2021", "31/10/2021", "02/11/2021",
                                                       "02/04/2022", "02/12/2022", "21/11/2023"};
        EXPECT_EQ(unnamed, expected);
    }
}

class Catalogue2017To2020Test : public CatalogueCallTest {};

TEST_F(Catalogue2017To2020Test, The2017CatalogueRunsEveryStepOnceAndEndsAtItsEndKey)
{
    call(catalogue2017(), QStringLiteral("28/03/2017"));
    // There is one key write per step, so 48 matches the 2017 step count, and the end key
    // 15/01/2018 is where 2018 starts.
    EXPECT_EQ(link.keyWrites, 48);
    EXPECT_EQ(keyLines().size(), 48);
    EXPECT_EQ(key(), QStringLiteral("15/01/2018"));
    EXPECT_EQ(closingLines(), 3); // 2006, 2005 and its own; 2004 writes none
}

TEST_F(Catalogue2017To2020Test, KeysBetweenStepsAreFilledInDayByDay)
{
    // Starting off-step at 01/04/2017, index i of the key lines is day 1 + i of April, so index 18
    // is 19/04 and index 19 is 20/04.
    call(catalogue2017(), QStringLiteral("01/04/2017"));
    const QStringList keys = keyLines();
    ASSERT_GE(keys.size(), 20);
    EXPECT_EQ(keys.first(), QStringLiteral("01/04/2017"));
    EXPECT_EQ(keys.at(18), QStringLiteral("19/04/2017"));
    EXPECT_EQ(keys.at(19), QStringLiteral("20/04/2017"));

    // Text1 is emptied first because the check after expects exactly one key line, so no lines
    // from the first call may remain.
    run->setText1(QString());
    // Starting one day before the end key writes that single day, and the run still ends at
    // 15/01/2018.
    call(catalogue2017(), QStringLiteral("14/01/2018"));
    EXPECT_EQ(keyLines(), QStringList{QStringLiteral("14/01/2018")});
    EXPECT_EQ(key(), QStringLiteral("15/01/2018"));
}

TEST_F(Catalogue2017To2020Test, TheYears2018To2020RunTheirStepsFrom15012018To04012021)
{
    // upTo cuts catalogue2023 at 04/01/2021. The 116 writes are the 117 steps of 2018–2020 less
    // the 02/05/2018 step, which no next names and which is therefore never reached.
    call(upTo(catalogue2023(), QStringLiteral("04/01/2021")), QStringLiteral("15/01/2018"));
    EXPECT_EQ(link.keyWrites, 116);
    EXPECT_EQ(keyLines().size(), 116);
    EXPECT_FALSE(keyLines().contains(QStringLiteral("02/05/2018")));
    EXPECT_EQ(key(), QStringLiteral("04/01/2021"));
}

TEST_F(Catalogue2017To2020Test, CostSettingsAreWrittenOnlyWhenNeitherReadsSi)
{
    // A "-" value means the row is not inserted at all.
    const struct {
        const char* fcc;
        const char* oc;
        const char* fccAfter;
        const char* ocAfter;
    } cases[] = {{"-", "-", "SI", "SI"},
                 {"NO", "no", "SI", "SI"},
                 {" si ", "-", " si ", "-"},
                 {"-", "Si", "-", "Si"},
                 {"X", " SI", "X", " SI"}};
    // Both settings are set to SI only when neither row holds SI, compared regardless of case or
    // surrounding spaces. An absent row or a NO row does not count as SI, and a single si, Si or "
    // SI" in either row leaves both as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fcc) + "/" + c.oc);
        // Rows from the previous case are removed so that each case starts with only its own
        // settings.
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'CambiaCosto%'"));
        for (const auto& [k, v] : {std::pair{"CambiaCostoFCC", c.fcc}, std::pair{"CambiaCostoOC", c.oc}})
            if (QByteArray(v) != "-")
                exec(QStringLiteral(
                         "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', '%2')")
                         .arg(QLatin1String(k), QLatin1String(v)));
        runStep(catalogue2023(), QStringLiteral("04/06/2018"));
        EXPECT_EQ(value("CambiaCostoFCC"), QLatin1String(c.fccAfter));
        EXPECT_EQ(value("CambiaCostoOC"), QLatin1String(c.ocAfter));
    }
}

TEST_F(Catalogue2017To2020Test, GuardedMenuRowsKeepWhatIsThereAndRepeatedRowsStayOne)
{
    createMenu();
    // D016021 as 03/11/2017 leaves it; 08/01/2019 then adds only D016022.
    runStep(catalogue2017(), QStringLiteral("03/11/2017"));
    runStep(catalogue2023(), QStringLiteral("08/01/2019"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D016021'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D016022'")), 1);

    // D4016 of an older step stays as it is; D4017 is added.
    exec(QStringLiteral(
        "INSERT INTO TA_MENU (MENU, TITULO, CLAVE, NOMBRE, IMAGEN, PROCESO, HABILITADO, ORDEN) "
        "VALUES ('KEST', 'D40', 'D4016', 'Carga Rapida de Tareas', 'Tareas', 'shell:x.exe', 1, "
        "'D4016')"));
    // The step runs twice. Finding one D4016 row with its original name and one D4017 row shows
    // the step neither overwrites an existing row nor adds a duplicate on repeat.
    runStep(catalogue2023(), QStringLiteral("07/12/2018"));
    runStep(catalogue2023(), QStringLiteral("07/12/2018"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D4016'")), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D4016' AND NOMBRE = 'Carga Rapida "
                             "de Tareas'")),
        1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D4017'")), 1);

    // D9832, sent unguarded by 01/03 and again by 02/03/2019, is one row.
    runStep(catalogue2023(), QStringLiteral("01/03/2019"));
    runStep(catalogue2023(), QStringLiteral("02/03/2019"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D9832'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D9832' AND PROCESO = "
                                   "'Shell:EstudiosContables.exe'")),
              1);
}

TEST_F(Catalogue2017To2020Test, TheLiqcRowsAreInsertedOnce)
{
    // Each table gets the columns its statement names; the two stamps are dates.
    const Step* step = catalogue2017().find(QStringLiteral("15/05/2017"));
    ASSERT_NE(step, nullptr);
    for (const Action& action : step->actions) {
        // std::get throws if an action is not a Statement, so every action of this step must be
        // one.
        const QString sql = std::get<Statement>(action.v).sql;
        const qsizetype into = sql.indexOf(QLatin1String("INSERT INTO "));
        const qsizetype open = sql.indexOf(QLatin1Char('('), into);
        // 12 is the length of "INSERT INTO ". For "INSERT INTO V_TA_CPTE (CODIGO, ..." the text up
        // to the first '(' trims to V_TA_CPTE.
        const QString table = sql.mid(into + 12, open - into - 12).trimmed();
        QStringList columns;
        for (QString name :
             sql.mid(open + 1, sql.indexOf(QLatin1Char(')'), open) - open - 1).split(QLatin1Char(','))) {
            name = name.trimmed();
            const bool stamp = name.startsWith(QLatin1String("[FechaHora"));
            columns << name +
                           (stamp ? QStringLiteral(" datetime NULL") : QStringLiteral(" nvarchar(100) NULL"));
        }
        exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
             QLatin1Char(')'));
    }
    // Running the step twice and then finding one LIQC row in each table shows that the inserts
    // check for an existing row.
    runStep(catalogue2017(), QStringLiteral("15/05/2017"));
    runStep(catalogue2017(), QStringLiteral("15/05/2017"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_TA_CPTE WHERE CODIGO = 'LIQC'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_COMPROBANTES WHERE CODIGO = 'LIQC'")), 1);
    // A_ULTIMO_NRO was created as nvarchar(100), so it is compared with the string '233'.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM V_TA_CPTE WHERE DESCRIPCION = 'LIQUIDA DE COMPRA' AND "
                             "A_ULTIMO_NRO = '233'")),
        1);
}
