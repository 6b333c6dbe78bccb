#include "lookup/Lib_FrmCons3.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "dialogs/StyleService.h"
#include "dialogs/Styling.h"
#include "dialogs/Theme.h"
#include "lookup/ColumnWidths.h"
#include "lookup/Keys.h"
#include "lookup/LookupPrograms.h"
#include "lookup/LookupQuery.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Launcher.h"
#include "runtime/Session.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace lookup {

using dbaccess::sql::quoted;

namespace {

constexpr int kTwipsPerPixel = 15;
// The caption bar the window's design height includes (twips).
constexpr int kCaptionTwips = 405;
constexpr int kFrameHeight = 735;
constexpr int kScrollHeight = 255;
const char* const kQuantityCaption = "**Cantidad**";
const char* const kHint = "* DOBLE CLIC PARA ELEGIR *";
constexpr int kMarkRole = Qt::UserRole + 1;

bool isNumericField(const ado::Field* f)
{
    const int t = f->Type();
    return t == ado::adInteger || t == ado::adCurrency || t == ado::adNumeric ||
           f->Name().compare(QLatin1String("idPlanillaMatanza"), Qt::CaseInsensitive) == 0;
}

// The text of a numeric cell: whole numbers as they are, currency and numeric with two decimals.
QString numberText(const ado::Field* f)
{
    const QVariant v = f->Value();
    if (v.isNull() || !v.isValid())
        return {};
    if (f->Type() == ado::adInteger)
        return QString::number(v.toLongLong());
    return QString::number(dbaccess::sql::leadingNumber(platform::text::nullSafe(v)), 'f', 2);
}

// The text of any other cell; dates in the family's day-first form.
QString valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return platform::text::nullSafe(v);
}

bool isSi(const QString& value)
{
    return value.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

QColor colourOf(qint64 ole)
{
    const auto c = dialogs::OleColor(ole);
    return QColor(dialogs::redOf(c), dialogs::greenOf(c), dialogs::blueOf(c));
}

} // namespace

Lib_FrmCons3::Lib_FrmCons3(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
    : LookupWindow(parent,
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), style_(style)
{
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setGeometry(px(60), px(300), px(7260), px(6255 - kCaptionTwips));
    measure_ = [this](const QString& text) {
        const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
        return QFontMetricsF(ListView1->font()).horizontalAdvance(text) * 1440.0 / dpi;
    };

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
    const auto button = [&](QPushButton*& b, const char* name, const char* text, QWidget* parent, int left,
                            int top, int width, int height) {
        b = new QPushButton(QString::fromUtf8(text), parent);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        place(b, left, top, width, height);
    };
    button(CmdNuevo, "CmdNuevo", "N&uevo", this, 0, 0, 1095, 375);
    button(CmdTodos, "CmdTodos", "&Marcar", this, 1080, 0, 1095, 375);
    button(CmdConfigurar, "CmdConfigurar", "Co&nfigurar", this, 2160, 0, 1095, 375);
    for (QPushButton* b : {CmdNuevo, CmdTodos, CmdConfigurar})
        b->setFont(calibri);

    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    place(picFields, 0, 360, 7200, 4695);
    CmbSearch << makeSearchBox(0);
    CmbSearch[0]->setProperty("DataField", QStringLiteral("IdArticulo"));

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
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1_ItemClick(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { CmdAceptar_Click(); });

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

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setSingleStep(480);
    HScroll1->setPageStep(480);
    place(HScroll1, 0, 5160, 7215, kScrollHeight);
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 5400, 7200, kFrameHeight);
    button(CmdAceptar, "CmdAceptar", "&Aceptar", Frame1, 323, 120, 1695, 495);
    button(CmdCancelar, "CmdCancelar", "&Cancelar", Frame1, 2760, 120, 1695, 495);
    button(CmdNueva, "CmdNueva", "&Nueva Busqueda", Frame1, 5160, 120, 1695, 495);
    CmdAceptar->setDefault(true);
    dialogs::setCancelButton(CmdCancelar);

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
    auto* box = new QComboBox(picFields);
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
        const int w = columnCharacters(name, f->Type(), f->DefinedSize(), articles, ValoresDefault);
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
        widths << measure_(QString(w, QLatin1Char('X')));
        fieldColumn_ << column;
    }
    for (int k = int(captions.size()); k < CmbSearch.size(); ++k)
        CmbSearch[k]->hide();
    ListView1->setColumnCount(int(captions.size()));
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i)
        ListView1->header()->resizeSection(i, px(widths[i]));
}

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
    if (RsConsulta.State() != ado::adStateOpen || RsConsulta.Bof())
        return;
    QList<int> numeric;
    ado::Fields& fields = RsConsulta.Fields();
    for (int k = 0; k < fields.Count(); ++k)
        if (isNumericField(fields.Item(k)))
            numeric << k;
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
            const QString text = valueText(f->Value());
            ItemLista->setText(c, c == 0 ? text.trimmed() : text);
        }
    }
    if (CheckBoxes) {
        const QVariant v = RsConsulta.value(CampoDevuelto);
        const bool found = !v.isNull() && v.isValid() && !ValoresDefault.isEmpty() &&
                           ValoresDefault.contains(valueText(v).trimmed(), Qt::CaseInsensitive);
        ItemLista->setCheckState(0, found ? Qt::Checked : Qt::Unchecked);
    }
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
    const int r = Busqueda(index, CmbSearch[index]->currentText().trimmed());
    if (r == 0)
        return;
    QTreeWidgetItem* item = ListView1->topLevelItem(r - 1);
    ListView1->setCurrentItem(item);
    ListView1->scrollToItem(item);
}

void Lib_FrmCons3::CmbSearch_KeyDown(int index, int keyCode)
{
    QComboBox* box = CmbSearch[index];
    if (keyCode == 116) {
        const SqlClauses clauses = splitClauses(sql);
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
        sql = addCondition(sql, condition, filtersAdded_ == 0);
        ++filtersAdded_;
        box->setEditText(QString());
        SqlCuerpo = sql;
        Form_Load();
        return;
    }
    if (keyCode == 38 || keyCode == 40 || keyCode == 33 || keyCode == 34) {
        ListView1_KeyDown(keyCode, 0);
        ListView1->setFocus();
    }
}

void Lib_FrmCons3::CmbSearch_GotFocus(int index)
{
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
    if (!sql.contains(QLatin1String("order"), Qt::CaseInsensitive)) {
        sortColumn_ = 0;
        OrdenarPorLwv = false;
        const bool descending = Cual.compare(QLatin1String("fechaDte"), Qt::CaseInsensitive) == 0 ||
                                Cual.compare(QLatin1String("fechahorafinromaneo"), Qt::CaseInsensitive) == 0;
        sql += QStringLiteral(" order by ") + Cual + (descending ? QStringLiteral(" desc ") : QString());
    }
    Form_Load();
    sql = copy;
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
    QHeaderView* header = ListView1->header();
    for (int i = 0; i < ListView1->columnCount() && i < CmbSearch.size(); ++i) {
        const double w = columnWidth(i + 1);
        CmbSearch[i]->setGeometry(header->sectionPosition(i), CmbSearch[i]->y(), px(w - 50),
                                  CmbSearch[i]->height());
        total += w;
    }
    ListView1->resize(px(total + 360), ListView1->height());
    picFields->resize(px(std::round(total) + 360), picFields->height());
    HScroll1->resize(px(total), HScroll1->height());
    HScroll1->setMaximum(scrollMaximum(picFields->width() * kTwipsPerPixel));
    const int screenWidth = (screen() ? screen()->availableGeometry().width() : 1024) * kTwipsPerPixel;
    const int listWidth = ListView1->width() * kTwipsPerPixel;
    resize(px(listWidth + 360 < screenWidth ? listWidth + 280 : screenWidth - 480), height());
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
}

void Lib_FrmCons3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (ListView1)
        Form_Resize();
}

void Lib_FrmCons3::keyPressEvent(QKeyEvent* event)
{
    if (platformKeyCode(event) == 123 && EsConsultaArticulos) {
        Form_KeyDown(123);
        return;
    }
    QDialog::keyPressEvent(event);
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

// ---- keys, commands, accepting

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
            CmdAceptar_Click();
            return true;
        }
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
        if (!ours)
            return false;
        ListView1_KeyDown(code, shift);
        return true;
    }
    if (watched == MSFlexGrid1 && code == 13) {
        MSFlexGrid1_DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {
bool marked(const QTreeWidgetItem* item, bool checkBoxes)
{
    return checkBoxes ? item->checkState(0) == Qt::Checked : item->data(0, kMarkRole).toBool();
}
void setMarked(QTreeWidgetItem* item, bool checkBoxes, bool on)
{
    if (checkBoxes)
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(0, kMarkRole, on);
}
} // namespace

int Lib_FrmCons3::quantityColumn() const
{
    return IndiceColumna(QLatin1String(kQuantityCaption));
}

void Lib_FrmCons3::ListView1_KeyDown(int keyCode, int shift)
{
    QComboBox* box = CmbSearch.value(IndiceBuscador, CmbSearch[0]);
    if (keyCode == 32 && CheckBoxes) {
        if (QTreeWidgetItem* item = ListView1->currentItem())
            setMarked(item, true, !marked(item, true));
        return;
    }
    if (keyCode == 13) {
        CmdAceptar_Click();
        return;
    }
    if (keyCode == 45 || keyCode == 46) {
        QTreeWidgetItem* item = selectedRow();
        const int q = quantityColumn();
        if (!UsaCantidades || !item || q == 0)
            return;
        const double now = dbaccess::sql::leadingNumber(item->text(q - 1));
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
            item->setText(q - 1, QString::number(now + 1, 'f', 1));
            setMarked(item, CheckBoxes, true);
        } else if (keyCode == 46 && shift == 0) {
            item->setText(q - 1, QString::number(now - 1, 'f', 1));
            if (dbaccess::sql::leadingNumber(item->text(q - 1)) <= 0) {
                setMarked(item, CheckBoxes, false);
                item->setText(q - 1, QStringLiteral("0.00"));
            }
        }
        return;
    }
    if (keyCode >= 47 && keyCode <= 93) {
        box->setEditText(box->currentText() + QChar(keyCode));
        box->setFocus();
        return;
    }
    if (keyCode == 8 || (keyCode >= 97 && keyCode <= 125)) {
        box->setFocus();
        return;
    }
    if (keyCode == 32) {
        box->setEditText(box->currentText() + QLatin1Char(' '));
        box->setFocus();
    }
}

void Lib_FrmCons3::ListView1_ColumnClick(int column)
{
    sortColumn_ = column;
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView1->sortItems(sortColumn_, sortOrder_);
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(sortColumn_, sortOrder_);
    const QString caption = ListView1->headerItem()->text(column);
    if (caption.contains(QLatin1String("fecha"), Qt::CaseInsensitive) ||
        caption.contains(QLatin1String("VENCIMIENTO"), Qt::CaseInsensitive))
        OrdenarPorFecha(caption);
}

void Lib_FrmCons3::ListView1_ItemClick()
{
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
    db.EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(") +
        dbaccess::sql::dateLiteral(QDateTime::currentDateTime(), dialect) + QLatin1Char(',') +
        quoted(platform::text::padCode(code, platform::text::ArticleCodeWidth)) + QLatin1Char(',') +
        quoted(description) + QLatin1Char(',') + quoted(db.gUsuario) + QLatin1Char(')'));
}

void Lib_FrmCons3::CmdAceptar_Click()
{
    if (!Valores)
        Valores = QStringList{};
    if (CheckBoxes) {
        if (CampoDevuelto.isEmpty() && ListView1->columnCount() > 0)
            CampoDevuelto = ListView1->headerItem()->text(0);
        const int column = IndiceColumna(CampoDevuelto);
        const int quantity = UsaCantidades ? quantityColumn() : 0;
        if (UsaCantidades && !Cantidades)
            Cantidades = QList<double>{};
        const int rows = ListView1->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (!marked(item, true))
                continue;
            Valores->append(cellText(item, column));
            if (UsaCantidades)
                Cantidades->append(dbaccess::sql::leadingNumber(cellText(item, quantity)));
        }
        hide();
        return;
    }
    QTreeWidgetItem* item = selectedRow();
    if (!item) {
        hide();
        return;
    }
    if (CmpsDevueltos)
        for (const QString& name : *CmpsDevueltos)
            Valores->append(cellText(item, IndiceColumna(name)));
    if (!CampoDevuelto.trimmed().isEmpty())
        ValorDevuelto = cellText(item, IndiceColumna(CampoDevuelto));
    hide();
}

void Lib_FrmCons3::CmdNuevo_Click()
{
    const NewRecordProgram target = newRecordProgram(session_.settings(), TablaConsulta);
    QString command = QStringLiteral("SHELL:") + target.program;
    QString parameter = target.parameter;
    int result = 0;
    ModGlobal::MenuExes(session_, command, parameter, result);
}

void Lib_FrmCons3::CmdConfigurar_Click()
{
    QString command = QStringLiteral("SHELL:CfgConsBQ");
    QString parameter = QLatin1Char('*') + TablaConsulta;
    int result = 0;
    ModGlobal::MenuExes(session_, command, parameter, result);
}

void Lib_FrmCons3::CmdTodos_Click()
{
    const int rows = ListView1->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        setMarked(item, CheckBoxes, !marked(item, CheckBoxes));
    }
}

void Lib_FrmCons3::CmdNueva_Click()
{
    sql = SqlOriginal;
    filtersAdded_ = 0;
    Form_Load();
    CmbSearch[0]->setFocus();
}

// ---- similar articles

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
        int top = ListView1->y();
        if (item) {
            const QRect r = ListView1->visualItemRect(item);
            top = ListView1->y() + ListView1->viewport()->y() + r.top() + 3 * r.height();
        }
        if ((ListView1->y() + ListView1->height()) / 2 < top)
            top -= MSFlexGrid1->height() + px(400);
        MSFlexGrid1->setGeometry(left, top, width, MSFlexGrid1->height());
        MSFlexGrid1->show();
        MSFlexGrid1->raise();
        CargaArticulosSimilares(code);
    } else {
        MSFlexGrid1->hide();
    }
    db.CierraRecordset(rs);
}

void Lib_FrmCons3::InicializaGridSimilares()
{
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
    if (rs.State() != ado::adStateOpen || rs.Bof() || rs.Eof())
        return;
    const auto text = [&rs](const char* field) {
        return platform::text::nullSafe(rs.value(QLatin1String(field)));
    };
    while (!rs.Eof()) {
        const int r = MSFlexGrid1->rowCount() - 1;
        const QStringList cells = {
            text("IdArticulo").trimmed(), text("Descripcion"), dbaccess::sql::numberText(text("CantidadUd")),
            text("Descripabrev"),         text("Marca"),       text("CodigoArtProveedor"),
        };
        for (int c = 0; c < cells.size(); ++c)
            MSFlexGrid1->setItem(r, c + 1, new QTableWidgetItem(cells[c]));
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
