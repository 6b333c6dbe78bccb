/*
 * Builds the digits of the bar code for a voucher carrying a CAE. CodigoBarrasCAE normalizes each
 * field (date to yyyyMMdd, CUIT without separators, the type and point of sale as numbers),
 * rejects the first field that is not digits and names it in `motivo`. It then zero-pads the
 * fixed-width parts and appends DigitoVerificador's check digit over the whole body.
 */
#include "runtime/ModWSFE_Afip.h"

#include <QDate>
#include <QStringList>

namespace ModWSFE_Afip {

namespace {

// An empty text passes; callers that need digits check for emptiness themselves.
bool soloDigitos(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The leading whole number of a text, as the old Val() reads it (blanks ignored).
qint64 numeroInicial(const QString& text)
{
    // Blanks are removed first and reading stops at the first non-digit: "  12a3" gives 12,
    // "-0005" gives -5. Once the value reaches 10^12 no further digits are read.
    QString t = text;
    t.remove(QLatin1Char(' '));
    qint64 n = 0;
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negativo = t[i] == QLatin1Char('-');
        ++i;
    }
    for (; i < t.size() && t[i].isDigit() && n < 1000000000000LL; ++i)
        n = n * 10 + t[i].digitValue();
    return negativo ? -n : n;
}

QString rellenar(const QString& digitos, int ancho)
{
    // ("12", 5) gives "00012"; a text already as long as the width, or longer, is kept whole.
    return digitos.size() >= ancho ? digitos : QString(ancho - digitos.size(), QLatin1Char('0')) + digitos;
}

void decir(QString* motivo, const QString& text)
{
    if (motivo)
        *motivo = text;
}

} // namespace

QString DigitoVerificador(const QString& digitos)
{
    if (!soloDigitos(digitos))
        return {};
    int impares = 0;
    int pares = 0;
    // Even 0-based indexes are the odd positions counted from 1. For "123", impares = 4 and pares
    // = 2, so s = 14 and the digit is 6.
    for (int i = 0; i < digitos.size(); ++i) {
        if (i % 2 == 0)
            impares += digitos[i].digitValue();
        else
            pares += digitos[i].digitValue();
    }
    const int s = impares * 3 + pares;
    // The outer % 10 turns 10 into 0 when s is already a multiple of 10.
    return QString::number((10 - s % 10) % 10);
}

std::optional<QString> CodigoBarrasCAE(const QString& cuit, const QString& puntoVenta, const QString& cae,
                                       const QString& vencimiento, const QString& tipoComprobante,
                                       QString* motivo)
{
    QString fecha = vencimiento;
    // "5/3/2024" becomes "20240305". An impossible date such as 31/2/2024 gives an invalid QDate
    // and is rejected.
    if (fecha.contains(QLatin1Char('/'))) {
        const QStringList partes = fecha.trimmed().split(QLatin1Char('/'));
        QDate d;
        if (partes.size() == 3 && soloDigitos(partes[0]) && soloDigitos(partes[1]) &&
            soloDigitos(partes[2]) && !partes[0].isEmpty() && !partes[1].isEmpty() && partes[2].size() == 4)
            d = QDate(partes[2].toInt(), partes[1].toInt(), partes[0].toInt());
        if (!d.isValid()) {
            decir(motivo, QStringLiteral("vencimiento del CAE"));
            return std::nullopt;
        }
        fecha = d.toString(QStringLiteral("yyyyMMdd"));
    }
    // A date without "/" must already be digits; its length is not checked.
    if (fecha.isEmpty() || !soloDigitos(fecha)) {
        decir(motivo, QStringLiteral("vencimiento del CAE"));
        return std::nullopt;
    }

    QString c = cuit;
    // "20-12345678-9" becomes "20123456789".
    for (const QChar quitar : {QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('.'), QLatin1Char('/')})
        c.remove(quitar);
    if (c.isEmpty() || !soloDigitos(c)) {
        decir(motivo, QStringLiteral("CUIT"));
        return std::nullopt;
    }
    const QString tipo = tipoComprobante.trimmed();
    if (tipo.isEmpty() || !soloDigitos(tipo)) {
        decir(motivo, QStringLiteral("tipo de comprobante"));
        return std::nullopt;
    }
    // "0002" gives 2, and text with no leading digits gives 0 and is accepted; only a negative
    // number is rejected.
    const qint64 pv = numeroInicial(puntoVenta);
    if (pv < 0) {
        decir(motivo, QStringLiteral("punto de venta"));
        return std::nullopt;
    }
    if (cae.isEmpty() || !soloDigitos(cae)) {
        decir(motivo, QStringLiteral("CAE"));
        return std::nullopt;
    }
    // The type is a number: "0011" is 11, written "011".
    const QString tipoNumero = QString::number(numeroInicial(tipo));
    const QString cuerpo =
        rellenar(c, 11) + rellenar(tipoNumero, 3) + rellenar(QString::number(pv), 5) + cae + fecha;
    return cuerpo + DigitoVerificador(cuerpo);
}

} // namespace ModWSFE_Afip
