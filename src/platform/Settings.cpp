#include "platform/Settings.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace platform {

namespace {

QString overrideKey(const QString& section, const QString& key)
{
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

} // namespace

Settings::Settings(const QString& iniPath, const QString& programFolder)
    : path_(iniPath), programFolder_(withTrailingSeparator(programFolder))
{
    QFile f(iniPath);
    if (f.open(QIODevice::ReadOnly))
        doc_ = IniDocument(f.readAll());
}

Settings Settings::fromEnvironment()
{
    const QString folder = platform::programFolder();
    QString path = qEnvironmentVariable("ACTUALIZADOR_CONFIG").trimmed();
    if (path.isEmpty())
        path = folder + QStringLiteral("actualizador.ini");
    return Settings(path, folder);
}

std::optional<QString> Settings::lookup(const QString& section, const QString& key) const
{
    const auto it = overrides_.constFind(overrideKey(section, key));
    if (it != overrides_.constEnd())
        return *it;
    if (doc_.contains(section, key))
        return doc_.read(section, key);
    return std::nullopt;
}

QString Settings::text(const QString& section, const QString& key, const QString& defaultValue) const
{
    return lookup(section, key).value_or(defaultValue);
}

int Settings::integer(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const int v = lookup(section, key).value_or(QString()).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

double Settings::number(const QString& section, const QString& key, double defaultValue) const
{
    bool ok = false;
    const double v = lookup(section, key).value_or(QString()).trimmed().toDouble(&ok);
    return ok ? v : defaultValue;
}

bool Settings::flag(const QString& section, const QString& key, bool defaultValue) const
{
    const QString v = lookup(section, key).value_or(QString()).trimmed().toLower();
    for (const char* t : {"1", "true", "yes", "si", "sí", "on"})
        if (v == QString::fromUtf8(t))
            return true;
    for (const char* f : {"0", "false", "no", "off"})
        if (v == QLatin1String(f))
            return false;
    return defaultValue;
}

void Settings::set(const QString& section, const QString& key, const QString& value)
{
    overrides_.insert(overrideKey(section, key), value);
}

QString Settings::dataFolder() const
{
    QString folder = qEnvironmentVariable("ACTUALIZADOR_DATA_DIR").trimmed();
    if (folder.isEmpty())
        folder = text(QStringLiteral("Database"), QStringLiteral("DataFolder"), QString()).trimmed();
    if (folder.isEmpty())
        return programFolder_;
    if (QDir::isRelativePath(folder))
        folder = programFolder_ + folder;
    return withTrailingSeparator(QDir::cleanPath(folder));
}

QString Settings::keyFile() const
{
    QString file = text(QStringLiteral("Security"), QStringLiteral("KeyFile"), QString()).trimmed();
    if (file.isEmpty())
        return dataFolder() + QStringLiteral(".actualizador.key");
    if (QDir::isRelativePath(file))
        file = programFolder_ + file;
    return QDir::cleanPath(file);
}

} // namespace platform
