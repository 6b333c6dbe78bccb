#pragma once

#include "controls/toolbar/ToolbarContext.h"
#include "controls/toolbar/ToolbarIcons.h"
#include "controls/toolbar/ToolbarTypes.h"
#include "controls/toolbar/UtilZelBar.h"

#include <array>
#include <vector>

namespace toolbar {

// What the model asks of whoever shows it. Every call is a request: the widget turns them into updates of
// the areas concerned; tests count them.
class ToolbarView {
public:
    virtual ~ToolbarView() = default;
    virtual void relayout() {}
    virtual void repaintItem(int /*i*/) {}
    virtual void placeParts(int /*i*/) {}
    virtual void drawIcon(int /*i*/) {}
    virtual void itemClick(const QString& /*tag*/) {}
    virtual void checkClick(const QString& /*caption*/, bool /*checked*/) {}
};

struct StandardButton {
    const char* key;
    const char* caption;
    const char* toolTip;
    bool shownAtFirst;
};
// The nineteen standard buttons by number.
const std::array<StandardButton, StandardButtonCount>& standardButtons();

// The toolbar without a screen: the item store, the control state, the standard buttons and function keys,
// the colour helpers, the icon choice and the mouse rules. Indices are 16-bit in the family's control, so
// the store stops growing where that arithmetic would overflow.
class ToolbarModel {
public:
    // Highest slot the 16-bit growth rule reaches from 19 slots.
    static constexpr int MaxSlot = 19455;

    explicit ToolbarModel(const ToolbarContext& context);

    void setView(ToolbarView* view) { view_ = view; }
    const ToolbarContext& context() const { return ctx_; }
    UtilZelBar& styles() { return styles_; }
    IconStore& icons() { return icons_; }

    ToolbarSettings& settings() { return settings_; }
    const ToolbarSettings& settings() const { return settings_; }

    int CantidadItems() const { return cantidad_; }
    int UltimoSlot() const { return ultimoSlot_; }
    int UltimoControl() const { return ultimoControl_; }
    int ItemActivo() const { return activo_; }
    int ItemBajoMouse() const { return bajoMouse_; }
    int NivelSuspension() const { return suspension_; }
    bool RedistribuirPendiente() const { return pendiente_; }
    int EstiloActual() const { return estilo_; }
    double TamanoLetraBase() const { return tamanoLetra_; }
    int AlineacionBase() const { return alineacion_; }
    void setItemBajoMouse(int i) { bajoMouse_ = i; }

    // Slot i (0 .. UltimoSlot); face i (0 .. UltimoControl).
    const ToolbarItem& item(int i) const { return items_.at(i); }
    const ItemFace& face(int i) const { return faces_.at(i); }
    const QImage& baseIcon(int n) const { return iconosBase_.at(n); }
    bool iconosBaseCapturados() const { return capturados_; }

    // Lifecycle.
    void InitProperties();
    void LostFocus();

    // Item operations.
    void ClearItems();
    bool AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip = {},
                 bool bCheckable = false);
    bool SetItemIcon(const QString& BTag, const QString& zFile);
    void SetItemBadge(const QString& BTag, qint32 nCount);
    void SetItemAttention(const QString& BTag, bool bAttention, Colour nColor = -1);
    bool ItemAttention(const QString& BTag) const;
    void SetItemAviso(const QString& BTag, bool bAviso, Colour nColor = -1);
    bool ItemAviso(const QString& BTag) const;
    void SetItemVisible(const QString& BTag, bool bVisible);
    bool ItemVisible(const QString& BTag) const;
    void SetItemEnabled(const QString& BTag, bool bEnabled);
    bool ItemEnabled(const QString& BTag) const;
    void SetActive(const QString& BTag);
    void LoadIconsFromFolder(const QString& zFolder);
    void RefreshIcons();

    // Check state; IMPRESORA and COMPARTIR keep theirs in the settings.
    void SetItemCheckable(const QString& BTag, bool bCheckable);
    bool ItemCheckable(const QString& BTag) const;
    void SetItemChecked(const QString& BTag, bool bChecked);
    bool ItemChecked(const QString& BTag) const;
    bool CheckablePorIndice(int i) const;
    bool CheckedPorIndice(int i) const;
    void FijarCheckedPorIndice(int i, bool value);

    // Standard buttons and default sets.
    static int NumeroBotonEstandar(const QString& key);
    static bool EsBotonEstandar(const QString& key);
    void LoadDefaultItems();
    void LoadDefaultItemsReportes();
    void LoadVSCodeSample();
    void KeyAnalisis(int KeyCode);
    void AsegurarItemsPorDefecto();
    void CapturarIconosBase();
    void AsignarIconoBase(int i, const QString& key);

    // Internal operations other parts call.
    void SuspenderDibujo();
    void ReanudarDibujo();
    bool AsegurarCapacidad(int n);
    void LimpiarSlot(int i);
    int BuscarItem(const QString& key) const;
    bool ItemDisponible(const QString& key) const;
    void RecargarIconoItem(int i);
    void AplicarFuenteTitulos();
    void CrearControles(int n);
    void Redistribuir();
    void RepintarItem(int i);
    void UbicarPartes(int i);
    int ContarVisibles() const;
    bool MuestraIcono(int i) const;

    // Icons.
    QString CarpetaIconos() const;
    void CargarIconoItem(int i);
    void UsarIconoBase(int i);
    QString RutaIconoSegunEstado(int i) const;

    // Colours.
    static int LimitarByte(int v);
    static Colour AjustarColor(Colour c, int delta);
    static bool EsColorClaro(Colour c);
    Colour ColorNormalEstilo() const;
    Colour ColorActivoEstilo() const;
    Colour ColorFondoEfectivo() const;
    Colour ColorActivoEfectivo() const;
    Colour ColorSeparador() const;

    // Styles and units.
    void ApplyColorStyle(int nStyle);
    void AplicarEstiloVSCode(bool MostrarTitulos, int TamIconoPx);
    int EstiloDelContexto() const;
    double PixelesATwips(int pixels) const;
    int TwipsAPixeles(double twips) const;

    // Mouse.
    void FijarItemBajoMouse(int i);
    // A move over the elements of item i.
    void mouseMoveOnItem(int i);
    void PulsarItem(int i);
    bool usable(int i) const;

private:
    void AgregarBotonEstandar(const QString& key, const QString& caption, const QString& toolTip);
    void setIconPaths(int i, const QString& folder);
    // Where item i keeps its check state: the printer and share buttons keep theirs in the settings.
    struct CheckFields {
        bool* checkable;
        bool* checked;
    };
    CheckFields checkFields(int i);
    ToolbarView& view() { return view_ ? *view_ : noView_; }
    bool inItems(int i) const { return i >= 0 && i < cantidad_; }

    const ToolbarContext& ctx_;
    UtilZelBar styles_;
    IconStore icons_;
    ToolbarView* view_ = nullptr;
    ToolbarView noView_;
    ToolbarSettings settings_;
    std::vector<ToolbarItem> items_;
    std::vector<ItemFace> faces_{1};
    std::array<QImage, StandardButtonCount> iconosBase_;
    bool capturados_ = false;
    int cantidad_ = 0;
    int ultimoSlot_ = 0;
    int ultimoControl_ = 0;
    int activo_ = -1;
    int bajoMouse_ = -1;
    int suspension_ = 0;
    bool pendiente_ = false;
    int estilo_ = 2;
    double tamanoLetra_ = 0;
    int alineacion_ = 0;
};

// The generated picture of standard button n (0 .. 18).
QImage baseGlyph(int n);

} // namespace toolbar
