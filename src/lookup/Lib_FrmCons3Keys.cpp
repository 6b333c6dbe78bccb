/*
 * Routes the grid lookup's keyboard input: the dialog's own key handler and an event filter over
 * the search boxes, the list and the similar-articles grid turn platform key codes into the
 * handlers here. Enter goes through acceptFromKeyboard, which accepts only when check boxes are on
 * or a row is selected. F12 in article lookups reaches Form_KeyDown and from there the
 * missing-stock report, which writes one row to V_MV_FALTANTES once the operator confirms. Keys in
 * the list edit the quantity column, toggle marks or send typing to the active search box. A
 * column click re-sorts the list and re-queries date columns by date.
 */
#include "lookup/Lib_FrmCons3.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "lookup/Keys.h"
#include "lookup/Lib_FrmCons3Shared.h"
#include "platform/Text.h"
#include "runtime/Session.h"

#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTreeWidget>

// The grid lookup's keys: the form's F12, the list keys (accept, quantities, typing into the search box),
// the search boxes' keys, column sorting and the missing-stock report.

namespace lookup {

using dbaccess::sql::quoted;
using grid::marked;
using grid::setMarked;

namespace {

// Header caption of the quantity column; quantityColumn finds the column by this text, so a list
// without such a header offers no quantity editing.
const char* const kQuantityCaption = "**Cantidad**";

} // namespace

// Handles keys that reach the dialog itself rather than a filtered child; all other keys go to
// QDialog's own handling, which keeps Esc working.
void Lib_FrmCons3::keyPressEvent(QKeyEvent* event)
{
    if (platformKeyCode(event) == 123 && EsConsultaArticulos) {
        Form_KeyDown(123);
        return;
    }
    // Enter presses the default button Aceptar: the same rule as Enter in the list.
    if (platformKeyCode(event) == 13) {
        acceptFromKeyboard();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Lib_FrmCons3::acceptFromKeyboard()
{
    // Accepting with no row chosen ends the lookup without an answer: from the keyboard that is a cancel the
    // operator did not ask for (Esc is there for it).
    if (!CheckBoxes && !selectedRow())
        return;
    CmdAceptar_Click();
}

// CmbSearch.indexOf gets a null pointer for any watched object that is not a combo box, so box is
// -1 unless the event came from one of the search boxes. Focus events update the box highlight and
// then still reach QDialog's filter.
bool Lib_FrmCons3::eventFilter(QObject* watched, QEvent* event)
{
    const int box = CmbSearch.indexOf(qobject_cast<QComboBox*>(watched));
    if (box >= 0 && event->type() == QEvent::FocusIn)
        CmbSearch_GotFocus(box);
    if (box >= 0 && event->type() == QEvent::FocusOut)
        CmbSearch_LostFocus(box);
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = platformKeyCode(key);
    // The form sees F12 before its controls, in article lookups.
    if (code == 123 && EsConsultaArticulos) {
        Form_KeyDown(code);
        return true;
    }
    if (box >= 0) {
        if (code == 13) {
            acceptFromKeyboard();
            return true;
        }
        // 116 (the new filter) and the four codes moveSelection understands are taken from the
        // box; any other key returns false so the combo box edits its text as usual.
        if (code == 116 || code == 38 || code == 40 || code == 33 || code == 34) {
            CmbSearch_KeyDown(box, code);
            return true;
        }
        return false;
    }
    if (watched == ListView1) {
        const int shift = platformShift(key);
        // The list's own movement keys stay the list's.
        const bool ours = code == 13 || code == 32 || code == 8 ||
                          (code >= 45 && code <= 93 && code != 91 && code != 92) ||
                          (code >= 97 && code <= 125);
        // Codes outside the set return false so the tree widget moves its own current row; the set
        // is what ListView1_KeyDown acts on.
        if (!ours)
            return false;
        ListView1_KeyDown(code, shift);
        return true;
    }
    // Enter on the similar-articles grid picks its current row, as a double click does.
    if (watched == MSFlexGrid1 && code == 13) {
        MSFlexGrid1_DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Callers treat the result as one-based, with 0 meaning no quantity column: ListView1_KeyDown
// skips 0 and reads column q - 1.
int Lib_FrmCons3::quantityColumn() const
{
    return IndiceColumna(QLatin1String(kQuantityCaption));
}

void Lib_FrmCons3::ListView1_KeyDown(int keyCode, int shift)
{
    // The search box last focused (IndiceBuscador) gets the typing; QList::value falls back to the
    // first box when the index is out of range.
    QComboBox* box = CmbSearch.value(IndiceBuscador, CmbSearch[0]);
    // With check boxes, 32 toggles the current row's mark instead of adding a space to the search
    // box as at the end of this method.
    if (keyCode == 32 && CheckBoxes) {
        if (QTreeWidgetItem* item = ListView1->currentItem())
            setMarked(item, true, !marked(item, true));
        return;
    }
    if (keyCode == 13) {
        acceptFromKeyboard();
        return;
    }
    // 45 and 46 change the selected row's quantity cell, and only when the lookup uses quantities
    // and the list has a quantity column.
    if (keyCode == 45 || keyCode == 46) {
        QTreeWidgetItem* item = selectedRow();
        const int q = quantityColumn();
        if (!UsaCantidades || !item || q == 0)
            return;
        const double now = dbaccess::sql::leadingNumber(item->text(q - 1));
        // With shift 1, 45 asks for a quantity: entering 2.5 writes 2.50 and marks the row, while
        // a cancel or an entry whose leading number is 0 leaves cell and mark as they were.
        if (keyCode == 45 && shift == 1) {
            const platform::InputAnswer a = session_.op().input(
                QStringLiteral("Ingrese la Cantidad del Articulo..."), QStringLiteral("Carga de Datos"),
                item->text(q - 1), platform::InputAnswer::cancel());
            const double n = a.cancelled ? 0 : dbaccess::sql::leadingNumber(a.text);
            if (n != 0) {
                item->setText(q - 1, QString::number(n, 'f', 2));
                setMarked(item, CheckBoxes, true);
            }
        } else if (keyCode == 45 && shift == 0) {
            // Plain 45 adds one and marks the row: a cell holding 2.50 becomes 3.5, with one
            // decimal here and two for typed quantities.
            item->setText(q - 1, QString::number(now + 1, 'f', 1));
            setMarked(item, CheckBoxes, true);
        } else if (keyCode == 46 && shift == 0) {
            // Plain 46 subtracts one; at zero or below the row is unmarked and the cell reset, so
            // 0.50 gives -0.5 and then 0.00. Other shift states do nothing.
            item->setText(q - 1, QString::number(now - 1, 'f', 1));
            if (dbaccess::sql::leadingNumber(item->text(q - 1)) <= 0) {
                setMarked(item, CheckBoxes, false);
                item->setText(q - 1, QStringLiteral("0.00"));
            }
        }
        return;
    }
    // Codes 47 to 93 are appended to the search text as characters, and the box takes focus so the
    // next keys go straight to it.
    if (keyCode >= 47 && keyCode <= 93) {
        box->setEditText(box->currentText() + QChar(keyCode));
        box->setFocus();
        return;
    }
    // 8 and 97 to 125 only move focus to the box, adding no text.
    if (keyCode == 8 || (keyCode >= 97 && keyCode <= 125)) {
        box->setFocus();
        return;
    }
    // Reached only without check boxes, since 32 with them returned above.
    if (keyCode == 32) {
        box->setEditText(box->currentText() + QLatin1Char(' '));
        box->setFocus();
    }
}

void Lib_FrmCons3::ListView1_ColumnClick(int column)
{
    // The order flips on every click, even on a different column from the last one, so a new
    // column may start descending.
    sortColumn_ = column;
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView1->sortItems(sortColumn_, sortOrder_);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(sortColumn_, sortOrder_);
    const QString caption = ListView1->headerItem()->text(column);
    // Date captions also reload the list through OrdenarPorFecha, which orders the query itself by
    // that caption.
    if (caption.contains(QLatin1String("fecha"), Qt::CaseInsensitive) ||
        caption.contains(QLatin1String("VENCIMIENTO"), Qt::CaseInsensitive))
        OrdenarPorFecha(caption);
}

void Lib_FrmCons3::ListView1_ItemClick()
{
    // Each click re-checks the clicked row for similar articles, showing or hiding their grid.
    if (EsConsultaArticulos)
        TieneSimilares();
}

void Lib_FrmCons3::Form_KeyDown(int keyCode)
{
    if (keyCode == 123 && EsConsultaArticulos)
        missingStockReport();
}

void Lib_FrmCons3::missingStockReport()
{
    QTreeWidgetItem* item = selectedRow();
    // Nothing is written without a selected row or unless the operator answers Yes; No is the
    // default answer.
    if (!item)
        return;
    const QString code = cellText(item, IndiceColumna(QStringLiteral("idarticulo")));
    const QString description = cellText(item, IndiceColumna(QStringLiteral("Descripcion"))).trimmed();
    const int answer = session_.op().message(
        QStringLiteral("Desea informar el articulo ") + code.trimmed() + QLatin1Char(' ') + description +
            QStringLiteral("\r\ncomo un faltante de stock?"),
        platform::style::YesNo | platform::style::Question, QStringLiteral("Atención!"), platform::No);
    if (answer != platform::Yes)
        return;
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const auto dialect = dbaccess::SqlDialect(db.dialectOf());
    // The code is padded to ArticleCodeWidth, as the similar-articles queries pad it; description
    // and user are quoted as they are, and the time is the current local time written in the
    // connection's dialect.
    db.EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(") +
        dbaccess::sql::dateLiteral(QDateTime::currentDateTime(), dialect) + QLatin1Char(',') +
        quoted(platform::text::padCode(code, platform::text::ArticleCodeWidth)) + QLatin1Char(',') +
        quoted(description) + QLatin1Char(',') + quoted(db.gUsuario) + QLatin1Char(')'));
}

} // namespace lookup
