#pragma once

#include "runtime/Session.h"

#include <QString>
#include <QStringList>

namespace ModGlobal {

// The shared date and time formats, as the old format function wrote them.
QString FormatoFechaHora(); // "dd/mm/yy hh:mm"
QString FormatoFecha();     // "dd/mm/yy"
QString FormatoHora();      // "hh:mm"
// The same formats for Qt.
QString FechaHoraTexto(const QDateTime& when); // dd/MM/yy HH:mm

// Runs the statements as one transaction on the main connection: "BEGIN TRANSACTION ", the statements,
// then COMMIT when the server reported nothing, else ROLLBACK, an AUX_ERR row and (with `mostrar`) the
// server's messages to the operator. Blank statements are skipped; with none left nothing is sent.
void GActualizarDatoScript(runtime::Session& session, const QStringList& sentencias, bool& fallo,
                           int& errorNativo, bool ignoraDuplicados, bool ignoraReferencias,
                           QString& loteEjecutado, QString& mensaje, bool mostrar);

// One row of AUX_ERR; a row that cannot be written is lost without a word.
void GrabaErrorAux(runtime::Session& session, const QString& sentencia, const QString& proceso, int numero,
                   const QString& descripcion);

// One audit row of V_MV_CPTEACCIONES for an action on a document; nothing is reported.
void RegistraAccionComprobante(runtime::Session& session, const QString& tipo, const QString& idComprobante,
                               const QString& idComplemento, bool agregado, bool modificado, bool tercero,
                               const QString& descripcion, const QString& cuenta, bool error);

} // namespace ModGlobal
