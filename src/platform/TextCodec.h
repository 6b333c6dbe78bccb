#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Windows-1252, the text of every file the family's Windows programs share.
QString fromWindows1252(const QByteArray& bytes);
// Characters Windows-1252 lacks become "?".
QByteArray toWindows1252(const QString& text);

// Whole-file helpers; writes replace the file through QSaveFile. False (and *error set) on failure.
bool readWindows1252File(const QString& path, QString* text, QString* error = nullptr);
bool writeWindows1252File(const QString& path, const QString& text, QString* error = nullptr);
// Appends to a log through openOwnerOnlyForAppend (never through a link, only to the user's own file).
bool appendWindows1252File(const QString& path, const QString& text, QString* error = nullptr);

} // namespace platform
