#include "CatalogueSupport.h"
#include "update/catalogues/Catalogues.h"

#include <QSqlQuery>

using namespace catalogues;

class Catalogue2006Test : public CatalogueCallTest {};

TEST(Catalogue2006Table, EachHalfAndTheWholeHaveTheCountsOfTheirSource)
{
    const StatedCounts stated[] = {
        {.name = "04/01 to 03/07/2006",
         .from = "04/01/2006",
         .to = "03/07/2006",
         .steps = 70,
         .keys = 72,
         .empty = 1,
         .columns = 40,
         .distinctColumns = 36,
         .tables = 13,
         .scripts = 75,
         .directRuns = 1,
         .scriptFiles = 64,
         .statements = 12,
         .menuInserts = 1,
         .menuUpdates = 1,
         .errorNotices = 5,
         .questions = 1,
         .messages = 0,
         .tasks = 0},
        {.name = "04/07 to 30/12/2006",
         .from = "04/07/2006",
         .to = "30/12/2006",
         .steps = 65,
         .keys = 66,
         .empty = 3,
         .columns = 23,
         .distinctColumns = 22,
         .scripts = 87,
         .directRuns = 0,
         .scriptFiles = 75,
         .statements = 13,
         .menuInserts = 4,
         .menuUpdates = 3,
         .errorNotices = 4,
         .questions = 3,
         .messages = 1,
         .tasks = 1},
        {.name = "2006",
         .from = "04/01/2006",
         .to = "30/12/2006",
         .steps = 135,
         .keys = 138,
         .empty = 4,
         .columns = 63,
         .distinctColumns = 56,
         .scripts = 162,
         .directRuns = 1,
         .statements = 25},
    };
    for (const StatedCounts& s : stated)
        expectCounts(catalogue2006().steps, s);
    EXPECT_EQ(catalogue2006().steps.size(), 135u);
}

TEST_F(Catalogue2006Test, FromItsFirstKeyEveryStepRunsOnceUpToTheEndKey)
{
    call(catalogue2006(), QStringLiteral("04/01/2006"));
    EXPECT_EQ(key(), QStringLiteral("01/02/2007"));
    const QStringList keys = keyLines();
    EXPECT_EQ(keys.size(), 135);
    EXPECT_EQ(link.keyWrites, 135);
    QSet<const Step*> ran;
    for (const QString& k : keys)
        ran.insert(catalogue2006().find(k));
    ran.remove(nullptr);
    EXPECT_EQ(ran.size(), 135); // each step once, and no day filled in
    for (const char* unreached : {"06/03/2006", "17/03/2006", "13/10/2006"})
        EXPECT_FALSE(keys.contains(QString::fromLatin1(unreached))) << unreached;
    EXPECT_EQ(closingLines(), 2); // 2005's and its own
}

TEST_F(Catalogue2006Test, KeysSetByHandFillInOrRunStepsAgain)
{
    struct Case {
        const char* start;
        int writes;
        const char* firstStep; // the first key that runs a step
    } cases[] = {{"16/02/2006", 145, "06/03/2006"},
                 {"06/03/2006", 127, "06/03/2006"},
                 {"17/03/2006", 107, "17/03/2006"},
                 {"13/10/2006", 18, "13/10/2006"},
                 {"31/12/2006", 32, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        newRun();
        call(catalogue2006(), QString::fromLatin1(c.start));
        EXPECT_EQ(key(), QStringLiteral("01/02/2007"));
        EXPECT_EQ(link.keyWrites, c.writes);
        EXPECT_EQ(keyLines().size(), c.writes);
        QString first;
        for (const QString& k : keyLines())
            if (catalogue2006().find(k)) {
                first = k;
                break;
            }
        EXPECT_EQ(first, QString::fromLatin1(c.firstStep ? c.firstStep : ""));
    }
}

TEST_F(Catalogue2006Test, ScriptsRunFollowTheAnswersAndTheSoloBox)
{
    struct Case {
        const char* name;
        int answer; // to the four questions
        bool solo;
        int wrapped;
    } cases[] = {{"all No", platform::No, false, 152},
                 {"all Yes", platform::Yes, false, 162},
                 {"Solo Campos nuevos", platform::No, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newRun();
        provideScripts(catalogue2006());
        run->setSoloCamposNuevos(c.solo);
        const int notices = ts.op.prompts().filter(QStringLiteral("Cambio de Clave primaria")).size();
        if (!c.solo)
            for (int i = 0; i < 4; ++i)
                ts.op.expectMessage(QStringLiteral("ATENCIÓN"), c.answer);
        call(catalogue2006(), QStringLiteral("04/01/2006"));
        EXPECT_EQ(scriptsRun.count(QStringLiteral("V_TA_UNIDADNEGOCIO.SQL")), 1); // the direct run, always
        EXPECT_EQ(scriptsRun.size() - 1, c.wrapped);
        EXPECT_TRUE(ts.op.allAnswered());
        // The notice of 08/11/2006 waits for OK unless the box is ticked.
        EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("Cambio de Clave primaria")).size() - notices,
                  c.solo ? 0 : 1);
    }
}

TEST_F(Catalogue2006Test, MenuRowsNameTheProgramsOfTheirRoles)
{
    exec(QStringLiteral(
        "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
        "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(250), HABILITADO int)"));
    exec(QStringLiteral(
        "INSERT INTO TA_MENU VALUES ('KEST','D75','D7530','CONCILIACION DE CUENTAS','Utilidades','',1)"));
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("BankReconciliation"),
                    QStringLiteral("Bancos.exe"));
    ts.op.expectMessage(QStringLiteral("ATENCIÓN"), platform::Yes); // 05/05/2006
    call(catalogue2006(), QStringLiteral("08/04/2006"));
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE, PROCESO FROM TA_MENU ORDER BY CLAVE"), session.gBaseDatos().gCnn);
    QStringList rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows << rs.value(0).toString() + QLatin1Char('|') + rs.value(1).toString();
    EXPECT_EQ(rows,
              QStringList({QStringLiteral("D608050|shell:CustomerReport.exe @ParametroAdicional=Estadistico"),
                           QStringLiteral("D7530|Shell:Bancos.exe @ParametroAdicional=CTA"),
                           QStringLiteral("D7551|Shell:PaymentMeans.exe"),
                           QStringLiteral("D7552|Shell:CashBankReports.exe"),
                           QStringLiteral("D9850|Shell:PosTerminals.exe"),
                           QStringLiteral("D989040|Shell:SupplierChange.exe")}));
}

TEST_F(Catalogue2006Test, UnderSoloCamposNuevosTheOldBalanceTablesStay)
{
    for (const bool solo : {true, false}) {
        SCOPED_TRACE(solo ? "solo" : "clear");
        newRun();
        exec(QStringLiteral("CREATE TABLE AC_SALDOS (CUENTA nvarchar(15), SALDO money)"));
        exec(QStringLiteral("CREATE TABLE AC_SALDOSDIARIO (CUENTA nvarchar(15), SALDO money)"));
        run->setSoloCamposNuevos(solo);
        runStep(catalogue2006(), QStringLiteral("08/10/2006"));
        EXPECT_EQ(session.gBaseDatos().ExisteTablaDB(QStringLiteral("AC_SALDOS")), solo);
        EXPECT_EQ(session.gBaseDatos().ExisteTablaDB(QStringLiteral("AC_SALDOSDIARIO")), solo);
        if (solo) {
            exec(QStringLiteral("DROP TABLE AC_SALDOS"));
            exec(QStringLiteral("DROP TABLE AC_SALDOSDIARIO"));
        }
    }
}

TEST_F(Catalogue2006Test, AColumnErrorKeepsTheNewColumnsNulls)
{
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the column request leaves an error" : "no error");
        exec(QStringLiteral("CREATE TABLE TA_USUARIOS (NOMBRE nvarchar(50))"));
        exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ANA')"));
        // The column is added, but the server reports an error with it.
        link.onStatement = [failing](ado::Connection& cnn, const QString& sql, qint64* n,
                                     ado::Recordset* rs) -> std::optional<ado::Status> {
            if (!failing || !sql.contains(QLatin1String("ADD VerProforma")))
                return std::nullopt;
            cnn.Execute(sql, n, rs);
            return cnn.Execute(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        };
        runStep(catalogue2006(), QStringLiteral("12/01/2006"));
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT VerProforma FROM TA_USUARIOS"), session.gBaseDatos().gCnn);
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.value(0).isNull(), failing);
        exec(QStringLiteral("DROP TABLE TA_USUARIOS"));
    }
}

TEST_F(Catalogue2006Test, ArithAbortNamesTheDatabaseBracketed)
{
    QStringList sent;
    link.onStatement = [&](ado::Connection&, const QString& sql, qint64*, ado::Recordset*) {
        sent << sql;
        return std::optional<ado::Status>();
    };
    runStep(catalogue2006(), QStringLiteral("29/09/2006"));
    EXPECT_EQ(sent.filter(QStringLiteral("ALTER DATABASE")),
              QStringList(QStringLiteral("ALTER DATABASE [EMPRESA]\r\n SET ARITHABORT ON ")));
    EXPECT_TRUE(ts.op.prompts().isEmpty()); // the embedded engine takes it: no error notice
    sent.clear();
    session.gBaseDatos().gDBName = QStringLiteral("A]B");
    runStep(catalogue2006(), QStringLiteral("29/09/2006"));
    EXPECT_EQ(sent.filter(QStringLiteral("ALTER DATABASE")),
              QStringList(QStringLiteral("ALTER DATABASE [A]]B]\r\n SET ARITHABORT ON ")));
    session.gBaseDatos().gDBName = QStringLiteral("EMPRESA");
}

TEST_F(Catalogue2006Test, AFailedColumnDropLeavesNoTransactionOpen)
{
    struct Case {
        const char* name;
        const char* table; // "" for none
        int notices;
    } cases[] = {{"the column is dropped", "CREATE TABLE V_MV_Stock (ID int, USUARIO nvarchar(50))", 0},
                 {"no such column", "CREATE TABLE V_MV_Stock (ID int)", 1},
                 {"no such table", "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.table)
            exec(QString::fromLatin1(c.table));
        const int before = ts.op.prompts().size();
        runStep(catalogue2006(), QStringLiteral("23/08/2006"));
        EXPECT_EQ(ts.op.prompts().size() - before, c.notices);
        if (*c.table) {
            EXPECT_FALSE(
                session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_Stock"), QStringLiteral("USUARIO")));
        }
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        EXPECT_TRUE(q.exec(QStringLiteral("BEGIN"))) << "a transaction is still open";
        q.exec(QStringLiteral("ROLLBACK"));
        exec(QStringLiteral("DROP TABLE IF EXISTS V_MV_Stock"));
    }
}

// The question that drops the reconciliation tables has No as its default, so Enter loses nothing.
TEST(Catalogue2006Table, TheReconciliationQuestionDefaultsToNo)
{
    int found = 0;
    const std::function<void(const Actions&)> look = [&](const Actions& actions) {
        for (const Action& a : actions) {
            if (const auto* g = std::get_if<Guard>(&a.v))
                look(g->actions);
            if (const auto* q = std::get_if<Question>(&a.v);
                q && q->text.contains(QStringLiteral("TABLAS DE CONCILIACIONES"))) {
                ++found;
                EXPECT_EQ(q->style & (platform::style::DefaultButton2 | platform::style::DefaultButton3),
                          platform::style::DefaultButton2);
                EXPECT_EQ(q->automaticAnswer, platform::No);
            }
        }
    };
    for (const char* key : {"05/05/2006", "03/10/2006"}) {
        const Step* step = catalogue2006().find(QString::fromLatin1(key));
        ASSERT_NE(step, nullptr) << key;
        look(step->actions);
    }
    EXPECT_EQ(found, 2);
}
