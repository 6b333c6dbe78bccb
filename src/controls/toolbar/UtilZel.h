/*
 * Declares the toolbar widget UtilZel and the per-button property names. Its public surface is
 * mostly thin forwards to ToolbarModel, plus getter and setter pairs whose values live in the
 * model's ToolbarSettings, so the widget keeps no copy of them. The widget privately implements
 * ToolbarView, through which the model asks for layouts, item repaints and click signals. It keeps
 * the last computed ToolbarLayout for hit-testing, tooltips and single-item refreshes.
 */
#pragma once

#include "controls/toolbar/PropertyBag.h"
#include "controls/toolbar/ToolbarLayout.h"
#include "controls/toolbar/ToolbarModel.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace toolbar {

// A per-button property: its name and the key of the item it acts on.
struct ButtonProperty {
    const char* name;
    const char* key;
};
// The 24 names of the per-button property pairs, in the control's order (each gives Enabled and Visible).
const std::vector<ButtonProperty>& buttonPropertyNames();

// The toolbar control: a self-drawn bar of items over the widget-free model, layout engine and style
// resolution. Sizes are twips; the widget converts them with the context's twips per pixel when painting.
class UtilZel : public QWidget, private ToolbarView {
    Q_OBJECT
public:
    // The model is built from the widget's own stored context, not from the argument.
    explicit UtilZel(ToolbarContext context, QWidget* parent = nullptr);
    ~UtilZel() override;

    ToolbarModel& model() { return *model_; }
    const ToolbarModel& model() const { return *model_; }
    // Holds the layout of the last full relayout, with single items replaced by later refreshes;
    // all geometry is in twips.
    const ToolbarLayout& currentLayout() const { return layout_; }
    // Replaces the text measurer (tests give fixed widths).
    void setMeasurer(std::unique_ptr<TextMeasurer> measurer);
    // Called with the index of every item repaint the control performs.
    void setRepaintObserver(std::function<void(int)> observer) { repaintObserver_ = std::move(observer); }

    // Saving with the host form.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Item operations.
    void ClearItems() { model_->ClearItems(); }
    bool AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip = {},
                 bool bCheckable = false)
    {
        return model_->AddItem(BTag, BCaption, BToolTip, bCheckable);
    }
    bool SetItemIcon(const QString& BTag, const QString& zFile) { return model_->SetItemIcon(BTag, zFile); }
    void SetItemBadge(const QString& BTag, qint32 nCount) { model_->SetItemBadge(BTag, nCount); }
    void SetItemAttention(const QString& BTag, bool bAttention, Colour nColor = -1)
    {
        model_->SetItemAttention(BTag, bAttention, nColor);
    }
    bool ItemAttention(const QString& BTag) const { return model_->ItemAttention(BTag); }
    void SetItemAviso(const QString& BTag, bool bAviso, Colour nColor = -1)
    {
        model_->SetItemAviso(BTag, bAviso, nColor);
    }
    bool ItemAviso(const QString& BTag) const { return model_->ItemAviso(BTag); }
    void SetItemVisible(const QString& BTag, bool bVisible) { model_->SetItemVisible(BTag, bVisible); }
    bool ItemVisible(const QString& BTag) const { return model_->ItemVisible(BTag); }
    void SetItemEnabled(const QString& BTag, bool bEnabled) { model_->SetItemEnabled(BTag, bEnabled); }
    bool ItemEnabled(const QString& BTag) const { return model_->ItemEnabled(BTag); }
    void SetActive(const QString& BTag) { model_->SetActive(BTag); }
    void LoadIconsFromFolder(const QString& zFolder) { model_->LoadIconsFromFolder(zFolder); }
    void RefreshIcons() { model_->RefreshIcons(); }
    void LoadDefaultItems() { model_->LoadDefaultItems(); }
    void LoadDefaultItemsReportes() { model_->LoadDefaultItemsReportes(); }
    void LoadVSCodeSample() { model_->LoadVSCodeSample(); }
    void KeyAnalisis(int KeyCode) { model_->KeyAnalisis(KeyCode); }
    void ApplyColorStyle(int nStyle) { model_->ApplyColorStyle(nStyle); }
    void AplicarEstiloVSCode(bool MostrarTitulos, int TamIconoPx)
    {
        model_->AplicarEstiloVSCode(MostrarTitulos, TamIconoPx);
    }
    void SetItemCheckable(const QString& BTag, bool bCheckable)
    {
        model_->SetItemCheckable(BTag, bCheckable);
    }
    bool ItemCheckable(const QString& BTag) const { return model_->ItemCheckable(BTag); }
    void SetItemChecked(const QString& BTag, bool bChecked) { model_->SetItemChecked(BTag, bChecked); }
    bool ItemChecked(const QString& BTag) const { return model_->ItemChecked(BTag); }
    // Implemented here rather than forwarded: it applies caption fonts again, reloads icons and
    // lays out again, in that order.
    void ActualizarBotones();

    // Per-button properties by name ("NuevoEnabled", "consultarVisible", ...): Boolean variants.
    QVariant buttonProperty(const QString& name);
    // Both take the full property name, for example "NuevoEnabled"; the macro accessors below
    // build these names from their own.
    void setButtonProperty(const QString& name, const QVariant& value);

// For each name X, the macro makes XEnabled, setXEnabled, XVisible and setXVisible, which only
// pass "XEnabled" or "XVisible" and the variant on. Example: UTILZEL_BUTTON(Nuevo) gives
// setNuevoVisible, which calls setButtonProperty("NuevoVisible", v). The getters are not const
// because buttonProperty is not.
#define UTILZEL_BUTTON(Name)                                                                                 \
    QVariant Name##Enabled()                                                                                 \
    {                                                                                                        \
        return buttonProperty(QStringLiteral(#Name "Enabled"));                                              \
    }                                                                                                        \
    void set##Name##Enabled(const QVariant& v)                                                               \
    {                                                                                                        \
        setButtonProperty(QStringLiteral(#Name "Enabled"), v);                                               \
    }                                                                                                        \
    QVariant Name##Visible()                                                                                 \
    {                                                                                                        \
        return buttonProperty(QStringLiteral(#Name "Visible"));                                              \
    }                                                                                                        \
    void set##Name##Visible(const QVariant& v)                                                               \
    {                                                                                                        \
        setButtonProperty(QStringLiteral(#Name "Visible"), v);                                               \
    }
    // There are 24 expansions. Consulta and consultar are both expanded and, as C++ members, give
    // distinct accessors.
    UTILZEL_BUTTON(Nuevo)
    UTILZEL_BUTTON(Borrar)
    UTILZEL_BUTTON(Reporte)
    UTILZEL_BUTTON(Consulta)
    UTILZEL_BUTTON(consultar)
    UTILZEL_BUTTON(Planilla)
    UTILZEL_BUTTON(Cancelar)
    UTILZEL_BUTTON(Grabar)
    UTILZEL_BUTTON(Cerrar)
    UTILZEL_BUTTON(Cliente)
    UTILZEL_BUTTON(Pedido)
    UTILZEL_BUTTON(Remito)
    UTILZEL_BUTTON(Cajero)
    UTILZEL_BUTTON(Caja)
    UTILZEL_BUTTON(UnidadNegocio)
    UTILZEL_BUTTON(Importar)
    UTILZEL_BUTTON(ProcesarIA)
    UTILZEL_BUTTON(Pantalla)
    UTILZEL_BUTTON(Impresora)
    UTILZEL_BUTTON(Compartir)
    UTILZEL_BUTTON(Ajustes)
    UTILZEL_BUTTON(Cambiar)
    UTILZEL_BUTTON(Change)
    UTILZEL_BUTTON(Caus)
#undef UTILZEL_BUTTON

    // Check settings of the printer and share buttons.
    bool ImpresoraCheckable() const
    {
        // Reads straight from the model's settings, so changes made through the model appear here
        // at once.
        return s().ImpresoraCheckable;
    }
    void setImpresoraCheckable(bool v);
    bool ImpresoraChecked() const
    {
        return s().ImpresoraChecked;
    }
    void setImpresoraChecked(bool v);
    bool CompartirCheckable() const
    {
        return s().CompartirCheckable;
    }
    void setCompartirCheckable(bool v);
    bool CompartirChecked() const
    {
        return s().CompartirChecked;
    }
    void setCompartirChecked(bool v);

    // Appearance and layout.
    double GroupGap() const
    {
        return s().GroupGap;
    }
    void setGroupGap(double v);
    // GroupBreakTag below reads this same setting.
    QString GroupBreakAfterTag() const
    {
        return s().GroupBreakAfterTag;
    }
    void setGroupBreakAfterTag(const QString& v);
    QString GroupBreakTag() const
    {
        return s().GroupBreakAfterTag;
    }
    void setGroupBreakTag(const QString& v);
    bool SoloTitulo() const
    {
        return s().SoloTitulo;
    }
    void setSoloTitulo(bool v);
    bool ShowCaptions() const
    {
        return s().ShowCaptions;
    }
    void setShowCaptions(bool v);
    bool MostrarTitulo() const
    {
        return s().ShowCaptions;
    }
    void setMostrarTitulo(bool v);
    // ShowCaptions, MostrarTitulo and ConTitulo all read one setting. Only ConTitulo's setter
    // takes a variant and ignores values that are not Booleans.
    QVariant ConTitulo() const
    {
        return s().ShowCaptions;
    }
    void setConTitulo(const QVariant& v);
    bool Horizontal() const
    {
        return s().Horizontal;
    }
    void setHorizontal(bool v);
    // Mirrors Horizontal. Setting either fixes the orientation by turning AutoOrientacion off.
    bool ModoHorizontal() const
    {
        return s().Horizontal;
    }
    void setModoHorizontal(bool v);
    bool AutoOrientacion() const
    {
        return s().AutoOrientacion;
    }
    void setAutoOrientacion(bool v);
    // The control-wide Enabled setting (QWidget's own enabled state is left alone).
    QVariant Enabled() const
    {
        return s().Enabled;
    }
    // Values that convert to no Boolean are ignored, and disabling also clears the hover item.
    void setEnabledProperty(const QVariant& v);
    double ItemHeight() const
    {
        return s().ItemHeight;
    }
    void setItemHeight(double v);
    double ItemGap() const
    {
        return s().ItemGap;
    }
    void setItemGap(double v);
    double TopOffset() const
    {
        return s().TopOffset;
    }
    void setTopOffset(double v);
    double TopBotones() const
    {
        return s().TopOffset;
    }
    // TopBotones mirrors TopOffset; its setter sends both notices.
    void setTopBotones(double v);
    // ButtonGap and SeparacionBotones are further names for ItemGap.
    double ButtonGap() const
    {
        return s().ItemGap;
    }
    void setButtonGap(double v);
    double HorizontalStartPad() const
    {
        return s().HorizontalStartPad;
    }
    void setHorizontalStartPad(double v);
    double HorizontalGap() const
    {
        return s().HorizontalGap;
    }
    void setHorizontalGap(double v);
    double SeparacionBotones() const
    {
        return s().ItemGap;
    }
    void setSeparacionBotones(double v);
    // IconSize is in twips and IconPx in pixels, and each setter derives the other; for example,
    // 630 twips at 15 twips per pixel is 42 px.
    double IconSize() const
    {
        return s().IconSize;
    }
    void setIconSize(double v);
    int IconPx() const
    {
        return s().IconPx;
    }
    void setIconPx(int v);
    // Mirrors IconPx; its setter sends the IconPx notice too.
    int TamanoIcono() const
    {
        return s().IconPx;
    }
    void setTamanoIcono(int v);
    QString ImageFolder() const
    {
        return s().ImageFolder;
    }
    // The folder is normalized before it is stored, then icons are refreshed from it.
    void setImageFolder(const QString& v);
    bool DebugMode() const
    {
        return s().DebugMode;
    }
    void setDebugMode(bool v);
    QString ContextUserName() const
    {
        return s().ContextUserName;
    }
    // Both context setters trim the name and apply the context style again.
    void setContextUserName(const QString& v);
    QString ContextDbName() const
    {
        return s().ContextDbName;
    }
    void setContextDbName(const QString& v);
    bool EstiloVSCode() const
    {
        return s().EstiloVSCode;
    }
    void setEstiloVSCode(bool v);
    int Estilo() const
    {
        return model_->EstiloActual();
    }
    void setEstilo(int v);
    // Estilo and Theme both report the model's current style; setTheme ignores its argument and
    // takes the style from the context.
    int Theme() const
    {
        return model_->EstiloActual();
    }
    void setTheme(int v);
    // Colours use the family's layout with red in the low byte, and their setters lay out again.
    Colour NormalBackColor() const
    {
        return s().NormalBackColor;
    }
    void setNormalBackColor(Colour v);
    Colour ActiveBackColor() const
    {
        return s().ActiveBackColor;
    }
    void setActiveBackColor(Colour v);
    Colour ActiveBarColor() const
    {
        return s().ActiveBarColor;
    }
    void setActiveBarColor(Colour v);

signals:
    // Emitted with the tag the model asks to click, including clicks that KeyAnalisis triggers
    // from key codes.
    void ItemClick(const QString& BTag);
    // Emitted with the text and state the model passes to checkClick.
    void CheckClick(const QString& BTag, bool Checked);
    // The container's property-changed notice.
    void propertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Hover, press and release are mapped to items through itemAt on the stored layout.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Also lays out once on the first Show and answers tooltip events per item.
    bool event(QEvent* event) override;

private:
    // ToolbarView
    void relayout() override;
    // repaintItem first notifies the repaint observer. repaintItem, placeParts and drawIcon all
    // end in refreshItem.
    void repaintItem(int i) override;
    void placeParts(int i) override;
    void drawIcon(int i) override;
    // Both only emit the matching signal.
    void itemClick(const QString& tag) override;
    void checkClick(const QString& caption, bool checked) override;

    // The settings live in the model; both overloads return that one object.
    const ToolbarSettings& s() const
    {
        return model_->settings();
    }
    ToolbarSettings& s()
    {
        return model_->settings();
    }
    void relayoutAndNotify(const QString& name);
    void applyContextStyle();
    // Lays out the whole bar again but keeps only item i's new entry, repainting just the union of
    // its old and new areas.
    void refreshItem(int i);
    // Takes widget pixels and returns the top-most shown item index, or -1.
    int itemAt(const QPointF& pixels) const;
    QRectF toPixels(const QRectF& twips) const;
    QPointF toPixels(const QPointF& twips) const;
    void paintItem(QPainter& p, int i, const ItemLayout& item);
    void paintCaptionFace(QPainter& p, const ItemLayout& item);
    // The item's box and its standard glyph; whether the glyph was drawn.
    bool paintBox(QPainter& p, const ItemLayout& item);
    void paintCheckMark(QPainter& p, const ItemLayout& item);
    void paintAttentionMark(QPainter& p, const ItemLayout& item);
    void paintCaption(QPainter& p, const ItemLayout& item, bool glyph);
    void paintBadge(QPainter& p, const ItemLayout& item);
    void paintIcon(QPainter& p, int i, const ItemLayout& item);
    void readButtonStates(const PropertyBag& bag);
    void writeButtonStates(PropertyBag& bag) const;

    // Must stay declared before model_ and measurer_, which the constructor builds from it in
    // declaration order.
    ToolbarContext ctx_;
    // Owned here; the destructor detaches it from the widget before releasing its icon resources.
    std::unique_ptr<ToolbarModel> model_;
    // Dereferenced on every layout, so it must not be set to null.
    std::unique_ptr<TextMeasurer> measurer_;
    // Twip geometry of the last layout, used for hit-testing and tooltips.
    ToolbarLayout layout_;
    QSizeF layoutSize_; // twips, the size of the last relayout
    // Empty unless set; only repaintItem calls it.
    std::function<void(int)> repaintObserver_;
    // Item under the last left-button press, -1 if none; a release clicks only this item and
    // resets it.
    int pressedItem_ = -1;
    bool laidOutShown_ = false; // laid out at the size of its first show
};

} // namespace toolbar
