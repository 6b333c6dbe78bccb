#pragma once

#include <QString>

namespace ModGlobal {

// Lists of the family's programs, matched with the running program's name without regard to case.
bool EsProgramaLadoVentas(const QString& programa);        // the ten sales-side programs
bool EsProgramaVentasFacturacion(const QString& programa); // the four sales and invoicing programs

// How the access log treats a program name.
enum class RegistroAcceso { ConTarea, SinTarea, NoRegistrar };
struct NombreRegistro {
    QString nombre;
    RegistroAcceso modo = RegistroAcceso::ConTarea;
};
// The name under which a program's sign-in is logged, and whether its menu task is looked up.
NombreRegistro NombreParaRegistro(const QString& formulario);

} // namespace ModGlobal
