#include "controls/toolbar/ToolbarModel.h"

#include <cmath>

namespace toolbar {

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

} // namespace toolbar
