#pragma once

#include "runtime/CadenaParametros.h"
#include "runtime/Session.h"

#include <QString>

class QWidget;

namespace ModGlobal {

// The parameter string of the signed-in user's connection, with `parametroAdicional` as its
// additional parameter.
CadenaParametros CadenaDeSesion(runtime::Session& session, const QString& parametroAdicional);

// Starts what a menu command names: "shell:<program>" in the program folder (or by its own path when the
// command holds a path), an Edge command "msedge ...", or an address on the loopback port 5055 redirected
// to the database server's host. Programs get the parameter string as their one argument, never through a
// shell. Resultado: 1 when something was started or opened, 0 when nothing was (the operator is told).
void MenuExes(runtime::Session& session, QString& Comando, QString& ParametroAdicional, int& Resultado);

// Opens Edge with the arguments of "msedge <arguments>"; true when it started.
bool AbrirEdge(runtime::Session& session, const QString& comando);
// The first msedge.exe below ProgramFiles, ProgramFiles(x86) or LocalAppData, or empty.
QString RutaEdge(runtime::Session& session);
// The Edge program to start (setting [Programs] Edge).
QString ProgramaEdge(runtime::Session& session);

} // namespace ModGlobal

namespace PLD {

// Starts a program and waits for it while windows keep repainting; documents and addresses are opened
// with their associated program (not waited for). True when it started.
bool EjecutaYEspera(runtime::Session& session, const QString& Archivo, const QString& Parametros = {},
                    int EstiloVentana = 1);
// Keeps a window above all others.
void VentanaSiempreArriba(QWidget* Formulario);

} // namespace PLD
