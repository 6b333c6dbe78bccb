/*
 * Builds connection texts for local database files: a provider text assembled from its parts, and
 * a text for the embedded engine taken from a .sqlite file's name.
 */
#include "dbaccess/LocalDatabase.h"

#include <QFileInfo>

namespace dbaccess {

QString localConnectionText(const QString& proveedor, const QString& archivo, const QString& cadenaId,
                            const QString& usuario, const QString& cadenaPwd, const QString& password,
                            const QString& extended)
{
    return QStringLiteral("PROVIDER=") + proveedor + QStringLiteral(";Data Source =") + archivo +
           QStringLiteral(";") + cadenaId + QStringLiteral("=") + usuario + QStringLiteral(";") + cadenaPwd +
           QStringLiteral("=") + password + QStringLiteral(";") + extended;
}

QString embeddedTextForFile(const QString& archivo, QString* dataFolder)
{
    const QFileInfo info(archivo.trimmed());
    // Example: "data/ventas.sqlite" gives Database=ventas, with the absolute path of data as the
    // folder. Any other suffix, or a bare ".sqlite", gives an empty text and leaves *dataFolder
    // untouched.
    if (info.suffix().compare(QLatin1String("sqlite"), Qt::CaseInsensitive) != 0 ||
        info.completeBaseName().isEmpty())
        return {};
    if (dataFolder)
        *dataFolder = info.absolutePath();
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=%1;").arg(info.completeBaseName());
}

} // namespace dbaccess
