#pragma once

#include <QString>
#include <optional>

namespace ModWSFE_Afip {

// The check digit of a text of decimal digits: odd positions (from 1) times 3 plus even positions, and the
// digit that brings the sum to a multiple of 10. An empty text gives "0"; a text holding anything but
// digits gives an empty text.
QString DigitoVerificador(const QString& digitos);

// The bar code of a voucher with CAE: CUIT (11), voucher type (3), point of sale (5), CAE, due date
// (yyyymmdd) and the check digit. A due date with "/" is read as d/m/yyyy. When a field is still not digits
// after cleaning (or the date is not a date), no code is built: nullopt, and `motivo` names the field.
std::optional<QString> CodigoBarrasCAE(const QString& cuit, const QString& puntoVenta, const QString& cae,
                                       const QString& vencimiento, const QString& tipoComprobante,
                                       QString* motivo = nullptr);

} // namespace ModWSFE_Afip
