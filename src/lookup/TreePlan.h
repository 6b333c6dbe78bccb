#pragma once

// The nodes of the tree lookup, planned without a window: one root "A" ("Consulta..."), then one node per
// row, keyed "A" + the row's code, under a parent found by the builder.

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace lookup {

struct TreeNode {
    QString key;
    QString parent; // empty for the root
    QString text;
};

class TreePlan {
public:
    TreePlan();

    const QList<TreeNode>& nodes() const { return nodes_; }
    bool contains(const QString& key) const { return keys_.contains(key); }

    // The generic builder's parent: the longest key already planned that begins `key` (ignoring case; the
    // first of equal length); the root always qualifies.
    QString prefixParent(const QString& key) const;
    // The families builder's parent: "A" + the relative, or the root when the relative is null or not
    // in the tree (a filtered tree can lack it).
    QString familyParent(const QVariant& relative) const;

    // Adds a row's node. False, and nothing added, for a null code or a key already in the tree (a repeated
    // code, or an empty one, whose key is the root's).
    bool add(const QVariant& code, const QVariant& description, const QString& parent);
    static QString keyOf(const QVariant& code) { return QStringLiteral("A") + code.toString(); }

private:
    QList<TreeNode> nodes_;
    QSet<QString> keys_;
};

// The query of the families tree.
QString familiesQuery();

} // namespace lookup
