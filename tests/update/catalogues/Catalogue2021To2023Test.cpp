/*
 * Checks the 2021–2023 part of catalogue2023: fixed tallies per stretch, the numbering of
 * generated offer columns, whole runs from 04/01/2021 and from 15/01/2018, the empty step at
 * 21/11/2023, and resuming after a StopRun. The other tests build the tables that one step or
 * routine touches and run it through the CatalogueCallTest fixture, sometimes after swapping its
 * script runner, statement hook or run object. Results are read back with count and value.
 * LabelRun and checkDigit are there only to observe and recompute what codigosBarraCAE produces.
 */
#include "CatalogueSupport.h"

#include "update/catalogues/Catalogue2023Years.h"
#include "update/catalogues/Catalogues.h"

#include <QFile>

using namespace catalogues;

namespace {

// Counts for named actions of these years, passed to tally::expect with every stretch.
const QHash<QString, tally::Named> kNamedTo2023 = {
    {QStringLiteral("codigosBarraCAE"), {.statements = 1}},
    {QStringLiteral("CopiaMotivoVentaInput DF"), {.tasks = 1}},
    {QStringLiteral("triggers off on mv_asientos"), {.statements = 1}},
    {QStringLiteral("V_MV_Stock credit notes of October to December 2023"), {.statements = 1}},
};

// clang-format off
const tally::Stated kYears[] = {
    {.name = "2021", .from = "01/01/2021", .to = "31/12/2021",
     .steps = 42, .keys = 42, .empty = 3, .columns = 86, .distinctColumns = 84, .tables = 11, .scripts = 56,
     .scriptFiles = 38, .scriptsWithDrops = 56, .statsScripts = 0, .statements = 4, .menuStatements = 0,
     .settings = 0, .settingReads = 0, .tasks = 1, .logLines = 0, .keyWritesNow = 2},
    {.name = "2022, January to July", .from = "01/01/2022", .to = "19/07/2022",
     .steps = 32, .keys = 33, .empty = 0, .columns = 37, .distinctColumns = 37, .tables = 8, .scripts = 24,
     .scriptFiles = 22, .scriptsWithDrops = 23, .statements = 24, .menuStatements = 14, .settings = 2,
     .settingReads = 0, .tasks = 1},
    {.name = "2022, July to December", .from = "20/07/2022", .to = "31/12/2022",
     .steps = 34, .keys = 34, .empty = 1, .columns = 13, .distinctColumns = 13, .tables = 8, .scripts = 39,
     .scriptFiles = 34, .scriptsWithDrops = 39, .statements = 10, .menuStatements = 5, .settings = 0,
     .settingReads = 1, .tasks = 0},
    {.name = "2023", .from = "01/01/2023", .to = "31/12/2023",
     .steps = 23, .keys = 23, .empty = 3, .columns = 6, .scripts = 16, .scriptFiles = 14, .scriptsWithDrops = 16,
     .statements = 3, .menuStatements = 1, .settings = 11, .settingReads = 7, .tasks = 1, .logLines = 1},
};
// clang-format on

// The check digit computed apart: odd positions times 3 plus even positions, up to a multiple of 10.
int checkDigit(const QString& digits)
{
    // Index 0 is the first position, so one-based positions 1, 3 and 5 take weight 3. For "123"
    // the sum is 3 + 2 + 9 = 14 and the digit is (10 − 4) % 10 = 6, while a sum ending in 0 gives
    // (10 − 0) % 10 = 0.
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i)
        sum += (digits.at(i).digitValue()) * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// Keeps every caption and back colour the label is given.
class LabelRun : public UpdateRun {
public:
    using UpdateRun::UpdateRun;
    // Forwards to the base first, then records the call. A call without a colour is stored as the
    // fixed value 0xDEAD, so colours stays the same length as captions.
    void setLblMensaje(const QString& text, std::optional<quint32> colour) override
    {
        UpdateRun::setLblMensaje(text, colour);
        captions << text;
        colours << colour.value_or(0xDEAD);
    }
    // Parallel lists: entry i of each comes from the same call.
    QStringList captions;
    QList<quint32> colours;
};

} // namespace

TEST(Catalogue2021To2023Tally, EachStretchHasTheStatedCounts)
{
    for (const tally::Stated& s : kYears)
        tally::expect(catalogue2023(), s, kNamedTo2023);
    // 296 = 48 steps of 2017 + 117 of 2018–2020 + 131 of 2021–2023 (42 + 32 + 34 + 23).
    EXPECT_EQ(catalogue2023().steps.size() + catalogue2017().steps.size(), 296u);
}

TEST(Catalogue2021To2023Tally, TheNumberedOfferColumnsRunFrom1To11WithoutLeadingZeros)
{
    QStringList names;
    // Only AddColumn actions on AUX_BORRADOR_PRECIOS are kept, in action order.
    for (const Action& a : catalogue2023().find(QStringLiteral("23/10/2021"))->actions)
        if (const auto* c = std::get_if<AddColumn>(&a.v);
            c && c->table == QLatin1String("AUX_BORRADOR_PRECIOS"))
            names << c->column;
    // 66 = 6 columns for each of the numbers 1 to 11. The first six are the set for _1, so index
    // 60 = 6 × 10 starts the set for _11.
    ASSERT_EQ(names.size(), 66);
    EXPECT_EQ(names.mid(0, 6), (QStringList{"PrecioOferta9_1", "PrecioOferta10_1", "PrecioOferta9ANT_1",
                                            "PrecioOferta10ANT_1", "CantidadOf2_1", "CantidadOf3_1"}));
    EXPECT_EQ(names.at(60), QStringLiteral("PrecioOferta9_11"));
    // No "_0" anywhere rules out zero-padded suffixes such as _01.
    EXPECT_FALSE(names.join(QLatin1Char(',')).contains(QLatin1String("_0")));
}

class Catalogue2021To2023Test : public CatalogueCallTest {};

TEST_F(Catalogue2021To2023Test, From04012021TheCatalogueEndsAt15012024)
{
    call(catalogue2023(), QStringLiteral("04/01/2021"));
    // The Codigos Postales progress line appears among the key lines exactly once, and the last
    // line is the closing message.
    EXPECT_EQ(link.keyWrites, 126);
    EXPECT_EQ(keyLines().size(), 127);
    EXPECT_EQ(keyLines().filter(QStringLiteral("Codigos Postales")),
              QStringList{QStringLiteral("15/08/2023 Codigos Postales, espere...")});
    EXPECT_EQ(key(), QStringLiteral("15/01/2024"));
    EXPECT_EQ(lines().last(), QStringLiteral("ACTUALIZACION FINALIZADA.."));
}

TEST_F(Catalogue2021To2023Test, TheWholeCatalogueFrom15012018)
{
    call(catalogue2023(), QStringLiteral("15/01/2018"));
    // Of the 242 writes, 126 come from 04/01/2021 on, as in the test above, which leaves 116
    // before that date; the key lines again exceed the writes by one.
    EXPECT_EQ(link.keyWrites, 242);
    EXPECT_EQ(keyLines().size(), 243);
    EXPECT_EQ(key(), QStringLiteral("15/01/2024"));
}

TEST_F(Catalogue2021To2023Test, AKeyFrom07To21112023RunsTheEmptyStepAndWrites23112023)
{
    // Whether it starts at the empty step's own key or anywhere from 07/11/2023 to 20/11/2023, a
    // run must pass through 21/11/2023 and go straight on to 23/11/2023.
    for (const char* from : {"21/11/2023", "07/11/2023", "20/11/2023"}) {
        SCOPED_TRACE(from);
        // Emptied before each call so that each start's key lines are read on their own.
        run->setText1(QString());
        call(catalogue2023(), QString::fromLatin1(from));
        const QStringList keys = keyLines();
        const qsizetype empty = keys.indexOf(QStringLiteral("21/11/2023"));
        // On failure, ASSERT ends the whole test, so the remaining starts in the list are not
        // tried.
        ASSERT_GE(empty, 0);
        EXPECT_EQ(keys.value(empty + 1), QStringLiteral("23/11/2023"));
        EXPECT_FALSE(keys.contains(QStringLiteral("22/11/2023")));
    }
}

TEST_F(Catalogue2021To2023Test, AStopInside05022021AfterItsEarlyKeyWriteLeavesTheStepToRunAgainWithItsColumns)
{
    // The table has only its id column, so the columns checked at the end exist only if the step
    // adds them.
    exec(QStringLiteral("CREATE TABLE V_MV_CPTE_ELECTRONICOS (IdRequerimiento int NULL)"));
    // The original runner is kept so it can be restored for the second run.
    const auto scriptRunner = run->scriptRunner;
    // Only the Aux_MV_CpteQR.SQL script stops the run; every other script does nothing.
    run->scriptRunner = [](const QString& path, const ScriptRun&, bool&) {
        if (path.endsWith(QLatin1String("Aux_MV_CpteQR.SQL"), Qt::CaseInsensitive))
            throw StopRun(QStringLiteral("injected"));
    };
    // Opening with WriteOnly creates an empty file at the script path, so a file exists there
    // while the step runs.
    QFile(run->scriptPath(QStringLiteral("Aux_MV_CpteQR.SQL"))).open(QIODevice::WriteOnly);
    const catalogues::Catalogue stretch = upTo(catalogue2023(), QStringLiteral("06/02/2021"));
    // StopRun leaves call instead of being caught inside the run.
    EXPECT_THROW(call(stretch, QStringLiteral("05/02/2021")), StopRun);
    // The key written first went back with the step.
    EXPECT_EQ(key(), QStringLiteral("05/02/2021"));

    run->scriptRunner = scriptRunner;
    QString ultima;
    bool pregunta = false, noActualizar = false;
    // Running the same stretch again with the real runner ends at 06/02/2021 and leaves both
    // columns in place.
    run->runCatalogue(stretch, ultima, pregunta, noActualizar);
    EXPECT_EQ(key(), QStringLiteral("06/02/2021"));
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_CPTE_ELECTRONICOS"),
                                                   QStringLiteral("CodigoBarraCAE")));
    EXPECT_TRUE(session.gBaseDatos().ExisteCampoDB(QStringLiteral("V_MV_CPTE_ELECTRONICOS"),
                                                   QStringLiteral("Archivado")));
}

TEST_F(Catalogue2021To2023Test, MissingBarcodesAreBuiltWithTheirCheckDigit)
{
    exec(QStringLiteral(
        "CREATE TABLE V_MV_CPTE_ELECTRONICOS (IdRequerimiento int NULL, TC nvarchar(4) NULL, "
        "IdComprobante nvarchar(13) NULL, Tipo_Cpte nvarchar(3) NULL, Punto_Vta nvarchar(5) NULL, "
        "CAE nvarchar(20) NULL, VtoCAE nvarchar(10) NULL, CodigoBarraCAE nvarchar(100) NULL, "
        "Archivado bit NULL)"));
    exec(QStringLiteral(
        "CREATE TABLE V_MV_CPTE (TC nvarchar(4) NULL, IDCOMPROBANTE nvarchar(13) NULL, UNEGOCIO "
        "nvarchar(4) NULL)"));
    exec(QStringLiteral("CREATE TABLE V_TA_UnidadNegocio (Codigo nvarchar(4) NULL, usaefc int NULL, cuit "
                        "nvarchar(13) NULL)"));
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('wsfe_cuit', 'DATOS', "
                        "'30-71234567-1')"));
    // U1 has usaefc = 1 and its own CUIT, while U2 has usaefc = 0, so the code for a U2 row uses
    // wsfe_cuit instead.
    exec(QStringLiteral("INSERT INTO V_TA_UnidadNegocio VALUES ('U1', 1, '20-11111111-2')"));
    exec(QStringLiteral("INSERT INTO V_TA_UnidadNegocio VALUES ('U2', 0, '20-99999999-9')"));
    // Columns: id, TC, IdComprobante, Tipo_Cpte, Punto_Vta, CAE, VtoCAE, CodigoBarraCAE (nullptr
    // for SQL NULL), and the business unit written to V_MV_CPTE.
    const char* rows[][9] = {
        {"1", "FC", "A000100000001", "1", "1", "71234567890123", "15/03/2021", nullptr, "U1"},
        {"2", "FC", "A000100000002", "6", "12", "71234567890124", "20210316", "", "U2"},
        {"3", "FC", "A000100000003", "1", "1", "71234567890125", "15/03/2021", "ALREADY", "U1"},
        {"4", "FC", "A000100000004", "1", "1", "71234567890126", "15/03/2021", "ALREADY", "U2"},
    };
    for (const auto& r : rows) {
        // Every row is inserted with Archivado = 1, so the two rows found with 0 afterwards are
        // the ones that were given a code.
        exec(QStringLiteral(
                 "INSERT INTO V_MV_CPTE_ELECTRONICOS VALUES (%1, '%2', '%3', '%4', '%5', '%6', '%7', %8, 1)")
                 .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3]),
                      QLatin1String(r[4]), QLatin1String(r[5]), QLatin1String(r[6]),
                      r[7] ? QStringLiteral("'") + QLatin1String(r[7]) + QLatin1Char('\'')
                           : QStringLiteral("NULL")));
        exec(QStringLiteral("INSERT INTO V_MV_CPTE VALUES ('%1', '%2', '%3')")
                 .arg(QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[8])));
    }
    // The run object becomes a LabelRun. lr is taken before the move and stays valid because run
    // now owns the same object.
    auto labels = std::make_unique<LabelRun>(session);
    LabelRun& lr = *labels;
    run = std::move(labels);
    codigosBarraCAE(*run);

    const auto code = [this](int id) {
        ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT CodigoBarraCAE FROM V_MV_CPTE_ELECTRONICOS WHERE "
                                           "IdRequerimiento = ") +
                                QString::number(id),
                            session.gBaseDatos().gCnn)
                        .ok());
        return rs.value(0).toString();
    };
    // Expected codes are the CUIT without dashes, Tipo_Cpte padded to 3 digits, Punto_Vta padded
    // to 5, the CAE, and VtoCAE as yyyymmdd, whether it was stored as 15/03/2021 or already as
    // 20210316.
    const QString one = QStringLiteral("20111111112") + QStringLiteral("001") + QStringLiteral("00001") +
                        QStringLiteral("71234567890123") + QStringLiteral("20210315");
    const QString two = QStringLiteral("30712345671") + QStringLiteral("006") + QStringLiteral("00012") +
                        QStringLiteral("71234567890124") + QStringLiteral("20210316");
    EXPECT_EQ(code(1), one + QString::number(checkDigit(one)));
    EXPECT_EQ(code(2), two + QString::number(checkDigit(two)));
    // A NULL or empty code is rebuilt, and an existing code is kept whatever the unit.
    EXPECT_EQ(code(3), QStringLiteral("ALREADY"));
    EXPECT_EQ(code(4), QStringLiteral("ALREADY"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS WHERE Archivado = 0")), 2);
    // The colour is set before the caption moves on, so each caption comes twice in a row.
    QStringList captions = lr.captions.filter(QStringLiteral("Actualizando C.Barra eFC"));
    captions.removeDuplicates();
    // The total in each caption is 2, the number of rows needing a code, not the 4 rows in the
    // table.
    EXPECT_EQ(captions, (QStringList{"Actualizando C.Barra eFC 1 de 2", "Actualizando C.Barra eFC 2 de 2"}));
    EXPECT_FALSE(lr.colours.contains(0xFFu));
}

TEST_F(Catalogue2021To2023Test, TheSignFlipTouchesOnlySalesCreditNotesAndLeavesTheTriggerOn)
{
    const QStringList liva = {"LIVA_ImpNetoGrav", "LIVA_ImpNetoNGrav", "LIVA_EXENTO",    "LIVA_ImpIVA",
                              "LIVA_ImpIVARec",   "LIVA_Ret_Perc",     "LIVA_Ret_IBtos", "LIVA_Ret_Ganancias",
                              "LIVA_TOTAL",       "LIVA_ImpIva2",      "LIVA_ImpIVA3",   "LIVA_ImpIVA4"};
    // Joining with " float NULL, " and closing with " float NULL)" gives every LIVA column the
    // float type.
    exec(QStringLiteral(
             "CREATE TABLE MV_ASIENTOS (ID int NULL, TC nvarchar(4) NULL, LIVA_TIPO nvarchar(10) NULL, ") +
         liva.join(QStringLiteral(" float NULL, ")) + QStringLiteral(" float NULL)"));
    exec(QStringLiteral("CREATE TABLE AUDITA (ID int NULL)"));
    // The trigger logs each updated row into AUDITA, so an empty AUDITA after the step means the
    // step's UPDATE ran with the trigger disabled.
    exec(QStringLiteral(
        "CREATE TRIGGER TRG_AUDITA ON MV_ASIENTOS AFTER UPDATE AS INSERT INTO AUDITA (ID) SELECT "
        "ID FROM inserted"));
    // Twelve values per row: LIVA_TOTAL (the ninth) as given, the others 5.
    const auto insert = [&](int id, const char* tc, const char* tipo, int total) {
        QStringList values(12, QStringLiteral("5"));
        values[8] = QString::number(total);
        exec(
            QStringLiteral("INSERT INTO MV_ASIENTOS (ID, TC, LIVA_TIPO, ") + liva.join(QLatin1Char(',')) +
            QStringLiteral(") VALUES (%1, '%2', '%3', ").arg(id).arg(QLatin1String(tc), QLatin1String(tipo)) +
            values.join(QLatin1Char(',')) + QLatin1Char(')'));
    };
    // Only row 1 is a sales credit note with a positive total. Rows 2 and 3 have totals 0 and −7,
    // row 4 is a purchase and row 5 is an invoice.
    insert(1, "NC", "VENTAS", 100);
    insert(2, "NC", "VENTAS", 0);
    insert(3, "NC", "VENTAS", -7);
    insert(4, "NC", "COMPRAS", 100);
    insert(5, "FC", "VENTAS", 100);
    runStep(catalogue2023(), QStringLiteral("06/11/2023"));
    for (const QString& c : liva)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE ID = 1 AND ") + c +
                        QStringLiteral(" < 0")),
                  1)
            << c.toStdString();
    // Rows 2 to 5 keep LIVA_ImpIVA at 5, so a zero or negative total is not flipped.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE ID > 1 AND LIVA_ImpIVA < 0")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDITA")), 0);

    // A failing update still leaves the trigger on.
    link.onStatement = [](ado::Connection&, const QString& sql, qint64*,
                          ado::Recordset*) -> std::optional<ado::Status> {
        if (!sql.startsWith(QLatin1String("UPDATE MV_ASIENTOS")))
            return std::nullopt;
        ado::Error e;
        e.Number = -2147217900;
        e.Description = QStringLiteral("injected");
        e.NativeError = 50000;
        return ado::Status(e);
    };
    // runStep returns normally despite the failed update.
    runStep(catalogue2023(), QStringLiteral("06/11/2023"));
    link.onStatement = {};
    // With the hook cleared, a real update of row 5 writes one AUDITA row, so the trigger is on
    // again after the failure.
    exec(QStringLiteral("UPDATE MV_ASIENTOS SET TC = 'NC' WHERE ID = 5"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AUDITA")), 1);
}

TEST_F(Catalogue2021To2023Test, GourKeysAreWrittenOnlyWhenEmpty)
{
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GOUR_IMPORTE1', 'DATOS', '7')"));
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GOUR_IMPORTE2', 'DATOS', '  ')"));
    // GOUR_IMPORTE1 keeps 7. GOUR_IMPORTE2 holds only spaces, which counts as empty, so it gets
    // 10. Keys that are not present at all receive their defaults.
    runStep(catalogue2023(), QStringLiteral("24/11/2023"));
    EXPECT_EQ(value("GOUR_IMPORTE1"), QStringLiteral("7"));
    EXPECT_EQ(value("GOUR_IMPORTE2"), QStringLiteral("10"));
    EXPECT_EQ(value("GOUR_CPTE_PCFISCAL"), QStringLiteral("FC"));
    EXPECT_EQ(value("GOUR_IMPORTE6"), QStringLiteral("200"));
}

TEST_F(Catalogue2021To2023Test, ProformaVatIsClearedOnlyWhenTheSettingReadsNo)
{
    exec(QStringLiteral("CREATE TABLE V_MV_CPTEINSUMOS (TC nvarchar(4) NULL, ALICIVA float NULL)"));
    exec(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS VALUES ('FP', 21)"));
    // Without a ROBAIVAPROFORMA row the 21 stays; once the row holds lowercase 'no', the second
    // run clears it to 0.
    runStep(catalogue2023(), QStringLiteral("03/12/2022"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE ALICIVA = 0")), 0);
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('ROBAIVAPROFORMA', 'DATOS', 'no')"));
    runStep(catalogue2023(), QStringLiteral("03/12/2022"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE ALICIVA = 0")), 1);
}

TEST_F(Catalogue2021To2023Test, After19072022EachInterfaceRowIsThereOnce)
{
    createMenu();
    // D016021 starts under menu OTRO, and D016026 is already under KEST.
    exec(QStringLiteral(
        "INSERT INTO TA_MENU (MENU, TITULO, CLAVE, NOMBRE) VALUES ('OTRO', 'D0160', 'D016021', 'x')"));
    exec(QStringLiteral(
        "INSERT INTO TA_MENU (MENU, TITULO, CLAVE, NOMBRE) VALUES ('KEST', 'D0160', 'D016026', 'y')"));
    runStep(catalogue2023(), QStringLiteral("20/02/2022"));
    runStep(catalogue2023(), QStringLiteral("19/07/2022"));
    for (const char* clave : {"D016021", "D016022", "D016026", "D016027", "D016028", "D016029"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE MENU = 'KEST' AND CLAVE = '%1'")
                            .arg(QLatin1String(clave))),
                  1)
            << clave;
    // Six rows in all, with one KEST row per key, leaves no row under OTRO and no second D016026.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU")), 6);
}
