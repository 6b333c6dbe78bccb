/*
 * Runs the legacy import over the fixture database and data files and checks what each step
 * writes: categories, articles, staged movements, receipts and supplier accounts. Further tests
 * cover reruns, missing files, a staging table lacking columns, failing lookups and an unknown
 * code page. Each test first queues on the scripted operator the messages and error prompts it
 * expects, together with the answer to give, then calls run and reads the tables back through the
 * fixture's helpers. ends tells for each step that ran whether it was Done, Skipped or Abandoned.
 */
#include "ImportFixture.h"

#include "dbaccess/SqlLiterals.h"

#include <QDir>

using dbaccess::sql::quoted;
using legacyimport::ImportRun;

namespace {

QString eq(const char* column, const QString& value)
{
    // The value goes through quoted(), so a code containing an apostrophe still gives a valid
    // condition.
    return QString::fromLatin1(column) + QStringLiteral(" = ") + quoted(value);
}

// Only the category, article and supplier steps end with a notice; the movement and receipt tests
// below queue no message for a run that succeeds.
void expectFinishNotices(testsupport::ScriptedOperator& op)
{
    op.expectMessage(QStringLiteral("finalizado Rubros"), platform::OK);
    op.expectMessage(QStringLiteral("finalizado art"), platform::OK);
    op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
}

} // namespace

TEST_F(ImportTest, CategoriesTakeTheRecordsAfterTheSixtySeventh)
{
    ts.op.expectMessage(QStringLiteral("finalizado Rubros"), platform::OK);
    // Runs the category step alone.
    run({true, false, false, false, false});
    // 73 records leave four rows, because only records after the 67th are imported and a later
    // record for the same category rewrites the earlier one.
    EXPECT_EQ(count(QStringLiteral("V_ta_Rubros")), 4);
    // Category ids are stored right-aligned in four characters, so category 0 is three blanks
    // followed by 0.
    EXPECT_EQ(row(QStringLiteral("V_ta_Rubros"),
                  eq("idRubro", QStringLiteral("   0")))[QStringLiteral("descripcion")],
              QStringLiteral("SIN RUBRO"));
    // The second record of category 4 wins; trailing blanks go; a quote is kept.
    EXPECT_EQ(row(QStringLiteral("V_ta_Rubros"),
                  eq("idRubro", QStringLiteral("   4")))[QStringLiteral("descripcion")],
              QStringLiteral("BULONERIA"));
    EXPECT_EQ(row(QStringLiteral("V_ta_Rubros"),
                  eq("idRubro", QStringLiteral("   7")))[QStringLiteral("descripcion")],
              QStringLiteral("D'ANGELO"));
    EXPECT_EQ(row(QStringLiteral("V_ta_Rubros"),
                  eq("idRubro", QStringLiteral("  12")))[QStringLiteral("descripcion")],
              QStringLiteral("CAÑERIAS"));
    // 73 whole records: the ten trailing bytes are not a record.
    ASSERT_FALSE(progress.isEmpty());
    // There is one progress line per whole record, including the first 67 that are passed over,
    // and the last line names the final description.
    EXPECT_EQ(progress.size(), 73);
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("Actualizando 73 de 73 Rubros...CAÑERIAS")));
}

TEST_F(ImportTest, ArticlesOfTheMasterAreBroughtUpToDate)
{
    ts.op.expectMessage(QStringLiteral("finalizado art"), platform::OK);
    // A heading with blanks around it still yields accounts such as 211010007, so it is trimmed.
    run({false, true, false, false, false}, QStringLiteral(" 21101 "));
    // Still only the five seeded rows: the step updates existing articles and adds none.
    EXPECT_EQ(count(QStringLiteral("v_ma_articulos")), 5);

    const QVariantMap a1 = row(QStringLiteral("v_ma_articulos"), eq("IdArticulo", art("A1")));
    EXPECT_EQ(a1[QStringLiteral("descripcion")], QStringLiteral("TORNILLO 1/4"));
    // The account is the heading 21101 followed by the supplier number in four digits: 7 gives
    // 211010007.
    EXPECT_EQ(a1[QStringLiteral("idrubro")], QStringLiteral("   7"));
    EXPECT_EQ(a1[QStringLiteral("cuentaproveedor")], QStringLiteral("211010007"));
    // Unit and type both become 1, right-aligned, and replace the seeded unit 99.
    EXPECT_EQ(a1[QStringLiteral("idunidad")], QStringLiteral("   1"));
    EXPECT_EQ(a1[QStringLiteral("idtipo")], QStringLiteral("   1"));
    EXPECT_DOUBLE_EQ(a1[QStringLiteral("precio1")].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(a1[QStringLiteral("precio2")].toDouble(), 50.5);
    EXPECT_DOUBLE_EQ(a1[QStringLiteral("precio3")].toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(a1[QStringLiteral("costo")].toDouble(), 40.0);

    const QVariantMap a2 = row(QStringLiteral("v_ma_articulos"), eq("IdArticulo", art("A2")));
    EXPECT_EQ(a2[QStringLiteral("descripcion")], QStringLiteral("TUERCA"));
    EXPECT_TRUE(a2[QStringLiteral("idrubro")].isNull());
    EXPECT_TRUE(a2[QStringLiteral("cuentaproveedor")].isNull());
    EXPECT_DOUBLE_EQ(a2[QStringLiteral("precio1")].toDouble(), 82.645);

    // A code starting with character 255 is passed over.
    EXPECT_EQ(
        row(QStringLiteral("v_ma_articulos"), eq("IdArticulo", art("A3")))[QStringLiteral("descripcion")],
        QStringLiteral("NO TOCAR"));

    // A quote in the code finds its article; a price of 0 leaves list price 1 alone.
    const QVariantMap brien = row(QStringLiteral("v_ma_articulos"), eq("IdArticulo", art("O'BRIEN")));
    // The code with the quote is matched. A price of 0 in the record leaves the seeded 77 in
    // Precio1, while Precio2 still takes the 0.
    EXPECT_EQ(brien[QStringLiteral("descripcion")], QStringLiteral("LLAVE"));
    EXPECT_EQ(brien[QStringLiteral("idrubro")], QStringLiteral(" 123"));
    EXPECT_EQ(brien[QStringLiteral("cuentaproveedor")], QStringLiteral("211010123"));
    EXPECT_DOUBLE_EQ(brien[QStringLiteral("precio1")].toDouble(), 77.0);
    EXPECT_DOUBLE_EQ(brien[QStringLiteral("precio2")].toDouble(), 0.0);

    const QVariantMap a4 = row(QStringLiteral("v_ma_articulos"), eq("IdArticulo", art("A4")));
    EXPECT_TRUE(a4[QStringLiteral("idrubro")].isNull());
    // A4 keeps the seeded Precio1 of 77 but still gets its cost of 3.
    EXPECT_DOUBLE_EQ(a4[QStringLiteral("precio1")].toDouble(), 77.0);
    EXPECT_DOUBLE_EQ(a4[QStringLiteral("costo")].toDouble(), 3.0);
}

TEST_F(ImportTest, MovementsAreStagedWithSignsAndBasePrices)
{
    run({false, false, true, false, false});
    // Eight movements are staged; the record numbers that write nothing are checked at the end.
    EXPECT_EQ(count(QStringLiteral("mv_mli")), 8);
    const auto mov = [this](int nro) {
        return row(QStringLiteral("mv_mli"), QStringLiteral("Nro = %1").arg(nro));
    };

    const QVariantMap c = mov(100);
    EXPECT_EQ(c[QStringLiteral("tip")], QStringLiteral("C"));
    EXPECT_EQ(c[QStringLiteral("cli")], QStringLiteral("CLI001"));
    EXPECT_EQ(c[QStringLiteral("itm")], QStringLiteral("A1"));
    EXPECT_EQ(c[QStringLiteral("seq")].toInt(), 1);
    EXPECT_EQ(c[QStringLiteral("tal")].toInt(), 3);
    // The quantity and amounts of this movement are stored negative. ImporteBaseCI is ca2 times
    // PreBaseCI: -5 × 90 = -450. Cdti equals cdt plus cdi: -2 + -3 = -5.
    const QList<QPair<const char*, double>> values{
        {"ca2", -5}, {"pre", 90}, {"tsi", -10}, {"pci", -11},    {"po1", 1.5},      {"po2", 2.5},
        {"cdt", -2}, {"cdi", -3}, {"cdti", -5}, {"prebase", 90}, {"prebaseci", 90}, {"importebaseci", -450}};
    for (const auto& [column, value] : values)
        EXPECT_DOUBLE_EQ(c[QString::fromLatin1(column)].toDouble(), value) << column;
    EXPECT_EQ(dateOf(c[QStringLiteral("fec")]), QDate(2001, 8, 8));

    // The list price 100 against legacy prices 100, 105, 111 and 112; a later record of a key rewrites it.
    EXPECT_DOUBLE_EQ(mov(101)[QStringLiteral("prebase")].toDouble(), 100);
    // ImporteBaseCI is again quantity times base price: 4 × 100 = 400.
    EXPECT_DOUBLE_EQ(mov(101)[QStringLiteral("ca2")].toDouble(), 4);
    EXPECT_DOUBLE_EQ(mov(101)[QStringLiteral("importebaseci")].toDouble(), 400);
    EXPECT_EQ(dateOf(mov(101)[QStringLiteral("fec")]), QDate(2001, 8, 9));
    EXPECT_DOUBLE_EQ(mov(102)[QStringLiteral("prebase")].toDouble(), 100);
    EXPECT_EQ(dateOf(mov(102)[QStringLiteral("fec")]), QDate(2001, 1, 1));
    EXPECT_DOUBLE_EQ(mov(103)[QStringLiteral("prebase")].toDouble(), 100);
    // Movements 101 to 103 hold legacy prices 100, 105 and 111 and get the list price 100 as base;
    // movement 104, holding 112, keeps 112.
    EXPECT_DOUBLE_EQ(mov(104)[QStringLiteral("prebase")].toDouble(), 112);
    EXPECT_EQ(dateOf(mov(104)[QStringLiteral("fec")]), QDate(2001, 1, 3));

    // No quantity: the amounts are 0 whatever the record holds; no article: the base prices are 0.
    const QVariantMap m = mov(108);
    // Movement 108 has no quantity and no article, so every amount and base price is 0.
    for (const char* column :
         {"ca2", "tsi", "pci", "cdt", "cdi", "cdti", "prebase", "prebaseci", "importebaseci"})
        EXPECT_EQ(m[QString::fromLatin1(column)].toDouble(), 0.0) << column;
    // tal is stored as read, sign included.
    EXPECT_EQ(m[QStringLiteral("tal")].toInt(), -4);

    // An article without a list price gives no base price at all.
    for (const char* column : {"prebase", "prebaseci", "importebaseci"})
        EXPECT_TRUE(mov(109)[QString::fromLatin1(column)].isNull()) << column;

    // A quote in the item code; a day number without a date stores NULL.
    const QVariantMap q = mov(110);
    // The item code with the quote is stored as written, and its lookup still produces a base
    // price.
    EXPECT_EQ(q[QStringLiteral("itm")], QStringLiteral("O'BRIEN"));
    EXPECT_DOUBLE_EQ(q[QStringLiteral("prebase")].toDouble(), 10);
    EXPECT_TRUE(q[QStringLiteral("fec")].isNull());
    // Records 1, 105, 106 and 107 write no row; row() returns an empty map when nothing matches.
    for (int skipped : {1, 105, 106, 107})
        EXPECT_TRUE(mov(skipped).isEmpty()) << skipped;
}

TEST_F(ImportTest, ReceiptsFollowTheTypeLimitsAndAccountRule)
{
    run({false, false, false, true, false});
    // Receipts 1, 2, 7, 8 and 9 are staged; 3 to 6 are passed over by the type limits.
    EXPECT_EQ(count(QStringLiteral("mv_rec")), 5);
    const auto rec = [this](int nro) {
        return row(QStringLiteral("mv_rec"), QStringLiteral("Nro = %1").arg(nro));
    };
    // Receipts 1 and 8 get account "0", while the others keep their account as text, with a
    // leading zero or a quote as it was.
    EXPECT_EQ(rec(1)[QStringLiteral("cta")], QStringLiteral("0"));
    // Seq keeps values such as 999 and -1 unchanged.
    EXPECT_EQ(rec(1)[QStringLiteral("seq")].toInt(), 999);
    EXPECT_DOUBLE_EQ(rec(1)[QStringLiteral("imp")].toDouble(), -20);
    EXPECT_DOUBLE_EQ(rec(1)[QStringLiteral("cup")].toDouble(), 7);
    EXPECT_EQ(rec(1)[QStringLiteral("tal")].toInt(), 2);
    EXPECT_EQ(dateOf(rec(1)[QStringLiteral("fec")]), QDate(2001, 8, 9));
    EXPECT_EQ(rec(2)[QStringLiteral("tip")], QStringLiteral("M"));
    EXPECT_EQ(rec(2)[QStringLiteral("cta")], QStringLiteral("012"));
    EXPECT_EQ(rec(2)[QStringLiteral("seq")].toInt(), -1);
    EXPECT_DOUBLE_EQ(rec(2)[QStringLiteral("imp")].toDouble(), -150.5);
    EXPECT_EQ(rec(7)[QStringLiteral("cta")], QStringLiteral("ABC"));
    EXPECT_DOUBLE_EQ(rec(7)[QStringLiteral("cup")].toDouble(), -3);
    // A day number far back in the last century still yields a date.
    EXPECT_EQ(dateOf(rec(7)[QStringLiteral("fec")]), QDate(1914, 1, 23));
    EXPECT_EQ(rec(8)[QStringLiteral("cta")], QStringLiteral("0"));
    EXPECT_EQ(rec(9)[QStringLiteral("cta")], QStringLiteral("A'B"));
    for (int skipped : {3, 4, 5, 6})
        EXPECT_TRUE(rec(skipped).isEmpty()) << skipped;
}

TEST_F(ImportTest, SuppliersGetTheirAccountsAndAdditionalData)
{
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    run({false, false, false, false, true});
    // The file's codes 7, 42 (twice), 12 and 12345 make four accounts. 211010012 already existed
    // and is updated rather than added, so the count stays at four.
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), 4);
    EXPECT_EQ(count(QStringLiteral("MA_CUENTASAdic")), 4);

    const QVariantMap c7 = row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("211010007")));
    EXPECT_EQ(c7[QStringLiteral("descripcion")], QStringLiteral("FERRETERA SA"));
    // A supplier account gets view type PR and is flagged for the purchases VAT book.
    EXPECT_EQ(c7[QStringLiteral("tipovista")], QStringLiteral("PR"));
    EXPECT_EQ(c7[QStringLiteral("libro_iva_compras")].toInt(), 1);
    const QVariantMap a7 = row(QStringLiteral("MA_CUENTASAdic"), eq("Codigo", QStringLiteral("211010007")));
    EXPECT_EQ(a7[QStringLiteral("calle")], QStringLiteral("."));
    EXPECT_EQ(a7[QStringLiteral("localidad")].toString().trimmed(), QStringLiteral("ROSARIO"));
    EXPECT_EQ(a7[QStringLiteral("numero_documento")].toString().trimmed(), QStringLiteral("20-1234-5"));
    // The coded columns all take 1, right-aligned in four characters; CPostal becomes 0 and clase
    // 1.
    for (const char* column : {"provincia", "pais", "documento_tipo", "iva", "idmotivocpra"})
        EXPECT_EQ(a7[QString::fromLatin1(column)], QStringLiteral("   1")) << column;
    EXPECT_EQ(a7[QStringLiteral("cpostal")].toInt(), 0);
    EXPECT_EQ(a7[QStringLiteral("clase")].toInt(), 1);

    // " 4 2" and "042" are both supplier 42: the second one's values remain.
    EXPECT_EQ(row(QStringLiteral("MA_CUENTAS"),
                  eq("Codigo", QStringLiteral("211010042")))[QStringLiteral("descripcion")],
              QStringLiteral("SEGUNDO"));
    // The additional row of supplier 42 also holds the second record's values.
    EXPECT_EQ(row(QStringLiteral("MA_CUENTASAdic"),
                  eq("Codigo", QStringLiteral("211010042")))[QStringLiteral("localidad")]
                  .toString()
                  .trimmed(),
              QStringLiteral("ROLDAN"));

    // An account dropped before is active again; its missing additional row is added.
    const QVariantMap c12 = row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("211010012")));
    // Besides taking the new name, the dropped title account is cleared of both flags.
    EXPECT_EQ(c12[QStringLiteral("descripcion")], QStringLiteral("DOCE"));
    EXPECT_EQ(c12[QStringLiteral("dada_de_baja")].toInt(), 0);
    EXPECT_EQ(c12[QStringLiteral("titulo")].toInt(), 0);
    EXPECT_FALSE(row(QStringLiteral("MA_CUENTASAdic"), eq("Codigo", QStringLiteral("211010012"))).isEmpty());
    // A number with more than four digits is appended whole: 21101 and 12345 give 2110112345.
    EXPECT_FALSE(row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("2110112345"))).isEmpty());
}

// A code whose value is no whole number of the code field's eight digits makes no account: it is asked
// about as a bad record, and Ignore passes it over.
TEST_F(ImportTest, ASupplierCodeThatIsNoWholeNumberInRangeIsABadRecord)
{
    // Builds one 262-byte supplier record: the code left-justified in 8 bytes, a blank, the name
    // in 30 bytes, then blank padding.
    const auto record = [](const char* code, const char* name) {
        QByteArray r = QByteArray(code).leftJustified(8, ' ') + ' ' + QByteArray(name).leftJustified(30, ' ');
        return r.leftJustified(262, ' ');
    };
    QFile pvd(folder + QStringLiteral("/QZLPVD.DAT"));
    ASSERT_TRUE(pvd.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The fixture's supplier file is replaced by these six records.
    pvd.write(record("0.4", "FRACCION") + record("7", "SIETE") + record("1e30", "ENORME") +
              record("1e9", "NUEVE CIFRAS") + record("12.5", "MEDIO") + record("99999999", "OCHO CIFRAS"));
    pvd.close();
    // 0.4, 1e30, 1e9 and 12.5 are each asked about once and ignored; 1e9 fails because it needs
    // more than eight digits. 7 and 99999999 are accepted.
    for (const char* bad :
         {"Registro 1 de Proveedores: el código \"0.4\"", "Registro 3 de Proveedores: el código \"1e30\"",
          "Registro 4 de Proveedores: el código \"1e9\"", "Registro 5 de Proveedores: el código \"12.5\""})
        ts.op.expectError(QString::fromUtf8(bad), platform::Ignore);
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    run({false, false, false, false, true});
    // 99999999 is appended whole after 21101, giving 2110199999999.
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), 3); // the fixture's 211010012 and the two good codes
    EXPECT_FALSE(row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("211010007"))).isEmpty());
    EXPECT_FALSE(row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("2110199999999"))).isEmpty());
    // Bad records that were ignored still let the step end as Done.
    EXPECT_EQ(ends[0].second, ImportRun::StepEnd::Done);
}

TEST_F(ImportTest, AQuoteInASupplierNameOrTheHeadingIsStoredIntact)
{
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    // A heading with a quote: supplier 42 becomes 2'1 followed by 0042.
    run({false, false, false, false, true}, QStringLiteral("2'1"));
    // The four codes from the file are made under the new heading, and the seeded 211010012
    // remains, giving five.
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), 5);
    EXPECT_FALSE(row(QStringLiteral("MA_CUENTAS"), eq("Codigo", QStringLiteral("2'10042"))).isEmpty());
    // " 4 2" is written first, then "042" rewrites it: run once more on the first name alone.
    exec(QStringLiteral("DELETE FROM MA_CUENTAS"));
    // Cutting the file to twelve 262-byte records keeps the first record of supplier 42 and drops
    // the second one, which would rewrite it.
    QFile pvd(folder + QStringLiteral("/QZLPVD.DAT"));
    ASSERT_TRUE(pvd.open(QIODevice::ReadWrite));
    pvd.resize(262 * 12);
    pvd.close();
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    run({false, false, false, false, true});
    EXPECT_EQ(row(QStringLiteral("MA_CUENTAS"),
                  eq("Codigo", QStringLiteral("211010042")))[QStringLiteral("descripcion")],
              QStringLiteral("O'HARA"));
}

TEST_F(ImportTest, ASecondRunChangesNoRowCountUnlessReceiptsAreAskedFor)
{
    expectFinishNotices(ts.op);
    run(all());
    const QStringList tables{QStringLiteral("V_ta_Rubros"), QStringLiteral("v_ma_articulos"),
                             QStringLiteral("mv_mli"),      QStringLiteral("mv_rec"),
                             QStringLiteral("MA_CUENTAS"),  QStringLiteral("MA_CUENTASAdic")};
    QList<qint64> first;
    for (const QString& t : tables)
        first << count(t);
    // 4 categories, 5 articles, 8 movements, 5 receipts, 4 accounts and 4 additional rows.
    EXPECT_EQ(first, (QList<qint64>{4, 5, 8, 5, 4, 4}));

    ts.op.expectMessage(QStringLiteral("finalizado Rubros"), platform::OK);
    ts.op.expectMessage(QStringLiteral("finalizado art"), platform::OK);
    // The rerun finds receipts already staged and asks first; No skips that step, while the other
    // steps update in place.
    ts.op.expectMessage(QStringLiteral("mv_rec ya tiene recibos"), platform::No);
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    run(all());
    QList<qint64> second;
    for (const QString& t : tables)
        second << count(t);
    EXPECT_EQ(second, first);
    // Index 3 is the receipt step, the fourth of the five selected.
    EXPECT_EQ(ends[3].second, ImportRun::StepEnd::Skipped);

    ts.op.expectMessage(QStringLiteral("mv_rec ya tiene recibos"), platform::Yes);
    run({false, false, false, true, false});
    // Yes stages the five receipts again, beside the five already there.
    EXPECT_EQ(count(QStringLiteral("mv_rec")), 10);
}

TEST_F(ImportTest, MissingFilesAreReportedAndNothingIsCreated)
{
    const QString empty = ts.dir().file(QStringLiteral("vacia"));
    QDir().mkpath(empty);
    // Given with a trailing slash, the folder still yields paths with a single slash.
    files.VerDatos(empty + QStringLiteral("/"));
    EXPECT_EQ(files.ArchivoRUB, empty + QStringLiteral("/QZLRUB.DAT"));
    for (const char* what : {"Rubros", "Articulos", "Movimientos", "Recibos", "Proveedores"})
        ts.op.expectMessage(QStringLiteral("No se ha encontrado el Archivo de ") + QString::fromLatin1(what),
                            platform::OK);
    run(all());
    // No step creates a file when its source is missing.
    EXPECT_TRUE(QDir(empty).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(count(QStringLiteral("V_ta_Rubros")), 0);
    for (const auto& end : ends)
        EXPECT_EQ(end.second, ImportRun::StepEnd::Skipped) << end.first.toStdString();
}

TEST_F(ImportTest, AStagingTableWithoutAColumnSkipsItsStepOnly)
{
    // Rebuilding mv_mli with three columns makes the movement step fail its column check before it
    // writes anything.
    exec(QStringLiteral("DROP TABLE mv_mli"));
    exec(QStringLiteral("CREATE TABLE mv_mli (Id int IDENTITY(1,1) PRIMARY KEY, Tip nvarchar(1), Nro int)"));
    ts.op.expectMessage(QStringLiteral("mv_mli le faltan las columnas Cli, Seq"), platform::OK);
    run({false, false, true, true, false});
    EXPECT_EQ(count(QStringLiteral("mv_mli")), 0);
    EXPECT_EQ(count(QStringLiteral("mv_rec")), 5);
    // Only movements and receipts ran, so ends[0] is movements and ends[1] is receipts.
    EXPECT_EQ(ends[0].second, ImportRun::StepEnd::Skipped);
    EXPECT_EQ(ends[1].second, ImportRun::StepEnd::Done);
}

namespace {

// Lookups whose statement holds a fragment fail, as a server would refuse them.
class FailingLookups : public dbaccess::ConnectionLink {
public:
    // Connection link that fails every recordset open whose statement contains the given fragment.
    explicit FailingLookups(QString fragment) : fragment_(std::move(fragment)) {}
    ado::Status openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn, int cursorType,
                              int lockType, int options) override
    {
        // The error is put into the connection's error list as well as returned, so the import's
        // error prompt shows its description; any other statement goes through the normal link.
        if (sql.contains(fragment_)) {
            ado::Error e;
            e.Number = ado::errnum::CommandText;
            e.NativeError = 8152;
            e.Description = QStringLiteral("String or binary data would be truncated.");
            e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
            cnn.Errors().replace({e});
            return ado::Status(e);
        }
        return ConnectionLink::openRecordset(rs, sql, cnn, cursorType, lockType, options);
    }

private:
    QString fragment_;
};

} // namespace

TEST_F(ImportTest, IgnoreSkipsTheFailingRecordAndAbortLeavesItsStepOnly)
{
    // The fragment matches only the lookup for movement 102.
    FailingLookups failing(QStringLiteral("Nro = 102"));
    db().setLink(&failing);
    // Retry repeats the failing lookup, which fails again; Ignore then skips movement 102, leaving
    // seven of the eight rows.
    ts.op.expectError(QStringLiteral("would be truncated"), platform::Retry);
    ts.op.expectError(QStringLiteral("would be truncated"), platform::Ignore);
    run({false, false, true, false, false});
    EXPECT_EQ(count(QStringLiteral("mv_mli")), 7);
    EXPECT_EQ(ends[0].second, ImportRun::StepEnd::Done);

    exec(QStringLiteral("DELETE FROM mv_mli"));
    // Abort on the same failure ends the movement step after the rows already written; the prompt
    // is matched by the ActualizarDatos text it carries.
    ts.op.expectError(QStringLiteral("ActualizarDatos"), platform::Abort);
    ts.op.expectMessage(QStringLiteral("finalizado prov."), platform::OK);
    run({false, false, true, true, true});
    // Restores the default link for the remaining queries.
    db().setLink(nullptr);
    // Movements 100 and 101 were written before the failing one; receipts and suppliers still ran.
    EXPECT_EQ(count(QStringLiteral("mv_mli")), 2);
    EXPECT_EQ(count(QStringLiteral("mv_rec")), 5);
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), 4);
    // The aborted step ends as Abandoned, and the next step still runs to Done.
    EXPECT_EQ(ends[0].second, ImportRun::StepEnd::Abandoned);
    EXPECT_EQ(ends[1].second, ImportRun::StepEnd::Done);
}

// A wrong code page would corrupt every imported text: the import refuses to start and names the setting.
TEST_F(ImportTest, AnUnknownCodePageRefusesTheImportAndNamesTheSetting)
{
    // Sets the code page in section LegacyImport, key CodePage, to a name that is not known.
    ts.settings.set(QStringLiteral("LegacyImport"), QStringLiteral("CodePage"), QStringLiteral("cp-9999"));
    ts.op.expectMessage(QStringLiteral("\"cp-9999\" del valor CodePage de la sección [LegacyImport] no es "
                                       "conocida"),
                        platform::OK);
    const auto before = count(QStringLiteral("MA_CUENTAS"));
    run({false, false, false, false, true});
    EXPECT_EQ(count(QStringLiteral("MA_CUENTAS")), before);
    // The import stops before any step starts, so no end is recorded; allAnswered confirms the
    // refusal message was shown.
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_TRUE(ts.op.allAnswered());
}
