#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace runtime {
class Session;
}

namespace maintenance {

// The rows of a SELECT, read through the shared connection: column names and values.
struct GridRows {
    QStringList columns;
    QList<QVariantList> rows;
    bool opened = false;
};
GridRows readGridRows(runtime::Session& session, const QString& sql);

// The query grid window: a small read-only modal grid over the rows of a statement, under a title.
class QueryGridWindow : public QDialog {
public:
    QueryGridWindow(const GridRows& rows, const QString& title, QWidget* parent = nullptr);
};

// Shows the rows of a statement in the query grid window. Windows hold one of these so that a test can see
// what would be shown without a modal window.
using ShowQueryGrid = std::function<void(const QString& sql, const QString& title)>;
ShowQueryGrid defaultQueryGrid(runtime::Session& session, QWidget* parent);

} // namespace maintenance
