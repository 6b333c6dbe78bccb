/*
 * Checks the 2004 catalogue from several sides: tallies of stretches of its table, the chaining of
 * each step's next key, whole runs from a range of stored keys, the soloCamposNuevos mode, one-off
 * updates recorded under their own configuration keys, the reading and import of PRINTERS.PRN
 * records, and single rows that copy data or switch triggers. A stretch's tally is compared as one
 * summary string, so any change to a total shows in full. The run fixtures build a fresh run
 * before each call and stub the scripts a test expects, comparing ran with them.
 */
#include "CatalogueSupport.h"
#include "update/catalogues/Catalogue2004Steps.h"
#include "update/catalogues/Catalogue2004Tasks.h"

#include <QDate>
#include <QDir>

using namespace catalogue_tests;

TEST(Catalogue2004Table, TalliesOfEachStretch)
{
    const std::vector<Step> steps = steps2004();
    // The part before the first key is tallied on its own, through preKey2004, apart from the
    // steps.
    Tally pre;
    pre.add(preKey2004());
    // The first key's INSERT is the run's own.
    EXPECT_EQ(pre.summary().toStdString(),
              "rows 0 keys 0 empty 0 withoutMuestra 0 columns 54/44 tables 27 scripts 9/9 drops 0 "
              "filtered 0 runs 0 statements 0 direct 2 notices 0 messages 7 questions 1 settings 0 "
              "reads 3 tasks 0 customs [CreaTablaPercepcion, AseguraClave, AseguraClave]");
    EXPECT_EQ(
        Tally::of(steps, s("06/09/2004"), s("08/10/2004")).summary().toStdString(),
        "rows 27 keys 27 empty 1 withoutMuestra 0 columns 48/41 tables 12 scripts 28/21 drops 0 filtered 0 "
        "runs 0 statements 2 direct 0 notices 0 messages 0 questions 0 settings 0 reads 0 tasks 0 customs "
        "[]");
    // 11 statements: these 8, the UPDATE of 06/12/2004 and the two trigger statements of 13/10/2004, the last
    // three sent by triggersOff; the 2 direct statements are those of descuentoItemStock.
    EXPECT_EQ(
        Tally::of(steps, s("09/10/2004"), s("24/12/2004")).summary().toStdString(),
        "rows 43 keys 44 empty 3 withoutMuestra 11 columns 111/110 tables 21 scripts 55/37 drops 0 filtered "
        "0 "
        "runs 0 statements 8 direct 0 notices 0 messages 2 questions 2 settings 0 reads 0 tasks 0 customs "
        "[triggers off on v_MV_STOCK, triggers off on MV_ASIENTOS]");
    // 6 statements and 4 error notices: these, the insert and notice of importaImpresoras, and the UPDATE and
    // notice of 01/02/2005 inside triggersOff. The one task is the users' logins.
    EXPECT_EQ(
        Tally::of(steps, s("27/12/2004"), s("28/02/2005")).summary().toStdString(),
        "rows 39 keys 39 empty 5 withoutMuestra 3 columns 98/94 tables 20 scripts 53/40 drops 0 filtered 0 "
        "runs 4 statements 4 direct 0 notices 2 messages 0 questions 0 settings 0 reads 0 tasks 0 customs "
        "[importaImpresoras, triggers off on V_MV_CPTE, ConvertirUsuariosSis_a_UsuariosSQL]");

    // The whole table with the pre-key part: 27, 43 and 39 rows make the 109 steps, and the
    // pre-key row makes 110. Keys 27, 44 and 39 sum to 110, plus the pre-key row's empty key 111.
    // Columns 54, 48, 111 and 98 make 311, and scripts 9, 28, 55 and 53 make 145.
    Tally all = Tally::of(steps, s("06/09/2004"), s("28/02/2005"));
    all.add(preKey2004());
    EXPECT_EQ(size_t(all.rows), steps.size());
    EXPECT_EQ(all.rows + 1, 110); // with the pre-key row
    EXPECT_EQ(all.keys + 1, 111); // and its empty key
    EXPECT_EQ(all.columns, 311);
    // Distinct columns are a union, so the stretches' 44, 41, 110 and 94, which sum to 289, give
    // 284 once repeats are merged.
    EXPECT_EQ(all.distinctColumns.size(), 284);
    EXPECT_EQ(all.scripts, 145);
    EXPECT_EQ(all.runs, 4);
    // The stretches have no direct statements, so all.direct is the pre-key part's 2.
    EXPECT_EQ(all.direct + 2, 4);
}

TEST(Catalogue2004Table, EveryNextKeyIsARowOrTheEndKey)
{
    const Catalogue& c = catalogue2004();
    EXPECT_EQ(c.steps.front().keys.first(), s("06/09/2004"));
    EXPECT_EQ(c.preKey->firstKey, s("06/09/2004"));
    for (size_t i = 0; i < c.steps.size(); ++i) {
        // The last step's next is the catalogue's end key, not a row.
        const QString expected = i + 1 < c.steps.size() ? c.steps[i + 1].keys.first() : s("02/03/2005");
        EXPECT_EQ(c.steps[i].next, expected) << c.steps[i].keys.first().toStdString();
    }
}

class Catalogue2004Run : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Two tables that the catalogue's steps and the tests below work on.
        for (const char* sql : {
                 "CREATE TABLE V_MV_STOCK (ID int NOT NULL PRIMARY KEY, TC nvarchar(4), IDCOMPROBANTE "
                 "nvarchar(13), IDARTICULO nvarchar(25))",
                 "CREATE TABLE V_MV_CPTEINSUMOS (ID int NOT NULL PRIMARY KEY, TC nvarchar(4), IDCOMPROBANTE "
                 "nvarchar(13), IDARTICULO nvarchar(25), PORCDTO float)",
             })
            exec(QString::fromLatin1(sql));
    }
};

// One call of the catalogue from a stored key: key writes, progress lines, where it ends.
TEST_F(Catalogue2004Run, ChainFromEachStart)
{
    // start is the stored key; writes, the key writes that reach the link; lines, the progress
    // lines; firstLine, the key the first progress line shows after L; end, the key left stored.
    struct Case {
        const char* start; // nullptr: no FECHAUPDATE row
        int writes;
        int lines;
        const char* firstLine;
        const char* end;
    } cases[] = {
        {nullptr, 110, 96, "", "02/03/2005"},
        {"06/09/2004", 109, 95, "06/09/2004", "02/03/2005"},
        {"12/09/2004", 106, 89, "15/09/2004", "02/03/2005"},
        {"6/9/2004", 109, 94, "07/09/2004", "02/03/2005"},
        {"01/01/2004", 358, 95, "06/09/2004", "02/03/2005"},
        {"02/03/2005", 0, 0, nullptr, "02/03/2005"},
        {"15/03/2005", 0, 0, nullptr, "15/03/2005"},
    };
    // Each case starts from an empty TA_CONFIGURACION and a new run. A start without leading zeros
    // gives one progress line fewer than the padded start of the same day, and a stored key at or
    // past the end key runs nothing, writes nothing and stays as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start ? c.start : "no key");
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (c.start)
            setKey(QString::fromLatin1(c.start));
        // Reset after setKey, so the writes counted are the run's alone.
        link.keyWrites = 0;
        newRun();
        call(catalogue2004());
        EXPECT_EQ(link.keyWrites, c.writes);
        EXPECT_EQ(progress().size(), c.lines);
        if (c.firstLine) {
            EXPECT_EQ(progress().value(0), L + QString::fromLatin1(c.firstLine));
        }
        EXPECT_EQ(key(), QString::fromLatin1(c.end));
        // No case ends in the closing line, even when every step ran.
        EXPECT_FALSE(lines().contains(s("ACTUALIZACION FINALIZADA..")));
    }
}

// Stored keys are matched to rows as text: a key that is no real calendar day, or one that falls
// between two rows, still runs the row given. The progress line shows the stored key, not the
// row's.
TEST_F(Catalogue2004Run, KeysMatchedAsTextRunTheirRow)
{
    struct Case {
        const char* start;
        const char* row; // first key of the row
        const char* next;
    } cases[] = {{"31/09/2004", "31/09/2004", "01/10/2004"}, {"29/11/2004", "27/11/2004", "01/12/2004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        setKey(QString::fromLatin1(c.start));
        newRun();
        // With the catalogue cut to the one row, the key left is that row's next.
        call(slice(catalogue2004(), QString::fromLatin1(c.row), QString::fromLatin1(c.row)));
        EXPECT_EQ(progress(), QStringList{L + QString::fromLatin1(c.start)});
        EXPECT_EQ(key(), QString::fromLatin1(c.next));
    }
}

TEST_F(Catalogue2004Run, SoloCamposNuevosAddsColumnsAndRunsOnlyTheDirectRuns)
{
    exec(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25))"));
    // Scripts stubbed so the runs can find them; only the first two are expected to run.
    stubScripts({s("V_TA_UNIDADNEGOCIO.SQL"), s("TA_CONFIG_IMP_CPTE.SQL"), s("BG20050205.sql"),
                 s("AUX_ERR.SQL"), s("COMPLETO.SQL")});
    setKey(s("06/09/2004"));
    run->setSoloCamposNuevos(true);
    call(catalogue2004());
    // Script actions and the steps' own box tests skip; the two runs of the runner itself do not.
    EXPECT_EQ(ran, (QStringList{"V_TA_UNIDADNEGOCIO.SQL", "TA_CONFIG_IMP_CPTE.SQL"}));
    EXPECT_TRUE(hasColumn("V_MA_ARTICULOS", "Pesable"));
    EXPECT_TRUE(hasColumn("V_MV_STOCK", "UNEGOCIO") == false);
    // Behind the questions of 12/10 and 13/10/2004, which the box skips.
    EXPECT_FALSE(hasColumn("V_MV_STOCK", "DtoItem"));
    EXPECT_EQ(link.keyWrites, 110); // the end key once more at the exit
    EXPECT_EQ(progress().size(), 95);
    EXPECT_EQ(key(), s("02/03/2005"));
    EXPECT_TRUE(ts.op.prompts().filter(s("Movimientos de Stock")).isEmpty());
}

TEST_F(Catalogue2004Run, OneOffUpdatesOfADatabaseWithABlankKey)
{
    exec(QStringLiteral("CREATE TABLE TA_USUARIOS (NOMBRE nvarchar(50))"));
    exec(QStringLiteral("INSERT INTO V_MV_STOCK (ID) VALUES (1)"));
    setKey(s("   "));
    // Cut to its first step, with the end key and fill bound moved to follow it, so only that step
    // and what comes before the first key run.
    Catalogue c = catalogue2004();
    c.steps.resize(1); // the row 06/09/2004 only
    c.endKey = s("07/09/2004");
    c.fillBound = QDate(2004, 9, 6);
    call(c);
    // After the run there is still exactly one FECHAUPDATE row, not a second one beside the blank
    // key.
    EXPECT_EQ(one(s("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'")), s("1"));
    EXPECT_EQ(key(), s("07/09/2004"));
    EXPECT_EQ(progress(), (QStringList{L, L + "06/09/2004"}));
    // The one-off updates store today's date in dd/MM/yyyy form under their own keys, the second
    // in group DATOS.
    const QString today = QDate::currentDate().toString(s("dd/MM/yyyy"));
    EXPECT_EQ(one(s("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'UPDATE_20030912'")), today);
    EXPECT_EQ(one(s("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'UPDATE_20040701'")), today);
    EXPECT_EQ(one(s("SELECT GRUPO FROM TA_CONFIGURACION WHERE CLAVE = 'UPDATE_20040701'")), s("DATOS"));
    // The code default keeps its blanks.
    exec(s("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ANA')"));
    EXPECT_EQ(one(s("SELECT IDCAJA FROM TA_USUARIOS")), s("   1"));
    EXPECT_EQ(one(s("SELECT ArtMoneda FROM V_MV_STOCK")), s("   1"));
    EXPECT_EQ(one(s("SELECT ArtCotizacion FROM V_MV_STOCK")).toDouble(), 1.0);
    EXPECT_TRUE(session.gBaseDatos().ExisteTablaDB(s("V_TA_Percepcion")));
    // V_TA_BANCOS is missing, so the question of 08/06/2004 comes (answered Yes) with its notice.
    QStringList seen;
    for (const QString& p : ts.op.prompts())
        seen << p.left(60);
    // Only the first 60 characters of each prompt go into the failure message.
    EXPECT_EQ(ts.op.prompts().size(), 7) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ts.op.prompts().value(2).contains(s("mayo del 2004")));
    EXPECT_TRUE(ts.op.prompts().value(3).contains(s("08/06/2004 Finalizada")));
    EXPECT_TRUE(ts.op.prompts().value(5).contains(s("UPDATE_20040906")));
}

TEST_F(Catalogue2004Run, OneOffKeysAlreadyRecordedSkipTheirUpdates)
{
    exec(s("CREATE TABLE MV_AGENDA (ID int, FechaAlarma datetime)"));
    exec(s("CREATE TABLE V_TA_BANCOS (ID int, Transmision int)"));
    exec(s("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('UPDATE_20030912', 'DATOS', 'x')"));
    exec(s("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('UPDATE_20040701', 'DATOS', 'y')"));
    stubScripts({s("BG20030912.sql"), s("BG20040117.sql"), s("BG20040701.sql"), s("BG20040906.sql")});
    Catalogue c = catalogue2004();
    // With no steps left, only the work before the first key runs. Of the four stubbed scripts
    // only one is expected to run, and the VALOR already recorded stays as inserted.
    c.steps.clear();
    c.endKey = s("06/09/2004");
    c.fillBound = QDate(2004, 9, 5);
    call(c);
    EXPECT_EQ(ran, (QStringList{"BG20040906.sql"}));
    EXPECT_EQ(ts.op.prompts().size(), 2); // the notice of UPDATE_20040906 and its closing message
    EXPECT_EQ(one(s("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'UPDATE_20030912'")), s("x"));
}

namespace {

// A record of PRINTERS.PRN with its fields at their offsets; the rest blank.
QByteArray printerRecord(const char* tc, const char* letra, const QByteArray& impresora, const char* copias,
                         const char* lineas, const char* destino)
{
    // Starts all blanks, so unset fields and every byte before offset 255 read as spaces.
    QByteArray r(tasks2004::kPrinterRecordLength, ' ');
    const auto put = [&r](int offset, const QByteArray& value) { r.replace(offset, value.size(), value); };
    put(255, tc);
    put(259, letra);
    put(260, impresora);
    put(770, copias);
    put(773, lineas);
    put(776, destino);
    return r;
}

} // namespace

// Two records and 8 stray bytes make 1600, so a record is 796 bytes; the trailing 8 bytes, and a
// lone 795-byte buffer, yield no record.
TEST(PrinterRecords, OnlyWholeRecordsAreRead)
{
    QByteArray file = printerRecord("FC  ", "A", "HP d'Oficina \xe9", "2  ", "60 ", "PANTALLA") +
                      printerRecord("RE", "B", "Epson", "1", "72", "IMPRESORA");
    file += QByteArray(8, 'x');
    ASSERT_EQ(file.size(), 1600);
    const auto records = tasks2004::printerRecords(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tc, QStringLiteral("FC  "));
    EXPECT_EQ(records[0].impresora.size(), 510);
    // The field keeps its trailing blanks for 770 minus 260, 510 characters, and the non-ASCII
    // byte comes back as U+00E9.
    EXPECT_TRUE(records[0].impresora.startsWith(QStringLiteral("HP d'Oficina \u00e9 ")));
    // DestinoDefault spans 776 to 796, 20 characters: nine of text and eleven blanks.
    EXPECT_EQ(records[1].destinoDefault, QStringLiteral("IMPRESORA") + QString(11, QLatin1Char(' ')));
    EXPECT_TRUE(tasks2004::printerRecords(QByteArray(795, ' ')).empty());
}

class PrinterImport : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        exec(s("CREATE TABLE TA_CONFIG_IMP_CPTE (TC nvarchar(4), Descripcion nvarchar(50), Sistema "
               "nvarchar(50), "
               "Letra nvarchar(1), Impresora nvarchar(510), CantCopias int, CantLineas int, DestinoDefault "
               "nvarchar(20))"));
    }
    // PRINTERS.PRN is read from the program folder.
    QString path() const { return session.programFolder + s("PRINTERS.PRN"); }
    void write(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString rows() { return one(s("SELECT COUNT(*) FROM TA_CONFIG_IMP_CPTE")); }
};

TEST_F(PrinterImport, RowsKeepTheirTextsAndBadNumbersAreLeftOut)
{
    // Three records: the second's copies field is not a number, so it gives no row and one log
    // line naming record 2; the 8 trailing blanks are not a record.
    write(printerRecord("FC  ", "A", "HP d'Oficina", "2", "60", "PANTALLA") +
          printerRecord("RE  ", "B", "Epson", "x1", "72", "IMPRESORA") +
          printerRecord("NC  ", "C", "Lexmark", "1", "72", "IMPRESORA") + QByteArray(8, ' '));
    tasks2004::importaImpresoras(*run);
    EXPECT_EQ(rows(), s("2"));
    // Texts keep their padding: 12 characters plus 498 blanks fill the 510-wide field.
    EXPECT_EQ(one(s("SELECT Impresora FROM TA_CONFIG_IMP_CPTE WHERE TC = 'FC  '")),
              s("HP d'Oficina") + QString(498, QLatin1Char(' ')));
    // Descripcion is not taken from the file and comes back empty.
    EXPECT_EQ(one(s("SELECT Descripcion FROM TA_CONFIG_IMP_CPTE WHERE TC = 'FC  '")), QString());
    EXPECT_EQ(one(s("SELECT CantLineas FROM TA_CONFIG_IMP_CPTE WHERE TC = 'NC  '")), s("72"));
    EXPECT_EQ(lines().filter(s("PRINTERS.PRN: registro 2")).size(), 1);
}

TEST_F(PrinterImport, AMissingFileGivesNoRowAndIsNotCreated)
{
    tasks2004::importaImpresoras(*run);
    EXPECT_EQ(rows(), s("0"));
    // Reading must not create the file it looks for.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(PrinterImport, AFileThatCannotBeReadStopsBeforeAnyRow)
{
    ASSERT_TRUE(QDir().mkpath(path())); // a folder in its place: it exists and cannot be read
    setKey(s("29/12/2004"));
    // The run stops with StopRun before any row is written, and the stored key is not moved past
    // the row.
    EXPECT_THROW(call(slice(catalogue2004(), s("29/12/2004"), s("29/12/2004"))), StopRun);
    EXPECT_EQ(rows(), s("0"));
    EXPECT_EQ(key(), s("29/12/2004"));
}

TEST_F(PrinterImport, ARejectedRowShowsItsErrorAndTheImportGoesOn)
{
    exec(s("DROP TABLE TA_CONFIG_IMP_CPTE"));
    // TC is now the primary key, so the second FC record is rejected.
    exec(
        s("CREATE TABLE TA_CONFIG_IMP_CPTE (TC nvarchar(4) NOT NULL PRIMARY KEY, Descripcion nvarchar(50), "
          "Sistema nvarchar(50), Letra nvarchar(1), Impresora nvarchar(510), CantCopias int, CantLineas int, "
          "DestinoDefault nvarchar(20))"));
    write(printerRecord("FC  ", "A", "Uno", "1", "60", "P") +
          printerRecord("FC  ", "B", "Dos", "1", "60", "P") +
          printerRecord("RE  ", "A", "Tres", "1", "60", "P"));
    // The one expected message is the rejected row's error, answered OK; the third record still
    // goes in, giving 2 rows.
    ts.op.setStrict(true);
    ts.op.expectMessage(QString(), platform::OK);
    tasks2004::importaImpresoras(*run);
    EXPECT_EQ(rows(), s("2"));
}

class Catalogue2004Rows : public Catalogue2004Run {
protected:
    void runRow(const char* key) { runRowOf(catalogue2004(), key); }
    // Counts the indexes SQLite lists for V_MV_STOCK, leaving out its own sqlite ones and matching
    // the table name without case; -1 if the query fails or gives no row.
    int stockIndexes()
    {
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        return q.exec(s("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%' "
                        "AND tbl_name = 'V_MV_STOCK' "
                        "COLLATE NOCASE")) &&
                       q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
};

TEST_F(Catalogue2004Rows, DiscountCopyTakesTheLastLineOfEachStockRow)
{
    // An article code with a doubled quote in its SQL text, which the copy must match as stored.
    exec(
        s("INSERT INTO V_MV_STOCK (ID, TC, IDCOMPROBANTE, IDARTICULO) VALUES (1, 'FC', '0001A', 'O''NEIL')"));
    exec(s("INSERT INTO V_MV_STOCK (ID, TC, IDCOMPROBANTE, IDARTICULO) VALUES (2, 'FC', '0001A', 'B')"));
    exec(s("INSERT INTO V_MV_CPTEINSUMOS VALUES (1, 'FC', '0001A', 'O''NEIL', 5)"));
    exec(s("INSERT INTO V_MV_CPTEINSUMOS VALUES (2, 'FC', '0001A', 'O''NEIL', 7.5)"));
    exec(s("INSERT INTO V_MV_CPTEINSUMOS VALUES (3, 'FC', '0001A', 'B', 0)"));
    stubScripts({s("bg20041008.SQL")});
    runRow("13/10/2004");
    // Stock row 1 has two supply lines, 5 then 7.5, and takes 7.5 from the later one; row 2's only
    // line gives 0.
    EXPECT_EQ(one(s("SELECT DtoItem FROM V_MV_STOCK WHERE ID = 1")).toDouble(), 7.5);
    EXPECT_EQ(one(s("SELECT DtoItem FROM V_MV_STOCK WHERE ID = 2")).toDouble(), 0.0);
    EXPECT_EQ(stockIndexes(), 0) << "the copy's own index stays behind";
    EXPECT_EQ(ran, QStringList{s("bg20041008.SQL")});
    EXPECT_EQ(key(), s("14/10/2004"));
    // A row run on its own writes no progress line.
    EXPECT_TRUE(progress().isEmpty());
}

TEST_F(Catalogue2004Rows, StockQuestionNoSkipsTheColumnButNotTheScript)
{
    stubScripts({s("bg20041008.SQL")});
    ts.op.setStrict(true);
    // Both stock questions answered No.
    ts.op.expectMessage(s("Movimientos de Stock"), platform::No)
        .expectMessage(s("Movimientos de Stock"), platform::No);
    setKey(s("12/10/2004"));
    // The run covers two rows and ends at the key after the second.
    call(slice(catalogue2004(), s("12/10/2004"), s("13/10/2004")));
    EXPECT_FALSE(hasColumn("V_MV_STOCK", "DtoItem"));
    EXPECT_EQ(ran, QStringList{s("bg20041008.SQL")});
    EXPECT_EQ(key(), s("14/10/2004"));
}

TEST_F(Catalogue2004Rows, TriggersAreOnAgainAfterAFailure)
{
    exec(s("CREATE TABLE TRIGGER_LOG (T nvarchar(20))"));
    // 13/10/2004: a stock row that refuses its discount stops the run inside the copy.
    exec(s("DROP TABLE V_MV_STOCK"));
    // DtoItem must stay under 50 and the supply line holds 60, so the copy fails.
    exec(s("CREATE TABLE V_MV_STOCK (ID int, TC nvarchar(4), IDCOMPROBANTE nvarchar(13), IDARTICULO "
           "nvarchar(25), DtoItem float CHECK (DtoItem < 50))"));
    exec(s("INSERT INTO V_MV_STOCK VALUES (1, 'FC', '1', 'A', 1)"));
    exec(s("INSERT INTO V_MV_CPTEINSUMOS VALUES (1, 'FC', '1', 'A', 60)"));
    // TRIGGER_LOG gets a line each time the trigger fires.
    raw(s("CREATE TRIGGER stock_log AFTER UPDATE ON V_MV_STOCK BEGIN INSERT INTO TRIGGER_LOG VALUES "
          "('stock'); END"));
    setKey(s("13/10/2004"));
    EXPECT_THROW(call(slice(catalogue2004(), s("13/10/2004"), s("13/10/2004"))), StopRun);
    EXPECT_EQ(key(), s("13/10/2004"));
    EXPECT_EQ(stockIndexes(), 0) << "the copy's own index stays behind";
    // An update after the failed run fires the trigger, and the log shows exactly one line, so
    // triggers were switched back on.
    exec(s("UPDATE V_MV_STOCK SET TC = 'FC'"));
    EXPECT_EQ(one(s("SELECT COUNT(*) FROM TRIGGER_LOG WHERE T = 'stock'")), s("1"));

    // 06/12/2004: the UPDATE fails, its error stays, the step goes on.
    exec(s("CREATE TABLE MV_ASIENTOS (TC nvarchar(4), LIVA_TIPO nvarchar(4) CHECK (LIVA_TIPO IS NOT NULL))"));
    exec(s("INSERT INTO MV_ASIENTOS VALUES ('NCFP', 'A')"));
    raw(s("CREATE TRIGGER asientos_log AFTER UPDATE ON MV_ASIENTOS BEGIN INSERT INTO TRIGGER_LOG VALUES "
          "('asientos'); END"));
    runRow("06/12/2004");
    // The failed UPDATE does not stop the step: the key moves on.
    EXPECT_EQ(key(), s("15/12/2004"));
    EXPECT_TRUE(link.statements.contains(
        s("UPDATE MV_ASIENTOS Set LIVA_TIPO = Null WHERE TC = 'NCFP' OR  TC = 'NCCP'")));
    EXPECT_EQ(one(s("SELECT LIVA_TIPO FROM MV_ASIENTOS")), s("A"));
    exec(s("UPDATE MV_ASIENTOS SET TC = 'NCFP'"));
    EXPECT_EQ(one(s("SELECT COUNT(*) FROM TRIGGER_LOG WHERE T = 'asientos'")), s("1"));
}

TEST_F(Catalogue2004Rows, BusinessUnitOnlyWhereTheColumnWasMissing)
{
    exec(s("CREATE TABLE V_MV_CPTE (ID int, UNEGOCIO nvarchar(4))"));
    exec(s("CREATE TABLE C_MV_CPTE (ID int)"));
    exec(s("INSERT INTO V_MV_CPTE (ID) VALUES (1)"));
    exec(s("INSERT INTO C_MV_CPTE (ID) VALUES (1)"));
    runRow("18/02/2005");
    // V_MV_CPTE already had UNEGOCIO, so its NULL is left; C_MV_CPTE gets the column with its
    // default.
    EXPECT_EQ(one(s("SELECT UNEGOCIO FROM V_MV_CPTE")), s("<null>"));
    EXPECT_EQ(one(s("SELECT UNEGOCIO FROM C_MV_CPTE")), s("   1"));
    EXPECT_EQ(key(), s("19/02/2005"));
}

TEST_F(Catalogue2004Rows, AuxErrRunsOnlyWhenTheTableIsMissing)
{
    stubScripts({s("AUX_ERR.SQL")});
    exec(s("CREATE TABLE C_MV_CPTE (ID int)"));
    // First with AUX_ERR present, then dropped; ran is cleared each pass, and the column is added
    // both times.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        if (present)
            exec(s("CREATE TABLE AUX_ERR (ID int)"));
        else
            exec(s("DROP TABLE AUX_ERR"));
        ran.clear();
        runRow("24/02/2005");
        EXPECT_EQ(ran, present ? QStringList{} : QStringList{s("AUX_ERR.SQL")});
        EXPECT_TRUE(hasColumn("C_MV_CPTE", "Lugar_Entrega"));
    }
}
