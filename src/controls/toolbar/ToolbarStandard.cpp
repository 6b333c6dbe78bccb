/*
 * Holds the fixed standard-button tables and the ToolbarModel methods that read them. Row n of
 * kStandard is standard-button number n. NumeroBotonEstandar turns a key, or one of its
 * kOtherForms spellings, into that number, which the report load, AsignarIconoBase and
 * EsBotonEstandar use to pick captions, tooltips and base pictures. LoadDefaultItems adds every
 * row and lets the Boolean column decide which start visible. KeyAnalisis maps a key code to a
 * button key and asks the view to click it.
 */
#include "controls/toolbar/ToolbarModel.h"

namespace toolbar {

namespace {

// The order is fixed because kReportSet, kOtherForms and face basePicture values index into it.
// After a default load, only the seven rows whose last column is true start visible.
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
// Alternative keys for existing rows, tried only after the row keys fail: 11 is the CAJERO row, 12
// UNIDADNEGOCIO and 14 PROCESARIA, so "CHANGE" resolves to 12.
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
// Each code appears once, so KeyAnalisis finds at most one button per key code.
const FunctionKey kFunctionKeys[] = {
    {27, "CANCELAR"},   {113, "GRABAR"},   {114, "NUEVO"},  {115, "REPORTE"},
    {116, "CONSULTAR"}, {117, "PLANILLA"}, {121, "BORRAR"},
};

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

const std::array<StandardButton, StandardButtonCount>& standardButtons()
{
    return kStandard;
}

// ---- standard buttons

int ToolbarModel::NumeroBotonEstandar(const QString& key)
{
    // The key is trimmed and upper-cased first, so " nuevo " gives 0. Row keys win over other
    // forms, and -1 means neither table knows the key.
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
    // Example: "CAJA" resolves to 11 but does not equal the row key "CAJERO", so it is not counted
    // even though row 11 exists.
    const int n = NumeroBotonEstandar(key);
    // The other forms of a key are not buttons of the default set.
    return n >= 0 && kStandard[n].shownAtFirst && key.trimmed().toUpper() == QLatin1String(kStandard[n].key);
}

void ToolbarModel::AgregarBotonEstandar(const QString& key, const QString& caption, const QString& toolTip)
{
    // Nothing is added once cantidad_ exceeds MaxSlot or the store cannot grow to cover slot
    // cantidad_.
    if (cantidad_ > MaxSlot || !AsegurarCapacidad(cantidad_))
        return;
    const int i = cantidad_;
    cantidad_ = i + 1;
    CrearControles(i);
    // A caption remembered on the slot's face wins over the table caption. Afterwards the face
    // remembers the table caption passed in instead.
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
    // Every slot up to ultimoSlot_ is cleared. Slots 0 to 4 get the report set and the rest are
    // hidden. Example: slot 0 takes kReportSet[0] = 15, the PANTALLA row, and its face's base
    // picture becomes 15; slot 4 takes 7, the CERRAR row.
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
    // Only CANCELAR has a fallback. If it is unavailable, the key acts on CERRAR when that one is
    // available; any other unavailable button drops the key. Example: code 27 with no CANCELAR
    // item clicks "CERRAR".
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
    // Defaults are loaded only into an empty store, so existing items are never replaced.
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
    // Out-of-range slots, unknown keys and slots without a face change nothing. Other forms count,
    // so key "CAJA" sets picture 11.
    if (i < 0 || i > ultimoSlot_)
        return;
    if (!capturados_)
        CapturarIconosBase();
    const int n = NumeroBotonEstandar(key);
    if (n < 0 || i >= static_cast<int>(faces_.size()))
        return;
    faces_[i].basePicture = n;
}

} // namespace toolbar
