#pragma once

#include <QString>

namespace runtime {

// The fields of the lookup class that the sign-in sets: the lookup dialogs' own connection string, whether
// they use the query-mask file, and its path.
struct Lib_ClsCons3 {
    QString gConnString;
    bool gUsarMascarasConsultas = false;
    QString gRutaMascaraConsultas;
};

} // namespace runtime
