#pragma once

#include "runtime/Session.h"

#include <QString>

namespace ModGlobal {

// True when the path names a file that can be opened for reading now.
bool PuedeLeerArchivo(const QString& path);
// The same test after removing every double quote, so a quoted path from a command line is accepted.
bool ExisteArchivo(const QString& path);
// Copies the whole file, whatever its size, through a temporary file renamed into place: true only when
// the complete copy was written. On failure an existing destination is left as it was.
bool CopiarArchivo(const QString& source, const QString& destination);
// The host of a server text: after the first "/", before the first ":" ("tcp/10.0.0.5:1433" gives
// "10.0.0.5"); a named instance "SRV\INST" is returned whole.
QString ObtieneIP(const QString& server);

// Opens a document, folder or address with its associated program, or starts a program file, without a
// shell; one pair of enclosing double quotes is removed first. `minimized` is only a hint. False when
// nothing could be opened.
bool EjecutarComando(runtime::Session& session, const QString& command, bool minimized = true);
// Opens a web address; a blank address shows "URL vacia", a failure "No se pudo abrir la URL: ...".
void AbrirURL(runtime::Session& session, const QString& address);
// Opens a document or folder with its associated program (the old "start" command). False on failure.
bool AbrirConShell(runtime::Session& session, const QString& path, bool conFoco = true);

// The start-up performance log is switched off: no call writes anything.
void GrabaLogPerformance(const QString& etiqueta, float marca, const QString& detalle = {});
// Seconds since midnight, fractions included: a time mark.
float MarcaTiempo();
// Seconds elapsed since a mark; below 0.01 gives 0, and midnight passed since the mark adds a day.
float SegundosTranscurridos(float marca);
float SegundosTranscurridos(float marca, float ahora);

} // namespace ModGlobal
