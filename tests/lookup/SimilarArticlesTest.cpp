/*
 * Tests the grid of similar articles that the lookup window shows for the selected article. SetUp
 * creates the equivalence-pairs table, a type-and-price table and a stock table, then adds four
 * articles whose codes are stored padded to 25. It pairs A1 with B2 and C'3 with A1, and gives
 * only B2 a type, price and stock. click() selects a list row and calls ListView1_ItemClick
 * directly, and gridRows reads cells 1-6 of every row after the header. The tests check which rows
 * the grid lists and when it shows or hides as the selection moves by code, keys or mouse.
 */
#include "LookupFixture.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Text.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace lookup;

class SimilarArticlesTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        createArticles();
        exec("CREATE TABLE b_articulos_equivalencias (IdArticulo1 nvarchar(25), IdArticulo2 nvarchar(25))");
        exec("CREATE TABLE VT_RubroTipoArtDesc (IDARTICULO nvarchar(25), DescrTipo nvarchar(30), Precio1 "
             "money)");
        exec("CREATE TABLE Stk_Stock_UDKG (IDArticulo nvarchar(25), CantidadUD money)");
        // A1 appears as the first column of one pair and the second column of the other, so
        // listing both partners of A1 shows pairs are read in both directions.
        for (const char* code : {"A1", "B2", "C'3", "D4"})
            article(stored(code), QStringLiteral("Art ") + QLatin1String(code), 0, 1);
        pair("A1", "B2");
        pair("C'3", "A1");
        exec(
            QStringLiteral("INSERT INTO VT_RubroTipoArtDesc VALUES ('%1', 'Marca B', 10)").arg(stored("B2")));
        exec(QStringLiteral("INSERT INTO Stk_Stock_UDKG VALUES ('%1', 7.5)").arg(stored("B2")));
    }
    // Codes are padded to the 25 characters of the nvarchar(25) columns, the same way they are
    // stored in the articles.
    static QString stored(const char* code) { return platform::text::padCode(QString::fromLatin1(code), 25); }
    void pair(const char* a, const char* b)
    {
        // dbaccess::sql::quoted is needed because C'3 contains a quote that would otherwise end
        // the literal.
        exec(QStringLiteral("INSERT INTO b_articulos_equivalencias VALUES (%1, %2)")
                 .arg(dbaccess::sql::quoted(stored(a)), dbaccess::sql::quoted(stored(b))));
    }
    QStringList gridRows(Lib_FrmCons3& g)
    {
        QStringList out;
        // Row 0 and column 0 are skipped. A missing cell becomes an empty string, so each joined
        // row keeps its column positions.
        for (int r = 1; r < g.MSFlexGrid1->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < 7; ++c)
                cells << (g.MSFlexGrid1->item(r, c) ? g.MSFlexGrid1->item(r, c)->text() : QString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    void click(Lib_FrmCons3& g, const char* code)
    {
        const QList<QTreeWidgetItem*> found = g.ListView1->findItems(QLatin1String(code), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << code;
        QTreeWidgetItem* item = found.first();
        g.ListView1->setCurrentItem(item);
        g.ListView1_ItemClick();
    }
};

TEST_F(SimilarArticlesTest, PartnersAreListedWithTheHintRowLast)
{
    auto g = grid(QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
    g->show();
    click(*g, "A1");
    EXPECT_TRUE(g->MSFlexGrid1->isVisible());
    QStringList listed = gridRows(*g);
    ASSERT_EQ(listed.size(), 3) << listed.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listed.last(), QStringLiteral("|* DOBLE CLIC PARA ELEGIR *||||"));
    listed.removeLast();
    listed.sort();
    // Partners are sorted before comparing because their order is not fixed. The cells are code,
    // description, stock, "abr", type and "prov-" followed by the padded code. C'3 has no stock
    // row, so it shows 0, and it has no type.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("B2|Art B2|7.5|abr|Marca B|prov-") + stored("B2"),
                                   QStringLiteral("C'3|Art C'3|0|abr||prov-") + stored("C'3")}));
    EXPECT_EQ(g->MSFlexGrid1->item(3, 2)->foreground().color(), QColor(Qt::red));

    // Double clicks on the hint row do nothing; on a partner they answer with its code.
    g->MSFlexGrid1->setCurrentCell(3, 2);
    g->MSFlexGrid1_DblClick();
    EXPECT_TRUE(g->isVisible());
    EXPECT_FALSE(g->ValorDevuelto.isValid());
    // The row holding B2 is found whichever order the partners came in, and Return on it must
    // close the window with the trimmed code.
    const int partner = g->MSFlexGrid1->item(1, 1)->text() == QLatin1String("B2") ? 1 : 2;
    g->MSFlexGrid1->setCurrentCell(partner, 2);
    QTest::keyClick(g->MSFlexGrid1, Qt::Key_Return);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(g->ValorDevuelto, QVariant(QStringLiteral("B2")));
}

// The grid must hide both when the row has no partners and when the partner query fails. Dropping
// the pairs table makes the query for B2 fail, with db().SinMensajes set before it.
TEST_F(SimilarArticlesTest, WithoutPairsTheGridHides)
{
    auto g = grid(QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
    g->show();
    click(*g, "A1");
    EXPECT_TRUE(g->MSFlexGrid1->isVisible());
    click(*g, "D4"); // no pairs
    EXPECT_FALSE(g->MSFlexGrid1->isVisible());

    // A failing probe hides it too.
    click(*g, "A1");
    exec("DROP TABLE b_articulos_equivalencias");
    db().SinMensajes = true;
    click(*g, "B2");
    EXPECT_FALSE(g->MSFlexGrid1->isVisible());
}

// The statement reads VT_CLIENTES rather than the articles view, so even A1, which has partners,
// shows no grid.
TEST_F(SimilarArticlesTest, OtherLookupsNeverAsk)
{
    exec("CREATE TABLE VT_CLIENTES (CODIGO nvarchar(10), IdArticulo nvarchar(25))");
    exec("INSERT INTO VT_CLIENTES VALUES ('1', 'A1')");
    auto g = grid(QStringLiteral("SELECT IdArticulo, CODIGO FROM VT_CLIENTES"));
    g->show();
    click(*g, "A1");
    EXPECT_FALSE(g->MSFlexGrid1->isVisible());
}

// The grid follows the selected row whether the keyboard or the mouse moved it: a row without similar
// articles never stays under the previous row's grid.
TEST_F(SimilarArticlesTest, TheGridFollowsTheRowTheKeysAndTheMouseSelect)
{
    auto g = grid(QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
    g->show();
    // processEvents lets the shown window settle before focus and key presses go to the list.
    QApplication::processEvents();
    g->ListView1->setFocus();
    const auto selected = [&g] { return g->ListView1->currentItem()->text(0); };
    EXPECT_EQ(selected(), QStringLiteral("A1"));
    EXPECT_FALSE(g->MSFlexGrid1->isVisible()); // opening shows no grid

    QTest::keyClick(g->ListView1, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("B2"));
    EXPECT_TRUE(g->MSFlexGrid1->isVisible());
    // B2's only partner is A1, so A1 must be the grid's first code.
    EXPECT_EQ(gridRows(*g).first().section(QLatin1Char('|'), 0, 0), QStringLiteral("A1"));

    // The list's order: A1, B2, D4, C'3 (codes are stored right-aligned).
    QTest::keyClick(g->ListView1, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("D4"));
    EXPECT_FALSE(g->MSFlexGrid1->isVisible());

    QTest::keyClick(g->ListView1, Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("C'3"));
    EXPECT_TRUE(g->MSFlexGrid1->isVisible());

    QTreeWidgetItem* last = g->ListView1->findItems(QStringLiteral("D4"), Qt::MatchExactly).first();
    QTest::mouseClick(g->ListView1->viewport(), Qt::LeftButton, {},
                      g->ListView1->visualItemRect(last).center());
    EXPECT_EQ(selected(), QStringLiteral("D4"));
    EXPECT_FALSE(g->MSFlexGrid1->isVisible());
}
