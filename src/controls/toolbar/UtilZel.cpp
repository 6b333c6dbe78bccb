/*
 * Implements the toolbar widget. It owns the model and a text measurer, answers the model's view
 * requests by recomputing the twip layout from the widget size, and turns mouse, focus, show and
 * tooltip events into model calls. Property setters write the settings held by the model, usually
 * lay out again through Redistribuir, then emit propertyChanged with their own property name.
 * Several setters are aliases that share one setting but report their own name. Twips become
 * pixels by the context's twips per pixel, or by 15 when that is not positive.
 */
#include "controls/toolbar/UtilZel.h"

#include "controls/toolbar/UtilZelValues.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

namespace toolbar {

namespace detail {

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

} // namespace detail

using detail::bounded;
using detail::clamp16;
using detail::toBoolean;

// ctx_ is declared before model_ and measurer_, so the moved-in context is already stored when the
// model and measurer are built from it.
UtilZel::UtilZel(ToolbarContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), model_(std::make_unique<ToolbarModel>(ctx_)),
      measurer_(std::make_unique<FontMetricsMeasurer>(ctx_.twipsPerPixel))
{
    // Tracking reports moves with no button held, which is what drives the hover item.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The view is attached before the first Redistribuir so the model's view requests reach this
    // widget.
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
    // Example: at 15 twips per pixel, a 1500-twip box is 100 px wide.
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    return QRectF(twips.x() / t, twips.y() / t, twips.width() / t, twips.height() / t);
}

void UtilZel::relayout()
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    // Example: a 200x40 px widget at 15 twips per pixel gives a 3000x600-twip area, which is kept
    // for later single-item refreshes.
    layoutSize_ = QSizeF(width() * t, height() * t);
    layout_ = layoutToolbar(*model_, layoutSize_.width(), layoutSize_.height(), *measurer_);
    update();
}

void UtilZel::refreshItem(int i)
{
    // Positions stay those of the last relayout: a repaint only refreshes the item's own look.
    const ToolbarLayout fresh = layoutToolbar(*model_, layoutSize_.width(), layoutSize_.height(), *measurer_);
    // The index must exist in both the fresh and the stored layout; otherwise nothing changes.
    if (i < 0 || i >= static_cast<int>(fresh.items.size()) || i >= static_cast<int>(layout_.items.size()))
        return;
    const QRectF before = layout_.items[i].area();
    layout_.items[i] = fresh.items[i];
    // Only what the control shows is repainted; an item far outside it must not overflow the int rectangle.
    const QRectF dirty =
        toPixels(before.united(layout_.items[i].area())).adjusted(-2, -2, 2, 2).intersected(QRectF(rect()));
    if (dirty.isValid())
        update(dirty.toAlignedRect());
}

void UtilZel::repaintItem(int i)
{
    // The observer hears of each repaint request before the item is refreshed.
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

// ---- check settings

void UtilZel::setImpresoraCheckable(bool v)
{
    s().ImpresoraCheckable = v;
    // Turning checkability off also clears the checked state, and setImpresoraChecked is ignored
    // while it stays off; the Compartir pair follows the same rule.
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
    // Stored trimmed and upper-cased. setGroupBreakTag writes the same setting and differs only in
    // the notice name.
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
    // ShowCaptions, MostrarTitulo and ConTitulo all write this one setting.
    s().ShowCaptions = v;
    relayoutAndNotify(QStringLiteral("MostrarTitulo"));
}

void UtilZel::setConTitulo(const QVariant& v)
{
    bool ok = false;
    const bool flag = toBoolean(v, &ok);
    // A variant that spells no Boolean leaves the setting unchanged and sends no notice.
    if (!ok)
        return;
    s().ShowCaptions = flag;
    relayoutAndNotify(QStringLiteral("ConTitulo"));
}

void UtilZel::setHorizontal(bool v)
{
    s().Horizontal = v;
    // An explicit orientation turns automatic orientation off; only setAutoOrientacion turns it
    // back on.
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
    // Disabling clears the item under the mouse so no hover look is left behind.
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
    // This delegates, so two notices go out: TopOffset, then TopBotones. setSeparacionBotones and
    // setTamanoIcono work the same way.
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
    // Non-positive sizes are ignored entirely.
    if (v <= 0)
        return;
    s().IconSize = static_cast<float>(v);
    // A pixel count beyond 16 bits is clamped rather than refused.
    const double px = ctx_.twipsPerPixel > 0 ? std::nearbyint(v / ctx_.twipsPerPixel) : 0;
    const int iconPx = px > 32767 ? 32767 : static_cast<int>(px);
    // Example: 630 twips at 15 twips per pixel gives 42 px. A result of 0, or a context without
    // twips per pixel, falls back to 42.
    s().IconPx = iconPx <= 0 ? 42 : iconPx;
    relayoutAndNotify(QStringLiteral("IconSize"));
}

void UtilZel::setIconPx(int v)
{
    // Non-positive counts fall back to 42. The twip size is then derived from the stored pixel
    // count, so both settings agree.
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
    // The value is only stored and announced; no layout follows.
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
    // The trimmed name feeds the context style, which is applied again at once.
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
    // Only switching on applies the style, using the current caption and icon settings. Switching
    // off leaves the current colours in place.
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
    // The argument is ignored; the style always comes from the context.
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
    // Caption fonts come first, then icons, then one layout pass over the result.
    model_->AplicarFuenteTitulos();
    model_->RefreshIcons();
    model_->Redistribuir();
}

// ---- mouse and focus

int UtilZel::itemAt(const QPointF& pixels) const
{
    const double t = ctx_.twipsPerPixel > 0 ? ctx_.twipsPerPixel : 15;
    const QPointF p(pixels.x() * t, pixels.y() * t);
    // The search runs from last to first, so a later item wins where areas overlap. Hidden items
    // never match, and any visible part of an item counts.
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
    // Only a left-button press records an item; any other button clears the record.
    pressedItem_ = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
    QWidget::mousePressEvent(event);
}

void UtilZel::mouseReleaseEvent(QMouseEvent* event)
{
    const int i = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
    const int pressed = pressedItem_;
    pressedItem_ = -1;
    // A click needs a left-button release over the same item the press hit, so dragging from one
    // item to another clicks neither.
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
    // Items added before the first show were laid out at the widget's size then, not the one its window
    // gives it: without this the bar shows only what fitted that size until something lays it out again.
    if (event->type() == QEvent::Show && !laidOutShown_) {
        laidOutShown_ = true;
        model_->Redistribuir();
    }
    // Returning true whether text was shown or hidden keeps QWidget's own tooltip handling out.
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

} // namespace toolbar
