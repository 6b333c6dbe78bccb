/*
 * Checks that lookup windows show their captions, bit values, buttons and search boxes whole,
 * using real fonts and a real screen. The fixture adds a one-row categories view to the customers,
 * and realGrid builds a grid without the fixed text measurer, then loads it, shows it and lets
 * events run so the layout is final. clippedCaptions measures each header caption the way the
 * header's style draws it. expectFits saves a screenshot and fails with the list of fit problems.
 * The tree window is checked too, and a scrolling test holds the search boxes in line with their
 * columns.
 */
#include "LookupFixture.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "support/FitCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTreeWidget>

using namespace lookup;

namespace {

// Column captions the header cannot show whole, measured in the header's own font and style.
QStringList clippedCaptions(const QTreeWidget* list)
{
    const QHeaderView* header = list->header();
    QStringList out;
    for (int i = 0; i < header->count(); ++i) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = list->headerItem()->text(i);
        // The style gives the width a header section needs to draw the caption whole; a narrower
        // section clips it.
        const int need =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
        // Each clipped caption is reported with the width it needs and the width it has.
        if (need > header->sectionSize(i))
            out << QStringLiteral("%1 needs %2 px, has %3")
                       .arg(option.text)
                       .arg(need)
                       .arg(header->sectionSize(i));
    }
    return out;
}

} // namespace

class LayoutTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        createCustomers();
        exec("CREATE TABLE V_TA_RUBROS (IDRUBRO nvarchar(4), Descripcion nvarchar(40), Pes bit, IdUnidad "
             "nvarchar(2))");
        // One row with its Pes bit set, so the grid has a true value to show.
        exec("INSERT INTO V_TA_RUBROS VALUES ('0001', 'Almacen', 1, 'UN')");
    }
    // A grid as the search class makes it: the window's own font measures the widths.
    std::unique_ptr<Lib_FrmCons3> realGrid(const QString& sql)
    {
        auto g = std::make_unique<Lib_FrmCons3>(session, nullptr);
        g->sql = sql;
        // The grid loads before it is shown, and events are processed afterwards, so sizes are
        // settled when tests measure them.
        g->Form_Load();
        g->show();
        QApplication::processEvents();
        return g;
    }
    static void expectFits(QWidget* w)
    {
        // A screenshot named after the window is saved whatever the outcome.
        testsupport::saveScreenshot(w, w->objectName());
        const QStringList problems = testsupport::fitProblems(w);
        EXPECT_TRUE(problems.isEmpty()) << w->objectName().toStdString() << ":\n"
                                        << problems.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(LayoutTest, TheGridShowsEveryCaptionAndControlWhole)
{
    auto g = realGrid(QStringLiteral("SELECT IDRUBRO, Descripcion, Pes, IdUnidad FROM V_TA_RUBROS"));
    EXPECT_EQ(clippedCaptions(g->ListView1), QStringList{});
    expectFits(g.get());
    // A true bit shows as 'Verdadero'.
    EXPECT_EQ(g->ListView1->topLevelItem(0)->text(2), QStringLiteral("Verdadero"));
}

// A bit column with a one-character name shows "Verdadero" whole and leaves its search box room to show what
// is typed; the "CONSULTA" caption of a narrow grid stands clear of the buttons on its row.
TEST_F(LayoutTest, ANarrowGridShowsItsBitValuesAndItsCaption)
{
    exec("CREATE TABLE V_TA_MARCAS (B bit)");
    exec("INSERT INTO V_TA_MARCAS VALUES (1)");
    auto g = realGrid(QStringLiteral("SELECT B FROM V_TA_MARCAS"));
    ASSERT_EQ(g->ListView1->columnCount(), 1);
    EXPECT_EQ(g->ListView1->topLevelItem(0)->text(0), QStringLiteral("Verdadero"));
    const QFontMetrics list = g->ListView1->fontMetrics();
    // The column is at least the text's width plus 8 px, so 'Verdadero' is not cut even though the
    // field name is one letter.
    EXPECT_GE(g->ListView1->header()->sectionSize(0),
              list.horizontalAdvance(QStringLiteral("Verdadero")) + 8);
    QLineEdit* typed = g->CmbSearch[0]->lineEdit();
    ASSERT_NE(typed, nullptr);
    // The box's edit must be wide enough to show 'Falso'.
    EXPECT_GE(typed->width(), typed->fontMetrics().horizontalAdvance(QStringLiteral("Falso")));

    // The caption's text rectangle is laid out in the label's own rect and alignment, then moved
    // into window coordinates to test against each visible button.
    const QRect caption = g->Label1->fontMetrics().boundingRect(
        g->Label1->contentsRect(), int(g->Label1->alignment()), g->Label1->text());
    for (QPushButton* b : {g->CmdNuevo, g->CmdTodos, g->CmdConfigurar}) {
        if (b->isVisibleTo(g.get())) {
            EXPECT_FALSE(caption.translated(g->Label1->pos()).intersects(b->geometry()))
                << b->objectName().toStdString();
        }
    }
    expectFits(g.get());
}

TEST_F(LayoutTest, AGridWhoseQueryFailedKeepsItsDesignedSize)
{
    // Messages are silenced only while the missing table is queried.
    db().SinMensajes = true;
    auto g = realGrid(QStringLiteral("SELECT * FROM NO_EXISTE"));
    db().SinMensajes = false;
    // The window stays at least the designed width px(7260) even though no columns loaded.
    EXPECT_GE(g->width(), px(7260));
    expectFits(g.get());
}

TEST_F(LayoutTest, TheTreeShowsItsButtons)
{
    exec("CREATE TABLE MA_CUENTAS (CODIGO nvarchar(10), Descripcion nvarchar(40))");
    Lib_FrmCons3Tree t(session, nullptr);
    t.sql = QStringLiteral("SELECT CODIGO, Descripcion FROM MA_CUENTAS");
    t.CampoDevuelto = QStringLiteral("CODIGO");
    t.Form_Load();
    t.show();
    QApplication::processEvents();
    expectFits(&t);
    for (QWidget* b : {static_cast<QWidget*>(t.CmdAceptar), static_cast<QWidget*>(t.CmdCancelar),
                       static_cast<QWidget*>(t.CmdNueva)})
        EXPECT_LE(b->mapTo(&t, QPoint(0, b->height())).y(), t.height()) << b->objectName().toStdString();
}

TEST_F(LayoutTest, SearchBoxesFollowTheListWhenItScrollsItself)
{
    exec("CREATE TABLE T_ANCHA (A nvarchar(60), B nvarchar(60), C nvarchar(60), D nvarchar(60))");
    exec("INSERT INTO T_ANCHA VALUES ('a', 'b', 'c', 'd')");
    auto g = realGrid(QStringLiteral("SELECT A, B, C, D FROM T_ANCHA"));
    QScrollBar* bar = g->ListView1->horizontalScrollBar();
    // Four 60-character columns make the list wider than its window; without that nothing could
    // scroll.
    ASSERT_GT(bar->maximum(), 0) << "the list is to be wider than its window";
    const QHeaderView* header = g->ListView1->header();
    // Where box i stands on the window against where column i starts.
    const auto gaps = [&] {
        QList<int> out;
        for (int i = 0; i < 4; ++i)
            out << g->CmbSearch[i]->mapTo(g.get(), QPoint()).x() -
                       header->viewport()->mapTo(g.get(), QPoint(header->sectionViewportPosition(i), 0)).x();
        return out;
    };
    const QList<int> unscrolled = gaps();
    // The bar is moved directly, as when the list scrolls by itself.
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(gaps(), unscrolled);
    // Tabbing to the last box brings it into view: its column comes along.
    bar->setValue(0);
    // The window is activated so that focus and Tab work.
    g->activateWindow();
    g->CmbSearch[0]->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Three Tabs from the first box must reach the fourth; otherwise the message names the widget
    // holding focus.
    ASSERT_TRUE(g->CmbSearch[3]->hasFocus()) << QApplication::focusWidget()->objectName().toStdString() << " "
                                             << QApplication::focusWidget()->metaObject()->className();
    // Focusing the last box scrolled the list, and the boxes moved along with it.
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(gaps(), unscrolled);
}

TEST_F(LayoutTest, AWideGridStaysOnItsScreen)
{
    exec("CREATE TABLE T_MUY_ANCHA (A nvarchar(60), B nvarchar(60), C nvarchar(60), D nvarchar(60), E "
         "nvarchar(60), F nvarchar(60))");
    auto g = realGrid(QStringLiteral("SELECT A, B, C, D, E, F FROM T_MUY_ANCHA"));
    const QRect screen = g->screen()->availableGeometry();
    // The screen size goes into any failure message, since the result depends on it.
    SCOPED_TRACE(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height()).toStdString());
    // Six wide columns must still leave the window within the screen's available area.
    EXPECT_LE(g->width(), screen.width());
    EXPECT_LE(g->height(), screen.height());
    expectFits(g.get());
}
