#include "sqltools/Torvask.h"

#include "dialogs/StyleService.h"
#include "platform/Services.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sqltools {

namespace {

constexpr int kTwipsPerPixel = 15;
// Rows whose texts size the result's columns: enough to see their usual width, few enough for 300,000 rows.
constexpr int kMeasuredRows = 200;

int px(int twips)
{
    return twips / kTwipsPerPixel;
}

QRect rectTwips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), std::max(0, px(width)), std::max(0, px(height)));
}

QString clock(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// While a run goes on the window paints, but only Cancelar (and Escape, anywhere) takes the operator's
// input: a click or key meant for anything else, here or in another window, would otherwise wait and be
// carried out when the run ends, and closing a window would pull the connection from under the batch.
// The messages pane goes on taking the wheel, the mouse and the keys that scroll it: it changes nothing, and
// the operator reads back what the batch said while it runs.
class RunInputGuard : public QObject {
public:
    RunInputGuard(QWidget* cancel, QWidget* readable, std::function<void()> onEscape)
        : cancel_(cancel), readable_(readable), onEscape_(std::move(onEscape))
    {
        qApp->installEventFilter(this);
    }
    ~RunInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window hands its input on to its widgets: the widget's turn decides.
        if (!watched->isWidgetType())
            return false;
        // A box the run opens (a question, its end notice) takes its answer as any box does.
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != cancel_->window() && static_cast<QWidget*>(watched)->window() == modal)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                onEscape_();
                return true;
            }
            [[fallthrough]];
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return watched != cancel_ && !isReadable(static_cast<QWidget*>(watched));
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return watched != cancel_;
        case QEvent::Close:
            if (!event->spontaneous())
                return false;
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    bool isReadable(const QWidget* w) const { return w == readable_ || readable_->isAncestorOf(w); }

    QWidget* cancel_;
    QWidget* readable_;
    std::function<void()> onEscape_;
};

// A batch's text and an error's description on one line of their row, whole in the cell's tip: a row of one
// line's height shows the start of each, never a middle line of a text wrapped in its column.
class OneLineCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return value.toString().simplified();
    }
};

} // namespace

// The grid's view of the console's row set: cells are formatted when the grid paints or measures them.
class ConsoleRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const ConsoleRows* rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return rows_ && !parent.isValid() ? int(std::min<qint64>(rows_->rowCount(), INT_MAX)) : 0;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return rows_ && !parent.isValid() ? rows_->columnCount() : 0;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!rows_ || !index.isValid() || role != Qt::DisplayRole)
            return {};
        return rows_->text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (!rows_ || role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return section < rows_->columnCount() ? QVariant(rows_->columns()[section]) : QVariant();
        return section + 1;
    }

    const ConsoleRows* rows() const { return rows_; }

private:
    const ConsoleRows* rows_ = nullptr;
};

Torvask::Torvask(platform::Services& services, dbaccess::DB_Dll& db, dialogs::StyleService* style,
                 QWidget* parent)
    : QWidget(parent), services_(services), model_(services, db)
{
    setWindowTitle(QStringLiteral("Sorvalt de Datos Vintaro"));

    buildConsoleFileRow();
    buildConsoleEditor();
    buildConsoleResults();
    buildConsoleStateRow();
    wireConsoleControls();

    Form_Load(style);
}

void Torvask::buildConsoleFileRow()
{
    FrmArchivo = new QGroupBox(QStringLiteral("Seleccione el Archivo SQL"), this);
    FrmArchivo->setObjectName(QStringLiteral("FrmArchivo"));
    FrmArchivo->setGeometry(rectTwips(0, 0, 7455, 735));
    TxtArchivo = new QLineEdit(FrmArchivo);
    TxtArchivo->setObjectName(QStringLiteral("TxtArchivo"));
    TxtArchivo->setGeometry(rectTwips(120, 240, 3975, 285));
    CmdBuscar = new QPushButton(QStringLiteral(">>>"), FrmArchivo);
    CmdBuscar->setObjectName(QStringLiteral("CmdBuscar"));
    CmdBuscar->setGeometry(rectTwips(4080, 240, 495, 285));
    CmdEjecutar = new QPushButton(QStringLiteral("&Ejecutar"), FrmArchivo);
    CmdEjecutar->setObjectName(QStringLiteral("CmdEjecutar"));
    CmdEjecutar->setGeometry(rectTwips(4680, 240, 855, 375));
    CmdLimpiar = new QPushButton(QStringLiteral("&Limpiar"), FrmArchivo);
    CmdLimpiar->setObjectName(QStringLiteral("CmdLimpiar"));
    CmdLimpiar->setGeometry(rectTwips(5640, 240, 855, 375));
    CmdCancelar = new QPushButton(QStringLiteral("&Salir"), FrmArchivo);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    CmdCancelar->setGeometry(rectTwips(6600, 240, 735, 375));

    ChKDrop = new QCheckBox(QStringLiteral("Permite DROP"), this);
    ChKDrop->setObjectName(QStringLiteral("ChKDrop"));
    ChKDrop->setGeometry(rectTwips(7560, 240, 1575, 255));
    ChKDrop->setAutoFillBackground(true);
    QPalette white = ChKDrop->palette();
    white.setColor(QPalette::Window, Qt::white);
    ChKDrop->setPalette(white);
}

void Torvask::buildConsoleEditor()
{
    TxtSql = new QPlainTextEdit(this);
    TxtSql->setObjectName(QStringLiteral("TxtSql"));
    // Tab leaves the editor as it leaves every box of the program; a script's indentation is pasted or typed
    // with spaces.
    TxtSql->setTabChangesFocus(true);
    imgSplitter = new QLabel(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SizeVerCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = new QFrame(this);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setAutoFillBackground(true);
    QPalette grey = picSplitter->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter->setPalette(grey);
    picSplitter->hide();
}

void Torvask::buildConsoleResults()
{
    SplMensajes = new QSplitter(Qt::Horizontal, this);
    SplMensajes->setObjectName(QStringLiteral("SplMensajes"));
    SplMensajes->setChildrenCollapsible(false);
    TxtResultado = new QTableWidget(SplMensajes);
    TxtResultado->setObjectName(QStringLiteral("TxtResultado"));
    TxtResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TxtResultado->setWordWrap(false);
    TxtResultado->setItemDelegate(new OneLineCells(TxtResultado));
    TxtResultado->setColumnCount(3);
    TxtResultado->horizontalHeader()->setStretchLastSection(true);
    TxtResultado->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TxtResultado->viewport()->installEventFilter(this);
    TabResultados = new QTabBar(this);
    TabResultados->setObjectName(QStringLiteral("TabResultados"));
    TabResultados->setExpanding(false);
    TabResultados->hide();
    GrdDatos = new QTableView(this);
    GrdDatos->setObjectName(QStringLiteral("GrdDatos"));
    GrdDatos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height: the grid places them without asking each one.
    GrdDatos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A text wider than its column is cut on its line, never wrapped into a row of one line's height.
    GrdDatos->setWordWrap(false);
    rowsModel_ = new ConsoleRowsModel(GrdDatos);
    GrdDatos->setModel(rowsModel_);
    GrdDatos->hide();
    TxtMensajes = new QPlainTextEdit(SplMensajes);
    TxtMensajes->setObjectName(QStringLiteral("TxtMensajes"));
    TxtMensajes->setReadOnly(true);
    TxtMensajes->setTabChangesFocus(true);
    TxtMensajes->setPlaceholderText(QStringLiteral("Mensajes"));
    // The batch rows take the larger share, the messages the rest; a wider window widens both alike.
    SplMensajes->setStretchFactor(0, 3);
    SplMensajes->setStretchFactor(1, 2);
    SplMensajes->setSizes({3 * px(7575) / 5, 2 * px(7575) / 5});
    // The rows scrolled to may hold wider values than the first ones: their columns widen to them.
    const auto fitSoon = [this] {
        if (fitPending_)
            return;
        fitPending_ = true;
        QMetaObject::invokeMethod(this, &Torvask::fitColumnsToShownRows, Qt::QueuedConnection);
    };
    connect(GrdDatos->verticalScrollBar(), &QScrollBar::valueChanged, this, fitSoon);
    connect(GrdDatos->verticalScrollBar(), &QScrollBar::rangeChanged, this, fitSoon);
    // Inside a grid Tab moves between cells; Ctrl+Tab leaves it, as in every Qt grid.
    for (QAbstractItemView* grid : std::initializer_list<QAbstractItemView*>{GrdDatos, TxtResultado})
        grid->installEventFilter(this);
}

void Torvask::buildConsoleStateRow()
{
    LblEstado = new QLabel(this);
    LblEstado->setObjectName(QStringLiteral("LblEstado"));
    CmdCancelarLote = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelarLote->setObjectName(QStringLiteral("CmdCancelarLote"));
    CmdCancelarLote->hide();
}

void Torvask::wireConsoleControls()
{
    // Keyboard order in reading order: the file row, then the editor and the grids, top to bottom.
    QWidget* order[] = {TxtArchivo, CmdBuscar, CmdEjecutar,  CmdLimpiar,  CmdCancelar,
                        ChKDrop,    TxtSql,    TabResultados, GrdDatos, TxtResultado, TxtMensajes};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Enter presses the focused button as Space does (outside a dialog a button answers only Space).
    for (QPushButton* b : {CmdBuscar, CmdEjecutar, CmdLimpiar, CmdCancelar})
        b->setAutoDefault(true);

    connect(CmdBuscar, &QPushButton::clicked, this, &Torvask::CmdBuscar_Click);
    connect(CmdEjecutar, &QPushButton::clicked, this, &Torvask::CmdEjecutar_Click);
    connect(CmdLimpiar, &QPushButton::clicked, this, &Torvask::CmdLimpiar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &Torvask::cmdCancelar_Click);
    connect(CmdCancelarLote, &QPushButton::clicked, this, &Torvask::CmdCancelarLote_Click);
    connect(TabResultados, &QTabBar::currentChanged, this, &Torvask::showResultAt);
}

// The grid outlives the console's model (children go after members): it must not read freed rows.
Torvask::~Torvask()
{
    rowsModel_->setRows(nullptr);
}

void Torvask::Form_Load(dialogs::StyleService* style)
{
    // "Permite DROP" stands right of the frame: a narrower console would cut it and the frame's buttons.
    setMinimumSize(px(7560 + 1575) + px(120), px(5760));
    resize(px(7725), px(5760));
    if (style) {
        bool flat = true;
        style->AplicarEstilo(this, flat, -1);
    }
    applyLayout();
}

void Torvask::applyLayout()
{
    const ConsoleLayout& l = layout_;
    TxtSql->setGeometry(rectTwips(0, l.editorTop, l.editorWidth, l.editorHeight));
    imgSplitter->setGeometry(rectTwips(0, l.barTop, l.barWidth, l.barHeight));
    QRect grid = rectTwips(0, l.gridTop, l.gridWidth, l.gridHeight);
    if (GrdDatos->isVisibleTo(this)) {
        // The returned rows above, the batch rows and their messages below.
        const int half = grid.height() / 2;
        const int tabs = TabResultados->isVisibleTo(this) ? TabResultados->sizeHint().height() : 0;
        TabResultados->setGeometry(grid.x(), grid.y(), grid.width(), tabs);
        GrdDatos->setGeometry(grid.x(), grid.y() + tabs, grid.width(), std::max(0, half - tabs));
        grid.setTop(grid.y() + half);
    }
    // Without returned rows the batch rows and the messages take the whole area.
    SplMensajes->setGeometry(grid);
    // The state line in the margin below the grids, Cancelar at its right.
    const int rowTop = l.gridTop + l.gridHeight + 60;
    CmdCancelarLote->setGeometry(rectTwips(l.gridWidth - 1095, rowTop, 1095, 375));
    LblEstado->setGeometry(rectTwips(0, rowTop, l.gridWidth - 1200, 375));
}

void Torvask::Form_Resize()
{
    layout_.resize(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
    applyLayout();
}

void Torvask::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Torvask::SizeControls(float& Y)
{
    Y = float(layout_.sizeControls(int(Y)));
    applyLayout();
}

bool Torvask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtResultado->viewport() && event->type() == QEvent::Resize) {
        fitBatchColumns();
        return false;
    }
    const bool grid = watched == GrdDatos || watched == TxtResultado;
    // The main window's area takes Ctrl+Tab for its windows before any widget sees it: while a grid has the
    // focus the console looks at the application's keys first.
    if (grid && event->type() == QEvent::FocusIn)
        qApp->installEventFilter(this);
    else if (grid && event->type() == QEvent::FocusOut)
        qApp->removeEventFilter(this);
    const QWidget* focus = QApplication::focusWidget();
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        (focus == GrdDatos || focus == TxtResultado)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!ctrl || !tab)
            return QWidget::eventFilter(watched, event);
        // The grid's, not a shortcut's: the key press that follows moves the focus.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return true;
    }
    if (watched != imgSplitter)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), width() / 2,
                                 std::max(1, imgSplitter->height() - 1));
        picSplitter->show();
        picSplitter->raise();
        dragging_ = true;
        return true;
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
        const auto* me = static_cast<QMouseEvent*>(event);
        picSplitter->move(picSplitter->x(), imgSplitter->y() + int(me->position().y()));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_) {
        float y = float(picSplitter->y() * kTwipsPerPixel);
        SizeControls(y);
        picSplitter->hide();
        dragging_ = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Torvask::CmdBuscar_Click()
{
    platform::FileRequest request;
    request.filter = QStringLiteral("*.SQL|*.SQL");
    const platform::FileAnswer answer = services_.op.chooseFile(request);
    TxtArchivo->setText(answer.cancelled ? QString() : answer.path);
    if (TxtArchivo->text().trimmed().isEmpty())
        return;
    if (const auto text = ConsoleModel::readScriptFile(TxtArchivo->text().trimmed()))
        TxtSql->setPlainText(*text);
}

void Torvask::showRows()
{
    const auto& rows = model_.rows();
    // Rows before the last one shown are final: only the new tail is filled in.
    const int from = TxtResultado->rowCount() <= rows.size() ? std::max(0, TxtResultado->rowCount() - 1) : 0;
    bool changed = TxtResultado->rowCount() != rows.size();
    TxtResultado->setRowCount(int(rows.size()));
    for (int r = from; r < rows.size(); ++r) {
        const QString cells[3] = {rows[r].exec, rows[r].outcome, rows[r].text};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = TxtResultado->item(r, c);
            if (!item)
                TxtResultado->setItem(r, c, item = new QTableWidgetItem);
            if (item->text() != cells[c]) {
                item->setText(cells[c]);
                if (c > 0)
                    item->setToolTip(cells[c]);
                changed = true;
            }
        }
    }
    // A batch's messages come one by one: the columns are measured again only when a row changed.
    if (changed)
        fitBatchColumns();
}

void Torvask::fitBatchColumns()
{
    // Rows of one line's height: on a small screen the grid below a result still shows several batches.
    QHeaderView* rowHeader = TxtResultado->verticalHeader();
    if (const int line = TxtResultado->fontMetrics().height() + 8; rowHeader->defaultSectionSize() != line) {
        rowHeader->setMinimumSectionSize(line);
        rowHeader->setDefaultSectionSize(line);
    }
    const int room = TxtResultado->viewport()->width();
    TxtResultado->resizeColumnToContents(0);
    const int least = px(1500);
    const QAbstractItemView* view = TxtResultado;
    TxtResultado->setColumnWidth(1, std::clamp(view->sizeHintForColumn(1), least, std::max(least, room / 3)));
}

void Torvask::showMessages()
{
    const QStringList& messages = model_.messages();
    QTextCursor end(TxtMensajes->document());
    end.movePosition(QTextCursor::End);
    if (model_.errorsPlaced() != errorsPlaced_) {
        // The batch's errors went among its messages: its part is written again.
        errorsPlaced_ = model_.errorsPlaced();
        end.setPosition(tailPosition_, QTextCursor::KeepAnchor);
        end.removeSelectedText();
        shownMessages_ = tailIndex_;
    }
    const qsizetype from = model_.batchMessagesFrom();
    if (from != tailIndex_ && shownMessages_ == from) {
        tailIndex_ = from;
        end.movePosition(QTextCursor::End);
        tailPosition_ = end.position();
    }
    for (; shownMessages_ < messages.size(); ++shownMessages_)
        TxtMensajes->appendPlainText(messages[shownMessages_]);
}

void Torvask::showResult()
{
    const auto& results = model_.results();
    {
        const QSignalBlocker quiet(TabResultados);
        while (TabResultados->count() > 0)
            TabResultados->removeTab(0);
        for (const ConsoleResult& r : results)
            TabResultados->addTab(r.exec);
        TabResultados->setCurrentIndex(0);
    }
    TabResultados->setVisible(results.size() > 1);
    showResultAt(0);
}

void Torvask::showResultAt(int index)
{
    const auto& results = model_.results();
    const ConsoleRows* result = index >= 0 && size_t(index) < results.size() ? &results[index].rows : nullptr;
    GrdDatos->setVisible(result != nullptr);
    rowsModel_->setRows(result);
    if (result) {
        // Each column as wide as its caption and the first rows' texts need, so names and values read whole;
        // a column of long texts takes at most half the grid.
        applyLayout();
        GrdDatos->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
        GrdDatos->resizeColumnsToContents();
        const int widest = std::max(px(1500), GrdDatos->width() / 2);
        for (int c = 0; c < rowsModel_->columnCount(); ++c)
            if (!result->isNumber(c))
                GrdDatos->setColumnWidth(c, std::min(GrdDatos->columnWidth(c), widest));
    }
    applyLayout();
}

void Torvask::fitColumnsToShownRows()
{
    fitPending_ = false;
    const ConsoleRows* result = rowsModel_->rows();
    if (!result || !GrdDatos->isVisible())
        return;
    const int widest = std::max(px(1500), GrdDatos->width() / 2);
    QHeaderView* header = GrdDatos->horizontalHeader();
    const QAbstractItemView* view = GrdDatos;
    for (int c = 0; c < rowsModel_->columnCount(); ++c) {
        // the rows on the screen, and as many around them as the first measure took
        int need = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (!result->isNumber(c))
            need = std::min(need, widest);
        if (need > GrdDatos->columnWidth(c))
            GrdDatos->setColumnWidth(c, need);
    }
}

void Torvask::releaseResult()
{
    rowsModel_->setRows(nullptr);
    GrdDatos->hide();
    {
        const QSignalBlocker quiet(TabResultados);
        while (TabResultados->count() > 0)
            TabResultados->removeTab(0);
    }
    TabResultados->hide();
    // The batch rows and messages take the place the result had.
    applyLayout();
}

void Torvask::CmdEjecutar_Click()
{
    if (model_.running())
        return;
    TxtResultado->clearContents();
    TxtResultado->setRowCount(0);
    TxtMensajes->clear();
    shownMessages_ = tailIndex_ = 0;
    tailPosition_ = 0;
    errorsPlaced_ = model_.errorsPlaced();
    releaseResult();
    runTime_.start();
    endShown_ = false;
    LblEstado->setText(QStringLiteral("Ejecutando..."));
    CmdCancelarLote->show();
    {
        const RunInputGuard guard(CmdCancelarLote, TxtMensajes, [this] { CmdCancelarLote_Click(); });
        model_.Ejecutar(
            TxtSql->toPlainText(), TxtArchivo->text(), ChKDrop->isChecked(),
            [this] {
                showRows();
                showMessages();
            },
            [this] { whileRunning(); }, [this] { showEnd(); });
    }
    if (!endShown_)
        showEnd();
}

void Torvask::showEnd()
{
    endShown_ = true;
    CmdCancelarLote->hide();
    const QString took = clock(runTime_.elapsed());
    if (model_.cancelled())
        LblEstado->setText(ConsoleModel::cancelledText() + QStringLiteral(" ") + took);
    else if (!model_.ranBatches())
        LblEstado->setText(QStringLiteral("No se ejecutó ningún lote"));
    else
        LblEstado->setText(QStringLiteral("Terminado en ") + took);
    showRows();
    showMessages();
    showResult();
}

void Torvask::whileRunning()
{
    const auto& rows = model_.rows();
    const QString batch = rows.size() > 2 ? rows.last().exec + QStringLiteral(" ") : QString();
    LblEstado->setText(QStringLiteral("Ejecutando ") + batch + clock(runTime_.elapsed()));
    QCoreApplication::processEvents();
}

void Torvask::CmdCancelarLote_Click()
{
    if (!model_.running())
        return;
    LblEstado->setText(QStringLiteral("Cancelando..."));
    model_.cancel();
}

void Torvask::CmdLimpiar_Click()
{
    TxtSql->clear();
}

void Torvask::cmdCancelar_Click()
{
    // A result of hundreds of thousands of rows is given back at once, not when the program ends.
    releaseResult();
    model_.clearResults();
#ifdef __GLIBC__
    // The allocator keeps what the freed rows held for this process: it goes back to the system now.
    malloc_trim(0);
#endif
    // Inside the main window the frame around the console closes with it (and is destroyed).
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        hide();
}

} // namespace sqltools
