#pragma once

#include "dbaccess/ado/Errors.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {
class PasswordCodec;
}

namespace dbaccess {

// One line of "BASES.TXT": name, database, user, encoded password, server.
struct RegisteredConnection {
    QString nombre;
    QString base;
    QString usuario;
    QString password; // as stored (encoded); never shown or logged
    QString servidor;
};

// "BASES.TXT" in the folder.
QString registeredConnectionsFile(const QString& programFolder);

// The fields of one line: comma-separated, blanks before a field skipped, a field in double quotes may
// hold commas; missing fields read as empty, extra fields are ignored.
RegisteredConnection parseRegisteredLine(const QString& line);
// Every line of the file (CR LF or a lone CR ends a line). A missing file gives no lines and no error.
ado::Status readRegisteredConnections(const QString& path, QList<RegisteredConnection>* lines);

// Appends one registered connection (LBM_Common.RegistraBase): the fields trimmed and joined by commas,
// the password through the codec, the line ended by CR LF; a lone CR first when the file's last line has
// no line end. The file has no escaping, so a field holding a comma or a line end is refused.
// Sexto and Oracle are kept for the callers of the script tools; with an empty sixth text and the flag
// false, as the connection dialog passes them, the fifth field is the server alone.
ado::Status RegistraBase(const QString& programFolder, const QString& Nombre, const QString& Base,
                         const QString& Usuario, const QString& Password, const QString& Servidor,
                         const QString& Sexto, bool Oracle, const platform::PasswordCodec& codec);

} // namespace dbaccess
