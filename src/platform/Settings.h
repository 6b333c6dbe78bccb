#pragma once

#include "platform/Ini.h"

#include <QHash>
#include <QString>
#include <optional>

namespace platform {

// The program's own settings: the Windows-profile file "actualizador.ini" in the program folder, or the
// file named by ACTUALIZADOR_CONFIG. Every getter takes the caller's default, so a value the program
// would otherwise hard-code keeps that value until an installation sets it.
class Settings {
public:
    // Settings from `iniPath` (may be missing); `programFolder` is the default data folder.
    Settings(const QString& iniPath, const QString& programFolder);
    // The running program's settings, as described above.
    static Settings fromEnvironment();

    const QString& filePath() const { return path_; }
    const QString& programFolder() const { return programFolder_; }

    QString text(const QString& section, const QString& key, const QString& defaultValue) const;
    int integer(const QString& section, const QString& key, int defaultValue) const;
    double number(const QString& section, const QString& key, double defaultValue) const;
    // "1", "true", "yes", "si", "on" are true; "0", "false", "no", "off" false; other text the default.
    bool flag(const QString& section, const QString& key, bool defaultValue) const;

    // A value that wins over the file for this run (tests, command-line overrides); never written.
    void set(const QString& section, const QString& key, const QString& value);

    // The folder of the embedded engine's databases: ACTUALIZADOR_DATA_DIR, else [Database] DataFolder,
    // else the program folder. Ends in one separator.
    QString dataFolder() const;
    // The password codec's key: [Security] KeyFile, else ".actualizador.key" in the data folder.
    QString keyFile() const;

private:
    std::optional<QString> lookup(const QString& section, const QString& key) const;

    QString path_;
    QString programFolder_;
    IniDocument doc_;
    QHash<QString, QString> overrides_; // "section\nkey", lower case
};

} // namespace platform
