#pragma once

#include "runtime/Session.h"

#include <QString>

namespace ModGlobal {

// The province code of TA_ESTADOS whose description holds `descripcion`; names of the capital city in other
// words ("CABA", "Ciudad", "Capital") fall back to the row holding "Capital". Empty when none is found.
// Failures go to the operator (Retry, Ignore, Abort).
QString BuscaProvinciaPorDescripcion(runtime::Session& session, const QString& descripcion);

// Whether a typed or scanned code names an article of V_MA_ARTICULOS: by article code, bar code, DUN and
// alternate bar codes, a supplier's code or a scale label, with an optional "n*" quantity and "nA" batch
// prefix. On success `Codigo` becomes the IdArticulo and `RsArticulo` holds the article's row.
bool ExisteArticulo(runtime::Session& session, QString& Codigo, ado::Recordset& RsArticulo, bool SoloLectura,
                    bool& BuscaPorCodigo, QString& Descripcion, const QString& CuentaProveedor,
                    QString& UdBase, const QString& IdLista, double& Cantidad, double& Importe, QString& Lote,
                    const QString& TC, int& ModoUnidadNegocio);

} // namespace ModGlobal
