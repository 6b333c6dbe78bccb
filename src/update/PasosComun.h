#pragma once

// Short forms shared by the step tables of 2024 on.

#include "runtime/Session.h"
#include "update/TareasDesde2024.h"
#include "update/catalogues/Step.h"
#include "update/catalogues/UpdateRun.h"

namespace update::pasos {

using namespace catalogues;

inline Step paso(const char* key, const char* next, Actions actions = {})
{
    return Step{{QString::fromUtf8(key)}, QString::fromUtf8(next), std::move(actions), false};
}
inline Action sql(const char* text)
{
    return sentencia(QString::fromUtf8(text));
}
inline Action guion(const char* file, bool drops = false)
{
    return script(QString::fromUtf8(file), drops);
}
// A script with drops allowed.
inline Action guionD(const char* file)
{
    return guion(file, true);
}
inline Action col(const char* table, const char* column, const char* type, QVariant def = {})
{
    return columna(QString::fromUtf8(table), QString::fromUtf8(column), QString::fromUtf8(type), def);
}
inline Action col0(const char* table, const char* column, const char* type)
{
    return col(table, column, type, 0);
}
inline Action fila(const char* clave, bool ifMissing = false)
{
    return tareas::menu(QString::fromUtf8(clave), ifMissing);
}
inline Action tarea(const char* name, void (*fn)(UpdateRun&))
{
    return Custom{QString::fromUtf8(name), fn};
}
inline Action ejecuta(const char* file)
{
    return RunScript{QString::fromUtf8(file), QString(), false, false};
}
// Several action lists run one after the other.
inline Actions junto(std::initializer_list<Actions> lists)
{
    Actions out;
    for (const Actions& l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

} // namespace update::pasos
