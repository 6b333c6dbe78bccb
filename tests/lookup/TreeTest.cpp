/*
 * Tests TreePlan's parent rules and the tree lookup window Lib_FrmCons3Tree. prefixParents adds
 * codes to a plan one at a time, so each code can only hang under codes added before it. TreeTest
 * creates families, accounts, cost centres and positions. Its tree() helper sets sql,
 * CampoDevuelto and CheckBoxes before Form_Load, which reads them to build the nodes, and
 * parentKey reads a node's parent key from its UserRole data. The tests cover nesting, repeated
 * codes, the Spanish texts, typing and F5 filtering, what Accept returns, check-box propagation
 * and closing through the search class.
 */
#include "LookupFixture.h"
#include "dialogs/StyleService.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "lookup/TreePlan.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace lookup;

namespace {

// key -> parent key, by the generic rule, for codes added in order.
QStringList prefixParents(const QStringList& codes)
{
    // Node keys are "A" followed by the code, and "A" is the root. In "1", "10", "101" the code
    // "101" hangs under "A10" rather than "A1", so the longest earlier prefix wins. "ab1" hangs
    // under "AAB", so the prefix test ignores case.
    TreePlan plan;
    QStringList out;
    for (const QString& c : codes) {
        const QString parent = plan.prefixParent(TreePlan::keyOf(c));
        plan.add(c, QStringLiteral("d"), parent);
        out << TreePlan::keyOf(c) + QStringLiteral("<") + parent;
    }
    return out;
}

} // namespace

TEST(TreePlanTest, GenericRowsNestByCodePrefix)
{
    EXPECT_EQ(prefixParents({"1", "10", "101", "2"}), (QStringList{"A1<A", "A10<A1", "A101<A10", "A2<A"}));
    EXPECT_EQ(prefixParents({"AB", "ab1"}), (QStringList{"AAB<A", "Aab1<AAB"}));
    TreePlan plan;
    // A null description still gives the text "code - ". A repeated, empty or null code is
    // refused. familyParent sends a null code to the root and "1" to "A1".
    EXPECT_TRUE(plan.add(QStringLiteral("1"), QVariant(), QStringLiteral("A")));
    EXPECT_EQ(plan.nodes().last().text, QStringLiteral("1 - "));
    EXPECT_FALSE(plan.add(QStringLiteral("1"), QStringLiteral("otra"), QStringLiteral("A")));
    EXPECT_FALSE(plan.add(QString(), QStringLiteral("vacio"), QStringLiteral("A")));
    EXPECT_FALSE(plan.add(QVariant(), QStringLiteral("nulo"), QStringLiteral("A")));
    EXPECT_EQ(plan.familyParent(QVariant()), QStringLiteral("A"));
    EXPECT_EQ(plan.familyParent(QStringLiteral("1")), QStringLiteral("A1"));
}

class TreeTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        exec("CREATE TABLE V_TA_FAMILIAS (IdFamilia nvarchar(10), Descripcion nvarchar(40))");
        // The empty-code family is meant to be left out of the tree, and 0101 and 0102 test two
        // children of one parent.
        for (const char* row : {"('01','Bebidas')", "('0101','Aguas')", "('0102','Gaseosas')",
                                "('02','Limpieza')", "('0201','Jabones')", "('', 'Vacia')"})
            exec(QStringLiteral("INSERT INTO V_TA_FAMILIAS VALUES ") + QLatin1String(row));
        exec("CREATE TABLE MA_CUENTAS (CODIGO nvarchar(10), Descripcion nvarchar(40))");
        exec("CREATE TABLE TA_CCOSTO (CODIGO nvarchar(10), Descripcion nvarchar(40))");
        exec("CREATE TABLE MA_POSICIONES (IDPOSICION nvarchar(10), Descripcion nvarchar(40))");
        for (const char* row : {"('1','Activo')", "('11','Caja')", "('111','Caja chica')", "('2','Pasivo')"})
            exec(QStringLiteral("INSERT INTO MA_CUENTAS VALUES ") + QLatin1String(row));
        // Code 11 also exists in TA_CCOSTO, so Accept on account 11 can be checked against that
        // table.
        exec("INSERT INTO TA_CCOSTO VALUES ('11', 'Centro once')");
        exec("INSERT INTO MA_POSICIONES VALUES ('P1', 'Posicion uno')");
    }

    std::unique_ptr<Lib_FrmCons3Tree> tree(const QString& sql, const QString& campo, bool checks = false)
    {
        auto t = std::make_unique<Lib_FrmCons3Tree>(session, nullptr);
        t->sql = sql;
        t->CampoDevuelto = campo;
        t->CheckBoxes = checks;
        t->Form_Load();
        return t;
    }
    static QString parentKey(Lib_FrmCons3Tree& t, const char* key)
    {
        // node() returns null for an unknown key, which is reported as "<missing>" rather than
        // crashing the test.
        QTreeWidgetItem* n = t.node(QString::fromLatin1(key));
        if (!n)
            return QStringLiteral("<missing>");
        return n->parent() ? n->parent()->data(0, Qt::UserRole).toString() : QStringLiteral("<top>");
    }
    static const QString kAccounts;
};

const QString TreeTest::kAccounts =
    QStringLiteral("SELECT CODIGO, Descripcion FROM MA_CUENTAS ORDER BY CODIGO");

TEST_F(TreeTest, FamiliesHangUnderTheirRelative)
{
    auto t = tree(QStringLiteral("select * from v_ta_familias"), QStringLiteral("IDFAMILIA"));
    // There are six nodes: the root and five families, because the family with an empty code is
    // not added.
    ASSERT_EQ(t->nodes().size(), 6);
    EXPECT_EQ(parentKey(*t, "A"), QStringLiteral("<top>"));
    EXPECT_EQ(t->node(QStringLiteral("A"))->text(0), QStringLiteral("Consulta..."));
    EXPECT_EQ(parentKey(*t, "A01"), QStringLiteral("A"));
    EXPECT_EQ(parentKey(*t, "A0101"), QStringLiteral("A01"));
    EXPECT_EQ(parentKey(*t, "A0102"), QStringLiteral("A01"));
    EXPECT_EQ(parentKey(*t, "A02"), QStringLiteral("A"));
    EXPECT_EQ(parentKey(*t, "A0201"), QStringLiteral("A02"));
    EXPECT_EQ(t->node(QStringLiteral("A0201"))->text(0), QStringLiteral("0201 - Jabones"));
}

TEST_F(TreeTest, RepeatedCodeIsReportedAndSkippedOnIgnore)
{
    exec("INSERT INTO MA_CUENTAS VALUES ('11', 'Otra caja')");
    // The repeated '11' raises a message with this error number. Answering Ignore skips the second
    // row, leaving the root, 1, 11, 111 and 2, with the first description kept.
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (35602)"), platform::Ignore);
    auto t = tree(kAccounts, QStringLiteral("CODIGO"));
    EXPECT_EQ(t->nodes().size(), 5);
    EXPECT_EQ(parentKey(*t, "A111"), QStringLiteral("A11"));
    EXPECT_EQ(t->node(QStringLiteral("A11"))->text(0), QStringLiteral("11 - Caja"));
}

TEST_F(TreeTest, TheTextsItWritesAreSpanish)
{
    exec("INSERT INTO MA_CUENTAS VALUES ('11', 'Otra caja')");
    ts.op.expectMessage(QStringLiteral("La clave no es única en la colección"), platform::Ignore);
    tree(kAccounts, QStringLiteral("CODIGO"));
    EXPECT_TRUE(ts.op.allAnswered());

    exec("CREATE TABLE T_FLAGS (CODIGO nvarchar(4), ACTIVA bit)");
    exec("INSERT INTO T_FLAGS VALUES ('1', 0)");
    exec("INSERT INTO T_FLAGS VALUES ('2', 1)");
    auto t = tree(QStringLiteral("SELECT CODIGO, ACTIVA FROM T_FLAGS"), QStringLiteral("CODIGO"));
    // A bit column is shown as the Spanish words for false and true.
    EXPECT_EQ(t->node(QStringLiteral("A1"))->text(0), QStringLiteral("1 - Falso"));
    EXPECT_EQ(t->node(QStringLiteral("A2"))->text(0), QStringLiteral("2 - Verdadero"));
}

TEST_F(TreeTest, TypingSelectsAndF5FiltersTheDescription)
{
    auto t =
        tree(QStringLiteral("SELECT CODIGO, Descripcion FROM MA_CUENTAS WHERE CODIGO <> '9' ORDER BY CODIGO"),
             QStringLiteral("CODIGO"));
    t->show();
    // Typing selects a node whose text contains the typed text, ignoring case. "caja c" finds "111
    // - Caja chica", "con" finds the root's "Consulta..." and "2" finds "2 - Pasivo".
    QTest::keyClicks(t->CmbSearch, QStringLiteral("caja c"));
    EXPECT_EQ(Lib_FrmCons3Tree::codeOf(t->TreeV->currentItem()), QStringLiteral("111"));
    t->CmbSearch->setEditText(QStringLiteral("con"));
    EXPECT_EQ(Lib_FrmCons3Tree::codeOf(t->TreeV->currentItem()), QString()); // the root
    t->CmbSearch->setEditText(QStringLiteral("2"));
    EXPECT_EQ(Lib_FrmCons3Tree::codeOf(t->TreeV->currentItem()), QStringLiteral("2"));

    t->CmbSearch->setEditText(QStringLiteral("caj"));
    QTest::keyClick(t->CmbSearch, Qt::Key_F5);
    // F5 inserts the description filter before ORDER BY and reloads the tree from the changed
    // statement.
    EXPECT_TRUE(t->sql.contains(QLatin1String(" AND (Descripcion like '%caj%') ORDER BY CODIGO")))
        << t->sql.toStdString();
    EXPECT_EQ(t->nodes().size(), 3); // the root, 11 and 111

    // The families tree filters too.
    auto f = tree(QStringLiteral("v_ta_familias"), QStringLiteral("IDFAMILIA"));
    f->CmbSearch->setEditText(QStringLiteral("o'"));
    // 116 is the virtual-key code of F5. The quote in "o'" is doubled, so the filter matches
    // nothing and only the root is left.
    f->CmbSearch_KeyDown(116);
    EXPECT_EQ(f->nodes().size(), 1);
    f->CmbSearch->setEditText(QStringLiteral("as"));
    f->CmbSearch_KeyDown(116);
    // Filters pile up on the same window's statement, so "as" after "o'" still finds nothing. A
    // fresh window gets four nodes.
    EXPECT_EQ(f->nodes().size(), 1);
    auto g = tree(QStringLiteral("v_ta_familias"), QStringLiteral("IDFAMILIA"));
    g->CmbSearch->setEditText(QStringLiteral("as"));
    g->CmbSearch_KeyDown(116);
    EXPECT_EQ(g->nodes().size(), 4); // Bebidas, Aguas, Gaseosas and the root
    EXPECT_EQ(parentKey(*g, "A0101"), QStringLiteral("A01"));
}

TEST_F(TreeTest, AcceptLooksTheCodeUp)
{
    struct Case {
        const char* sql;
        const char* campo;
        const char* key;
        QVariant expected;
    };
    // Accept looks the chosen code up and returns it. The root gives an empty string, and a search
    // column that is not in the result gives an invalid QVariant. Every case closes the window.
    const Case cases[] = {
        {"v_ta_familias", "idfamilia", "A0102", QStringLiteral("0102")},
        {"SELECT CODIGO, Descripcion FROM MA_CUENTAS", "CODIGO", "A11",
         QStringLiteral("11")}, // from TA_CCOSTO
        {"SELECT CODIGO, Descripcion FROM MA_CUENTAS", "CODIGO", "A111", QStringLiteral("111")},
        {"SELECT CODIGO, Descripcion FROM MA_CUENTAS", "CODIGO", "A", QString()},
        {"SELECT IDPOSICION, Descripcion FROM MA_POSICIONES", "IDPOSICION", "AP1", QStringLiteral("P1")},
        {"SELECT CODIGO, Descripcion FROM MA_CUENTAS", "NOMBRE", "A1", QVariant()},
    };
    for (const Case& c : cases) {
        auto t = tree(QString::fromLatin1(c.sql), QString::fromLatin1(c.campo));
        t->show();
        t->TreeV->setCurrentItem(t->node(QString::fromLatin1(c.key)));
        t->CmdAceptar->click();
        EXPECT_FALSE(t->isVisible()) << c.key;
        EXPECT_EQ(t->ValorDevuelto, c.expected) << c.sql << " " << c.key;
    }
}

TEST_F(TreeTest, TicksReachEveryLevelAndCheckBoxModeCollects)
{
    exec("DELETE FROM MA_CUENTAS");
    for (const char* code : {"1", "11", "111", "1111", "11111", "111111", "1111111", "11111111", "2"})
        exec(QStringLiteral("INSERT INTO MA_CUENTAS VALUES ('%1', 'n')").arg(QLatin1String(code)));
    auto t = tree(kAccounts, QStringLiteral("CODIGO"), true);
    t->node(QStringLiteral("A"))->setCheckState(0, Qt::Checked);
    // Checking the root reaches every level down to the eighth. Unchecking 11 unchecks everything
    // below it but leaves its parent 1 checked.
    EXPECT_EQ(t->node(QStringLiteral("A11111111"))->checkState(0), Qt::Checked); // eight levels below
    t->node(QStringLiteral("A11"))->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(t->node(QStringLiteral("A1111111"))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(t->node(QStringLiteral("A1"))->checkState(0), Qt::Checked);
    t->CmdAceptar->click();
    // Valores holds the codes of the checked nodes: the root's empty code, 1 and 2.
    EXPECT_EQ(t->Valores, (QStringList{QString(), QStringLiteral("1"), QStringLiteral("2")}));

    auto p = tree(QStringLiteral("SELECT IDPOSICION, Descripcion FROM MA_POSICIONES"),
                  QStringLiteral("IDPOSICION"), true);
    p->node(QStringLiteral("A"))->setCheckState(0, Qt::Checked);
    p->CmdAceptar->click();
    EXPECT_EQ(p->Valores, QStringList{QStringLiteral("P1")}); // the root's empty code finds no row
}

TEST_F(TreeTest, CancelAndCloseBoxThroughTheSearchClass)
{
    Lib_ClsCons3 s(session);
    int step = 0;
    s.setModalShow([&](QDialog& w) {
        // The reference dynamic_cast throws if the window is not the tree. Passing true as the
        // last argument of ConsultaSearch is what makes the search use the tree window.
        auto& t = dynamic_cast<Lib_FrmCons3Tree&>(w);
        t.show();
        t.TreeV->setCurrentItem(t.node(QStringLiteral("A0101")));
        if (step == 0)
            t.CmdAceptar->click();
        else if (step == 1)
            t.CmdCancelar->click();
        else
            t.close();
        EXPECT_FALSE(t.isVisible());
    });
    s.Checks = true;
    for (step = 0; step < 3; ++step) {
        // CampoDevuelto is set again each pass because every search clears it.
        s.CampoDevuelto = QStringLiteral("IDFAMILIA");
        s.ConsultaSearch(QStringLiteral("select * from V_TA_FAMILIAS"), nullptr, {}, nullptr, {}, {}, true);
        // Only Accept returns the selected code. Cancel and the close box both leave an empty
        // string.
        EXPECT_EQ(s.ValorDevuelto, QVariant(step == 0 ? QStringLiteral("0101") : QString())) << step;
        EXPECT_TRUE(s.Checks); // a tree search leaves it
        EXPECT_EQ(s.CampoDevuelto, QString());
    }
}

TEST_F(TreeTest, EveryLoadAppliesTheTheme)
{
    // StyleService reads an ini file in the test directory and gets the user name from the
    // callback. Form_Load must apply its stylesheet to the Accept button.
    dialogs::StyleService style(
        {ts.dir().file(QStringLiteral("qelvix.ini")), [] { return QStringLiteral("u"); }, {}, nullptr});
    Lib_FrmCons3Tree t(session, &style);
    t.sql = kAccounts;
    t.Form_Load();
    EXPECT_FALSE(t.CmdAceptar->styleSheet().isEmpty());
}
