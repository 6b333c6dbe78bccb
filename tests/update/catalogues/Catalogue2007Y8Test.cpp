#include "CatalogueSupport.h"
#include "update/catalogues/Catalogues.h"

#include <QSqlQuery>

using namespace catalogues;

class Catalogue2007Y8Test : public CatalogueCallTest {};

TEST(Catalogue2007Y8Table, EachHalfAndTheWholeHaveTheCountsOfTheirSource)
{
    const StatedCounts stated[] = {
        {.name = "01/02 to 14/08/2007",
         .from = "01/02/2007",
         .to = "14/08/2007",
         .steps = 47,
         .keys = 48,
         .empty = 2,
         .columns = 49,
         .distinctColumns = 49,
         .tables = 18,
         .scripts = 63,
         .scriptsWithDrops = 0,
         .directRuns = 0,
         .scriptFiles = 46,
         .statements = 11,
         .menuInserts = 2,
         .errorNotices = 1,
         .questions = 0,
         .messages = 1,
         .tasks = 0},
        {.name = "15/08/2007 to 31/12/2008",
         .from = "15/08/2007",
         .to = "31/12/2008",
         .steps = 75,
         .keys = 80,
         .empty = 7,
         .columns = 55,
         .distinctColumns = 53,
         .tables = 14,
         .scripts = 57,
         .scriptsWithDrops = 6,
         .directRuns = 0,
         .scriptFiles = 45,
         .statements = 12,
         .menuInserts = 0,
         .errorNotices = 0,
         .questions = 0,
         .messages = 0,
         .tasks = 0},
        {.name = "2007-2008",
         .from = "01/02/2007",
         .to = "31/12/2008",
         .steps = 122,
         .keys = 128,
         .empty = 9,
         .columns = 104,
         .distinctColumns = 102,
         .scripts = 120,
         .statements = 23},
    };
    for (const StatedCounts& s : stated)
        expectCounts(catalogue2007Y8().steps, s);
    EXPECT_EQ(catalogue2007Y8().steps.size(), 122u);
    const CatalogueTally all =
        tallyOf(catalogue2007Y8().steps, QStringLiteral("01/02/2007"), QStringLiteral("31/12/2008"));
    const CatalogueTally before =
        tallyOf(catalogue2006().steps, QStringLiteral("04/01/2006"), QStringLiteral("30/12/2006"));
    EXPECT_EQ((all.distinctColumns - before.distinctColumns).size(), 99); // new after 2006
}

TEST_F(Catalogue2007Y8Test, FromItsFirstKeyTheChainCrossesThreeGapsToTheEndKey)
{
    provideScripts(catalogue2007Y8());
    call(catalogue2007Y8(), QStringLiteral("01/02/2007"));
    EXPECT_EQ(key(), QStringLiteral("02/01/2009"));
    const QStringList keys = keyLines();
    EXPECT_EQ(keys.size(), 143);
    EXPECT_EQ(link.keyWrites, 143);
    QStringList filled;
    QSet<const Step*> ran;
    for (const QString& k : keys) {
        if (const Step* s = catalogue2007Y8().find(k))
            ran.insert(s);
        else
            filled << k;
    }
    EXPECT_EQ(ran.size(), 121); // every step but 02/10/2007, once
    EXPECT_FALSE(keys.contains(QStringLiteral("02/10/2007")));
    ASSERT_EQ(filled.size(), 22);
    EXPECT_EQ(filled.at(0), QStringLiteral("05/08/2007"));
    EXPECT_EQ(filled.at(1), QStringLiteral("13/08/2007"));
    EXPECT_EQ(filled.at(2), QStringLiteral("05/12/2007"));
    EXPECT_EQ(filled.last(), QStringLiteral("24/12/2007"));
    EXPECT_EQ(closingLines(), 3);
    EXPECT_EQ(scriptsRun.size(), 120);
}

TEST_F(Catalogue2007Y8Test, KeysSetByHandFillInOrRunTheirStep)
{
    struct Case {
        const char* start;
        int writes;
        const char* second; // the key the log names second ("" when one line)
    } cases[] = {{"15/08/2007", 94, "16/08/2007"},
                 {"1/3/2007", 142, "02/03/2007"},
                 {"02/10/2007", 80, "22/10/2007"},
                 {"01/01/2009", 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        newRun();
        call(catalogue2007Y8(), QString::fromLatin1(c.start));
        EXPECT_EQ(key(), QStringLiteral("02/01/2009"));
        EXPECT_EQ(link.keyWrites, c.writes);
        const QStringList keys = keyLines();
        ASSERT_EQ(keys.size(), c.writes);
        EXPECT_EQ(keys.first(), QString::fromLatin1(c.start));
        EXPECT_EQ(keys.size() > 1 ? keys.at(1) : QString(), QString::fromLatin1(c.second));
    }
}

TEST_F(Catalogue2007Y8Test, AfterBothCataloguesTheMenuHasItsRowsAndEachRowItsOrder)
{
    exec(QStringLiteral(
        "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
        "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(250), HABILITADO int)"));
    exec(QStringLiteral("INSERT INTO TA_MENU VALUES ('KEST','D','D60','Ventas','Factura','',1)"));
    call(catalogue2007Y8(), QStringLiteral("04/01/2006"));
    EXPECT_EQ(key(), QStringLiteral("02/01/2009"));
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT CLAVE, ORDEN, PROCESO FROM TA_MENU ORDER BY CLAVE"),
            session.gBaseDatos().gCnn);
    QStringList claves;
    for (; !rs.Eof(); rs.MoveNext()) {
        claves << rs.value(0).toString();
        EXPECT_EQ(rs.value(1).toString(), rs.value(0).toString());
        if (rs.value(0).toString() == QLatin1String("D6092")) {
            EXPECT_EQ(rs.value(2).toString(),
                      QStringLiteral("SHELL:CancelledVouchers.exe @ParametroAdicional="));
        }
    }
    EXPECT_EQ(claves,
              QStringList({"D010307", "D60", "D608050", "D6092", "D7551", "D7552", "D9850", "D989040"}));
}

TEST_F(Catalogue2007Y8Test, TheReplicaNoticeWaitsOnlyForAnOperatorWithTheBoxClear)
{
    struct Case {
        const char* name;
        const char* mode;
        bool solo;
        int notices;
        int scripts;
    } cases[] = {{"by hand", "", false, 1, 1},
                 {"automatic", "Automatica", false, 0, 1},
                 {"Solo Campos nuevos", "", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newRun();
        provideScripts(catalogue2007Y8());
        session.gParametroAdicional = QString::fromLatin1(c.mode);
        run->setSoloCamposNuevos(c.solo);
        const int before = ts.op.prompts().filter(QStringLiteral("RPL_C_MV_CPTE.SQL")).size();
        runStep(catalogue2007Y8(), QStringLiteral("13/07/2007"));
        EXPECT_EQ(ts.op.prompts().filter(QStringLiteral("RPL_C_MV_CPTE.SQL")).size() - before, c.notices);
        EXPECT_EQ(scriptsRun,
                  c.scripts ? QStringList(QStringLiteral("TRG_C_MV_CPTEXXX.SQL")) : QStringList());
    }
}

class AgendaKeyTest : public Catalogue2007Y8Test {
protected:
    // Whether the table refuses one more row with these values (ID, Numero, UNegocio).
    bool refuses(const char* values)
    {
        return !session.gBaseDatos()
                    .gCnn
                    .Execute(QStringLiteral("INSERT INTO Mv_AgendaNovedades (ID, Numero, UNegocio) VALUES ") +
                             QString::fromLatin1(values))
                    .ok();
    }
    QStringList agenda()
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT ID, NUMERO, UNEGOCIO, TEXTO FROM Mv_AgendaNovedades ORDER BY ID"),
                session.gBaseDatos().gCnn);
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(),
                            rs.value(3).toString());
        return out;
    }
    bool intact()
    {
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        return q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() &&
               q.value(0).toString() == QLatin1String("ok");
    }
};

TEST_F(AgendaKeyTest, TheKeyMovesToNumeroAndUnegocioWithTheRowsIntact)
{
    exec(QStringLiteral("CREATE TABLE Mv_AgendaNovedades (ID int NOT NULL, TEXTO nvarchar(50), CONSTRAINT "
                        "PK_Mv_AgendaNovedades PRIMARY KEY (ID))"));
    exec(QStringLiteral("INSERT INTO Mv_AgendaNovedades (ID, TEXTO) VALUES (1, 'uno')"));
    exec(QStringLiteral("INSERT INTO Mv_AgendaNovedades (ID, TEXTO) VALUES (2, 'dos')"));
    runStep(catalogue2007Y8(), QStringLiteral("14/07/2007"));
    EXPECT_TRUE(intact());
    EXPECT_EQ(agenda(), QStringList({"1|1|   1|uno", "2|2|   1|dos"}));
    EXPECT_TRUE(refuses("(3, 1, '   1')"));  // Numero and UNegocio of a row
    EXPECT_FALSE(refuses("(1, 9, '   1')")); // the ID of a row, no longer the key
    setKey(QStringLiteral("15/07/2007"));    // the database is still written and read
    EXPECT_EQ(key(), QStringLiteral("15/07/2007"));
}

TEST_F(AgendaKeyTest, RowsThatRepeatTheNewKeyKeepTheOldOne)
{
    exec(QStringLiteral(
        "CREATE TABLE Mv_AgendaNovedades (ID int NOT NULL, Numero int NOT NULL, UNegocio nvarchar(4) "
        "NOT NULL, TEXTO nvarchar(50), CONSTRAINT PK_Mv_AgendaNovedades PRIMARY KEY (ID))"));
    exec(QStringLiteral("INSERT INTO Mv_AgendaNovedades VALUES (1, 7, '1', 'uno')"));
    exec(QStringLiteral("INSERT INTO Mv_AgendaNovedades VALUES (2, 7, '1', 'dos')"));
    runStep(catalogue2007Y8(), QStringLiteral("14/07/2007"));
    EXPECT_TRUE(intact());
    EXPECT_EQ(agenda(), QStringList({"1|7|1|uno", "2|7|1|dos"}));
    EXPECT_TRUE(refuses("(1, 8, '1')")); // the old key on ID
}
