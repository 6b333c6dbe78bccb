#include "update/catalogues/MissingScripts.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace catalogues {

QString missingScriptsFilePath(const QString& errorLogPath)
{
    // No error log's folder, no list: never the current folder in its place.
    if (errorLogPath.isEmpty())
        return {};
    return QFileInfo(errorLogPath).dir().filePath(QStringLiteral("ScriptsFaltantes.txt"));
}

bool writeMissingScripts(const QString& path, const QStringList& names, QString* problem)
{
    if (path.isEmpty()) {
        if (problem && problem->isEmpty())
            *problem = QStringLiteral("no hay carpeta segura para escribirla");
        return names.isEmpty();
    }
    if (names.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    return platform::writeOwnerOnlyFile(
        path, platform::toWindows1252(names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), problem);
}

QString missingScriptsLine(const QStringList& names, const QString& filePath, const QString& problem)
{
    QString line =
        QStringLiteral("Scripts faltantes: ") + names.mid(0, kMissingScriptsShown).join(QStringLiteral(", "));
    if (names.size() > kMissingScriptsShown)
        line += QStringLiteral(" ... y ") + QString::number(names.size() - kMissingScriptsShown) +
                QStringLiteral(" mas");
    if (!filePath.isEmpty())
        line += QStringLiteral(" (lista completa en ") + filePath + QLatin1Char(')');
    else if (!problem.isEmpty())
        line += QStringLiteral(" (no se guarda la lista completa: ") + problem + QLatin1Char(')');
    return line;
}

} // namespace catalogues
