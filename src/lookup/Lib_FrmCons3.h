#pragma once

#include "dbaccess/ado/Recordset.h"
#include "lookup/LookupWindow.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dialogs {
class StyleService;
}
namespace runtime {
class Session;
}

namespace lookup {

// The width of a text in the window's font, in twips.
using TextMeasurer = std::function<double(const QString& text)>;

// "Consulta...": the grid lookup. The caller sets the public members, runs Form_Load, shows the window
// modally and reads `Valores`, `Cantidades` and `ValorDevuelto` once it has hidden itself (accept or cancel;
// the close box cancels). Every re-query (F5, date ordering, new search) runs Form_Load again.
class Lib_FrmCons3 : public LookupWindow {
public:
    Lib_FrmCons3(runtime::Session& session, dialogs::StyleService* style, QWidget* parent = nullptr);
    ~Lib_FrmCons3() override;

    // Public members beyond the shared ones.
    // Stock-level colours (the platform's colour numbers).
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    // Kept for callers; the statement always runs on the main database.
    bool UsarUDBC = false;

    // Controls (geometry in twips as designed, shown at 15 twips a pixel).
    QLabel* Label1 = nullptr;
    QPushButton* CmdNuevo = nullptr;
    QPushButton* CmdTodos = nullptr;
    QPushButton* CmdConfigurar = nullptr;
    QWidget* picFields = nullptr;
    QList<QComboBox*> CmbSearch; // box k sits over list column k; its "DataField" property names the field
    QTreeWidget* ListView1 = nullptr;
    QTableWidget* MSFlexGrid1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QWidget* Frame1 = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QPushButton* CmdNueva = nullptr;

    // The load procedure.
    void Form_Load() override;
    void Encolumnar();
    void Leer(int Cdesde = 1, int Cuantas = 0);
    void LeeAnchosColumnas();
    void GrabaAnchosColumnas();
    void CalcularAncho();
    void Form_Resize();
    void Form_Unload() override;

    // 1-based row of the first row whose text in column `Clave` (0 or less: the first) begins with
    // `QueValor`, ignoring case and blanks around; 0 when none.
    int Busqueda(int Clave, const QString& QueValor) const;
    void OrdenarPorFecha(const QString& Cual);
    // 1-based column whose caption equals `Columna` (trimmed, ignoring case); 0 when none.
    int IndiceColumna(const QString& Columna) const;
    bool existeEnImage(const QString&) const { return false; }

    // Similar articles.
    void TieneSimilares();
    void InicializaGridSimilares();
    void CargaArticulosSimilares(const QString& IdArticulo);

    // Event handlers (key codes are the platform's: 13 Enter, 32 Space, 45 Insert, 46 Delete, 116 F5 ...).
    void CmbSearch_Change(int index);
    void CmbSearch_KeyDown(int index, int keyCode);
    void CmbSearch_GotFocus(int index);
    void CmbSearch_LostFocus(int index);
    void ListView1_KeyDown(int keyCode, int shift);
    void ListView1_ColumnClick(int column);
    void ListView1_ItemClick();
    void Form_KeyDown(int keyCode);
    void MSFlexGrid1_DblClick();
    void HScroll1_Change();
    void CmdAceptar_Click();
    void CmdNuevo_Click();
    void CmdConfigurar_Click();
    void CmdTodos_Click();
    void CmdNueva_Click();

    // For tests and callers.
    void setTextMeasurer(TextMeasurer measurer) { measure_ = std::move(measurer); }
    const QString& tablaConsulta() const { return TablaConsulta; }
    bool esConsultaArticulos() const { return EsConsultaArticulos; }
    int indiceBuscador() const { return IndiceBuscador; }
    // The width of list column i (1-based) in twips.
    double columnWidth(int column) const;
    // A row's text in a 1-based column.
    QString cellText(QTreeWidgetItem* item, int column) const;
    // The row an accept or a report works on, or null.
    QTreeWidgetItem* selectedRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The caption band across the top and the buttons on it (Nuevo, Marcar, Configurar).
    void buildConsultaHeader();
    // The area of the list and the row of search boxes above it, which scrolls sideways with the list.
    void buildConsultaSearchRow();
    // The list of rows found, its header sorting and its sideways scroll tied to the search boxes.
    void buildConsultaList();
    // The grid of similar articles, hidden until a row has some.
    void buildConsultaSimilarGrid();
    // The scroll bar under the list and the frame of Aceptar, Cancelar and Nueva Busqueda below it.
    void buildConsultaFooter();
    // What each of the window's buttons does.
    void connectConsultaButtons();
    QComboBox* makeSearchBox(int index);
    // Puts each search box over its column, scrolled as far as the list.
    void placeSearchBoxes();
    // What a column's caption needs besides its text (margins, sort mark), in twips.
    double captionPadding() const;
    void selectFirstRow();
    // Down, Up, Page Down and Page Up from a search box: the list's selection moves.
    void moveSelection(int keyCode);
    // Selects the row and scrolls it into view, the list's horizontal scroll kept.
    void showRow(QTreeWidgetItem* item);
    // Enter from a search box or the list.
    void acceptFromKeyboard();
    void addRow(const QList<int>& numericFields, const QString& level);
    QString levelValue();
    bool articleMaintenanceProgram() const;
    void applyTheme();
    int quantityColumn() const;
    void setQuantity(QTreeWidgetItem* item, int column, const QString& text);
    void missingStockReport();

    runtime::Session& session_;
    dialogs::StyleService* style_;
    TextMeasurer measure_;
    QScrollArea* searchStrip_ = nullptr;
    QWidget* searchRow_ = nullptr; // holds the search boxes, each over its column

    // Module-level state.
    bool ConImagen = false;
    bool EsConsultaArticulos = false;
    QString TablaConsulta;
    QString SqlOriginal;
    QString SqlCuerpo;
    QString SqlOrden;
    ado::Recordset RsConsulta;
    QTreeWidgetItem* ItemLista = nullptr;
    int IndiceBuscador = 0;

    // Field k of the result shows in list column fieldColumn_[k] (0-based), -1 when it has none.
    QList<int> fieldColumn_;
    // Conditions F5 added since the statement was last the original one.
    int filtersAdded_ = 0;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool loading_ = false;
};

} // namespace lookup
