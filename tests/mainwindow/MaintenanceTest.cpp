#include "StartupFixture.h"

#include "mainwindow/MaintenanceCommands.h"

using mainwindow::MaintenanceCommands;

namespace {

int rows(dbaccess::DB_Dll& db, const QString& table)
{
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM @Admin_") + table, rs);
    return rs.State() == ado::adStateOpen && !rs.Eof() ? rs.value(0).toInt() : -1;
}

} // namespace

TEST(MovementTables, PrefixesMatchWithoutRegardToCaseAndOnlyBaseTables)
{
    struct Case {
        const char* name;
        const char* type;
        bool emptied;
    };
    const Case cases[] = {{"MV_ARTICULOS", "TABLE", true}, {"mv_x", "table", true},
                          {"V_MVX", "TABLE", true},        {"c_mv_cpte", "TABLE", true},
                          {"VMV_X", "TABLE", false},       {"MV_VISTA", "VIEW", false},
                          {"MA_ARTICULOS", "TABLE", false}};
    for (const Case& c : cases)
        EXPECT_EQ(
            MaintenanceCommands::isMovementTable(QString::fromLatin1(c.name), QString::fromLatin1(c.type)),
            c.emptied)
            << c.name;
}

class MaintenanceTest : public StartupTest {
protected:
    void SetUp() override
    {
        mainwindow::StartupSequence seq(session, globals, update, sink());
        ASSERT_TRUE(seq.conectar(kEmbedded));
        dbaccess::DB_Dll& db = session.gBaseDatos();
        for (const char* t : {"MV_ARTICULOS", "mv_x", "VMV_X", "AC_Saldos"}) {
            const QString name = QString::fromLatin1(t);
            db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (ID int)"));
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (ID) VALUES (1)"));
        }
    }
    void answerCode(const char* code)
    {
        ts.op.expectInput(QStringLiteral("clave Supervisor"),
                          platform::InputAnswer::value(QString::fromLatin1(code)));
    }
};

TEST_F(MaintenanceTest, VaciarMovimientosEmptiesMovementAndFixedTablesAfterTwoConfirmations)
{
    ts.op.setStrict(false); // fixed tables this database lacks are reported one by one
    answerCode("druv@");
    ts.op.expectMessage(QStringLiteral("-CONFIRMA?"), platform::Yes);
    ts.op.expectMessage(QStringLiteral("VUELVA A CONFIRMAR"), platform::Yes);
    MaintenanceCommands c(session, globals, kEmbedded);
    c.VaciarMovimientos();
    dbaccess::DB_Dll& db = session.gBaseDatos();
    EXPECT_EQ(rows(db, QStringLiteral("MV_ARTICULOS")), 0);
    EXPECT_EQ(rows(db, QStringLiteral("mv_x")), 0);
    EXPECT_EQ(rows(db, QStringLiteral("AC_Saldos")), 0);
    EXPECT_EQ(rows(db, QStringLiteral("VMV_X")), 1);
    EXPECT_FALSE(ts.exit.ended);
    EXPECT_TRUE(ts.op.waitLog().contains(QStringLiteral("hide")));
}

TEST_F(MaintenanceTest, NoAtEitherConfirmationEmptiesNothing)
{
    for (int no = 0; no < 2; ++no) {
        answerCode("DRUV@");
        ts.op.expectMessage(QStringLiteral("-CONFIRMA?"), no == 0 ? platform::No : platform::Yes);
        if (no == 1)
            ts.op.expectMessage(QStringLiteral("VUELVA A CONFIRMAR"), platform::No);
        MaintenanceCommands c(session, globals, kEmbedded);
        c.VaciarMovimientos();
    }
    EXPECT_EQ(rows(session.gBaseDatos(), QStringLiteral("MV_ARTICULOS")), 1);
}

TEST_F(MaintenanceTest, AWrongSupervisorCodeEndsTheProgram)
{
    answerCode("otra");
    MaintenanceCommands c(session, globals, kEmbedded);
    c.VaciarMovimientos();
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_EQ(rows(session.gBaseDatos(), QStringLiteral("MV_ARTICULOS")), 1);
}

TEST_F(MaintenanceTest, ReconectarOpensTheConnectionAgainAndCerrarLeavesTheFlag)
{
    MaintenanceCommands c(session, globals, kEmbedded);
    int panels = 0;
    c.verSSPanel = [&panels] { ++panels; };
    c.CerrarConexion();
    EXPECT_TRUE(session.gBaseDatos().gOpenFlag);
    EXPECT_EQ(session.gBaseDatos().gCnn.State(), ado::adStateClosed);
    c.Reconectar();
    EXPECT_EQ(session.gBaseDatos().gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(panels, 1);
}

// Enter at each question of the internal operations that deletes or overwrites data answers No.
TEST_F(MaintenanceTest, EnterAtADestructiveQuestionDoesNothing)
{
    struct Case {
        const char* name;
        bool supervisorCode;
        QStringList confirmedBefore;
        QString question;
        void (MaintenanceCommands::*run)();
    };
    const Case cases[] = {
        {"vaciar_confirma", true, {}, QStringLiteral("-CONFIRMA?"), &MaintenanceCommands::VaciarMovimientos},
        {"vaciar_vuelva_a_confirmar",
         true,
         {QStringLiteral("-CONFIRMA?")},
         QStringLiteral("VUELVA A CONFIRMAR"),
         &MaintenanceCommands::VaciarMovimientos},
        {"datos_por_defecto",
         false,
         {},
         QStringLiteral("instalaciones nuevas"),
         &MaintenanceCommands::CargarDatosPorDefecto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.supervisorCode)
            answerCode("DRUV@");
        for (const QString& q : c.confirmedBefore)
            ts.op.expectMessage(q, platform::Yes);
        ts.op.expectMessage(c.question, testsupport::ScriptedOperator::kEnter);
        MaintenanceCommands commands(session, globals, kEmbedded);
        bool loaded = false;
        commands.defaultDataRunner = [&loaded] { loaded = true; };
        (commands.*c.run)();
        EXPECT_TRUE(ts.op.allAnswered());
        EXPECT_EQ(ts.op.messageDefaults().last(), platform::No);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(rows(session.gBaseDatos(), QStringLiteral("MV_ARTICULOS")), 1);
    }
}
