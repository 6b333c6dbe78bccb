#include "controls/toolbar/ToolbarModel.h"

#include <cmath>

namespace toolbar {

namespace {

const std::array<StandardButton, StandardButtonCount> kStandard = {{
    {"NUEVO", "Nuevo", "Crear nuevo", true},
    {"BORRAR", "Borrar", "Borrar actual", true},
    {"REPORTE", "Reporte", "Abrir reportes / impresiones", true},
    {"CONSULTAR", "Consultar", "Consultar", true},
    {"PLANILLA", "Planilla", "Abrir planilla", false},
    {"CANCELAR", "Cancelar", "Cancelar edicion en curso", true},
    {"GRABAR", "Grabar", "Grabar cambios", true},
    {"CERRAR", "Cerrar", "Cerrar formulario", true},
    {"CLIENTE", "Cliente", "Seleccionar cliente", false},
    {"PEDIDO", "Pedido", "Facturar desde pedido", false},
    {"REMITO", "Remito", "Facturar desde remito", false},
    {"CAJERO", "Caja", "Opciones de caja", false},
    {"UNIDADNEGOCIO", "Unidad de Negocio", "Unidad de negocio", false},
    {"IMPORTAR", "Importar", "Importar datos", false},
    {"PROCESARIA", "Procesar con I.A.", "Procesar con inteligencia artificial", false},
    {"PANTALLA", "Pantalla", "Enviar a pantalla", false},
    {"IMPRESORA", "Impresora", "Imprimir", false},
    {"COMPARTIR", "Compartir", "Compartir", false},
    {"AJUSTES", "Ajustes", "Ajustes", false},
}};

struct OtherForm {
    const char* form;
    int number;
};
const OtherForm kOtherForms[] = {
    {"CAJA", 11},        {"UNIDAD DE NEGOCIO", 12}, {"CAMBIAR", 12},           {"CHANGE", 12},
    {"PROCESAR IA", 14}, {"PROCESAR CON IA", 14},   {"PROCESAR CON I.A.", 14},
};

// Report set: standard-button numbers in the order of the set.
const int kReportSet[] = {15, 16, 3, 17, 7};

struct SampleRow {
    const char* key;
    const char* caption;
    const char* toolTip;
};
const SampleRow kSample[] = {
    {"FILES", "Files", "Explorador"},       {"SEARCH", "Search", "Busqueda"},
    {"GIT", "Source", "Control de codigo"}, {"RUN", "Run", "Run y debug"},
    {"EXT", "Ext", "Extensiones"},          {"AI", "AI", "Asistente"},
};

struct FunctionKey {
    int code;
    const char* button;
};
const FunctionKey kFunctionKeys[] = {
    {27, "CANCELAR"},   {113, "GRABAR"},   {114, "NUEVO"},  {115, "REPORTE"},
    {116, "CONSULTAR"}, {117, "PLANILLA"}, {121, "BORRAR"},
};

const QString kImpresora = QStringLiteral("IMPRESORA");
const QString kCompartir = QStringLiteral("COMPARTIR");

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// The caption size of a label the design gives no font of its own.
constexpr double kDefaultCaptionPointSize = 8.25;
constexpr int kAlignCentre = 2;

} // namespace

const std::array<StandardButton, StandardButtonCount>& standardButtons()
{
    return kStandard;
}

ToolbarModel::ToolbarModel(const ToolbarContext& context) : ctx_(context), styles_(ctx_), icons_(ctx_)
{
    // The control's Initialize: 19 slots and element sets, base pictures, caption font, a first layout.
    AsegurarCapacidad(18);
    CapturarIconosBase();
    AplicarFuenteTitulos();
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
    Redistribuir();
    SetItemCheckable(items_[i].Tag, bCheckable);
    return true;
}

void ToolbarModel::ClearItems()
{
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
    if (folder.isEmpty())
        return;
    setIconPaths(i, folder);
    CargarIconoItem(i);
}

// ---- check state

ToolbarModel::CheckFields ToolbarModel::checkFields(int i)
{
    const QString k = items_[i].Tag.toUpper();
    if (k == kImpresora)
        return {&settings_.ImpresoraCheckable, &settings_.ImpresoraChecked};
    if (k == kCompartir)
        return {&settings_.CompartirCheckable, &settings_.CompartirChecked};
    return {&items_[i].Checkable, &items_[i].Checked};
}

bool ToolbarModel::CheckablePorIndice(int i) const
{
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

// ---- standard buttons

int ToolbarModel::NumeroBotonEstandar(const QString& key)
{
    const QString k = key.trimmed().toUpper();
    for (int n = 0; n < StandardButtonCount; ++n)
        if (k == QLatin1String(kStandard[n].key))
            return n;
    for (const OtherForm& f : kOtherForms)
        if (k == QLatin1String(f.form))
            return f.number;
    return -1;
}

bool ToolbarModel::EsBotonEstandar(const QString& key)
{
    const int n = NumeroBotonEstandar(key);
    // The other forms of a key are not buttons of the default set.
    return n >= 0 && kStandard[n].shownAtFirst && key.trimmed().toUpper() == QLatin1String(kStandard[n].key);
}

void ToolbarModel::AgregarBotonEstandar(const QString& key, const QString& caption, const QString& toolTip)
{
    if (cantidad_ > MaxSlot || !AsegurarCapacidad(cantidad_))
        return;
    const int i = cantidad_;
    cantidad_ = i + 1;
    CrearControles(i);
    const QString remembered = i < static_cast<int>(faces_.size()) ? faces_[i].tagText.trimmed() : QString();
    ToolbarItem& it = items_[i];
    it.Tag = key;
    it.Caption = remembered.isEmpty() ? caption : remembered;
    it.ToolTip = toolTip;
    it.Visible = EsBotonEstandar(key);
    it.Enabled = true;
    it.Badge = 0;
    if (i < static_cast<int>(faces_.size()))
        faces_[i].tagText = caption;
}

void ToolbarModel::LoadDefaultItems()
{
    ClearItems();
    for (const StandardButton& b : kStandard)
        AgregarBotonEstandar(s(b.key), s(b.caption), s(b.toolTip));
    activo_ = -1;
    Redistribuir();
}

void ToolbarModel::LoadDefaultItemsReportes()
{
    if (!capturados_)
        CapturarIconosBase();
    for (int i = 0; i <= ultimoSlot_; ++i) {
        LimpiarSlot(i);
        if (i > 4) {
            items_[i].Visible = false;
            continue;
        }
        CrearControles(i);
        const StandardButton& b = kStandard[kReportSet[i]];
        ToolbarItem& it = items_[i];
        it.Tag = s(b.key);
        it.Caption = s(b.caption);
        it.ToolTip = s(b.toolTip);
        it.Visible = true;
        it.Enabled = true;
        it.Badge = 0;
        faces_[i].basePicture = kReportSet[i];
        faces_[i].tagText = it.Caption;
    }
    cantidad_ = 5;
    activo_ = -1;
    bajoMouse_ = -1;
    Redistribuir();
}

void ToolbarModel::LoadVSCodeSample()
{
    ClearItems();
    for (const SampleRow& r : kSample)
        AddItem(s(r.key), s(r.caption), s(r.toolTip), false);
}

void ToolbarModel::KeyAnalisis(int KeyCode)
{
    QString b;
    for (const FunctionKey& f : kFunctionKeys)
        if (f.code == KeyCode)
            b = s(f.button);
    if (b.isEmpty())
        return;
    if (b == QLatin1String("CANCELAR")) {
        if (!ItemDisponible(b))
            b = ItemDisponible(QStringLiteral("CERRAR")) ? QStringLiteral("CERRAR") : QString();
    } else if (!ItemDisponible(b)) {
        b.clear();
    }
    if (!b.isEmpty())
        view().itemClick(b.toUpper());
}

void ToolbarModel::AsegurarItemsPorDefecto()
{
    if (cantidad_ <= 0)
        LoadDefaultItems();
}

void ToolbarModel::CapturarIconosBase()
{
    if (capturados_)
        return;
    // The family's faces carry no pictures; the program draws the standard buttons' glyphs itself.
    for (int n = 0; n < StandardButtonCount; ++n)
        iconosBase_[n] = baseGlyph(n);
    capturados_ = true;
}

void ToolbarModel::AsignarIconoBase(int i, const QString& key)
{
    if (i < 0 || i > ultimoSlot_)
        return;
    if (!capturados_)
        CapturarIconosBase();
    const int n = NumeroBotonEstandar(key);
    if (n < 0 || i >= static_cast<int>(faces_.size()))
        return;
    faces_[i].basePicture = n;
}

// ---- redraw

void ToolbarModel::SuspenderDibujo()
{
    ++suspension_;
}

void ToolbarModel::ReanudarDibujo()
{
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

// ---- icons

QString ToolbarModel::CarpetaIconos() const
{
    return icons_.CarpetaIconos(settings_.ImageFolder);
}

void ToolbarModel::CargarIconoItem(int i)
{
    if (!inItems(i))
        return;
    ToolbarItem& it = items_[i];
    it.ArchivoDibujado.clear();
    it.TonoDibujado = -1;
    const QString path = it.ArchivoIcono.trimmed();
    if (path.isEmpty() || !icons_.ExisteArchivoIcono(path)) {
        it.TieneIcono = false;
        UsarIconoBase(i);
        return;
    }
    it.TieneIcono = true;
    it.ImagenIcono = QImage();
    view().drawIcon(i);
}

void ToolbarModel::UsarIconoBase(int i)
{
    if (i < 0 || i > ultimoSlot_)
        return;
    if (!capturados_)
        CapturarIconosBase();
    int n = NumeroBotonEstandar(items_[i].Tag);
    if (n < 0)
        n = i;
    items_[i].ImagenIcono = QImage();
    if (n < StandardButtonCount && i < static_cast<int>(faces_.size()))
        faces_[i].basePicture = n;
}

QString ToolbarModel::RutaIconoSegunEstado(int i) const
{
    if (!inItems(i))
        return {};
    const ToolbarItem& it = items_[i];
    const bool e = it.Enabled && settings_.Enabled;
    const bool a = i == bajoMouse_ || i == activo_;
    if (!it.ArchivoIconoDis.isEmpty() && !e)
        return it.ArchivoIconoDis;
    if (!it.ArchivoIconoOver.isEmpty() && e && a)
        return it.ArchivoIconoOver;
    return it.ArchivoIcono;
}

// ---- colours

int ToolbarModel::LimitarByte(int v)
{
    return v < 0 ? 0 : (v >= 256 ? 255 : v);
}

Colour ToolbarModel::AjustarColor(Colour c, int delta)
{
    return rgb(LimitarByte(redOf(c) + delta), LimitarByte(greenOf(c) + delta),
               LimitarByte(blueOf(c) + delta));
}

bool ToolbarModel::EsColorClaro(Colour c)
{
    return (299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c)) / 1000 > 204;
}

Colour ToolbarModel::ColorNormalEstilo() const
{
    return paletaEstilo(estilo_).normal;
}

Colour ToolbarModel::ColorActivoEstilo() const
{
    return paletaEstilo(estilo_).active;
}

Colour ToolbarModel::ColorFondoEfectivo() const
{
    if (settings_.SoloTitulo && EsColorClaro(settings_.NormalBackColor))
        return ColorNormalEstilo();
    return settings_.NormalBackColor;
}

Colour ToolbarModel::ColorActivoEfectivo() const
{
    if (!settings_.SoloTitulo)
        return settings_.NormalBackColor;
    if (EsColorClaro(settings_.NormalBackColor) || EsColorClaro(settings_.ActiveBackColor))
        return ColorActivoEstilo();
    return settings_.ActiveBackColor;
}

Colour ToolbarModel::ColorSeparador() const
{
    return AjustarColor(ColorFondoEfectivo(), 28);
}

// ---- styles

void ToolbarModel::ApplyColorStyle(int nStyle)
{
    estilo_ = NormalizarEstilo(nStyle);
    const StylePalette p = paletaEstilo(estilo_);
    settings_.NormalBackColor = p.normal;
    settings_.ActiveBackColor = p.active;
    settings_.ActiveBarColor = p.bar;
    Redistribuir();
}

void ToolbarModel::AplicarEstiloVSCode(bool MostrarTitulos, int /*TamIconoPx*/)
{
    settings_.EstiloVSCode = true;
    settings_.Horizontal = false;
    settings_.ShowCaptions = MostrarTitulos;
    settings_.IconPx = 42;
    settings_.IconSize = PixelesATwips(42);
    settings_.ItemHeight = settings_.ShowCaptions ? 520 : 600;
    settings_.ItemGap = 0;
    const StylePalette p = paletaVSCode();
    settings_.NormalBackColor = p.normal;
    settings_.ActiveBackColor = p.active;
    settings_.ActiveBarColor = p.bar;
    Redistribuir();
}

int ToolbarModel::EstiloDelContexto() const
{
    return NormalizarEstilo(styles_.ObtenerEstiloBarra(settings_.ContextUserName, settings_.ContextDbName));
}

double ToolbarModel::PixelesATwips(int pixels) const
{
    return static_cast<float>(pixels * ctx_.twipsPerPixel);
}

int ToolbarModel::TwipsAPixeles(double twips) const
{
    if (ctx_.twipsPerPixel <= 0)
        return 0;
    return static_cast<int>(std::nearbyint(twips / ctx_.twipsPerPixel));
}

// ---- mouse

bool ToolbarModel::usable(int i) const
{
    return inItems(i) && items_[i].Enabled && settings_.Enabled;
}

void ToolbarModel::FijarItemBajoMouse(int i)
{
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
