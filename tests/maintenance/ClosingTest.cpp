/*
 * Tests marking a year's closing entry (ClosingMark and the window FrmMarcaCierre) and cancelling
 * a year's closing and opening (ClosingCancellation and the window CAsientosAnula). SetUp creates
 * years, entries and an audit table. Year 2022 is fully closed, 2023 is open from March, and the
 * three configuration keys start as 'antes'. state() snapshots the configuration, years, entries
 * and audit-row count, so a test can assert that a refused or failed run changed nothing. Operator
 * answers are scripted on ts.op in the order the questions are asked.
 */
#include "MaintenanceFixture.h"

#include "maintenance/CAsientosAnula.h"
#include "maintenance/ClosingCancellation.h"
#include "maintenance/FrmMarcaCierre.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using maintenance::ClosingCancellation;
using maintenance::ClosingMark;

namespace {

class ClosingTest : public MaintTest {
protected:
    void SetUp() override
    {
        MaintTest::SetUp();
        exec("CREATE TABLE MV_EJERCICIOS (Periodo int, [Fecha DESDE] datetime, [Fecha Hasta] datetime, "
             "Cerrado int, "
             "Cierre int, Cancelacion int, Apertura int)");
        exec("CREATE TABLE MV_ASIENTOS (Id int IDENTITY(1,1) PRIMARY KEY, Periodo int, Mes_Operativo int, "
             "[NUMERO ASIENTO] int, ESCIERRE int, es_saldo_apertura int)");
        exec("CREATE TABLE V_MV_CPTEACCIONES (TC varchar(4), IdComprobante varchar(20), IdComplemento int, "
             "Tipo_accion varchar(2), FECHAHORA datetime, Usuario varchar(50), PC varchar(50), SYSTEMUSER "
             "varchar(255), Proceso varchar(255), ProcesoLote varchar(25), Cuenta varchar(15))");
        // The four flags are all 1 for 2022 and all 0 for 2023, so cancelling 2022 shows which
        // flags are reset.
        exec("INSERT INTO MV_EJERCICIOS VALUES (2022, '20220101', '20221231', 1, 1, 1, 1)");
        exec("INSERT INTO MV_EJERCICIOS VALUES (2023, '20230301', '20240229', 0, 0, 0, 0)");
        for (const char* key : {"FECHAOPERDESDE", "FECHAOPERHASTA", "PERIODO"})
            exec(QStringLiteral(
                     "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', 'antes')")
                     .arg(QString::fromLatin1(key)));
        // Year 2022: entry 7 of month 12 is the closing one; 2023 opens in March.
        exec("INSERT INTO MV_ASIENTOS (Periodo, Mes_Operativo, [NUMERO ASIENTO], ESCIERRE, "
             "es_saldo_apertura) VALUES "
             "(2022, 12, 7, NULL, 0), (2022, 12, 7, 1, 0), (2022, 12, 8, NULL, 0), (2022, 11, 3, 1, 0), "
             "(2022, 12, 9, 0, 0), (2023, 3, 1, 0, 1), (2023, 4, 1, 0, 1), (2021, 12, 7, NULL, 0)");
    }

    // Rows are read in a fixed order so two snapshots compare equal exactly when nothing changed.
    QStringList state()
    {
        QStringList s = rows("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE");
        s << rows("SELECT * FROM MV_EJERCICIOS ORDER BY Periodo");
        s << rows("SELECT * FROM MV_ASIENTOS ORDER BY Id");
        s << rows("SELECT COUNT(*) FROM V_MV_CPTEACCIONES");
        return s;
    }
};

} // namespace

TEST_F(ClosingTest, SupervisorCodeUnlocksOnEnterOnly)
{
    maintenance::FrmMarcaCierre w(session);
    // A new window starts locked.
    EXPECT_FALSE(w.unlocked());
    struct Case {
        const char* typed;
        int key;
        bool unlocked;
    };
    // The code is checked only on Return or Enter, and letter case is ignored but blanks are not.
    // A non-Enter key with other text leaves the window unlocked, while a wrong code on Enter
    // locks it again. The first Accept button is enabled exactly when the window is unlocked.
    const Case cases[] = {{"druv@", Qt::Key_A, false},     {"druv@", Qt::Key_Return, true},
                          {"otra", Qt::Key_Tab, true},     {"DRUV@ ", Qt::Key_Enter, false},
                          {"DrUv@", Qt::Key_Return, true}, {" DRUV@", Qt::Key_Return, false}};
    for (const Case& c : cases) {
        w.TxtPass->setText(QString::fromUtf8(c.typed));
        w.TxtPass_KeyDown(c.key);
        EXPECT_EQ(w.unlocked(), c.unlocked) << c.typed;
        EXPECT_EQ(w.CmdAceptar[0]->isEnabled(), c.unlocked) << c.typed;
    }
}

TEST_F(ClosingTest, TypedNumbersThatAreNotNumbersWriteNothing)
{
    const QStringList before = state();
    ClosingMark mark(session);
    // Each bad month is refused before anything is written, including "13", which is a number but
    // out of range.
    for (const char* mes : {"1 OR 1=1", "x", "13"}) {
        ts.op.expectMessage(QStringLiteral("deben ser numeros"), platform::OK);
        EXPECT_EQ(mark.ejecutar({QStringLiteral("2022"), QString::fromLatin1(mes), QStringLiteral("7")}),
                  ClosingMark::Outcome::InvalidNumbers);
    }
    EXPECT_EQ(state(), before);
}

TEST_F(ClosingTest, NoToConfirmaLeavesConfigurationAndMarks)
{
    const QStringList before = state();
    ts.op.expectMessage(QStringLiteral("Confirma?"), platform::No);
    EXPECT_EQ(
        ClosingMark(session).ejecutar({QStringLiteral("2022"), QStringLiteral("12"), QStringLiteral("7")}),
        ClosingMark::Outcome::Declined);
    EXPECT_EQ(state(), before);
}

TEST_F(ClosingTest, MarkingWritesTheYearsDatesAndMarks)
{
    // The year is trimmed. The configuration dates come from the year's row in day/month/year
    // form. In month 12 of 2022, entry 7 gets ESCIERRE 1 and every other entry gets 0, while month
    // 11, other years and the 2021 row stay as they were.
    ts.op.expectMessage(QStringLiteral("Confirma?"), platform::Yes);
    EXPECT_EQ(
        ClosingMark(session).ejecutar({QStringLiteral(" 2022 "), QStringLiteral("12"), QStringLiteral("7")}),
        ClosingMark::Outcome::Marked);
    EXPECT_EQ(config("FECHAOPERDESDE"), QStringLiteral("01/01/2022"));
    EXPECT_EQ(config("FECHAOPERHASTA"), QStringLiteral("31/12/2022"));
    EXPECT_EQ(rows("SELECT Periodo, Mes_Operativo, [NUMERO ASIENTO], ESCIERRE FROM MV_ASIENTOS ORDER BY Id"),
              (QStringList{"2022|12|7|1", "2022|12|7|1", "2022|12|8|0", "2022|11|3|1", "2022|12|9|0",
                           "2023|3|1|0", "2023|4|1|0", "2021|12|7|NULL"}));
}

TEST_F(ClosingTest, MissingYearIsReportedAndChangesNothing)
{
    const QStringList before = state();
    ts.op.expectMessage(QStringLiteral("El Ejercicio informado es inexistente!!!"), platform::OK);
    EXPECT_EQ(
        ClosingMark(session).ejecutar({QStringLiteral("1999"), QStringLiteral("1"), QStringLiteral("1")}),
        ClosingMark::Outcome::NoYear);
    EXPECT_EQ(state(), before);
}

TEST_F(ClosingTest, ViewButtonsShowTheYearAndTheEntry)
{
    maintenance::FrmMarcaCierre w(session);
    QList<QPair<QString, int>> shown;
    // showGrid is replaced so each view button's statement is run here and its row count recorded.
    w.showGrid = [&](const QString& sql, const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Verifique si el asiento es el correcto"));
        shown << qMakePair(sql, int(maintenance::readGridRows(session, sql).rows.size()));
    };
    // Before unlocking, a view button shows nothing, so only the two clicks below are recorded.
    w.CmdAceptar_Click(1); // locked: nothing
    w.TxtPass->setText(QStringLiteral("DRUV@"));
    w.TxtPass_KeyDown(Qt::Key_Return);
    w.TxtEjercicio->setText(QStringLiteral("2022"));
    w.TxtMes->setText(QStringLiteral("12"));
    w.TxtAsiento->setText(QStringLiteral("7"));
    w.CmdAceptar[1]->click();
    w.CmdAceptar[2]->click();
    ASSERT_EQ(shown.size(), 2);
    // The first view lists all five entries of 2022 and the second lists the two rows of entry 7
    // in month 12.
    EXPECT_EQ(shown[0].second, 5);
    EXPECT_EQ(shown[1].second, 2);
}

TEST_F(ClosingTest, LoadProposesTheLastClosedYearAndItsClosingMonth)
{
    maintenance::CAsientosAnula w(session, nullptr);
    // Loading proposes 2022, the last year with Cerrado set, and 12 as its closing month.
    EXPECT_EQ(w.txtFields[0]->text(), QStringLiteral("2022"));
    EXPECT_EQ(w.txtFields[1]->text(), QStringLiteral("12"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Anulacion de Asientos de Cierre y Apertura"));
}

TEST_F(ClosingTest, NoAtAnyQuestionChangesNothing)
{
    const QStringList before = state();
    // The loop refuses the first, then the second, then the third question, answering Yes to the
    // ones before.
    for (int refused = 0; refused < 3; ++refused) {
        const char* fragments[] = {"-Confirma ...?", "-ESTA SEGURO ...?", "-DESEA CONTINUAR ...?"};
        for (int k = 0; k <= refused; ++k)
            ts.op.expectMessage(QString::fromLatin1(fragments[k]),
                                k == refused ? platform::No : platform::Yes);
        EXPECT_EQ(ClosingCancellation(session).ejecutar(QStringLiteral("2022"), QStringLiteral("12")),
                  ClosingCancellation::Outcome::Declined);
        EXPECT_EQ(state(), before) << refused;
    }
}

// Enter at a question that deletes or overwrites data answers No: each row names the question Enter meets
// after the ones before it were answered Si.
TEST_F(ClosingTest, EnterAtADestructiveQuestionChangesNothing)
{
    struct Case {
        const char* name;
        QStringList confirmedBefore;
        QString question;
        std::function<void(runtime::Session&)> run;
    };
    // A refused cancellation must end as Declined, whichever question Enter met.
    const auto cancellation = [](runtime::Session& s) {
        EXPECT_EQ(ClosingCancellation(s).ejecutar(QStringLiteral("2022"), QStringLiteral("12")),
                  ClosingCancellation::Outcome::Declined);
    };
    const Case cases[] = {
        {"cancellation_confirma", {}, QStringLiteral("-Confirma ...?"), cancellation},
        {"cancellation_esta_seguro",
         {QStringLiteral("-Confirma ...?")},
         QStringLiteral("-ESTA SEGURO ...?"),
         cancellation},
        {"cancellation_desea_continuar",
         {QStringLiteral("-Confirma ...?"), QStringLiteral("-ESTA SEGURO ...?")},
         QStringLiteral("-DESEA CONTINUAR ...?"),
         cancellation},
        {"closing_mark_confirma",
         {},
         QStringLiteral("Confirma?"),
         [](runtime::Session& s) {
             EXPECT_EQ(
                 ClosingMark(s).ejecutar({QStringLiteral("2022"), QStringLiteral("12"), QStringLiteral("7")}),
                 ClosingMark::Outcome::Declined);
         }},
    };
    // A single snapshot serves every case, since none of them may change anything.
    const QStringList before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& q : c.confirmedBefore)
            ts.op.expectMessage(q, platform::Yes);
        // kEnter answers with the message's default button, which must be No.
        ts.op.expectMessage(c.question, testsupport::ScriptedOperator::kEnter);
        c.run(session);
        EXPECT_EQ(ts.op.messageDefaults().last(), platform::No);
        EXPECT_EQ(state(), before);
    }
}

TEST_F(ClosingTest, MonthThatIsNoNumberDeletesNothing)
{
    const QStringList before = state();
    ts.op.expectMessage(QStringLiteral("Mes de Cierre un numero de 1 a 12"), platform::OK);
    EXPECT_EQ(ClosingCancellation(session).ejecutar(QStringLiteral("2022"), QStringLiteral("1 OR 1=1")),
              ClosingCancellation::Outcome::InvalidNumbers);
    EXPECT_EQ(state(), before);
}

// The third question shows the year and its period. Afterwards the configuration moves to 2023's
// dates and period, and every year's flags are zero. Only the 2022 entry with ESCIERRE 1 in month
// 12 and 2023's March opening entry are deleted. One audit row records the cancellation.
TEST_F(ClosingTest, CancellingAYearWithAFollowingYear)
{
    ts.op.expectMessage(QStringLiteral("-Confirma ...?"), platform::Yes)
        .expectMessage(QStringLiteral("-ESTA SEGURO ...?"), platform::Yes)
        .expectMessage(QStringLiteral("Ejercicio: 2022\r\nPeriodo 01/01/2022-31/12/2022"), platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado, ejercicio Activo:2023"), platform::OK);
    EXPECT_EQ(ClosingCancellation(session).ejecutar(QStringLiteral("2022"), QStringLiteral("12")),
              ClosingCancellation::Outcome::Cancelled);
    EXPECT_EQ(rows("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"),
              (QStringList{"FECHAOPERDESDE|01/03/2023", "FECHAOPERHASTA|29/02/2024", "PERIODO|2023"}));
    EXPECT_EQ(rows("SELECT Cerrado, Cierre, Cancelacion, Apertura FROM MV_EJERCICIOS ORDER BY Periodo"),
              (QStringList{"0|0|0|0", "0|0|0|0"}));
    EXPECT_EQ(
        rows("SELECT Periodo, Mes_Operativo, [NUMERO ASIENTO], ESCIERRE, es_saldo_apertura FROM MV_ASIENTOS "
             "ORDER BY Id"),
        (QStringList{"2022|12|7|NULL|0", "2022|12|8|NULL|0", "2022|11|3|1|0", "2022|12|9|0|0", "2023|4|1|0|1",
                     "2021|12|7|NULL|0"}));
    EXPECT_EQ(rows("SELECT TC, IdComprobante, Tipo_accion, SYSTEMUSER FROM V_MV_CPTEACCIONES"),
              QStringList{"  **|CANCELA|B|CANCELA CIERRE/APERTURA"});
}

TEST_F(ClosingTest, FailedSecondDeleteRollsEverythingBackAndWritesNoAuditRow)
{
    const QStringList before = state();
    // With the fragment set to the opening-entry condition, the second delete fails with an error
    // naming a missing table. The expected outcome is Failed with everything rolled back and no
    // audit row.
    link.fragment = QStringLiteral("es_saldo_apertura = 1");
    ts.op.expectMessage(QStringLiteral("-Confirma ...?"), platform::Yes)
        .expectMessage(QStringLiteral("-ESTA SEGURO ...?"), platform::Yes)
        .expectMessage(QStringLiteral("-DESEA CONTINUAR ...?"), platform::Yes)
        .expectMessage(QStringLiteral("TABLA_QUE_NO_EXISTE_X"), platform::OK);
    EXPECT_EQ(ClosingCancellation(session).ejecutar(QStringLiteral("2022"), QStringLiteral("12")),
              ClosingCancellation::Outcome::Failed);
    EXPECT_EQ(state(), before);
}

// No error number is involved when the following year lacks its start date: the message says what to do.
TEST_F(ClosingTest, AFollowingYearWithoutItsStartDateSaysWhatToDoAndChangesNothing)
{
    // After three Yes answers, the missing start date of the following year stops the run with
    // this message as its last prompt, and nothing is changed.
    exec("UPDATE MV_EJERCICIOS SET [Fecha DESDE] = NULL WHERE Periodo = 2023");
    const QStringList before = state();
    const QString text = QStringLiteral("El ejercicio 2023 no tiene Fecha DESDE: complete la Fecha DESDE del "
                                        "ejercicio 2023 y vuelva a ejecutar.");
    ts.op.expectMessage(QStringLiteral("-Confirma ...?"), platform::Yes)
        .expectMessage(QStringLiteral("-ESTA SEGURO ...?"), platform::Yes)
        .expectMessage(QStringLiteral("-DESEA CONTINUAR ...?"), platform::Yes)
        .expectMessage(text, platform::OK);
    EXPECT_EQ(ClosingCancellation(session).ejecutar(QStringLiteral("2022"), QStringLiteral("12")),
              ClosingCancellation::Outcome::Failed);
    EXPECT_EQ(ts.op.prompts().last(), QStringLiteral("message: ") + text);
    EXPECT_EQ(state(), before);
}
