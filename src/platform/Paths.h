#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, ending in exactly one separator.
QString programFolder();

// `folder` ending in exactly one separator ("/" or "\" kept as the folder uses it).
QString withTrailingSeparator(const QString& folder);

// The file `path` names ("\\" read as "/"), looked for in its folder without regard to letter case, since
// the family's scripts are named in any case; empty when the folder holds no such file.
QString findFileIgnoringCase(const QString& path);

} // namespace platform
