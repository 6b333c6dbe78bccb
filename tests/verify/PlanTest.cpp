/*
 * Checks the plan that planAseguraCampos returns: how many column entries it has and their
 * tallies, which columns it lists twice, some exact texts, and where statements, scripts and marks
 * stand among the columns. columns() picks out the column entries in plan order, so index i in its
 * result is entry i + 1 in the numbering the tests use. defaultKey turns a default into a text
 * that keeps its type, case and blanks, so defaults can be counted by kind.
 */
#include "verify/AseguraCampos.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using verify::PlanItem;

namespace {

// The column entries with their numbers (1-based, in the order they run).
std::vector<const PlanItem*> columns()
{
    std::vector<const PlanItem*> out;
    for (const PlanItem& item : verify::planAseguraCampos())
        if (item.kind == PlanItem::Column)
            out.push_back(&item);
    return out;
}

// Defaults that look alike stay apart: an invalid QVariant gives none, the int 0 gives number 0
// and the text 0 gives text [0]. The brackets keep blanks and quotes visible, as in text [   1] or
// text ['V'].
QString defaultKey(const QVariant& d)
{
    if (!d.isValid())
        return QStringLiteral("none");
    if (d.typeId() == QMetaType::Int)
        return QStringLiteral("number ") + QString::number(d.toInt());
    return QStringLiteral("text [") + d.toString() + QLatin1Char(']');
}

} // namespace

TEST(FieldPlan, HoldsTheListedColumnsWithTheirTallies)
{
    const auto cols = columns();
    ASSERT_EQ(cols.size(), 355u);
    QSet<QString> pairs, tables, spellings;
    int notNull = 0;
    QMap<QString, int> defaults;
    for (const PlanItem* c : cols) {
        pairs << (c->table + QLatin1Char('.') + c->column).toUpper();
        tables << c->table.toUpper();
        spellings << c->table;
        if (!c->nullable) {
            ++notNull;
            EXPECT_TRUE(c->defaultValue.isValid())
                << c->table.toStdString() << "." << c->column.toStdString();
        }
        ++defaults[defaultKey(c->defaultValue)];
    }
    // There are 355 entries but only 345 distinct upper-cased table.column pairs; the ten columns
    // listed twice make up the difference.
    EXPECT_EQ(pairs.size(), 345);
    // There are 50 tables when case is ignored against 63 spellings, so several tables appear in
    // more than one letter case.
    EXPECT_EQ(tables.size(), 50);
    EXPECT_EQ(spellings.size(), 63);
    // Ten columns are NOT NULL, and the loop above requires each of them to carry a default.
    EXPECT_EQ(notNull, 10);
    // The counts add up to 355, one per entry; Null and null are counted apart because defaultKey
    // keeps the case.
    const QMap<QString, int> expected{
        {QStringLiteral("none"), 167},       {QStringLiteral("number 0"), 127},
        {QStringLiteral("number 1"), 7},     {QStringLiteral("text [0]"), 26},
        {QStringLiteral("text [Null]"), 24}, {QStringLiteral("text ['V']"), 2},
        {QStringLiteral("text [   1]"), 1},  {QStringLiteral("text [null]"), 1},
    };
    EXPECT_EQ(defaults, expected);
}

TEST(FieldPlan, TenColumnsAreListedTwiceAtTheirPlaces)
{
    const auto cols = columns();
    QHash<QString, QList<int>> seen;
    for (size_t i = 0; i < cols.size(); ++i)
        seen[(cols[i]->table + QLatin1Char('.') + cols[i]->column).toUpper()] << int(i + 1);
    QList<QPair<int, int>> twice;
    for (const QList<int>& at : seen)
        if (at.size() > 1) {
            // This also proves that no column is listed more than twice.
            ASSERT_EQ(at.size(), 2);
            twice << qMakePair(at[0], at[1]);
        }
    // QHash order is arbitrary, so the pairs are sorted by first position before they are
    // compared; (28, 139) coming after (27, 140) shows the second copies do not keep the order of
    // the first copies.
    std::sort(twice.begin(), twice.end());
    const QList<QPair<int, int>> expected{{20, 175}, {21, 176}, {22, 177}, {25, 122}, {26, 123},
                                          {27, 140}, {28, 139}, {29, 135}, {53, 69},  {67, 110}};
    EXPECT_EQ(twice, expected);
}

TEST(FieldPlan, EntriesKeepTheirTextsExactly)
{
    const auto cols = columns();
    EXPECT_EQ(cols[0]->table, QStringLiteral("MV_APLICACION"));
    EXPECT_EQ(cols[0]->column, QStringLiteral("Transmision"));
    // Indexes here are 0-based, so cols[82] is entry 83; its text default keeps three leading
    // blanks.
    EXPECT_EQ(cols[82]->column, QStringLiteral("IDCAJA"));
    EXPECT_EQ(cols[82]->defaultValue, QVariant(QStringLiteral("   1")));
    EXPECT_EQ(cols[187]->table, QStringLiteral("Ma_CuentasAdic"));
    // This is entry 188, which the marks list puts right after the mark CAMPOS: MA_CUENTAS_ADIC.
    EXPECT_FALSE(cols[187]->nullable);
    EXPECT_EQ(cols[187]->defaultValue, QVariant(0));
    // The type text is kept exactly as listed, trailing blank included.
    EXPECT_EQ(cols[292]->type, QStringLiteral("Float (53) "));
    EXPECT_EQ(cols[250]->defaultValue, QVariant(QStringLiteral("'V'")));
    EXPECT_EQ(cols[354]->column, QStringLiteral("V_ConsultaHistorica"));
    EXPECT_EQ(cols[354]->defaultValue, QVariant(1));
}

TEST(FieldPlan, StatementScriptsAndMarksStandBetweenTheEntries)
{
    // What comes before entry n, for every n that has something before it.
    QMap<int, QStringList> before;
    // next is the number of the next column entry, so a statement, script or mark is filed under
    // the column it precedes. For example, items before entry 1 would go under 1, and items after
    // the last column under 356.
    int next = 1;
    for (const PlanItem& item : verify::planAseguraCampos()) {
        switch (item.kind) {
        case PlanItem::Column:
            ++next;
            break;
        case PlanItem::Statement:
            before[next] << QStringLiteral("sql: ") + item.text;
            break;
        case PlanItem::Script:
            before[next] << QStringLiteral("script: ") + item.text;
            break;
        case PlanItem::Mark:
            before[next] << QStringLiteral("mark: ") + item.text;
            break;
        }
    }
    QMap<int, QStringList> expected{
        {23,
         {QStringLiteral("sql: UPDATE MV_ASIENTOS Set LIVA_TIPO = Null WHERE TC = 'NCFP' OR  TC = 'NCCP'")}},
        {56, {QStringLiteral("script: TA_CONFIG_IMP_CPTE.SQL")}},
        {71,
         {QStringLiteral("script: MA_CUENTAS_USUARIOS.SQL"),
          QStringLiteral("script: V_TA_UNIDADNEGOCIO.SQL")}},
    };
    // Each mark is keyed by the number of the column entry it precedes.
    const QList<QPair<int, const char*>> marks{
        {165, "Campos"},
        {181, "CAMPOS: TA_PUBLICACIONES"},
        {182, "CAMPOS: MV_APLICACION"},
        {184, "CAMPOS: MA_CUENTAS"},
        {188, "CAMPOS: MA_CUENTAS_ADIC"},
        {191, "CAMPOS: MV_CPTE"},
        {224, "CAMPOS: MA_ARTICULOS"},
        {228, "CAMPOS: TA_CPTE"},
        {233, "CAMPOS: MV_STOCK"},
        {235, "CAMPOS: AUX_MAYORES"},
        {247, "CAMPOS: AUX_MV_CPTE"},
        {251, "CAMPOS: V_MA_PRECIOS"},
        {258, "CAMPOS: C_MV_CPTE"},
        {291, "CAMPOS: MV_CPTEINSUMOS"},
        {296, "CAMPOS: MV_ASIENTOS"},
    };
    for (const auto& [at, label] : marks)
        expected[at] << QStringLiteral("mark: ") + QString::fromUtf8(label);
    EXPECT_EQ(before, expected);
    // A final value of 356 means 355 column entries were counted; since no expected key is 356,
    // nothing follows the last column.
    EXPECT_EQ(next, 356);
}
