// The code search box. Flow: the host sets the connection text and calls BusquedaDisponible with a
// table name (catalogue, closing entries, connection, quick-insertion offer); every change of the text
// box runs Busqueda (one "select top 100"), or reloads the calendar in date mode; Enter, the list, the
// images, Esc and the day buttons end in ObtieneCodigo, which raises CodigoObtenido.

#include "controls/codesearch/BusquedaCodigo.h"

#include "controls/codesearch/Almanac.h"
#include "controls/codesearch/QuickInsert.h"
#include "controls/codesearch/Statements.h"
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/ConnectionText.h"
#include "dbaccess/ado/Recordset.h"
#include "platform/Operator.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace codesearch {

namespace {

// What the operator types, as the character codes the key handling compares.
qint16 keyAscii(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString t = e->text();
    return t.isEmpty() ? 0 : qint16(t.at(0).unicode());
}

// The text box as the date-field filter sees it.
class TextBoxField : public TextField {
public:
    TextBoxField(QLineEdit* box, const QString& tag, std::function<void(const QString&)> write)
        : box_(box), tag_(tag), write_(std::move(write))
    {
    }
    QString Tag() const override { return tag_; }
    QString Text() const override { return box_->text(); }
    void setText(const QString& text) override { write_(text); }
    int SelStart() const override { return box_->cursorPosition(); }
    void setSelStart(int position) override { box_->setCursorPosition(position); }
    int MaxLength() const override { return box_->maxLength(); }

private:
    QLineEdit* box_;
    QString tag_;
    std::function<void(const QString&)> write_;
};

const char* const kDayLabels[] = {"L", "Ma", "Mi", "J", "V", "S", "D"};
constexpr int kDayLabelLefts[] = {600, 960, 1320, 1680, 2040, 2400, 240};

} // namespace

void ClickableImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

BusquedaCodigo::BusquedaCodigo(platform::Operator& op, ado::Environment environment, QWidget* parent)
    : QWidget(parent), op_(op), environment_(std::move(environment)),
      today_([] { return QDate::currentDate(); })
{
    colours_.fill(DayCell::Black);
    buildChildren();
    buildCalendar();
    AplicarAspecto();
    resize(designed::control.width / twipsPerPixel(), designed::control.height / twipsPerPixel());
}

BusquedaCodigo::~BusquedaCodigo() = default;

int BusquedaCodigo::twipsPerPixel() const
{
    const int dpi = logicalDpiX();
    return dpi > 0 ? qMax(1, qRound(1440.0 / dpi)) : 15;
}

void BusquedaCodigo::place(QWidget* w, const TwipsRect& r)
{
    const double tpp = twipsPerPixel();
    w->setGeometry(qRound(r.left / tpp), qRound(r.top / tpp), qRound(r.width / tpp), qRound(r.height / tpp));
}

void BusquedaCodigo::buildChildren()
{
    TxtBusqueda = new QLineEdit(this);
    QFont font(QStringLiteral("Arial Rounded MT Bold"));
    font.setPointSizeF(8.25);
    TxtBusqueda->setFont(font);
    LstBusqueda = new QListWidget(this);
    IMGOK = new ClickableImage(QStringLiteral("\u2714"), this);
    imgMas = new ClickableImage(QStringLiteral("+"), this);
    ImgX = new ClickableImage(QStringLiteral("\u2716"), this);
    for (ClickableImage* img : {IMGOK, imgMas, ImgX}) {
        img->setAlignment(Qt::AlignCenter);
        img->setScaledContents(true);
    }
    place(TxtBusqueda, designed::txtBusqueda);
    place(LstBusqueda, designed::lstBusqueda);
    place(IMGOK, designed::imgOk);
    place(imgMas, designed::imgMas);
    place(ImgX, designed::imgX);

    connect(TxtBusqueda, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
    connect(LstBusqueda, &QListWidget::currentRowChanged, this, [this] { onListSelection(); });
    connect(LstBusqueda, &QListWidget::itemDoubleClicked, this, [this] { ObtieneCodigo(false); });
    connect(IMGOK, &ClickableImage::clicked, this, [this] { imgOkClick(); });
    connect(imgMas, &ClickableImage::clicked, this, [this] { imgMasClick(); });
    connect(ImgX, &ClickableImage::clicked, this, [this] { imgXClick(); });
    TxtBusqueda->installEventFilter(this);
    LstBusqueda->installEventFilter(this);
}

void BusquedaCodigo::buildCalendar()
{
    Calendar = new QFrame(this);
    Calendar->setFrameShape(QFrame::NoFrame);
    Calendar->setAutoFillBackground(true);
    QPalette pal = Calendar->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Calendar->setPalette(pal);
    place(Calendar, designed::calendar);
    Calendar->hide();

    CmbMes = new QComboBox(Calendar);
    CmbMes->setEditable(true);
    CmbMes->setEditText(QStringLiteral(" "));
    place(CmbMes, {120, 240, 1335, 315});
    CmbAno = new QComboBox(Calendar);
    CmbAno->setEditable(true);
    CmbAno->setEditText(QStringLiteral(" "));
    place(CmbAno, {1680, 240, 975, 315});
    connect(CmbMes, &QComboBox::activated, this, [this] { onMonthOrYearChosen(); });
    connect(CmbAno, &QComboBox::activated, this, [this] { onMonthOrYearChosen(); });

    for (int i = 0; i < 7; ++i) {
        LblDesc[size_t(i)] = new QLabel(QLatin1String(kDayLabels[i]), Calendar);
        place(LblDesc[size_t(i)], {kDayLabelLefts[i], 720, 360, 255});
    }
    QFont dayFont(QStringLiteral("Arial"));
    dayFont.setPointSizeF(8.25);
    for (int i = 0; i < DayCells; ++i) {
        auto* b = new QPushButton(QStringLiteral("."), Calendar);
        b->setCheckable(true);
        b->setFont(dayFont);
        b->setFocusPolicy(Qt::StrongFocus);
        place(b, {120 + 360 * (i % 7), 960 + 360 * (i / 7), 360, 360});
        connect(b, &QPushButton::clicked, this, [this, i] { onDayClick(i); });
        b->installEventFilter(this);
        OptDia[size_t(i)] = b;
    }
    // the boxes' own editors take the keys typed into them
    for (QComboBox* box : {CmbMes, CmbAno}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
}

void BusquedaCodigo::AplicarAspecto()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    TxtBusqueda->setFrame(false);
    QPalette text = TxtBusqueda->palette();
    text.setColor(QPalette::Base, Qt::white);
    text.setColor(QPalette::Text, Qt::black);
    TxtBusqueda->setPalette(text);
}

void BusquedaCodigo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (inResize_)
        return;
    inResize_ = true;
    AplicarAspecto();
    const int tpp = twipsPerPixel();
    const bool dateMode = tag_.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0;
    layout_ = resizeLayout(width() * tpp, height() * tpp, dateMode);
    if (dateMode) {
        resize(qRound(double(layout_.width) / tpp), qRound(double(layout_.height) / tpp));
        LstBusqueda->hide();
    } else {
        Calendar->hide();
        LstBusqueda->show();
    }
    place(TxtBusqueda, layout_.txtBusqueda);
    place(IMGOK, layout_.imgOk);
    place(imgMas, layout_.imgMas);
    place(ImgX, layout_.imgX);
    place(LstBusqueda, layout_.lstBusqueda);
    inResize_ = false;
}

// Search ---------------------------------------------------------------------------------------

bool BusquedaCodigo::BusquedaDisponible(QString& TB)
{
    tag_ = TB;
    if (DeshabilitarBCTodos)
        return false;
    Calendar->hide();
    // Each table starts from no columns: a name the catalogue does not know cannot search at all.
    def_ = SearchDefinition{};
    def_.tabla = TB.trimmed();
    bool result = true;
    const CatalogueMatch match = applyCatalogue(TB, phoneTable(Cuenta), def_);
    if (!match.found)
        result = false;
    if (match.callerName)
        TB = *match.callerName;
    if (match.articles && DeshabilitarBCArticulos)
        return false;
    if (match.calendar)
        CargarCalendario();

    def_.filtroAdicional.clear();
    const ClosingMatch closing = applyClosing(TB, def_);
    if (closing.makesFound)
        result = true;
    if (closing.salesperson)
        restrictToSalesperson();
    if (!match.phone && !isSearchableName(def_.tabla)) {
        def_ = SearchDefinition{};
        return false;
    }

    if (!conectado_)
        AbrirConexion();
    imgMas->setVisible(AltaDisponible());
    TxtBusqueda->setMaxLength(50);
    if (!def_.tabla.isEmpty() && !Buscar.isEmpty())
        writeText(Buscar.trimmed());
    return result;
}

void BusquedaCodigo::restrictToSalesperson()
{
    if (FieldVal(Usuario).trimmed().isEmpty())
        return;
    if (!conectado_)
        AbrirConexion();
    ado::Recordset rs;
    if (!connection().Execute(salespersonQuery(Usuario), nullptr, &rs).ok() || rs.Bof())
        return;
    const QString vendedor = FieldVal(rs.value(QStringLiteral("IdVendedor")));
    if (!vendedor.isEmpty())
        def_.filtroAdicional += salespersonClause(vendedor);
}

bool BusquedaCodigo::AltaDisponible()
{
    largoCodigo_ = DefaultCodeWidth;
    const std::optional<QuickInsertTable> table = quickInsertTable(def_.tabla);
    if (!table)
        return false;
    largoCodigo_ = table->largoCodigo;
    if (FieldVal(Usuario).trimmed().isEmpty())
        return true;
    ado::Recordset rs;
    if (!connection().Execute(taskQuery(table->task, Usuario), nullptr, &rs).ok())
        return false;
    return !rs.Bof();
}

void BusquedaCodigo::Busqueda()
{
    if (!Calendar->isHidden()) {
        TextoIngresado = TxtBusqueda->text();
        if (!TextoIngresado.trimmed().isEmpty())
            Buscar = TextoIngresado;
        else
            TextoIngresado = Buscar;
        CargarCalendario();
        TxtBusqueda->setFocus();
        return;
    }
    if (omitirBusqueda_) {
        omitirBusqueda_ = false;
        return;
    }
    LstBusqueda->clear();
    TextoIngresado = TxtBusqueda->text();
    if (def_.tabla.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0)
        return;
    const bool searchable = !def_.campoDescripcion.isEmpty() && !def_.campoCodigo.isEmpty();
    if (!Buscar.isEmpty() && !def_.tabla.isEmpty() && searchable) {
        Buscar.replace(QLatin1Char(' '), QLatin1Char('%'));
        QString sql;
        if (!idLista.trimmed().isEmpty())
            sql = articleStatement(idLista, Buscar, def_.filtroAdicional);
        else if (def_.tabla.compare(QLatin1String("MA_MODELOS"), Qt::CaseInsensitive) == 0)
            sql = modelsStatement(Buscar);
        else
            sql = generalStatement(def_, Buscar);
        ado::Recordset rs;
        if (connection().Execute(sql, nullptr, &rs).ok()) {
            const int codeColumn = rs.Fields().Count() > 1 ? 1 : 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                LstBusqueda->setVisible(true);
                const QString description = FieldVal(rs.value(0));
                const QString code = FieldVal(rs.value(codeColumn));
                auto* item = new QListWidgetItem(description + QString(50, QLatin1Char(' ')) + code);
                item->setData(CodeRole, code);
                item->setData(DescriptionRole, description);
                LstBusqueda->addItem(item);
            }
        }
    }
    Buscar.clear();
}

void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt)
{
    if (DesdeTxt) {
        codigo = TxtBusqueda->text().trimmed();
    } else if (!Calendar->isHidden()) {
        codigo = TxtBusqueda->text().trimmed();
        Calendar->hide();
    } else {
        const QListWidgetItem* item = LstBusqueda->currentItem();
        codigo = item && item->isSelected() ? item->data(CodeRole).toString().trimmed() : QString();
    }
    emit CodigoObtenido();
}

void BusquedaCodigo::imgOkClick()
{
    const QListWidgetItem* item = LstBusqueda->currentItem();
    if (item && item->isSelected() && !item->text().trimmed().isEmpty())
        ObtieneCodigo(false);
    else
        onEnter();
}

void BusquedaCodigo::imgMasClick()
{
    QuickInsertRequest request;
    request.def = def_;
    request.typed = TxtBusqueda->text();
    request.largoCodigo = largoCodigo_;
    request.cuenta = Cuenta;
    request.today = today_();
    const QuickInsertResult r = runQuickInsert(connection(), request);
    if (r.outcome == QuickInsertResult::Refused) {
        op_.message(r.message, platform::style::OkOnly, QString(), platform::OK);
        return;
    }
    if (r.outcome != QuickInsertResult::Inserted)
        return;
    writeText(r.code);
    ObtieneCodigo(true);
}

void BusquedaCodigo::imgXClick()
{
    writeText(QString());
    ObtieneCodigo(true);
}

// Input handling -------------------------------------------------------------------------------

void BusquedaCodigo::writeText(const QString& text)
{
    caretPlaced_ = false;
    TxtBusqueda->setText(text);
    if (!caretPlaced_)
        TxtBusqueda->setCursorPosition(0);
}

void BusquedaCodigo::onTextChanged()
{
    Buscar = TxtBusqueda->text();
    CodigoNoConfirmado = Buscar;
    Busqueda();
}

void BusquedaCodigo::onEnter()
{
    if (imgMas->isHidden() || LstBusqueda->count() > 0 || TxtBusqueda->text().trimmed().size() <= 4) {
        ObtieneCodigo(true);
        return;
    }
    QString name = def_.tabla;
    for (const char* prefix : {"v_ta_", "v_ma_", "ta_", "ma_"})
        name = platform::text::replaceAll(name, QLatin1String(prefix), QString());
    const int answer = op_.message(name + QStringLiteral("\r\nDesea dar de alta un registro nuevo?"),
                                   platform::style::YesNo, QStringLiteral("Aviso al operador"), platform::No);
    if (answer == platform::Yes)
        imgMasClick();
    else
        ObtieneCodigo(true);
}

void BusquedaCodigo::onEscape()
{
    writeText(QString());
    Buscar.clear();
    ObtieneCodigo(true);
}

void BusquedaCodigo::onListSelection()
{
    const QListWidgetItem* item = LstBusqueda->currentItem();
    if (!item)
        return;
    const QString description = item->data(DescriptionRole).toString().trimmed();
    // Only a write that changes the text is skipped; an unchanged text raises no change to consume it.
    if (description == TxtBusqueda->text())
        return;
    omitirBusqueda_ = true;
    writeText(description);
}

void BusquedaCodigo::onListBackspace()
{
    const QString text = TxtBusqueda->text();
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        writeText(text.left(trimmed.size() - 1));
}

void BusquedaCodigo::onTextFocus()
{
    if (Calendar->isHidden())
        TxtBusqueda->setCursorPosition(TxtBusqueda->text().size());
    else
        placeCaretForCalendar();
}

void BusquedaCodigo::placeCaretForCalendar()
{
    const int length = int(TxtBusqueda->text().size());
    TxtBusqueda->setCursorPosition(selStartInicial_ <= length ? selStartInicial_ : length);
    caretPlaced_ = true;
}

void BusquedaCodigo::ClsDatosOk(qint16& KeyAscii)
{
    TextBoxField field(TxtBusqueda, tag_, [this](const QString& text) { writeText(text); });
    codesearch::ClsDatosOk(field, KeyAscii);
}

bool BusquedaCodigo::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc anywhere in the control clears it and hands over an empty code, once.
        if (key->key() == Qt::Key_Escape) {
            onEscape();
            return true;
        }
        if (watched == TxtBusqueda) {
            if (key->key() == Qt::Key_Down) {
                if (Calendar->isHidden()) {
                    LstBusqueda->setFocus();
                    if (LstBusqueda->count() > 0)
                        LstBusqueda->setCurrentRow(0);
                }
                return true;
            }
            qint16 ascii = keyAscii(key);
            if (ascii == 13) {
                onEnter();
                return true;
            }
            if (ascii == 0)
                return false;
            ClsDatosOk(ascii);
            return ascii == 0;
        }
        if (watched == LstBusqueda && keyAscii(key) == 13) {
            ObtieneCodigo(false);
            return true;
        }
        for (int i = 0; i < DayCells; ++i)
            if (watched == OptDia[size_t(i)] && keyAscii(key) == 13) {
                ObtieneCodigo(false);
                return true;
            }
    } else if (type == QEvent::KeyRelease) {
        if (watched == LstBusqueda && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace)
            onListBackspace();
    } else if (type == QEvent::FocusIn && watched == TxtBusqueda) {
        onTextFocus();
    } else if (type == QEvent::MouseButtonPress && watched == TxtBusqueda) {
        TxtBusqueda->deselect();
    } else if (type == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < DayCells; ++i)
            if (watched == OptDia[size_t(i)]) {
                onDayDoubleClick(i);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace codesearch
