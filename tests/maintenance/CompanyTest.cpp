/*
 * Exercises CompanyComparison's chart-of-accounts and entries comparisons, its fiscal-year check
 * and the CEmpresas window that drives them, against two databases whose tables list their columns
 * in different orders. SetUp fills DESTINO first, then the connected EMPRESA with the source rows.
 * Each test queues the operator's answers on ts.op before calling the comparison, because the
 * comparison consumes those prompts in order. It then checks the outcome, the exact bytes of the
 * report files in the test directory, which files the launcher opened, and what landed in DESTINO.
 * copySwitch decides whether missing rows are only listed or also copied.
 */
#include "MaintenanceFixture.h"

#include "maintenance/CEmpresas.h"
#include "maintenance/CompanyComparison.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using maintenance::CEmpresas;
using maintenance::CompanyComparison;

namespace {

// ORIGEN is the connected EMPRESA; DESTINO has its columns in another order.
class CompanyTest : public MaintTest {
protected:
    // Builds DESTINO on its own connection and the source on the connected one, so both hold
    // tables with the same names but different rows.
    void SetUp() override
    {
        MaintTest::SetUp();
        // DESTINO already holds account 1 under another description and entry AS 2023-1-1, so
        // those rows never count as missing. Its extra EXTRA column must stay NULL after a copy.
        // The CHECK on CALLE makes any additional-data row with 'FALLA' fail, which is how the
        // tests force a copy error.
        ado::Connection& d = database(QStringLiteral("DESTINO"));
        for (const char* sql : {
                 "CREATE TABLE MA_CUENTAS (NIVEL int, DESCRIPCION nvarchar(100), CODIGO nvarchar(15) PRIMARY "
                 "KEY, "
                 "EXTRA int)",
                 "CREATE TABLE MA_CUENTASADIC (CALLE nvarchar(50) CHECK (CALLE <> 'FALLA'), CODIGO "
                 "nvarchar(15) "
                 "PRIMARY KEY)",
                 "CREATE TABLE MV_ASIENTOS (Id int IDENTITY(1,1) PRIMARY KEY, Importe money, [Debe-Haber] "
                 "nvarchar(1), Concepto nvarchar(100), Tipo_Reg nvarchar(2), Periodo int, Mes_Operativo int, "
                 "[numero asiento] int, secuencia int, CUENTA nvarchar(15), TC nvarchar(4), Sucursal "
                 "nvarchar(4), "
                 "Numero nvarchar(8), Letra nvarchar(1), fecha datetime, FECHAHORA_GRABACION datetime)",
                 "CREATE VIEW VT_ASIENTOS_SALDO AS SELECT Tipo_Reg, Periodo, Mes_Operativo, [numero "
                 "asiento], "
                 "SUM(Importe) AS Saldo FROM MV_ASIENTOS GROUP BY Tipo_Reg, Periodo, Mes_Operativo, [numero "
                 "asiento]",
                 "CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), GRUPO varchar(50), VALOR varchar(250))",
                 "INSERT INTO TA_CONFIGURACION VALUES ('FECHAOPERDESDE', 'DATOS', 'x'), ('FECHAOPERHASTA', "
                 "'DATOS', "
                 "'y')",
                 "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, NIVEL) VALUES ('1', 'OTRA DESCRIPCION', 1)",
                 "INSERT INTO MV_ASIENTOS (Tipo_Reg, Periodo, Mes_Operativo, [numero asiento], secuencia, "
                 "CUENTA, "
                 "Importe) VALUES ('AS', 2023, 1, 1, 1, '1', 5)",
             })
            execOn(d, sql);
        // The connection is closed here; destination() reopens it whenever a test reads DESTINO
        // afterwards.
        d.Close();
        // Source side. Account 3 has a NULL description and no additional data. Account 4's CALLE
        // is 'FALLA', so copying it breaks DESTINO's CHECK. In MV_EJERCICIOS, 2022 is closed and
        // cancelled and 2023 is open.
        for (const char* sql : {
                 "CREATE TABLE MA_CUENTAS (CODIGO nvarchar(15) PRIMARY KEY, DESCRIPCION nvarchar(100), NIVEL "
                 "int)",
                 "CREATE TABLE MA_CUENTASADIC (CODIGO nvarchar(15) PRIMARY KEY, CALLE nvarchar(50))",
                 "CREATE TABLE MV_ASIENTOS (Id int IDENTITY(1,1) PRIMARY KEY, Tipo_Reg nvarchar(2), Periodo "
                 "int, "
                 "Mes_Operativo int, [numero asiento] int, secuencia int, CUENTA nvarchar(15), TC "
                 "nvarchar(4), "
                 "Sucursal nvarchar(4), Numero nvarchar(8), Letra nvarchar(1), fecha datetime, Concepto "
                 "nvarchar(100), FECHAHORA_GRABACION datetime, Importe money, [Debe-Haber] nvarchar(1))",
                 "CREATE VIEW VT_ASIENTOS_SALDO AS SELECT Tipo_Reg, Periodo, Mes_Operativo, [numero "
                 "asiento], "
                 "SUM(Importe) AS Saldo FROM MV_ASIENTOS GROUP BY Tipo_Reg, Periodo, Mes_Operativo, [numero "
                 "asiento]",
                 "CREATE TABLE MV_EJERCICIOS (Periodo int, [Fecha DESDE] datetime, [Fecha Hasta] datetime, "
                 "Cerrado "
                 "int, Cancelacion int)",
                 "INSERT INTO MV_EJERCICIOS VALUES (2022, '20220101', '20221231', 1, 1)",
                 "INSERT INTO MV_EJERCICIOS VALUES (2023, '20230101', '20231231', 0, 0)",
                 "INSERT INTO MA_CUENTAS VALUES ('1', 'UNO', 1), ('2', 'DOS', 2), ('3', NULL, 3), ('4', "
                 "'CUATRO', 4)",
                 "INSERT INTO MA_CUENTASADIC VALUES ('2', 'CALLE 2'), ('4', 'FALLA')",
                 // Entry 1-1 is in both; 1-2 (two lines) and 2-5 (one line) only here.
                 "INSERT INTO MV_ASIENTOS (Tipo_Reg, Periodo, Mes_Operativo, [numero asiento], secuencia, "
                 "CUENTA, TC, "
                 "Sucursal, Numero, Letra, fecha, Concepto, FECHAHORA_GRABACION, Importe, [Debe-Haber]) "
                 "VALUES "
                 "('AS', 2023, 1, 1, 1, '1', 'FC', '0001', '00000001', 'A', '20230110', 'YA ESTA', "
                 "'20230110', 5, 'D'), "
                 "('AS', 2023, 1, 2, 2, '2', 'FC', '0001', '00000012', 'A', '20230115', 'SEGUNDA', "
                 "'2023-01-15T10:20:30', 7, 'H'), "
                 "('AS', 2023, 1, 2, 1, '1', 'FC', '0001', '00000012', 'A', '20230115', "
                 "'UN CONCEPTO MUY LARGO QUE PASA DE LOS CINCUENTA CARACTERES SIN DUDA', '2023-01-15T"
                 "10:20:30', "
                 "100.5, 'D'), "
                 "('AS', 2023, 2, 5, 1, '4', 'RC', '0002', '00000003', 'B', '20230201', 'TERCERA', "
                 "'20230201', 3, 'D')",
             })
            exec(QString::fromUtf8(sql));
        // Both comparisons write the summary file, and only the entries comparison writes the
        // list; tests compare their bytes exactly, CRLF line ends included.
        summary = ts.dir().file(QStringLiteral("ControlEmpresas.txt"));
        list = ts.dir().file(QStringLiteral("ControlE.txt"));
    }

    // Fields in order: destination server, destination database, source database, period and
    // month. The default month "0" lets the entries report cover months 1 and 2 alike.
    maintenance::ComparisonFields fields(const char* database = "DESTINO") const
    {
        return {QStringLiteral("sqlite"), QString::fromUtf8(database), QStringLiteral("EMPRESA"),
                QStringLiteral("2023"), QStringLiteral("0")};
    }

    // An absent file reads as "<missing>" rather than as empty, so a report that was never written
    // cannot match an expected empty one.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Reopens DESTINO when it is closed, then returns each row with its columns joined by '|' and
    // NULL written as "NULL", as the expectations show.
    QStringList destination(const char* sql)
    {
        ado::Connection& d = database(QStringLiteral("DESTINO"));
        if (d.State() != ado::adStateOpen)
            d.Open();
        return rows(sql, &d);
    }

    // Copies the missing accounts to DESTINO on `server` while the destination refuses every account's
    // additional data, and cancels at the first failure.
    CompanyComparison::Outcome copyUntilTheAdditionalDataFails(const QString& server)
    {
        // Every source CALLE becomes 'FALLA', so account 2, the first missing account, already
        // fails when its additional data is inserted.
        exec("UPDATE MA_CUENTASADIC SET CALLE = 'FALLA'");
        // The first answer confirms the copy; the second answers Yes to cancelling after the
        // failure, so the run ends Cancelled at account 2.
        ts.op.expectMessage(QStringLiteral("Esta seguro"), platform::Yes)
            .expectMessage(QStringLiteral("Cancelar proceso?"), platform::Yes);
        maintenance::ComparisonFields f = fields();
        // Only the server differs between the two callers, which decides whether the copy runs
        // inside a transaction.
        f.servidorDestino = server;
        CompanyComparison c(session);
        // A switch returning true makes the comparison insert the missing rows instead of only
        // listing them.
        c.copySwitch = [] { return true; };
        return c.compararPlanDeCuentas(f);
    }

    QString summary;
    QString list;
};

// The header names the destination as server/database, exactly as given in the fields.
const QByteArray kAccountsHeader =
    "Los REGISTROS mostrados a continuacion, no existen en la base sqlite/DESTINO\r\n";

} // namespace

// The window copies the session's connection into its boxes but leaves the password box empty even
// when a password is set. PERIODO shows "1", mes shows "0", and the SQL frame starts disabled.
TEST_F(CompanyTest, WindowShowsTheConnectionWithoutItsPassword)
{
    db().gUsuario = QStringLiteral("sa");
    db().gUserPassWord = QStringLiteral("secreta");
    CEmpresas w(session, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Controlar de Asientos Contables"));
    EXPECT_EQ(w.box(QStringLiteral("Serverori"))->text(), QStringLiteral("sqlite"));
    EXPECT_EQ(w.box(QStringLiteral("usuarioori"))->text(), QStringLiteral("sa"));
    EXPECT_EQ(w.box(QStringLiteral("passwordori"))->text(), QString());
    EXPECT_EQ(w.box(QStringLiteral("databaseori"))->text(), QStringLiteral("EMPRESA"));
    EXPECT_EQ(w.box(QStringLiteral("server"))->text(), QStringLiteral("sqlite"));
    EXPECT_EQ(w.box(QStringLiteral("PERIODO"))->text(), QStringLiteral("1"));
    EXPECT_EQ(w.box(QStringLiteral("mes"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.FrmSql->isEnabled());
}

// With no copySwitch, nothing is copied and DESTINO keeps its single account. The report lists
// accounts 2, 3 and 4, with account 3's NULL description written as "3-". Progress reports "i de
// 3" before each of the three accounts, then an empty label that clears it.
TEST_F(CompanyTest, AccountsReportListsWhatTheDestinationLacks)
{
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado, consulte el archivo ") + summary, platform::OK);
    CompanyComparison c(session);
    QStringList labels;
    c.progress = [&](const QString& t) { labels << t; };
    EXPECT_EQ(c.compararPlanDeCuentas(fields()), CompanyComparison::Outcome::Finished);
    EXPECT_EQ(bytes(summary), kAccountsHeader + "2-DOS\r\n3-\r\n4-CUATRO\r\n");
    EXPECT_EQ(labels, (QStringList{"Procesando Datos... Por Favor Espere...", "Procesando... 0 de 3",
                                   "Procesando... 1 de 3", "Procesando... 2 de 3", ""}));
    EXPECT_EQ(ts.launcher.opened, QStringList{summary});
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MA_CUENTAS"), QStringList{"1"});
}

// Answering No to the error prompt keeps going after account 4 fails. Accounts 2 and 3 land in
// their own columns despite DESTINO's other order, with EXTRA left NULL. Account 4 appears in
// neither table, so the account row and its additional data were undone together. Account 3 has no
// source additional data, so only account 2 gets a row there.
TEST_F(CompanyTest, AccountCopiesLandInTheirColumnsAndAFailedOneLeavesNeitherRow)
{
    ts.op
        .expectMessage(
            QStringLiteral("Esta seguro que desea insertar los datos nuevos, desde la base EMPRESA en la "
                           "base de datos DESTINO"),
            platform::Yes)
        .expectMessage(QStringLiteral("Se ha detectado un error:"), platform::No)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    CompanyComparison c(session);
    c.copySwitch = [] { return true; };
    EXPECT_EQ(c.compararPlanDeCuentas(fields()), CompanyComparison::Outcome::Finished);
    EXPECT_EQ(bytes(summary), kAccountsHeader +
                                  "2-DOS\r\n3-\r\n4-CUATRO\r\n********* error *************\r\n "
                                  "Cuenta: 4\r\n********* error *************\r\n");
    EXPECT_EQ(destination("SELECT CODIGO, DESCRIPCION, NIVEL, EXTRA FROM MA_CUENTAS ORDER BY CODIGO"),
              (QStringList{"1|OTRA DESCRIPCION|1|NULL", "2|DOS|2|NULL", "3|NULL|3|NULL"}));
    EXPECT_EQ(destination("SELECT CODIGO, CALLE FROM MA_CUENTASADIC"), QStringList{"2|CALLE 2"});
}

// Yes to "Cancelar proceso?" stops at account 2's error block and leaves the report unopened.
// Account 2 is rolled back, so DESTINO still holds only account 1.
TEST_F(CompanyTest, YesAfterAFailedCopyStopsWithTheReportClosed)
{
    exec("UPDATE MA_CUENTASADIC SET CALLE = 'FALLA'");
    ts.op.expectMessage(QStringLiteral("Esta seguro"), platform::Yes)
        .expectMessage(QStringLiteral("Cancelar proceso?"), platform::Yes);
    CompanyComparison c(session);
    c.copySwitch = [] { return true; };
    EXPECT_EQ(c.compararPlanDeCuentas(fields()), CompanyComparison::Outcome::Cancelled);
    EXPECT_EQ(bytes(summary), kAccountsHeader + "2-DOS\r\n********* error *************\r\n Cuenta: "
                                                "2\r\n********* error *************\r\n");
    EXPECT_TRUE(ts.launcher.opened.isEmpty());
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MA_CUENTAS"), QStringList{"1"});
}

// A database holding brackets and a statement, a server with a space, and an empty database are
// each refused with one message. No SQL is run and no report file is created.
TEST_F(CompanyTest, DestinationNamesThatAreNotNamesAreRefusedBeforeAnything)
{
    for (const auto& [server, database] :
         {std::pair{"sqlite", "x]; DROP TABLE y"}, std::pair{"a b", "DESTINO"}, std::pair{"sqlite", ""}}) {
        ts.op.expectMessage(QStringLiteral("deben ser nombres simples"), platform::OK);
        CompanyComparison c(session);
        maintenance::ComparisonFields f = fields(database);
        f.servidorDestino = QString::fromUtf8(server);
        EXPECT_EQ(c.compararPlanDeCuentas(f), CompanyComparison::Outcome::Refused);
    }
    // link.executed records every statement sent, so empty means the refusal happened before any
    // query.
    EXPECT_TRUE(link.executed.isEmpty());
    EXPECT_FALSE(QFile::exists(summary));
}

// An empty server gives a two-part [db].dbo. prefix, while a named server is bracketed ahead of
// the database. The comparison still finishes with the server cleared.
TEST_F(CompanyTest, EmptyServerNamesTheConnectedOne)
{
    EXPECT_EQ(CompanyComparison::destinationPrefix(QString(), QStringLiteral("DESTINO")),
              QStringLiteral("[DESTINO].dbo."));
    EXPECT_EQ(CompanyComparison::destinationPrefix(QStringLiteral("SRV\\INST"), QStringLiteral("EMP_2")),
              QStringLiteral("[SRV\\INST].[EMP_2].dbo."));
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    maintenance::ComparisonFields f = fields();
    f.servidorDestino.clear();
    CompanyComparison c(session);
    EXPECT_EQ(c.compararPlanDeCuentas(f), CompanyComparison::Outcome::Finished);
    EXPECT_TRUE(bytes(summary).endsWith("4-CUATRO\r\n"));
}

// A list of differences that could not be read is no comparison: after Abort neither the message nor the
// report may read as "nothing differs". Ignore passes the read over and ends as an empty list.
TEST_F(CompanyTest, MissingDestinationDatabaseIsReportedAndNotCreated)
{
    const QByteArray header =
        "Los REGISTROS mostrados a continuacion, no existen en la base sqlite/NOEXISTE\r\n";
    struct Case {
        const char* name;
        int answer;
        const char* endMessage;
        CompanyComparison::Outcome outcome;
        QByteArray report;
        bool opened;
    };
    for (const Case& c :
         {Case{"abort", platform::Abort, "Comparacion detenida: no se pudo leer la lista de diferencias",
               CompanyComparison::Outcome::Stopped,
               header + "PROCESO DETENIDO: no se pudo leer la lista de diferencias; este archivo no es una "
                        "comparacion completa.\r\n",
               false},
          Case{"ignore", platform::Ignore, "Proceso Finalizado", CompanyComparison::Outcome::Finished, header,
               true}}) {
        SCOPED_TRACE(c.name);
        // The launcher's record is cleared on each pass, so the Ignore case cannot inherit the
        // Abort case's result or the reverse.
        ts.launcher.opened.clear();
        ts.op.expectError(QString(), c.answer).expectMessage(QString::fromUtf8(c.endMessage), platform::OK);
        CompanyComparison comparison(session);
        QStringList labels;
        comparison.progress = [&](const QString& t) { labels << t; };
        EXPECT_EQ(comparison.compararPlanDeCuentas(fields("NOEXISTE")), c.outcome);
        EXPECT_EQ(bytes(summary), c.report);
        EXPECT_EQ(ts.launcher.opened.isEmpty(), !c.opened);
        EXPECT_EQ(labels.last(), QString());
        EXPECT_TRUE(ts.op.allAnswered());
    }
    // Reading a missing database must not create it; with SQLite, opening a missing file would
    // leave NOEXISTE.sqlite behind.
    EXPECT_FALSE(QFile::exists(ts.dir().file(QStringLiteral("NOEXISTE.sqlite"))));
}

// A destination on another server gets no transaction (it would be a distributed one): each insert commits
// alone, and an account that landed without its additional data is named as half-copied.
TEST_F(CompanyTest, AcrossServersEachInsertCommitsAloneAndAHalfCopiedAccountIsReported)
{
    // With server OTRO, account 2's MA_CUENTAS insert commits before its additional data fails. It
    // therefore stays in DESTINO, and the report names it as half-copied.
    EXPECT_EQ(copyUntilTheAdditionalDataFails(QStringLiteral("OTRO")), CompanyComparison::Outcome::Cancelled);
    EXPECT_EQ(bytes(summary),
              "Los REGISTROS mostrados a continuacion, no existen en la base OTRO/DESTINO\r\n"
              "2-DOS\r\n********* error *************\r\n Cuenta: 2 copiada a medias: esta en "
              "MA_CUENTAS, sin MA_CUENTASADIC\r\n********* error *************\r\n");
    EXPECT_EQ(destination("SELECT CODIGO FROM MA_CUENTAS ORDER BY CODIGO"), (QStringList{"1", "2"}));
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MA_CUENTASADIC"), QStringList{"0"});
}

// The connected server named in DESTINO is the same server: the copy keeps its transaction and its
// statements name no server (a four-part name of itself is a linked-server call).
TEST_F(CompanyTest, TheConnectedServerNamedInDestinoKeepsTheTransactionAndNamesNoServer)
{
    // " SQLite " differs from the connected "sqlite" only in spaces and case, yet it is treated as
    // the same server. Account 2 is rolled back, its error line carries no half-copied note, and
    // no statement names [SQLite].
    EXPECT_EQ(copyUntilTheAdditionalDataFails(QStringLiteral(" SQLite ")),
              CompanyComparison::Outcome::Cancelled);
    EXPECT_TRUE(bytes(summary).endsWith("\r\n Cuenta: 2\r\n********* error *************\r\n"));
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MA_CUENTAS"), QStringList{"1"});
    for (const QString& sql : link.executed)
        EXPECT_FALSE(sql.contains(QStringLiteral("[SQLite]"), Qt::CaseInsensitive)) << sql.toStdString();
}

// Entry 1-1 exists in DESTINO, so only 1-2 and 2-5 are reported. Each block opens with 64 dashes
// and a line with the type, branch, number, letter and date in dd/MM/yyyy. The concept is cut to
// 50 characters, ending at "...CINCUENTA CA". The recording time is shown with hours only when it
// is not midnight. After 63 dashes comes one line per account, in secuencia order: code,
// description, amount and D/H.
TEST_F(CompanyTest, EntriesReportsHoldEveryBlockAndTheList)
{
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado, consulte el archivo ") + summary, platform::OK);
    CompanyComparison c(session);
    EXPECT_EQ(c.compararAsientos(fields()), CompanyComparison::Outcome::Finished);
    const QByteArray a = QByteArray(64, '-') + "\r\n";
    const QByteArray e = QByteArray(63, '-') + "\r\n";
    EXPECT_EQ(bytes(summary),
              "Los asientos mostrados a continuacion, no existen en la base sqlite/DESTINO\r\n" + a +
                  " Asiento: 1-2 TC: FC ,0001 00000012 A Fecha: 15/01/2023\r\n"
                  "UN CONCEPTO MUY LARGO QUE PASA DE LOS CINCUENTA CA\r\n"
                  "(15/01/2023 10:20:30),\r\n" +
                  e + "1  UNO  100.5 D\r\n\r\n2  DOS  7 H\r\n\r\n" + a +
                  " Asiento: 2-5 TC: RC ,0002 00000003 B Fecha: 01/02/2023\r\nTERCERA\r\n(01/02/2023),\r\n" +
                  e + "4  CUATRO  3 D\r\n\r\n");
    // The list holds one comma-separated line per entry, ending with the destination as
    // server/database.
    EXPECT_EQ(bytes(list), QByteArray("1-2,FC ,0001 00000012 A,15/01/2023,sqlite/DESTINO\r\n"
                                      "2-5,RC ,0002 00000003 B,01/02/2023,sqlite/DESTINO\r\n"));
    EXPECT_EQ(ts.launcher.opened, (QStringList{summary, list}));
    // A comparison without copying leaves DESTINO's configuration values untouched.
    EXPECT_EQ(destination("SELECT VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"), (QStringList{"x", "y"}));
}

// With month 1, only entry 1-2 is copied; 2-5 from month 2 stays out. The copy sets the session
// period to 2023 and writes that year's start and end dates, from MV_EJERCICIOS, into DESTINO's
// configuration. The concept keeps its full length, and the lines keep their own secuencia.
TEST_F(CompanyTest, EntryCopiesLandInTheirColumnsWithTheYearsDates)
{
    ts.op.expectMessage(QStringLiteral("Esta seguro"), platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    CompanyComparison c(session);
    c.copySwitch = [] { return true; };
    maintenance::ComparisonFields f = fields();
    f.mes = QStringLiteral("1");
    EXPECT_EQ(c.compararAsientos(f), CompanyComparison::Outcome::Finished);
    EXPECT_EQ(session.gPeriodo, 2023);
    // Ordering by CLAVE puts FECHAOPERDESDE first, so the expected list reads start date then end
    // date.
    EXPECT_EQ(destination("SELECT VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"),
              (QStringList{"01/01/2023", "31/12/2023"}));
    EXPECT_EQ(
        destination(
            "SELECT Mes_Operativo, [numero asiento], secuencia, CUENTA, Importe, [Debe-Haber], Concepto "
            "FROM MV_ASIENTOS WHERE [numero asiento] = 2 ORDER BY secuencia"),
        (QStringList{"1|2|1|1|100.5|D|UN CONCEPTO MUY LARGO QUE PASA DE LOS CINCUENTA CARACTERES SIN DUDA",
                     "1|2|2|2|7|H|SEGUNDA"}));
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Mes_Operativo = 2"), QStringList{"0"});
}

TEST_F(CompanyTest, EntryCopyOfAYearMissingFromTheYearsLeavesTheDestinationDates)
{
    ts.op.expectMessage(QStringLiteral("Esta seguro"), platform::Yes)
        .expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    // No MV_EJERCICIOS row exists for 2030, and DESTINO's only entry is from 2023, so all four
    // source lines are missing at the destination.
    exec("UPDATE MV_ASIENTOS SET Periodo = 2030");
    CompanyComparison c(session);
    c.copySwitch = [] { return true; };
    maintenance::ComparisonFields f = fields();
    f.periodo = QStringLiteral("2030");
    EXPECT_EQ(c.compararAsientos(f), CompanyComparison::Outcome::Finished);
    // Without a year row there are no dates to write, so "x" and "y" stay, yet the copy itself
    // still runs.
    EXPECT_EQ(destination("SELECT VALOR FROM TA_CONFIGURACION ORDER BY CLAVE"), (QStringList{"x", "y"}));
    EXPECT_EQ(destination("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Periodo = 2030"), QStringList{"4"});
}

// Each case empties MV_EJERCICIOS, inserts its own rows and sets the period. A missing period row
// passes and leaves fhd untouched. A closed and/or cancelled period fails with its own message. A
// previous year with Cerrado 0 fails, while a NULL Cerrado passes.
TEST_F(CompanyTest, FiscalYearStateCheck)
{
    struct Case {
        const char* name;
        const char* years; // statements after emptying the table
        int periodo;
        bool result;
        const char* mensaje;
    };
    const Case cases[] = {
        {"no_years", "", 2023, false, "No se han creado Ejercicios!!!\rPara crear"},
        {"year_missing", "INSERT INTO MV_EJERCICIOS VALUES (2022, '20220101', '20221231', 1, 0)", 2030, true,
         ""},
        {"closed", "INSERT INTO MV_EJERCICIOS VALUES (2023, '20230101', '20231231', 1, 0)", 2023, false,
         "El Periodo tiene realizado el Cierre de libros contables "},
        {"cancelled", "INSERT INTO MV_EJERCICIOS VALUES (2023, '20230101', '20231231', 0, 1)", 2023, false,
         "El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados"},
        {"both", "INSERT INTO MV_EJERCICIOS VALUES (2023, '20230101', '20231231', 1, 1)", 2023, false,
         "El Periodo tiene realizado el Cierre y la Cancelacion de saldos de cuentas de resultados"},
        {"previous_open",
         "INSERT INTO MV_EJERCICIOS VALUES (2022, '20220101', '20221231', 0, 0), (2023, '20230101', "
         "'20231231', NULL, NULL)",
         2023, false, "El Periodo anterior (2022) no tiene realizado el cierre"},
        {"previous_null",
         "INSERT INTO MV_EJERCICIOS VALUES (2022, '20220101', '20221231', NULL, 0), (2023, '20230101', "
         "'20231231', 0, 0)",
         2023, true, ""},
        {"first_open", "INSERT INTO MV_EJERCICIOS VALUES (2023, '20230101', '20231231', 0, 0)", 2023, true,
         ""},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM MV_EJERCICIOS");
        if (*c.years)
            exec(c.years);
        // The check reads the period from the session, so it is set before every case.
        session.gPeriodo = qint16(c.periodo);
        QString mensaje, fhd = QStringLiteral("antes"), fhh = QStringLiteral("antes");
        // fhd and fhh start as "antes" so the test can tell whether the check overwrote them.
        EXPECT_EQ(CompanyComparison(session).ValidaEstadoPeriodoActual(mensaje, fhd, fhh), c.result)
            << c.name;
        if (c.result)
            EXPECT_TRUE(mensaje.isEmpty()) << c.name << ": " << mensaje.toStdString();
        else
            EXPECT_TRUE(mensaje.startsWith(QString::fromUtf8(c.mensaje)))
                << c.name << ": " << mensaje.toStdString();
        // fhd becomes "01/01/2023" whenever the period has a row, even when the check fails. It
        // stays "antes" only when there is no row for the period.
        if (c.periodo == 2030 || !*c.years)
            EXPECT_EQ(fhd, QStringLiteral("antes")) << c.name;
        else
            EXPECT_EQ(fhd, QStringLiteral("01/01/2023")) << c.name;
    }
}

TEST_F(CompanyTest, WindowRunsTheComparisonWithItsCopySwitch)
{
    CEmpresas w(session, nullptr);
    w.box(QStringLiteral("database"))->setText(QStringLiteral("DESTINO"));
    w.ChkInsertaPDC->setChecked(true);
    // With the copy box checked, the confirmation is answered with kEnter, which takes the default
    // No, so no report is written.
    ts.op.expectMessage(QStringLiteral("Esta seguro"), testsupport::ScriptedOperator::kEnter); // No
    w.CmdComparar_Click();
    EXPECT_FALSE(QFile::exists(summary));
    // Unchecked, the same click runs the report only. ArchivoControl then returns the summary
    // path, the message label is cleared and the button is enabled again.
    w.ChkInsertaPDC->setChecked(false);
    ts.op.expectMessage(QStringLiteral("Proceso Finalizado"), platform::OK);
    w.CmdComparar_Click();
    EXPECT_EQ(w.ArchivoControl(), summary);
    EXPECT_EQ(w.LblMensaje->text(), QString());
    EXPECT_TRUE(w.CmdComparar->isEnabled());
}
