#pragma once

#include <QString>
#include <QStringList>

namespace catalogues {

// A run can miss a thousand scripts: the log names only the first few, and the whole list goes to a file
// beside the error log, one name a line, which each run replaces.
inline constexpr int kMissingScriptsShown = 20;

// "ScriptsFaltantes.txt" in the error log's folder (the private one in a shared folder); empty when the error
// log has no safe folder.
QString missingScriptsFilePath(const QString& errorLogPath);
// Replaces the file with the names, as a file of the user's own (platform::writeOwnerOnlyFile); with none,
// the list of an earlier run is removed so that it is not taken for this run's. False and *problem when
// it cannot be written (or `path` is empty).
bool writeMissingScripts(const QString& path, const QStringList& names, QString* problem = nullptr);
// The log's line: "Scripts faltantes: " and the first names, "... y N mas" for the rest, and the file that
// holds them all, or why none does.
QString missingScriptsLine(const QStringList& names, const QString& filePath, const QString& problem = {});

} // namespace catalogues
