#include "update/catalogues/MissingScripts.h"

#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace catalogues {

QString missingScriptsFilePath(const QString& errorLogPath)
{
    return QFileInfo(errorLogPath).dir().filePath(QStringLiteral("ScriptsFaltantes.txt"));
}

bool writeMissingScripts(const QString& path, const QStringList& names)
{
    if (names.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    return platform::writeWindows1252File(path, names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString missingScriptsLine(const QStringList& names, const QString& filePath)
{
    QString line =
        QStringLiteral("Scripts faltantes: ") + names.mid(0, kMissingScriptsShown).join(QStringLiteral(", "));
    if (names.size() > kMissingScriptsShown)
        line += QStringLiteral(" ... y ") + QString::number(names.size() - kMissingScriptsShown) +
                QStringLiteral(" mas");
    if (!filePath.isEmpty())
        line += QStringLiteral(" (lista completa en ") + filePath + QLatin1Char(')');
    return line;
}

} // namespace catalogues
