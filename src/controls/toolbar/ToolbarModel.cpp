/*
 * Keeps the toolbar's state without a screen: a vector of item slots, the count in use, the active
 * and hovered indices, and check flags, with operations that find items by tag ignoring letter
 * case. Changes end in requests to the view: Redistribuir for a full relayout, RepintarItem for
 * one item, UbicarPartes for one item's parts. With no view set, these requests go to an empty
 * default view. SuspenderDibujo and ReanudarDibujo nest, holding relayouts until the last resume.
 * Slots grow from 19 by doubling plus one and stop before 16-bit overflow.
 */
#include "controls/toolbar/ToolbarModel.h"

#include <cmath>

namespace toolbar {

namespace {

const QString kImpresora = QStringLiteral("IMPRESORA");
const QString kCompartir = QStringLiteral("COMPARTIR");

// The caption size of a label the design gives no font of its own.
constexpr double kDefaultCaptionPointSize = 8.25;
constexpr int kAlignCentre = 2;

} // namespace

ToolbarModel::ToolbarModel(const ToolbarContext& context) : ctx_(context), styles_(ctx_), icons_(ctx_)
{
    // The control's Initialize: 19 slots and element sets, base pictures, caption font, a first layout.
    AsegurarCapacidad(18);
    CapturarIconosBase();
    AplicarFuenteTitulos();
    // No view can be set yet, so this first relayout reaches the empty default view.
    Redistribuir();
}

void ToolbarModel::InitProperties()
{
    settings_.ItemHeight = 520;
    settings_.TopOffset = 10;
    settings_.ItemGap = 0;
    settings_.HorizontalStartPad = 120;
    settings_.HorizontalGap = 120;
    settings_.GroupGap = 0;
    settings_.GroupBreakAfterTag.clear();
    settings_.IconPx = 42;
    settings_.IconSize = PixelesATwips(42);
    settings_.ShowCaptions = true;
    settings_.SoloTitulo = false;
    settings_.Horizontal = false;
    settings_.AutoOrientacion = true;
    activo_ = -1;
    bajoMouse_ = -1;
    ApplyColorStyle(EstiloDelContexto());
    settings_.ImageFolder.clear();
    settings_.DebugMode = false;
    settings_.EstiloVSCode = false;
    settings_.Enabled = true;
    settings_.ImpresoraCheckable = true;
    settings_.ImpresoraChecked = false;
    settings_.CompartirCheckable = false;
    settings_.CompartirChecked = false;
    LoadDefaultItems();
}

void ToolbarModel::LostFocus()
{
    bajoMouse_ = -1;
    activo_ = -1;
    Redistribuir();
}

// ---- store

bool ToolbarModel::AsegurarCapacidad(int n)
{
    if (n < 0)
        return true;
    // First fill: at least 19 slots (0 .. 18), or n + 1 when n is larger, refused above MaxSlot;
    // faces are created up to n only, not for every slot.
    if (ultimoSlot_ <= 0) {
        const int top = n > 18 ? n : 18;
        if (top > MaxSlot)
            return false;
        items_.assign(top + 1, ToolbarItem());
        ultimoSlot_ = top;
        CrearControles(n);
        for (int i = 0; i <= ultimoSlot_; ++i)
            LimpiarSlot(i);
        return true;
    }
    if (n <= ultimoSlot_)
        return true;
    int u = ultimoSlot_;
    // Each step is 2u + 1 until u reaches n: from 18, n = 40 gives 37 then 75, so 76 slots. The
    // chain 18, 37, 75 … reaches 19455, whose next step 38911 passes 32767, so growth beyond 19455
    // fails.
    while (u < n) {
        u = 2 * u + 1;
        if (u > 32767)
            return false; // the 16-bit growth step overflows: nothing changes
    }
    const int old = ultimoSlot_;
    items_.resize(u + 1);
    ultimoSlot_ = u;
    CrearControles(n);
    for (int i = old + 1; i <= u; ++i)
        LimpiarSlot(i);
    return true;
}

void ToolbarModel::LimpiarSlot(int i)
{
    if (i >= 0 && i < static_cast<int>(items_.size()))
        items_[i] = ToolbarItem();
}

int ToolbarModel::BuscarItem(const QString& key) const
{
    // Tags are stored trimmed, so only the key needs trimming. A blank key finds nothing, only
    // slots in use (below CantidadItems) are searched, and the first match wins.
    const QString k = key.trimmed().toUpper();
    if (k.isEmpty())
        return -1;
    for (int i = 0; i < cantidad_; ++i)
        if (items_[i].Tag.toUpper() == k)
            return i;
    return -1;
}

bool ToolbarModel::ItemDisponible(const QString& key) const
{
    const int i = BuscarItem(key);
    return i >= 0 && items_[i].Visible && items_[i].Enabled;
}

void ToolbarModel::CrearControles(int n)
{
    if (n < 0)
        n = 18;
    // Faces never shrink: an n below UltimoControl changes nothing. The base font size and centre
    // alignment are set only while still unset.
    if (n < ultimoControl_)
        return;
    if (static_cast<int>(faces_.size()) < n + 1)
        faces_.resize(n + 1);
    if (tamanoLetra_ <= 0)
        tamanoLetra_ = kDefaultCaptionPointSize;
    if (alineacion_ == 0)
        alineacion_ = kAlignCentre;
    ultimoControl_ = n;
}

void ToolbarModel::setIconPaths(int i, const QString& folder)
{
    ToolbarItem& it = items_[i];
    if (folder.isEmpty()) {
        it.ArchivoIcono.clear();
        it.ArchivoIconoOver.clear();
        it.ArchivoIconoDis.clear();
        return;
    }
    const QString key = it.Tag.toUpper();
    it.ArchivoIcono = icons_.RutaIconoNormal(folder, key);
    it.ArchivoIconoOver = icons_.RutaIconoVariante(folder, key, QStringLiteral("over"));
    it.ArchivoIconoDis = icons_.RutaIconoVariante(folder, key, QStringLiteral("dis"));
}

bool ToolbarModel::AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip,
                           bool bCheckable)
{
    if (BTag.trimmed().isEmpty())
        return false;
    // An existing tag is updated in place and keeps its Enabled state. A new one takes the next
    // slot once capacity is ensured, failing past MaxSlot or when growth would overflow.
    int i = BuscarItem(BTag);
    const bool isNew = i < 0;
    if (isNew) {
        if (cantidad_ > MaxSlot || !AsegurarCapacidad(cantidad_))
            return false;
        i = cantidad_;
        cantidad_ = i + 1;
        CrearControles(i);
    }
    ToolbarItem& it = items_[i];
    it.Tag = BTag.trimmed();
    AsignarIconoBase(i, it.Tag);
    it.Caption = BCaption;
    it.ToolTip = BToolTip.trimmed().isEmpty() ? BCaption : BToolTip;
    it.Visible = true;
    if (isNew)
        it.Enabled = true;
    const QString folder = CarpetaIconos();
    if (!folder.isEmpty()) {
        setIconPaths(i, folder);
        CargarIconoItem(i);
    } else {
        setIconPaths(i, QString());
        items_[i].TieneIcono = false;
        UsarIconoBase(i);
    }
    // The full relayout comes before SetItemCheckable, which then only repaints this item. The
    // checkable flag is always overwritten, so re-adding a tag with the default false also clears
    // its check; for IMPRESORA or COMPARTIR the flag goes to the settings.
    Redistribuir();
    SetItemCheckable(items_[i].Tag, bCheckable);
    return true;
}

void ToolbarModel::ClearItems()
{
    // Slots are reset, but capacity and faces stay.
    for (int i = 0; i <= ultimoSlot_ && i < static_cast<int>(items_.size()); ++i)
        LimpiarSlot(i);
    cantidad_ = 0;
    activo_ = -1;
    bajoMouse_ = -1;
    Redistribuir();
}

bool ToolbarModel::SetItemIcon(const QString&, const QString&)
{
    return false; // icons come only from the icon folder
}

void ToolbarModel::SetItemBadge(const QString& BTag, qint32 nCount)
{
    const int i = BuscarItem(BTag);
    if (i < 0)
        return;
    // A negative count is stored as 0; hidden items get no part update.
    items_[i].Badge = nCount < 0 ? 0 : nCount;
    if (items_[i].Visible)
        UbicarPartes(i);
}

void ToolbarModel::SetItemAttention(const QString& BTag, bool bAttention, Colour nColor)
{
    const int i = BuscarItem(BTag);
    if (i < 0)
        return;
    items_[i].Attention = bAttention;
    if (nColor != -1)
        items_[i].AttentionColor = nColor;
    if (items_[i].Visible)
        UbicarPartes(i);
}

bool ToolbarModel::ItemAttention(const QString& BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && items_[i].Attention;
}

void ToolbarModel::SetItemAviso(const QString& BTag, bool bAviso, Colour nColor)
{
    SetItemAttention(BTag, bAviso, nColor);
}

bool ToolbarModel::ItemAviso(const QString& BTag) const
{
    return ItemAttention(BTag);
}

void ToolbarModel::SetItemVisible(const QString& BTag, bool bVisible)
{
    const int i = BuscarItem(BTag);
    if (i < 0 || items_[i].Visible == bVisible)
        return;
    items_[i].Visible = bVisible;
    // Nothing happens when the state is unchanged; showing an item reloads its icon, and hiding
    // the active item clears the active index.
    if (bVisible)
        RecargarIconoItem(i);
    else if (i == activo_)
        activo_ = -1;
    Redistribuir();
}

bool ToolbarModel::ItemVisible(const QString& BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && items_[i].Visible;
}

void ToolbarModel::SetItemEnabled(const QString& BTag, bool bEnabled)
{
    const int i = BuscarItem(BTag);
    if (i < 0 || items_[i].Enabled == bEnabled)
        return;
    items_[i].Enabled = bEnabled;
    // Disabling drops the item from active and hover; only this item is repainted, with no
    // relayout.
    if (!bEnabled) {
        if (i == activo_)
            activo_ = -1;
        if (i == bajoMouse_)
            bajoMouse_ = -1;
    }
    RepintarItem(i);
}

bool ToolbarModel::ItemEnabled(const QString& BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && items_[i].Enabled;
}

void ToolbarModel::SetActive(const QString& BTag)
{
    const int i = BuscarItem(BTag);
    if (i < 0 || !items_[i].Visible || !items_[i].Enabled)
        return;
    activo_ = i;
    Redistribuir();
}

void ToolbarModel::LoadIconsFromFolder(const QString& zFolder)
{
    settings_.ImageFolder = IconStore::NormalizarCarpeta(zFolder);
    RefreshIcons();
}

void ToolbarModel::RefreshIcons()
{
    const QString folder = CarpetaIconos();
    SuspenderDibujo();
    // Paths are refreshed for every item in use, hidden ones too, but icons load only for visible
    // ones; relayouts asked for inside the loop are held by the suspension.
    for (int i = 0; i < cantidad_; ++i) {
        setIconPaths(i, folder);
        if (items_[i].Visible)
            CargarIconoItem(i);
    }
    ReanudarDibujo();
    Redistribuir();
}

void ToolbarModel::RecargarIconoItem(int i)
{
    if (!inItems(i))
        return;
    const QString folder = CarpetaIconos();
    // Without an icon folder the item's current paths and icon are left untouched.
    if (folder.isEmpty())
        return;
    setIconPaths(i, folder);
    CargarIconoItem(i);
}

// ---- check state

ToolbarModel::CheckFields ToolbarModel::checkFields(int i)
{
    // The returned pointers point into items_ or settings_ and stay valid only until items_ is
    // resized.
    const QString k = items_[i].Tag.toUpper();
    if (k == kImpresora)
        return {&settings_.ImpresoraCheckable, &settings_.ImpresoraChecked};
    if (k == kCompartir)
        return {&settings_.CompartirCheckable, &settings_.CompartirChecked};
    return {&items_[i].Checkable, &items_[i].Checked};
}

bool ToolbarModel::CheckablePorIndice(int i) const
{
    // checkFields is non-const because it hands out writable pointers; here they are only read.
    return inItems(i) && *const_cast<ToolbarModel*>(this)->checkFields(i).checkable;
}

bool ToolbarModel::CheckedPorIndice(int i) const
{
    return inItems(i) && *const_cast<ToolbarModel*>(this)->checkFields(i).checked;
}

void ToolbarModel::FijarCheckedPorIndice(int i, bool value)
{
    if (inItems(i))
        *checkFields(i).checked = value;
}

void ToolbarModel::SetItemCheckable(const QString& BTag, bool bCheckable)
{
    const int i = BuscarItem(BTag);
    if (i < 0)
        return;
    const CheckFields f = checkFields(i);
    *f.checkable = bCheckable;
    // Turning checkability off also clears the check.
    if (!bCheckable)
        *f.checked = false;
    RepintarItem(i);
}

bool ToolbarModel::ItemCheckable(const QString& BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && CheckablePorIndice(i);
}

void ToolbarModel::SetItemChecked(const QString& BTag, bool bChecked)
{
    const int i = BuscarItem(BTag);
    if (i < 0 || !CheckablePorIndice(i))
        return;
    FijarCheckedPorIndice(i, bChecked);
    RepintarItem(i);
}

bool ToolbarModel::ItemChecked(const QString& BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && CheckedPorIndice(i);
}

// ---- redraw

void ToolbarModel::SuspenderDibujo()
{
    ++suspension_;
}

void ToolbarModel::ReanudarDibujo()
{
    // Extra resumes never drive the counter below 0; a held relayout runs once, when the last
    // suspension ends.
    if (suspension_ > 0)
        --suspension_;
    if (suspension_ == 0 && pendiente_) {
        pendiente_ = false;
        Redistribuir();
    }
}

void ToolbarModel::Redistribuir()
{
    if (suspension_ >= 1) {
        pendiente_ = true;
        return;
    }
    view().relayout();
}

void ToolbarModel::RepintarItem(int i)
{
    if (inItems(i) && items_[i].Visible)
        view().repaintItem(i);
}

void ToolbarModel::UbicarPartes(int i)
{
    view().placeParts(i);
}

int ToolbarModel::ContarVisibles() const
{
    int n = 0;
    for (int i = 0; i < cantidad_; ++i)
        if (items_[i].Visible)
            ++n;
    return n;
}

bool ToolbarModel::MuestraIcono(int i) const
{
    if (!inItems(i))
        return false;
    return items_[i].TieneIcono || NumeroBotonEstandar(items_[i].Tag) >= 0;
}

void ToolbarModel::AplicarFuenteTitulos()
{
    const QString name = styles_.fuenteTitulos();
    for (int i = 0; i <= ultimoControl_ && i < static_cast<int>(faces_.size()); ++i)
        faces_[i].captionFont = name;
}

// ---- mouse

bool ToolbarModel::usable(int i) const
{
    return inItems(i) && items_[i].Enabled && settings_.Enabled;
}

void ToolbarModel::FijarItemBajoMouse(int i)
{
    // Any index outside -1 .. CantidadItems - 1, or a disabled control, means no hovered item. On
    // a change both the old and new items are repainted, and RepintarItem ignores -1.
    if (!settings_.Enabled || i < -1 || i >= cantidad_)
        i = -1;
    if (i == bajoMouse_)
        return;
    const int old = bajoMouse_;
    bajoMouse_ = i;
    RepintarItem(old);
    RepintarItem(i);
}

void ToolbarModel::mouseMoveOnItem(int i)
{
    FijarItemBajoMouse(inItems(i) && items_[i].Visible && items_[i].Enabled ? i : -1);
}

void ToolbarModel::PulsarItem(int i)
{
    if (!settings_.Enabled || !inItems(i) || !items_[i].Visible || !items_[i].Enabled)
        return;
    const QString key = items_[i].Tag.toUpper();
    // A checkable item toggles first and reports checkClick with its caption. It then becomes
    // active and reports itemClick with the upper-cased tag. The previous active item is repainted
    // only when it differs.
    if (CheckablePorIndice(i)) {
        const bool n = !CheckedPorIndice(i);
        FijarCheckedPorIndice(i, n);
        view().checkClick(items_[i].Caption, n);
    }
    const int old = activo_;
    activo_ = i;
    if (i != old)
        RepintarItem(old);
    RepintarItem(i);
    view().itemClick(key);
}

} // namespace toolbar
