#include "controls/toolbar/UtilZel.h"

#include "platform/Ini.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace toolbar {

namespace {

const std::vector<ButtonProperty> kButtonProperties = {
    {"Nuevo", "NUEVO"},
    {"Borrar", "BORRAR"},
    {"Reporte", "REPORTE"},
    {"Consulta", "CONSULTAR"},
    {"consultar", "CONSULTAR"},
    {"Planilla", "PLANILLA"},
    {"Cancelar", "CANCELAR"},
    {"Grabar", "GRABAR"},
    {"Cerrar", "CERRAR"},
    {"Cliente", "CLIENTE"},
    {"Pedido", "PEDIDO"},
    {"Remito", "REMITO"},
    {"Cajero", "CAJERO"},
    {"Caja", "CAJA"},
    {"UnidadNegocio", "UNIDADNEGOCIO"},
    {"Importar", "IMPORTAR"},
    {"ProcesarIA", "PROCESARIA"},
    {"Pantalla", "PANTALLA"},
    {"Impresora", "IMPRESORA"},
    {"Compartir", "COMPARTIR"},
    {"Ajustes", "AJUSTES"},
    {"Cambiar", "CAMBIAR"},
    {"Change", "CHANGE"},
    {"Caus", "CAUS"},
};

// The saved button entries: the per-button names without "Consulta"; CONSULTAR is written as "consultar"
// and read as "Consultar" (the bag ignores case, so the state survives).
struct SavedButton {
    const char* readName;
    const char* writeName;
    const char* key;
};
std::vector<SavedButton> savedButtons()
{
    std::vector<SavedButton> out;
    for (const ButtonProperty& b : kButtonProperties) {
        if (qstrcmp(b.name, "Consulta") == 0)
            continue;
        if (qstrcmp(b.name, "consultar") == 0)
            out.push_back({"Consultar", "consultar", b.key});
        else
            out.push_back({b.name, b.name, b.key});
    }
    return out;
}

// A Boolean variant as the family's runtime converts it; false in *ok for texts that spell no Boolean.
bool toBoolean(const QVariant& v, bool* ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool numeric = false;
        const double d = t.toDouble(&numeric);
        *ok = numeric;
        return numeric && d != 0;
    }
    default: {
        bool numeric = false;
        const double d = v.toDouble(&numeric);
        *ok = numeric;
        return numeric && d != 0;
    }
    }
}

double bounded(double v, double low)
{
    return v < low ? low : v;
}

int clamp16(int v)
{
    return std::clamp(v, -32768, 32767);
}

} // namespace

const std::vector<ButtonProperty>& buttonPropertyNames()
{
    return kButtonProperties;
}

UtilZel::UtilZel(ToolbarContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), model_(std::make_unique<ToolbarModel>(ctx_)),
      measurer_(std::make_unique<FontMetricsMeasurer>(ctx_.twipsPerPixel))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    model_->setView(this);
    model_->Redistribuir();
}

UtilZel::~UtilZel()
{
    model_->setView(nullptr);
    model_->icons().LiberarRecursosIconos();
}

void UtilZel::setMeasurer(std::unique_ptr<TextMeasurer> measurer)
{
    measurer_ = std::move(measurer);
    model_->Redistribuir();
}

// ---- view requests

QRectF UtilZel::toPixels(const QRectF& twips) const
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    return QRectF(twips.x() / t, twips.y() / t, twips.width() / t, twips.height() / t);
}

void UtilZel::relayout()
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    layoutSize_ = QSizeF(width() * t, height() * t);
    layout_ = layoutToolbar(*model_, layoutSize_.width(), layoutSize_.height(), *measurer_);
    update();
}

void UtilZel::refreshItem(int i)
{
    // Positions stay those of the last relayout: a repaint only refreshes the item's own look.
    const ToolbarLayout fresh = layoutToolbar(*model_, layoutSize_.width(), layoutSize_.height(), *measurer_);
    if (i < 0 || i >= static_cast<int>(fresh.items.size()) || i >= static_cast<int>(layout_.items.size()))
        return;
    const QRectF before = layout_.items[i].area();
    layout_.items[i] = fresh.items[i];
    update(toPixels(before.united(layout_.items[i].area())).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void UtilZel::repaintItem(int i)
{
    if (repaintObserver_)
        repaintObserver_(i);
    refreshItem(i);
}

void UtilZel::placeParts(int i)
{
    refreshItem(i);
}

void UtilZel::drawIcon(int i)
{
    refreshItem(i);
}

void UtilZel::itemClick(const QString& tag)
{
    emit ItemClick(tag);
}

void UtilZel::checkClick(const QString& caption, bool checked)
{
    emit CheckClick(caption, checked);
}

// ---- lifecycle and saving

void UtilZel::InitProperties()
{
    model_->InitProperties();
}

void UtilZel::WriteProperties(PropertyBag& bag) const
{
    const ToolbarSettings& st = s();
    const int estilo = model_->EstiloActual();
    bag.WriteProperty(QStringLiteral("Enabled"), st.Enabled, true);
    bag.WriteProperty(QStringLiteral("ShowCaptions"), st.ShowCaptions, true);
    bag.WriteProperty(QStringLiteral("SoloTitulo"), st.SoloTitulo, false);
    bag.WriteProperty(QStringLiteral("MostrarTitulo"), st.ShowCaptions, true);
    bag.WriteProperty(QStringLiteral("ConTitulo"), st.ShowCaptions, true);
    bag.WriteProperty(QStringLiteral("Horizontal"), st.Horizontal, false);
    bag.WriteProperty(QStringLiteral("ModoHorizontal"), st.Horizontal, false);
    bag.WriteProperty(QStringLiteral("AutoOrientacion"), st.AutoOrientacion, true);
    bag.WriteProperty(QStringLiteral("ItemHeight"), st.ItemHeight, 520.0);
    bag.WriteProperty(QStringLiteral("ItemGap"), st.ItemGap, 0.0);
    bag.WriteProperty(QStringLiteral("ButtonGap"), st.ItemGap, 0.0);
    bag.WriteProperty(QStringLiteral("SeparacionBotones"), st.ItemGap, 0.0);
    bag.WriteProperty(QStringLiteral("TopOffset"), st.TopOffset, 10.0);
    bag.WriteProperty(QStringLiteral("TopBotones"), st.TopOffset, 10.0);
    bag.WriteProperty(QStringLiteral("HorizontalStartPad"), st.HorizontalStartPad, 120.0);
    bag.WriteProperty(QStringLiteral("HorizontalGap"), st.HorizontalGap, 120.0);
    bag.WriteProperty(QStringLiteral("GroupGap"), st.GroupGap, 0.0);
    bag.WriteProperty(QStringLiteral("GroupBreakAfterTag"), st.GroupBreakAfterTag, QString());
    bag.WriteProperty(QStringLiteral("GroupBreakTag"), st.GroupBreakAfterTag, QString());
    bag.WriteProperty(QStringLiteral("IconSize"), st.IconSize, 480.0);
    bag.WriteProperty(QStringLiteral("IconPx"), st.IconPx, 32);
    bag.WriteProperty(QStringLiteral("TamanoIcono"), st.IconPx, 32);
    bag.WriteProperty(QStringLiteral("Estilo"), estilo, 2);
    bag.WriteProperty(QStringLiteral("Theme"), estilo, 2);
    bag.WriteProperty(QStringLiteral("NormalBackColor"), st.NormalBackColor, 0x343434);
    bag.WriteProperty(QStringLiteral("ActiveBackColor"), st.ActiveBackColor, 0x404040);
    bag.WriteProperty(QStringLiteral("ActiveBarColor"), st.ActiveBarColor, 0xFFFFFF);
    bag.WriteProperty(QStringLiteral("ImageFolder"), st.ImageFolder, QString());
    bag.WriteProperty(QStringLiteral("ContextUserName"), st.ContextUserName, QString());
    bag.WriteProperty(QStringLiteral("ContextDbName"), st.ContextDbName, QString());
    bag.WriteProperty(QStringLiteral("DebugMode"), st.DebugMode, false);
    bag.WriteProperty(QStringLiteral("EstiloVSCode"), st.EstiloVSCode, false);
    bag.WriteProperty(QStringLiteral("ImpresoraCheckable"), st.ImpresoraCheckable, true);
    bag.WriteProperty(QStringLiteral("ImpresoraChecked"), st.ImpresoraChecked, false);
    bag.WriteProperty(QStringLiteral("CompartirCheckable"), st.CompartirCheckable, false);
    bag.WriteProperty(QStringLiteral("CompartirChecked"), st.CompartirChecked, false);
    writeButtonStates(bag);
}

void UtilZel::writeButtonStates(PropertyBag& bag) const
{
    for (const SavedButton& b : savedButtons()) {
        const QString key = QString::fromLatin1(b.key);
        const QString name = QString::fromLatin1(b.writeName);
        bag.WriteProperty(name + QStringLiteral("Enabled"), model_->ItemEnabled(key));
        bag.WriteProperty(name + QStringLiteral("Visible"), model_->ItemVisible(key));
    }
}

void UtilZel::readButtonStates(const PropertyBag& bag)
{
    model_->AsegurarItemsPorDefecto();
    for (const SavedButton& b : savedButtons()) {
        const QString key = QString::fromLatin1(b.key);
        const QString name = QString::fromLatin1(b.readName);
        model_->SetItemEnabled(
            key, bag.ReadProperty(name + QStringLiteral("Enabled"), model_->ItemEnabled(key)).toBool());
        model_->SetItemVisible(
            key, bag.ReadProperty(name + QStringLiteral("Visible"), model_->ItemVisible(key)).toBool());
    }
}

void UtilZel::ReadProperties(const PropertyBag& bag)
{
    ToolbarSettings& st = s();
    auto read = [&bag](const char* name, const QVariant& def) {
        return bag.ReadProperty(QString::fromLatin1(name), def);
    };
    model_->SuspenderDibujo();
    st.Enabled = read("Enabled", true).toBool();
    st.ShowCaptions = read("ShowCaptions", true).toBool();
    st.SoloTitulo = read("SoloTitulo", false).toBool();
    st.ShowCaptions = read("MostrarTitulo", st.ShowCaptions).toBool();
    st.ShowCaptions = read("ConTitulo", st.ShowCaptions).toBool();
    st.Horizontal = read("Horizontal", false).toBool();
    st.Horizontal = read("ModoHorizontal", st.Horizontal).toBool();
    st.AutoOrientacion = read("AutoOrientacion", true).toBool();
    // Saved without an entry when it is 520, so it must come back as 520.
    st.ItemHeight = static_cast<float>(read("ItemHeight", 520.0).toDouble());

    // The three gap names of older forms: ButtonGap wins, then SeparacionBotones, then ItemGap (30 meant
    // "unset" there).
    const double itemGap = read("ItemGap", 30.0).toDouble();
    const double buttonGap = read("ButtonGap", 32767.0).toDouble();
    double separacion = 32767;
    if (buttonGap == 32767)
        separacion = read("SeparacionBotones", 32767.0).toDouble();
    double gap = itemGap == 30 ? 0 : itemGap;
    if (buttonGap != 32767)
        gap = buttonGap;
    else if (separacion != 32767)
        gap = separacion;
    st.ItemGap = bounded(gap, -300);

    const double topBotones = read("TopBotones", 10.0).toDouble();
    st.TopOffset = read("TopOffset", topBotones).toDouble();
    st.HorizontalStartPad = bounded(read("HorizontalStartPad", 120.0).toDouble(), -300);
    st.HorizontalGap = bounded(read("HorizontalGap", 120.0).toDouble(), -300);
    st.GroupGap = read("GroupGap", 0.0).toDouble();
    const QString groupBreakTag = read("GroupBreakTag", QString()).toString();
    st.GroupBreakAfterTag = read("GroupBreakAfterTag", groupBreakTag).toString().trimmed().toUpper();

    const double iconSize = read("IconSize", 480.0).toDouble();
    int iconPx = clamp16(read("IconPx", model_->TwipsAPixeles(iconSize)).toInt());
    iconPx = clamp16(read("TamanoIcono", iconPx).toInt());
    st.IconPx = iconPx <= 0 ? 42 : iconPx;
    st.IconSize = model_->PixelesATwips(st.IconPx);

    model_->ApplyColorStyle(model_->EstiloDelContexto());

    QString pathSistema = model_->styles()
                              .LeerIni(FamilyIniName, QStringLiteral("KestGestion"),
                                       QStringLiteral("PathSistema"), ctx_.programFolder)
                              .trimmed();
    if (pathSistema.isEmpty())
        pathSistema = ctx_.programFolder;
    st.ImageFolder = UtilZelBar::AgregarBarra(pathSistema) + QStringLiteral("img_menu/");

    st.ContextUserName = read("ContextUserName", QString()).toString();
    st.ContextDbName = read("ContextDbName", QString()).toString();
    st.DebugMode = read("DebugMode", false).toBool();
    st.EstiloVSCode = read("EstiloVSCode", false).toBool();
    st.ImpresoraCheckable = read("ImpresoraCheckable", true).toBool();
    st.ImpresoraChecked = read("ImpresoraChecked", false).toBool();
    st.CompartirCheckable = read("CompartirCheckable", false).toBool();
    st.CompartirChecked = read("CompartirChecked", false).toBool();
    if (st.EstiloVSCode)
        model_->AplicarEstiloVSCode(st.ShowCaptions, st.IconPx);
    readButtonStates(bag);
    model_->Redistribuir();
    model_->ReanudarDibujo();
    model_->RefreshIcons();
}

// ---- per-button properties

QVariant UtilZel::buttonProperty(const QString& name)
{
    for (const ButtonProperty& b : kButtonProperties) {
        const QString base = QString::fromLatin1(b.name);
        if (!name.startsWith(base) || name.size() != base.size() + 7)
            continue;
        const QString key = QString::fromLatin1(b.key);
        model_->AsegurarItemsPorDefecto();
        if (name.endsWith(QLatin1String("Enabled")))
            return model_->ItemEnabled(key);
        if (name.endsWith(QLatin1String("Visible")))
            return model_->ItemVisible(key);
    }
    return {};
}

void UtilZel::setButtonProperty(const QString& name, const QVariant& value)
{
    for (const ButtonProperty& b : kButtonProperties) {
        const QString base = QString::fromLatin1(b.name);
        if (!name.startsWith(base) || name.size() != base.size() + 7)
            continue;
        const bool enabled = name.endsWith(QLatin1String("Enabled"));
        if (!enabled && !name.endsWith(QLatin1String("Visible")))
            continue;
        const QString key = QString::fromLatin1(b.key);
        model_->AsegurarItemsPorDefecto();
        bool ok = false;
        const bool flag = toBoolean(value, &ok);
        if (!ok)
            return; // a value that spells no Boolean is refused; the setting keeps its value
        if (enabled)
            model_->SetItemEnabled(key, flag);
        else
            model_->SetItemVisible(key, flag);
        emit propertyChanged(name);
        return;
    }
}

// ---- check settings

void UtilZel::setImpresoraCheckable(bool v)
{
    s().ImpresoraCheckable = v;
    if (!v)
        s().ImpresoraChecked = false;
    relayoutAndNotify(QStringLiteral("ImpresoraCheckable"));
}

void UtilZel::setImpresoraChecked(bool v)
{
    if (!s().ImpresoraCheckable)
        return;
    s().ImpresoraChecked = v;
    relayoutAndNotify(QStringLiteral("ImpresoraChecked"));
}

void UtilZel::setCompartirCheckable(bool v)
{
    s().CompartirCheckable = v;
    if (!v)
        s().CompartirChecked = false;
    relayoutAndNotify(QStringLiteral("CompartirCheckable"));
}

void UtilZel::setCompartirChecked(bool v)
{
    if (!s().CompartirCheckable)
        return;
    s().CompartirChecked = v;
    relayoutAndNotify(QStringLiteral("CompartirChecked"));
}

// ---- appearance and layout

void UtilZel::relayoutAndNotify(const QString& name)
{
    model_->Redistribuir();
    emit propertyChanged(name);
}

void UtilZel::setGroupGap(double v)
{
    s().GroupGap = bounded(v, 0);
    relayoutAndNotify(QStringLiteral("GroupGap"));
}

void UtilZel::setGroupBreakAfterTag(const QString& v)
{
    s().GroupBreakAfterTag = v.trimmed().toUpper();
    relayoutAndNotify(QStringLiteral("GroupBreakAfterTag"));
}

void UtilZel::setGroupBreakTag(const QString& v)
{
    s().GroupBreakAfterTag = v.trimmed().toUpper();
    relayoutAndNotify(QStringLiteral("GroupBreakTag"));
}

void UtilZel::setSoloTitulo(bool v)
{
    s().SoloTitulo = v;
    relayoutAndNotify(QStringLiteral("SoloTitulo"));
}

void UtilZel::setShowCaptions(bool v)
{
    s().ShowCaptions = v;
    relayoutAndNotify(QStringLiteral("ShowCaptions"));
}

void UtilZel::setMostrarTitulo(bool v)
{
    s().ShowCaptions = v;
    relayoutAndNotify(QStringLiteral("MostrarTitulo"));
}

void UtilZel::setConTitulo(const QVariant& v)
{
    bool ok = false;
    const bool flag = toBoolean(v, &ok);
    if (!ok)
        return;
    s().ShowCaptions = flag;
    relayoutAndNotify(QStringLiteral("ConTitulo"));
}

void UtilZel::setHorizontal(bool v)
{
    s().Horizontal = v;
    s().AutoOrientacion = false;
    relayoutAndNotify(QStringLiteral("Horizontal"));
}

void UtilZel::setModoHorizontal(bool v)
{
    s().Horizontal = v;
    s().AutoOrientacion = false;
    relayoutAndNotify(QStringLiteral("ModoHorizontal"));
}

void UtilZel::setAutoOrientacion(bool v)
{
    s().AutoOrientacion = v;
    relayoutAndNotify(QStringLiteral("AutoOrientacion"));
}

void UtilZel::setEnabledProperty(const QVariant& v)
{
    bool ok = false;
    const bool flag = toBoolean(v, &ok);
    if (!ok)
        return;
    s().Enabled = flag;
    if (!flag)
        model_->setItemBajoMouse(-1);
    relayoutAndNotify(QStringLiteral("Enabled"));
}

void UtilZel::setItemHeight(double v)
{
    s().ItemHeight = bounded(v, 480);
    relayoutAndNotify(QStringLiteral("ItemHeight"));
}

void UtilZel::setItemGap(double v)
{
    s().ItemGap = bounded(v, -300);
    relayoutAndNotify(QStringLiteral("ItemGap"));
}

void UtilZel::setTopOffset(double v)
{
    s().TopOffset = v;
    relayoutAndNotify(QStringLiteral("TopOffset"));
}

void UtilZel::setTopBotones(double v)
{
    setTopOffset(v);
    emit propertyChanged(QStringLiteral("TopBotones"));
}

void UtilZel::setButtonGap(double v)
{
    s().ItemGap = bounded(v, -300);
    relayoutAndNotify(QStringLiteral("ButtonGap"));
}

void UtilZel::setHorizontalStartPad(double v)
{
    s().HorizontalStartPad = bounded(v, -300);
    relayoutAndNotify(QStringLiteral("HorizontalStartPad"));
}

void UtilZel::setHorizontalGap(double v)
{
    s().HorizontalGap = bounded(v, -300);
    relayoutAndNotify(QStringLiteral("HorizontalGap"));
}

void UtilZel::setSeparacionBotones(double v)
{
    setButtonGap(v);
    emit propertyChanged(QStringLiteral("SeparacionBotones"));
}

void UtilZel::setIconSize(double v)
{
    if (v <= 0)
        return;
    s().IconSize = static_cast<float>(v);
    // A pixel count beyond 16 bits is clamped rather than refused.
    const double px = ctx_.twipsPerPixel > 0 ? std::nearbyint(v / ctx_.twipsPerPixel) : 0;
    const int iconPx = px > 32767 ? 32767 : static_cast<int>(px);
    s().IconPx = iconPx <= 0 ? 42 : iconPx;
    relayoutAndNotify(QStringLiteral("IconSize"));
}

void UtilZel::setIconPx(int v)
{
    s().IconPx = v > 0 ? clamp16(v) : 42;
    s().IconSize = model_->PixelesATwips(s().IconPx);
    relayoutAndNotify(QStringLiteral("IconPx"));
}

void UtilZel::setTamanoIcono(int v)
{
    setIconPx(v);
    emit propertyChanged(QStringLiteral("TamanoIcono"));
}

void UtilZel::setImageFolder(const QString& v)
{
    s().ImageFolder = IconStore::NormalizarCarpeta(v);
    model_->RefreshIcons();
    emit propertyChanged(QStringLiteral("ImageFolder"));
}

void UtilZel::setDebugMode(bool v)
{
    s().DebugMode = v;
    emit propertyChanged(QStringLiteral("DebugMode"));
}

void UtilZel::applyContextStyle()
{
    model_->ApplyColorStyle(model_->EstiloDelContexto());
}

void UtilZel::setContextUserName(const QString& v)
{
    s().ContextUserName = v.trimmed();
    applyContextStyle();
    emit propertyChanged(QStringLiteral("ContextUserName"));
}

void UtilZel::setContextDbName(const QString& v)
{
    s().ContextDbName = v.trimmed();
    applyContextStyle();
    emit propertyChanged(QStringLiteral("ContextDbName"));
}

void UtilZel::setEstiloVSCode(bool v)
{
    s().EstiloVSCode = v;
    if (v)
        model_->AplicarEstiloVSCode(s().ShowCaptions, s().IconPx);
    relayoutAndNotify(QStringLiteral("EstiloVSCode"));
}

void UtilZel::setEstilo(int v)
{
    model_->ApplyColorStyle(NormalizarEstilo(v));
    emit propertyChanged(QStringLiteral("Estilo"));
}

void UtilZel::setTheme(int)
{
    applyContextStyle();
    emit propertyChanged(QStringLiteral("Theme"));
}

void UtilZel::setNormalBackColor(Colour v)
{
    s().NormalBackColor = v;
    relayoutAndNotify(QStringLiteral("NormalBackColor"));
}

void UtilZel::setActiveBackColor(Colour v)
{
    s().ActiveBackColor = v;
    relayoutAndNotify(QStringLiteral("ActiveBackColor"));
}

void UtilZel::setActiveBarColor(Colour v)
{
    s().ActiveBarColor = v;
    relayoutAndNotify(QStringLiteral("ActiveBarColor"));
}

void UtilZel::ActualizarBotones()
{
    model_->AplicarFuenteTitulos();
    model_->RefreshIcons();
    model_->Redistribuir();
}

// ---- mouse and focus

int UtilZel::itemAt(const QPointF& pixels) const
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    const QPointF p(pixels.x() * t, pixels.y() * t);
    for (int i = static_cast<int>(layout_.items.size()) - 1; i >= 0; --i) {
        const ItemLayout& it = layout_.items[i];
        if (!it.shown)
            continue;
        if ((it.itemBoxVisible && it.itemBox.contains(p)) || (it.iconVisible && it.iconBox.contains(p)) ||
            (it.captionVisible && it.caption.contains(p)) || (it.badgeVisible && it.badge.contains(p)) ||
            (it.barVisible && it.bar.contains(p)))
            return i;
    }
    return -1;
}

void UtilZel::mouseMoveEvent(QMouseEvent* event)
{
    const int i = itemAt(event->position());
    if (i >= 0)
        model_->mouseMoveOnItem(i);
    else
        model_->FijarItemBajoMouse(-1);
}

void UtilZel::mousePressEvent(QMouseEvent* event)
{
    pressedItem_ = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
    QWidget::mousePressEvent(event);
}

void UtilZel::mouseReleaseEvent(QMouseEvent* event)
{
    const int i = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
    const int pressed = pressedItem_;
    pressedItem_ = -1;
    if (i >= 0 && i == pressed)
        model_->PulsarItem(i);
}

void UtilZel::focusOutEvent(QFocusEvent* event)
{
    model_->LostFocus();
    QWidget::focusOutEvent(event);
}

bool UtilZel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = itemAt(help->pos());
        if (i >= 0 && !layout_.items[i].toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), layout_.items[i].toolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- painting

void UtilZel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(layout_.back));
    if (layout_.hasBand)
        p.fillRect(toPixels(layout_.band), toQColor(layout_.bandColour));
    for (int i = 0; i < static_cast<int>(layout_.items.size()); ++i)
        if (layout_.items[i].shown)
            paintItem(p, i, layout_.items[i]);
}

namespace {

QFont qfont(const CaptionFont& f)
{
    QFont font(f.name);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

Qt::Alignment horizontalAlignment(CaptionAlign a)
{
    switch (a) {
    case CaptionAlign::Left:
        return Qt::AlignLeft;
    case CaptionAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

} // namespace

void UtilZel::paintItem(QPainter& p, int i, const ItemLayout& it)
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    auto px = [t](const QPointF& q) { return QPointF(q.x() / t, q.y() / t); };
    p.setRenderHint(QPainter::Antialiasing, false);

    if (layout_.soloTitulo) {
        // The opaque caption is the button's face.
        const QRectF r = toPixels(it.caption);
        p.fillRect(r, toQColor(it.captionBack));
        p.setPen(toQColor(it.captionFore));
        p.setFont(qfont(it.captionFont));
        p.drawText(r, Qt::AlignVCenter | horizontalAlignment(it.captionAlign) | Qt::TextSingleLine,
                   it.captionText);
        return;
    }

    const QRectF box = toPixels(it.itemBox);
    if (it.itemBoxVisible) {
        p.fillRect(box, toQColor(it.back));
        if (it.borderSingle) {
            p.setPen(toQColor(ToolbarModel::AjustarColor(it.back, -40)));
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    const bool glyph = it.basePicture >= 0 && model_->iconosBaseCapturados();
    if (glyph) {
        // An item without an icon file shows its standard button's glyph above the caption.
        const QImage& image = model_->baseIcon(it.basePicture);
        const double room = box.height() - QFontMetricsF(qfont(it.captionFont)).height() - 4;
        const double side = std::clamp<double>(std::min<double>(model_->settings().IconPx, room), 8, 24);
        const QRectF target(box.center().x() - side / 2, box.top() + 2, side, side);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image);
    }
    if (it.iconVisible)
        paintIcon(p, i, it);

    if (it.checkBox) {
        const QPointF o = it.checkOrigin;
        const double x = o.x(), y0 = o.y() + 14;
        auto line = [&](double x1, double y1, double x2, double y2, Colour c) {
            p.setPen(QPen(toQColor(c), 1));
            p.drawLine(px(QPointF(x1, y1)), px(QPointF(x2, y2)));
        };
        p.fillRect(toPixels(QRectF(QPointF(x - 4, o.y() + 10), QPointF(x + 234, o.y() + 248))),
                   toQColor(it.checkBack));
        p.setPen(QPen(QColor(238, 238, 238), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(toPixels(QRectF(x, y0, 230, 230)));
        if (it.checked) {
            const Colour dark = ToolbarModel::AjustarColor(it.checkBack, -55);
            const Colour white = rgb(255, 255, 255);
            line(x + 45, y0 + 127, x + 85, y0 + 167, dark);
            line(x + 85, y0 + 167, x + 179, y0 + 61, dark);
            line(x + 44, y0 + 126, x + 84, y0 + 166, white);
            line(x + 84, y0 + 166, x + 178, y0 + 60, white);
            line(x + 46, y0 + 128, x + 86, y0 + 168, white);
            line(x + 86, y0 + 168, x + 180, y0 + 62, white);
        } else {
            const Colour light = ToolbarModel::AjustarColor(it.checkBack, 34);
            line(x + 44, y0 + 126, x + 84, y0 + 166, light);
            line(x + 84, y0 + 166, x + 178, y0 + 60, light);
        }
    }
    if (it.attentionMark) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const double r = 70 / t;
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(it.attentionShadow));
        p.drawEllipse(px(it.attentionCentre + QPointF(10, 10)), r, r);
        p.setBrush(toQColor(it.attentionColour));
        p.drawEllipse(px(it.attentionCentre), r, r);
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    if (it.captionVisible) {
        const QRectF r = toPixels(it.caption);
        const bool overBox = it.caption == it.itemBox;
        // Over the item box the caption shares its colour; filling it would hide the glyph and the marks.
        if (!overBox)
            p.fillRect(r, toQColor(it.captionBack));
        p.setPen(toQColor(it.captionFore));
        p.setFont(qfont(it.captionFont));
        Qt::Alignment align = horizontalAlignment(it.captionAlign);
        align |= glyph ? Qt::AlignBottom : (overBox ? Qt::AlignVCenter : Qt::AlignTop);
        const int flags = static_cast<int>(align) | (it.captionWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
        p.drawText(glyph ? r.adjusted(1, 0, -1, -3) : r, flags, it.captionText);
    }
    if (it.badgeVisible) {
        const QRectF r = toPixels(it.badge);
        if (it.badgeOpaque)
            p.fillRect(r, toQColor(it.badgeBack));
        p.setPen(toQColor(it.badgeFore));
        p.setFont(qfont(it.badgeFont));
        p.drawText(r, Qt::AlignCenter, it.badgeText);
    }
    if (it.barVisible)
        p.fillRect(toPixels(it.bar), toQColor(it.barColour));
}

void UtilZel::paintIcon(QPainter& p, int i, const ItemLayout& it)
{
    ToolbarModel& m = *model_;
    const ToolbarItem& item = m.item(i);
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    QString file = m.RutaIconoSegunEstado(i);
    if (file.isEmpty())
        file = item.ArchivoIcono;
    if (file.isEmpty())
        return;
    const QRectF box = toPixels(it.iconBox);
    const int s = m.settings().IconPx;
    const int wanted = clamp16(static_cast<int>(std::nearbyint(m.PixelesATwips(s))));
    if (file.trimmed().toLower().endsWith(QLatin1String(".png"))) {
        int iw = 0, ih = 0;
        if (m.icons().ExisteArchivoIcono(file) && m.icons().TamanoImagen(file, iw, ih)) {
            const int bw = static_cast<int>(std::nearbyint(box.width()));
            const int bh = static_cast<int>(std::nearbyint(box.height()));
            int ww = static_cast<int>(std::nearbyint(wanted / t));
            int wh = ww;
            if (ww < 1)
                ww = bw;
            if (wh < 1)
                wh = bh;
            if (bw > 0 && bh > 0) {
                int dw = iw, dh = ih;
                if (ww < iw || wh < ih) {
                    double f = static_cast<double>(ww) / iw;
                    if (ih * f > wh)
                        f = static_cast<double>(wh) / ih;
                    dw = std::max(1, static_cast<int>(std::nearbyint(iw * f)));
                    dh = std::max(1, static_cast<int>(std::nearbyint(ih * f)));
                }
                const int x = std::max(0, (bw - dw) / 2);
                const int y = std::max(0, (bh - dh) / 2);
                const QImage bitmap = m.icons().BitmapEscalado(file, dw, dh);
                if (!bitmap.isNull()) {
                    p.drawImage(QPointF(box.left() + x, box.top() + y), bitmap);
                    return;
                }
            }
        }
    }
    QImage picture = m.icons().CargarImagenArchivo(file);
    if (picture.isNull())
        picture = item.ImagenIcono;
    if (picture.isNull())
        return;
    double pw = picture.width(), ph = picture.height();
    double mw = wanted / t, mh = wanted / t;
    if (mw <= 0)
        mw = box.width();
    if (mh <= 0)
        mh = box.height();
    if (pw > mw || ph > mh) {
        double r = mw / pw;
        if (ph * r > mh)
            r = mh / ph;
        pw *= r;
        ph *= r;
    }
    const double x = std::max(0.0, (box.width() - pw) / 2);
    const double y = std::max(0.0, (box.height() - ph) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(box.left() + x, box.top() + y, pw, ph), picture);
}

} // namespace toolbar
