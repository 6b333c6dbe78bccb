#include "lookup/Lib_FrmCons3.h"

#include "dialogs/StyleService.h"
#include "dialogs/Styling.h"
#include "lookup/ColumnWidths.h"
#include "lookup/Lib_FrmCons3Shared.h"
#include "lookup/LookupPrograms.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

// The grid lookup's window, its load, columns, widths and layout. Reading rows and the searches are in
// Lib_FrmCons3Rows.cpp, keys in Lib_FrmCons3Keys.cpp, accepting and the commands in Lib_FrmCons3Accept.cpp,
// the similar-articles grid in Lib_FrmCons3Similar.cpp.

namespace lookup {

using grid::colourOf;
using grid::isSi;

namespace {

constexpr int kTwipsPerPixel = 15;
// The caption bar the window's design height includes (twips).
constexpr int kCaptionTwips = 405;
constexpr int kFrameHeight = 735;
// The longer of the two texts a bit column shows.
constexpr QLatin1String kBitText("Verdadero");
constexpr int kScrollHeight = 255;
constexpr int kDesignWidth = 7260;

// A button placed in twips; taking the focus does not make it the one Enter presses.
void makeLookupButton(QPushButton*& b, const char* name, const char* text, QWidget* parent, int left, int top,
                      int width, int height)
{
    b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    place(b, left, top, width, height);
}

} // namespace

Lib_FrmCons3::Lib_FrmCons3(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
    : LookupWindow(parent,
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), style_(style)
{
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setGeometry(px(60), px(300), px(kDesignWidth), px(6255 - kCaptionTwips));
    measure_ = [this](const QString& text) {
        const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
        return QFontMetricsF(ListView1->font()).horizontalAdvance(text) * 1440.0 / dpi;
    };

    buildConsultaHeader();
    buildConsultaSearchRow();
    buildConsultaList();
    buildConsultaSimilarGrid();
    buildConsultaFooter();
    connectConsultaButtons();
}

void Lib_FrmCons3::buildConsultaHeader()
{
    QFont calibri(QStringLiteral("Calibri"));
    calibri.setPointSizeF(8.25);
    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::Window, colourOf(0x0080C0FF));
    Label1->setPalette(lp);
    Label1->setFont(calibri);
    place(Label1, 0, 0, 7215, 375);
    makeLookupButton(CmdNuevo, "CmdNuevo", "N&uevo", this, 0, 0, 1095, 375);
    makeLookupButton(CmdTodos, "CmdTodos", "&Marcar", this, 1080, 0, 1095, 375);
    makeLookupButton(CmdConfigurar, "CmdConfigurar", "Co&nfigurar", this, 2160, 0, 1095, 375);
    for (QPushButton* b : {CmdNuevo, CmdTodos, CmdConfigurar})
        b->setFont(calibri);
}

void Lib_FrmCons3::buildConsultaSearchRow()
{
    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    place(picFields, 0, 360, 7200, 4695);
    // The search boxes' row scrolls sideways as one with the list's columns, whichever of the two moves.
    searchStrip_ = new QScrollArea(picFields);
    searchStrip_->setObjectName(QStringLiteral("searchStrip"));
    searchStrip_->setFrameShape(QFrame::NoFrame);
    searchStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchRow_ = new QWidget;
    searchRow_->setObjectName(QStringLiteral("searchRow"));
    searchRow_->resize(px(7335), px(315));
    searchStrip_->setWidget(searchRow_);
    place(searchStrip_, 0, 0, 7335, 315);
    CmbSearch << makeSearchBox(0);
    CmbSearch[0]->setProperty("DataField", QStringLiteral("IdArticulo"));
}

void Lib_FrmCons3::buildConsultaList()
{
    ListView1 = new QTreeWidget(picFields);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->installEventFilter(this);
    place(ListView1, 0, 360, 7335, 4335);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListView1_ColumnClick(column); });
    // A row reached by the keyboard shows its similar articles as a clicked one does (and hides the grid of
    // the row before); the first row a load selects shows none.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && !loading_)
            ListView1_ItemClick();
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { CmdAceptar_Click(); });
    ListView1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(ListView1->horizontalScrollBar(), &QScrollBar::valueChanged, searchStrip_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(searchStrip_->horizontalScrollBar(), &QScrollBar::valueChanged, ListView1->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(ListView1->header(), &QHeaderView::sectionResized, this, [this] { placeSearchBoxes(); });
}

void Lib_FrmCons3::buildConsultaSimilarGrid()
{
    MSFlexGrid1 = new QTableWidget(picFields);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSizeF(8.25);
    MSFlexGrid1->setFont(sans);
    MSFlexGrid1->installEventFilter(this);
    place(MSFlexGrid1, 0, 3000, 7575, 1695);
    MSFlexGrid1->hide();
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this] { MSFlexGrid1_DblClick(); });
}

void Lib_FrmCons3::buildConsultaFooter()
{
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setSingleStep(480);
    HScroll1->setPageStep(480);
    place(HScroll1, 0, 5160, 7215, kScrollHeight);
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 5400, 7200, kFrameHeight);
    makeLookupButton(CmdAceptar, "CmdAceptar", "&Aceptar", Frame1, 323, 120, 1695, 495);
    makeLookupButton(CmdCancelar, "CmdCancelar", "&Cancelar", Frame1, 2760, 120, 1695, 495);
    makeLookupButton(CmdNueva, "CmdNueva", "&Nueva Busqueda", Frame1, 5160, 120, 1695, 495);
    CmdAceptar->setDefault(true);
    dialogs::setCancelButton(CmdCancelar);
}

void Lib_FrmCons3::connectConsultaButtons()
{
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
    connect(CmdConfigurar, &QPushButton::clicked, this, [this] { CmdConfigurar_Click(); });
    connect(CmdTodos, &QPushButton::clicked, this, [this] { CmdTodos_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

QComboBox* Lib_FrmCons3::makeSearchBox(int index)
{
    auto* box = new QComboBox(searchRow_);
    box->setObjectName(QStringLiteral("CmbSearch_%1").arg(index));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    place(box, 0, 0, 1815, 315);
    box->installEventFilter(this);
    connect(box, &QComboBox::editTextChanged, this, [this, index] {
        if (!loading_)
            CmbSearch_Change(index);
    });
    connect(box, &QComboBox::textActivated, this, [this, index] { CmbSearch_Change(index); });
    if (index > 0)
        setTabOrder(CmbSearch[index - 1], box);
    box->show();
    return box;
}

bool Lib_FrmCons3::articleMaintenanceProgram() const
{
    return isArticleMaintenanceProgram(session_);
}

void Lib_FrmCons3::applyTheme()
{
    if (!style_)
        return;
    bool flat = true;
    style_->AplicarEstilo(this, flat, -1);
}

void Lib_FrmCons3::Form_Load()
{
    loading_ = true;
    ConImagen = isSi(ModGlobal::Cfg(session_, QStringLiteral("ConsultaArticuloConImagen")));
    if (articleMaintenanceProgram() && !ConImagen)
        ConImagen = isSi(ModGlobal::Cfg(session_, session_.gNombreUsuario +
                                                      QStringLiteral("_ConsultaArticuloConImagenAUX")));
    EsConsultaArticulos = sql.contains(QLatin1String("articulos"), Qt::CaseInsensitive);
    Valores = QStringList{};
    Cantidades = QList<double>{};
    ListView1->clear();
    QFont bold = ListView1->font();
    bold.setBold(true);
    bold.setPointSize(10);
    ListView1->setFont(bold);
    if (sql.trimmed().isEmpty()) {
        loading_ = false;
        applyTheme();
        return;
    }
    sql += QLatin1Char(' ');
    const int p = int(sql.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive));
    if (p >= 0) {
        const int q = int(sql.indexOf(QLatin1Char(' '), p + 5));
        TablaConsulta = sql.mid(p + 4, q - p - 4).trimmed();
    }
    if (SqlOriginal.isEmpty())
        SqlOriginal = sql;
    SqlCuerpo = sql;
    // The statement always runs on the main database (nothing opens the lookups' own connection).
    session_.gBaseDatos().AbrirRecordset(sql, RsConsulta, nullptr, 0, 1, -1, true);
    Encolumnar();
    Leer(1, 0);
    if (OrdenarPorLwv)
        ListView1->sortItems(sortColumn_, sortOrder_);
    selectFirstRow();
    loading_ = false;
    if (!FiltroInicial.trimmed().isEmpty()) {
        CmbSearch[0]->blockSignals(true);
        CmbSearch[0]->setEditText(FiltroInicial);
        CmbSearch[0]->blockSignals(false);
        CmbSearch_Change(0);
    }
    session_.gBaseDatos().CierraRecordset(RsConsulta);
    LeeAnchosColumnas();
    CalcularAncho();
    applyTheme();
}

void Lib_FrmCons3::Encolumnar()
{
    ListView1->setColumnCount(0);
    fieldColumn_.clear();
    if (RsConsulta.State() != ado::adStateOpen)
        return;
    const bool articles = sql.contains(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) ||
                          sql.contains(QLatin1String("STK_MA_ARTICULOS"), Qt::CaseInsensitive);
    QStringList captions;
    QList<double> widths;
    ado::Fields& fields = RsConsulta.Fields();
    for (int b = 0; b < fields.Count(); ++b) {
        const ado::Field* f = fields.Item(b);
        const QString name = f->Name();
        if (ConImagen && EsConsultaArticulos &&
            name.trimmed().compare(QLatin1String("RutaImagen"), Qt::CaseInsensitive) == 0) {
            fieldColumn_ << -1;
            continue;
        }
        const int column = int(captions.size());
        int w = columnCharacters(name, f->Type(), f->DefinedSize(), articles, ValoresDefault);
        // A bit shows as "Verdadero" or "Falso", whatever size the field declares.
        if (f->Type() == ado::adBoolean)
            w = std::max(w, int(kBitText.size()));
        if (column >= CmbSearch.size())
            CmbSearch << makeSearchBox(column);
        CmbSearch[column]->setProperty("DataField", name);
        CmbSearch[column]->show();
        QString caption = name;
        static const QRegularExpression precio(QStringLiteral("^PRECIO([1-8])$"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = precio.match(name);
        if (articles && m.hasMatch())
            caption = ModGlobal::Cfg(session_, QStringLiteral("NOM_PCLASE") + m.captured(1));
        captions << caption;
        // A narrow field must not cut its caption ("IDRUBRO" over four characters).
        widths << std::max(measure_(QString(w, QLatin1Char('X'))), measure_(caption) + captionPadding());
        fieldColumn_ << column;
    }
    for (int k = int(captions.size()); k < CmbSearch.size(); ++k)
        CmbSearch[k]->hide();
    ListView1->setColumnCount(int(captions.size()));
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        ListView1->header()->resizeSection(i, px(widths[i]));
}

int Lib_FrmCons3::IndiceColumna(const QString& Columna) const
{
    const QTreeWidgetItem* header = ListView1->headerItem();
    for (int i = 0; i < ListView1->columnCount(); ++i)
        if (header->text(i).trimmed().compare(Columna.trimmed(), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

double Lib_FrmCons3::columnWidth(int column) const
{
    return ListView1->header()->sectionSize(column - 1) * double(kTwipsPerPixel);
}

QString Lib_FrmCons3::cellText(QTreeWidgetItem* item, int column) const
{
    return item && column > 0 ? item->text(column - 1) : QString();
}

QTreeWidgetItem* Lib_FrmCons3::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// ---- widths and layout

void Lib_FrmCons3::LeeAnchosColumnas()
{
    const QString path = session_.programFolder + QLatin1String(kWidthsFile);
    if (!QFile::exists(path))
        return;
    if (TablaConsulta.compare(QLatin1String("Stk_ma_articulos"), Qt::CaseInsensitive) == 0)
        TablaConsulta = QStringLiteral("VT_MA_ARTICULOS");
    const QList<std::optional<double>> widths =
        readColumnWidths(path, TablaConsulta, ListView1->columnCount());
    for (int i = 0; i < widths.size(); ++i)
        if (widths[i])
            ListView1->header()->resizeSection(i, px(*widths[i]));
}

void Lib_FrmCons3::GrabaAnchosColumnas()
{
    if (!GrabarCfg)
        return;
    QList<double> widths;
    for (int i = 1; i <= ListView1->columnCount(); ++i)
        widths << columnWidth(i);
    if (!writeColumnWidths(session_.programFolder + QLatin1String(kWidthsFile), TablaConsulta, widths))
        session_.op().message(QStringLiteral("No se pudo grabar ") + QLatin1String(kWidthsFile),
                              platform::style::Critical | platform::style::OkOnly,
                              QStringLiteral("Aviso al Operador"), platform::OK);
}

void Lib_FrmCons3::CalcularAncho()
{
    double total = 0;
    for (int i = 0; i < ListView1->columnCount() && i < CmbSearch.size(); ++i) {
        const double w = columnWidth(i + 1);
        CmbSearch[i]->resize(px(w - 50), CmbSearch[i]->height());
        total += w;
    }
    placeSearchBoxes();
    ListView1->resize(px(total + 360), ListView1->height());
    picFields->resize(px(std::round(total) + 360), picFields->height());
    HScroll1->resize(px(total), HScroll1->height());
    HScroll1->setMaximum(scrollMaximum(picFields->width() * kTwipsPerPixel));
    const int screenWidth = (screen() ? screen()->availableGeometry().width() : 1024) * kTwipsPerPixel;
    const int listWidth = ListView1->width() * kTwipsPerPixel;
    // Never narrower than designed: a query that failed, or one narrow column, would leave a window too
    // narrow for its buttons.
    const int width = listWidth + 360 < screenWidth ? listWidth + 280 : screenWidth - 480;
    resize(px(std::max(width, kDesignWidth)), height());
    const bool articleImage = ConImagen && EsConsultaArticulos;
    bool maximized = false;
    if (articleImage && isSi(ModGlobal::Cfg(session_, QStringLiteral("ConsultaArtPCompleta"))))
        maximized = true;
    else if (articleMaintenanceProgram() && ConImagen)
        maximized = isSi(ModGlobal::Cfg(session_, session_.gNombreUsuario +
                                                      QStringLiteral("_ConsultaArticuloConImagenAUX")));
    setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    Form_Resize();
}

void Lib_FrmCons3::placeSearchBoxes()
{
    QHeaderView* header = ListView1->header();
    for (int i = 0; i < ListView1->columnCount() && i < CmbSearch.size(); ++i)
        CmbSearch[i]->move(header->sectionPosition(i), CmbSearch[i]->y());
    // The row is as much wider than its strip as the columns are than the list, so both scroll as far.
    const int shown = ListView1->viewport()->width();
    searchRow_->resize(std::max(header->length(), shown) + searchStrip_->width() - shown,
                       searchRow_->height());
    searchStrip_->horizontalScrollBar()->setValue(ListView1->horizontalScrollBar()->value());
}

double Lib_FrmCons3::captionPadding() const
{
    QHeaderView* header = ListView1->header();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.sortIndicator = QStyleOptionHeader::SortDown; // a click on the column shows the mark
    const int room =
        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return room * 1440.0 / dpi;
}

void Lib_FrmCons3::Form_Resize()
{
    const int H = height() * kTwipsPerPixel + kCaptionTwips;
    const int W = width() * kTwipsPerPixel;
    const int holderHeight = H - kFrameHeight - 480;
    const int holderWidth = W - 120;
    picFields->setGeometry(picFields->x(), picFields->y(), px(holderWidth), px(holderHeight));
    ListView1->resize(px(holderWidth - 20), px(holderHeight - kFrameHeight - 600));
    Frame1->setGeometry(0, px(H - kFrameHeight - 520), px(W), px(kFrameHeight));
    HScroll1->setGeometry(0, px(holderHeight - kScrollHeight - 120), px(W - 120), px(kScrollHeight));
    const int frameWidth = W;
    const int cancelWidth = CmdCancelar->width() * kTwipsPerPixel;
    CmdAceptar->move(px(100), CmdAceptar->y());
    CmdCancelar->move(px((frameWidth - cancelWidth) / 2), CmdCancelar->y());
    CmdNueva->move(px(frameWidth - (cancelWidth + 150)), CmdNueva->y());
    if (CmdNueva->isHidden()) {
        const int acceptWidth = CmdAceptar->width() * kTwipsPerPixel;
        if (acceptWidth + cancelWidth + 400 > frameWidth) {
            CmdAceptar->resize(px(acceptWidth / 2), CmdAceptar->height());
            CmdCancelar->resize(CmdAceptar->width(), CmdCancelar->height());
            CmdCancelar->move(px(frameWidth - (CmdCancelar->width() * kTwipsPerPixel + 150)),
                              CmdCancelar->y());
            CmdNueva->move(CmdCancelar->x(), CmdNueva->y());
        } else {
            CmdCancelar->move(CmdNueva->x(), CmdCancelar->y());
        }
    }
    Label1->resize(std::max(0, ListView1->width() - CmdNuevo->width()), Label1->height());
    // The caption centres in the room right of the buttons on its row, or a narrow grid hides it under them.
    int covered = 0;
    for (const QPushButton* b : {CmdNuevo, CmdTodos, CmdConfigurar})
        if (b->isVisibleTo(this))
            covered = std::max(covered, b->geometry().right() + 1 - Label1->x());
    Label1->setContentsMargins(std::min(covered, Label1->width()), 0, 0, 0);
    searchStrip_->resize(ListView1->width(), searchStrip_->height());
    placeSearchBoxes();
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (ListView1)
        Form_Resize();
}

void Lib_FrmCons3::HScroll1_Change()
{
    picFields->move(-px(HScroll1->value()), picFields->y());
}

void Lib_FrmCons3::Form_Unload()
{
    UsarUDBC = false;
    GrabaAnchosColumnas();
    ListView1->clear();
}

} // namespace lookup
