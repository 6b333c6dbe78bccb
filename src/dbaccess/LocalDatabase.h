#pragma once

#include <QString>

namespace dbaccess {

// The local-file connection text: "PROVIDER=" provider ";Data Source =" file ";" id "=" user ";" pwd "="
// password ";" extended.
QString localConnectionText(const QString& proveedor, const QString& archivo, const QString& cadenaId,
                            const QString& usuario, const QString& cadenaPwd, const QString& password,
                            const QString& extended);

// The embedded engine's text for a database file "<folder>/<name>.sqlite": its folder becomes the data
// folder, its name the database. Empty when the file is not such a file.
QString embeddedTextForFile(const QString& archivo, QString* dataFolder);

} // namespace dbaccess
