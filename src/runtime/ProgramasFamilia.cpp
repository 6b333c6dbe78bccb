/*
 * Answers name questions about the family's programs from fixed tables: two membership lists
 * checked case-insensitively, and a table mapping a form name to the name its sign-in is logged
 * under and how the access log treats it.
 */
#include "runtime/ProgramasFamilia.h"

namespace ModGlobal {

namespace {
template <size_t N> bool en(const char* const (&lista)[N], const QString& programa)
{
    // The program name is trimmed before comparing, so " ventas " matches "VENTAS".
    for (const char* p : lista)
        if (programa.trimmed().compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool EsProgramaLadoVentas(const QString& programa)
{
    static const char* const lista[] = {"VENTAS",   "VENTAS2",   "VENTASPOS",  "PUNTOVENTA",   "FACTURADOR",
                                        "FACTAUTO", "MOSTRADOR", "PEDIDOSWEB", "PRESUPUESTOS", "REMITOS"};
    return en(lista, programa);
}

bool EsProgramaVentasFacturacion(const QString& programa)
{
    static const char* const lista[] = {"VENTAS", "VENTAS2", "FACTURADOR", "PUNTOVENTA"};
    return en(lista, programa);
}

NombreRegistro NombreParaRegistro(const QString& formulario)
{
    struct Entrada {
        const char* nombre;
        const char* registro; // nullptr: the name itself
        RegistroAcceso modo;
    };
    static const Entrada tabla[] = {
        {"VENTAS2", "VENTAS", RegistroAcceso::ConTarea},
        {"VENTASNET", "VENTAS", RegistroAcceso::ConTarea},
        {"VENTASPOS", "VENTAS", RegistroAcceso::ConTarea},
        {"VENTAS_OLD", "VENTAS", RegistroAcceso::ConTarea},
        {"PUNTOVENTA2", "PUNTOVENTA", RegistroAcceso::ConTarea},
        {"COMANDAS2", "COMANDAS", RegistroAcceso::ConTarea},
        {"PLANILLA2", "PLANILLA", RegistroAcceso::ConTarea},
        {"HOJACALC2", "HOJACALC", RegistroAcceso::ConTarea},
        {"PRECIOS2", "PRECIOS", RegistroAcceso::ConTarea},
        {"ARTICULOS2", "ARTICULOS", RegistroAcceso::ConTarea},
        {"FISCAL2", "FISCAL", RegistroAcceso::ConTarea},
        {"ACUMULADOR", "Sorvaltvn", RegistroAcceso::ConTarea},
        {"FISCALHASAR", nullptr, RegistroAcceso::SinTarea},
        {"FISCALEPSON", nullptr, RegistroAcceso::SinTarea},
        {"FISCALIBM", nullptr, RegistroAcceso::SinTarea},
        {"FISCALWEB", nullptr, RegistroAcceso::SinTarea},
        {"LIQUIDACIONTIMER", nullptr, RegistroAcceso::SinTarea},
        {"INTERFAZARTICULOS", nullptr, RegistroAcceso::SinTarea},
        {"BIENESDEUSO", nullptr, RegistroAcceso::SinTarea},
        {"CONSULTAASIENTOS", nullptr, RegistroAcceso::SinTarea},
        {"INFORMESTOCK", nullptr, RegistroAcceso::SinTarea},
        {"BQMAPA", nullptr, RegistroAcceso::SinTarea},
        {"RESGUARDO", nullptr, RegistroAcceso::NoRegistrar},
        {"RECEPCIONMAESTROS", nullptr, RegistroAcceso::SinTarea},
    };
    // Unlike the lists above, no trimming is done here, and the first match wins. "ventas2" gives
    // "VENTAS" with ConTarea; "bqmapa" gives "bqmapa" as written with SinTarea.
    for (const Entrada& e : tabla)
        if (formulario.compare(QLatin1String(e.nombre), Qt::CaseInsensitive) == 0)
            return {e.registro ? QString::fromLatin1(e.registro) : formulario, e.modo};
    // Unlisted names are logged under themselves and have their menu task looked up.
    return {formulario, RegistroAcceso::ConTarea};
}

} // namespace ModGlobal
