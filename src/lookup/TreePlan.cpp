/*
 * Plans the tree lookup's nodes as key, parent and text, and holds the families tree's query. The
 * constructor seeds the root "A", so every parent rule can fall back to it. The parent lookups see
 * only nodes already added, so rows must arrive with parents before their children.
 */
#include "lookup/TreePlan.h"

#include "dbaccess/ShownValue.h"

namespace lookup {

TreePlan::TreePlan()
{
    nodes_ << TreeNode{QStringLiteral("A"), QString(), QStringLiteral("Consulta...")};
    keys_ << QStringLiteral("A");
}

QString TreePlan::prefixParent(const QString& key) const
{
    // Starts at the root, and a strictly longer matching key wins. With "A01" and "A010" planned,
    // key "A0102" gets "A010".
    QString best = QStringLiteral("A");
    for (const TreeNode& n : nodes_)
        if (n.key.size() > best.size() && key.startsWith(n.key, Qt::CaseInsensitive))
            best = n.key;
    return best;
}

QString TreePlan::familyParent(const QVariant& relative) const
{
    if (relative.isNull() || !relative.isValid())
        return QStringLiteral("A");
    const QString key = keyOf(relative);
    return keys_.contains(key) ? key : QStringLiteral("A");
}

bool TreePlan::add(const QVariant& code, const QVariant& description, const QString& parent)
{
    if (code.isNull() || !code.isValid())
        return false;
    const QString key = keyOf(code);
    if (keys_.contains(key))
        return false;
    nodes_ << TreeNode{
        key, parent, dbaccess::shownValue(code) + QStringLiteral(" - ") + dbaccess::shownValue(description)};
    keys_ << key;
    return true;
}

QString familiesQuery()
{
    // Each family's relative is the greatest code that is smaller and also shorter once trimmed,
    // taken by TOP 1 with ORDER BY DESC. Empty codes are left out, and rows come ordered by code.
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
           QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
           QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
                          "Len(LTrim(RTrim(b.IdFamilia)))) ") +
           QStringLiteral(
               " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' "
               "ORDER BY IdFamilia");
}

} // namespace lookup
