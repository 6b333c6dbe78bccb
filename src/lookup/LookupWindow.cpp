#include "lookup/LookupWindow.h"

#include <QCloseEvent>

namespace lookup {

void LookupWindow::CmdCancelar_Click()
{
    ValorDevuelto = QString(QLatin1String(""));
    CmpsDevueltos = nullptr;
    Valores.reset();
    hide();
}

void LookupWindow::reject()
{
    CmdCancelar_Click();
}

void LookupWindow::closeEvent(QCloseEvent* event)
{
    // The close box answers as Cancel.
    CmdCancelar_Click();
    event->accept();
}

} // namespace lookup
