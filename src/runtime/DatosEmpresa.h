#pragma once

#include "runtime/Session.h"

#include <QString>
#include <optional>

namespace ModGlobal {

// A text as a 16-bit signed integer: blanks around allowed, a fraction rounded to even; nullopt for a text
// that is not a number or lies outside -32768..32767.
std::optional<qint16> ConvierteEntero16(const QString& text);
// The leading number of a text rounded to even into 16 bits; nullopt when outside the range.
std::optional<qint16> NumeroInicial16(const QString& text);

// The tax data that a document of the business unit `unidad` must carry: from v_ta_unidadNegocio and the
// unit's own settings when it has a CUIT, else the company's. The in-out texts are filled only when empty.
// Leaves the VAT condition in gCondicionIvaTexto and gCondicionIva; false when that condition is not a
// 16-bit number (gCondicionIva then unchanged).
bool DatosEmpresaUnidadNegocio(runtime::Session& session, const QString& unidad, QString& razonSocial,
                               QString& cuit, QString& inicioActividades, QString& ingresosBrutos,
                               QString& condicionIva, QString& puntoVenta, QString& domicilio);

// Light blue and pale cream, the colours the settings record falls back to.
constexpr int kCelesteClaro = 230 + 256 * 243 + 65536 * 255;
constexpr int kCremaPalido = 255 + 256 * 252 + 65536 * 229;

// Loads the most-used settings and what the signed-in user's TA_USUARIOS row adds. Every failing step is
// skipped; nothing is shown and nothing reaches the caller.
void CfgMasUsadas(runtime::Session& session, const QString& carpeta);

} // namespace ModGlobal
