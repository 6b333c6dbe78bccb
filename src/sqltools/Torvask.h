#pragma once

#include "sqltools/ConsoleModel.h"

#include <QElapsedTimer>
#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabBar;
class QTableView;
class QTableWidget;

namespace dialogs {
class StyleService;
}

namespace sqltools {

class ConsoleRowsModel;

// The SQL console: an MDI child over ConsoleModel. The caller puts it into the main window's MDI area.
class Torvask : public QWidget {
    Q_OBJECT
public:
    // `style` may be null (no theme).
    Torvask(platform::Services& services, dbaccess::DB_Dll& db, dialogs::StyleService* style = nullptr,
            QWidget* parent = nullptr);
    ~Torvask() override;

    QGroupBox* FrmArchivo = nullptr;
    QLineEdit* TxtArchivo = nullptr;
    QPushButton* CmdBuscar = nullptr;
    QPushButton* CmdEjecutar = nullptr;
    QPushButton* CmdLimpiar = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QCheckBox* ChKDrop = nullptr;
    QPlainTextEdit* TxtSql = nullptr;
    QLabel* imgSplitter = nullptr;
    QFrame* picSplitter = nullptr;
    QSplitter* SplMensajes = nullptr;      // the batch rows and their messages side by side; the handle moves
    QTableWidget* TxtResultado = nullptr;  // one row per batch
    QTabBar* TabResultados = nullptr;      // one tab per batch that returned rows, shown when several did
    QTableView* GrdDatos = nullptr;        // the row set of the chosen tab, hidden when none
    QPlainTextEdit* TxtMensajes = nullptr; // the batches' messages and errors in order, beside the batch rows
    QLabel* LblEstado = nullptr;           // what runs and for how long; how the last run ended
    QPushButton* CmdCancelarLote = nullptr; // shown while a run goes on

    const ConsoleModel& model() const { return model_; }
    const ConsoleLayout& layoutTwips() const { return layout_; }

    // Lays out editor, bar and grids for a bar at y twips; y comes back limited.
    void SizeControls(float& Y);

    void CmdBuscar_Click();
    void CmdEjecutar_Click();
    void CmdLimpiar_Click();
    void cmdCancelar_Click();
    // Stops the running batch (Cancelar, Escape).
    void CmdCancelarLote_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The file frame across the top (its path, the buttons that act on it) and "Permite DROP" beside it.
    void buildConsoleFileRow();
    // The script editor and the bar below it that the operator drags to share the height with the grids.
    void buildConsoleEditor();
    // The grids under the bar: the tabs and row set a run returned, the batch rows and their messages.
    void buildConsoleResults();
    // The state line and the Cancelar a run shows, along the bottom.
    void buildConsoleStateRow();
    // Keyboard order, Enter on the buttons, and what each button does.
    void wireConsoleControls();
    void Form_Load(dialogs::StyleService* style);
    void Form_Resize();
    void applyLayout();
    void showRows();
    void showMessages();
    void showResult();
    // The row set of the run's result `index` in the grid; none when out of range.
    void showResultAt(int index);
    // The batch rows' columns in the grid's width: the batch's number whole, its outcome up to a third, its
    // text the rest, so which batch failed reads without scrolling.
    void fitBatchColumns();
    // Widens the result's columns to what the rows on the screen need: texts up to half the grid, numbers
    // whole.
    void fitColumnsToShownRows();
    // Lets go of the row set on the screen before the console frees it.
    void releaseResult();
    // While a batch runs: the state line, and the window's events (nothing but Cancelar takes input).
    void whileRunning();
    // The run has ended: the state line says how and for how long, Cancelar goes, the rows, messages and
    // result show. Before the run's end notice, which the operator reads over them.
    void showEnd();

    platform::Services& services_;
    ConsoleModel model_;
    ConsoleRowsModel* rowsModel_ = nullptr;
    ConsoleLayout layout_;
    bool dragging_ = false;
    bool fitPending_ = false;
    bool endShown_ = false;
    QElapsedTimer runTime_;
    // The messages shown, and where the last batch's begin (index and place in the text).
    qsizetype shownMessages_ = 0;
    qsizetype tailIndex_ = 0;
    int tailPosition_ = 0;
    int errorsPlaced_ = 0;
};

} // namespace sqltools
