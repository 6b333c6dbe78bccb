#pragma once

#include "platform/Ini.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The program's own settings: the Windows-profile file "actualizador.ini" in the program folder, or the
// file named by ACTUALIZADOR_CONFIG. Every getter takes the caller's default, so a value the program
// would otherwise hard-code keeps that value until an installation sets it. The file is parsed once and
// again only when it changes on disk; a file that exists but cannot be read or parsed gives one warning
// line (per change of the file) and the defaults.
class Settings {
public:
    // Settings from `iniPath` (may be missing); `programFolder` is the default data folder.
    Settings(const QString& iniPath, const QString& programFolder);
    // The running program's settings, as described above.
    static Settings fromEnvironment();

    const QString& filePath() const { return path_; }
    const QString& programFolder() const { return programFolder_; }

    // Where the warning line goes; standard error until set.
    void setWarningSink(std::function<void(const QString&)> sink) { warn_ = std::move(sink); }

    QString text(const QString& section, const QString& key, const QString& defaultValue) const;
    int integer(const QString& section, const QString& key, int defaultValue) const;
    double number(const QString& section, const QString& key, double defaultValue) const;
    // "1", "true", "yes", "si", "on" are true; "0", "false", "no", "off" false; other text the default.
    bool flag(const QString& section, const QString& key, bool defaultValue) const;

    // A value that wins over the file for this run (tests, command-line overrides); never written.
    void set(const QString& section, const QString& key, const QString& value);

    // Grows whenever a value may have changed (the file parsed again, an override set): a reader that keeps
    // what it derived from the settings rebuilds it when this moves.
    quint64 revision() const { return revision_; }

    // The folder of the embedded engine's databases: ACTUALIZADOR_DATA_DIR, else [Database] DataFolder,
    // else the program folder. Ends in one separator.
    QString dataFolder() const;
    // [Security] SharedWithGroup: the files the program creates for its data (databases, their journals, the
    // server catalogue, the lock file) are given to the owner's group too, for installations where several
    // accounts use one database. Off: the owner's only.
    bool filesSharedWithGroup() const;
    // The password codec's key: [Security] KeyFile, else ".actualizador.key" in the data folder.
    QString keyFile() const;

private:
    std::optional<QString> lookup(const QString& section, const QString& key) const;
    // Parses the file again when it is not the one parsed last.
    void refresh() const;

    // What identifies the file on disk as parsed last.
    struct Stamp {
        bool exists = false;
        bool isFile = false;
        qint64 size = -1;
        qint64 modifiedMs = 0; // to the millisecond, as the file's time is set and read elsewhere
        bool operator==(const Stamp&) const = default;
    };

    QString path_;
    QString programFolder_;
    mutable std::optional<Stamp> parsed_;
    mutable QHash<QString, QString> values_; // IniDocument::indexKey
    mutable quint64 revision_ = 0;
    QHash<QString, QString> overrides_; // IniDocument::indexKey
    std::function<void(const QString&)> warn_;
};

} // namespace platform
