#pragma once

#include <QString>

namespace ModGlobal {

// The label layout in force and the decimals of its amounts and quantities.
struct LayoutBalanza {
    QString mascara;   // one of the 18 layout texts, any case; empty: no layout
    QString decimales; // "0".."4"; empty or not a number reads as 0
};

// The outcome of decoding when the layout asks to divide and its decimals select no divisor.
constexpr int ErrorDecimalesBalanza = 11;

// Recognises a weighing-scale label and, when a layout is in force, cuts `Codigo` to the article code and
// takes the weight, quantity or amount from it. False when the code is no scale code (nothing changed).
// `error`, when given, receives ErrorDecimalesBalanza when the decimals are outside 0..4 and the layout
// divides by them; the arguments are then left as they were.
bool DecodificaBalanza(const LayoutBalanza& layout, QString& Codigo, double& Cantidad, double& Importe,
                       int& Signo, int* error = nullptr);

// After an article was found for a decoded label: rescales the quantity of three layouts when the
// article's base unit is not the kilogram unit `unidadKG`.
void AjustaUnidadBalanza(const LayoutBalanza& layout, const QString& unidadKG, double& Cantidad,
                         const QString& UdBase, int Signo);

// The "numeric" test of codes: an optional leading minus sign and digits, blanks around allowed.
bool EsNumericoCodigo(const QString& text);

// A value rounded to currency (four decimals, halves to even).
double RedondeaMoneda(double value);

} // namespace ModGlobal
