/*
 * Shows a floating grid of articles similar to the selected one over the list. TieneSimilares runs
 * similarProbeQuery and, when it returns a row, places MSFlexGrid1 near the selected row and fills
 * it through CargaArticulosSimilares; otherwise the grid is hidden. The grid holds a black header
 * row, one row per similar article and a last hint row. Double clicking or Enter on an article row
 * returns its code as ValorDevuelto and hides the dialog.
 */
#include "lookup/Lib_FrmCons3.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "lookup/Lib_FrmCons3Shared.h"
#include "lookup/LookupQuery.h"
#include "platform/Text.h"
#include "runtime/Session.h"

#include <QTableWidget>
#include <QTreeWidget>

// The grid lookup's similar-articles grid.

namespace lookup {

using grid::colourOf;

namespace {

const char* const kHint = "* DOBLE CLIC PARA ELEGIR *";

} // namespace

void Lib_FrmCons3::TieneSimilares()
{
    QTreeWidgetItem* item = selectedRow();
    const QString code = cellText(item, IndiceColumna(QStringLiteral("idarticulo")));
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(similarProbeQuery(platform::text::padCode(code, platform::text::ArticleCodeWidth)), rs,
                      nullptr, 0, 1, -1, true);
    if (rs.State() == ado::adStateOpen && !rs.Bof() && !rs.Eof()) {
        const int left = ListView1->x() + px(600);
        const int width = ListView1->width() - px(1800);
        // With no selected row the grid starts at the list's top edge.
        int top = ListView1->y();
        if (item) {
            const QRect r = ListView1->visualItemRect(item);
            // The grid's top is set three row heights below the selected row's top, measured in
            // the list's parent coordinates.
            top = ListView1->y() + ListView1->viewport()->y() + r.top() + 3 * r.height();
        }
        // Past half of the list's bottom coordinate, the grid moves up by its own height plus a
        // margin so it stays within the list.
        if ((ListView1->y() + ListView1->height()) / 2 < top)
            top -= MSFlexGrid1->height() + px(400);
        MSFlexGrid1->setGeometry(left, top, width, MSFlexGrid1->height());
        MSFlexGrid1->show();
        MSFlexGrid1->raise();
        CargaArticulosSimilares(code);
    } else {
        MSFlexGrid1->hide();
    }
    // The probe recordset is closed whether or not the grid was shown.
    db.CierraRecordset(rs);
}

void Lib_FrmCons3::InicializaGridSimilares()
{
    // Resets the grid to the header row and one empty row; column 0 is a narrow blank column and
    // widths go through px like the rest of the layout.
    MSFlexGrid1->clear();
    MSFlexGrid1->setRowCount(2);
    MSFlexGrid1->setColumnCount(7);
    static const struct {
        const char* header;
        int width;
    } columns[] = {{"", 100},         {"IdArticulo", 1500}, {"Descripción ARTICULOS SIMILARES", 5000},
                   {"Stock", 1500},   {"Abreviada", 2000},  {"Marca", 3500},
                   {"Cod.Prov", 3000}};
    for (int c = 0; c < 7; ++c) {
        auto* cell = new QTableWidgetItem(QString::fromUtf8(columns[c].header));
        cell->setBackground(Qt::black);
        cell->setForeground(Qt::white);
        MSFlexGrid1->setItem(0, c, cell);
        MSFlexGrid1->setColumnWidth(c, px(columns[c].width));
    }
}

void Lib_FrmCons3::CargaArticulosSimilares(const QString& IdArticulo)
{
    if (IdArticulo.isEmpty())
        return;
    InicializaGridSimilares();
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(
        similarArticlesQuery(platform::text::padCode(IdArticulo, platform::text::ArticleCodeWidth)), rs,
        nullptr, 0, 1, -1, true);
    // With no similar articles the grid keeps only its header and the empty row.
    if (rs.State() != ado::adStateOpen || rs.Bof() || rs.Eof())
        return;
    const auto text = [&rs](const char* field) {
        return platform::text::nullSafe(rs.value(QLatin1String(field)));
    };
    while (!rs.Eof()) {
        // Each record fills the last row from column 1 and then adds a fresh empty row, so after n
        // records rows 1 to n hold articles and row n+1 is left for the hint.
        const int r = MSFlexGrid1->rowCount() - 1;
        const QStringList cells = {
            text("IdArticulo").trimmed(), text("Descripcion"), dbaccess::sql::numberText(text("CantidadUd")),
            text("Descripabrev"),         text("Marca"),       text("CodigoArtProveedor"),
        };
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid1->setItem(r, c + 1, new QTableWidgetItem(cells[c]));
        // Column 3 holds the stock figure, aligned left.
        MSFlexGrid1->item(r, 3)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        MSFlexGrid1->setRowCount(r + 2);
        rs.MoveNext();
    }
    const int hint = MSFlexGrid1->rowCount() - 1;
    for (int c = 1; c < 7; ++c)
        MSFlexGrid1->setItem(hint, c, new QTableWidgetItem(QString()));
    MSFlexGrid1->item(hint, 2)->setText(QLatin1String(kHint));
    MSFlexGrid1->item(hint, 2)->setForeground(colourOf(0x000000FF));
    MSFlexGrid1->setCurrentCell(hint, 2);
}

void Lib_FrmCons3::MSFlexGrid1_DblClick()
{
    const int r = MSFlexGrid1->currentRow();
    // Row 0 is the header and is never chosen.
    if (r <= 0)
        return;
    const QTableWidgetItem* cell = MSFlexGrid1->item(r, 1);
    const QString code = cell ? cell->text().trimmed() : QString();
    // The hint row and an empty row keep the answer as it was.
    if (code.isEmpty())
        return;
    ValorDevuelto = code;
    hide();
}

} // namespace lookup
