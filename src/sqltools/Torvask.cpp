#include "sqltools/Torvask.h"

#include "dialogs/StyleService.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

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

QString cellText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

Torvask::Torvask(platform::Services& services, dbaccess::DB_Dll& db, dialogs::StyleService* style,
                 QWidget* parent)
    : QWidget(parent), services_(services), model_(services, db)
{
    setWindowTitle(QStringLiteral("Sorvalt de Datos Vintaro"));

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

    TxtSql = new QPlainTextEdit(this);
    TxtSql->setObjectName(QStringLiteral("TxtSql"));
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

    TxtResultado = new QTableWidget(this);
    TxtResultado->setObjectName(QStringLiteral("TxtResultado"));
    TxtResultado->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdDatos = new QTableWidget(this);
    GrdDatos->setObjectName(QStringLiteral("GrdDatos"));
    GrdDatos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdDatos->hide();

    // Keyboard order in reading order: the file row, then the editor and the grids.
    QWidget* order[] = {TxtArchivo, CmdBuscar, CmdEjecutar,  CmdLimpiar, CmdCancelar,
                        ChKDrop,    TxtSql,    TxtResultado, GrdDatos};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(CmdBuscar, &QPushButton::clicked, this, &Torvask::CmdBuscar_Click);
    connect(CmdEjecutar, &QPushButton::clicked, this, &Torvask::CmdEjecutar_Click);
    connect(CmdLimpiar, &QPushButton::clicked, this, &Torvask::CmdLimpiar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &Torvask::cmdCancelar_Click);

    Form_Load(style);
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
    const QRect grid = rectTwips(0, l.gridTop, l.gridWidth, l.gridHeight);
    if (GrdDatos->isVisibleTo(this)) {
        // The returned rows above, the batch rows below.
        const int half = grid.height() / 2;
        GrdDatos->setGeometry(grid.x(), grid.y(), grid.width(), half);
        TxtResultado->setGeometry(grid.x(), grid.y() + half, grid.width(), grid.height() - half);
    } else {
        TxtResultado->setGeometry(grid);
    }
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
    TxtResultado->setColumnCount(3);
    TxtResultado->setColumnWidth(0, px(1000));
    TxtResultado->setColumnWidth(1, px(2000));
    TxtResultado->setColumnWidth(2, px(10000));
    // Rows before the last one shown are final: only the new tail is filled in.
    const int from = TxtResultado->rowCount() <= rows.size() ? std::max(0, TxtResultado->rowCount() - 1) : 0;
    TxtResultado->setRowCount(int(rows.size()));
    for (int r = from; r < rows.size(); ++r) {
        const QString cells[3] = {rows[r].exec, rows[r].outcome, rows[r].text};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = TxtResultado->item(r, c);
            if (!item)
                TxtResultado->setItem(r, c, item = new QTableWidgetItem);
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
}

void Torvask::showResult()
{
    const auto& result = model_.result();
    GrdDatos->setVisible(result.has_value());
    if (result) {
        GrdDatos->clear();
        GrdDatos->setColumnCount(int(result->columns.size()));
        GrdDatos->setHorizontalHeaderLabels(result->columns);
        GrdDatos->setRowCount(int(result->rows.size()));
        for (int r = 0; r < result->rows.size(); ++r)
            for (int c = 0; c < result->rows[r].size(); ++c)
                GrdDatos->setItem(r, c, new QTableWidgetItem(cellText(result->rows[r][c])));
        // Each column as wide as its caption and the first rows' texts need, so names and values read whole;
        // a column of long texts takes at most half the grid.
        applyLayout();
        GrdDatos->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
        GrdDatos->resizeColumnsToContents();
        const int widest = std::max(px(1500), GrdDatos->width() / 2);
        for (int c = 0; c < GrdDatos->columnCount(); ++c)
            GrdDatos->setColumnWidth(c, std::min(GrdDatos->columnWidth(c), widest));
    }
    applyLayout();
}

void Torvask::CmdEjecutar_Click()
{
    TxtResultado->clearContents();
    TxtResultado->setRowCount(0);
    GrdDatos->hide();
    model_.Ejecutar(TxtSql->toPlainText(), TxtArchivo->text(), ChKDrop->isChecked(), [this] { showRows(); });
    showRows();
    showResult();
}

void Torvask::CmdLimpiar_Click()
{
    TxtSql->clear();
}

void Torvask::cmdCancelar_Click()
{
    // A result of hundreds of thousands of rows is given back at once, not when the program ends.
    model_.clearResult();
    GrdDatos->clear();
    GrdDatos->setRowCount(0);
    GrdDatos->setColumnCount(0);
    GrdDatos->hide();
    // Inside the main window the frame around the console closes with it (and is destroyed).
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        hide();
}

} // namespace sqltools
