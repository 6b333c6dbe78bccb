/*
 * Decodes weighing-scale labels typed in place of an article code. esEtiquetaBalanza decides
 * whether a code has a label's shape, and quitaSigno strips a leading minus and fixes b, the
 * position where the fields start, along with the sign. The kFilas row chosen by the mask text
 * then places the article code and the value field and says whether the value becomes the
 * quantity, the amount or neither. DecodificaBalanza works on copies and writes the caller's
 * arguments only at the end. AjustaUnidadBalanza runs later, once the found article's base unit is
 * known.
 */
#include "runtime/Balanza.h"

#include "platform/Text.h"

#include <cfenv>
#include <cmath>

namespace ModGlobal {

namespace {

bool empieza(const QString& code, const char* prefix)
{
    return code.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Mid$(code, from, n), positions from 1.
QString mid(const QString& code, int from, int n)
{
    // An out-of-range start gives an empty text; a count running past the end is shortened, so
    // mid("1234567", 6, 6) is "67".
    if (from < 1 || from > code.size())
        return {};
    return code.mid(from - 1, n);
}

double valor(const QString& digits)
{
    return platform::text::toCurrency(digits);
}

// What a row of the layout table does.
enum class Cant { Sign, Weight, ByD, Keep };
// SignedByD sets the amount to the rounded value over the divisor, times the sign. Without a value
// it rounds the incoming amount and applies the sign instead. UnsignedByD ignores the sign.
enum class Imp { SignedByD, UnsignedByD, Keep };

// Offsets count from b, in 1-based positions, on the code after the sign has been removed.
struct Fila {
    const char* mascara;
    int codigoLargo;  // characters of the article code
    int codigoDesde;  // offset from B
    bool soloSi12o13; // the code is cut (and the value read) only when it has 12 or 13 characters
    int valorLargo;   // 0: no value read
    int valorDesde;   // offset from B; -1: special rule of the first layout
    Cant cantidad;
    Imp importe;
};

// Worked row "0CCCCCPPPPPP" on the 12-character label "123450012500": b is 1, and the value is
// mid(code, 6, 6) = "001250", which is 1250. The quantity becomes 1250 / 1000 × sign = 1.25, and
// the code becomes mid(code, 1, 5) = "12345". No divisor is needed here.
const Fila kFilas[] = {
    {"2CCCCCTTTTTT0", 5, 0, true, 6, -1, Cant::Sign, Imp::SignedByD},
    {"0CCCCCPPPPPP", 5, 0, false, 6, 5, Cant::Weight, Imp::Keep},
    {"0CCCCCTTTTT", 5, 1, true, 5, 6, Cant::Sign, Imp::SignedByD},
    {"CCCCCTTTTTT", 5, 0, true, 6, -2, Cant::Sign, Imp::SignedByD},
    {"CCCC0TTTTTT", 4, 0, false, 0, 0, Cant::Sign, Imp::Keep},
    {"CCCCCCTTTTT", 6, 0, false, 5, 6, Cant::Sign, Imp::UnsignedByD},
    {"CCCCC0PPPPP", 4, 0, false, 0, 0, Cant::Keep, Imp::Keep},
    {"CCCCC0QQQQQ", 5, 0, false, 0, 0, Cant::Keep, Imp::Keep},
    {"CCCCCCPPPPP", 6, 0, false, 5, 6, Cant::Weight, Imp::Keep},
    {"CCCCCTTTTT", 5, 1, false, 5, 6, Cant::Sign, Imp::UnsignedByD},
    {"CCCCTTTTT", 4, 2, false, 5, 6, Cant::Sign, Imp::UnsignedByD},
    {"CCCCCCQQQQQ", 6, 0, false, 5, 6, Cant::ByD, Imp::Keep},
    {"00CCCCPPPPP", 4, 2, false, 5, 6, Cant::Weight, Imp::Keep},
    {"00CCCCQQQQQ", 4, 2, false, 5, 6, Cant::ByD, Imp::Keep},
    {"0CCCCCPPPPP", 5, 1, false, 5, 6, Cant::Weight, Imp::Keep},
    {"0CCCCCQQQQQ", 5, 1, false, 5, 6, Cant::ByD, Imp::Keep},
    {"7CCCPPPPPP", 3, 1, false, 5, 6, Cant::Weight, Imp::Keep},
    {"CCCCCPPPPPP", 5, 1, false, 5, 6, Cant::Weight, Imp::Keep},
};

// Returns the first case-insensitive match. An unknown mask gives null, and the label then only
// loses its sign.
const Fila* filaDe(const QString& mascara)
{
    for (const Fila& f : kFilas)
        if (mascara.compare(QLatin1String(f.mascara), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The divisor the decimals select; 0 when they select none.
double divisor(const QString& decimales)
{
    // "2" gives 100. "2.5" and "-1" give 0: the first because its truncation differs from it, the
    // second because it is below zero.
    const double n = std::trunc(platform::text::toCurrency(decimales));
    if (n < 0 || n > 4 || n != platform::text::toCurrency(decimales))
        return 0;
    return std::pow(10.0, n);
}

} // namespace

// Needs at least one character after an optional single minus. isDigit alone would also accept
// digits of other scripts, so the check above 127 keeps the test to ASCII: " 123 " passes, while
// "-" and "1-2" fail.
bool EsNumericoCodigo(const QString& text)
{
    const QString t = text.trimmed();
    int i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); ++i)
        if (!t[i].isDigit() || t[i].unicode() > 127)
            return false;
    return true;
}

// Forces round-to-nearest so that nearbyint rounds halves to even whatever mode the caller set,
// then restores that mode. A scaled 2.5 gives 2, and a scaled 3.5 gives 4.
double RedondeaMoneda(double value)
{
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value * 10000.0) / 10000.0;
    std::fesetround(saved);
    return r;
}

namespace {

// Whether a typed code has the shape of a scale's label: twelve or thirteen digits with the label's
// prefixes, and none of the signs that mark a quantity or a supplier's code.
bool esEtiquetaBalanza(const QString& code)
{
    // A code longer than 12 characters that starts with "77" is never a label.
    if (code.size() > 12 && empieza(code, "77"))
        return false;
    for (const QChar c : {QLatin1Char('.'), QLatin1Char('/'), QLatin1Char('$'), QLatin1Char('*')})
        if (code.contains(c))
            return false;
    // A minus anywhere but first rejects the code.
    if (code.indexOf(QLatin1Char('-'), 1) >= 1)
        return false;

    // Any text of 12 characters after trimming passes without the digit test; the other lengths
    // need EsNumericoCodigo and the listed prefixes.
    const int trimmed = code.trimmed().size();
    const bool numeric = EsNumericoCodigo(code);
    return trimmed == 12 || (trimmed == 13 && empieza(code, "7") && numeric) ||
           (trimmed == 13 && empieza(code, "0") && numeric) ||
           (trimmed == 13 && empieza(code, "-0") && numeric) ||
           (code.size() == 14 && empieza(code, "-2") && numeric) ||
           (code.size() == 13 && empieza(code, "2") && numeric);
}

// Takes a leading minus off the label; gives where the label's fields start and the sign it carries.
void quitaSigno(QString& code, int& b, int& s)
{
    // The checks run in this order on a code that keeps changing. A 13-character "-…" drops its
    // minus and, now 12 long, ends with b = 1 and sign -1. A 14-character "-2…" becomes 13 long
    // with b = 2 and sign -1. A 13-character "0…" keeps its zero, gets b = 2 and forces the sign
    // to +1.
    if (code.trimmed().size() == 13 && code.startsWith(QLatin1Char('-'))) {
        code.remove(0, 1);
        b = 1;
        s = -1;
    }
    if (code.trimmed().size() == 13 && code.startsWith(QLatin1Char('0'))) {
        b = 2;
        s = 1;
    }
    if (code.trimmed().size() == 14 && code.startsWith(QLatin1Char('-'))) {
        code.remove(0, 1);
        b = 2;
        s = -1;
    }
    if (code.size() == 12)
        b = 1;
}

// The value field of the label as the mask places it.
QString campoValor(const Fila& fila, const QString& code, int b)
{
    const int largo = code.size();
    // Layout -1 ignores b: it reads six characters from position 6 on a 12-character code and from
    // position 7 otherwise. Layout -2 reads six from b+5 on 12 characters and five from b+6
    // otherwise.
    if (fila.valorDesde == -1)
        return largo == 12 ? mid(code, 6, 6) : mid(code, 7, 6);
    if (fila.valorDesde == -2)
        return largo == 12 ? mid(code, b + 5, 6) : mid(code, b + 6, 5);
    return mid(code, b + fila.valorDesde, fila.valorLargo);
}

// Without a read value, Weight and ByD leave the quantity unchanged, while Sign always replaces it
// with the sign.
void aplicaCantidad(Cant regla, bool hayValor, double v, double d, int s, double& cantidad)
{
    switch (regla) {
    case Cant::Sign:
        cantidad = s;
        break;
    case Cant::Weight:
        if (hayValor)
            cantidad = v / 1000.0 * s;
        break;
    case Cant::ByD:
        if (hayValor)
            cantidad = v / d * s;
        break;
    case Cant::Keep:
        break;
    }
}

void aplicaImporte(Imp regla, bool hayValor, double v, double d, int s, double& importe)
{
    switch (regla) {
    case Imp::SignedByD:
        // Example: no value, an incoming amount of 10.5 and sign -1 give -10.5.
        importe = hayValor ? RedondeaMoneda(v / d) * s : RedondeaMoneda(importe) * s;
        break;
    case Imp::UnsignedByD:
        if (hayValor)
            importe = RedondeaMoneda(v / d);
        break;
    case Imp::Keep:
        break;
    }
}

} // namespace

bool DecodificaBalanza(const LayoutBalanza& layout, QString& Codigo, double& Cantidad, double& Importe,
                       int& Signo, int* error)
{
    // The error is cleared first, so 0 after the call means no decimals problem.
    if (error)
        *error = 0;
    QString code = Codigo;
    if (!esEtiquetaBalanza(code))
        return false;

    // b starts at 2; quitaSigno changes it only for the lengths it recognises.
    int b = 2;
    int s = Signo;
    quitaSigno(code, b, s);

    double cantidad = Cantidad;
    double importe = Importe;
    // With an empty or unknown mask, only the sign is taken off the label.
    const Fila* fila = layout.mascara.isEmpty() ? nullptr : filaDe(layout.mascara);
    if (fila) {
        const int largo = code.size();
        // Rows marked soloSi12o13 cut nothing, and read nothing, unless the code has 12 or 13
        // characters after its minus was removed.
        const bool corta = !fila->soloSi12o13 || largo == 12 || largo == 13;
        const bool hayValor = fila->valorLargo > 0 && corta;
        const QString leido = hayValor ? campoValor(*fila, code, b) : QString();
        // The divisor is needed only when a value is read and either the amount or a ByD quantity
        // uses it. The check runs before anything is applied, so an invalid "5" returns true with
        // error 11 and all arguments untouched.
        const bool divide = (hayValor && (fila->importe != Imp::Keep || fila->cantidad == Cant::ByD));
        const double d = divisor(layout.decimales);
        if (divide && d == 0) {
            if (error)
                *error = ErrorDecimalesBalanza;
            return true;
        }
        const double v = hayValor ? valor(leido) : 0;
        aplicaCantidad(fila->cantidad, hayValor, v, d, s, cantidad);
        aplicaImporte(fila->importe, hayValor, v, d, s, importe);
        // The code is cut last, because campoValor must read the uncut label.
        if (corta)
            code = mid(code, b + fila->codigoDesde, fila->codigoLargo);
    }
    Codigo = code;
    Cantidad = cantidad;
    Importe = importe;
    Signo = s;
    return true;
}

void AjustaUnidadBalanza(const LayoutBalanza& layout, const QString& unidadKG, double& Cantidad,
                         const QString& UdBase, int Signo)
{
    // No layout means nothing to adjust, and an article already in the kilogram unit keeps its
    // quantity.
    if (layout.mascara.isEmpty())
        return;
    if (UdBase.trimmed().compare(unidadKG.trimmed(), Qt::CaseInsensitive) == 0)
        return;
    const QString m = layout.mascara;
    // The two weight layouts multiply the quantity by 1000 (1.25 becomes 1250). "0CCCCCQQQQQ"
    // resets the quantity to the sign, and every other layout leaves it as it is.
    if (m.compare(QLatin1String("0CCCCCPPPPPP"), Qt::CaseInsensitive) == 0 ||
        m.compare(QLatin1String("0CCCCCPPPPP"), Qt::CaseInsensitive) == 0)
        Cantidad *= 1000;
    else if (m.compare(QLatin1String("0CCCCCQQQQQ"), Qt::CaseInsensitive) == 0)
        Cantidad = Signo;
}

} // namespace ModGlobal
