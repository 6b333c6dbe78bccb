#pragma once

#include <QFile>
#include <QString>

namespace platform {

// The folder of the running executable, ending in exactly one separator.
QString programFolder();

// `folder` ending in exactly one separator ("/" or "\" kept as the folder uses it).
QString withTrailingSeparator(const QString& folder);

// The file `path` names ("\\" read as "/"), looked for in its folder without regard to letter case, since
// the family's scripts are named in any case; empty when the folder holds no such file.
QString findFileIgnoringCase(const QString& path);

// Opens `file` for appending; a file it creates is readable by its owner only (error logs may name
// what failed and where). A file that exists keeps its permissions.
bool openOwnerOnlyForAppend(QFile& file);

} // namespace platform
