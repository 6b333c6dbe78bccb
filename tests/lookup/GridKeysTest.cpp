/*
 * Tests the lookup grid Lib_FrmCons3 and the search class Lib_ClsCons3. The key tests build a grid
 * from the fixture's grid(sql, multiple) helper over seeded customers and articles, drive it with
 * QTest key clicks, and read back row marks, quantity cells, search-box text and the returned
 * value. ResultTest runs a whole ConsultaSearch instead. It replaces the modal display with a hook
 * that drives the window and then checks it is hidden, so each way of ending (accept,
 * double-click, cancel, close box, Escape) can be compared by the Valores, Cantidades and
 * ValorDevuelto it leaves. The last tests cover which external program Nuevo and Configurar start
 * for each table.
 */
#include "LookupFixture.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/LookupPrograms.h"
#include "platform/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace lookup;

class GridKeysTest : public LookupTest {
protected:
    // Every test starts with customers and articles already in the database.
    void SetUp() override
    {
        LookupTest::SetUp();
        createCustomers();
        createArticles();
    }
    static const QString kQuantities;
    QTreeWidgetItem* row(Lib_FrmCons3& g, int i) { return g.ListView1->topLevelItem(i); }
};

// Active customers in code order, plus an empty column whose name marks it as the quantity column
// that IndiceColumna looks up.
const QString GridKeysTest::kQuantities = QStringLiteral(
    "SELECT CODIGO, RAZON_SOCIAL, '' AS [**Cantidad**] FROM VT_CLIENTES WHERE Dada_De_Baja = 0 "
    "ORDER BY CODIGO");

TEST_F(GridKeysTest, SpaceTogglesInMultipleChoiceAndTypesInSingleChoice)
{
    auto multi = grid(kQuantities, true);
    multi->show();
    multi->ListView1->setCurrentItem(row(*multi, 1));
    // In multiple choice, Space toggles the current row's mark and types nothing into a search
    // box.
    QTest::keyClick(multi->ListView1, Qt::Key_Space);
    EXPECT_EQ(row(*multi, 1)->checkState(0), Qt::Checked);
    QTest::keyClick(multi->ListView1, Qt::Key_Space);
    EXPECT_EQ(row(*multi, 1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(multi->CmbSearch[0]->currentText(), QString());

    auto single = grid(kQuantities);
    single->show();
    single->CmbSearch[1]->setEditText(QStringLiteral("Be"));
    // With box 1 recorded as the typing target, Space in a single-choice list is appended to it:
    // "Be" becomes "Be ".
    single->CmbSearch_GotFocus(1);
    QTest::keyClick(single->ListView1, Qt::Key_Space);
    EXPECT_EQ(single->CmbSearch[1]->currentText(), QStringLiteral("Be "));
}

TEST_F(GridKeysTest, LettersGoToTheLastSearchBoxInUpperCase)
{
    auto g = grid(kQuantities);
    g->show();
    g->activateWindow();
    g->CmbSearch[1]->setFocus();
    // Events are processed so the focus change reaches the window and indiceBuscador records box
    // 1.
    QApplication::processEvents();
    EXPECT_EQ(g->indiceBuscador(), 1);
    g->ListView1->setFocus();
    // The key click sends a lowercase letter, but box 1 receives "X", so letters are upper-cased
    // on the way.
    QTest::keyClick(g->ListView1, Qt::Key_X);
    EXPECT_EQ(g->CmbSearch[1]->currentText(), QStringLiteral("X"));
    QTest::keyClick(g->ListView1, Qt::Key_7);
    EXPECT_EQ(g->CmbSearch[1]->currentText(), QStringLiteral("X7"));
    QTest::keyClick(g->ListView1, Qt::Key_Backspace); // only the focus moves
    EXPECT_EQ(g->CmbSearch[1]->currentText(), QStringLiteral("X7"));
}

TEST_F(GridKeysTest, QuantityKeys)
{
    auto g = grid(kQuantities, true);
    g->UsaCantidades = true;
    g->show();
    QTreeWidgetItem* item = row(*g, 0);
    g->ListView1->setCurrentItem(item);
    // The test uses one less than IndiceColumna as the tree column of the quantity cell.
    const int q = g->IndiceColumna(QStringLiteral("**Cantidad**")) - 1;
    ASSERT_GE(q, 0);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* answer; // for the entry box
        const char* cell;
        bool marked;
    };
    // Traced: Insert adds one and marks ("1.0"); Delete takes it back to "0.00" and unmarks;
    // Shift+Insert asks for a quantity and sets 2 ("2.00"); an answer of 0 keeps it; each Delete
    // then subtracts one until the mark goes.
    const Step steps[] = {
        {Qt::Key_Insert, Qt::NoModifier, nullptr, "1.0", true},
        {Qt::Key_Insert, Qt::ControlModifier, nullptr, "1.0", true}, // Ctrl+Insert does nothing
        {Qt::Key_Delete, Qt::NoModifier, nullptr, "0.00", false},
        {Qt::Key_Insert, Qt::ShiftModifier, "2", "2.00", true},
        {Qt::Key_Insert, Qt::ShiftModifier, "0", "2.00", true}, // a zero answer changes nothing
        {Qt::Key_Delete, Qt::NoModifier, nullptr, "1.0", true},
        {Qt::Key_Delete, Qt::NoModifier, nullptr, "0.00", false},
    };
    for (const Step& s : steps) {
        // An input answer is registered only for the steps that open the entry box.
        if (s.answer)
            ts.op.expectInput(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                              platform::InputAnswer::value(QString::fromLatin1(s.answer)));
        QTest::keyClick(g->ListView1, s.key, s.mods);
        EXPECT_EQ(item->text(q), QString::fromLatin1(s.cell)) << s.cell;
        EXPECT_EQ(item->checkState(0) == Qt::Checked, s.marked) << s.cell;
    }
    // Without quantities the keys do nothing.
    g->UsaCantidades = false;
    QTest::keyClick(g->ListView1, Qt::Key_Insert);
    EXPECT_EQ(item->text(q), QStringLiteral("0.00"));
}

TEST_F(GridKeysTest, EnterAccepts)
{
    auto g = grid(kQuantities);
    g->CampoDevuelto = QStringLiteral("CODIGO");
    g->show();
    g->ListView1->setCurrentItem(row(*g, 2));
    // Return accepts the current row: the window hides and hands back the CODIGO of row 2, "0003".
    QTest::keyClick(g->ListView1, Qt::Key_Return);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->ValorDevuelto, QVariant(QStringLiteral("0003")));
}

TEST_F(GridKeysTest, OnOpeningAndAfterEveryReloadTheFirstRowIsSelected)
{
    auto g = grid(kQuantities);
    g->show();
    ASSERT_NE(g->selectedRow(), nullptr);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0001"));
    // F5 reloads with the box's condition.
    g->CmbSearch[1]->setFocus();
    QTest::keyClicks(g->CmbSearch[1], QStringLiteral("Pe"));
    // F5 reloads using the text in the box, "Pe", which leaves only customer 0005, and that row is
    // then selected.
    QTest::keyClick(g->CmbSearch[1], Qt::Key_F5);
    ASSERT_EQ(g->ListView1->topLevelItemCount(), 1);
    ASSERT_NE(g->selectedRow(), nullptr);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0005"));
}

TEST_F(GridKeysTest, ArrowsInASearchBoxMoveTheListsSelection)
{
    auto g = grid(kQuantities);
    g->show();
    QComboBox* box = g->CmbSearch[0];
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0002"));
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0003"));
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0002"));
    QTest::keyClick(box, Qt::Key_PageDown);
    // Five rows fit in one page, so PageDown stops on the last one.
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0005")); // the last row: the page is taller
    g->ListView1->clearSelection();
    // With nothing selected, Down starts from the first row.
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_NE(g->selectedRow(), nullptr);
    EXPECT_EQ(g->selectedRow()->text(0), QStringLiteral("0001"));
}

// A list scrolled to the right stays there while the keys move the selection, from the list or a search box.
TEST_F(GridKeysTest, MovingDownKeepsTheListScrolledToTheRight)
{
    auto g = grid(kQuantities);
    g->show();
    QApplication::processEvents();
    // Making column 1 three viewports wide gives the horizontal scroll bar a range to scroll to
    // its end.
    g->ListView1->setColumnWidth(1, 3 * g->ListView1->viewport()->width());
    QApplication::processEvents();
    QScrollBar* across = g->ListView1->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    across->setValue(across->maximum());
    g->ListView1->setFocus();
    struct Step {
        QWidget* target;
        Qt::Key key;
        const char* row;
    };
    const Step steps[] = {{g->ListView1, Qt::Key_Down, "0002"},
                          {g->ListView1, Qt::Key_Down, "0003"},
                          {g->ListView1, Qt::Key_Up, "0002"},
                          {g->ListView1, Qt::Key_PageDown, "0005"},
                          {g->CmbSearch[1], Qt::Key_Up, "0003"}};
    for (const Step& s : steps) {
        QTest::keyClick(s.target, s.key);
        EXPECT_EQ(g->selectedRow()->text(0), QLatin1String(s.row)) << QTest::toString(s.key);
        // Each key must move the selection without pulling the view back to the left.
        EXPECT_EQ(across->value(), across->maximum()) << s.row;
    }
}

TEST_F(GridKeysTest, EnterWithNoRowSelectedDoesNotEndTheLookup)
{
    auto g = grid(kQuantities);
    g->CampoDevuelto = QStringLiteral("CODIGO");
    g->show();
    g->ListView1->clearSelection();
    // Return from a search box, the list and the Nueva button is tried in turn; none of them ends
    // the lookup while no row is selected.
    QTest::keyClick(g->CmbSearch[0], Qt::Key_Return);
    QTest::keyClick(g->ListView1, Qt::Key_Return);
    QTest::keyClick(g->CmdNueva, Qt::Key_Return);
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(g->ValorDevuelto.isValid());
    // Once Down selects the first row, Return accepts it.
    QTest::keyClick(g->CmbSearch[0], Qt::Key_Down);
    QTest::keyClick(g->ListView1, Qt::Key_Return);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->ValorDevuelto, QVariant(QStringLiteral("0001")));
}

TEST_F(GridKeysTest, F12ReportsTheArticleAsMissing)
{
    // Quotes in both the code and the description check that the question and the stored row keep
    // them as typed.
    article(QStringLiteral("A'1"), QStringLiteral("Tuerca O'Neil"), 0, 0);
    auto g = grid(QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS"));
    g->show();
    g->ListView1->setFocus();
    g->ListView1->setCurrentItem(row(*g, 0));
    ts.op.expectMessage(
        QStringLiteral("Desea informar el articulo A'1 Tuerca O'Neil\r\ncomo un faltante de stock?"),
        platform::Yes);
    QTest::keyClick(g->ListView1, Qt::Key_F12);
    // The stored code is padded to 25 characters, and the row is recorded with the user "EMPRESA".
    EXPECT_EQ(rows(QStringLiteral("SELECT IdArticulo, Descripcion, Usuario FROM V_MV_FALTANTES")),
              QStringList{platform::text::padCode(QStringLiteral("A'1"), 25) +
                          QStringLiteral("|Tuerca O'Neil|EMPRESA")});

    ts.op.expectMessage(QStringLiteral("como un faltante de stock?"), platform::No);
    QTest::keyClick(g->ListView1, Qt::Key_F12);
    // Answering No records nothing, so the count stays at 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM V_MV_FALTANTES")), QStringList{QStringLiteral("1")});

    // No selected row: nothing is asked.
    g->ListView1->clearSelection();
    // No message is registered for this press, because with no selected row nothing is asked.
    QTest::keyClick(g->ListView1, Qt::Key_F12);
}

// The answer as the search class hands it back, for each way the window can end.
class ResultTest : public GridKeysTest {
protected:
    using Action = std::function<void(Lib_FrmCons3&)>;
    // Builds the search class from the fixture's flags, drives the window through the modal hook,
    // and copies the results out once ConsultaSearch returns.
    void search(const QString& sql, const Action& action, QStringList* cmps = nullptr)
    {
        Lib_ClsCons3 s(session);
        s.Checks = checks;
        s.UsaCantidades = quantities;
        s.CampoDevuelto = campo;
        s.setModalShow([&](QDialog& w) {
            auto& g = dynamic_cast<Lib_FrmCons3&>(w);
            g.show();
            action(g);
            EXPECT_FALSE(g.isVisible());
        });
        s.ConsultaSearch(sql, cmps);
        valores = s.Valores;
        cantidades = s.Cantidades;
        valor = s.ValorDevuelto;
        // Checks and CampoDevuelto come back reset after every search, so each call must set them
        // again.
        EXPECT_FALSE(s.Checks);
        EXPECT_EQ(s.CampoDevuelto, QString());
    }
    static Action accept()
    {
        return [](Lib_FrmCons3& g) { g.CmdAceptar->click(); };
    }
    static Action mark(QList<int> which)
    {
        return [which](Lib_FrmCons3& g) {
            for (int i : which)
                g.ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
            g.CmdAceptar->click();
        };
    }

    bool checks = false;
    bool quantities = false;
    QString campo = QStringLiteral("CODIGO");
    // Holds no value when the window was cancelled or closed, as opposed to holding an empty list.
    std::optional<QStringList> valores;
    std::optional<QList<double>> cantidades;
    QVariant valor;
};

TEST_F(ResultTest, MultipleChoice)
{
    checks = true;
    search(kQuantities, accept());
    // Accepting with nothing marked gives an empty list and no single value.
    EXPECT_EQ(valores, QStringList{});
    EXPECT_FALSE(valor.isValid());

    search(kQuantities, mark({0, 2}));
    EXPECT_EQ(valores, (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));

    // With no CampoDevuelto, each marked row answers with its first column, here RAZON_SOCIAL.
    campo.clear(); // the first column answers
    search(QStringLiteral("SELECT RAZON_SOCIAL, CODIGO FROM VT_CLIENTES ORDER BY CODIGO"), mark({1}));
    EXPECT_EQ(valores, QStringList{QStringLiteral("Benitez SRL")});

    campo = QStringLiteral("CODIGO");
    quantities = true;
    search(kQuantities, [](Lib_FrmCons3& g) {
        g.ListView1->setCurrentItem(g.ListView1->topLevelItem(3));
        g.ListView1_KeyDown(45, 0);
        g.ListView1_KeyDown(45, 0);
        g.ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
        g.CmdAceptar->click();
    });
    // Marked codes and their quantities come back in matching order: 0002 was marked by hand and
    // carries 0, while 0005 carries 2.
    EXPECT_EQ(valores, (QStringList{QStringLiteral("0002"), QStringLiteral("0005")}));
    EXPECT_EQ(cantidades, (QList<double>{0, 2}));
}

TEST_F(ResultTest, SingleChoice)
{
    QStringList cmps = {QStringLiteral("RAZON_SOCIAL"), QStringLiteral("NO_EXISTE")};
    search(
        kQuantities,
        [](Lib_FrmCons3& g) {
            g.ListView1->setCurrentItem(g.ListView1->topLevelItem(1));
            g.CmdAceptar->click();
        },
        &cmps);
    // For each column name in cmps, Valores gets that column of the chosen row, or an empty string
    // for a column the query lacks, and cmps is emptied.
    EXPECT_EQ(valores, (QStringList{QStringLiteral("Benitez SRL"), QString()}));
    EXPECT_EQ(valor, QVariant(QStringLiteral("0002")));
    EXPECT_TRUE(cmps.isEmpty());

    search(kQuantities, [](Lib_FrmCons3& g) {
        g.ListView1->setCurrentItem(g.ListView1->topLevelItem(0));
        // A double-click accepts just as Aceptar does; with no cmps, Valores is empty.
        g.ListView1->itemDoubleClicked(g.ListView1->topLevelItem(0), 0);
    });
    EXPECT_EQ(valores, QStringList{});
    EXPECT_EQ(valor, QVariant(QStringLiteral("0001")));

    // Accepting a query with no rows returns no value at all.
    search(QStringLiteral("SELECT CODIGO FROM VT_CLIENTES WHERE 1 = 0"), accept());
    EXPECT_EQ(valores, QStringList{});
    EXPECT_FALSE(valor.isValid());
}

TEST_F(ResultTest, CancelAndTheCloseBox)
{
    checks = true;
    QStringList cmps = {QStringLiteral("CODIGO")};
    search(
        kQuantities,
        [](Lib_FrmCons3& g) {
            g.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
            g.CmdCancelar->click();
        },
        &cmps);
    EXPECT_FALSE(valores.has_value());
    // Cancelling gives a valid empty string, unlike the invalid value that accepting an empty
    // result gives.
    EXPECT_EQ(valor, QVariant(QString()));
    EXPECT_TRUE(valor.isValid());

    search(kQuantities, [](Lib_FrmCons3& g) { g.close(); });
    EXPECT_FALSE(valores.has_value());
    EXPECT_EQ(valor, QVariant(QString()));

    // Escape in a search box also ends the lookup as a cancel.
    search(kQuantities, [](Lib_FrmCons3& g) { QTest::keyClick(g.CmbSearch[0], Qt::Key_Escape); });
    EXPECT_FALSE(valores.has_value());
}

TEST_F(GridKeysTest, NuevoAndConfigurarStartTheFamilyPrograms)
{
    struct Case {
        const char* table;
        const char* program;
        const char* parameter;
    };
    // Table names are matched after trimming and regardless of case; customers and suppliers share
    // a program with "1" or "0", and generic tables pass their own name.
    const Case cases[] = {
        {" vt_clientes ", "CustomersSuppliers.exe", "1"},
        {"VT_PROVEEDORES", "CustomersSuppliers.exe", "0"},
        {"v_ta_tecnicos", "Technicians.exe", ""},
        {"V_TA_VENDEDORES", "Salespeople.exe", ""},
        {"VT_MA_ARTICULOS", "Articles.exe", ""},
        {"V_TA_RUBROS", "GenericTables.exe", "V_TA_RUBROS"},
        {"MA_CUENTAS", "GenericTables.exe", "MA_CUENTAS"},
    };
    for (const Case& c : cases) {
        const NewRecordProgram p = newRecordProgram(ts.settings, QString::fromLatin1(c.table));
        EXPECT_EQ(p.program, QString::fromLatin1(c.program)) << c.table;
        EXPECT_EQ(p.parameter, QString::fromLatin1(c.parameter)) << c.table;
    }
    // A setting under Programs replaces the default program name for the customers and suppliers
    // family.
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("CustomersSuppliers"),
                    QStringLiteral("CLIPRO.exe"));
    auto g = grid(QStringLiteral("SELECT CODIGO FROM vt_clientes "));
    g->CmdNuevo->click();
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_EQ(ts.launcher.started[0].program, session.programFolder + QStringLiteral("CLIPRO.exe"));
    EXPECT_TRUE(ts.launcher.started[0].arguments.value(0).contains(QLatin1String("@ParametroAdicional=1;")))
        << ts.launcher.started[0].arguments.value(0).toStdString();
    g->CmdConfigurar->click();
    ASSERT_EQ(ts.launcher.started.size(), 2);
    // Configurar starts CfgConsBQ with the table as it appears in the query, prefixed with "*" and
    // without the trailing space.
    EXPECT_EQ(ts.launcher.started[1].program, session.programFolder + QStringLiteral("CfgConsBQ"));
    EXPECT_TRUE(ts.launcher.started[1].arguments.value(0).contains(
        QLatin1String("@ParametroAdicional=*vt_clientes;")));
}

TEST_F(GridKeysTest, MarcarInvertsTheMarks)
{
    auto g = grid(kQuantities, true);
    row(*g, 1)->setCheckState(0, Qt::Checked);
    g->CmdTodos->click();
    EXPECT_EQ(row(*g, 0)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(*g, 1)->checkState(0), Qt::Unchecked);
    g->CmdTodos->click();
    EXPECT_EQ(row(*g, 1)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(*g, 0)->checkState(0), Qt::Unchecked);
}

TEST_F(ResultTest, TheWindowsOwnModalLoopEndsWhenItHides)
{
    Lib_ClsCons3 s(session);
    s.CampoDevuelto = QStringLiteral("CODIGO");
    // With no modal hook, ConsultaSearch runs the window's own loop. This zero-delay timer fires
    // inside that loop, picks row 1 and accepts, and ConsultaSearch can only return if hiding the
    // window ends the loop.
    QTimer::singleShot(0, [] {
        auto* g = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(g, nullptr);
        auto* window = dynamic_cast<Lib_FrmCons3*>(g);
        ASSERT_NE(window, nullptr);
        window->ListView1->setCurrentItem(window->ListView1->topLevelItem(1));
        window->CmdAceptar->click();
    });
    s.ConsultaSearch(kQuantities);
    EXPECT_EQ(s.ValorDevuelto, QVariant(QStringLiteral("0002")));
}
