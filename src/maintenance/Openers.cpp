/*
 * Entry points that build each maintenance window. Modeless windows are made on the heap, set to
 * delete on close and handed back to be shown. The two toolbar screens are built on the stack, run
 * modally through exec() and destroyed when it returns.
 */
#include "maintenance/Openers.h"

#include "maintenance/CAsientosAnula.h"
#include "maintenance/CEmpresas.h"
#include "maintenance/FrmActStockHist.h"
#include "maintenance/FrmArticulos.h"
#include "maintenance/FrmCambiaProvDeOC.h"
#include "maintenance/FrmMarcaCierre.h"
#include "maintenance/frm_Svt_CCOSTOS.h"

namespace maintenance {

namespace {

// With WA_DeleteOnClose, Qt deletes the widget when it closes, so the caller must not keep or
// delete the pointer after that.
QWidget* ownedByItsClose(QWidget* w)
{
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}

} // namespace

QWidget* abrirFrmMarcaCierre(runtime::Session& session)
{
    return ownedByItsClose(new FrmMarcaCierre(session));
}

QWidget* abrirCAsientosAnula(runtime::Session& session, dialogs::StyleService* style)
{
    return ownedByItsClose(new CAsientosAnula(session, style));
}

QWidget* abrirCEmpresas(runtime::Session& session, dialogs::StyleService* style)
{
    return ownedByItsClose(new CEmpresas(session, style));
}

QWidget* abrirFrmArticulos(runtime::Session& session)
{
    return ownedByItsClose(new FrmArticulos(session));
}

QWidget* abrirFrmSvtCCostos(runtime::Session& session)
{
    return ownedByItsClose(new frm_Svt_CCOSTOS(session));
}

void mostrarFrmCambiaProvDeOC(runtime::Session& session, dialogs::StyleService* style,
                              const ModGlobal::DialogoAcceso& dialogo, const QString& commandLine,
                              QWidget* parent)
{
    // The bootstrap copies the dialog and the command line, holds the session by reference, and
    // runs from the constructor's Form_Load before exec(). The connection string it fills is
    // discarded.
    FrmCambiaProvDeOC w(
        session, style, defaultLookup(session, style),
        [&session, dialogo, commandLine] {
            QString connString;
            ModGlobal::VerificaConexion(session, /*UltimoValor=*/false, QString(), connString, 3, dialogo,
                                        commandLine);
        },
        parent);
    w.exec();
}

void mostrarFrmActStockHist(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
{
    FrmActStockHist w(session, style, defaultLookup(session, style), parent);
    w.exec();
}

} // namespace maintenance
