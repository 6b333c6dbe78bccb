/*
 * Saves and restores the toolbar settings and per-button states through a property bag, and serves
 * per-button Enabled/Visible properties by name. kButtonProperties maps property-name prefixes to
 * model item keys and is shared by saving, reading and the by-name accessors. ReadProperties
 * suspends drawing and reads plain values, including aliases used by older forms. It then applies
 * the colour style from the context, takes the image folder from the family INI and restores
 * button states. Last, it redoes the layout, resumes drawing and refreshes icons. All settings
 * live in the model and every change goes through it.
 */
#include "controls/toolbar/UtilZel.h"

#include "controls/toolbar/UtilZelValues.h"
#include "platform/Ini.h"

namespace toolbar {

using detail::bounded;
using detail::clamp16;
using detail::sane;
using detail::toBoolean;

namespace {

// "Consulta" and "consultar" both map to the CONSULTAR item, so property names with either prefix
// reach the same button.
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
        // Skipping "Consulta" keeps CONSULTAR from being saved twice.
        if (qstrcmp(b.name, "Consulta") == 0)
            continue;
        if (qstrcmp(b.name, "consultar") == 0)
            out.push_back({"Consultar", "consultar", b.key});
        else
            out.push_back({b.name, b.name, b.key});
    }
    return out;
}

} // namespace

const std::vector<ButtonProperty>& buttonPropertyNames()
{
    // Returns the static table itself, which lives for the whole program.
    return kButtonProperties;
}

// ---- lifecycle and saving

void UtilZel::InitProperties()
{
    model_->InitProperties();
}

void UtilZel::WriteProperties(PropertyBag& bag) const
{
    const ToolbarSettings& st = s();
    // Estilo and Theme both store the style the model currently shows, not a field of the
    // settings.
    const int estilo = model_->EstiloActual();
    bag.WriteProperty(QStringLiteral("Enabled"), st.Enabled, true);
    bag.WriteProperty(QStringLiteral("ShowCaptions"), st.ShowCaptions, true);
    bag.WriteProperty(QStringLiteral("SoloTitulo"), st.SoloTitulo, false);
    // Aliases are written with the same value so that forms reading any older name get it;
    // ReadProperties reads them in order, each serving as the default of the next.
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
    // Items must exist before their states are set. Each read takes the item's current state as
    // its default, so a missing entry leaves the button as it is.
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
    // Paired with ReanudarDibujo at the end of this method.
    model_->SuspenderDibujo();
    st.Enabled = read("Enabled", true).toBool();
    st.ShowCaptions = read("ShowCaptions", true).toBool();
    st.SoloTitulo = read("SoloTitulo", false).toBool();
    // Each alias defaults to the value read so far, so the last name present wins: ConTitulo over
    // MostrarTitulo over ShowCaptions.
    st.ShowCaptions = read("MostrarTitulo", st.ShowCaptions).toBool();
    st.ShowCaptions = read("ConTitulo", st.ShowCaptions).toBool();
    st.Horizontal = read("Horizontal", false).toBool();
    st.Horizontal = read("ModoHorizontal", st.Horizontal).toBool();
    st.AutoOrientacion = read("AutoOrientacion", true).toBool();
    // Saved without an entry when it is 520, so it must come back as 520.
    st.ItemHeight = static_cast<float>(sane(read("ItemHeight", 520.0).toDouble(), 520));

    // The three gap names of older forms: ButtonGap wins, then SeparacionBotones, then ItemGap (30 meant
    // "unset" there).
    const double itemGap = read("ItemGap", 30.0).toDouble();
    // 32767 marks an absent entry. ItemGap 30 alone gives 0, and ItemGap 80 gives 80.
    // SeparacionBotones 45 with no ButtonGap gives 45, and ButtonGap 60 gives 60 whatever the
    // others hold.
    const double buttonGap = read("ButtonGap", 32767.0).toDouble();
    double separacion = 32767;
    if (buttonGap == 32767)
        separacion = read("SeparacionBotones", 32767.0).toDouble();
    double gap = itemGap == 30 ? 0 : itemGap;
    if (buttonGap != 32767)
        gap = buttonGap;
    else if (separacion != 32767)
        gap = separacion;
    st.ItemGap = bounded(sane(gap, 0), -300);

    const double topBotones = sane(read("TopBotones", 10.0).toDouble(), 10);
    // TopOffset wins when present; TopBotones only supplies its default.
    st.TopOffset = sane(read("TopOffset", topBotones).toDouble(), topBotones);
    st.HorizontalStartPad = bounded(sane(read("HorizontalStartPad", 120.0).toDouble(), 120), -300);
    st.HorizontalGap = bounded(sane(read("HorizontalGap", 120.0).toDouble(), 120), -300);
    st.GroupGap = sane(read("GroupGap", 0.0).toDouble(), 0);
    const QString groupBreakTag = read("GroupBreakTag", QString()).toString();
    // GroupBreakAfterTag wins over GroupBreakTag and is stored trimmed and upper-cased.
    st.GroupBreakAfterTag = read("GroupBreakAfterTag", groupBreakTag).toString().trimmed().toUpper();

    const double iconSize = sane(read("IconSize", 480.0).toDouble(), 480);
    // IconPx defaults to IconSize converted to pixels, TamanoIcono overrides both, and a value of
    // 0 or less becomes 42; IconSize is then recomputed from the pixels so the two agree.
    int iconPx = clamp16(read("IconPx", model_->TwipsAPixeles(iconSize)).toInt());
    iconPx = clamp16(read("TamanoIcono", iconPx).toInt());
    st.IconPx = iconPx <= 0 ? 42 : iconPx;
    st.IconSize = model_->PixelesATwips(st.IconPx);

    // The saved Estilo and Theme entries are never read back; the colour style always comes from
    // the context.
    model_->ApplyColorStyle(model_->EstiloDelContexto());

    // The image folder is not restored from the bag. It is PathSistema from [KestGestion] in the
    // family INI, or the program folder, followed by "img_menu/".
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
    // Runs after the caption and icon settings are read because it takes both as arguments.
    if (st.EstiloVSCode)
        model_->AplicarEstiloVSCode(st.ShowCaptions, st.IconPx);
    // Button states are read after all settings; the layout is recomputed before drawing resumes,
    // and icons are refreshed last.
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
        // A name matches only as the exact, case-sensitive table prefix plus a 7-letter suffix,
        // which fits "Enabled" and "Visible", as in "GrabarVisible"; any other name gives an empty
        // QVariant.
        if (!name.startsWith(base) || name.size() != base.size() + 7)
            continue;
        const QString key = QString::fromLatin1(b.key);
        // Default items are ensured first so that the lookup finds them.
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
        // A name of the right length but with another suffix moves on to the next table entry.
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
        // The signal is sent only after a value has been applied; unknown names return silently
        // without it.
        emit propertyChanged(name);
        return;
    }
}

} // namespace toolbar
