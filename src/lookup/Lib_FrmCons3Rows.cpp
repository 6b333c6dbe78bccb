/*
 * Fills the grid lookup's list from the open RsConsulta and drives its search boxes. Leer walks
 * the recordset once, and addRow maps each field through fieldColumn_ to a list column. It also
 * pre-checks rows whose returned value is in ValoresDefault and, in article lookups showing stock,
 * colours each row by the level from levelValue. Typing in a search box finds the first row whose
 * column starts with the text and scrolls to it. 116 in a box appends a filter to sql and reloads
 * through Form_Load. OrdenarPorFecha reloads once with an order by and then puts sql back.
 */
#include "lookup/Lib_FrmCons3.h"

#include "dbaccess/ShownValue.h"
#include "dbaccess/SqlLiterals.h"
#include "lookup/Lib_FrmCons3Shared.h"
#include "lookup/LookupQuery.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QDateTime>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

// The grid lookup: reading the rows into the list, the search boxes (type-ahead and F5) and the date order.

namespace lookup {

using grid::colourOf;
using grid::isSi;

namespace {

// Integer, currency and numeric types count as numeric, plus the field idPlanillaMatanza by name
// whatever its type; numberText then shows that field with two decimals unless it is an integer.
bool isNumericField(const ado::Field* f)
{
    const int t = f->Type();
    return t == ado::adInteger || t == ado::adCurrency || t == ado::adNumeric ||
           f->Name().compare(QLatin1String("idPlanillaMatanza"), Qt::CaseInsensitive) == 0;
}

// The text of a numeric cell: whole numbers as they are, currency and numeric with two decimals.
QString numberText(const ado::Field* f)
{
    // Null or invalid values give an empty cell rather than 0 or 0.00.
    const QVariant v = f->Value();
    if (v.isNull() || !v.isValid())
        return {};
    if (f->Type() == ado::adInteger)
        return QString::number(v.toLongLong());
    return QString::number(dbaccess::sql::leadingNumber(platform::text::nullSafe(v)), 'f', 2);
}

} // namespace

// Picks one of four configured level values from the current record: PUNTOPEDIDO 0 with stock
// above 0 gives StkNivel1, stock above a positive PUNTOPEDIDO gives StkNivel2, stock below it
// gives StkNivel3, and anything else gives StkNivel4, such as PUNTOPEDIDO 10 with stock exactly 10
// or both at 0. Without either field the result is empty and addRow leaves the row plain.
QString Lib_FrmCons3::levelValue()
{
    const int pi = RsConsulta.Fields().indexOf(QStringLiteral("PUNTOPEDIDO"));
    const int si = RsConsulta.Fields().indexOf(QStringLiteral("Stock"));
    if (pi < 0 || si < 0)
        return {};
    const double p = dbaccess::sql::leadingNumber(platform::text::nullSafe(RsConsulta.value(pi)));
    const double s = dbaccess::sql::leadingNumber(platform::text::nullSafe(RsConsulta.value(si)));
    const QVariant* level = &StkNivel4;
    if (p == 0 && s > 0)
        level = &StkNivel1;
    else if (p > 0 && s > p)
        level = &StkNivel2;
    else if (p > 0 && s < p)
        level = &StkNivel3;
    return platform::text::nullSafe(*level);
}

void Lib_FrmCons3::Leer(int, int)
{
    // Both arguments are ignored: rows always come from the current record to the end, and a
    // closed recordset or one at BOF adds nothing.
    if (RsConsulta.State() != ado::adStateOpen || RsConsulta.Bof())
        return;
    QList<int> numeric;
    ado::Fields& fields = RsConsulta.Fields();
    for (int k = 0; k < fields.Count(); ++k)
        if (isNumericField(fields.Item(k)))
            numeric << k;
    // In article queries with images, records with a blank IdArticulo add no row.
    const bool imageSkip =
        sql.contains(QLatin1String("articulos"), Qt::CaseInsensitive) && ConImagen && EsConsultaArticulos;
    while (!RsConsulta.Eof()) {
        if (!imageSkip ||
            !platform::text::nullSafe(RsConsulta.value(QStringLiteral("IdArticulo"))).trimmed().isEmpty())
            addRow(numeric, EsConsultaArticulos ? levelValue() : QString());
        RsConsulta.MoveNext();
    }
}

void Lib_FrmCons3::addRow(const QList<int>& numeric, const QString& level)
{
    // ItemLista is left pointing at the newest row. fieldColumn_ gives each field's list column,
    // -1 hides the field, and fields beyond its size are not shown.
    ItemLista = new QTreeWidgetItem(ListView1);
    ado::Fields& fields = RsConsulta.Fields();
    for (int k = 0; k < fields.Count() && k < fieldColumn_.size(); ++k) {
        const int c = fieldColumn_[k];
        if (c < 0)
            continue;
        const ado::Field* f = fields.Item(k);
        if (numeric.contains(k)) {
            ItemLista->setText(c, numberText(f));
            ItemLista->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            const QString text = dbaccess::shownValue(f->Value(), dbaccess::shownColumn(*f));
            // Only column 0 is trimmed; the other text columns keep their padding.
            ItemLista->setText(c, c == 0 ? text.trimmed() : text);
        }
    }
    if (CheckBoxes) {
        // The preset answers in ValoresDefault are matched case-insensitively against the trimmed
        // shown value of CampoDevuelto, so they reappear checked; an empty ValoresDefault checks
        // nothing.
        const QVariant v = RsConsulta.value(CampoDevuelto);
        const bool found = !v.isNull() && v.isValid() && !ValoresDefault.isEmpty() &&
                           ValoresDefault.contains(dbaccess::shownValue(v).trimmed(), Qt::CaseInsensitive);
        ItemLista->setCheckState(0, found ? Qt::Checked : Qt::Unchecked);
    }
    // Any non-empty level makes every cell bold, but only a level that parses as an integer also
    // sets the text colour; a list of one column gets neither.
    if (isSi(MuestraStock) && EsConsultaArticulos && !level.trimmed().isEmpty() &&
        ListView1->columnCount() > 1) {
        bool isNumber = false;
        const qint64 colour = level.trimmed().toLongLong(&isNumber);
        for (int c = 0; c < ListView1->columnCount(); ++c) {
            QFont f = ItemLista->font(c);
            f.setBold(true);
            ItemLista->setFont(c, f);
            if (isNumber)
                ItemLista->setForeground(c, colourOf(colour));
        }
    }
}

// Returns the one-based index of the first row whose trimmed text in column Clave starts with
// QueValor, ignoring case, or 0 when none does; Clave 0 or negative searches column 0. For
// example, "ab" matches "ABC" and "ab" but not "a", and an empty value matches the first row.
int Lib_FrmCons3::Busqueda(int Clave, const QString& QueValor) const
{
    const QString wanted = QueValor.trimmed();
    const int column = Clave <= 0 ? 0 : Clave;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QString text = ListView1->topLevelItem(i)->text(column).trimmed();
        if (text.left(wanted.size()).compare(wanted, Qt::CaseInsensitive) == 0 &&
            text.size() >= wanted.size())
            return i + 1;
    }
    return 0;
}

void Lib_FrmCons3::CmbSearch_Change(int index)
{
    // The search box's index doubles as the column searched.
    const int r = Busqueda(index, CmbSearch[index]->currentText().trimmed());
    if (r == 0)
        return;
    showRow(ListView1->topLevelItem(r - 1));
}

void Lib_FrmCons3::showRow(QTreeWidgetItem* item)
{
    // The list scrolls to the row only: scrolling to the item's first column would throw away the
    // operator's horizontal scroll (and the search boxes over the columns with it).
    const int across = ListView1->horizontalScrollBar()->value();
    ListView1->setCurrentItem(item);
    ListView1->scrollToItem(item);
    ListView1->horizontalScrollBar()->setValue(across);
}

void Lib_FrmCons3::selectFirstRow()
{
    // Without a selected row the keyboard has nothing to move from and Enter nothing to accept.
    if (ListView1->topLevelItemCount() > 0 && !selectedRow())
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

void Lib_FrmCons3::moveSelection(int keyCode)
{
    // page is the count of whole rows the viewport holds, using the first row's height for every
    // row: a 200-pixel viewport with 20-pixel rows moves ten rows on 33 or 34. With nothing
    // selected, at is -1, so 40 and 38 both land on the first row, and every target is clamped to
    // the list.
    const int rows = ListView1->topLevelItemCount();
    if (rows == 0)
        return;
    QTreeWidgetItem* current = selectedRow();
    const int at = current ? ListView1->indexOfTopLevelItem(current) : -1;
    const int rowHeight = std::max(1, ListView1->sizeHintForRow(0));
    const int page = std::max(1, ListView1->viewport()->height() / rowHeight);
    int to = at;
    if (keyCode == 40)
        to = at + 1;
    else if (keyCode == 38)
        to = at - 1;
    else if (keyCode == 34)
        to = at + page;
    else if (keyCode == 33)
        to = at - page;
    showRow(ListView1->topLevelItem(std::clamp(to, 0, rows - 1)));
}

void Lib_FrmCons3::CmbSearch_KeyDown(int index, int keyCode)
{
    QComboBox* box = CmbSearch[index];
    if (keyCode == 116) {
        const SqlClauses clauses = splitClauses(sql);
        // body is the query before the trailing clauses splitClauses finds; it is searched for the
        // article table to choose the column prefix, and v_ma_articulos wins when both tables
        // appear.
        const QString body = clauses.tail < 0 ? sql : sql.left(clauses.tail);
        QString prefix;
        if (body.contains(QLatin1String("stk_ma_articulos."), Qt::CaseInsensitive))
            prefix = QStringLiteral("stk_ma_articulos.");
        if (body.contains(QLatin1String("v_ma_articulos."), Qt::CaseInsensitive))
            prefix = QStringLiteral("v_ma_articulos.");
        const QString condition = gridFilterCondition(prefix, box->property("DataField").toString(),
                                                      box->currentText(), CfgUsaConsultaLIKE);
        SqlCuerpo = body;
        SqlOrden = clauses.tail < 0 ? QString() : sql.mid(clauses.tail);
        // filtersAdded_ counts filters across reloads, so only the first filter passes true to
        // addCondition.
        sql = addCondition(sql, condition, filtersAdded_ == 0);
        ++filtersAdded_;
        // The box is emptied and SqlCuerpo set to the whole filtered query before Form_Load
        // reloads the list.
        box->setEditText(QString());
        SqlCuerpo = sql;
        Form_Load();
        return;
    }
    if (keyCode == 38 || keyCode == 40 || keyCode == 33 || keyCode == 34) {
        // Row-moving codes move the list's selection and hand focus back to the list.
        moveSelection(keyCode);
        ListView1->setFocus();
    }
}

void Lib_FrmCons3::CmbSearch_GotFocus(int index)
{
    // IndiceBuscador keeps the box index after focus leaves, so keys typed in the list go to the
    // box last focused.
    IndiceBuscador = index;
    QPalette p = CmbSearch[index]->palette();
    p.setColor(QPalette::Base, colourOf(0x00FFFF00));
    CmbSearch[index]->setPalette(p);
}

void Lib_FrmCons3::CmbSearch_LostFocus(int index)
{
    QPalette p = CmbSearch[index]->palette();
    p.setColor(QPalette::Base, Qt::white);
    CmbSearch[index]->setPalette(p);
}

void Lib_FrmCons3::OrdenarPorFecha(const QString& Cual)
{
    const QString copy = sql;
    // Without "order" anywhere in sql, the caption is appended as the sort column, descending only
    // for fechaDte and fechahorafinromaneo; with it, the list only reloads.
    if (!sql.contains(QLatin1String("order"), Qt::CaseInsensitive)) {
        sortColumn_ = 0;
        OrdenarPorLwv = false;
        const bool descending = Cual.compare(QLatin1String("fechaDte"), Qt::CaseInsensitive) == 0 ||
                                Cual.compare(QLatin1String("fechahorafinromaneo"), Qt::CaseInsensitive) == 0;
        sql += QStringLiteral(" order by ") + Cual + (descending ? QStringLiteral(" desc ") : QString());
    }
    Form_Load();
    // sql is put back after the load, so the date order holds for this load only and the next
    // reload uses the base order.
    sql = copy;
}

} // namespace lookup
