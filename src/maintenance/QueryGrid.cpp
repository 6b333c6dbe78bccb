/*
 * Reads a statement's rows into memory and shows them in a read-only modal table. readGridRows
 * opens, copies and closes the recordset before the window exists, so the grid holds no
 * connection. defaultQueryGrid joins the two steps for each call.
 */
#include "maintenance/QueryGrid.h"

#include "maintenance/Common.h"
#include "runtime/Session.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace maintenance {

GridRows readGridRows(runtime::Session& session, const QString& sql)
{
    GridRows out;
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    // A statement that does not open gives opened false, with no columns and no rows.
    if (rs.State() != ado::adStateOpen)
        return out;
    out.opened = true;
    for (int i = 0; i < rs.Fields().Count(); ++i)
        out.columns << rs.Fields().Item(i)->Name();
    // BOF and EOF are both true on an empty result. The columns are still filled, so an empty
    // result shows its headers.
    if (!rs.Bof() || !rs.Eof()) {
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QVariantList row;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                row << rs.value(i);
            out.rows << row;
        }
    }
    db.CierraRecordset(rs);
    return out;
}

QueryGridWindow::QueryGridWindow(const GridRows& rows, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryGridWindow"));
    setWindowTitle(title);
    auto* grid = new QTableWidget(int(rows.rows.size()), int(rows.columns.size()), this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels(rows.columns);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A row shorter than the column list leaves its remaining cells empty, and extra values are
    // dropped.
    for (int r = 0; r < rows.rows.size(); ++r)
        for (int c = 0; c < rows.columns.size() && c < rows.rows[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(reportText(rows.rows[r][c])));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    resize(640, 400);
}

ShowQueryGrid defaultQueryGrid(runtime::Session& session, QWidget* parent)
{
    // The session is captured by reference, and the parent must still exist when the callable
    // runs.
    return [&session, parent](const QString& sql, const QString& title) {
        QueryGridWindow w(readGridRows(session, sql), title, parent);
        w.exec();
    };
}

} // namespace maintenance
