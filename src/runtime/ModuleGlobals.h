#pragma once

#include "runtime/Lib_ClsCons3.h"

#include <QList>
#include <QString>

namespace runtime {

// One entry of the field-and-value list from which INSERT and UPDATE statements are built: a column and
// its value as an SQL literal ready to be placed in a statement.
struct CampoValor {
    QString Campo;
    QString Valor;
};
using CamposValores = QList<CampoValor>;

// The shared module's globals beyond the connections and the command line: the settings record of the
// signed-in user, the scale-label layout, the VAT condition, the administrator flag, the field-and-value
// list and the lookup class instance. Part of the Session; a routine that needs nothing else (the query
// masks) takes only this part.
struct ModuleGlobals {
    // Settings record (most-used settings).
    bool gMostrarStockEnConsultas = false;
    QString gTituloClientes;
    QString gTituloProveedores;
    bool gExigeClaveConsultaLikeArticulos = false;
    bool gUsaConsultaLike = false;
    QString gCantidadDecimales;
    bool gSSConfidencialidad = false;
    bool gUsaMultilesMonedas = false;
    bool gUsaFacturaProforma = false;
    bool gUsaCCosto = false;
    bool gUsaStockUdKg = false;
    QString gUnidadM3;
    QString gUnidadBL;
    QString gUnidadKG;
    qint16 gPeriodo = 0;
    bool gRazonSocialPorUneg = false;
    bool gValidaCodigoBarra = false;
    bool gModuloOrdenDeTrabajo = false;
    bool gVModificaCPrecio = false;
    bool gCModificaCPrecio = false;
    bool gMaderera = false;
    QString gMadTiras;
    QString gMadP2;
    QString gMadML;
    QString gMadM2;
    QString gMadHojas;
    QString gMadMLP2;
    QString gMadM2P2;
    QString gMadMLM2;
    QString gCuentaCtroDist;
    double gMaxDto = 0;
    double gMaxDtoProforma = 0;
    bool gPideClaveStockNeg = false;
    bool gPideClaveMarkUpBase = false;
    bool gPideClaveLimiteCredito = false;
    bool gSSBloqueoActivo = false;
    bool gUtilizarFechaDia = false;
    bool gAsignaLoteIngreso = false;
    bool gAsignaLoteIngresoOP = false;
    QString gTopDefault;

    QString gArchivoDocTareas;
    QString gUNegocio;
    QString gClasesPUsa;
    bool gMasUsadasCargadas = false;

    // VAT condition of the company or of the user's business unit.
    qint16 gCondicionIva = 0;
    QString gCondicionIvaTexto;

    // Scale labels: the layout in force and its decimals; nothing in this program assigns them.
    QString gMascaraBalanza;
    QString gDecimalesBalanza;

    // The Administrador flag of the user last looked up.
    bool gUsuarioAdministrador = false;

    // Numeric value of the workstation's FlatToolbars setting.
    double gFlatToolbars = 1;

    // The file in which the utility layer logs its own errors (BQERR.LOG).
    QString gArchivoLogLibreria;

    // The shared field-and-value list.
    CamposValores gCamposValores;

    // The lookup class instance of the lookup dialogs.
    Lib_ClsCons3 gConsultas;
};

} // namespace runtime
