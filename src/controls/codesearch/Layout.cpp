#include "controls/codesearch/Layout.h"

namespace codesearch {

ControlLayout resizeLayout(int width, int height, bool dateMode)
{
    ControlLayout l;
    l.dateMode = dateMode;
    l.txtBusqueda = designed::txtBusqueda;
    l.imgOk = designed::imgOk;
    l.imgMas = designed::imgMas;
    l.imgX = designed::imgX;
    l.calendar = designed::calendar;
    l.width = width;
    l.height = height;
    if (dateMode) {
        l.height = l.txtBusqueda.height + l.calendar.height;
        l.width = l.calendar.width;
    }
    l.txtBusqueda.width = l.width - (l.imgX.width + l.imgMas.width + l.imgOk.width + 100);
    l.imgOk.left = l.txtBusqueda.left + l.txtBusqueda.width + 10;
    l.imgMas.left = l.imgOk.left + l.imgOk.width + 10;
    l.imgX.left = l.imgMas.left + l.imgMas.width + 10;
    // the list reaches below the control's lower edge and is clipped there
    l.lstBusqueda = {20, l.txtBusqueda.top + l.txtBusqueda.height + 20, l.width - 40, l.height};
    return l;
}

} // namespace codesearch
