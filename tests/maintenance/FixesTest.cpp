/*
 * Drives two maintenance windows against small tables built in each fixture's SetUp. The first is
 * FrmArticulos, whose ticked options repair stock costs, voucher surcharges, quantities and
 * journal dates. The second is frm_Svt_CCOSTOS with its CostCentreRepair, which trims blanks from
 * cost-centre codes. Tests tick options by index, press CmdEjecutar_Click and compare rows,
 * captions and the scripted operator's prompts. The fixture's FailOn link records each statement
 * and can act inside it, such as pressing the button again to stop or trying to close the window.
 * It can also make statements or reads that hold a fragment fail with the server's own error.
 */
#include "MaintenanceFixture.h"

#include "maintenance/FrmArticulos.h"
#include "maintenance/frm_Svt_CCOSTOS.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using maintenance::CostCentreRepair;
using maintenance::FrmArticulos;

namespace {

// Adds stock, article, voucher, sale-condition and journal tables. The journal has an update
// trigger that writes into LOG_FECHAS, so a test can tell whether the trigger was dropped or
// fired.
class FixesTest : public MaintTest {
protected:
    void SetUp() override
    {
        MaintTest::SetUp();
        // Seed values: article A1 costs 10 and A2 costs 0. Stock rows 1 and 4 of A1 cost 0, row 2
        // costs 5, and row 3 is A2 at 0. Voucher ...0001A has surcharge 0 and ...0002A has 3, both
        // under condition '   1', which carries 7.5. Journal row 1 has differing dates, row 2 has
        // equal ones, and row 3 has a NULL sub-ledger date.
        for (const char* sql : {
                 "CREATE TABLE V_MV_STOCK (ID int PRIMARY KEY, IDARTICULO nvarchar(25), COSTO money, "
                 "CANTIDAD float, "
                 "CANTIDADUD float, IDUNIDAD nvarchar(4), IDUNIDADBASE nvarchar(4))",
                 "CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25), COSTO money)",
                 "CREATE TABLE V_MV_CPTE (TC nvarchar(4), IDCOMPROBANTE nvarchar(13), PorcRecargo float, "
                 "IDCond_Cpra_Vta nvarchar(4))",
                 "CREATE TABLE V_TA_Cpra_Vta (IDCond_Cpra_Vta nvarchar(4), PorcRecargo float)",
                 "CREATE TABLE MV_ASIENTOS (Id int IDENTITY(1,1) PRIMARY KEY, FECHA datetime, FECHASUBDIARIO "
                 "datetime)",
                 "CREATE TABLE LOG_FECHAS (n int)",
                 "CREATE TRIGGER MV_Asientos_ValidaFechas ON MV_ASIENTOS FOR UPDATE AS INSERT INTO "
                 "LOG_FECHAS SELECT 1",
                 "INSERT INTO V_MA_ARTICULOS VALUES ('A1', 10), ('A2', 0)",
                 "INSERT INTO V_MV_STOCK VALUES (1, 'A1', 0, 1, 1, '   1', '   1'), (2, 'A1', 5, 1, 1, '   "
                 "1', "
                 "'   1'), (3, 'A2', 0, 1, 1, '   1', '   1'), (4, 'A1', 0, 1, 1, '   1', '   1')",
                 "INSERT INTO V_TA_Cpra_Vta VALUES ('   1', 7.5)",
                 "INSERT INTO V_MV_CPTE VALUES ('FC', '000100000001A', 0, '   1'), ('FC', '000100000002A', "
                 "3, '   1')",
                 "INSERT INTO MV_ASIENTOS (FECHA, FECHASUBDIARIO) VALUES ('20030101', '20030201'), "
                 "('20030301', "
                 "'20030301'), ('20030401', NULL)",
             })
            exec(QString::fromUtf8(sql));
    }

    // Runs the window with the chosen options.
    void run(FrmArticulos& w, std::initializer_list<int> options)
    {
        // Options are ticked by their index into ChkOpcion; a single click then starts the run
        // over all ticked boxes.
        for (int k : options)
            w.ChkOpcion[k]->setChecked(true);
        w.CmdEjecutar_Click();
    }
    // Journal rows in insertion order, each as 'FECHA|FECHASUBDIARIO'.
    QStringList dates() { return rows("SELECT FECHA, FECHASUBDIARIO FROM MV_ASIENTOS ORDER BY Id"); }
    bool triggerExists()
    {
        // Looks the trigger up by name in sysobjects, to tell whether the date exchange dropped it
        // or left it in place.
        return scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'MV_Asientos_ValidaFechas'").toInt() == 1;
    }
};

} // namespace

TEST_F(FixesTest, NoBoxTickedOnlyFlipsTheCaption)
{
    FrmArticulos w(session);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Actualizaciones"));
    const QStringList before = rows("SELECT * FROM V_MV_STOCK");
    // With nothing ticked, the click must send no statement, ask nothing and leave the caption as
    // Ejecutar.
    w.CmdEjecutar_Click();
    EXPECT_EQ(w.CmdEjecutar->text(), QStringLiteral("Ejecutar"));
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    EXPECT_EQ(rows("SELECT * FROM V_MV_STOCK"), before);
    EXPECT_TRUE(link.executed.isEmpty());
}

TEST_F(FixesTest, CostsAndSurchargesComeFromTheirSources)
{
    FrmArticulos w(session);
    QStringList captions;
    w.show();
    bool closed = false;
    // Runs inside every statement. The first capture records the caption and progress label
    // mid-run, and close() is attempted so its refusal during the run can be checked.
    link.onExecute = [&](const QString&) {
        captions << w.CmdEjecutar->text() + QLatin1Char('/') + w.LblDetalle->text();
        closed = closed || w.close();
    };
    // One finish message is scripted for each of the two ticked options.
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    run(w, {0, 1});
    // Only zero-cost rows whose article has a non-zero cost take it: rows 1 and 4 get A1's 10, row
    // 2 keeps its own 5, and row 3 stays 0 because A2 costs 0.
    EXPECT_EQ(rows("SELECT ID, COSTO FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"1|10", "2|5", "3|0", "4|10"}));
    // Only the zero surcharge is filled from its condition's 7.5; the voucher already at 3 keeps
    // it.
    EXPECT_EQ(rows("SELECT IDCOMPROBANTE, PorcRecargo FROM V_MV_CPTE ORDER BY IDCOMPROBANTE"),
              (QStringList{"000100000001A|7.5", "000100000002A|3"}));
    // Mid-run, the button reads CANCELAR and the label counts the two rows to update; afterwards
    // both go back.
    EXPECT_EQ(captions.first(), QStringLiteral("CANCELAR/Actualizando... 1 de 2"));
    EXPECT_FALSE(closed); // refused while the run goes on
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.LblDetalle->text(), QString());
    EXPECT_EQ(w.CmdEjecutar->text(), QStringLiteral("Ejecutar"));
}

TEST_F(FixesTest, StopDuringOptionZeroEndsItAfterItsRowAndStartsNoLaterOption)
{
    FrmArticulos w(session);
    // Pressing the button while it reads CANCELAR is the stop request, fired here from inside the
    // first cost update.
    link.onExecute = [&](const QString& sql) {
        if (sql.startsWith(QLatin1String("UPDATE V_MV_STOCK SET COSTO")) &&
            w.CmdEjecutar->text() == "CANCELAR")
            w.CmdEjecutar_Click();
    };
    ts.op.expectMessage(QStringLiteral("Proceso detenido por el operador"), platform::OK);
    run(w, {0, 1, 3});
    // The stop is honoured after row 1, so row 4 stays 0, the surcharge stays 0 and the journal
    // dates are not swapped: no later option starts.
    EXPECT_EQ(rows("SELECT ID, COSTO FROM V_MV_STOCK ORDER BY ID"),
              (QStringList{"1|10", "2|5", "3|0", "4|0"}));
    EXPECT_EQ(rows("SELECT PorcRecargo FROM V_MV_CPTE ORDER BY IDCOMPROBANTE"), (QStringList{"0", "3"}));
    EXPECT_EQ(dates().first(), QStringLiteral("2003-01-01 00:00:00|2003-02-01 00:00:00"));
    // The stop flag stays set once the run has ended.
    EXPECT_TRUE(w.engine().stopRequested());
}

TEST_F(FixesTest, QuantityPassesEndOnQuantitiesThatNeverAgree)
{
    // Rows 1 and 2 now disagree on quantity (2 against 1), and row 2 also gets a base unit other
    // than its unit. The run must still end, reporting one movement it could not correct.
    exec("UPDATE V_MV_STOCK SET CANTIDADUD = 2 WHERE ID IN (1, 2)");
    exec("UPDATE V_MV_STOCK SET IDUNIDADBASE = '   9' WHERE ID = 2");
    FrmArticulos w(session);
    ts.op.expectMessage(QStringLiteral("PROCESO 2 FINALIZADO\r\nMovimientos que no se pudieron corregir: 1"),
                        platform::OK);
    run(w, {2});
    EXPECT_EQ(w.LblDetalle->text(), QStringLiteral("Espere... Actualizando Stock... 1"));
}

TEST_F(FixesTest, DateExchangeSwapsAndMarksOnce)
{
    FrmArticulos w(session);
    // Today's date is fixed so that the stored mark and the repeat warning carry a known value.
    w.engine().today = [] { return QDate(2026, 12, 13); };
    ts.op.expectMessage(QStringLiteral("PROCESO 3 FINALIZADO"), platform::OK);
    run(w, {3});
    // Only row 1, whose dates differ, shows a swap; row 2's equal dates and row 3's NULL read the
    // same as before.
    EXPECT_EQ(dates(), (QStringList{"2003-02-01 00:00:00|2003-01-01 00:00:00",
                                    "2003-03-01 00:00:00|2003-03-01 00:00:00", "2003-04-01 00:00:00|NULL"}));
    // The mark is stored as dd/MM/yyyy. The trigger is gone and LOG_FECHAS is empty, so the swap
    // never fired it.
    EXPECT_EQ(config("UPDATE_CAMBIOFECHASUBDIARIO"), QStringLiteral("13/12/2026"));
    EXPECT_FALSE(triggerExists());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG_FECHAS").toInt(), 0);

    // A second click finds the mark and warns with its date before reporting completion. Row 1
    // reads the same as after the first run.
    ts.op.expectMessage(QStringLiteral("ESTE PROCESO YA FUE EJECUTADO EL 13/12/2026"), platform::OK)
        .expectMessage(QStringLiteral("PROCESO 3 FINALIZADO"), platform::OK);
    w.CmdEjecutar_Click();
    EXPECT_EQ(dates().first(), QStringLiteral("2003-02-01 00:00:00|2003-01-01 00:00:00"));
}

TEST_F(FixesTest, FailedDateExchangeSwapsNothingAndWritesNoMark)
{
    // Every statement holding the date update is swapped for one that fails, so the exchange hits
    // a server error.
    link.fragment = QStringLiteral("UPDATE MV_ASIENTOS SET FECHA");
    const QStringList before = dates();
    FrmArticulos w(session);
    ts.op.expectMessage(QStringLiteral("TABLA_QUE_NO_EXISTE_X"), platform::OK);
    run(w, {3});
    // After the failure no prompt may claim the option finished; the streamed text shows every
    // prompt if it does.
    EXPECT_FALSE(ts.op.prompts().join(QLatin1Char('\n')).contains(QStringLiteral("FINALIZADO")))
        << ts.op.prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dates(), before);
    // No mark row is written and the trigger still exists, so a failed exchange leaves table and
    // trigger as found.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_CONFIGURACION").toInt(), 0);
    EXPECT_TRUE(triggerExists());
}

// A read that fails shows its error; after Abortar, or Ignorar, no window claims the option finished.
TEST_F(FixesTest, AFailedReadEndsItsOptionWithoutSayingItFinished)
{
    // Each case names the option, the read made to fail, and the operator's answer to the error
    // dialog.
    struct Case {
        const char* name;
        int option;
        const char* failingRead;
        int answer;
    };
    const Case cases[] = {
        {"exchange_count_aborted", 3, "SELECT COUNT(*) AS N FROM MV_ASIENTOS", platform::Abort},
        {"exchange_count_ignored", 3, "SELECT COUNT(*) AS N FROM MV_ASIENTOS", platform::Ignore},
        {"quantity_count_aborted", 2, "SELECT COUNT(*) AS N FROM V_MV_STOCK", platform::Abort},
        {"costs_select_aborted", 0, "V_MA_ARTICULOS.COSTO AS COSTOART", platform::Abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failing read is set before a fresh window is built, so each round starts with a new
        // window.
        link.readFragment = QString::fromLatin1(c.failingRead);
        FrmArticulos w(session);
        ts.op.expectError(QStringLiteral("TABLA_QUE_NO_EXISTE_X"), c.answer);
        run(w, {c.option});
        EXPECT_TRUE(ts.op.allAnswered());
        const QString seen = ts.op.prompts().join(QLatin1Char('\n'));
        EXPECT_FALSE(seen.contains(QStringLiteral("FINALIZADO"), Qt::CaseInsensitive)) << seen.toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("NO HAY DATOS"))) << seen.toStdString();
        // Abort must set the stop flag and Ignore must leave it clear; either way the option
        // reports neither success nor no data.
        EXPECT_EQ(w.engine().stopRequested(), c.answer == platform::Abort);
        EXPECT_EQ(w.CmdEjecutar->text(), QStringLiteral("Ejecutar"));
    }
}

namespace {

// Seeds a code with leading blanks (' 12'), one with an inner blank ('A B') and a plain one ('7').
// References to them are stored in MA_CUENTASCCOSTO and MV_ASIENTOSCCOSTO. ' 12' also has a quoted
// description and NULL TRANSMISION and TITULO.
class CostCentreTest : public MaintTest {
protected:
    void SetUp() override
    {
        MaintTest::SetUp();
        for (const char* sql : {
                 "CREATE TABLE TA_CCOSTO (CODIGO nvarchar(10) PRIMARY KEY, DESCRIPCION nvarchar(50), "
                 "FECHAHORA_GRABACION datetime, FECHAHORA_MODIFICACION datetime, TRANSMISION bit, RECEPCION "
                 "bit, "
                 "TITULO bit)",
                 "CREATE TABLE MA_CUENTASCCOSTO (CUENTA nvarchar(15), CCOSTO nvarchar(10))",
                 "CREATE TABLE MV_ASIENTOSCCOSTO (ID int, CCOSTO nvarchar(10))",
                 "INSERT INTO TA_CCOSTO VALUES (' 12', 'O''NEIL', '2020-05-06T07:08:09', NULL, NULL, 1, "
                 "NULL), "
                 "('A B', 'INTERIOR', '20200101', NULL, 0, 0, 0), ('7', 'SIETE', '20200101', NULL, 0, 0, "
                 "0)",
                 "INSERT INTO MA_CUENTASCCOSTO VALUES ('111', ' 12'), ('112', 'A B')",
                 "INSERT INTO MV_ASIENTOSCCOSTO VALUES (1, ' 12'), (2, ' 12'), (3, '7')",
             })
            exec(QString::fromUtf8(sql));
    }
    // Every column of TA_CCOSTO ordered by code, so a rewrite can be checked to carry each field
    // over.
    QStringList centres()
    {
        return rows("SELECT CODIGO, DESCRIPCION, FECHAHORA_GRABACION, FECHAHORA_MODIFICACION, TRANSMISION, "
                    "RECEPCION, "
                    "TITULO FROM TA_CCOSTO ORDER BY CODIGO");
    }
};

} // namespace

TEST_F(CostCentreTest, BlanksAroundACodeAreRemovedEverywhere)
{
    maintenance::frm_Svt_CCOSTOS w(session);
    // The clock is fixed so that the modification time stamped on a rewritten row is predictable.
    w.engine().now = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)); };
    w.CmdEjecutar_Click();
    // Only ' 12' changes: it keeps O'NEIL and its creation time, gets the fixed modification time,
    // and its NULL flags come out 0. 'A B' keeps its inner blank.
    EXPECT_EQ(centres(), (QStringList{"12|O'NEIL|2020-05-06 07:08:09|2026-12-13 10:00:00|0|1|0",
                                      "7|SIETE|2020-01-01 00:00:00|NULL|0|0|0",
                                      "A B|INTERIOR|2020-01-01 00:00:00|NULL|0|0|0"}));
    EXPECT_EQ(rows("SELECT CCOSTO FROM MA_CUENTASCCOSTO ORDER BY CUENTA"), (QStringList{"12", "A B"}));
    EXPECT_EQ(rows("SELECT CCOSTO FROM MV_ASIENTOSCCOSTO ORDER BY ID"), (QStringList{"12", "12", "7"}));
    // The last progress text is left on the label, and the button is enabled again after the run.
    EXPECT_EQ(w.LblMensaje->text(), QStringLiteral("Actualizando MV_ASIENTOSCCOSTO 1 de 2"));
    EXPECT_TRUE(w.CmdEjecutar->isEnabled());
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_F(CostCentreTest, ACodeAlreadyPresentRollsItsRowBackAndStops)
{
    // ' 7' trims to '7', which already exists, so rewriting it breaks the primary key.
    exec("INSERT INTO TA_CCOSTO VALUES (' 7', 'OTRO SIETE', '20200101', NULL, 0, 0, 0)");
    exec("INSERT INTO MA_CUENTASCCOSTO VALUES ('113', ' 7')");
    ts.op.expectMessage(QStringLiteral("duplicate"), platform::OK);
    EXPECT_EQ(CostCentreRepair(session).ejecutar(), CostCentreRepair::Outcome::Failed);
    // ' 12' stays rewritten, while ' 7' and its account reference stay untouched: only the failing
    // row is rolled back, and the run reports Failed.
    EXPECT_EQ(rows("SELECT CODIGO FROM TA_CCOSTO ORDER BY CODIGO"), (QStringList{" 7", "12", "7", "A B"}));
    EXPECT_EQ(rows("SELECT CCOSTO FROM MA_CUENTASCCOSTO ORDER BY CUENTA"), (QStringList{"12", "A B", " 7"}));
}

TEST_F(CostCentreTest, SalirAsksFirst)
{
    maintenance::frm_Svt_CCOSTOS w(session);
    w.show();
    // Answering No keeps the window shown; the second try, answered Yes, hides it.
    ts.op.expectMessage(QStringLiteral("Desea Salir de Este proceso?"), platform::No);
    w.CmdSalir_Click();
    EXPECT_TRUE(w.isVisible());
    ts.op.expectMessage(QStringLiteral("Desea Salir de Este proceso?"), platform::Yes);
    w.CmdSalir_Click();
    EXPECT_FALSE(w.isVisible());
}
