/*
 * Checks the step table that the VerificaCampos catalogue runs from 15/01/2024 onward, first by
 * its shape and then by running it on an SQLite database. The shape tests walk the chain of keys
 * and compare the steps marked to run in one SQL Server transaction with a reading of each step's
 * actions. A fixture creates the tables the steps touch and replaces UpdateRun's scriptRunner with
 * a recorder of file names, so that no script executes. The crash test compares every table of an
 * uninterrupted run with a run that is broken off before each key write and started again.
 */
#include "runtime/DbFixture.h"
#include "update/StepsFrom2024Table.h"
#include "update/TasksFrom2024.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace catalogues;

namespace {

const Catalogue& driverTable()
{
    // A function-local static built by an immediately called lambda, so the catalogue is made on
    // first use and every test reads the same object through the returned reference.
    static const Catalogue c = [] {
        Catalogue t;
        t.name = QStringLiteral("VerificaCampos");
        t.resetsFlagsOnEntry = false;
        t.endKey = update::kStepsEndKey;
        t.fillBound = dayMonthYear(4, 11, 2025);
        t.closingLine = false;
        t.steps = update::stepsFrom2024Table();
        return t;
    }();
    return c;
}

// Every script file the table names directly (tasks that pick a name at run time add theirs).
void scriptsOf(const Actions& actions, QSet<QString>& out)
{
    // Only Script and RunScript contribute a file, and Guard is searched recursively because its
    // nested actions may name scripts too. Any other action adds nothing, and a name seen twice is
    // kept once by the set.
    for (const Action& a : actions) {
        if (auto s = std::get_if<Script>(&a.v))
            out << s->file;
        else if (auto r = std::get_if<RunScript>(&a.v))
            out << r->file;
        else if (auto g = std::get_if<Guard>(&a.v))
            scriptsOf(g->actions, out);
    }
}

// Whether every statement of the actions may run inside one transaction on SQL Server: column additions,
// statements, menu rows and settings of the main database. A script's contents are unknown, a direct
// statement or an irregular row may be anything, the statistics database is another connection, and an
// operator prompt would hold the transaction open while it waits.
bool transactionSafe(const Actions& actions)
{
    // Compiled once. The word boundaries and the case-insensitive option make "alter database x"
    // or "backup log" match, while "ALTER TABLE" does not. A whole-word match anywhere in the text
    // counts, including inside a string literal.
    static const QRegularExpression refused(
        QStringLiteral("\\b(ALTER|CREATE|DROP)\\s+DATABASE\\b|\\bBACKUP\\b|\\bRESTORE\\b|\\bRECONFIGURE\\b|"
                       "\\bsp_configure\\b|\\bFULLTEXT\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Action& action : actions) {
        // if constexpr picks one branch per alternative of the variant. Script, RunScript and
        // every kind not listed fall to the final false, so one such action makes the whole step
        // unsafe. A Guard is only as safe as all of its nested actions.
        const bool safe = std::visit(
            [](const auto& a) {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, AddColumn>)
                    return !a.statistics;
                else if constexpr (std::is_same_v<T, Statement>)
                    return !a.statistics && !refused.match(a.sql).hasMatch();
                else if constexpr (std::is_same_v<T, MenuUpdate>)
                    return !refused.match(a.head + a.tail).hasMatch();
                else if constexpr (std::is_same_v<T, MenuRow> || std::is_same_v<T, Setting> ||
                                   std::is_same_v<T, LogLine> || std::is_same_v<T, WriteKeyNow>)
                    return true;
                else if constexpr (std::is_same_v<T, Guard>)
                    return transactionSafe(a.actions);
                else
                    return false;
            },
            action.v);
        // Stops at the first unsafe action. An empty action list is reported as safe.
        if (!safe)
            return false;
    }
    return true;
}

} // namespace

// Every mismatched step is collected before asserting, so one failure lists all the wrong keys at
// once instead of stopping at the first.
TEST(StepsFrom2024Table, OnSqlServerExactlyTheStepsWhoseStatementsAllowItRunInOneTransaction)
{
    // On the embedded engine every step does (the table's default); the table marks the others.
    EXPECT_EQ(driverTable().atomicity, Atomicity::EmbeddedOnly);
    QStringList wrong;
    int everywhere = 0;
    for (const Step& step : driverTable().steps) {
        // No step in the table may be marked Never.
        EXPECT_NE(step.atomicity, Atomicity::Never) << step.keys.first().toStdString();
        const bool marked = step.atomicity == Atomicity::Everywhere;
        // The bool adds 0 or 1, which counts the steps marked Everywhere.
        everywhere += marked;
        if (marked != transactionSafe(step.actions))
            wrong << step.keys.first();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(everywhere, 0);
}

TEST(StepsFrom2024Table, ChainReachesTheEndKeyThroughEveryStepOnce)
{
    const std::vector<Step>& steps = driverTable().steps;
    // Stops here if the count differs, because the walk below expects exactly this many visits.
    ASSERT_EQ(steps.size(), 156u);
    EXPECT_EQ(steps.front().keys, QStringList{QStringLiteral("15/01/2024")});
    QSet<QString> keys;
    int backwards = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].keys.size(), 1);
        const QString key = steps[i].keys.first();
        ASSERT_TRUE(StepKey::parse(key)) << key.toStdString();
        EXPECT_EQ(StepKey::format(*StepKey::parse(key)), key);
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys << key;
        // Each step's next must be the following entry of the list, and the last entry's next must
        // be the end key.
        const QString expectedNext = i + 1 < steps.size() ? steps[i + 1].keys.first() : update::kStepsEndKey;
        EXPECT_EQ(steps[i].next, expectedNext) << key.toStdString();
        // Exactly one step leads to an earlier key: 24/06/2026 goes back to 07/06/2026. backwards
        // must end at one.
        if (*StepKey::parse(steps[i].next) < *StepKey::parse(key)) {
            ++backwards;
            EXPECT_EQ(key, QStringLiteral("24/06/2026"));
            EXPECT_EQ(steps[i].next, QStringLiteral("07/06/2026"));
        } else if (i > 0) {
            const QString prev = steps[i - 1].keys.first();
            // The entry after 24/06/2026 comes earlier by date, so it is the one place where list
            // order is not checked to rise.
            if (prev != QStringLiteral("24/06/2026")) {
                EXPECT_LT(*StepKey::parse(prev), *StepKey::parse(key)) << key.toStdString();
            }
        }
    }
    EXPECT_EQ(backwards, 1);
    EXPECT_FALSE(keys.contains(update::kStepsEndKey));
    // Walking the next keys from the first step visits every step and ends at the end key.
    QString k = QStringLiteral("15/01/2024");
    int visited = 0;
    // The cap of 200 ends the walk if next keys ever form a loop. With unique keys that each point
    // to the list successor, the walk makes exactly 156 hops.
    while (k != update::kStepsEndKey && visited <= 200) {
        const Step* s = driverTable().find(k);
        ASSERT_NE(s, nullptr) << k.toStdString();
        k = s->next;
        ++visited;
    }
    EXPECT_EQ(visited, 156);
}

class StepsFrom2024Run : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        // Builds the pre-2024 tables on the base fixture's database before the UpdateRun is
        // created over the same session.
        createTables(session.gBaseDatos());
        run = std::make_unique<UpdateRun>(session);
        stubRunner(*run);
        ts.op.setStrict(false);
    }

    // The tables the steps touch, as a database of the family has them before 2024.
    static void createTables(dbaccess::DB_Dll& db)
    {
        for (const char* sql : {
                 "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
                 "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(250), HABILITADO nvarchar(1), ORDEN "
                 "nvarchar(20))",
                 "CREATE TABLE V_MV_TROPA (IdTropa int)",
                 "CREATE TABLE V_MV_TROPA_MENUDENCIAS (Id int, claveromaneo nvarchar(25))",
                 "CREATE TABLE MA_VEHICULOS (PATENTE nvarchar(10))",
                 "CREATE TABLE TA_CCOSTO (CODIGO nvarchar(10), DESCRIPCION nvarchar(50), TITULO int)",
                 "CREATE TABLE V_MV_ETIQUETAS (id int, IdArticulo nvarchar(25))",
                 "CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25), IDUNIDAD nvarchar(4), CODIGOBARRA "
                 "nvarchar(100))",
                 "CREATE TABLE v_ta_interodbc (Id int)",
                 "CREATE TABLE TA_USUARIOS (USUARIO nvarchar(20))",
             })
            exec(db, QString::fromLatin1(sql));
    }
    void stubRunner(UpdateRun& r)
    {
        // Nothing is executed. Each call records the file name without its folder, prefixed "BQ:"
        // when how.statistics is set, and the drop flag as received. For example, "/prog/X.sql"
        // run for statistics is recorded as "BQ:X.sql".
        r.scriptRunner = [this](const QString& path, const ScriptRun& how, bool& drop) {
            ran << (how.statistics ? QStringLiteral("BQ:") : QString()) + QFileInfo(path).fileName();
            drops << drop;
        };
    }
    // Every table of a database, each row as text, sorted. The schema's list and the layer's and SQLite's own
    // tables are read past the layer: to a script they are none.
    static QStringList contents(dbaccess::DB_Dll& db)
    {
        // Table names come straight from SQLite's sqlite_master, so tables the layer hides are
        // listed as well.
        QStringList tables;
        QSqlQuery names(db.gCnn.database());
        names.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (names.next())
            tables << names.value(0).toString();
        // Releases the name query before the same connection is queried again for each table.
        names.finish();
        QStringList out;
        for (const QString& t : std::as_const(tables)) {
            // Square brackets quote the name, and both SQLite and the layer accept them.
            const QString select = QStringLiteral("SELECT * FROM [") + t + QLatin1Char(']');
            QStringList rows;
            // Tables with these prefixes are read with a plain QSqlQuery, not through the layer.
            // Every row becomes "field=value" pairs joined by '|', the same form as the other
            // branch.
            if (t.startsWith(QLatin1String("_tsql_")) || t.startsWith(QLatin1String("sqlite_"))) {
                QSqlQuery own(db.gCnn.database());
                own.exec(select);
                while (own.next()) {
                    QStringList f;
                    for (int i = 0; i < own.record().count(); ++i)
                        f << own.record().fieldName(i) + QLatin1Char('=') + own.value(i).toString();
                    rows << f.join(QLatin1Char('|'));
                }
            } else {
                ado::Recordset rs;
                db.gCnn.Execute(select, nullptr, &rs);
                for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext()) {
                    QStringList f;
                    for (int i = 0; i < rs.Fields().Count(); ++i)
                        f << rs.Fields().Item(i)->Name() + QLatin1Char('=') + rs.value(i).toString();
                    rows << f.join(QLatin1Char('|'));
                }
            }
            // Sorting removes any dependence on insertion order. A header line such as "TA_MENU
            // rows 20" precedes each table's rows.
            rows.sort();
            out << t + QStringLiteral(" rows ") + QString::number(rows.size()) << rows;
        }
        return out;
    }

    // Gathers every script name from all steps, including guarded actions, adds the three names
    // picked at run time, and hands the set to writeScriptStubs.
    void stubScripts()
    {
        QSet<QString> names;
        for (const Step& s : driverTable().steps)
            scriptsOf(s.actions, names);
        names << QStringLiteral("MV_TASK.sql") << QStringLiteral("VW_VentasDetalle")
              << QStringLiteral("VT_e_mail.sql");
        writeScriptStubs(names);
    }
    void setKey(const QString& value) { storeUpdateKey(value); }
    QString one(const QString& sql)
    {
        ado::Recordset rs;
        session.gBaseDatos().AbrirRecordset(sql, rs);
        return rs.Eof() ? QStringLiteral("<none>") : rs.value(0).toString();
    }
    QStringList all(const QString& sql)
    {
        ado::Recordset rs;
        session.gBaseDatos().AbrirRecordset(sql, rs);
        QStringList out;
        // A query that fails to open is reported as a test failure and yields an empty list.
        EXPECT_EQ(rs.State(), ado::adStateOpen) << sql.toStdString();
        for (; rs.State() == ado::adStateOpen && !rs.Eof(); rs.MoveNext()) {
            QStringList f;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                f << rs.value(i).toString();
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    bool hasColumn(const char* table, const char* column)
    {
        return session.gBaseDatos().ExisteCampoDB(QString::fromLatin1(table), QString::fromLatin1(column));
    }
    void runAll()
    {
        // The out-parameters are only placeholders, and their values are not checked.
        QString ultima;
        bool pregunta = false, no = false;
        run->runCatalogue(driverTable(), ultima, pregunta, no);
    }

    std::unique_ptr<UpdateRun> run;
    QStringList ran;
    QList<bool> drops;
};

TEST_F(StepsFrom2024Run, FullRunEndsAtTheEndKeyAndASecondRunChangesNothing)
{
    stubScripts();
    exec(QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE) VALUES ('AB123')"));
    setKey(QStringLiteral("15/01/2024"));
    runAll();
    // A run from the first key must end with FECHAUPDATE at the end key.
    EXPECT_EQ(one(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'")),
              update::kStepsEndKey);

    // The steps' scripts in order: a few anchors and the two names given without extension.
    ASSERT_GE(ran.size(), 100);
    // The first three scripts, in order, with the statistics prefix absent.
    EXPECT_EQ(ran.mid(0, 3), (QStringList{QStringLiteral("BQ_RP_BALANCESS_SPROF.sql"),
                                          QStringLiteral("VT_COMPRASTOTALES.sql"),
                                          QStringLiteral("vt_planillaMatanza.sql")}));
    EXPECT_TRUE(ran.contains(QStringLiteral("BQ:TA_MENU_CFG_UPDATE2025.sql")));
    EXPECT_TRUE(ran.contains(QStringLiteral("MV_TASK.sql")));
    // Two names are given without the .sql extension. The mail script must come after the view
    // script.
    const qsizetype vw = ran.indexOf(QStringLiteral("VW_VentasDetalle"));
    const qsizetype mail = ran.indexOf(QStringLiteral("VT_e_mail.sql"));
    EXPECT_GE(vw, 0);
    EXPECT_GT(mail, vw);
    EXPECT_EQ(ran.last(), QStringLiteral("VT_PL_Clientes_FacturacionAutCli.sql"));
    // The search for the saldos script starts at index 10, so an earlier occurrence is skipped.
    // From there it must still precede the daily sales script.
    EXPECT_LT(ran.indexOf(QStringLiteral("VT_V_MV_INSUMOS_SALDOSRM.sql"), 10),
              ran.indexOf(QStringLiteral("PL_VENTASDIARIASDETALLE.sql")));

    // Tables and columns the steps add.
    EXPECT_TRUE(hasColumn("V_MV_TROPA", "Remanente"));
    EXPECT_TRUE(hasColumn("V_MV_TROPA", "Observaciones"));
    EXPECT_TRUE(hasColumn("V_MV_TROPA_MENUDENCIAS", "EsEgreso"));
    EXPECT_TRUE(hasColumn("MA_VEHICULOS", "ID"));
    EXPECT_TRUE(hasColumn("V_MV_ETIQUETAS", "CodigoDeBarra"));
    EXPECT_TRUE(hasColumn("TA_MENU", "DESCRIPCION"));
    EXPECT_TRUE(hasColumn("TA_USUARIOS", "Activo"));
    EXPECT_TRUE(hasColumn("v_ta_interodbc", "UltimoHashProcesado"));
    EXPECT_TRUE(session.gBaseDatos().ExisteTablaDB(QStringLiteral("V_MV_PreciosSnapshot")));
    EXPECT_TRUE(hasColumn("V_MV_PreciosSnapshot", "TasaIVA"));
    // The single vehicle present before the run is numbered 1.
    EXPECT_EQ(one(QStringLiteral("SELECT ID FROM MA_VEHICULOS WHERE PATENTE = 'AB123'")),
              QStringLiteral("1"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM TA_CCOSTO WHERE CODIGO = 'V'")), QStringLiteral("1"));

    // Menu rows are single, the dashboard routine's rows are in place and no loopback row is left.
    EXPECT_EQ(all(QStringLiteral("SELECT CLAVE, COUNT(*) FROM TA_MENU GROUP BY CLAVE HAVING COUNT(*) > 1")),
              QStringList{});
    EXPECT_EQ(
        one(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE LIKE 'D90%' OR CLAVE LIKE 'D91%'")),
        QStringLiteral("20"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE PROCESO LIKE '%localhost:5055%'")),
              QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT NOMBRE FROM TA_MENU WHERE CLAVE = 'D8706'")),
              QStringLiteral("Carga Cuarteo"));
    EXPECT_EQ(one(QStringLiteral("SELECT ORDEN FROM TA_MENU WHERE CLAVE = 'D6057'")),
              QStringLiteral("D600015"));
    EXPECT_TRUE(run->Text1().contains(QStringLiteral("no aplicable en este sistema")));

    // Again from the end key: nothing runs and nothing changes.
    const QStringList menu = all(QStringLiteral("SELECT * FROM TA_MENU ORDER BY CLAVE"));
    // rows() is the base fixture's helper. Its snapshot and the menu's snapshot are taken before
    // the second run.
    const QStringList config = rows();
    ran.clear();
    runAll();
    // Run again from the end key: no script is recorded and both snapshots stay equal.
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(all(QStringLiteral("SELECT * FROM TA_MENU ORDER BY CLAVE")), menu);
    EXPECT_EQ(rows(), config);
}

TEST_F(StepsFrom2024Run, VehicleNumbersContinueAfterTheHighestId)
{
    exec(QStringLiteral("ALTER TABLE MA_VEHICULOS ADD ID bigint"));
    exec(QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE, ID) VALUES ('A', 40000)"));
    exec(QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE) VALUES ('B')"));
    exec(QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE) VALUES ('C''X')"));
    exec(QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE) VALUES ('B')"));
    // With 40000 as the highest ID, the three unnumbered rows become C'X→40002 and both B
    // rows→40003. Rows with the same plate share a number, and the doubled quote is kept as one
    // quote.
    update::driver_tasks::numberVehicles(*run);
    EXPECT_EQ(all(QStringLiteral("SELECT PATENTE, ID FROM MA_VEHICULOS ORDER BY ID, PATENTE")),
              (QStringList{QStringLiteral("A|40000"), QStringLiteral("C'X|40002"), QStringLiteral("B|40003"),
                           QStringLiteral("B|40003")}));
}

TEST_F(StepsFrom2024Run, LabelBarCodesKeepQuotesAndAddOneBlank)
{
    exec(QStringLiteral("ALTER TABLE V_MV_ETIQUETAS ADD CodigoDeBarra nvarchar(100)"));
    exec(QStringLiteral("ALTER TABLE V_MV_ETIQUETAS ADD IdUnidad nvarchar(4)"));
    exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('ART1', 'UN', '77''9')"));
    exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('ART2')"));
    exec(QStringLiteral("INSERT INTO V_MV_ETIQUETAS (id, IdArticulo) VALUES (1, 'ART1')"));
    exec(QStringLiteral("INSERT INTO V_MV_ETIQUETAS (id, IdArticulo) VALUES (2, 'ART2')"));
    // An article's code gains one trailing blank ("77'9 ") and its unit is copied. An article
    // without a code yields a single blank and an empty unit.
    update::driver_tasks::labelBarCodes(*run);
    EXPECT_EQ(all(QStringLiteral("SELECT id, CodigoDeBarra, IdUnidad FROM V_MV_ETIQUETAS ORDER BY id")),
              (QStringList{QStringLiteral("1|77'9 |UN"), QStringLiteral("2| |")}));
}

TEST_F(StepsFrom2024Run, PivarecIsZeroedOnlyWhenPositive)
{
    // Only positive numbers are zeroed: "1" and "2.5" become "0". A missing row stays missing, and
    // empty, zero, negative and non-numeric values stay as they were.
    const struct {
        const char* stored; // nullptr: no row
        const char* after;
    } cases[] = {{nullptr, "<none>"}, {"", ""},   {"0", "0"},  {"-1", "-1"},
                 {"abc", "abc"},      {"1", "0"}, {"2.5", "0"}};
    for (const auto& c : cases) {
        // Each case starts with no PIVAREC row, so one case cannot leak into the next.
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PIVAREC'"));
        if (c.stored)
            exec(QStringLiteral(
                     "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('PIVAREC', 'DATOS', '") +
                 QString::fromLatin1(c.stored) + QStringLiteral("')"));
        update::driver_tasks::clearPivarec(*run);
        EXPECT_EQ(one(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'PIVAREC'")),
                  QString::fromLatin1(c.after))
            << (c.stored ? c.stored : "<none>");
    }
}

TEST_F(StepsFrom2024Run, CostCentreOnceAndVehicleAccountsKey)
{
    update::driver_tasks::vehicleCostCentre(*run);
    // The second call must not add a second 'V' cost centre.
    update::driver_tasks::vehicleCostCentre(*run);
    update::driver_tasks::vehicleAccountsKey(*run);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM TA_CCOSTO WHERE CODIGO = 'V'")), QStringLiteral("1"));
    // "|42201" means VALOR prints as empty and VALORAUX holds 42201.
    EXPECT_EQ(all(QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = "
                                 "'CUENTAS_VEHICULOS_EMPRESA'")),
              QStringList{QStringLiteral("|42201")});
}

TEST_F(StepsFrom2024Run, MenuProgramsAndHostsComeFromSettings)
{
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("FacturacionLote"),
                    QStringLiteral("Lotes.exe"));
    ts.settings.set(QStringLiteral("Web"), QStringLiteral("DashboardHost"),
                    QStringLiteral("dashboards.local"));
    // resolve fills the program name in from the Programs setting, giving "SHELL:Lotes.exe …".
    EXPECT_EQ(update::driver_tasks::driverMenuRow(QStringLiteral("D6056")).proceso.resolve(ts.settings),
              QStringLiteral("SHELL:Lotes.exe @PARAMETROADICIONAL = NP;"));
    // The dashboard statements take the host from the Web setting. Entry 3 is one of 22 and holds
    // the full launch URL.
    const QStringList t = update::driver_tasks::sqlDashboards(ts.settings);
    ASSERT_EQ(t.size(), 22);
    EXPECT_TRUE(t[3].contains(QStringLiteral("'msedge --app=https://dashboards.local/compras?directo=1'")));
    // D6057's update-or-insert leaves one row whether or not it existed.
    for (int i = 0; i < 2; ++i)
        run->runActions({Statement{update::driver_tasks::sqlD6057(ts.settings)}});
    // Two runs of the update-or-insert leave a single D6057 row.
    EXPECT_EQ(all(QStringLiteral("SELECT PROCESO, ORDEN FROM TA_MENU WHERE CLAVE = 'D6057'")),
              QStringList{QStringLiteral("SHELL:Lotes.exe @PARAMETROADICIONAL = FP;|D600015")});
}

// 07/11/2025 selects the rows with LIKE and rewrites them with REPLACE, both without regard to case on the
// server, so the rows the program wrote as "SHELL:" change as well.
TEST_F(StepsFrom2024Run, LauncherReplacementRewritesBothSpellingsOfShell)
{
    // Three spellings of the launcher under D017099x, a different program under the same prefix,
    // and the launcher under D018. Only the first three are rewritten, always to a lower-case
    // "shell:", so both the key prefix and the program name limit the change.
    for (const char* row :
         {"('D0170991', 'shell:InformesPersonalizados.exe @A=1;')",
          "('D0170992', 'SHELL:InformesPersonalizados.exe @A=2;')",
          "('D0170993', 'SHELL:INFORMESPERSONALIZADOS.EXE @A=3;')", "('D0170994', 'SHELL:Otro.exe @A=4;')",
          "('D0180001', 'SHELL:InformesPersonalizados.exe @A=5;')"})
        exec(QStringLiteral("INSERT INTO TA_MENU (CLAVE, PROCESO) VALUES ") + QLatin1String(row));
    run->runActions({Statement{update::driver_tasks::sqlLauncherReplacement(ts.settings)}});
    EXPECT_EQ(all(QStringLiteral("SELECT CLAVE, PROCESO FROM TA_MENU ORDER BY CLAVE")),
              (QStringList{QStringLiteral("D0170991|shell:Consultas.exe @A=1;"),
                           QStringLiteral("D0170992|shell:Consultas.exe @A=2;"),
                           QStringLiteral("D0170993|shell:Consultas.exe @A=3;"),
                           QStringLiteral("D0170994|SHELL:Otro.exe @A=4;"),
                           QStringLiteral("D0180001|SHELL:InformesPersonalizados.exe @A=5;")}));
}

TEST_F(StepsFrom2024Run, ACrashAtAnyStepsKeyWriteLeavesTheDatabaseAsAnUninterruptedRunWould)
{
    // A local type thrown from the beforeKeyWrite hook and caught only here. It unwinds the run
    // after a step's actions and before its key is stored.
    struct Crash {};
    // An uninterrupted run on a second database made the same way.
    runtime::Session other(ts.services());
    other.programFolder = session.programFolder;
    other.gParametroAdicional = session.gParametroAdicional;
    dbaccess::DB_Dll& reference = other.gBaseDatos();
    reference.setReconnectWindowFactory({});
    reference.gServidor = QStringLiteral("sqlite");
    reference.gDBName = reference.gUsuario = reference.gUserPassWord = QStringLiteral("REFERENCIA");
    // A second SQLite database named REFERENCIA, prepared like the session's: kTablaPublica first,
    // then the pre-2024 tables.
    reference.OpenServerADODB(false, 3, QString(), false, true);
    ASSERT_TRUE(reference.gOpenFlag);
    exec(reference, QString::fromLatin1(kTablaPublica));
    createTables(reference);
    // Both databases get the same vehicle and the same starting key, 15/01/2024.
    for (dbaccess::DB_Dll* db : {&reference, &session.gBaseDatos()}) {
        exec(*db, QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE) VALUES ('AB123')"));
        exec(*db, QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', "
                                 "'DATOS', '15/01/2024')"));
    }
    {
        // Scoped so the uninterrupted UpdateRun is destroyed before the interrupted runs begin.
        UpdateRun whole(other);
        stubRunner(whole);
        QString ultima;
        bool pregunta = false, no = false;
        whole.runCatalogue(driverTable(), ultima, pregunta, no);
    }

    // The same steps, each broken off once between its actions and its key write, then started again.
    QSet<QString> crashed;
    int restarts = 0;
    // A fresh UpdateRun each time. The hook throws the first time each key is about to be written,
    // so every step is broken off once and then redone, which takes 157 runs for 156 steps. The
    // 400 cap ends the loop if a run never finishes.
    for (bool done = false; !done && restarts < 400; ++restarts) {
        UpdateRun r(session);
        stubRunner(r);
        r.beforeKeyWrite = [&](const Catalogue&, const QString& key) {
            if (!crashed.contains(key)) {
                crashed << key;
                throw Crash{};
            }
        };
        QString ultima;
        bool pregunta = false, no = false;
        try {
            r.runCatalogue(driverTable(), ultima, pregunta, no);
            done = true;
        } catch (const Crash&) {
        }
    }
    // One break per step proves that every key write was reached.
    EXPECT_EQ(crashed.size(), 156);
    EXPECT_EQ(one(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'")),
              update::kStepsEndKey);
    // Names that hold the database's own name differ by that name only.
    const QStringList expected =
        contents(reference).replaceInStrings(QStringLiteral("REFERENCIA"), QStringLiteral("EMPRESA"));
    const QStringList got = contents(session.gBaseDatos());
    // Multiset differences for the failure message: each line of one list removes a single equal
    // line from the other, so duplicated rows are compared by count.
    QStringList onlyGot = got;
    QStringList onlyExpected = expected;
    for (const QString& line : expected)
        onlyGot.removeOne(line);
    for (const QString& line : got)
        onlyExpected.removeOne(line);
    EXPECT_TRUE(got == expected) << "after the crashes only:\n"
                                 << onlyGot.join(QLatin1Char('\n')).toStdString() << "\nuninterrupted only:\n"
                                 << onlyExpected.join(QLatin1Char('\n')).toStdString();
    // String comparison. If no line matches, value(0) is empty and the check fails. Any real
    // header, such as "TA_MENU rows 20", sorts after "TA_MENU rows 0", so the check confirms the
    // reference run found the menu table.
    EXPECT_GT(expected.filter(QStringLiteral("TA_MENU rows")).value(0), QStringLiteral("TA_MENU rows 0"));
}
