/*
 * Exercises the lookup grid dialog Lib_FrmCons3 and its helpers against an embedded database. Free
 * tests check the column character widths, the widths file reader and the order-by check on their
 * own. GridTest creates the customers and articles tables in SetUp and builds grids through the
 * fixture's grid(), whose fixed text measuring makes every width an exact number. Each test sets
 * fields such as sql, MuestraStock or GrabarCfg before Form_Load, or works the shown window with
 * keystrokes and handler calls. It then reads back the list, the search boxes or the widths file.
 */
#include "LookupFixture.h"
#include "dialogs/StyleService.h"
#include "lookup/ColumnWidths.h"
#include "lookup/LookupQuery.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace lookup;

TEST(ColumnCharacters, FollowTheFieldsTypeNameAndSize)
{
    // One row of the table holds the field's name, its ado type and size, the articles flag, the
    // default-values text, and the characters the column is expected to get.
    struct Case {
        const char* name;
        int type;
        qint64 size;
        bool articles;
        const char* valoresDefault;
        int chars;
    };
    // A text field keeps its size (CODIGO gets 10), and numeric types get 16 whatever their size.
    // IdTropa and idPlanillaMatanza get 12 and idComprobante 18 whatever their type. Long text is
    // held at 60, a '@10' default raises it to 70 unless the articles flag is set, and the double
    // with '@10' gets 18.
    const Case cases[] = {
        {"CODIGO", ado::adVarWChar, 10, false, "", 10},
        {"IMPORTE", ado::adCurrency, 8, false, "", 16},
        {"CANT", ado::adNumeric, 19, false, "", 16},
        {"N", ado::adInteger, 4, false, "", 16},
        {"IdTropa", ado::adVarWChar, 30, false, "", 12},
        {"idPlanillaMatanza", ado::adInteger, 4, false, "", 12},
        {"idComprobante", ado::adVarWChar, 4, false, "", 18},
        {"NOTAS", ado::adVarWChar, 200, false, "", 60},
        {"NOTAS", ado::adVarWChar, 200, false, "@10", 70},
        {"NOTAS", ado::adVarWChar, 200, true, "@10", 60},
        {"F", ado::adDouble, 8, false, "@10", 18},
    };
    // The streamed name and default text label any failing case.
    for (const Case& c : cases)
        EXPECT_EQ(columnCharacters(QString::fromLatin1(c.name), c.type, c.size, c.articles,
                                   QString::fromLatin1(c.valoresDefault)),
                  c.chars)
            << c.name << " " << c.valoresDefault;
}

TEST(ColumnWidthsFile, ShortAndRepeatedRecords)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("CONSULTASLEN.BRQ"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three CRLF records, each a quoted name and a quoted, pipe-ended width list; the second
    // repeats the first name in other case and gives a single width with a decimal comma.
    f.write("\"vt_clientes\",\"1000|2000|3000|\"\r\n\"VT_CLIENTES\",\"1500,5|\"\r\n\"OTRA\",\"9|9|9|\"\r\n");
    f.close();
    // Asked for four columns, the reader gives four entries, and one is left empty where no record
    // supplies a width. Names match regardless of case: the lower-case record still fills columns
    // two and three, and the later record only overrides column one.
    const QList<std::optional<double>> w = readColumnWidths(path, QStringLiteral("VT_CLIENTES"), 4);
    ASSERT_EQ(w.size(), 4);
    EXPECT_EQ(w[0], 1500.5); // the later record wins, and a decimal comma reads
    EXPECT_EQ(w[1], 2000.0);
    EXPECT_EQ(w[2], 3000.0);
    EXPECT_FALSE(w[3].has_value());
    // scrollMaximum is expected to give 4608 for 7200 and 32700 for 40000.
    EXPECT_EQ(scrollMaximum(7200), 4608);
    EXPECT_EQ(scrollMaximum(40000), 32700);
}

class GridTest : public LookupTest {
protected:
    // Every grid test gets the customers and articles tables before it builds a grid.
    void SetUp() override
    {
        LookupTest::SetUp();
        createCustomers();
        createArticles();
    }
    // Search box k sits over list column k, counted from 0.
    QComboBox* box(Lib_FrmCons3& g, int k) { return g.CmbSearch[k]; }
    static const QString kCustomers;
};

// Only rows with Dada_De_Baja = 0 are listed, so four of the five fixture customers show, sorted
// by name.
const QString GridTest::kCustomers = QStringLiteral(
    "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES WHERE Dada_De_Baja = 0 ORDER BY "
    "RAZON_SOCIAL");

TEST_F(GridTest, ColumnsBoxesAndWidthsFromTheFields)
{
    exec("CREATE TABLE T_ANCHOS (CODIGO nvarchar(10), NOTAS nvarchar(200), IMPORTE money, N int, idtropa "
         "nvarchar(30), idCOMPROBANTE nvarchar(4))");
    auto g = grid(QStringLiteral("SELECT * FROM T_ANCHOS"));
    // Measuring 150 per character replaces the fixture's 100, so each width below is the expected
    // character count times 150; NOTAS, for example, gets 60 × 150 = 9000.
    g->setTextMeasurer([](const QString& t) { return 150.0 * t.size(); });
    g->Form_Load();
    const QList<int> chars = {10, 60, 16, 16, 12, 18};
    ASSERT_EQ(g->ListView1->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        // columnWidth counts from 1 while the list's columns count from 0; each box is bound to
        // the field shown in its column's header.
        EXPECT_EQ(g->columnWidth(i + 1), chars[i] * 150.0) << i;
        EXPECT_EQ(g->CmbSearch[i]->property("DataField").toString(), g->ListView1->headerItem()->text(i));
    }
    EXPECT_EQ(g->tablaConsulta(), QStringLiteral("T_ANCHOS"));
    // The lookup trims the name, ignores case and counts from 1: IMPORTE is the third field, and
    // an unknown name gives 0.
    EXPECT_EQ(g->IndiceColumna(QStringLiteral(" importe ")), 3);
    EXPECT_EQ(g->IndiceColumna(QStringLiteral("NADA")), 0);
    // A second load keeps the boxes.
    g->Form_Load();
    // Six boxes, not twelve, so a reload does not add a second set.
    EXPECT_EQ(g->CmbSearch.size(), 6);
}

TEST_F(GridTest, PriceColumnsOfArticlesTakeTheClassNames)
{
    exec("CREATE TABLE STK_MA_ARTICULOS (IdArticulo nvarchar(25), PRECIO1 money, PRECIO3 money)");
    // Only the class 1 name is configured, so the PRECIO1 header should carry it.
    setting(QStringLiteral("NOM_PCLASE1"), QStringLiteral("Lista"));
    auto g = grid(QStringLiteral("SELECT IdArticulo, PRECIO1, PRECIO3 FROM STK_MA_ARTICULOS"));
    EXPECT_EQ(g->ListView1->headerItem()->text(1), QStringLiteral("Lista"));
    EXPECT_EQ(g->ListView1->headerItem()->text(2), QStringLiteral(" ")); // the missing key reads as a blank
}

TEST_F(GridTest, WidthsFileRoundTrip)
{
    const QString path = session.programFolder + QStringLiteral("CONSULTASLEN.BRQ");
    // Records for other views, which the rewrite must keep unchanged and in their order.
    const QByteArray others = "\"OTRA\",\"1200,5|900|\"\r\n\"VT_MA_ARTICULOS\",\"3000|1500|\"\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The customers record is stored in lower case and holds widths for two of the three
        // columns.
        f.write(others + "\"vt_clientes\",\"1500|600|\"\r\n");
    }
    auto g = grid(kCustomers);
    EXPECT_EQ(g->columnWidth(1), 1500.0);
    EXPECT_EQ(g->columnWidth(2), 600.0);
    // The third column has no stored width, so its value is computed; the file later holds it
    // truncated to an integer.
    const double third = g->columnWidth(3);
    g->ListView1->header()->resizeSection(1, 50); // the operator widens a column
    // Widths are written on unload only when GrabarCfg is set.
    g->GrabarCfg = true;
    g->Form_Unload();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The other records stay first, and the customers record goes last with its name in upper
    // case. Column 2, resized to 50 px, is saved as 750, followed by the computed third width.
    EXPECT_EQ(f.readAll(),
              others + "\"VT_CLIENTES\",\"1500|750|" + QByteArray::number(qint64(third)) + "|\"\r\n");
    // No CONSULTASLEN.AUX file is left in the program folder after the save.
    EXPECT_FALSE(QFile::exists(session.programFolder + QStringLiteral("CONSULTASLEN.AUX")));

    // The stock articles view reads the articles view's widths.
    exec("CREATE TABLE Stk_ma_articulos (IdArticulo nvarchar(25), Descripcion nvarchar(40))");
    auto s = grid(QStringLiteral("SELECT IdArticulo, Descripcion FROM Stk_ma_articulos"));
    // tablaConsulta maps the stock articles table to VT_MA_ARTICULOS, so the first width is the
    // 3000 stored under that name.
    EXPECT_EQ(s->tablaConsulta(), QStringLiteral("VT_MA_ARTICULOS"));
    EXPECT_EQ(s->columnWidth(1), 3000.0);

    // Without GrabarCfg nothing is written.
    const QDateTime before = QFileInfo(path).lastModified();
    auto n = grid(kCustomers);
    n->Form_Unload();
    // An unchanged modification time shows the unload left the file alone.
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

TEST_F(GridTest, StockLevelsColourTheRows)
{
    // p/s pairs: level 1, 2, 3, 4 (equal), 4 (nothing in stock), 4 (negative)
    article(QStringLiteral("A1"), QStringLiteral("uno"), 0, 5);
    article(QStringLiteral("A2"), QStringLiteral("dos"), 10, 12);
    article(QStringLiteral("A3"), QStringLiteral("tres"), 10, 3);
    article(QStringLiteral("A4"), QStringLiteral("cuatro"), 10, 10);
    article(QStringLiteral("A5"), QStringLiteral("cinco"), 0, 0);
    article(QStringLiteral("A6"), QStringLiteral("seis"), 0, -2);
    // Built by hand instead of through grid() so MuestraStock and the four level colours are set
    // before Form_Load.
    auto g = std::make_unique<Lib_FrmCons3>(session, nullptr);
    g->sql = QStringLiteral(
        "SELECT IdArticulo, Descripcion, PUNTOPEDIDO, Stock FROM V_MA_ARTICULOS ORDER BY IdArticulo");
    g->MuestraStock = QStringLiteral("si");
    g->StkNivel1 = 0x0000FF; // red (the platform's numbers are blue-green-red)
    g->StkNivel2 = 0x00FF00;
    g->StkNivel3 = 0xFF0000;
    g->StkNivel4 = 0x00FFFF;
    g->Form_Load();
    // With these (reorder, stock) pairs, A1 (0, 5) is red, A2 (10, 12) green, A3 (10, 3) blue, and
    // A4 to A6 yellow.
    const QList<QColor> expected = {Qt::red, QColor(0, 255, 0), Qt::blue, Qt::yellow, Qt::yellow, Qt::yellow};
    ASSERT_EQ(g->ListView1->topLevelItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QTreeWidgetItem* item = g->ListView1->topLevelItem(i);
        EXPECT_EQ(item->foreground(1).color(), expected[i]) << i;
        // The colour is read from column 1, and every coloured row also gets a bold first column.
        EXPECT_TRUE(item->font(0).bold());
    }
    // The painted text of the first row is red.
    g->show();
    // Clearing the selection keeps the highlight from hiding the row's text colour in the grab.
    g->ListView1->clearSelection();
    QApplication::processEvents();
    const QRect row = g->ListView1->visualItemRect(g->ListView1->topLevelItem(0));
    const QImage image = g->ListView1->viewport()->grab(row).toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red by loose thresholds, because anti-aliasing blends the text
            // with the background.
            red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(red);

    // Without the stock columns nothing is coloured.
    auto plain = std::make_unique<Lib_FrmCons3>(session, nullptr);
    plain->sql = QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS");
    plain->MuestraStock = QStringLiteral("SI");
    // MuestraStock is set (in upper case) and the colours are set, but without PUNTOPEDIDO and
    // Stock in the query the rows stay plain.
    plain->StkNivel1 = plain->StkNivel4 = 0x0000FF;
    plain->Form_Load();
    EXPECT_FALSE(plain->ListView1->topLevelItem(0)->font(0).bold());
}

TEST_F(GridTest, TypingSelectsTheFirstMatchingRow)
{
    auto g = grid(kCustomers);
    g->show();
    // Typing into the first box moves the selection to the first name that begins with the text,
    // ignoring case.
    QTest::keyClicks(box(*g, 0), QStringLiteral("be"));
    ASSERT_NE(g->selectedRow(), nullptr);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("Benitez SRL"));
    QTest::keyClicks(box(*g, 0), QStringLiteral("zz")); // nothing begins so: the selection stays
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("Benitez SRL"));
    // Box 2 searches CONTACTO: 'OL' finds Olga, whose row is O'Brien.
    QTest::keyClicks(box(*g, 2), QStringLiteral("OL"));
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("O'Brien"));
    // Busqueda with no text on column 0 is expected to give 1.
    EXPECT_EQ(g->Busqueda(0, QString()), 1);
}

TEST_F(GridTest, F5FiltersOnTheServerWithTheTextAsALiteral)
{
    auto g = grid(kCustomers);
    g->show();
    QTest::keyClicks(box(*g, 0), QStringLiteral("O'Brien"));
    // F5 reloads from the server with the typed text as a filter; the quote inside the name does
    // not break the statement, and the box is emptied afterwards.
    QTest::keyClick(box(*g, 0), Qt::Key_F5);
    EXPECT_EQ(column(*g, 0), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(box(*g, 0)->currentText(), QString());

    // CmdNueva_Click brings back all four listed customers.
    g->CmdNueva_Click();
    EXPECT_EQ(g->ListView1->topLevelItemCount(), 4);
    // Text holding quotes and an OR is matched as plain text: no customer matches it, so the list
    // is empty and the table still holds all five rows.
    QTest::keyClicks(box(*g, 0), QStringLiteral("x' OR '1'='1"));
    QTest::keyClick(box(*g, 0), Qt::Key_F5);
    EXPECT_EQ(g->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES")), QStringList{QStringLiteral("5")});
}

TEST_F(GridTest, F5KeepsTheMeaningOfAnOrFilter)
{
    auto g =
        grid(QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_CLIENTES WHERE CODIGO = '0001' OR "
                            "CODIGO = '0002' ORDER BY RAZON_SOCIAL"));
    // The OR in the statement's WHERE lets two customers through.
    ASSERT_EQ(g->ListView1->topLevelItemCount(), 2);
    box(*g, 0)->setEditText(QStringLiteral("b"));
    // Key code 116 goes straight to the handler, as the F5 of this test's name. Only Benitez SRL
    // remains, so the typed filter covers both OR branches; had it joined only the second branch,
    // Alvarez SA would have stayed too.
    g->CmbSearch_KeyDown(0, 116);
    EXPECT_EQ(column(*g, 0), QStringList{QStringLiteral("Benitez SRL")});
    // A second condition adds up, on another column, word search.
    g->CfgUsaConsultaLIKE = true;
    box(*g, 1)->setEditText(QStringLiteral("9"));
    g->CmbSearch_KeyDown(1, 116);
    EXPECT_EQ(g->ListView1->topLevelItemCount(), 0);
}

TEST_F(GridTest, F5AfterADateColumnSortRuns)
{
    article(QStringLiteral("A1"), QStringLiteral("uno"), 0, 1, QStringLiteral("2024-03-01"));
    article(QStringLiteral("A2"), QStringLiteral("dos"), 0, 1, QStringLiteral("2024-01-01"));
    article(QStringLiteral("B3"), QStringLiteral("tres"), 0, 1, QStringLiteral("2024-02-01"));
    auto g = grid(QStringLiteral("SELECT IdArticulo, FechaAlta FROM V_MA_ARTICULOS"));
    // Clicking the date column sorts the rows by date: January, February, March.
    g->ListView1_ColumnClick(1);
    EXPECT_EQ(column(*g, 0), (QStringList{QStringLiteral("A2"), QStringLiteral("B3"), QStringLiteral("A1")}));
    // The sort leaves sql without an ORDER BY, and the F5 filter that follows still runs on it.
    EXPECT_FALSE(g->sql.contains(QLatin1String("order by"), Qt::CaseInsensitive));
    box(*g, 0)->setEditText(QStringLiteral("a"));
    g->CmbSearch_KeyDown(0, 116);
    // Filter 'a' keeps A1 and A2.
    EXPECT_EQ(g->ListView1->topLevelItemCount(), 2);
}

TEST_F(GridTest, ImageModeSkipsTheImageFieldWithoutShiftingColumns)
{
    // With this setting the image field is dropped from the list.
    setting(QStringLiteral("ConsultaArticuloConImagen"), QStringLiteral("si"));
    exec("CREATE TABLE ARTICULOS_IMG (IdArticulo nvarchar(25), RutaImagen nvarchar(100), Descripcion "
         "nvarchar(40))");
    exec("INSERT INTO ARTICULOS_IMG VALUES ('A1', '/img/a1.png', 'Uno')");
    // A row whose code is only blanks, which image mode leaves out.
    exec("INSERT INTO ARTICULOS_IMG VALUES ('  ', '/img/x.png', 'Sin codigo')");
    auto g = grid(QStringLiteral("SELECT IdArticulo, RutaImagen, Descripcion FROM ARTICULOS_IMG"));
    ASSERT_EQ(g->ListView1->columnCount(), 2);
    EXPECT_EQ(g->ListView1->headerItem()->text(1), QStringLiteral("Descripcion"));
    EXPECT_EQ(column(*g, 1), QStringList{QStringLiteral("Uno")}); // the row without a code is left out
    // Box 1 still follows Descripcion, so dropping the image field shifted no box.
    EXPECT_EQ(g->CmbSearch[1]->property("DataField").toString(), QStringLiteral("Descripcion"));
    g->CmbSearch[1]->setEditText(QStringLiteral("u"));
    g->CmbSearch_KeyDown(1, 116);
    EXPECT_EQ(column(*g, 0), QStringList{QStringLiteral("A1")});

    // Without the setting the image field is an ordinary column.
    exec("DELETE FROM TA_CONFIGURACION");
    auto plain = grid(QStringLiteral("SELECT IdArticulo, RutaImagen, Descripcion FROM ARTICULOS_IMG"));
    EXPECT_EQ(plain->ListView1->columnCount(), 3);
    EXPECT_EQ(plain->ListView1->topLevelItemCount(), 2);
}

TEST(ListSorting, OnlyAnOrderByWithOneBlankCounts)
{
    // Only the lower-case 'order by' with a single blank makes listSortsRows false; doubled
    // blanks, or no ORDER BY at all, give true.
    EXPECT_FALSE(listSortsRows(QStringLiteral("SELECT A FROM T order by A")));
    EXPECT_TRUE(listSortsRows(QStringLiteral("SELECT A FROM T ORDER  BY A")));
    EXPECT_TRUE(listSortsRows(QStringLiteral("SELECT A FROM T")));
}

TEST_F(GridTest, EveryLoadAppliesTheTheme)
{
    // A style service over an ini file in the scratch folder, with user name 'u'.
    dialogs::StyleService style(
        {ts.dir().file(QStringLiteral("qelvix.ini")), [] { return QStringLiteral("u"); }, {}, nullptr});
    Lib_FrmCons3 g(session, &style);
    g.sql = kCustomers;
    g.Form_Load();
    // Loading styles the accept button, and after its style sheet is wiped a new search must style
    // it again.
    EXPECT_FALSE(g.CmdAceptar->styleSheet().isEmpty());
    g.CmdAceptar->setStyleSheet(QString());
    g.CmdNueva_Click();
    EXPECT_FALSE(g.CmdAceptar->styleSheet().isEmpty());
}
