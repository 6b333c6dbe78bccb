#pragma once

#include "maintenance/Lookup.h"
#include "runtime/Ingreso.h"

#include <QString>

class QWidget;

namespace dialogs {
class StyleService;
}

// How a host window shows the maintenance tools. No menu of this program reaches them.
namespace maintenance {

// Modeless windows, made anew at every call and destroyed when they close; the host shows them (the closing
// mark and the dated fixes as children of its MDI area).
QWidget* abrirFrmMarcaCierre(runtime::Session& session);
QWidget* abrirCAsientosAnula(runtime::Session& session, dialogs::StyleService* style);
QWidget* abrirCEmpresas(runtime::Session& session, dialogs::StyleService* style);
QWidget* abrirFrmArticulos(runtime::Session& session);
QWidget* abrirFrmSvtCCostos(runtime::Session& session);

// The toolbar screens, shown modally and dropped when they close. The purchase-order window first runs the
// sign-in check with the program's command line and the connection dialog.
void mostrarFrmCambiaProvDeOC(runtime::Session& session, dialogs::StyleService* style,
                              const ModGlobal::DialogoAcceso& dialogo, const QString& commandLine,
                              QWidget* parent = nullptr);
void mostrarFrmActStockHist(runtime::Session& session, dialogs::StyleService* style,
                            QWidget* parent = nullptr);

} // namespace maintenance
