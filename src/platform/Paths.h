#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, ending in exactly one separator.
QString programFolder();

// `folder` ending in exactly one separator ("/" or "\" kept as the folder uses it).
QString withTrailingSeparator(const QString& folder);

} // namespace platform
