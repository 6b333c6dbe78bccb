#pragma once

#include <QString>
#include <QStringList>

namespace catalogues {

// A run can miss a thousand scripts: the log names only the first few, and the whole list goes to a file
// beside the error log, one name a line, which each run replaces.
inline constexpr int kMissingScriptsShown = 20;

// "ScriptsFaltantes.txt" in the error log's folder.
QString missingScriptsFilePath(const QString& errorLogPath);
// Replaces the file with the names; with none, the list of an earlier run is removed so that it is not
// taken for this run's.
bool writeMissingScripts(const QString& path, const QStringList& names);
// The log's line: "Scripts faltantes: " and the first names, "... y N mas" for the rest, and the file that
// holds them all (none when it could not be written).
QString missingScriptsLine(const QStringList& names, const QString& filePath);

} // namespace catalogues
